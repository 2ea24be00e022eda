/*
 * Shared helpers that both libraries call while carrying out a block. A block is checked with
 * CheckBlock and its texts are read with ReadText and ReadSpecs before any file is touched.
 * Everything the library has to say goes through one Reporter, which also records when the
 * callback asks to stop. Paths are turned into a held folder plus a relative rest by
 * HeldFolderDescriptor, OpenFolderPath and SplitFilePath, and the file helpers then work beneath
 * that folder. ZipCrypto holds three keys that every byte enciphered or deciphered advances, so
 * bytes must pass through one object in stream order.
 */
#include "archive/ZipDllSupport.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include <zlib.h>

#include "archive/ZipLimits.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

namespace zipdll {

namespace {

// DEL and every byte below space count, so a CR, LF or tab in a name becomes '?'.
bool IsControlCharacter(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == '\x7f';
}

}  // namespace

// strnlen stops at bufferSize, so a text that fills its whole buffer without a terminator is
// refused rather than read past its end.
bool ReadText(ZipCell address, std::size_t bufferSize, std::string& text) {
    if (address == 0) return false;
    const char* buffer = reinterpret_cast<const char*>(address);
    std::size_t length = strnlen(buffer, bufferSize);
    if (length == bufferSize) return false;
    text.assign(buffer, length);
    return true;
}

Reporter::Reporter(ZipCell callback, ZipCell handle, ZipCell caller)
    : m_callback(reinterpret_cast<ZipCallbackProc>(callback)), m_handle(handle), m_caller(caller) {}

void Reporter::NewFile(const std::string& name, unsigned long long size) {
    Send(ZipActionNewFile, ZipErrNone, size, name);
}

void Reporter::Progress() {
    Send(ZipActionProgress, ZipErrNone, 0, std::string());
}

void Reporter::EndOfBatch() {
    Send(ZipActionEndOfBatch, ZipErrNone, 0, std::string());
}

void Reporter::Message(ZipError code, const std::string& text) {
    Send(ZipActionMessage, code, 0, text);
}

void Reporter::Verbose(const std::string& text) {
    if (m_verbose) Message(ZipErrNone, text);
}

// Without a callback, messages are dropped and Cancelled() stays false.
void Reporter::Send(ZipAction action, ZipError code, unsigned long long size, const std::string& text) {
    if (!m_callback) return;
    // The zero-initialised record keeps Message terminated, since at most 511 bytes are copied
    // into its 512.
    ZipCallbackInfo info{};
    info.Handle = m_handle;
    info.Caller = m_caller;
    info.ActionCode = action;
    info.ErrorCode = code;
    // Sizes above INT32_MAX are sent as INT32_MAX, because the field is 32 bits on either build.
    info.FileSize = static_cast<std::int32_t>(std::min<unsigned long long>(size, INT32_MAX));
    std::size_t length = std::min(text.size(), sizeof info.Message - 1);
    std::replace_copy_if(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), info.Message,
                         IsControlCharacter, '?');
    // Only -1 cancels. Once set, the flag is never cleared.
    if (m_callback(&info) == -1) m_cancelled = true;
}

bool CheckBlock(ZipCell version, ZipCell seal, ZipCell specCount, Reporter& reporter) {
    if (version != ZipBlockVersion || seal != ZipBlockSeal) {
        reporter.Message(ZipErrParams, "Parameter block of an unknown layout");
        return false;
    }
    // A negative count is refused as well, so callers can index Specs[0..count) without further
    // checks.
    if (specCount < 0 || static_cast<std::size_t>(specCount) > ZipMaxSpecs) {
        reporter.Message(ZipErrParams, "Too many file patterns");
        return false;
    }
    return true;
}

bool ReadSpecs(const ZipCell* cells, ZipCell count, std::vector<std::string>& specs, Reporter& reporter) {
    specs.clear();
    for (ZipCell i = 0; i < count; ++i) {
        std::string fileSpec;
        if (!ReadText(cells[i], ZipNameBufferSize, fileSpec)) {
            // The pattern number in the message counts from 1. Empty patterns are skipped
            // silently, so specs may end up shorter than count.
            reporter.Message(ZipErrParams, "Unreadable file pattern " + std::to_string(i + 1));
            return false;
        }
        if (!fileSpec.empty()) specs.push_back(fileSpec);
    }
    return true;
}

bool IsSafeEntryName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (name.find(':') != std::string::npos) return false;  // "C:x", "C:\x" and stream names
    std::size_t start = 0;
    // Using <= also visits the empty part after a trailing separator. For example, "a/../b" gives
    // the parts "a", ".." and "b" and is refused, while "a/..b" passes.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        // Only a part that is exactly two dots is refused. "..." and "..x" are ordinary names.
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

bool HasControlCharacter(const std::string& name) {
    return std::any_of(name.begin(), name.end(), IsControlCharacter);
}

// An unset or empty variable, a text with trailing characters such as "12abc", an out-of-range
// number or a leading '-' all fall back to ZipMaxCommandBytes.
unsigned long long CommandByteLimit() {
    const char* text = std::getenv(ZipCommandBytesVariable);
    if (!text || !*text) return ZipMaxCommandBytes;
    char* end = nullptr;
    errno = 0;
    const unsigned long long limit = std::strtoull(text, &end, 10);
    return errno == 0 && *end == '\0' && text[0] != '-' ? limit : ZipMaxCommandBytes;
}

bool HasWildcards(const std::string& pattern) {
    return pattern.find_first_of("*?[") != std::string::npos;
}

bool MatchesSpec(const std::string& pattern, const std::string& name) {
    // fnmatch would ask "*.*" for a dot, so it is special-cased to take names without one too.
    // FNM_NOESCAPE makes '\' an ordinary character, and FNM_CASEFOLD ignores case.
    if (pattern == "*.*") return true;
    return fnmatch(pattern.c_str(), name.c_str(), FNM_NOESCAPE | FNM_CASEFOLD) == 0;
}

namespace {

// One table-driven step of the zip CRC-32, using zlib's table, fetched once.
std::uint32_t CrcByte(std::uint32_t crc, unsigned char byte) {
    static const z_crc_t* table = get_crc_table();
    return static_cast<std::uint32_t>(table[(crc ^ byte) & 0xFF]) ^ (crc >> 8);
}

}  // namespace

// The cipher starts from its fixed keys and is keyed by feeding each password byte through Update.
// An empty password leaves the starting keys.
ZipCrypto::ZipCrypto(const std::string& password) : m_keys{0x12345678u, 0x23456789u, 0x34567890u} {
    for (char c : password) Update(static_cast<unsigned char>(c));
}

void ZipCrypto::Update(unsigned char plain) {
    m_keys[0] = CrcByte(m_keys[0], plain);
    // Unsigned 32-bit arithmetic, so the multiply wraps modulo 2^32 as the cipher needs.
    m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813u + 1;
    m_keys[2] = CrcByte(m_keys[2], static_cast<unsigned char>(m_keys[1] >> 24));
}

unsigned char ZipCrypto::KeyByte() const {
    std::uint32_t temp = (m_keys[2] | 2) & 0xFFFF;
    return static_cast<unsigned char>((temp * (temp ^ 1)) >> 8);
}

// The keys advance with the plain byte in both directions, which is why Decrypt updates with what
// it produced.
unsigned char ZipCrypto::Encrypt(unsigned char plain) {
    unsigned char cipher = plain ^ KeyByte();
    Update(plain);
    return cipher;
}

unsigned char ZipCrypto::Decrypt(unsigned char cipher) {
    unsigned char plain = cipher ^ KeyByte();
    Update(plain);
    return plain;
}

std::vector<unsigned char> ZipCrypto::MakeHeader(unsigned char check) {
    std::random_device random;
    std::vector<unsigned char> header(HeaderSize);
    // The first 11 bytes are random and the last one is the check byte. Each Encrypt advances the
    // keys, so this header must go through the same object before the entry's data.
    for (std::size_t i = 0; i + 1 < HeaderSize; ++i) header[i] = Encrypt(static_cast<unsigned char>(random()));
    header[HeaderSize - 1] = Encrypt(check);
    return header;
}

unsigned char CryptoCheckByte(unsigned long flag, unsigned long crc, unsigned long dosDateTime) {
    // For example, with flag bit 3 set and DOS time 0x5A3C7350 the byte is 0x73. Without that bit
    // it is the CRC's top byte.
    return static_cast<unsigned char>((flag & 0x08) ? (dosDateTime >> 8) : (crc >> 24));
}

std::string DescriptorPath(int descriptor) {
    return ZipHeldFolderPrefix + std::to_string(descriptor);
}

// "/proc/self/fd/5/a/b" gives 5 with rest "a/b", and "/proc/self/fd/5" gives 5 with rest "".
// "/proc/self/fd/5x" and a bare prefix give -1.
int HeldFolderDescriptor(const std::string& path, std::string& rest) {
    const std::string prefix = ZipHeldFolderPrefix;
    if (path.compare(0, prefix.size(), prefix) != 0) return -1;
    std::size_t end = prefix.size();
    while (end < path.size() && std::isdigit(static_cast<unsigned char>(path[end]))) ++end;
    // At most nine digits, so atoi below cannot overflow an int.
    if (end == prefix.size() || end - prefix.size() > 9 || (end < path.size() && path[end] != '/')) return -1;
    rest = end < path.size() ? path.substr(end + 1) : std::string();
    return std::atoi(path.c_str() + prefix.size());
}

win::FolderRef OpenFolderPath(const std::string& path) {
    std::string rest;
    const int held = HeldFolderDescriptor(path, rest);
    // A path without the prefix is opened by its path as a whole.
    if (held < 0) return win::BeneathFolder::Open(win::ToWindowsPath(path));
    win::FolderRef root = win::BeneathFolder::OfDescriptor(held);
    // An empty rest names the held folder itself.
    if (!root || rest.empty()) return root;
    const int descriptor = win::OpenBeneath(*root, rest, O_RDONLY | O_DIRECTORY);
    if (descriptor < 0) return nullptr;
    win::FolderRef folder = win::BeneathFolder::OfDescriptor(descriptor);
    ::close(descriptor);
    return folder;
}

bool SplitFilePath(const std::string& path, PathBeneath& file) {
    const int held = HeldFolderDescriptor(path, file.relative);
    if (held >= 0) {
        file.root = win::BeneathFolder::OfDescriptor(held);
    } else {
        const std::size_t slash = path.rfind('/');
        file.root = win::BeneathFolder::Open(
            win::ToWindowsPath(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash)));
        file.relative = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    return file.root != nullptr;
}

int CreateTempFileAt(int folder, const std::string& prefix, std::string& name) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix;
        for (int i = 0; i < 8; ++i) name += letters[random() % (sizeof letters - 1)];
        // O_EXCL makes each name new, and O_NOFOLLOW refuses a link in its place. Only a clash
        // with an existing name leads to another try.
        int descriptor = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // With 36^8 possible tails, 100 clashes in a row end with -1.
        if (descriptor >= 0 || errno != EEXIST) return descriptor;
    }
    return -1;
}

namespace {

std::string LastFailure() {
    return win::ErrorText(win::GetLastError());
}

}  // namespace

HeldForReading::HeldForReading(const PathBeneath& file)
    : m_handle(file.root ? win::CreateFileBeneath(*file.root, file.relative, win::GENERIC_READ, win::FILE_SHARE_READ,
                                                  win::OPEN_EXISTING)
                         : win::INVALID_HANDLE_VALUE),
      m_held(m_handle != win::INVALID_HANDLE_VALUE) {
    // With a null root no file call is made, so the failure text reflects whatever error was last
    // set.
    if (!m_held) m_failure = LastFailure();
}

HeldForReading::~HeldForReading() {
    if (m_held) win::CloseHandle(m_handle);
}

std::string ReplaceFileAt(int folder, const std::string& from, const std::string& to) {
    if (win::MoveFileExAt(folder, from, folder, to, win::MOVEFILE_REPLACE_EXISTING)) return std::string();
    return LastFailure();
}

std::string RemoveFileAt(int folder, const std::string& name) {
    return win::DeleteFileAt(folder, name) ? std::string() : LastFailure();
}

unsigned long ToDosDateTime(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    // DOS dates run from 1980 to 2107 and store seconds in steps of two.
    if (local.tm_year < 80) return ((1ul << 5) | 1ul) << 16;
    // Times past 2107 become the latest DOS value, with seconds field 29 meaning 58.
    if (local.tm_year > 207) return ((127ul << 9) | (12ul << 5) | 31ul) << 16 | (23ul << 11) | (59ul << 5) | 29ul;
    unsigned long date = (static_cast<unsigned long>(local.tm_year - 80) << 9) |
                         (static_cast<unsigned long>(local.tm_mon + 1) << 5) | static_cast<unsigned long>(local.tm_mday);
    unsigned long clock = (static_cast<unsigned long>(local.tm_hour) << 11) |
                          (static_cast<unsigned long>(local.tm_min) << 5) | static_cast<unsigned long>(local.tm_sec / 2);
    return (date << 16) | clock;
}

std::time_t FromDosDateTime(unsigned long dosDateTime) {
    unsigned long date = dosDateTime >> 16;
    unsigned long clock = dosDateTime & 0xFFFF;
    std::tm local{};
    local.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
    local.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    local.tm_mday = static_cast<int>(date & 0x1F);
    local.tm_hour = static_cast<int>((clock >> 11) & 0x1F);
    local.tm_min = static_cast<int>((clock >> 5) & 0x3F);
    local.tm_sec = static_cast<int>(clock & 0x1F) * 2;
    // -1 lets mktime decide daylight saving. mktime also normalises out-of-range fields such as
    // month 0.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

}  // namespace zipdll
