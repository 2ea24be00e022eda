// Text crosses into the toolkit here and nowhere else: the system's strings are bytes
// in code page 1252, the toolkit's are Unicode.
#pragma once

#include <QString>
#include <string>

QString ToQString(const std::string& text);
// Characters outside code page 1252 become '?'.
std::string FromQString(const QString& text);
