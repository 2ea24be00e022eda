// The records of the two transfer logs in the program folder: "Complete.log", one line
// per allowed file access, and "FileCount.log", one counter line per file
// ("path|sent|received"), and the date and time texts of every log of the server.
#pragma once

#include <string>

#include "ui/DateTime.h"

class TStrings;

enum TTransferDirection { tdSent, tdReceived };

// The two logs' files in the program folder.
std::string CompleteLogFileName();
std::string FileCountLogFileName();

// The short date and long time of the logs: "2024-05-01 13:05:09".
std::string LogDateTimeText(TDateTime When);

// A name (a path, a user name) as the logs write it: '%', '|' and control characters as
// '%' and two hex digits, so that no name can end its field of "FileCount.log" or start
// a line of its own; every other byte as it is.
std::string LoggedName(const std::string& Name);
// A logged text as the log viewer shows it: '%' and '|' as they are; control characters
// stay written out, as they would break the view's line too.
std::string ShownLoggedName(const std::string& Logged);

// One line of "Complete.log" without its line end: date, time, the user name padded to
// 20 characters (a longer one whole), "Sent     " or "Received " and the path, both
// names as logged.
std::string CompleteLogLine(TDateTime When, const std::string& UserName, TTransferDirection Direction,
                            const std::string& Path);

// The line of Path in the counter list (first field trimmed, compared upper-cased with
// the logged Path), or -1.
int FindFileCountEntry(const TStrings& Counts, const std::string& Path);
// Counts one more send or receipt of Path in the list (adding its line if needed). A
// counter that is not a number counts as 0.
void CountFileAccess(TStrings& Counts, const std::string& Path, TTransferDirection Direction);
