// The zip library (libzipdll.so): "ZipDllExec" adds files to an archive as a ZipParams
// block asks. The archive is always written anew into a temporary file beside it and
// put in place only when everything went well, so a failure or a cancel leaves the old
// archive as it was. Entries that stay are copied as they are stored, without
// recompressing them (and without needing the password of an encrypted one). An
// archive that would hold more than ZipMaxCommandEntries entries is not written.
// Files are found and read beneath the folders the block names, by handles
// (ZipDllSupport.h): links met in a folder are not followed, each file is read through the
// descriptor it was opened with, and the archive is written and put in place in the
// folder that holds it, by that folder's descriptor.
#include <fcntl.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <set>

#include "archive/ZipDllSupport.h"
#include "archive/ZipLimits.h"
#include "platform/Beneath.h"
#include "platform/FileSystem.h"

namespace {

using namespace zipdll;
namespace fs = std::filesystem;

constexpr unsigned long DosDirectoryAttribute = 0x10;
constexpr unsigned long DosArchiveAttribute = 0x20;
constexpr std::uint16_t DataDescriptorFlag = 0x08;
constexpr std::uint16_t EncryptedFlag = 0x01;
constexpr unsigned long long Zip64Threshold = 0xFFFFFFFFull;

struct SourceFile {
    std::string path;  // as the block named it, for the messages
    PathBeneath file;
    std::string entryName;
    bool directory = false;
    std::time_t modified = 0;
    unsigned long long size = 0;
};

std::string UpperCased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The name a path is stored under with folder names kept: the path without its root
// (a held folder's name is its root), "." and ".." parts, as zip names are always relative.
std::string RelativeName(const std::string& path) {
    std::string result;
    std::string rest;
    for (const fs::path& part : fs::path(HeldFolderDescriptor(path, rest) >= 0 ? rest : path).lexically_normal()) {
        std::string text = part.string();
        if (text.empty() || text == "/" || text == "." || text == "..") continue;
        if (!result.empty()) result += '/';
        result += text;
    }
    return result;
}

// Reads count bytes at offset, fewer only at the end of the file; -1 on an error.
long long ReadAt(int descriptor, unsigned char* buffer, std::size_t count, unsigned long long offset) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(descriptor, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}

std::string Joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// Writes the raw data of the entry that is open in target, enciphered when a cipher
// is given; an enciphered entry starts with the cipher's header.
class RawWriter {
public:
    RawWriter(zipFile target, ZipCrypto* crypto) : m_target(target), m_crypto(crypto) {}

    bool Write(const unsigned char* data, std::size_t count) {
        if (count == 0) return true;
        if (!m_crypto) return zipWriteInFileInZip(m_target, data, static_cast<unsigned>(count)) == ZIP_OK;
        m_buffer.resize(count);
        for (std::size_t i = 0; i < count; ++i) m_buffer[i] = m_crypto->Encrypt(data[i]);
        return zipWriteInFileInZip(m_target, m_buffer.data(), static_cast<unsigned>(count)) == ZIP_OK;
    }

private:
    zipFile m_target;
    ZipCrypto* m_crypto;
    std::vector<unsigned char> m_buffer;
};

class Deflater {
public:
    explicit Deflater(int level) {
        m_ready = deflateInit2(&m_stream, level, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (m_ready) deflateEnd(&m_stream);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool Ready() const { return m_ready; }

    // Compresses count bytes into writer; finish flushes the end of the stream.
    bool Feed(const unsigned char* data, std::size_t count, bool finish, RawWriter& writer) {
        m_stream.next_in = const_cast<unsigned char*>(data);
        m_stream.avail_in = static_cast<uInt>(count);
        for (;;) {
            m_stream.next_out = m_out;
            m_stream.avail_out = sizeof m_out;
            int status = deflate(&m_stream, finish ? Z_FINISH : Z_NO_FLUSH);
            if (status == Z_STREAM_ERROR) return false;
            if (!writer.Write(m_out, sizeof m_out - m_stream.avail_out)) return false;
            if (finish ? status == Z_STREAM_END : m_stream.avail_out != 0) return true;
        }
    }

private:
    z_stream m_stream{};
    unsigned char m_out[CopyBlockSize];
    bool m_ready = false;
};

class ZipJob {
public:
    ZipJob(const ZipParams& params, Reporter& reporter) : m_params(params), m_reporter(reporter) {}
    ~ZipJob() {
        if (m_oldArchive >= 0) ::close(m_oldArchive);
    }
    ZipJob(const ZipJob&) = delete;
    ZipJob& operator=(const ZipJob&) = delete;

    std::int32_t Run();

private:
    bool ReadBlock();
    void Collect(const std::string& fileSpec);
    // The entries of a folder beneath root that match pattern: plain files and folders
    // only, never through a link. display is its path as the block named it.
    void Walk(const win::FolderRef& root, const std::string& folder, const std::string& display,
              const std::string& pattern, bool withFolders);
    void AddSource(const std::string& path, const PathBeneath& file, const struct stat& status, bool directory);
    bool OpenArchive();
    bool ReadExisting();
    void SelectByTime();
    // Refuses the files that would take the command past CommandByteLimit().
    void AdmitWithinLimit();
    // Whether the archive would hold more than ZipMaxCommandEntries entries: those that
    // stay and those written anew.
    bool HoldsTooManyEntries() const;
    bool WriteArchive(const std::string& tempPath);
    bool CopyRetained(unzFile source, zipFile target);
    bool CopyEntry(unzFile source, zipFile target, const std::string& name, const unz_file_info64& info);
    // 1 written, 0 skipped with a message, -1 the archive cannot be finished.
    int AddOne(zipFile target, const SourceFile& source);
    bool FileCrc(int descriptor, unsigned long long size, unsigned long& crc);
    void RemoveMovedSources();
    void SetArchiveTime();

    const ZipParams& m_params;
    Reporter& m_reporter;
    std::string m_archive;
    // The archive's folder, held for the command, its name there, and the old archive
    // opened there (-1 when there is none).
    win::EntryBeneath m_archiveEntry;
    int m_oldArchive = -1;
    std::string m_password;
    std::vector<std::string> m_specs;
    int m_level = 9;
    bool m_junkDirNames = false;

    // The archive's own file as it was found before collecting; never a source of itself.
    bool m_archiveFound = false;
    struct stat m_archiveStatus {};
    std::vector<SourceFile> m_sources;
    std::set<std::string> m_sourceNames;
    std::map<std::string, unsigned long> m_existing;  // entry name -> DOS date and time
    std::vector<std::string> m_existingNames;           // every entry's, as often as it is there
    bool m_archiveExists = false;
    std::set<std::string> m_replacing;  // names of the entries m_sources writes anew
    std::vector<const SourceFile*> m_written;
};

bool ZipJob::ReadBlock() {
    if (!CheckBlock(m_params.Version, m_params.Seal, m_params.SpecCount, m_reporter)) return false;
    if (!ReadText(m_params.ZipFileName, ZipNameBufferSize, m_archive) || m_archive.empty()) {
        m_reporter.Message(ZipErrParams, "No archive name given");
        return false;
    }
    if (!ReadText(m_params.Password, ZipPasswordBufferSize, m_password)) m_password.clear();
    if (!ReadSpecs(m_params.Specs, m_params.SpecCount, m_specs, m_reporter)) return false;
    if (m_params.Encrypt && m_password.empty()) {
        // Storing the files in the clear when encryption was asked for would be a
        // silent loss of protection.
        m_reporter.Message(ZipErrPassword, "Encryption requires a password");
        return false;
    }
    m_level = static_cast<int>(std::clamp<ZipCell>(m_params.Level, 0, 9));
    m_junkDirNames = m_params.JunkDirNames != 0;
    m_reporter.SetVerbose(m_params.Verbose != 0);
    return true;
}

void ZipJob::AddSource(const std::string& path, const PathBeneath& file, const struct stat& status, bool directory) {
    // Compared as a file, not as a name, so that no spelling of its path (a link, "./")
    // slips by: the old archive inside the new one would grow it on every run, and with
    // Move the new archive would be deleted as a moved source.
    if (m_archiveFound && status.st_dev == m_archiveStatus.st_dev && status.st_ino == m_archiveStatus.st_ino) {
        m_reporter.Verbose("skipping the archive itself: " + path);
        return;
    }
    if (directory && m_junkDirNames) return;  // a folder without its name is nothing
    SourceFile source;
    source.path = path;
    source.file = file;
    source.directory = directory;
    source.modified = status.st_mtime;
    source.size = directory ? 0 : static_cast<unsigned long long>(status.st_size);
    source.entryName = m_junkDirNames ? fs::path(path).filename().string() : RelativeName(path);
    if (m_params.ForceDOS) source.entryName = UpperCased(source.entryName);
    if (directory) source.entryName += '/';
    if (source.entryName.empty() || source.entryName == "/") return;
    if (HasControlCharacter(source.entryName)) {
        m_reporter.Message(ZipErrSkipped, "File name with a control character refused: " + path);
        return;
    }
    if (!m_sourceNames.insert(source.entryName).second) {
        bool sameFile = std::any_of(m_sources.begin(), m_sources.end(), [&](const SourceFile& other) {
            return other.entryName == source.entryName && other.path == source.path;
        });
        if (!sameFile) m_reporter.Message(ZipErrSkipped, "Name already taken, skipped: " + path);
        return;
    }
    m_sources.push_back(source);
}

// Only plain files and folders are taken; links are not followed, so a walk cannot
// loop or wander out of the folder it was given, and each folder is opened beneath the
// root without following a link in its place.
void ZipJob::Walk(const win::FolderRef& root, const std::string& folder, const std::string& display,
                  const std::string& pattern, bool withFolders) {
    const int descriptor = win::OpenBeneath(*root, folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    std::vector<std::string> names;
    win::WIN32_FIND_DATA data;
    const win::HANDLE find = descriptor < 0 ? win::INVALID_HANDLE_VALUE : win::FindFirstFileAt(descriptor, "*", &data);
    if (find != win::INVALID_HANDLE_VALUE) {
        do {
            if (data.cFileName != "." && data.cFileName != "..") names.push_back(data.cFileName);
        } while (win::FindNextFile(find, &data));
        win::FindClose(find);
    } else if (descriptor < 0 || win::GetLastError() != win::ERROR_FILE_NOT_FOUND) {
        m_reporter.Message(ZipErrReadFile, "Cannot read folder " + display);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (name[0] == '.' && !m_params.HiddenFiles) continue;
        struct stat status {};
        if (::fstatat(descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const PathBeneath file{root, Joined(folder, name)};
        if (S_ISREG(status.st_mode)) {
            if (MatchesSpec(pattern, name)) AddSource(display + "/" + name, file, status, false);
        } else if (S_ISDIR(status.st_mode) && m_params.Recurse) {
            if (withFolders) AddSource(display + "/" + name, file, status, true);
            Walk(root, file.relative, display + "/" + name, pattern, withFolders);
        }
    }
    if (descriptor >= 0) ::close(descriptor);
}

void ZipJob::Collect(const std::string& fileSpec) {
    const std::size_t before = m_sources.size();
    PathBeneath place;
    if (!SplitFilePath(fileSpec, place)) {
        m_reporter.Message(ZipErrNoMatch, "File not found: " + fileSpec);
        return;
    }
    const std::size_t slash = place.relative.rfind('/');
    const std::string name = slash == std::string::npos ? place.relative : place.relative.substr(slash + 1);
    if (!HasWildcards(name)) {
        // Named, so followed where it leads beneath its folder.
        const int descriptor = win::OpenBeneath(*place.root, place.relative, O_PATH);
        struct stat status {};
        const bool found = descriptor >= 0 && ::fstat(descriptor, &status) == 0;
        if (descriptor >= 0) ::close(descriptor);
        if (found && S_ISREG(status.st_mode)) {
            AddSource(fileSpec, place, status, false);
            return;
        }
        if (!found || !S_ISDIR(status.st_mode)) {
            m_reporter.Message(ZipErrNoMatch, "File not found: " + fileSpec);
            return;
        }
        AddSource(fileSpec, place, status, true);
        if (m_params.Recurse) Walk(place.root, place.relative, fileSpec, "*", true);
    } else {
        const std::string folder = slash == std::string::npos ? std::string() : place.relative.substr(0, slash);
        const std::size_t cut = fileSpec.rfind('/');
        Walk(place.root, folder, cut == std::string::npos ? std::string(".") : fileSpec.substr(0, cut), name, false);
    }
    if (m_sources.size() == before) m_reporter.Message(ZipErrNoMatch, "Nothing matches " + fileSpec);
}

// The archive's folder, held, and the old archive opened there by its name (never
// through a link in its place); false with a message when the folder cannot be had.
bool ZipJob::OpenArchive() {
    PathBeneath archive;
    if (!SplitFilePath(m_archive, archive) || !m_archiveEntry.Open(*archive.root, archive.relative)) {
        m_reporter.Message(ZipErrOpenArchive, "Cannot create " + m_archive);
        return false;
    }
    m_archiveFound = ::fstatat(m_archiveEntry.Parent(), m_archiveEntry.Name().c_str(), &m_archiveStatus,
                               AT_SYMLINK_NOFOLLOW) == 0;
    if (!m_archiveFound) return true;
    m_oldArchive = ::openat(m_archiveEntry.Parent(), m_archiveEntry.Name().c_str(),
                            O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    return true;
}

bool ZipJob::ReadExisting() {
    m_archiveExists = m_archiveFound;
    if (!m_archiveExists) return true;
    unzFile archive = m_oldArchive >= 0 ? unzOpen64(DescriptorPath(m_oldArchive).c_str()) : nullptr;
    if (!archive) {
        m_reporter.Message(ZipErrOpenArchive, "Not a zip archive: " + m_archive);
        return false;
    }
    int status = unzGoToFirstFile(archive);
    // One past the bound is enough to refuse the command; the rest is never read.
    while (status == UNZ_OK && m_existingNames.size() <= ZipMaxCommandEntries) {
        unz_file_info64 info{};
        std::vector<char> name(65536);
        if (unzGetCurrentFileInfo64(archive, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr,
                                    0) != UNZ_OK)
            break;
        m_existing[name.data()] = info.dosDate;
        m_existingNames.push_back(name.data());
        status = unzGoToNextFile(archive);
    }
    unzClose(archive);
    if (status != UNZ_END_OF_LIST_OF_FILE && status != UNZ_OK) {
        m_reporter.Message(ZipErrBadArchive, "Damaged zip archive: " + m_archive);
        return false;
    }
    return true;
}

// Update adds what is new and replaces what is older than its file; freshen only
// replaces. Without either every named file goes in, replacing its entry.
void ZipJob::SelectByTime() {
    std::vector<SourceFile> selected;
    for (const SourceFile& source : m_sources) {
        auto existing = m_existing.find(source.entryName);
        if (existing == m_existing.end()) {
            if (!m_params.Freshen) selected.push_back(source);
            continue;
        }
        bool newer = ToDosDateTime(source.modified) > existing->second;
        if (!(m_params.Update || m_params.Freshen) || (newer && !source.directory)) {
            selected.push_back(source);
        } else {
            m_reporter.Verbose("up to date: " + source.entryName);
        }
    }
    m_sources = std::move(selected);
}

// Admitted in order, by the size each file has now; AddOne reads no more than that.
void ZipJob::AdmitWithinLimit() {
    const unsigned long long limit = CommandByteLimit();
    unsigned long long admitted = 0;
    std::vector<SourceFile> kept;
    for (const SourceFile& source : m_sources) {
        if (source.size > limit - admitted) {
            m_reporter.Message(ZipErrSkipped, "Refused, the archive would take in more than " + std::to_string(limit) +
                                                  " bytes: " + source.path);
            continue;
        }
        admitted += source.size;
        kept.push_back(source);
    }
    m_sources = std::move(kept);
}

bool ZipJob::HoldsTooManyEntries() const {
    std::size_t entries = m_sources.size();
    for (const std::string& name : m_existingNames)
        if (m_replacing.count(name) == 0) ++entries;
    return entries > ZipMaxCommandEntries;
}

bool ZipJob::FileCrc(int descriptor, unsigned long long size, unsigned long& crc) {
    std::vector<unsigned char> buffer(CopyBlockSize);
    crc = crc32(0L, Z_NULL, 0);
    for (unsigned long long offset = 0; offset < size;) {
        const long long count = ReadAt(descriptor, buffer.data(), buffer.size(), offset);
        if (count < 0) return false;
        if (count == 0) break;
        crc = crc32(crc, buffer.data(), static_cast<uInt>(count));
        offset += static_cast<unsigned long long>(count);
    }
    return true;
}

int ZipJob::AddOne(zipFile target, const SourceFile& source) {
    zip_fileinfo info{};
    info.dosDate = ToDosDateTime(source.modified);
    if (source.directory) {
        info.external_fa = DosDirectoryAttribute;
        if (zipOpenNewFileInZip4_64(target, source.entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0,
                                    -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0, 0) != ZIP_OK ||
            zipCloseFileInZip(target) != ZIP_OK) {
            m_reporter.Message(ZipErrWriteFile, "Cannot write " + m_archive);
            return -1;
        }
        m_reporter.Verbose("adding: " + source.entryName);
        return 1;
    }
    info.external_fa = DosArchiveAttribute;
    const bool encrypt = m_params.Encrypt != 0;
    // Held while it is read: a file being uploaded is not taken half written, and no
    // upload starts on it meanwhile.
    const HeldForReading held(source.file);
    if (!held.Held()) {
        m_reporter.Message(ZipErrReadFile, "Cannot read " + source.path + ": " + held.Failure());
        return 0;
    }
    // The cipher's header carries the CRC, so an enciphered file is read twice.
    unsigned long headerCrc = 0;
    if (encrypt && !FileCrc(held.Descriptor(), source.size, headerCrc)) {
        m_reporter.Message(ZipErrReadFile, "Cannot read " + source.path);
        return 0;
    }
    m_reporter.NewFile(source.entryName, source.size);
    if (m_reporter.Cancelled()) return -1;
    // Raw, with our own deflate and cipher: minizip as built here writes the encrypted
    // flag without enciphering anything.
    const int method = m_level == 0 ? 0 : Z_DEFLATED;
    if (zipOpenNewFileInZip4_64(target, source.entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                m_level, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                encrypt ? EncryptedFlag : 0, source.size >= Zip64Threshold ? 1 : 0) != ZIP_OK) {
        m_reporter.Message(ZipErrWriteFile, "Cannot write " + m_archive);
        return -1;
    }
    std::unique_ptr<ZipCrypto> crypto;
    if (encrypt) crypto = std::make_unique<ZipCrypto>(m_password);
    RawWriter writer(target, crypto.get());
    auto deflater = std::make_unique<Deflater>(m_level);
    if (method == Z_DEFLATED && !deflater->Ready()) throw std::bad_alloc();
    bool written = true;
    if (crypto) {
        std::vector<unsigned char> header = crypto->MakeHeader(static_cast<unsigned char>(headerCrc >> 24));
        written = zipWriteInFileInZip(target, header.data(), static_cast<unsigned>(header.size())) == ZIP_OK;
    }
    unsigned long crc = crc32(0L, Z_NULL, 0);
    unsigned long long total = 0;
    std::vector<unsigned char> buffer(CopyBlockSize);
    bool readOk = true;
    bool ended = false;
    while (written && !ended && total < source.size && !m_reporter.Cancelled()) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<unsigned long long>(buffer.size(), source.size - total));
        const long long got = ReadAt(held.Descriptor(), buffer.data(), wanted, total);
        readOk = got >= 0;
        ended = got < static_cast<long long>(wanted);
        const std::size_t count = got > 0 ? static_cast<std::size_t>(got) : 0;
        crc = crc32(crc, buffer.data(), static_cast<uInt>(count));
        total += count;
        written = method == Z_DEFLATED ? deflater->Feed(buffer.data(), count, false, writer)
                                       : writer.Write(buffer.data(), count);
        m_reporter.Progress();
    }
    if (written && method == Z_DEFLATED) written = deflater->Feed(nullptr, 0, true, writer);
    const bool closed = zipCloseFileInZipRaw64(target, total, crc) == ZIP_OK;
    if (m_reporter.Cancelled()) return -1;
    // A file that grew after it was admitted would pass the bound it was admitted under.
    unsigned char more = 0;
    const bool grew = readOk && !ended && ReadAt(held.Descriptor(), &more, 1, total) > 0;
    if (!readOk || grew || (encrypt && crc != headerCrc)) {
        m_reporter.Message(ZipErrReadFile, "Cannot read " + source.path + " (changed while being added?)");
        return -1;
    }
    if (!written || !closed) {
        m_reporter.Message(ZipErrWriteFile, "Cannot write " + m_archive);
        return -1;
    }
    m_reporter.Verbose("adding: " + source.entryName);
    return 1;
}

bool ZipJob::CopyEntry(unzFile source, zipFile target, const std::string& name, const unz_file_info64& info) {
    std::vector<char> extra(info.size_file_extra);
    std::vector<char> comment(info.size_file_comment + 1);
    unz_file_info64 again{};
    int method = 0;
    int level = 0;
    if (unzGetCurrentFileInfo64(source, &again, nullptr, 0, extra.data(), static_cast<uLong>(extra.size()),
                                comment.data(), static_cast<uLong>(comment.size())) != UNZ_OK ||
        unzOpenCurrentFile2(source, &method, &level, 1) != UNZ_OK) {
        m_reporter.Message(ZipErrBadArchive, "Damaged entry in " + m_archive + ": " + name);
        return false;
    }
    // minizip writes its own zip64 field where one is needed; a copied one would double it.
    int extraSize = static_cast<int>(extra.size());
    if (extraSize > 0) zipRemoveExtraInfoBlock(extra.data(), &extraSize, 0x0001);

    // The sizes go into the local header, so the copy needs no data descriptor, and
    // minizip could not write one. An enciphered entry that had one was checked by the
    // time in its header; it is enciphered anew with a header checked by the CRC,
    // which needs its password.
    unsigned long flag = info.flag;
    std::unique_ptr<ZipCrypto> oldKeys;
    std::unique_ptr<ZipCrypto> newKeys;
    std::vector<unsigned char> header;
    if ((flag & EncryptedFlag) && (flag & DataDescriptorFlag)) {
        unsigned char old[ZipCrypto::HeaderSize];
        bool read = unzReadCurrentFile(source, old, sizeof old) == static_cast<int>(sizeof old);
        if (read && !m_password.empty()) {
            oldKeys = std::make_unique<ZipCrypto>(m_password);
            for (unsigned char& byte : old) byte = oldKeys->Decrypt(byte);
        }
        if (!oldKeys || old[ZipCrypto::HeaderSize - 1] != CryptoCheckByte(flag, info.crc, info.dosDate)) {
            m_reporter.Message(ZipErrPassword, "Cannot keep the encrypted entry " + name + " without its password");
            unzCloseCurrentFile(source);
            return false;
        }
        newKeys = std::make_unique<ZipCrypto>(m_password);
        header = newKeys->MakeHeader(static_cast<unsigned char>(info.crc >> 24));
    }
    flag &= ~static_cast<unsigned long>(DataDescriptorFlag);

    zip_fileinfo fileInfo{};
    fileInfo.dosDate = info.dosDate;
    fileInfo.internal_fa = info.internal_fa;
    fileInfo.external_fa = info.external_fa;
    const bool large = info.uncompressed_size >= Zip64Threshold || info.compressed_size >= Zip64Threshold;
    bool ok = zipOpenNewFileInZip4_64(target, name.c_str(), &fileInfo, nullptr, 0, extraSize ? extra.data() : nullptr,
                                      static_cast<uInt>(extraSize), info.size_file_comment ? comment.data() : nullptr,
                                      method, level, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                      info.version, flag, large ? 1 : 0) == ZIP_OK;
    if (ok && !header.empty())
        ok = zipWriteInFileInZip(target, header.data(), static_cast<unsigned>(header.size())) == ZIP_OK;
    std::vector<unsigned char> buffer(CopyBlockSize);
    bool readOk = true;
    // A large entry that stays is asked about after each block, as a file added is.
    while (ok && !m_reporter.Cancelled()) {
        int count = unzReadCurrentFile(source, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (count < 0) readOk = false;
        if (count <= 0) break;
        if (newKeys)
            for (int i = 0; i < count; ++i) {
                unsigned char& byte = buffer[static_cast<std::size_t>(i)];
                byte = newKeys->Encrypt(oldKeys->Decrypt(byte));
            }
        ok = zipWriteInFileInZip(target, buffer.data(), static_cast<unsigned>(count)) == ZIP_OK;
        m_reporter.Progress();
    }
    unzCloseCurrentFile(source);
    const bool closed = zipCloseFileInZipRaw64(target, info.uncompressed_size, info.crc) == ZIP_OK;
    if (!readOk) {
        m_reporter.Message(ZipErrBadArchive, "Damaged entry in " + m_archive + ": " + name);
        return false;
    }
    if (!ok || !closed) {
        m_reporter.Message(ZipErrWriteFile, "Cannot write " + m_archive);
        return false;
    }
    return true;
}

bool ZipJob::CopyRetained(unzFile source, zipFile target) {
    for (int status = unzGoToFirstFile(source); status == UNZ_OK; status = unzGoToNextFile(source)) {
        if (m_reporter.Cancelled()) return false;
        unz_file_info64 info{};
        std::vector<char> name(65536);
        if (unzGetCurrentFileInfo64(source, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr,
                                    0) != UNZ_OK)
            return false;
        std::string entryName = name.data();
        if (m_replacing.count(entryName)) continue;
        if (!CopyEntry(source, target, entryName, info)) return false;
    }
    return true;
}

bool ZipJob::WriteArchive(const std::string& tempPath) {
    zipFile target = zipOpen64(tempPath.c_str(), APPEND_STATUS_CREATE);
    if (!target) {
        m_reporter.Message(ZipErrOpenArchive, "Cannot create " + m_archive);
        return false;
    }
    bool ok = true;
    std::string comment;
    if (m_archiveExists) {
        unzFile source = unzOpen64(DescriptorPath(m_oldArchive).c_str());
        ok = source != nullptr;
        if (ok) {
            unz_global_info64 global{};
            if (unzGetGlobalInfo64(source, &global) == UNZ_OK && global.size_comment > 0) {
                std::vector<char> text(global.size_comment + 1);
                if (unzGetGlobalComment(source, text.data(), static_cast<uLong>(text.size())) > 0) comment = text.data();
            }
            ok = CopyRetained(source, target);
            unzClose(source);
        }
    }
    for (const SourceFile& source : m_sources) {
        if (!ok || m_reporter.Cancelled()) break;
        int result = AddOne(target, source);
        if (result < 0) ok = false;
        if (result > 0) m_written.push_back(&source);
    }
    if (zipClose(target, comment.empty() ? nullptr : comment.c_str()) != ZIP_OK && ok) {
        m_reporter.Message(ZipErrWriteFile, "Cannot write " + m_archive);
        ok = false;
    }
    return ok && !m_reporter.Cancelled() && !m_written.empty();
}

// Files first, then folders from the deepest up; a folder that still holds something
// stays, as it should. Each goes from the folder that holds it, beneath its root.
void ZipJob::RemoveMovedSources() {
    std::vector<const SourceFile*> folders;
    for (const SourceFile* source : m_written) {
        if (source->directory) {
            folders.push_back(source);
            continue;
        }
        win::EntryBeneath entry;
        const std::string failure = entry.Open(*source->file.root, source->file.relative)
                                        ? RemoveFileAt(entry.Parent(), entry.Name())
                                        : win::ErrorText(win::GetLastError());
        if (!failure.empty()) m_reporter.Message(ZipErrWriteFile, "Cannot remove " + source->path + ": " + failure);
    }
    std::sort(folders.begin(), folders.end(),
              [](const SourceFile* a, const SourceFile* b) { return a->file.relative > b->file.relative; });
    for (const SourceFile* folder : folders) {
        win::EntryBeneath entry;
        if (entry.Open(*folder->file.root, folder->file.relative)) win::RemoveDirectoryAt(entry.Parent(), entry.Name());
    }
}

void ZipJob::SetArchiveTime() {
    unsigned long newest = 0;
    for (const SourceFile& source : m_sources) newest = std::max(newest, ToDosDateTime(source.modified));
    for (const auto& entry : m_existing)
        if (m_replacing.count(entry.first) == 0) newest = std::max(newest, entry.second);
    if (newest == 0) return;
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = FromDosDateTime(newest);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ::utimensat(m_archiveEntry.Parent(), m_archiveEntry.Name().c_str(), times, AT_SYMLINK_NOFOLLOW);
}

std::int32_t ZipJob::Run() {
    if (!ReadBlock()) return 0;
    // The temporary file of the new archive is made only after this, so it can never
    // be collected; the archive itself is skipped by AddSource.
    if (!OpenArchive()) return 0;
    for (const std::string& fileSpec : m_specs) Collect(fileSpec);
    if (!ReadExisting()) return 0;
    SelectByTime();
    AdmitWithinLimit();
    for (const SourceFile& source : m_sources) m_replacing.insert(source.entryName);
    if (HoldsTooManyEntries()) {
        m_reporter.Message(ZipErrSkipped, "Refused, the archive would hold more than " +
                                              std::to_string(ZipMaxCommandEntries) + " entries: " + m_archive);
        m_reporter.EndOfBatch();
        return 0;
    }
    if (m_sources.empty()) {
        m_reporter.Message(ZipErrNone, "Nothing to do for " + m_archive);
        m_reporter.EndOfBatch();
        return 0;
    }

    // Written in the archive's folder through its own descriptor, and put in place there:
    // a name swapped for a link meanwhile is neither written through nor followed.
    const int folder = m_archiveEntry.Parent();
    std::string tempName;
    const int descriptor = CreateTempFileAt(folder, m_archiveEntry.Name() + ".", tempName);
    if (descriptor < 0) {
        m_reporter.Message(ZipErrOpenArchive, "Cannot create " + m_archive);
        return 0;
    }
    // A replaced archive keeps its permissions; a new one has a new file's.
    if (m_archiveExists) ::fchmod(descriptor, m_archiveStatus.st_mode & 07777);
    const bool written = WriteArchive(DescriptorPath(descriptor));
    ::close(descriptor);
    if (!written) {
        ::unlinkat(folder, tempName.c_str(), 0);
        if (m_reporter.Cancelled()) m_reporter.Message(ZipErrCancelled, "Cancelled; " + m_archive + " is unchanged");
        m_reporter.EndOfBatch();
        return 0;
    }
    // An archive that a transfer holds, or a read-only one, stays as it was.
    const std::string failure = ReplaceFileAt(folder, tempName, m_archiveEntry.Name());
    if (!failure.empty()) {
        ::unlinkat(folder, tempName.c_str(), 0);
        m_reporter.Message(ZipErrWriteFile, "Cannot replace " + m_archive + ": " + failure);
        m_reporter.EndOfBatch();
        return 0;
    }
    if (m_params.Move) RemoveMovedSources();
    if (m_params.ZipTime) SetArchiveTime();
    m_reporter.EndOfBatch();
    return static_cast<std::int32_t>(m_written.size());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t ZipDllExec(ZipParams* params) noexcept {
    if (!params) return 0;
    Reporter reporter(params->Callback, params->Handle, params->Caller);
    return Guarded(reporter, [&] { return ZipJob(*params, reporter).Run(); });
}

extern "C" __attribute__((visibility("default"))) std::int32_t GetZipDllVersion() noexcept {
    return static_cast<std::int32_t>(ZipBlockVersion);
}
