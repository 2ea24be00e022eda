// The records of the two transfer logs in the program folder: "Complete.log", one line
// per file access done (a file sent, received, copied, deleted, started), and
// "FileCount.log", one counter line per file ("path|sent|received"), and the date and
// time texts of every log of the server. Any thread may call the functions here.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "ui/DateTime.h"

enum TTransferDirection { tdSent, tdReceived };

// One file access as the transfer logs record it: who, which way, which file.
struct TFileAccess {
    std::string UserName;
    TTransferDirection Direction = tdSent;
    std::string Path;
};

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

// Whether "Complete.log" at FileName takes records now: it opens for appending (made
// when missing). Raises the file error when it does not.
void CheckCompleteLogWritable(const std::string& FileName);
// Appends Record and its line end to "Complete.log" at FileName whole, or leaves the file
// as it was: a write cut short (a full disk) is taken back, so that no record is cut and
// the next one never starts inside it. Raises the file error.
void AppendCompleteLogRecord(const std::string& FileName, const std::string& Record);

// The counter lines of "FileCount.log" ("path|sent|received"), in the order their files
// were first counted, with an index by path: finding and counting a file costs the same
// however many files were counted before (a hash look-up and one changed line). Paths are
// compared upper-cased, as logged (LoggedName); the first line of a path counts for it.
class TFileCounts {
public:
    // The lines of a counter file's text (CR LF, CR or LF ends), as they stand.
    void SetText(const std::string& Text);
    // Every line, CR LF after each.
    std::string Text() const;
    // Lines First to Last (excluded) added to Text so.
    void AppendLines(int First, int Last, std::string& Text) const;
    int Count() const { return static_cast<int>(m_lines.size()); }
    const std::string& Line(int Index) const { return m_lines.at(static_cast<std::size_t>(Index)); }
    // The line of Path, or -1.
    int FindFileCountEntry(const std::string& Path) const;
    // One more send or receipt of Path, on its line (added at the end when it has none).
    // A counter that is not a number counts as 0.
    void CountAccess(const std::string& Path, TTransferDirection Direction);
    void Clear();

private:
    void AddLine(std::string Line);

    std::vector<std::string> m_lines;
    std::unordered_map<std::string, int> m_index;  // upper-cased logged path -> its line
};
