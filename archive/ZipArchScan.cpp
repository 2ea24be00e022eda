// The entry scan of TZipArchiver: the archive's local headers read from the front,
// without the central directory, so that an archive behind a self-extractor's program
// part is listed too.
#include "archive/ZipArch.h"
#include "archive/ZipLimits.h"
#include "platform/FileSystem.h"
#include "ui/Dialogs.h"
#include "ui/Streams.h"

namespace {

constexpr std::uint32_t LocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t CentralHeaderSignature = 0x02014B50;
constexpr std::uint32_t EndOfCentralSignature = 0x06054B50;
constexpr std::size_t LocalHeaderSize = 26;  // after the signature
constexpr std::int64_t EndOfCentralSize = 22;

std::uint16_t Word(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Long(const unsigned char* p) {
    return static_cast<std::uint32_t>(Word(p)) | (static_cast<std::uint32_t>(Word(p + 2)) << 16);
}

bool HasExeExtension(const std::string& name) {
    std::size_t dot = name.rfind('.');
    std::size_t separator = name.find_last_of("\\/");
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return false;
    return UpperCase(name.substr(dot)) == ".EXE";
}

// The archive file with the reads the scan needs; every read reports whether it got
// all it asked for. The file is opened as the account files are, denying others the
// right to write it while it is read: an upload to it is refused meanwhile, and a scan
// of an archive that is being written fails at once ("Cannot open file").
// Each read is one call of the file layer; the scan reads at most ZipMaxSearchBytes
// single bytes and a few reads per entry.
class ArchiveReader {
public:
    explicit ArchiveReader(const std::string& windowsPath)
        : m_file(windowsPath, fmOpenRead | fmShareDenyWrite), m_size(m_file.Size()) {}

    std::int64_t Size() const { return m_size; }
    std::int64_t Position() { return m_file.Position(); }

    bool Read(void* buffer, std::size_t count) { return m_file.Read(buffer, count) == count; }

    bool ReadByte(unsigned char& byte) { return Read(&byte, 1); }

    // Moves forward by count bytes; true when the new position is where it should be.
    bool Skip(std::int64_t count) {
        std::int64_t expected = Position() + count;
        return m_file.Seek(count, soCurrent) == expected;
    }

    void Seek(std::int64_t position) { m_file.Seek(position, soBeginning); }

private:
    TFileStream m_file;
    std::int64_t m_size;
};

// Looks for the bytes "PK\3\4" and leaves the reader behind them. searched counts every
// byte read while searching, over the whole scan; false when the file ends or the limit
// is passed first. A mismatching byte is looked at again as a possible 'P', so that a
// header right after a stray 'P' is not missed.
bool SearchLocalHeader(ArchiveReader& reader, long& searched, std::int64_t& headerOffset) {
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

}  // namespace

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

    ArchiveReader reader(m_zipFilename);
    reader.Seek(HasExeExtension(m_zipFilename) ? ZipSelfExtractorSkip : 0);

    long searched = 0;
    bool found = false;
    for (;;) {
        std::uint32_t signature = 0;
        if (!found) {
            if (!SearchLocalHeader(reader, searched, m_firstHeaderOffset)) {
                ShowMessage("No valid zip entries found");
                return;
            }
            found = true;
            signature = LocalHeaderSignature;
        } else {
            unsigned char bytes[4];
            if (!reader.Read(bytes, sizeof bytes)) throw EStreamError("Error reading Zip File");
            signature = Long(bytes);
        }

        if (signature == CentralHeaderSignature || signature == EndOfCentralSignature) return;
        if (signature != LocalHeaderSignature) continue;
        // The list, and the command that named the archive, stop at the bound.
        if (m_entries.size() == ZipMaxCommandEntries)
            throw EStreamError(Format("Error - more than %zu entries in the zip file", ZipMaxCommandEntries));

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
            if (!m_entries.empty()) throw EStreamError("Error 2 reading Zip file");
            found = false;
            continue;
        }
        // An entry whose data would run into the end record is no entry of this archive.
        if (reader.Size() - EndOfCentralSize <
            reader.Position() + entry->ExtraFieldLength + static_cast<std::int64_t>(entry->CompressedSize)) {
            if (!m_entries.empty()) throw EStreamError("Error 3 reading Zip file");
            found = false;
            continue;
        }
        if (!reader.Skip(entry->ExtraFieldLength)) throw EStreamError("Error 4 reading Zip file");
        if (!reader.Skip(entry->CompressedSize)) throw EStreamError("Error 5 reading Zip file");
        m_entries.push_back(std::move(entry));
    }
}
