// The small parsing routines of header values: addresses, quotes, parameters, media
// types, the content type of a file by its extension, and saving lines to a file.
#pragma once

#include <string>

#include "ui/Classes.h"

class TmxMailAddress;

// "Name <address>", "address (Name)" or a bare address; raises Exception "Unable to
// parse email address" when a "<" has no ">" after it.
void ParseAddress(const std::string& text, TmxMailAddress& address);
// Trimmed, without leading and trailing double quotes.
std::string StripQuotes(const std::string& text);
// The value of the parameter name (case-insensitive) of a header value, unquoted;
// "" when absent. An unquoted value ends at a blank or ";".
std::string ExtractParameter(const std::string& name, const std::string& value);
// The media type of a Content-Type value: up to the first blank or ";".
std::string MediaType(const std::string& value);
// The content type of the file's extension in the system's table, else
// "application/octet-stream".
std::string ContentTypeOfFile(const std::string& fileName);
// The file name part of a path (after the last "\" or "/").
std::string ExtractFileName(const std::string& path);
// Rewrites the file with the list's lines, each ended by CR LF.
void SaveLinesToFile(const TStringList& list, const std::string& fileName);
