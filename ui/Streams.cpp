/*
 * Implements the streams declared in ui/Streams.h. TStream's Size, ReadBuffer, WriteBuffer and
 * CopyFrom are built only on the Read, Write and Seek that each derived stream supplies.
 * THandleStream passes those calls to the win:: file functions in bounded pieces, and TFileStream
 * opens or creates the handle it wraps. TMemoryStream keeps its bytes in a vector with its own
 * position, and it loads and saves files through a TFileStream.
 */
#include "ui/Streams.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "ui/UiLimits.h"

namespace {

[[noreturn]] void RaiseSeekError() {
    throw EStreamError("Stream seek error: " + win::ErrorText(win::GetLastError()));
}

}  // namespace

// ---- TStream ---------------------------------------------------------------------

std::int64_t TStream::Size() {
    // The size is found by seeking to the end and back, so it costs three seeks and needs a stream
    // that can seek.
    std::int64_t position = Seek(0, soCurrent);
    std::int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, std::size_t count) {
    // A count of 0 never calls Read, so an empty request succeeds even at the end of the stream.
    if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
    // Count 0 means the whole source, so the source is rewound first; any other count starts at
    // the source's current position.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    // 64 KiB at a time: few calls, and no allocation in proportion to the count.
    std::vector<char> buffer(std::min<std::int64_t>(std::max<std::int64_t>(count, 1), 65536));
    std::int64_t copied = 0;
    while (copied < count) {
        std::size_t piece = static_cast<std::size_t>(std::min<std::int64_t>(count - copied, buffer.size()));
        // ReadBuffer raises EReadError when the source ends early, so the returned count is
        // reached only when everything was copied.
        source.ReadBuffer(buffer.data(), piece);
        WriteBuffer(buffer.data(), piece);
        copied += static_cast<std::int64_t>(piece);
    }
    return copied;
}

// ---- THandleStream ---------------------------------------------------------------

std::size_t THandleStream::Read(void* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        // Each ReadFile call asks for at most kHandlePiece bytes; a larger request takes several
        // calls.
        win::DWORD piece = static_cast<win::DWORD>(std::min(count - done, kHandlePiece));
        win::DWORD got = 0;
        if (!win::ReadFile(m_handle, static_cast<char*>(buffer) + done, piece, &got))
            throw EReadError("Stream read error: " + win::ErrorText(win::GetLastError()));
        done += got;
        // A short piece means the file has ended, so the bytes read so far are returned; at the
        // end of the file this is 0.
        if (got < piece) break;
    }
    return done;
}

std::size_t THandleStream::Write(const void* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        // Writes are split into the same pieces as reads, and the loop keeps calling WriteFile
        // until all count bytes are reported written.
        win::DWORD piece = static_cast<win::DWORD>(std::min(count - done, kHandlePiece));
        win::DWORD put = 0;
        if (!win::WriteFile(m_handle, static_cast<const char*>(buffer) + done, piece, &put))
            throw EWriteError("Stream write error: " + win::ErrorText(win::GetLastError()));
        done += put;
    }
    return done;
}

std::int64_t THandleStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    win::DWORD method = origin == soBeginning ? win::FILE_BEGIN : origin == soCurrent ? win::FILE_CURRENT
                                                                                       : win::FILE_END;
    std::int64_t position = 0;
    // SetFilePointerEx returns the new absolute position through its out parameter, which becomes
    // Seek's result.
    if (!win::SetFilePointerEx(m_handle, offset, &position, method)) RaiseSeekError();
    return position;
}

void THandleStream::SetSize(std::int64_t size) {
    std::int64_t position = Position();
    // The file pointer is moved to the new size so that SetEndOfFile cuts or extends the file
    // there.
    Seek(size, soBeginning);
    if (!win::SetEndOfFile(m_handle))
        throw EStreamError("Stream size error: " + win::ErrorText(win::GetLastError()));
    // The old position is restored but clamped to the new size: a stream at 100 that is set to
    // size 40 ends up at 40.
    Seek(std::min(position, size), soBeginning);
}

// ---- TFileStream -----------------------------------------------------------------

TFileStream::TFileStream(const std::string& fileName, unsigned mode, const std::string& realPath)
    : THandleStream(win::INVALID_HANDLE_VALUE), m_fileName(fileName) {
    // fmCreate is checked before any masking; its bits would otherwise read as access mode 3 and
    // sharing nibble 15.
    if (mode == fmCreate) {
        m_handle = win::CreateFile(fileName, win::GENERIC_READ | win::GENERIC_WRITE, 0, win::CREATE_ALWAYS, realPath);
        if (m_handle == win::INVALID_HANDLE_VALUE) throw EFCreateError(Format("Cannot create file %s", fileName.c_str()));
        return;
    }
    static const win::DWORD access[] = {win::GENERIC_READ, win::GENERIC_WRITE, win::GENERIC_READ | win::GENERIC_WRITE};
    // Indexed by the sharing mode's nibble: compatibility mode shares nothing, as
    // exclusive does.
    static const win::DWORD share[] = {0, 0, win::FILE_SHARE_READ, win::FILE_SHARE_WRITE,
                                       win::FILE_SHARE_READ | win::FILE_SHARE_WRITE};
    // For fmOpenRead | fmShareDenyWrite (0x20) the access index is 0 (GENERIC_READ) and the
    // sharing index is 2 (FILE_SHARE_READ).
    unsigned accessMode = mode & 0x3;
    unsigned shareMode = (mode & 0xF0) >> 4;
    // An access mode of 3 or a sharing nibble above 4 is refused here, before it can index past
    // either table.
    if (accessMode > 2 || shareMode > 4) throw EFOpenError(Format("Cannot open file %s", fileName.c_str()));
    m_handle = win::CreateFile(fileName, access[accessMode], share[shareMode], win::OPEN_EXISTING, realPath);
    if (m_handle == win::INVALID_HANDLE_VALUE) throw EFOpenError(Format("Cannot open file %s", fileName.c_str()));
}

TFileStream::~TFileStream() {
    // Only TFileStream closes its handle; a plain THandleStream leaves closing to whoever opened
    // the handle.
    if (m_handle != win::INVALID_HANDLE_VALUE) win::CloseHandle(m_handle);
}

// ---- TMemoryStream ---------------------------------------------------------------

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
    std::int64_t size = Size();
    // Seek may leave the position past the end, and a read from there returns 0 just as a read at
    // the end does.
    if (m_position >= size || count == 0) return 0;
    std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), size - m_position));
    std::memcpy(buffer, m_data.data() + m_position, n);
    m_position += static_cast<std::int64_t>(n);
    return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0) return 0;
    // The end position must fit in int64, so a position plus count that would overflow is refused
    // before any resize.
    if (count > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max() - m_position))
        throw EStreamError("Out of memory while expanding memory stream");
    std::int64_t end = m_position + static_cast<std::int64_t>(count);
    // Growing goes through SetSize, and resize fills with zeros; this is why a gap left by seeking
    // past the end reads back as zero bytes.
    if (end > Size()) SetSize(end);
    std::memcpy(m_data.data() + m_position, buffer, count);
    m_position = end;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    std::int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? m_position : Size();
    // The result may not fall before 0 or overflow int64. A position past the end is allowed and
    // grows the data only when something is written there.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset))
        throw EStreamError("Stream seek error: " + win::ErrorText(win::ERROR_NEGATIVE_SEEK));
    m_position = base + offset;
    return m_position;
}

void TMemoryStream::SetSize(std::int64_t size) {
    static const char* const kNoMemory = "Out of memory while expanding memory stream";
    // A negative size, or one beyond what the vector can hold, is refused before resize is tried.
    if (size < 0 || static_cast<std::uint64_t>(size) > m_data.max_size()) throw EStreamError(kNoMemory);
    try {
        m_data.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        throw EStreamError(kNoMemory);
    }
    // Shrinking pulls the position back to the new end; growing leaves it where it was.
    m_position = std::min(m_position, size);
}

void TMemoryStream::Clear() {
    m_data.clear();
    // Clearing alone keeps the capacity, so release of the memory is asked for as well.
    m_data.shrink_to_fit();
    m_position = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
    // The whole source is loaded from its start, whatever its position was, and this stream's
    // position is left at 0.
    source.SetPosition(0);
    std::int64_t size = source.Size();
    SetSize(size);
    m_position = 0;
    if (size > 0) source.ReadBuffer(m_data.data(), static_cast<std::size_t>(size));
}

void TMemoryStream::SaveToStream(TStream& destination) {
    // The whole content is written from byte 0, whatever this stream's position is.
    if (!m_data.empty()) destination.WriteBuffer(m_data.data(), m_data.size());
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    // While the file loads, other readers may share it but writers are kept out.
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::string& fileName) {
    // fmCreate empties an existing file, so the file ends up holding exactly this stream's bytes.
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
}
