/*
 * Word and substring helpers that work on raw characters: a word starts at a non-delimiter that is
 * first in the text or follows a delimiter, positions are 1-based, and 0 means none.
 */
#include "controls/StrUtils.h"

namespace {

bool IsDelimiter(char C, const std::string& Delimiters) {
    return Delimiters.find(C) != std::string::npos;
}

}  // namespace

std::string ReplaceSubstring(const std::string& Text, const std::string& Find,
                             const std::string& Replacement) {
    // An empty Find would match everywhere, so the text comes back unchanged.
    if (Find.empty()) return Text;
    std::string result;
    size_t from = 0;
    // The search resumes behind each match, so "aaa" with Find "aa" and Replacement "X" gives
    // "Xa".
    for (size_t at; (at = Text.find(Find, from)) != std::string::npos; from = at + Find.size())
        result.append(Text, from, at - from).append(Replacement);
    return result.append(Text, from, std::string::npos);
}

size_t WordStart(size_t N, const std::string& Text, const std::string& Delimiters) {
    size_t count = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
        bool starts = !IsDelimiter(Text[i], Delimiters) && (i == 0 || IsDelimiter(Text[i - 1], Delimiters));
        // WordStart(2, "a,,bc", ",") returns 4, the 1-based position of "b".
        if (starts && ++count == N) return i + 1;
    }
    return 0;
}

size_t CountWords(const std::string& Text, const std::string& Delimiters) {
    size_t count = 0;
    for (size_t i = 0; i < Text.size(); ++i)
        if (!IsDelimiter(Text[i], Delimiters) && (i == 0 || IsDelimiter(Text[i - 1], Delimiters))) ++count;
    return count;
}

std::string NthWord(size_t N, const std::string& Text, const std::string& Delimiters) {
    size_t start = WordStart(N, Text, Delimiters);
    if (start == 0) return {};
    // start is 1-based, so start - 1 indexes the word's first character.
    size_t end = start - 1;
    while (end < Text.size() && !IsDelimiter(Text[end], Delimiters)) ++end;
    return Text.substr(start - 1, end - (start - 1));
}

std::string NextToken(const std::string& Text, size_t& Position, const std::string& Delimiters) {
    // Position 0 is taken as 1. With "ab,cd" and Position 1 the result is "ab" and Position
    // becomes 4; the next call gives "cd" and Position 6, the length plus one.
    size_t begin = Position > 0 ? Position - 1 : 0;
    size_t end = begin;
    while (end < Text.size() && !IsDelimiter(Text[end], Delimiters)) ++end;
    Position = end < Text.size() ? end + 2 : Text.size() + 1;
    return begin < Text.size() ? Text.substr(begin, end - begin) : std::string();
}
