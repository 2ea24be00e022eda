// The connection and transfer statistics of the main window, kept in memory only: how
// many clients were connected at each of the last 30 one-minute ticks, and how many
// bytes were sent and received in each of the last 24 hours. The main window owns one,
// counts into it from the server's events, ticks it from its one-minute timer and draws
// it on its Statistics page.
#pragma once

#include <array>
#include <cstdint>

#include "server/ServerLimits.h"
#include "ui/DateTime.h"

struct TServerStatistics {
    // Counts are 64-bit: a loopback transfer passes 2^31 bytes within seconds.
    using TSamples = std::array<std::int64_t, kConnectionSamples>;
    using THours = std::array<std::int64_t, kStatisticsHours>;

    // The hour of no tick yet, so that the first tick always rolls the hours over.
    static constexpr std::int64_t kNoHour = -1;

    TSamples ConnectionSamples{};  // entry 29 the newest tick
    THours SentBytesPerHour{};     // entry 23 the current hour
    THours ReceivedBytesPerHour{};
    // The hour of the last roll-over, counted in hours from the date-time origin (not the
    // hour of the day, so that a day without ticks is seen as 24 hours gone).
    std::int64_t LastHour = kNoHour;

    // Everything zero, and no hour yet.
    void Clear();
    void CountSent(std::int64_t Bytes) { SentBytesPerHour.back() += Bytes; }
    void CountReceived(std::int64_t Bytes) { ReceivedBytesPerHour.back() += Bytes; }
    // One tick of the one-minute timer at When with ClientCount clients connected: the
    // samples move on by one; the hours move on by as many hours as passed since the last
    // roll-over (one on the first tick or when the clock went back, all 24 at most).
    void Tick(TDateTime When, int ClientCount);
};

// The hour When falls in, counted in hours from the date-time origin.
std::int64_t HourNumber(TDateTime When);
