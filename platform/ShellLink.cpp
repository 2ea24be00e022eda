#include "platform/ShellLink.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/FileSystem.h"

namespace win {

namespace {

constexpr std::size_t kHeaderSize = 0x4C;
// The link class id {00021401-0000-0000-C000-000000000046} as it is stored.
constexpr unsigned char kLinkClassId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                            0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr std::size_t kClassIdOffset = 4;
constexpr std::size_t kFlagsOffset = 20;

constexpr std::uint32_t kHasLinkTargetIdList = 0x001;
constexpr std::uint32_t kHasLinkInfo = 0x002;
constexpr std::uint32_t kForceNoLinkInfo = 0x100;

constexpr std::uint32_t kLinkInfoMinimumHeader = 0x1C;
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x1;
constexpr std::size_t kLinkInfoHeaderSizeOffset = 4;
constexpr std::size_t kLinkInfoFlagsOffset = 8;
constexpr std::size_t kLocalBasePathOffset = 16;
constexpr std::size_t kCommonPathSuffixOffset = 24;

// Little-endian fields of a byte range, every read checked against its end.
class Reader {
public:
    Reader(const char* data, std::size_t size) : m_data(data), m_size(size) {}

    bool U16(std::size_t at, std::uint32_t& value) const { return Unsigned(at, 2, value); }
    bool U32(std::size_t at, std::uint32_t& value) const { return Unsigned(at, 4, value); }

    // A text ended by a NUL that lies inside the range.
    bool CString(std::size_t at, std::string& text) const {
        if (at >= m_size) return false;
        const void* end = std::memchr(m_data + at, '\0', m_size - at);
        if (!end) return false;
        text.assign(m_data + at, static_cast<const char*>(end));
        return true;
    }

private:
    bool Unsigned(std::size_t at, std::size_t width, std::uint32_t& value) const {
        if (at > m_size || m_size - at < width) return false;
        value = 0;
        for (std::size_t i = width; i-- > 0;)
            value = (value << 8) | static_cast<unsigned char>(m_data[at + i]);
        return true;
    }

    const char* m_data;
    std::size_t m_size;
};

// The target from the link information block: local base path and common path suffix,
// joined by one backslash when neither brings it.
bool ParseLinkInfo(const Reader& info, std::uint32_t infoSize, std::string& path) {
    std::uint32_t headerSize = 0;
    std::uint32_t flags = 0;
    if (!info.U32(kLinkInfoHeaderSizeOffset, headerSize) || !info.U32(kLinkInfoFlagsOffset, flags)) return false;
    if (headerSize < kLinkInfoMinimumHeader || headerSize > infoSize) return false;
    path.clear();
    if ((flags & kVolumeIdAndLocalBasePath) == 0) return true;  // a network share only

    std::uint32_t baseOffset = 0;
    std::uint32_t suffixOffset = 0;
    std::string base;
    std::string suffix;
    if (!info.U32(kLocalBasePathOffset, baseOffset) || !info.U32(kCommonPathSuffixOffset, suffixOffset)) return false;
    if (baseOffset < headerSize || suffixOffset < headerSize) return false;
    if (!info.CString(baseOffset, base) || !info.CString(suffixOffset, suffix)) return false;
    if (base.empty()) return false;
    bool joined = suffix.empty() || base.back() == '\\' || suffix.front() == '\\';
    path = joined ? base + suffix : base + '\\' + suffix;
    return true;
}

}  // namespace

bool ShellLink::Parse(const std::string& data) {
    m_path.clear();
    Reader file(data.data(), data.size());
    std::uint32_t headerSize = 0;
    std::uint32_t flags = 0;
    if (!file.U32(0, headerSize) || headerSize != kHeaderSize || data.size() < kHeaderSize ||
        std::memcmp(data.data() + kClassIdOffset, kLinkClassId, sizeof kLinkClassId) != 0 ||
        !file.U32(kFlagsOffset, flags)) {
        SetLastError(ERROR_BAD_FORMAT);
        return false;
    }

    std::size_t at = kHeaderSize;
    if (flags & kHasLinkTargetIdList) {
        // The item-id list names the target in the shell's own terms; the link
        // information below names it as a path, so the list is only stepped over.
        std::uint32_t listSize = 0;
        if (!file.U16(at, listSize) || data.size() - at - 2 < listSize) {
            SetLastError(ERROR_BAD_FORMAT);
            return false;
        }
        at += 2 + listSize;
    }

    std::string path;
    if ((flags & kHasLinkInfo) && !(flags & kForceNoLinkInfo)) {
        std::uint32_t infoSize = 0;
        bool ok = file.U32(at, infoSize) && infoSize >= kLinkInfoMinimumHeader &&
                  infoSize <= kShellLinkMaxInfoSize && infoSize <= data.size() - at &&
                  ParseLinkInfo(Reader(data.data() + at, infoSize), infoSize, path) && path.size() < MAX_PATH;
        if (!ok) {
            SetLastError(ERROR_BAD_FORMAT);
            return false;
        }
    }
    m_path = path;
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool ShellLink::Load(const std::string& fileName) {
    m_path.clear();
    HANDLE file = CreateFile(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return false;
    // A listing reads every shortcut of a folder: the buffer is as large as the file,
    // up to the cap, rather than the cap each time.
    std::int64_t size = 0;
    bool ok = GetFileSizeEx(file, &size) != 0;
    std::string data(ok ? static_cast<std::size_t>(std::min<std::int64_t>(size, kShellLinkMaxRead)) : 0, '\0');
    DWORD read = 0;
    ok = ok && ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &read) != 0;
    DWORD error = GetLastError();
    CloseHandle(file);
    if (!ok) {
        SetLastError(error);
        return false;
    }
    data.resize(read);
    return Parse(data);
}

}  // namespace win
