#include "server/TransferLogs.h"

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "server/Accounts.h"
#include "server/FieldUtils.h"
#include "server/ServerLimits.h"
#include "ui/Classes.h"
#include "ui/Streams.h"

std::string CompleteLogFileName() { return ProgramDir() + "Complete.log"; }

std::string FileCountLogFileName() { return ProgramDir() + "FileCount.log"; }

std::string LogDateTimeText(TDateTime When) {
    std::uint16_t year, month, day, hour, minute, second, msec;
    DecodeDate(When, year, month, day);
    DecodeTime(When, hour, minute, second, msec);
    // Written digit by digit: every log line and every login takes one, and a formatted
    // print of six numbers cost more than the rest of the line.
    std::string text = "0000-00-00 00:00:00";
    const auto put = [&text](std::size_t at, int digits, unsigned value) {
        for (int i = digits - 1; i >= 0; --i, value /= 10) text[at + i] = static_cast<char>('0' + value % 10);
    };
    put(0, 4, year);
    put(5, 2, month);
    put(8, 2, day);
    put(11, 2, hour);
    put(14, 2, minute);
    put(17, 2, second);
    return text;
}

std::string LoggedName(const std::string& Name) {
    std::string logged;
    for (char c : Name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '%' || c == '|')
            logged += Format("%%%02X", byte);
        else
            logged += c;
    }
    return logged;
}

std::string ShownLoggedName(const std::string& Logged) {
    std::string shown;
    for (std::size_t i = 0; i < Logged.size(); ++i) {
        const std::string code = Logged.substr(i + 1, 2);
        if (Logged[i] == '%' && (code == "25" || code == "7C")) {
            shown += code == "25" ? '%' : '|';
            i += 2;
        } else {
            shown += Logged[i];
        }
    }
    return shown;
}

std::string CompleteLogLine(TDateTime When, const std::string& UserName, TTransferDirection Direction,
                            const std::string& Path) {
    std::string name = LoggedName(UserName);
    if (name.size() < static_cast<std::size_t>(kLogUserNameWidth)) name.resize(kLogUserNameWidth, ' ');
    return LogDateTimeText(When) + ": " + name + " " + (Direction == tdSent ? "Sent     " : "Received ") +
           LoggedName(Path);
}

namespace {

// "Complete.log" open for appending, made when missing and then readable by its owner only,
// as the account files and "FileCount.log" are (it names every user's logins and paths);
// other writers are kept out while it is open, readers (the log viewer) are not.
class TAppendedLog {
public:
    explicit TAppendedLog(const std::string& FileName)
        : m_handle(win::CreatePrivateFile(FileName, win::GENERIC_WRITE, win::FILE_SHARE_READ, win::OPEN_ALWAYS)) {
        if (m_handle == win::INVALID_HANDLE_VALUE)
            throw EFOpenError(Format("Cannot open file %s: %s", FileName.c_str(),
                                     win::ErrorText(win::GetLastError()).c_str()));
    }
    ~TAppendedLog() { win::CloseHandle(m_handle); }
    TAppendedLog(const TAppendedLog&) = delete;
    TAppendedLog& operator=(const TAppendedLog&) = delete;

    win::HANDLE Handle() const { return m_handle; }

private:
    win::HANDLE m_handle;
};

}  // namespace

void CheckCompleteLogWritable(const std::string& FileName) { TAppendedLog log(FileName); }

void AppendCompleteLogRecord(const std::string& FileName, const std::string& Record) {
    TAppendedLog log(FileName);
    THandleStream stream(log.Handle());
    const std::int64_t end = stream.Seek(0, soEnd);
    const std::string line = Record + "\r\n";
    try {
        stream.WriteBuffer(line.data(), line.size());
    } catch (const Exception&) {
        // The part that went in comes out again; should that fail too, the failure of
        // the record is still the one to tell.
        try {
            stream.SetSize(end);
        } catch (const Exception&) {
        }
        throw;
    }
}

namespace {

// The key of a counter line's path: what the look-ups compare.
std::string CountKey(const std::string& LoggedPath) { return win::AnsiUpperCase(LoggedPath); }

}  // namespace

void TFileCounts::SetText(const std::string& Text) {
    Clear();
    TStringList lines;
    lines.SetText(Text);
    m_lines.reserve(static_cast<std::size_t>(lines.Count()));
    for (int i = 0; i < lines.Count(); ++i) AddLine(lines.Strings(i));
}

std::string TFileCounts::Text() const {
    std::string text;
    AppendLines(0, Count(), text);
    return text;
}

void TFileCounts::AppendLines(int First, int Last, std::string& Text) const {
    const auto first = m_lines.begin() + First, last = m_lines.begin() + Last;
    std::size_t size = Text.size();
    for (auto line = first; line != last; ++line) size += line->size() + 2;
    Text.reserve(size);
    for (auto line = first; line != last; ++line) Text.append(*line).append("\r\n");
}

int TFileCounts::FindFileCountEntry(const std::string& Path) const {
    const auto found = m_index.find(CountKey(LoggedName(Path)));
    return found == m_index.end() ? -1 : found->second;
}

void TFileCounts::CountAccess(const std::string& Path, TTransferDirection Direction) {
    const int index = FindFileCountEntry(Path);
    if (index < 0) {
        AddLine(LoggedName(Path) + (Direction == tdSent ? "|1|0" : "|0|1"));
        return;
    }
    const int field = Direction == tdSent ? 2 : 3;
    std::string& line = m_lines[static_cast<std::size_t>(index)];
    // A counter that is no whole number starts again.
    const long long count = StrToInt64Def(Trim(GetDelimitedField(field, line, '|')), 0) + 1;
    // The field routine gives the last field three more blanks at each rewrite that keeps
    // it; readers trim, so the line is rebuilt from its trimmed text, or the line of a
    // file downloaded often would grow with every download.
    line = SetDelimitedField(field, Trim(line), std::to_string(count), '|');
}

void TFileCounts::Clear() {
    m_lines.clear();
    m_index.clear();
}

void TFileCounts::AddLine(std::string Line) {
    // A path that has a line already keeps it: the later one is never counted. The path
    // is all of the text before the first '|', untrimmed: the file "x " is not "x".
    m_index.emplace(CountKey(Line.substr(0, Line.find('|'))), Count());
    m_lines.push_back(std::move(Line));
}
