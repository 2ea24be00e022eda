/*
 * Turns lines of UU-coded text to bytes and back, and recognises the "begin" line and its file
 * name. Each character carries six bits, stored as that value plus 32, with the grave accent
 * standing for 0. The first character of a line gives its byte count.
 */
#include "mail/msuucode.h"

#include <cctype>

#include "mail/MailHost.h"
#include "mail/MailStreams.h"

const char* const kUUGraveLine = "`";

namespace {

char UUChar(unsigned value) {
    value &= 63;
    // Masked to six bits, so only 0 to 63 occur; 45 gives 'M', and 0 gives '`' instead of a blank.
    return value == 0 ? '`' : static_cast<char>(32 + value);
}

unsigned UUValue(char c) {
    // A blank also decodes to 0, for text written with blanks in place of grave accents.
    if (c == '`' || c == ' ') return 0;
    if (c >= '!' && c <= '_') return static_cast<unsigned>(c - 32);
    throw EInOutError("Invalid Character");
}

// Position just after "begin", the blanks, the mode and the blanks that follow it.
std::size_t NameStart(const std::string& line) {
    // Index 5 is just after the word "begin".
    std::size_t i = 5;
    while (i < line.size() && line[i] == ' ') ++i;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    while (i < line.size() && line[i] == ' ') ++i;
    return i;
}

}  // namespace

bool IsBeginLine(const std::string& line) {
    if (line.size() <= 8) return false;
    for (std::size_t i = 0; i < 5; ++i)
        if (std::toupper(static_cast<unsigned char>(line[i])) != "BEGIN"[i]) return false;
    std::size_t i = 5;
    while (i < line.size() && line[i] == ' ') ++i;
    // At least one blank must follow "begin".
    if (i == 5) return false;
    // Up to three characters, all of which must be digits, as with the 644 of "begin 644 a.txt".
    std::string mode = line.substr(i, 3);
    if (mode.empty()) return false;
    for (char c : mode)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string FileNameOfBeginLine(const std::string& line) {
    std::string rest = line.substr(NameStart(line));
    if (!rest.empty() && rest[0] == '"') {
        std::size_t close = rest.find('"', 1);
        return close == std::string::npos ? std::string() : rest.substr(1, close - 1);
    }
    return rest.substr(0, rest.find(' '));
}

std::string DecodeUULine(const std::string& line) {
    MailProcessMessages();
    if (line.empty()) return std::string();
    std::size_t count = UUValue(line[0]);
    std::string out;
    out.reserve(count + 2);
    // Each group of four characters yields three bytes, so a count of 4 takes two groups and six
    // bytes, which the resize then cuts back to 4.
    for (std::size_t i = 1; out.size() < count; i += 4) {
        unsigned v[4];
        for (std::size_t k = 0; k < 4; ++k) v[k] = i + k < line.size() ? UUValue(line[i + k]) : 0;
        unsigned n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out += static_cast<char>((n >> 16) & 0xFF);
        out += static_cast<char>((n >> 8) & 0xFF);
        out += static_cast<char>(n & 0xFF);
    }
    out.resize(count);
    return out;
}

std::string EncodeUULine(const std::string& bytes) {
    MailProcessMessages();
    std::string out(1, UUChar(static_cast<unsigned>(bytes.size())));
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::size_t left = bytes.size() - i;
        // Missing bytes of a last short group count as 0; a single byte yields two characters.
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (left > 1) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (left > 2) n |= static_cast<unsigned char>(bytes[i + 2]);
        out += UUChar(n >> 18);
        out += UUChar(n >> 12);
        if (left > 1) out += UUChar(n >> 6);
        if (left > 2) out += UUChar(n);
    }
    return out;
}
