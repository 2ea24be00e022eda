// Words and substrings: the text routines that the property storage and the folder
// edits share. A word is a maximal run of characters that are not in the delimiter
// set; positions are 1-based, as the stored values count them.
#pragma once

#include <cstddef>
#include <string>

// Every occurrence of Find, left to right and without overlap, replaced (case-sensitive).
std::string ReplaceSubstring(const std::string& Text, const std::string& Find,
                             const std::string& Replacement);
size_t CountWords(const std::string& Text, const std::string& Delimiters);
// Position of the first character of the N-th word, 0 when there are fewer words.
size_t WordStart(size_t N, const std::string& Text, const std::string& Delimiters);
// The N-th word, empty when there are fewer words.
std::string NthWord(size_t N, const std::string& Text, const std::string& Delimiters);
// The characters from Position up to the next delimiter or the end; Position then
// points behind that delimiter, or at length + 1 at the end.
std::string NextToken(const std::string& Text, size_t& Position, const std::string& Delimiters);
