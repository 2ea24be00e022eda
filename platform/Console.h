// The program's standard output and error streams: a server with no display speaks
// through them (its ready line, its activity log, why it ends). Lines are code page
// 1252 text, written as UTF-8 as the terminal expects.
#pragma once

#include <string>

namespace win {

enum class TStandardStream { Output, Error };

// Writes Line and a line end in one piece. A reader that went away (a closed pipe)
// loses the line and ends nothing: the first write makes a broken pipe an error
// instead of a signal that would end the server.
void WriteConsoleLine(TStandardStream Stream, const std::string& Line);
// The same for a line that is UTF-8 already.
void WriteConsoleUtf8Line(TStandardStream Stream, const std::string& Line);

}  // namespace win
