#include "server/TransferLogs.h"

#include "platform/CodePage.h"
#include "server/Accounts.h"
#include "server/FieldUtils.h"
#include "server/ServerLimits.h"
#include "ui/Classes.h"

std::string CompleteLogFileName() { return ProgramDir() + "Complete.log"; }

std::string FileCountLogFileName() { return ProgramDir() + "FileCount.log"; }

std::string LogDateTimeText(TDateTime When) {
    std::uint16_t year, month, day, hour, minute, second, msec;
    DecodeDate(When, year, month, day);
    DecodeTime(When, hour, minute, second, msec);
    return Format("%04u-%02u-%02u %02u:%02u:%02u", year, month, day, hour, minute, second);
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

int FindFileCountEntry(const TStrings& Counts, const std::string& Path) {
    const std::string wanted = win::AnsiUpperCase(LoggedName(Path));
    for (int i = 0; i < Counts.Count(); ++i)
        if (win::AnsiUpperCase(Trim(GetDelimitedField(1, Counts.Strings(i), '|'))) == wanted) return i;
    return -1;
}

void CountFileAccess(TStrings& Counts, const std::string& Path, TTransferDirection Direction) {
    const int index = FindFileCountEntry(Counts, Path);
    if (index < 0) {
        Counts.Add(LoggedName(Path) + (Direction == tdSent ? "|1|0" : "|0|1"));
        return;
    }
    const int field = Direction == tdSent ? 2 : 3;
    const std::string line = Counts.Strings(index);
    // A counter that is no whole number starts again.
    const long long count = StrToInt64Def(Trim(GetDelimitedField(field, line, '|')), 0) + 1;
    Counts.SetStrings(index, SetDelimitedField(field, line, std::to_string(count), '|'));
}
