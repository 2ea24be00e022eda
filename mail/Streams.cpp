/*
 * Implements the class library's streams over a string in memory and over a C FILE. TStream's
 * shared helpers (Size, CopyFrom, ReadAll) work only through the virtual Read, Write and Seek.
 * Each file name passes through MailFilePath before opening. A failing open, read, write or seek
 * throws one of the EStreamError kinds.
 */
#include "mail/Streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Paths.h"

std::string MailFilePath(const std::string& fileName) {
    // A POSIX absolute path already names the file; drive-letter and backslash paths
    // go through the platform's drive mapping.
    if (!fileName.empty() && fileName[0] == '/') return fileName;
    return win::ToPosixPath(fileName);
}

std::int64_t TStream::Size() {
    std::int64_t position = Position();
    // Measures by seeking to the end, then restores the caller's position.
    std::int64_t size = Seek(0, TSeekOrigin::soEnd);
    SetPosition(position);
    return size;
}

void TStream::CopyFrom(TStream& source, std::int64_t count) {
    // A count of 0 means the whole source from its start, whatever its position was.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    char buffer[65536];
    while (count > 0) {
        std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(count, sizeof buffer));
        std::size_t got = source.Read(buffer, want);
        // A source that ends before count bytes have been read raises an error rather than a short
        // copy.
        if (got == 0) throw EReadError("Stream read error");
        Write(buffer, got);
        count -= static_cast<std::int64_t>(got);
    }
}

std::string TStream::ReadAll() {
    std::int64_t position = Position();
    // Reads from the start until Read returns 0, then restores the position, so the caller's place
    // is unchanged.
    SetPosition(0);
    std::string data;
    char buffer[65536];
    for (std::size_t got; (got = Read(buffer, sizeof buffer)) > 0;) data.append(buffer, got);
    SetPosition(position);
    return data;
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
    // A position past the end, which Seek allows, reads nothing.
    if (m_position >= m_data.size()) return 0;
    std::size_t n = std::min(count, m_data.size() - m_position);
    std::memcpy(buffer, m_data.data() + m_position, n);
    m_position += n;
    return n;
}

void TMemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0) return;
    // Writing past the end first fills the gap with zero bytes.
    if (m_position > m_data.size()) m_data.resize(m_position);
    std::size_t overlap = std::min(count, m_data.size() - m_position);
    // Overwrites the bytes already there and appends the rest: "abcdef" at position 4 with "XYZ"
    // replaces two bytes and gives "abcdXYZ", position 7.
    m_data.replace(m_position, overlap, static_cast<const char*>(buffer), count);
    m_position += count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    std::int64_t base = origin == TSeekOrigin::soBeginning ? 0
                        : origin == TSeekOrigin::soCurrent ? static_cast<std::int64_t>(m_position)
                                                           : static_cast<std::int64_t>(m_data.size());
    // A negative target is clamped to 0; a target beyond the end is kept.
    m_position = static_cast<std::size_t>(std::max<std::int64_t>(0, base + offset));
    return static_cast<std::int64_t>(m_position);
}

void TMemoryStream::SetSize(std::int64_t size) {
    m_data.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, size)));
    // Shrinking pulls the position back to the new end.
    m_position = std::min(m_position, m_data.size());
}

void TMemoryStream::Clear() {
    m_data.clear();
    m_position = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
    // Takes all of source, whatever its position, and leaves its position as it was.
    m_data = source.ReadAll();
    m_position = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName, TFileMode::fmOpenRead);
    LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
    // fmCreate creates the file or truncates an existing one.
    TFileStream file(fileName, TFileMode::fmCreate);
    file.Write(m_data.data(), m_data.size());
}

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : m_fileName(fileName) {
    std::string path = MailFilePath(fileName);
    // fmOpenWrite and fmOpenReadWrite both open an existing file for reading and writing; only
    // fmCreate makes a new file.
    const char* how = mode == TFileMode::fmCreate      ? "w+b"
                      : mode == TFileMode::fmOpenRead  ? "rb"
                                                       : "r+b";
    m_file = std::fopen(path.c_str(), how);
    if (!m_file) {
        if (mode == TFileMode::fmCreate)
            throw EFCreateError(Format("Cannot create file \"%s\". %s", fileName.c_str(),
                                       std::strerror(errno)));
        throw EFOpenError(Format("Cannot open file \"%s\". %s", fileName.c_str(),
                                 std::strerror(errno)));
    }
}

TFileStream::~TFileStream() {
    CloseFile();
}

void TFileStream::CloseFile() {
    if (m_file) std::fclose(m_file);
    // Clearing the pointer makes the destructor's later call do nothing.
    m_file = nullptr;
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    if (!m_file || count == 0) return 0;
    std::size_t got = std::fread(buffer, 1, count, m_file);
    // A short read at the end of the file is not an error; only a stream error flag raises.
    if (got < count && std::ferror(m_file)) throw EReadError("Stream read error");
    return got;
}

void TFileStream::Write(const void* buffer, std::size_t count) {
    if (count == 0) return;
    if (!m_file || std::fwrite(buffer, 1, count, m_file) != count)
        throw EWriteError("Stream write error");
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    if (!m_file) return 0;
    int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                 : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                    : SEEK_END;
    if (std::fseek(m_file, static_cast<long>(offset), whence) != 0)
        throw EStreamError("Stream seek error");
    // Returns the new position measured from the start of the file.
    return static_cast<std::int64_t>(std::ftell(m_file));
}
