/*
 * Converts text between code page 1252 bytes and UTF-8, and maps the case of single bytes. Bytes
 * below 0x80 and from 0xA0 up are their own code points; only 0x80-0x9F pass through the table, in
 * both directions. UTF-8 is decoded strictly. Each byte that starts no well-formed character
 * becomes one '?' in AnsiFromUtf8 and makes IsUtf8 false, and that test decides whether
 * Utf8FromUtf8OrAnsi converts its text.
 */
#include "platform/CodePage.h"

#include <cstdint>

namespace win {

namespace {

// Code points of the bytes 0x80-0x9F; the five unassigned bytes map to themselves.
constexpr std::uint16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::uint32_t CodePointOf(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
}

// Every value reaching here comes from CodePointOf and stays below 0x10000, so three bytes always
// suffice. For example, 0xE9 gives 0xC0|3 = C3, then 0x80|0x29 = A9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char ByteOf(std::uint32_t cp) {
    // Inverts CodePointOf by a linear search of the 32 table entries. Any code point neither in
    // the plain ranges nor in the table becomes '?'.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == cp) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

char CharUpper1252(char c) {
    auto b = static_cast<unsigned char>(c);
    // These lower-case letters lie exactly 0x20 above their capitals, so 0xE9 becomes 0xC9.
    if (b >= 'a' && b <= 'z') return static_cast<char>(b - 0x20);
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<char>(b - 0x20);
    // The remaining lower-case letters have capitals in the 0x80-0x9F block, away from the 0x20
    // offset.
    switch (b) {
        case 0x9A: return '\x8A';  // š
        case 0x9C: return '\x8C';  // œ
        case 0x9E: return '\x8E';  // ž
        case 0xFF: return '\x9F';  // ÿ
        default: return c;
    }
}

char CharLower1252(char c) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 'A' && b <= 'Z') return static_cast<char>(b + 0x20);
    // The mirror of CharUpper1252's ranges and pairs, so the two functions invert each other on
    // letters.
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<char>(b + 0x20);
    switch (b) {
        case 0x8A: return '\x9A';
        case 0x8C: return '\x9C';
        case 0x8E: return '\x9E';
        case 0x9F: return '\xFF';
        default: return c;
    }
}

std::string AnsiUpperCase(const std::string& text) {
    std::string result = text;
    for (char& c : result) c = CharUpper1252(c);
    return result;
}

std::string AnsiLowerCase(const std::string& text) {
    std::string result = text;
    for (char& c : result) c = CharLower1252(c);
    return result;
}

std::string Utf8FromAnsi(const std::string& text) {
    std::string out;
    // This is only a lower bound, since each high byte grows to two or three bytes.
    out.reserve(text.size());
    for (char c : text) AppendUtf8(out, CodePointOf(static_cast<unsigned char>(c)));
    return out;
}

namespace {

// The character that starts at text[i] and its length in bytes; false (length 1) for a
// byte that starts no well-formed character.
bool DecodeUtf8(const std::string& text, std::size_t i, std::uint32_t& cp, std::size_t& length) {
    auto b = static_cast<unsigned char>(text[i]);
    length = 1;
    if (b < 0x80) {
        cp = b;
        return true;
    }
    std::size_t needed;
    if ((b & 0xE0) == 0xC0) {
        cp = b & 0x1F;
        needed = 2;
    } else if ((b & 0xF0) == 0xE0) {
        cp = b & 0x0F;
        needed = 3;
    } else if ((b & 0xF8) == 0xF0) {
        cp = b & 0x07;
        needed = 4;
    } else {
        return false;  // a stray continuation byte
    }
    // A sequence cut off by the end of text fails with length 1, so the caller moves on a single
    // byte.
    if (i + needed > text.size()) return false;
    for (std::size_t k = 1; k < needed; ++k) {
        auto next = static_cast<unsigned char>(text[i + k]);
        // Length stays 1 here, so the offending byte is read again as the start of the next
        // character.
        if ((next & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms ("C0 AF" for '/'), surrogates and values past the last code point
    // are not characters: they must not decode to one.
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by the sequence length. C0 AF builds 0x2F, which is below kLeast[2] =
    // 0x80, so it is rejected.
    if (cp < kLeast[needed] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
    length = needed;
    return true;
}

}  // namespace

std::string AnsiFromUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t cp;
        std::size_t length;
        // Each failed byte yields its own '?', because length is 1 on failure.
        out += DecodeUtf8(text, i, cp, length) ? ByteOf(cp) : '?';
        i += length;
    }
    return out;
}

bool IsUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t cp;
        std::size_t length;
        if (!DecodeUtf8(text, i, cp, length)) return false;
        i += length;
    }
    return true;
}

// The choice is made once for the whole text: a single malformed byte makes every byte be read as
// code page 1252.
std::string Utf8FromUtf8OrAnsi(const std::string& text) { return IsUtf8(text) ? text : Utf8FromAnsi(text); }

}  // namespace win
