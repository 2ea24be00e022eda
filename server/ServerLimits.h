// The bounds of the server application, in one place.
#pragma once

#include <chrono>
#include <cstddef>

#include "archive/ZipLimits.h"
#include "platform/PlatformLimits.h"

// Session slots: 0-999 are each one client's; every login past them shares slot 1000.
constexpr int kSessionSlots = 1001;
constexpr int kSharedSessionSlot = kSessionSlots - 1;

// The activity log keeps at most this many lines: the oldest go first.
constexpr int kLogLineLimit = 1001;
constexpr int kLogLinesKept = 1000;
// Lines come to the window's log in batches, at most this many milliseconds apart.
constexpr unsigned kLogFlushPeriod = 40;

// "FileCount.log" is written at most once in this many milliseconds while counts change
// (and at the end): what a crash may lose, against one disk write per transfer.
constexpr unsigned kFileCountWritePeriod = 3000;
// The writer copies this many count lines at a time, so that a count on the loop waits
// for one such copy at most (tens of microseconds), not for the whole list's.
constexpr int kFileCountLinesPerSlice = 1024;

// Width of the user-name column of "Complete.log" (longer names are kept whole).
constexpr int kLogUserNameWidth = 20;

// Lengths of the rights string and of the SITE command mask of a user record.
constexpr int kRightsLength = 10;
constexpr int kSiteMaskLength = 11;

// The ports the server may listen on, and the one it takes when the settings name none
// of them.
constexpr int kLowestPort = 1;
constexpr int kHighestPort = 65535;
constexpr int kDefaultPort = 21;
// A port of 0 in "vantor.ini" lets the system pick a free one, which the program prints
// once it listens: the tests start it so, on a port that no other process can take
// first. The dialogs take none of it (their range starts at kLowestPort).
constexpr int kSystemPickedPort = 0;

// The statistics: connection samples of the last 30 one-minute ticks, bytes of the last
// 24 hours.
constexpr int kConnectionSamples = 30;
constexpr int kStatisticsHours = 24;
// While data flows, the graph on show is drawn anew at most once in this many
// milliseconds (a redraw per received block would slow the transfer down).
constexpr unsigned kStatisticsRedrawPeriod = 250;

// SITE COPY, and an upload that starts past the end of its file, leave the disk at least
// as much free space as the archive commands do: the disk also holds the program's logs
// and everyone's uploads.
constexpr unsigned long long kMinFreeBytes = ZipMinFreeBytes;

// The environment variable that makes SITE COPY pause this many milliseconds after each
// block it copies, for a test that stops a copy half way without writing gigabytes. The
// pause is waited out in steps of kCopyPauseStep, each followed by a look at the stop.
constexpr const char* kCopyPauseVariable = "VANTOR_COPY_PAUSE";
constexpr std::chrono::milliseconds kCopyPauseStep{10};

// SITE COPY, ZIP and UNZIP run at most this many at once, one thread fewer than the work
// pool has: listings and the counter file always find a thread. The others wait in line.
constexpr std::size_t kSiteWorkThreads = win::kWorkThreads - 1;
static_assert(kSiteWorkThreads >= 1, "SITE work needs a thread of the pool");
