// UU coding of attachments in plain (non-MIME) mail: the "begin <mode> <name>" line,
// lines of up to 45 bytes as 60 characters, the grave accent line and "end".
#pragma once

#include <string>

// Bytes per UU line when encoding.
constexpr std::size_t kUULineBytes = 45;
// The line that ends the data: the character of value 0 alone.
extern const char* const kUUGraveLine;

// "begin" in any case, longer than 8 characters, followed after blanks by a number.
bool IsBeginLine(const std::string& line);
// The file name after the mode: up to the closing double quote when it starts with
// one (empty without a closing quote), else up to the first blank.
std::string FileNameOfBeginLine(const std::string& line);
// The bytes of one line; a character outside the alphabet (and the blank) raises
// EInOutError "Invalid Character". Missing characters at the end count as 0.
std::string DecodeUULine(const std::string& line);
// One line for up to 63 bytes: the count character, then four characters for each
// three bytes (two or three for a last group of one or two bytes).
std::string EncodeUULine(const std::string& bytes);
