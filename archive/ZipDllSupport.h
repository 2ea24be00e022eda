// What the zip and unzip libraries share: reading a parameter block without trusting
// it, talking to the front-end's callback, the rule for entry names that are safe to
// extract, wildcard matching, DOS times, and the guard that keeps every exception
// inside the library. Linked into both libraries, visible outside neither.
#pragma once

#include <cstdint>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

#include "archive/ZipDllParams.h"
#include "platform/Beneath.h"

namespace zipdll {

// Sizes of the blocks read from and written to files and archives.
constexpr std::size_t CopyBlockSize = 64 * 1024;

// The text at a block's address, which must end within its buffer of bufferSize bytes.
// False for a null address or a text without its terminator.
bool ReadText(ZipCell address, std::size_t bufferSize, std::string& text);

// The front-end's callback, with what the library has to tell it. Once the callback
// has asked to stop, Cancelled() stays true and the library winds down. Texts go out
// with each control character shown as '?': they name entries of an archive, which
// reach the host's log and its client's reply.
class Reporter {
public:
    Reporter(ZipCell callback, ZipCell handle, ZipCell caller);

    void NewFile(const std::string& name, unsigned long long size);
    void Progress();
    void EndOfBatch();
    void Message(ZipError code, const std::string& text);
    // A message only with verbose set; information, not an error.
    void Verbose(const std::string& text);

    void SetVerbose(bool verbose) { m_verbose = verbose; }
    bool Cancelled() const { return m_cancelled; }

private:
    void Send(ZipAction action, ZipError code, unsigned long long size, const std::string& text);

    ZipCallbackProc m_callback;
    ZipCell m_handle;
    ZipCell m_caller;
    bool m_verbose = false;
    bool m_cancelled = false;
};

// Checks what both blocks have in common; false with a message to the reporter.
bool CheckBlock(ZipCell version, ZipCell seal, ZipCell specCount, Reporter& reporter);
// The file pattern texts of a block; false with a message when one is unreadable.
bool ReadSpecs(const ZipCell* cells, ZipCell count, std::vector<std::string>& specs, Reporter& reporter);

// An entry name that stays inside the base folder wherever it is extracted: not empty,
// not absolute, no drive, no ".." among its parts ('/' and '\' both separate parts).
bool IsSafeEntryName(const std::string& name);

// A name with a control character (a CR or LF would start a line of its own in a
// listing, a log or a reply) is refused as an entry, both ways.
bool HasControlCharacter(const std::string& name);

// The bound of one command (ZipMaxCommandBytes, or the number the environment variable
// ZipCommandBytesVariable gives).
unsigned long long CommandByteLimit();

// Wildcards '*', '?' and '[...]', letters in either case; "*.*" matches every name.
bool HasWildcards(const std::string& pattern);
bool MatchesSpec(const std::string& pattern, const std::string& name);

// The traditional zip encryption (the "PKWARE" stream cipher of the zip format),
// which is what encrypted entries of ordinary zip archives use. minizip as Debian
// builds it has no working cipher, so both libraries bring this one.
class ZipCrypto {
public:
    static constexpr std::size_t HeaderSize = 12;

    explicit ZipCrypto(const std::string& password);
    unsigned char Encrypt(unsigned char plain);
    unsigned char Decrypt(unsigned char cipher);
    // The 12-byte header that starts an encrypted entry, enciphered; its last byte
    // carries check, the byte a reader compares after deciphering.
    std::vector<unsigned char> MakeHeader(unsigned char check);

private:
    void Update(unsigned char plain);
    unsigned char KeyByte() const;

    std::uint32_t m_keys[3];
};

// The byte an encrypted entry's header ends with: the CRC's high byte, or the high byte
// of the DOS time when the entry has a data descriptor (flag bit 3).
unsigned char CryptoCheckByte(unsigned long flag, unsigned long crc, unsigned long dosDateTime);

// ---- Files by handles -------------------------------------------------------------
// A library reads and writes beneath the folders it is given, by handles: each folder is
// opened once, and everything beneath it is opened from its descriptor (Beneath.h), links
// followed only while they stay beneath it, so that a folder swapped for a link meanwhile
// never leads a library elsewhere. A path of the block that names a held folder
// (ZipHeldFolderPrefix) starts from that very folder; any other path is trusted up to its
// folder (its last step for a folder given as such), which is opened by its path.

// The name of a descriptor of this process as a path: it opens the very file or folder
// held, however it has been renamed since.
std::string DescriptorPath(int descriptor);

// A path split into the folder held open where its resolution starts and the rest.
struct PathBeneath {
    win::FolderRef root;
    std::string relative;  // '/' separated; "" names root itself
};

// The descriptor that path names by ZipHeldFolderPrefix, with the rest of path after it;
// -1 for any other path.
int HeldFolderDescriptor(const std::string& path, std::string& rest);
// The folder that path names, opened (nullptr when it is no folder there).
win::FolderRef OpenFolderPath(const std::string& path);
// The file that path names: its folder held and its name (and any folders before it)
// beneath; false when the folder cannot be opened.
bool SplitFilePath(const std::string& path, PathBeneath& file);

// Creates a new file in folder named prefix and a random tail, with the permissions a new
// file gets (0666 less the umask), never through a link; returns its descriptor and name,
// or -1.
int CreateTempFileAt(int folder, const std::string& prefix, std::string& name);

// The files a library reads, replaces or removes go through the platform's file calls,
// whose share modes are the program's (the table is one per process): a file that a
// transfer holds is neither replaced nor removed, and neither read half written. Paths
// are POSIX paths; a failure's text is the system's ("The process cannot access the
// file because it is being used by another process").

// A file held open for reading beneath a folder, shared with other readers only, for as
// long as the object lives: no transfer writes it meanwhile. It is read through Path(),
// the name of its descriptor, or Descriptor() itself.
class HeldForReading {
public:
    explicit HeldForReading(const PathBeneath& file);
    ~HeldForReading();
    HeldForReading(const HeldForReading&) = delete;
    HeldForReading& operator=(const HeldForReading&) = delete;

    bool Held() const { return m_held; }
    const std::string& Failure() const { return m_failure; }
    int Descriptor() const { return static_cast<int>(m_handle); }
    std::string Path() const { return DescriptorPath(Descriptor()); }

private:
    std::uintptr_t m_handle;
    bool m_held;
    std::string m_failure;
};

// Puts the file from in the place of to, both names in folder, replacing a file there (or a
// link, never written through); empty when done, else why not (to is then as it was).
std::string ReplaceFileAt(int folder, const std::string& from, const std::string& to);
// Deletes the file named in folder; empty when done, else why not.
std::string RemoveFileAt(int folder, const std::string& name);

// DOS date and time (date in the high 16 bits) in local time, and back.
unsigned long ToDosDateTime(std::time_t time);
std::time_t FromDosDateTime(unsigned long dosDateTime);

// Runs body and returns its count; whatever it throws becomes a message and 0, so no
// exception ever unwinds into the caller of the library.
template <typename Body>
std::int32_t Guarded(Reporter& reporter, Body body) noexcept {
    try {
        return body();
    } catch (const std::exception& error) {
        try {
            reporter.Message(ZipErrInternal, std::string("Internal error: ") + error.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            reporter.Message(ZipErrInternal, "Internal error");
        } catch (...) {
        }
    }
    return 0;
}

}  // namespace zipdll
