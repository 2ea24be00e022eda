// Code page 1252, the byte encoding of every string the system keeps (account files,
// replies, logs). Text changes encoding only where it meets the toolkit (UTF-8).
#pragma once

#include <string>

namespace win {

// The Windows locale's upper and lower case of one code page 1252 byte.
char CharUpper1252(char c);
char CharLower1252(char c);
std::string AnsiUpperCase(const std::string& text);
std::string AnsiLowerCase(const std::string& text);

std::string Utf8FromAnsi(const std::string& text);
// Characters that code page 1252 cannot hold become '?'.
std::string AnsiFromUtf8(const std::string& text);
// Whether text is well-formed UTF-8: shortest forms only, no surrogates, nothing past
// U+10FFFF.
bool IsUtf8(const std::string& text);
// Text that came from outside as UTF-8 (a client's file names), kept as it is when it is
// well-formed UTF-8 and read as code page 1252 otherwise. Plain ASCII is the same either
// way; code page 1252 text is well-formed UTF-8 only in contrived cases (an
// upper-case A with tilde before a copyright sign).
std::string Utf8FromUtf8OrAnsi(const std::string& text);

}  // namespace win
