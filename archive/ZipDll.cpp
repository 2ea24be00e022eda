// The zip library (libzipdll.so): "ZipDllExec" adds files to an archive as a ZipParams
// block asks. The archive is always written anew into a temporary file beside it and
// put in place only when everything went well, so a failure or a cancel leaves the old
// archive as it was. Entries that stay are copied as they are stored, without
// recompressing them (and without needing the password of an encrypted one). An
// archive that would hold more than ZipMaxCommandEntries entries is not written.
#include <fcntl.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <set>

#include "archive/ZipDllSupport.h"
#include "archive/ZipLimits.h"

namespace {

using namespace zipdll;
namespace fs = std::filesystem;

constexpr unsigned long DosDirectoryAttribute = 0x10;
constexpr unsigned long DosArchiveAttribute = 0x20;
constexpr std::uint16_t DataDescriptorFlag = 0x08;
constexpr std::uint16_t EncryptedFlag = 0x01;
constexpr unsigned long long Zip64Threshold = 0xFFFFFFFFull;

struct SourceFile {
    std::string path;
    std::string entryName;
    bool directory = false;
    std::time_t modified = 0;
    unsigned long long size = 0;
};

std::string UpperCased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The name a path is stored under with folder names kept: the path without its root,
// "." and ".." parts, as zip names are always relative.
std::string RelativeName(const std::string& path) {
    std::string result;
    for (const fs::path& part : fs::path(path).lexically_normal()) {
        std::string text = part.string();
        if (text.empty() || text == "/" || text == "." || text == "..") continue;
        if (!result.empty()) result += '/';
        result += text;
    }
    return result;
}

bool Stat(const std::string& path, struct stat& status) {
    return ::stat(path.c_str(), &status) == 0;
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

    std::int32_t Run();

private:
    bool ReadBlock();
    void Collect(const std::string& fileSpec);
    void Walk(const std::string& folder, const std::string& pattern, bool withFolders);
    void AddSource(const std::string& path, bool directory);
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
    bool FileCrc(const std::string& path, unsigned long& crc);
    void RemoveMovedSources();
    void SetArchiveTime();

    const ZipParams& m_params;
    Reporter& m_reporter;
    std::string m_archive;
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

void ZipJob::AddSource(const std::string& path, bool directory) {
    struct stat status {};
    if (!Stat(path, status)) {
        m_reporter.Message(ZipErrReadFile, "Cannot read " + path);
        return;
    }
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
// loop or wander out of the folder it was given.
void ZipJob::Walk(const std::string& folder, const std::string& pattern, bool withFolders) {
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
        entries.push_back(*it);
    if (error) m_reporter.Message(ZipErrReadFile, "Cannot read folder " + folder);
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    for (const fs::directory_entry& entry : entries) {
        std::string name = entry.path().filename().string();
        if (name[0] == '.' && !m_params.HiddenFiles) continue;
        fs::file_status status = entry.symlink_status(error);
        if (fs::is_regular_file(status)) {
            if (MatchesSpec(pattern, name)) AddSource(entry.path().string(), false);
        } else if (fs::is_directory(status) && m_params.Recurse) {
            if (withFolders) AddSource(entry.path().string(), true);
            Walk(entry.path().string(), pattern, withFolders);
        }
    }
}

void ZipJob::Collect(const std::string& fileSpec) {
    const std::size_t before = m_sources.size();
    fs::path specPath(fileSpec);
    std::string name = specPath.filename().string();
    if (!HasWildcards(name)) {
        std::error_code error;
        fs::file_status status = fs::status(specPath, error);
        if (fs::is_regular_file(status)) {
            AddSource(fileSpec, false);
            return;
        }
        if (!fs::is_directory(status)) {
            m_reporter.Message(ZipErrNoMatch, "File not found: " + fileSpec);
            return;
        }
        AddSource(fileSpec, true);
        if (m_params.Recurse) Walk(fileSpec, "*", true);
    } else {
        std::string folder = specPath.parent_path().string();
        Walk(folder.empty() ? std::string(".") : folder, name, false);
    }
    if (m_sources.size() == before) m_reporter.Message(ZipErrNoMatch, "Nothing matches " + fileSpec);
}

bool ZipJob::ReadExisting() {
    std::error_code error;
    m_archiveExists = fs::exists(m_archive, error);
    if (!m_archiveExists) return true;
    unzFile archive = unzOpen64(m_archive.c_str());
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

bool ZipJob::FileCrc(const std::string& path, unsigned long& crc) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<char> buffer(CopyBlockSize);
    crc = crc32(0L, Z_NULL, 0);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(in.gcount()));
    }
    return !in.bad();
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
    const HeldForReading held(source.path);
    if (!held.Held()) {
        m_reporter.Message(ZipErrReadFile, "Cannot read " + source.path + ": " + held.Failure());
        return 0;
    }
    // The cipher's header carries the CRC, so an enciphered file is read twice.
    unsigned long headerCrc = 0;
    std::ifstream in(source.path, std::ios::binary);
    if (!in || (encrypt && !FileCrc(source.path, headerCrc))) {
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
    while (written && in && total < source.size && !m_reporter.Cancelled()) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<unsigned long long>(buffer.size(), source.size - total));
        in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(wanted));
        std::size_t count = static_cast<std::size_t>(in.gcount());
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
    const bool grew = in && in.peek() != std::ifstream::traits_type::eof();
    if (in.bad() || grew || (encrypt && crc != headerCrc)) {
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
        unzFile source = unzOpen64(m_archive.c_str());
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
// stays, as it should.
void ZipJob::RemoveMovedSources() {
    std::vector<std::string> folders;
    for (const SourceFile* source : m_written) {
        if (source->directory) {
            folders.push_back(source->path);
        } else {
            const std::string failure = RemoveFile(source->path);
            if (!failure.empty()) m_reporter.Message(ZipErrWriteFile, "Cannot remove " + source->path + ": " + failure);
        }
    }
    std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) { return a > b; });
    for (const std::string& folder : folders) ::rmdir(folder.c_str());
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
    ::utimensat(AT_FDCWD, m_archive.c_str(), times, 0);
}

std::int32_t ZipJob::Run() {
    if (!ReadBlock()) return 0;
    // The temporary file of the new archive is made only after this, so it can never
    // be collected; the archive itself is skipped by AddSource.
    m_archiveFound = Stat(m_archive, m_archiveStatus);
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

    std::string tempPath;
    int descriptor = CreateTempFile(m_archive + ".", tempPath);
    if (descriptor < 0) {
        m_reporter.Message(ZipErrOpenArchive, "Cannot create " + m_archive);
        return 0;
    }
    // A replaced archive keeps its permissions; a new one has a new file's.
    struct stat old {};
    if (m_archiveExists && Stat(m_archive, old)) ::fchmod(descriptor, old.st_mode & 07777);
    ::close(descriptor);

    if (!WriteArchive(tempPath.c_str())) {
        ::unlink(tempPath.c_str());
        if (m_reporter.Cancelled()) m_reporter.Message(ZipErrCancelled, "Cancelled; " + m_archive + " is unchanged");
        m_reporter.EndOfBatch();
        return 0;
    }
    // An archive that a transfer holds, or a read-only one, stays as it was.
    const std::string failure = ReplaceFile(tempPath, m_archive);
    if (!failure.empty()) {
        ::unlink(tempPath.c_str());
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
