// The class library's base exception and the small string helpers that every layer
// above the platform shares.
#pragma once

#include <exception>
#include <string>

// Root of every error the system raises; Message is what a user is shown.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : m_message(std::move(message)) {}

    const std::string& Message() const { return m_message; }
    void SetMessage(std::string message) { m_message = std::move(message); }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

class EListError : public Exception {
public:
    using Exception::Exception;
};

// A system resource (a timer, a window) could not be had.
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

// printf-style formatting into a string of any length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string IntToStr(long long value);
// Blanks and control characters (bytes up to 32) removed from both ends.
std::string Trim(const std::string& text);
std::string UpperCase(const std::string& text);
std::string LowerCase(const std::string& text);

// Integers from text as the class library reads them: blanks and control characters
// before the number are skipped, then an optional sign and decimal digits, or "$" and
// hexadecimal digits; nothing may follow (callers that allow trailing blanks trim).
// A decimal value must fit the type; a hexadecimal one may fill all its bits, as colours
// and flags are written ("$FFFFFFFF" is -1 as a 32-bit integer).
bool TryStrToInt(const std::string& text, int& value);
bool TryStrToInt64(const std::string& text, long long& value);
// The value, or defaultValue for text that is no integer of the type.
int StrToIntDef(const std::string& text, int defaultValue);
long long StrToInt64Def(const std::string& text, long long defaultValue);
// The value; EConvertError "'text' is not a valid integer value" otherwise.
int StrToInt(const std::string& text);
long long StrToInt64(const std::string& text);
