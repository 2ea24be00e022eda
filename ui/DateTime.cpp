/*
 * Converts between calendar dates and times and TDateTime values, and reads the local clock.
 * EncodeDate counts days from 1 January of year 1, month by month and then by the Gregorian leap
 * rule, and shifts the count by kDateDelta. EncodeTime gives the fraction of a day. DecodeDate and
 * DecodeTime both go through TotalMSecs, so a value rounded up to midnight moves the date and
 * resets the time together. Now and Date encode the fields from win::GetLocalTime.
 */
#include "ui/DateTime.h"

#include <algorithm>
#include <cmath>

#include "platform/FileSystem.h"

namespace {

constexpr std::int64_t kMSecsPerDay = 86400000;
// Days from 1 January of the year 1 to 30 December 1899, the day 0 of a TDateTime.
constexpr std::int64_t kDateDelta = 693594;

bool IsLeapYear(unsigned year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned DaysInMonth(unsigned year, unsigned month) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// The date's milliseconds since day 0, rounded, so that the date and the time decoded
// from one value agree (23:59:59.9996 is the next day at 00:00:00.000 for both).
std::int64_t TotalMSecs(TDateTime dateTime) {
    return static_cast<std::int64_t>(std::llround(dateTime * static_cast<double>(kMSecsPerDay)));
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    // Rounds toward minus infinity, where C++ division truncates toward zero: FloorDiv(-1,
    // 86400000) is -1, not 0, so a value just before day 0 decodes as 29 December 1899.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

TDateTime EncodeDate(std::uint16_t Year, std::uint16_t Month, std::uint16_t Day) {
    // The month is checked before DaysInMonth indexes its table with it; `||` stops at the first
    // failing test.
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month))
        throw EConvertError("Invalid argument to date encode");
    std::int64_t days = Day;
    for (unsigned month = 1; month < Month; ++month) days += DaysInMonth(Year, month);
    std::int64_t yearsBefore = Year - 1;
    // For 1 January 1900: 1 + 1899*365 + 474 - 18 + 4 = 693596, minus 693594 gives 2, since day 1
    // is 31 December 1899.
    days += yearsBefore * 365 + yearsBefore / 4 - yearsBefore / 100 + yearsBefore / 400;
    return static_cast<TDateTime>(days - kDateDelta);
}

TDateTime EncodeTime(std::uint16_t Hour, std::uint16_t Min, std::uint16_t Sec, std::uint16_t MSec) {
    if (Hour > 23 || Min > 59 || Sec > 59 || MSec > 999) throw EConvertError("Invalid argument to time encode");
    // The arithmetic is in int: at most 86399999 ms, which fits. For 12:00:00.000 this gives
    // 43200000 / 86400000 = 0.5.
    return static_cast<TDateTime>(((Hour * 60 + Min) * 60 + Sec) * 1000 + MSec) / static_cast<TDateTime>(kMSecsPerDay);
}

void DecodeDate(TDateTime DateTime, std::uint16_t& Year, std::uint16_t& Month, std::uint16_t& Day) {
    std::int64_t day = FloorDiv(TotalMSecs(DateTime), kMSecsPerDay) + kDateDelta;  // 1 = 1 January 1
    if (day < 1) {
        // Dates before 1 January of year 1 decode as 0/0/0.
        Year = Month = Day = 0;
        return;
    }
    // Whole 400-, 100-, 4- and 1-year periods, as the Gregorian rule groups leap years.
    std::int64_t rest = day - 1;
    std::int64_t year = 1 + 400 * (rest / 146097);
    rest %= 146097;
    // The cap keeps the 146097th day of a cycle (rest 146096, 31 December of its 400th year) in
    // the fourth century, where rest / 36524 would give 4.
    std::int64_t centuries = std::min<std::int64_t>(rest / 36524, 3);
    year += 100 * centuries;
    rest -= centuries * 36524;
    year += 4 * (rest / 1461);
    rest %= 1461;
    // The 1461st day of a 4-year period is that period's leap-year 31 December: rest 1460 / 365
    // gives 4, capped to 3.
    std::int64_t years = std::min<std::int64_t>(rest / 365, 3);
    year += years;
    rest -= years * 365;
    // Month lengths are subtracted until rest falls inside the current month. For rest 59 in a
    // common year: 59-31=28, 28-28=0, month 3, so 1 March.
    unsigned month = 1;
    while (rest >= DaysInMonth(static_cast<unsigned>(year), month)) rest -= DaysInMonth(static_cast<unsigned>(year), month++);
    Year = static_cast<std::uint16_t>(year);
    Month = static_cast<std::uint16_t>(month);
    Day = static_cast<std::uint16_t>(rest + 1);
}

void DecodeTime(TDateTime DateTime, std::uint16_t& Hour, std::uint16_t& Min, std::uint16_t& Sec,
                std::uint16_t& MSec) {
    std::int64_t total = TotalMSecs(DateTime);
    // The remainder is always 0..86399999, also for negative values: -0.25 gives total -21600000,
    // floor -1, ofDay 64800000, which is 18:00.
    std::int64_t ofDay = total - FloorDiv(total, kMSecsPerDay) * kMSecsPerDay;
    Hour = static_cast<std::uint16_t>(ofDay / 3600000);
    Min = static_cast<std::uint16_t>(ofDay / 60000 % 60);
    Sec = static_cast<std::uint16_t>(ofDay / 1000 % 60);
    MSec = static_cast<std::uint16_t>(ofDay % 1000);
}

TDateTime Now() {
    win::SYSTEMTIME now;
    win::GetLocalTime(&now);
    return EncodeDate(now.wYear, now.wMonth, now.wDay) + EncodeTime(now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
}

TDateTime Date() {
    win::SYSTEMTIME now;
    win::GetLocalTime(&now);
    return EncodeDate(now.wYear, now.wMonth, now.wDay);
}
