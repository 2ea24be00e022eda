// The entry scan of TZipArchiver (ZipArchScan.h).
#include "archive/ZipArchScan.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "archive/ZipLimits.h"
#include "platform/Beneath.h"
#include "platform/FileSystem.h"

namespace {

// A stream on a handle of its own, closed with it.
class HeldStream : public THandleStream {
public:
    explicit HeldStream(win::HANDLE handle) : THandleStream(handle) {}
    ~HeldStream() override { win::CloseHandle(Handle()); }
    HeldStream(const HeldStream&) = delete;
    HeldStream& operator=(const HeldStream&) = delete;
};

constexpr std::uint32_t LocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t CentralHeaderSignature = 0x02014B50;
constexpr std::uint32_t EndOfCentralSignature = 0x06054B50;
constexpr std::uint32_t Zip64EndOfCentralSignature = 0x06064B50;
constexpr std::uint32_t Zip64LocatorSignature = 0x07064B50;
constexpr std::size_t LocalHeaderSize = 26;  // after the signature
constexpr std::size_t CentralHeaderSize = 46;  // with the signature
constexpr std::size_t EndOfCentralSize = 22;
constexpr std::size_t Zip64LocatorSize = 20;
constexpr std::size_t Zip64EndOfCentralSize = 56;
constexpr std::size_t MaxArchiveComment = 0xFFFF;
constexpr std::uint16_t DataDescriptorFlag = 0x08;
// A 32-bit size or offset with this value is in the record's zip64 field.
constexpr std::uint32_t Zip64Marker = 0xFFFFFFFF;
constexpr std::uint16_t Zip64EntriesMarker = 0xFFFF;
constexpr std::uint16_t Zip64ExtraTag = 0x0001;

std::uint16_t Word(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Long(const unsigned char* p) {
    return static_cast<std::uint32_t>(Word(p)) | (static_cast<std::uint32_t>(Word(p + 2)) << 16);
}

std::uint64_t Long64(const unsigned char* p) {
    return static_cast<std::uint64_t>(Long(p)) | (static_cast<std::uint64_t>(Long(p + 4)) << 32);
}

// The archive read through one buffer: a position inside the block costs no call, and
// the stop request is looked at before each block is read (block sizes in ZipLimits.h).
class BlockReader {
public:
    BlockReader(TStream& stream, const std::atomic<bool>& stop)
        : m_stream(stream), m_stop(stop), m_size(stream.Size()), m_streamPosition(stream.Position()) {}

    std::int64_t Size() const { return m_size; }
    std::int64_t Position() const { return m_position; }
    void Seek(std::int64_t position) { m_position = position; }

    // Exactly count bytes from the position on; false when the archive ends first.
    bool Read(void* buffer, std::size_t count) {
        auto* out = static_cast<unsigned char*>(buffer);
        while (count > 0) {
            if (!Buffered() && !Fill()) return false;
            const std::size_t offset = static_cast<std::size_t>(m_position - m_blockStart);
            const std::size_t taken = std::min(count, m_length - offset);
            std::memcpy(out, m_block.data() + offset, taken);
            out += taken;
            count -= taken;
            m_position += static_cast<std::int64_t>(taken);
        }
        return true;
    }

    bool ReadByte(unsigned char& byte) { return Read(&byte, 1); }

    // Moves forward by count bytes; true when the new position is where it should be. A
    // move out of the block seeks the stream at once, so that a stream that cannot get
    // there says so here.
    bool Skip(std::int64_t count) {
        m_position += count;
        if (m_position >= m_blockStart && m_position <= BlockEnd()) return true;
        m_streamPosition = m_stream.Seek(m_position, soBeginning);
        return m_streamPosition == m_position;
    }

    // Moves on in steps of four bytes to the first word that begins with "PK", the only
    // words that can be a signature; false when the archive ends first.
    bool SkipToSignatureWord() {
        for (;;) {
            if (!Buffered() && !Fill()) return false;
            const std::size_t offset = static_cast<std::size_t>(m_position - m_blockStart);
            const unsigned char* const block = m_block.data();
            for (std::size_t at = offset; at < m_length; ++at) {
                const auto* found = static_cast<const unsigned char*>(std::memchr(block + at, 'P', m_length - at));
                if (!found) break;
                at = static_cast<std::size_t>(found - block);
                // The 'K' of a word cut by the block's end is read with the word.
                if ((at - offset) % 4 == 0 && (at + 1 == m_length || block[at + 1] == 'K')) {
                    m_position = m_blockStart + static_cast<std::int64_t>(at);
                    return true;
                }
            }
            m_position += static_cast<std::int64_t>((m_length - offset + 3) / 4 * 4);
        }
    }

private:
    std::int64_t BlockEnd() const { return m_blockStart + static_cast<std::int64_t>(m_length); }
    bool Buffered() const { return m_position >= m_blockStart && m_position < BlockEnd(); }

    // Reads the block that starts at the position: twice the last one when it follows
    // it, a first block after a jump.
    bool Fill() {
        if (m_stop.load(std::memory_order_relaxed)) throw EStreamError(ZipScanStoppedText);
        const bool follows = m_length > 0 && m_position == BlockEnd();
        m_blockSize = follows ? std::min(m_blockSize * 2, ZipScanBlockSize) : ZipScanFirstBlock;
        if (m_block.size() < m_blockSize) m_block.resize(m_blockSize);
        if (m_streamPosition != m_position) m_streamPosition = m_stream.Seek(m_position, soBeginning);
        m_blockStart = m_position;
        m_length = m_streamPosition == m_position ? m_stream.Read(m_block.data(), m_blockSize) : 0;
        m_streamPosition += static_cast<std::int64_t>(m_length);
        return m_length > 0;
    }

    TStream& m_stream;
    const std::atomic<bool>& m_stop;
    const std::int64_t m_size;
    std::int64_t m_streamPosition;
    std::int64_t m_position = 0;
    std::vector<unsigned char> m_block;
    std::int64_t m_blockStart = 0;
    std::size_t m_length = 0;
    std::size_t m_blockSize = 0;
};

// What the central directory records of an entry.
struct CentralSizes {
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t uncompressed = 0;
};

// The central directory's sizes of the entries, by the position of their local header
// in the archive. Read on first use only: an entry written as a stream (flag bit 3, or
// sizes in a zip64 field) has no other place that gives them before its data, and the
// archives of every other kind are read from their local headers alone. An archive
// without a central directory that can be read has none.
class CentralDirectory {
public:
    explicit CentralDirectory(BlockReader& reader) : m_reader(reader) {}

    // The sizes of the entry whose local header starts at headerOffset; nullptr when the
    // central directory does not list it.
    const CentralSizes* Find(std::int64_t headerOffset) {
        if (!m_read) {
            m_read = true;
            const std::int64_t position = m_reader.Position();
            ReadRecords();
            m_reader.Seek(position);
        }
        auto found = m_sizes.find(headerOffset);
        return found == m_sizes.end() ? nullptr : &found->second;
    }

private:
    void ReadRecords();
    // Where the directory starts and how many records it holds, from the end record in
    // the last bytes of the archive; false when there is none.
    bool FindDirectory(std::int64_t& start, std::uint64_t& count);
    // The values of the zip64 end record that the locator in front of the end record at
    // endPosition names; false when there is none at the place the locator gives (which
    // bytes in front of the archive would have moved).
    bool ReadZip64End(std::int64_t endPosition, std::int64_t& recordPosition, std::uint64_t& count,
                      std::uint64_t& size, std::uint64_t& offset);

    BlockReader& m_reader;
    bool m_read = false;
    // Bytes in front of the archive that its offsets do not count (a self-extractor's
    // program whose offsets were never adjusted).
    std::int64_t m_lead = 0;
    std::map<std::int64_t, CentralSizes> m_sizes;
};

// The zip64 field of an extra field holds, in this order, those of the uncompressed
// size, the compressed size and the header's offset whose 32-bit value is the marker.
void ReadZip64Field(const std::vector<unsigned char>& extra, CentralSizes& sizes, std::uint64_t& offset) {
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::uint16_t tag = Word(&extra[at]);
        const std::size_t length = Word(&extra[at + 2]);
        const std::size_t end = std::min(extra.size(), at + 4 + length);
        if (tag == Zip64ExtraTag) {
            std::size_t value = at + 4;
            for (std::uint64_t* field : {&sizes.uncompressed, &sizes.compressed, &offset}) {
                if (*field != Zip64Marker) continue;
                if (value + 8 > end) return;
                *field = Long64(&extra[value]);
                value += 8;
            }
            return;
        }
        at = end;
    }
}

bool CentralDirectory::ReadZip64End(std::int64_t endPosition, std::int64_t& recordPosition, std::uint64_t& count,
                                    std::uint64_t& size, std::uint64_t& offset) {
    if (endPosition < static_cast<std::int64_t>(Zip64LocatorSize)) return false;
    unsigned char locator[Zip64LocatorSize];
    m_reader.Seek(endPosition - static_cast<std::int64_t>(Zip64LocatorSize));
    if (!m_reader.Read(locator, sizeof locator) || Long(locator) != Zip64LocatorSignature) return false;
    const std::uint64_t position = Long64(locator + 8);
    if (position > static_cast<std::uint64_t>(m_reader.Size())) return false;
    unsigned char record[Zip64EndOfCentralSize];
    m_reader.Seek(static_cast<std::int64_t>(position));
    if (!m_reader.Read(record, sizeof record) || Long(record) != Zip64EndOfCentralSignature) return false;
    recordPosition = static_cast<std::int64_t>(position);
    count = Long64(record + 32);
    size = Long64(record + 40);
    offset = Long64(record + 48);
    return true;
}

bool CentralDirectory::FindDirectory(std::int64_t& start, std::uint64_t& count) {
    const std::int64_t archiveSize = m_reader.Size();
    const std::int64_t tailStart =
        std::max<std::int64_t>(0, archiveSize - static_cast<std::int64_t>(EndOfCentralSize + MaxArchiveComment));
    std::vector<unsigned char> tail(static_cast<std::size_t>(archiveSize - tailStart));
    m_reader.Seek(tailStart);
    if (tail.size() < EndOfCentralSize || !m_reader.Read(tail.data(), tail.size())) return false;
    // The last end record that makes sense: an archive comment is the only thing that
    // may follow it, and may hold the signature too.
    for (std::size_t at = tail.size() - EndOfCentralSize + 1; at-- > 0;) {
        const unsigned char* end = &tail[at];
        if (Long(end) != EndOfCentralSignature) continue;
        std::int64_t endPosition = tailStart + static_cast<std::int64_t>(at);
        count = Word(end + 10);
        std::uint64_t size = Long(end + 12);
        std::uint64_t offset = Long(end + 16);
        if ((count == Zip64EntriesMarker || size == Zip64Marker || offset == Zip64Marker) &&
            !ReadZip64End(endPosition, endPosition, count, size, offset))
            continue;
        // The directory ends where the end record starts; what lies in front of the
        // place its offset gives belongs to no entry.
        if (offset > static_cast<std::uint64_t>(endPosition) || size > static_cast<std::uint64_t>(endPosition) - offset)
            continue;
        m_lead = endPosition - static_cast<std::int64_t>(offset + size);
        start = static_cast<std::int64_t>(offset) + m_lead;
        return true;
    }
    return false;
}

// One record past the entry bound is enough: the scan refuses such an archive anyway.
void CentralDirectory::ReadRecords() {
    std::int64_t start = 0;
    std::uint64_t count = 0;
    if (!FindDirectory(start, count)) return;
    m_reader.Seek(start);
    count = std::min<std::uint64_t>(count, ZipMaxCommandEntries + 1);
    for (std::uint64_t i = 0; i < count; ++i) {
        unsigned char record[CentralHeaderSize];
        if (!m_reader.Read(record, sizeof record) || Long(record) != CentralHeaderSignature) return;
        CentralSizes sizes;
        sizes.crc = Long(record + 16);
        sizes.compressed = Long(record + 20);
        sizes.uncompressed = Long(record + 24);
        std::uint64_t offset = Long(record + 42);
        const std::uint16_t extraLength = Word(record + 30);
        if (!m_reader.Skip(Word(record + 28))) return;
        if (sizes.compressed == Zip64Marker || sizes.uncompressed == Zip64Marker || offset == Zip64Marker) {
            std::vector<unsigned char> extra(extraLength);
            if (!m_reader.Read(extra.data(), extra.size())) return;
            ReadZip64Field(extra, sizes, offset);
        } else if (!m_reader.Skip(extraLength)) {
            return;
        }
        if (!m_reader.Skip(Word(record + 32))) return;
        // A record that reaches past the archive describes no entry of it.
        const auto archiveSize = static_cast<std::uint64_t>(m_reader.Size());
        if (offset < archiveSize && sizes.compressed <= archiveSize)
            m_sizes[static_cast<std::int64_t>(offset) + m_lead] = sizes;
    }
}

// Looks for the bytes "PK\3\4" and leaves the reader behind them. searched counts every
// byte read while searching, over the whole scan; false when the file ends or the limit
// is passed first. A mismatching byte is looked at again as a possible 'P', so that a
// header right after a stray 'P' is not missed.
bool SearchLocalHeader(BlockReader& reader, long& searched, std::int64_t& headerOffset) {
    static const unsigned char signature[4] = {'P', 'K', 0x03, 0x04};
    std::size_t matched = 0;
    unsigned char byte = 0;
    while (matched < 4) {
        if (!reader.ReadByte(byte) || ++searched > ZipMaxSearchBytes) return false;
        if (byte == signature[matched]) {
            ++matched;
        } else {
            matched = byte == signature[0] ? 1 : 0;
        }
    }
    headerOffset = reader.Position() - 4;
    return true;
}

bool HasExeExtension(const std::string& name) {
    std::size_t dot = name.rfind('.');
    std::size_t separator = name.find_last_of("\\/");
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return false;
    return UpperCase(name.substr(dot)) == ".EXE";
}

// A size as a 32-bit field of a header holds it: the zip64 marker from 4 GiB up.
std::uint32_t AsStored(std::uint64_t size) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, Zip64Marker));
}

}  // namespace

bool ScanZipEntries(TStream& archive, std::int64_t start, const std::atomic<bool>& stop, ZipEntryList& entries,
                    std::int64_t& firstHeaderOffset) {
    BlockReader reader(archive, stop);
    CentralDirectory central(reader);
    reader.Seek(start);

    long searched = 0;
    bool found = false;
    for (;;) {
        std::uint32_t signature = 0;
        if (!found) {
            if (!SearchLocalHeader(reader, searched, firstHeaderOffset)) return false;
            found = true;
            signature = LocalHeaderSignature;
        } else {
            unsigned char bytes[4];
            if (!reader.Read(bytes, sizeof bytes)) throw EStreamError("Error reading Zip File");
            signature = Long(bytes);
        }

        if (signature == CentralHeaderSignature || signature == EndOfCentralSignature) return true;
        if (signature != LocalHeaderSignature) {
            // The words in between (a data descriptor, or anything else) are passed over.
            if (!reader.SkipToSignatureWord()) throw EStreamError("Error reading Zip File");
            continue;
        }
        // The list, and the command that named the archive, stop at the bound.
        if (entries.size() == ZipMaxCommandEntries)
            throw EStreamError(Format("Error - more than %zu entries in the zip file", ZipMaxCommandEntries));

        const std::int64_t headerOffset = reader.Position() - 4;
        unsigned char header[LocalHeaderSize];
        auto entry = std::make_unique<ZipDirEntry>();
        bool complete = reader.Read(header, sizeof header);
        if (complete) {
            entry->VersionNeeded = Word(header + 0);
            entry->Flag = Word(header + 2);
            entry->CompressionMethod = Word(header + 4);
            entry->ModifTime = Word(header + 6);
            entry->ModifDate = Word(header + 8);
            entry->CRC32 = Long(header + 10);
            entry->CompressedSize = Long(header + 14);
            entry->UncompressedSize = Long(header + 18);
            entry->FileNameLength = Word(header + 22);
            entry->ExtraFieldLength = Word(header + 24);
            std::string name(entry->FileNameLength, '\0');
            complete = reader.Read(name.data(), name.size());
            if (name.size() > ZipMaxEntryName) name.resize(ZipMaxEntryName);
            entry->FileName = std::move(name);
        }
        if (!complete) {
            if (!entries.empty()) throw EStreamError("Error 2 reading Zip file");
            found = false;
            continue;
        }
        // An entry written as a stream tells its sizes only after its data; the list
        // holds them as the central directory gives them.
        std::uint64_t dataSize = entry->CompressedSize;
        if ((entry->Flag & DataDescriptorFlag) != 0 || entry->CompressedSize == Zip64Marker) {
            if (const CentralSizes* sizes = central.Find(headerOffset)) {
                entry->CRC32 = sizes->crc;
                entry->CompressedSize = AsStored(sizes->compressed);
                entry->UncompressedSize = AsStored(sizes->uncompressed);
                dataSize = sizes->compressed;
            }
        }
        // An entry whose data would run into the end record is no entry of this archive.
        if (reader.Size() - static_cast<std::int64_t>(EndOfCentralSize) <
            reader.Position() + entry->ExtraFieldLength + static_cast<std::int64_t>(dataSize)) {
            if (!entries.empty()) throw EStreamError("Error 3 reading Zip file");
            found = false;
            continue;
        }
        if (!reader.Skip(entry->ExtraFieldLength)) throw EStreamError("Error 4 reading Zip file");
        if (!reader.Skip(static_cast<std::int64_t>(dataSize))) throw EStreamError("Error 5 reading Zip file");
        entries.push_back(std::move(entry));
    }
}

// The offset belongs to the list: a scan that stops early (no file, no header) must
// not leave the previous archive's offset beside an empty list.
void TZipArchiver::ClearContents() {
    while (!m_entries.empty()) m_entries.pop_back();
    m_firstHeaderOffset = 0;
}

void TZipArchiver::ScanArchive() {
    if (IsDesigning()) return;
    try {
        ScanEntries();
    } catch (...) {
        if (OnDirUpdate) OnDirUpdate(this);
        throw;
    }
    if (OnDirUpdate) OnDirUpdate(this);
}

void TZipArchiver::ScanEntries() {
    ClearContents();
    // A name of no file (nothing there, or a folder) has no entries to list.
    const win::DWORD attributes = m_zipFilename.empty() ? win::INVALID_FILE_ATTRIBUTES
                                                        : win::GetFileAttributes(m_zipFilename);
    if (attributes == win::INVALID_FILE_ATTRIBUTES || (attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0) return;

    // Opened as the account files are, denying others the right to write it while it is
    // read: an upload to it is refused meanwhile, and a scan of an archive that is being
    // written fails at once ("Cannot open file").
    // An archive in a held folder is opened beneath it, as its library will open it.
    std::string rest;
    const THeldFolder* held = HeldFolderOf(m_zipFilename, rest);
    std::unique_ptr<THandleStream> archive;
    if (!held) {
        archive = std::make_unique<TFileStream>(m_zipFilename, fmOpenRead | fmShareDenyWrite);
    } else {
        const win::HANDLE handle =
            win::CreateFileBeneath(*held->second, rest, win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING);
        if (handle == win::INVALID_HANDLE_VALUE) throw EFOpenError(Format("Cannot open file %s", m_zipFilename.c_str()));
        archive = std::make_unique<HeldStream>(handle);
    }
    const std::int64_t start = HasExeExtension(m_zipFilename) ? ZipSelfExtractorSkip : 0;
    if (!ScanZipEntries(*archive, start, m_stopRequested, m_entries, m_firstHeaderOffset))
        ShowText("No valid zip entries found");
}
