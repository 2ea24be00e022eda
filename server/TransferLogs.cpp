#include "server/TransferLogs.h"

#include <cerrno>
#include <cstdlib>

#include "platform/CodePage.h"
#include "server/Accounts.h"
#include "server/FieldUtils.h"
#include "server/ServerLimits.h"
#include "ui/Classes.h"

namespace {

// A counter field as a number; 0 for anything that is not a whole decimal number.
long long CounterValue(const std::string& field) {
    const std::string text = Trim(field);
    if (text.empty()) return 0;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    return (*end != '\0' || errno == ERANGE) ? 0 : value;
}

}  // namespace

std::string CompleteLogFileName() { return ProgramDir() + "Complete.log"; }

std::string FileCountLogFileName() { return ProgramDir() + "FileCount.log"; }

std::string LogDateTimeText(TDateTime When) {
    std::uint16_t year, month, day, hour, minute, second, msec;
    DecodeDate(When, year, month, day);
    DecodeTime(When, hour, minute, second, msec);
    return Format("%04u-%02u-%02u %02u:%02u:%02u", year, month, day, hour, minute, second);
}

std::string CompleteLogLine(TDateTime When, const std::string& UserName, TTransferDirection Direction,
                            const std::string& Path) {
    std::string name = UserName;
    if (name.size() < static_cast<std::size_t>(kLogUserNameWidth)) name.resize(kLogUserNameWidth, ' ');
    return LogDateTimeText(When) + ": " + name + " " + (Direction == tdSent ? "Sent     " : "Received ") + Path;
}

int FindFileCountEntry(const TStrings& Counts, const std::string& Path) {
    const std::string wanted = win::AnsiUpperCase(Path);
    for (int i = 0; i < Counts.Count(); ++i)
        if (win::AnsiUpperCase(Trim(GetDelimitedField(1, Counts.Strings(i), '|'))) == wanted) return i;
    return -1;
}

void CountFileAccess(TStrings& Counts, const std::string& Path, TTransferDirection Direction) {
    const int index = FindFileCountEntry(Counts, Path);
    if (index < 0) {
        Counts.Add(Path + (Direction == tdSent ? "|1|0" : "|0|1"));
        return;
    }
    const int field = Direction == tdSent ? 2 : 3;
    const std::string line = Counts.Strings(index);
    const long long count = CounterValue(GetDelimitedField(field, line, '|')) + 1;
    Counts.SetStrings(index, SetDelimitedField(field, line, std::to_string(count), '|'));
}
