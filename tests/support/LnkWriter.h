// Test support: builds shell-link (".lnk") files in the published binary layout, so the
// tests make their own shortcut fixtures: header, an optional item-id list, the link
// information block with local base path and common path suffix, and a name string.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace testing_support {

struct LnkSpec {
    std::string localBasePath;
    std::string commonPathSuffix;
    bool idList = true;
    bool linkInfo = true;
    bool localPath = true;       // false: a link to a network share only
    bool unicodeOffsets = false; // the longer link information header
    bool nameString = false;     // string data after the link information
};

inline void PutU16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

inline void PutU32(std::string& out, std::uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

inline void SetU32(std::string& data, std::size_t at, std::uint32_t value) {
    std::string bytes;
    PutU32(bytes, value);
    data.replace(at, 4, bytes);
}

// Offsets in a link built without item-id list: where the link information starts.
constexpr std::size_t kLnkHeaderSize = 0x4C;

inline std::string BuildLnk(const LnkSpec& linkFields) {
    std::uint32_t flags = (linkFields.idList ? 0x01u : 0) | (linkFields.linkInfo ? 0x02u : 0) | (linkFields.nameString ? 0x84u : 0);
    std::string out;
    PutU32(out, kLnkHeaderSize);
    const unsigned char classId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                       0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    out.append(reinterpret_cast<const char*>(classId), sizeof classId);
    PutU32(out, flags);
    PutU32(out, 0x20);                 // file attributes of the target
    out.append(24, '\0');              // creation, access and write times
    PutU32(out, 1234);                 // target size
    PutU32(out, 0);                    // icon index
    PutU32(out, 1);                    // show normal
    PutU16(out, 0);                    // hot key
    out.append(10, '\0');              // reserved

    if (linkFields.idList) {
        std::string items;
        PutU16(items, 20);             // one item: the computer's class id, as the shell writes it
        items += '\x1F';
        items += '\x50';
        items.append(16, '\x11');
        PutU16(items, 0);              // terminator
        PutU16(out, static_cast<std::uint32_t>(items.size()));
        out += items;
    }

    if (linkFields.linkInfo) {
        std::uint32_t headerSize = linkFields.unicodeOffsets ? 0x24 : 0x1C;
        std::string volume;
        PutU32(volume, 17);
        PutU32(volume, 3);             // fixed drive
        PutU32(volume, 0x12345678);
        PutU32(volume, 16);
        volume += '\0';
        std::uint32_t volumeOffset = headerSize;
        std::uint32_t baseOffset = linkFields.localPath ? volumeOffset + static_cast<std::uint32_t>(volume.size()) : 0;
        std::string strings = linkFields.localPath ? volume + linkFields.localBasePath + '\0' : std::string();
        std::uint32_t suffixOffset = headerSize + static_cast<std::uint32_t>(strings.size());
        strings += linkFields.commonPathSuffix + '\0';
        std::string info;
        PutU32(info, headerSize + static_cast<std::uint32_t>(strings.size()));
        PutU32(info, headerSize);
        PutU32(info, linkFields.localPath ? 0x1 : 0x2);
        PutU32(info, linkFields.localPath ? volumeOffset : 0);
        PutU32(info, baseOffset);
        PutU32(info, 0);               // network part: never read
        PutU32(info, suffixOffset);
        if (linkFields.unicodeOffsets) {
            PutU32(info, 0);
            PutU32(info, 0);
        }
        out += info + strings;
    }

    if (linkFields.nameString) {
        const std::string name = "A shortcut";
        PutU16(out, static_cast<std::uint32_t>(name.size()));
        for (char c : name) PutU16(out, static_cast<unsigned char>(c));
    }
    return out;
}

inline void WriteBytes(const std::string& posixPath, const std::string& bytes) {
    std::ofstream(posixPath, std::ios::binary) << bytes;
}

// A shortcut file at posixPath to the Windows path target.
inline void WriteLnk(const std::string& posixPath, const std::string& target) {
    LnkSpec linkFields;
    linkFields.localBasePath = target;
    linkFields.nameString = true;
    WriteBytes(posixPath, BuildLnk(linkFields));
}

}  // namespace testing_support
