#include "server/Statistics.h"

#include <algorithm>
#include <cmath>

namespace {

// Moves the entries Count places towards the start; the places freed at the end are 0.
template <class Array>
void ShiftTowardsStart(Array& Entries, std::size_t Count) {
    Count = std::min(Count, Entries.size());
    std::move(Entries.begin() + static_cast<std::ptrdiff_t>(Count), Entries.end(), Entries.begin());
    std::fill(Entries.end() - static_cast<std::ptrdiff_t>(Count), Entries.end(), 0);
}

}  // namespace

std::int64_t HourNumber(TDateTime When) {
    // Whole milliseconds first, as the date-time routines round, so that 10:00:00 is
    // never 9:59:59.999... and counted in the hour before.
    constexpr std::int64_t kMSecsPerHour = 3600000;
    const std::int64_t milliseconds = std::llround(When * 24.0 * kMSecsPerHour);
    std::int64_t hour = milliseconds / kMSecsPerHour;
    if (milliseconds % kMSecsPerHour < 0) --hour;
    return hour;
}

void TServerStatistics::Clear() {
    ConnectionSamples.fill(0);
    SentBytesPerHour.fill(0);
    ReceivedBytesPerHour.fill(0);
    LastHour = kNoHour;
}

void TServerStatistics::Tick(TDateTime When, int ClientCount) {
    ShiftTowardsStart(ConnectionSamples, 1);
    ConnectionSamples.back() = ClientCount;
    const std::int64_t hour = HourNumber(When);
    if (hour == LastHour) return;
    // A machine that slept for hours has those hours' bars empty; a clock put back starts
    // one new hour, as a change of the hour of the day always did.
    std::int64_t passed = 1;
    if (LastHour != kNoHour && hour > LastHour) passed = std::min<std::int64_t>(hour - LastHour, kStatisticsHours);
    ShiftTowardsStart(SentBytesPerHour, static_cast<std::size_t>(passed));
    ShiftTowardsStart(ReceivedBytesPerHour, static_cast<std::size_t>(passed));
    LastHour = hour;
}
