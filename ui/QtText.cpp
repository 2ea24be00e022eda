/*
 * Converts between byte strings and QString one character at a time. Each byte maps to the code
 * unit of the same value, except bytes 0x80-0x9F whose kHigh entry is nonzero, which map to that
 * entry; FromQString reverses this.
 */
#include "ui/QtText.h"

namespace {

// Code page 1252's 0x80-0x9F; 0 marks the five unassigned bytes, which map through.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

QString ToQString(const std::string& text) {
    QString result;
    result.reserve(static_cast<int>(text.size()));
    for (unsigned char c : text) {
        char16_t u = c;
        if (c >= 0x80 && c < 0xA0 && kHigh[c - 0x80]) u = kHigh[c - 0x80];
        result.append(QChar(u));
    }
    return result;
}

std::string FromQString(const QString& text) {
    std::string result;
    result.reserve(static_cast<std::size_t>(text.size()));
    for (QChar ch : text) {
        char16_t u = ch.unicode();
        // Code units that map to their own byte pass straight through; for example U+00E9 becomes
        // byte 0xE9.
        if (u < 0x80 || (u >= 0xA0 && u < 0x100)) {
            result += static_cast<char>(u);
            continue;
        }
        char mapped = '?';
        // Searches the table for the code unit; a zero entry matches its own byte value, so U+0081
        // comes back as 0x81. Each half of a surrogate pair finds no match and becomes '?'.
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] == u || (kHigh[i] == 0 && u == 0x80 + i)) mapped = static_cast<char>(0x80 + i);
        result += mapped;
    }
    return result;
}
