/*
 * Reads fields by padding the text so each field ends at a separator, and writes them by
 * rebuilding the line field by field, so an old last field comes back with its blanks.
 */
#include "server/FieldUtils.h"

#include <algorithm>

#include "platform/CodePage.h"

int CountDelimitedFields(const std::string& s, char separator) {
    std::size_t end = s.size();
    while (end > 0 && static_cast<unsigned char>(s[end - 1]) <= ' ') --end;
    if (end == 0) return 0;
    return 1 + static_cast<int>(std::count(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(end), separator));
}

std::string GetDelimitedField(int n, const std::string& s, char separator) {
    // Asking past the last field returns empty before any scan.
    if (n <= 0 || CountDelimitedFields(s, separator) < n) return std::string();
    // The scan text guarantees a separator after every field, the last one included.
    const std::string scan = " " + s + "   " + separator + "-----" + separator + "-----";
    std::size_t start = 1;
    // For "a|b" and n = 2, scan is " a|b   |-----|-----": start moves from 1 to 3, and the field
    // ends at 7, giving "b   ".
    for (int i = 1; i < n; ++i) start = scan.find(separator, start) + 1;
    std::size_t end = scan.find(separator, start);
    return scan.substr(start, end - start);
}

std::string SetDelimitedField(int n, const std::string& s, const std::string& value, char separator) {
    // A field past the end reads as empty, so n = 4 on "a|b" gives "a|b   ||value".
    int count = std::max(CountDelimitedFields(s, separator), n);
    std::string result;
    for (int i = 1; i <= count; ++i) {
        if (i > 1) result += separator;
        result += i == n ? value : GetDelimitedField(i, s, separator);
    }
    return result;
}

std::string ReplaceAllText(const std::string& s, const std::string& oldText, const std::string& newText) {
    if (oldText.empty()) return s;
    const std::string wanted = win::AnsiUpperCase(oldText);
    std::string result = s;
    // Each round searches from the start again, as the replacement may join new matches.
    for (;;) {
        std::size_t at = win::AnsiUpperCase(result).find(wanted);
        if (at == std::string::npos) return result;
        // The match in the uppercased copy is cut out of result at the same place and length.
        result = result.substr(0, at) + newText + result.substr(at + oldText.size());
    }
}
