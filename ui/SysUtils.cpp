/*
 * Implements the string helpers of ui/SysUtils.h. Format measures the output with one vsnprintf
 * call and then fills a buffer with a second. Every integer conversion goes through ParseInteger,
 * which checks the range for a 32-bit or 64-bit type. The Def variants return a fallback value
 * when parsing fails, and the plain variants raise EConvertError.
 */
#include "ui/SysUtils.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <vector>

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring call uses up its va_list, so it gets a copy and the original stays intact for
    // the second call.
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string result;
    // A length of 0, or a negative result from a formatting error, gives an empty string.
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        result.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(args);
    return result;
}

std::string IntToStr(long long value) {
    return std::to_string(value);
}

std::string Trim(const std::string& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
    return text.substr(first, last - first);
}

std::string UpperCase(const std::string& text) {
    std::string result = text;
    // Only ASCII letters change; bytes from 128 up, such as UTF-8 sequences, are left as they are.
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

std::string LowerCase(const std::string& text) {
    std::string result = text;
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

namespace {

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // 16 is not a digit in either base, so the digit >= base test rejects any other character.
    return 16;
}

// The integer of text in a type of the given width (32 or 64 bits), sign-extended.
bool ParseInteger(const std::string& text, int bits, long long& value) {
    std::size_t at = 0;
    while (at < text.size() && static_cast<unsigned char>(text[at]) <= ' ') ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    const bool hexadecimal = at < text.size() && text[at] == '$';
    if (hexadecimal) ++at;
    if (at == text.size()) return false;
    const unsigned base = hexadecimal ? 16 : 10;
    // For 32 bits fullRange is 0xFFFFFFFF and signedMax is 0x7FFFFFFF; the 64-bit case avoids
    // shifting by the full width.
    const unsigned long long fullRange = bits == 64 ? ~0ull : (1ull << bits) - 1;
    const unsigned long long signedMax = fullRange >> 1;
    // Hexadecimal may use every bit; decimal reaches the type's most negative value.
    const unsigned long long limit = hexadecimal ? fullRange : negative ? signedMax + 1 : signedMax;
    unsigned long long magnitude = 0;
    for (; at < text.size(); ++at) {
        const unsigned digit = static_cast<unsigned>(DigitValue(text[at]));
        // The check runs before multiplying, so magnitude never passes limit or wraps around.
        // Decimal "2147483648" fails for 32 bits, and "-2147483648" passes because its limit is
        // signedMax + 1.
        if (digit >= base || magnitude > (limit - digit) / base) return false;
        magnitude = magnitude * base + digit;
    }
    // A negative value is negated in unsigned arithmetic and masked to the width. "-2147483648"
    // gives 0x80000000, and "$FFFFFFFF" gives 0xFFFFFFFF, which the 32-bit cast turns into -1.
    const unsigned long long pattern = (negative ? 0 - magnitude : magnitude) & fullRange;
    value = bits == 64 ? static_cast<long long>(pattern)
                       : static_cast<long long>(static_cast<std::int32_t>(static_cast<std::uint32_t>(pattern)));
    return true;
}

[[noreturn]] void ThrowNotAnInteger(const std::string& text) {
    throw EConvertError("'" + text + "' is not a valid integer value");
}

}  // namespace

bool TryStrToInt(const std::string& text, int& value) {
    long long parsed = 0;
    if (!ParseInteger(text, 32, parsed)) return false;
    // ParseInteger has already checked the 32-bit range, so the narrowing cannot lose bits.
    value = static_cast<int>(parsed);
    return true;
}

bool TryStrToInt64(const std::string& text, long long& value) {
    return ParseInteger(text, 64, value);
}

int StrToIntDef(const std::string& text, int defaultValue) {
    int value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

long long StrToInt64Def(const std::string& text, long long defaultValue) {
    long long value = 0;
    return TryStrToInt64(text, value) ? value : defaultValue;
}

int StrToInt(const std::string& text) {
    int value = 0;
    if (!TryStrToInt(text, value)) ThrowNotAnInteger(text);
    return value;
}

long long StrToInt64(const std::string& text) {
    long long value = 0;
    if (!TryStrToInt64(text, value)) ThrowNotAnInteger(text);
    return value;
}
