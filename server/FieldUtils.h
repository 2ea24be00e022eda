// Fields of one-line records separated by one character: 0xB7 in the account files, '|'
// in the count log and a session's folder list, ',' in SITE argument lists. Field
// numbers start at 1; a field a line lacks reads as empty. Stateless.
#pragma once

#include <string>

// The byte that separates the fields of the account and ".dir" files.
constexpr char kRecordSeparator = '\xB7';

// 0 for a text that is empty once blanks and control characters are cut from its end;
// otherwise one more than the number of separators left.
int CountDelimitedFields(const std::string& s, char separator);
// The n-th field as it stands between its separators. The last field of s comes with
// three blanks appended (and whatever s ends with): readers trim.
std::string GetDelimitedField(int n, const std::string& s, char separator);
// s with field n replaced by value, adding empty fields up to n; n = 0 only rebuilds.
std::string SetDelimitedField(int n, const std::string& s, const std::string& value, char separator);
// Every occurrence of oldText replaced by newText, matched without regard to case in code
// page 1252. newText must not contain oldText.
std::string ReplaceAllText(const std::string& s, const std::string& oldText, const std::string& newText);
