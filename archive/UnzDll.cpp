// The unzip library (libunzdll.so): "UnzDllExec" extracts or tests the entries of an
// archive as an UnzipParams block asks. Every file is written into a temporary file
// beside its target and put in place only once its CRC is right, so a wrong password
// or a damaged entry never replaces a good file; nor is a file replaced that a transfer
// holds or that is read-only. Nothing is ever written outside the base folder the block
// names: hostile entry names are refused, the base folder is held open, and everything
// beneath it is made and written from its descriptor (ZipDllSupport.h), each folder on the
// way to a file opened with the kernel's confinement, so that no link met or swapped in
// leads a write elsewhere. A link in the way of a file is replaced by the file, never
// written through, and the temporary file goes on every path that fails. No entry is written past
// the size its header declares, one extraction writes at most CommandByteLimit() bytes,
// and it stops before an entry would leave less than ZipMinFreeBytes free on the disk.
// An archive of more than ZipMaxCommandEntries entries is refused whole.
#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "archive/ZipDllSupport.h"
#include "archive/ZipLimits.h"
#include "platform/Beneath.h"
#include "platform/FileSystem.h"
#include "platform/PathRules.h"

namespace {

using namespace zipdll;

constexpr unsigned long EncryptedFlag = 0x01;
constexpr mode_t FolderMode = 0777;

// Whether writing size more bytes into folder leaves at least ZipMinFreeBytes free
// there; a file system whose free space cannot be read is taken as full.
bool LeavesFreeSpace(int folder, unsigned long long size) {
    struct statvfs space {};
    if (::fstatvfs(folder, &space) != 0) return false;
    const unsigned long long available = static_cast<unsigned long long>(space.f_bavail) * space.f_frsize;
    return available >= ZipMinFreeBytes && available - ZipMinFreeBytes >= size;
}

// Whether the archive holds more than ZipMaxCommandEntries entries, counted in its
// central directory (the list every step below walks) without reading any entry, and
// no further than one past the bound. minizip stops the walk at the count that the end
// record gives, except at 65535, where it walks on to the end of the directory.
bool HasTooManyEntries(unzFile archive) {
    std::size_t count = 0;
    for (int status = unzGoToFirstFile(archive); status == UNZ_OK && count <= ZipMaxCommandEntries;
         status = unzGoToNextFile(archive))
        ++count;
    return count > ZipMaxCommandEntries;
}

enum class EntryResult { Done, Skipped, Stop };

class UnzipJob {
public:
    UnzipJob(const UnzipParams& params, Reporter& reporter) : m_params(params), m_reporter(reporter) {}

    std::int32_t Run();

private:
    bool ReadBlock();
    bool Wanted(const std::string& name);
    EntryResult Process(unzFile archive, const std::string& name, const unz_file_info64& info);
    // Makes the folder relative (to the base folder) as needed; false with a message
    // about name when it cannot be made or would not lie beneath the base folder.
    bool PrepareFolder(const std::string& relative, const std::string& name);
    // Writes the current entry into the file name of its folder: into a temporary file
    // there first, put in place once it is sound.
    EntryResult WriteEntry(unzFile archive, const std::string& name, const unz_file_info64& info,
                           const win::EntryBeneath& target);
    // Reads the current entry to its end, checking what it reads; with out >= 0 the
    // bytes are written there.
    EntryResult ReadEntry(unzFile archive, const std::string& name, const unz_file_info64& info, int out);
    EntryResult Decode(unzFile archive, const std::string& name, const unz_file_info64& info, int out);

    const UnzipParams& m_params;
    Reporter& m_reporter;
    std::string m_archive;
    std::string m_password;
    win::FolderRef m_base;  // the extraction folder, held for the whole extraction
    std::vector<std::string> m_specs;
    std::vector<bool> m_specUsed;
    bool m_test = false;
    int m_count = 0;
    // The declared sizes of the entries this extraction has started to write, and
    // their bound.
    unsigned long long m_bytesAdmitted = 0;
    const unsigned long long m_byteLimit = CommandByteLimit();
};

bool UnzipJob::ReadBlock() {
    if (!CheckBlock(m_params.Version, m_params.Seal, m_params.SpecCount, m_reporter)) return false;
    if (!ReadText(m_params.ZipFileName, ZipNameBufferSize, m_archive) || m_archive.empty()) {
        m_reporter.Message(ZipErrParams, "No archive name given");
        return false;
    }
    if (!ReadText(m_params.Password, ZipPasswordBufferSize, m_password)) m_password.clear();
    if (!ReadSpecs(m_params.Specs, m_params.SpecCount, m_specs, m_reporter)) return false;
    for (std::string& fileSpec : m_specs) fileSpec = win::ForwardSlashes(fileSpec);
    m_specUsed.assign(m_specs.size(), false);
    m_test = m_params.Test != 0;
    m_reporter.SetVerbose(m_params.Verbose != 0);
    if (m_test) return true;

    std::string baseDir;
    if (!ReadText(m_params.BaseDir, ZipNameBufferSize, baseDir) || baseDir.empty() ||
        !(m_base = OpenFolderPath(baseDir))) {
        m_reporter.Message(ZipErrBaseDir, "Extraction folder not found: " + baseDir);
        return false;
    }
    return true;
}

bool UnzipJob::Wanted(const std::string& name) {
    if (m_specs.empty()) return true;
    bool wanted = false;
    for (std::size_t i = 0; i < m_specs.size(); ++i)
        if (MatchesSpec(m_specs[i], name)) {
            m_specUsed[i] = true;
            wanted = true;
        }
    return wanted;
}

// One level at a time: a level is made in the folder above it, opened beneath the base
// folder, and is opened in turn beneath the base folder before the next level goes into
// it. A link in the way of a level is followed only while it stays beneath the base
// folder, else refused; nothing is made outside, not even an empty folder.
bool UnzipJob::PrepareFolder(const std::string& relative, const std::string& name) {
    std::string made;
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string level = relative.substr(start, end - start);
        start = end + 1;
        if (level.empty() || level == ".") continue;
        made += made.empty() ? level : "/" + level;
        win::EntryBeneath entry;
        if (!entry.Open(*m_base, made)) {
            m_reporter.Message(ZipErrUnsafeName, "Refused, it would land outside the extraction folder: " + name);
            return false;
        }
        if (!win::CreateDirectoryAt(entry.Parent(), entry.Name()) && win::GetLastError() != win::ERROR_ALREADY_EXISTS) {
            m_reporter.Message(ZipErrWriteFile, "Cannot create the folder of " + name);
            return false;
        }
        const int folder = win::OpenBeneath(*m_base, made, O_RDONLY | O_DIRECTORY);
        if (folder < 0) {
            m_reporter.Message(win::GetLastError() == win::ERROR_ACCESS_DENIED ? ZipErrUnsafeName : ZipErrWriteFile,
                               win::GetLastError() == win::ERROR_ACCESS_DENIED
                                   ? "Refused, it would land outside the extraction folder: " + name
                                   : "Cannot create the folder of " + name);
            return false;
        }
        ::close(folder);
    }
    return true;
}

// Reads count raw bytes of the current entry; false when the entry ends before.
bool ReadRaw(unzFile archive, unsigned char* buffer, unsigned count) {
    while (count > 0) {
        int read = unzReadCurrentFile(archive, buffer, count);
        if (read <= 0) return false;
        buffer += read;
        count -= static_cast<unsigned>(read);
    }
    return true;
}

// Where the bytes of an entry go: their CRC and count, and the file when there is one.
// It takes at most limit bytes, the entry's declared size: a header that understates
// the size, or a small deflated bomb, is cut there instead of filling the disk before
// the size check at the end of the entry.
class EntrySink {
public:
    EntrySink(int out, unsigned long long limit) : m_out(out), m_limit(limit) {}

    void Take(const unsigned char* data, std::size_t count) {
        if (count > m_limit - m_total) {
            count = static_cast<std::size_t>(m_limit - m_total);
            m_overflowed = true;
        }
        m_crc = crc32(m_crc, data, static_cast<uInt>(count));
        m_total += count;
        while (m_out >= 0 && count > 0 && m_written) {
            ssize_t written = ::write(m_out, data, count);
            if (written <= 0) {
                m_written = false;
            } else {
                data += written;
                count -= static_cast<std::size_t>(written);
            }
        }
    }

    unsigned long Crc() const { return m_crc; }
    unsigned long long Total() const { return m_total; }
    bool Written() const { return m_written; }
    // The entry holds more than its declared size; nothing past that was taken.
    bool Overflowed() const { return m_overflowed; }

private:
    int m_out;
    unsigned long long m_limit;
    unsigned long m_crc = crc32(0L, Z_NULL, 0);
    unsigned long long m_total = 0;
    bool m_written = true;
    bool m_overflowed = false;
};

class Inflater {
public:
    Inflater() { m_ready = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK; }
    ~Inflater() {
        if (m_ready) inflateEnd(&m_stream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    bool Ready() const { return m_ready; }
    bool Ended() const { return m_ended; }

    // Inflates count bytes into sink (count 0 drains what is pending); false on bad data.
    // Stops as soon as the sink is full, so a bomb costs no more than its declared size.
    bool Feed(unsigned char* data, unsigned count, EntrySink& sink) {
        m_stream.next_in = data;
        m_stream.avail_in = count;
        for (;;) {
            if (m_ended) return m_stream.avail_in == 0;
            m_stream.next_out = m_out;
            m_stream.avail_out = sizeof m_out;
            int status = inflate(&m_stream, Z_NO_FLUSH);
            std::size_t produced = sizeof m_out - m_stream.avail_out;
            sink.Take(m_out, produced);
            if (sink.Overflowed()) return true;
            if (status == Z_STREAM_END) {
                m_ended = true;
            } else if (status == Z_BUF_ERROR) {
                return true;  // wants more input
            } else if (status != Z_OK) {
                return false;
            }
            if (m_stream.avail_in == 0 && produced < sizeof m_out) return true;
        }
    }

private:
    z_stream m_stream{};
    unsigned char m_out[CopyBlockSize];
    bool m_ready = false;
    bool m_ended = false;
};

EntryResult UnzipJob::ReadEntry(unzFile archive, const std::string& name, const unz_file_info64& info, int out) {
    const bool encrypted = (info.flag & EncryptedFlag) != 0;
    if (encrypted && m_password.empty()) {
        m_reporter.Message(ZipErrPassword, "Password required: " + name);
        return EntryResult::Skipped;
    }
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
        m_reporter.Message(ZipErrBadArchive, "Unsupported compression method " +
                                                 std::to_string(info.compression_method) + ": " + name);
        return EntryResult::Skipped;
    }
    // Raw, so that the cipher and the inflater are ours and every check is made here.
    int method = 0;
    int level = 0;
    if (unzOpenCurrentFile2(archive, &method, &level, 1) != UNZ_OK) {
        m_reporter.Message(ZipErrBadArchive, "Damaged entry: " + name);
        return EntryResult::Skipped;
    }
    EntryResult result = Decode(archive, name, info, out);
    unzCloseCurrentFile(archive);
    return result;
}

EntryResult UnzipJob::Decode(unzFile archive, const std::string& name, const unz_file_info64& info, int out) {
    const bool encrypted = (info.flag & EncryptedFlag) != 0;
    std::unique_ptr<ZipCrypto> crypto;
    if (encrypted) {
        crypto = std::make_unique<ZipCrypto>(m_password);
        unsigned char header[ZipCrypto::HeaderSize];
        if (!ReadRaw(archive, header, sizeof header)) {
            m_reporter.Message(ZipErrBadArchive, "Damaged entry: " + name);
            return EntryResult::Skipped;
        }
        for (unsigned char& byte : header) byte = crypto->Decrypt(byte);
        if (header[ZipCrypto::HeaderSize - 1] != CryptoCheckByte(info.flag, info.crc, info.dosDate)) {
            m_reporter.Message(ZipErrPassword, "Wrong password: " + name);
            return EntryResult::Skipped;
        }
    }
    m_reporter.NewFile(name, info.uncompressed_size);
    const bool deflated = info.compression_method == Z_DEFLATED;
    auto inflater = std::make_unique<Inflater>();
    if (deflated && !inflater->Ready()) throw std::bad_alloc();
    EntrySink sink(out, info.uncompressed_size);
    std::vector<unsigned char> buffer(CopyBlockSize);
    bool sound = true;
    while (sound && sink.Written() && !sink.Overflowed() && !m_reporter.Cancelled()) {
        int count = unzReadCurrentFile(archive, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (count < 0) sound = false;
        if (count <= 0) break;
        if (crypto)
            for (int i = 0; i < count; ++i) buffer[static_cast<std::size_t>(i)] = crypto->Decrypt(buffer[static_cast<std::size_t>(i)]);
        if (deflated) {
            sound = inflater->Feed(buffer.data(), static_cast<unsigned>(count), sink);
        } else {
            sink.Take(buffer.data(), static_cast<std::size_t>(count));
        }
        m_reporter.Progress();
    }
    if (deflated && sound && sink.Written() && !sink.Overflowed() && !m_reporter.Cancelled() && !inflater->Ended())
        sound = inflater->Feed(nullptr, 0, sink) && inflater->Ended();
    if (m_reporter.Cancelled()) return EntryResult::Stop;
    if (sink.Overflowed()) {
        m_reporter.Message(ZipErrBadArchive, "Entry larger than its declared size: " + name);
        return EntryResult::Skipped;
    }
    if (!sink.Written()) {
        m_reporter.Message(ZipErrWriteFile, "Cannot write " + name);
        return EntryResult::Skipped;
    }
    // The CRC is known only at the end; it is what tells a wrong password apart when
    // the check byte happened to match.
    if (!sound || sink.Crc() != info.crc || sink.Total() != info.uncompressed_size) {
        if (encrypted)
            m_reporter.Message(ZipErrPassword, "Wrong password or damaged entry: " + name);
        else
            m_reporter.Message(ZipErrBadArchive, "Damaged entry (CRC error): " + name);
        return EntryResult::Skipped;
    }
    return EntryResult::Done;
}

EntryResult UnzipJob::Process(unzFile archive, const std::string& storedName, const unz_file_info64& info) {
    const std::string name = win::ForwardSlashes(storedName);
    if (!Wanted(name)) return EntryResult::Skipped;
    if (HasControlCharacter(storedName)) {
        m_reporter.Message(ZipErrUnsafeName, "Entry name with a control character refused: " + storedName);
        return EntryResult::Skipped;
    }
    if (!IsSafeEntryName(storedName)) {
        m_reporter.Message(ZipErrUnsafeName, "Unsafe entry name refused: " + storedName);
        return EntryResult::Skipped;
    }
    const bool folderEntry = name.back() == '/';
    if (m_test) {
        if (folderEntry) return EntryResult::Skipped;
        EntryResult result = ReadEntry(archive, name, info, -1);
        if (result == EntryResult::Done) m_reporter.Verbose("testing: " + name + "  OK");
        return result;
    }
    if (folderEntry) {
        if (m_params.DirNames) PrepareFolder(name.substr(0, name.size() - 1), name);
        return EntryResult::Skipped;
    }

    const std::size_t slash = name.rfind('/');
    const std::string relative = m_params.DirNames && slash != std::string::npos ? name.substr(0, slash) : "";
    if (!PrepareFolder(relative, name)) return EntryResult::Skipped;
    const std::string fileName = name.substr(slash == std::string::npos ? 0 : slash + 1);
    // The file's folder, held from here to its end: the file is written there and put in
    // place there, whatever is renamed on the way to it meanwhile.
    win::EntryBeneath target;
    if (!target.Open(*m_base, relative.empty() ? fileName : relative + "/" + fileName)) {
        m_reporter.Message(ZipErrUnsafeName, "Refused, it would land outside the extraction folder: " + name);
        return EntryResult::Skipped;
    }

    struct stat existing {};
    if (::fstatat(target.Parent(), target.Name().c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            m_reporter.Message(ZipErrWriteFile, "A folder is in the way: " + name);
            return EntryResult::Skipped;
        }
        if (m_params.Update || m_params.Freshen) {
            if (ToDosDateTime(existing.st_mtime) >= info.dosDate) {
                m_reporter.Verbose("up to date: " + name);
                return EntryResult::Skipped;
            }
        } else if (!m_params.OverWrite) {
            m_reporter.Message(ZipErrSkipped, "File exists, not overwritten: " + name);
            return EntryResult::Skipped;
        }
    } else if (m_params.Freshen) {
        return EntryResult::Skipped;
    }
    // An entry never writes past its declared size, so admitting declared sizes up to
    // the limit bounds what the extraction writes, whatever the data does. Entries
    // that claim more than they hold use the allowance up sooner; a sound archive,
    // whose sizes are true, loses nothing by it.
    if (info.uncompressed_size > m_byteLimit - m_bytesAdmitted) {
        m_reporter.Message(ZipErrSkipped, "Refused, the extraction would write more than " +
                                              std::to_string(m_byteLimit) + " bytes: " + name);
        return EntryResult::Skipped;
    }
    m_bytesAdmitted += info.uncompressed_size;
    // Checked before anything of the entry is written, so the entry it stops at leaves
    // no part of itself behind.
    if (!LeavesFreeSpace(target.Parent(), info.uncompressed_size)) {
        m_reporter.Message(ZipErrWriteFile, "Stopped, the disk would be left with less than " +
                                                std::to_string(ZipMinFreeBytes) + " bytes free: " + name);
        return EntryResult::Stop;
    }
    return WriteEntry(archive, name, info, target);
}

EntryResult UnzipJob::WriteEntry(unzFile archive, const std::string& name, const unz_file_info64& info,
                                 const win::EntryBeneath& target) {
    std::string temp;
    int out = CreateTempFileAt(target.Parent(), ".unz-", temp);
    if (out < 0) {
        m_reporter.Message(ZipErrWriteFile, "Cannot write " + name);
        return EntryResult::Skipped;
    }
    EntryResult result = ReadEntry(archive, name, info, out);
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = FromDosDateTime(info.dosDate);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ::futimens(out, times);
    const bool closed = ::close(out) == 0;
    if (result == EntryResult::Done) {
        // A file that a transfer holds, or a read-only one, is left as it is; a link in
        // the way is replaced, never written through.
        const std::string failure = closed ? ReplaceFileAt(target.Parent(), temp, target.Name())
                                           : win::ErrorText(win::ErrorFromErrno(errno));
        if (!failure.empty()) {
            m_reporter.Message(ZipErrWriteFile, "Cannot write " + name + ": " + failure);
            result = EntryResult::Skipped;
        }
    }
    if (result != EntryResult::Done) {
        ::unlinkat(target.Parent(), temp.c_str(), 0);
        return result;
    }
    m_reporter.Verbose("inflating: " + name);
    return EntryResult::Done;
}

std::int32_t UnzipJob::Run() {
    if (!ReadBlock()) return 0;
    // Held while it is read: no upload rewrites it meanwhile, and one under way is not
    // read half done. It is read through its own descriptor, the file that was opened.
    PathBeneath file;
    SplitFilePath(m_archive, file);
    const HeldForReading held(file);
    if (!held.Held()) {
        m_reporter.Message(ZipErrOpenArchive, "Cannot open zip archive: " + m_archive + ": " + held.Failure());
        return 0;
    }
    unzFile archive = unzOpen64(held.Path().c_str());
    if (!archive) {
        m_reporter.Message(ZipErrOpenArchive, "Cannot open zip archive: " + m_archive);
        return 0;
    }
    if (HasTooManyEntries(archive)) {
        unzClose(archive);
        m_reporter.Message(ZipErrSkipped, "Refused, the archive holds more than " +
                                              std::to_string(ZipMaxCommandEntries) + " entries: " + m_archive);
        m_reporter.EndOfBatch();
        return 0;
    }
    int status = unzGoToFirstFile(archive);
    bool stopped = false;
    while (status == UNZ_OK && !stopped && !m_reporter.Cancelled()) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        std::string name(info.size_filename, '\0');
        if (unzGetCurrentFileInfo64(archive, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr,
                                    0) != UNZ_OK)
            break;
        // A name with a zero byte inside is cut there by every C call that gets it.
        if (name.find('\0') != std::string::npos) {
            m_reporter.Message(ZipErrUnsafeName, "Unsafe entry name refused: " + name.substr(0, name.find('\0')));
        } else {
            const EntryResult result = Process(archive, name, info);
            if (result == EntryResult::Done) ++m_count;
            stopped = result == EntryResult::Stop;
        }
        status = unzGoToNextFile(archive);
    }
    unzClose(archive);
    if (m_reporter.Cancelled()) {
        m_reporter.Message(ZipErrCancelled, "Cancelled");
    } else if (!stopped && status != UNZ_END_OF_LIST_OF_FILE) {
        m_reporter.Message(ZipErrBadArchive, "Damaged zip archive: " + m_archive);
    }
    for (std::size_t i = 0; i < m_specs.size(); ++i)
        if (!m_specUsed[i]) m_reporter.Message(ZipErrNoMatch, "No entry matches " + m_specs[i]);
    m_reporter.EndOfBatch();
    return m_count;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t UnzDllExec(UnzipParams* params) noexcept {
    if (!params) return 0;
    Reporter reporter(params->Callback, params->Handle, params->Caller);
    return Guarded(reporter, [&] { return UnzipJob(*params, reporter).Run(); });
}

extern "C" __attribute__((visibility("default"))) std::int32_t GetUnzDllVersion() noexcept {
    return static_cast<std::int32_t>(ZipBlockVersion);
}
