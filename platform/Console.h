// The program's standard output and error streams: a server with no display speaks
// through them (its ready line, its activity log, why it ends). Lines are code page
// 1252 text, written as UTF-8 as the terminal expects.
//
// Standard output never holds the caller: its lines wait in a bounded queue that a
// thread of this unit writes out in order, so a reader that stops reading (a full pipe,
// a stopped terminal) costs the program nothing but the lines that no longer fit. Those
// are dropped and counted (until the reader has taken half of what waits), and a line
// in their place says how many went.
// Standard error is written at once: it carries the few lines that say why something
// failed or why the program ends.
#pragma once

#include <cstdint>
#include <string>

namespace win {

enum class TStandardStream { Output, Error };

// Writes Line and a line end in one piece. A reader that went away (a closed pipe)
// loses the line and ends nothing: the first write makes a broken pipe an error
// instead of a signal that would end the server.
void WriteConsoleLine(TStandardStream Stream, const std::string& Line);
// The same for a line that is UTF-8 already.
void WriteConsoleUtf8Line(TStandardStream Stream, const std::string& Line);

// Waits until every line given for standard output has been written, at most
// Milliseconds; false when some still wait. The program's end waits so, bounded by
// kConsoleDrainTimeout, before it lets the lines go.
bool DrainConsoleOutput(unsigned Milliseconds);

// The line that stands for Count lines of standard output that were dropped.
std::string DroppedConsoleLinesText(std::uint64_t Count);

}  // namespace win
