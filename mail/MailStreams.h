// Small helpers over the class library's streams (ui/Streams.h) that the mail code
// uses throughout, and the coders' input/output error.
#pragma once

#include <string>

#include "ui/Streams.h"

// A failure of a coder ("Invalid Character").
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// Writes every byte of text at the stream's position.
void WriteString(TStream& stream, const std::string& text);
// The whole content, whatever the position; the position is kept.
std::string ReadAll(TStream& stream);
// The bytes of a memory stream.
std::string MemoryText(const TMemoryStream& stream);
