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

// One line of "Complete.log" without its line end: date, time, the user name padded to
// 20 characters (a longer one whole), "Sent     " or "Received " and the path.
std::string CompleteLogLine(TDateTime When, const std::string& UserName, TTransferDirection Direction,
                            const std::string& Path);

// The line of Path in the counter list (first field trimmed, compared upper-cased), or -1.
int FindFileCountEntry(const TStrings& Counts, const std::string& Path);
// Counts one more send or receipt of Path in the list (adding its line if needed). A
// counter that is not a number counts as 0.
void CountFileAccess(TStrings& Counts, const std::string& Path, TTransferDirection Direction);
