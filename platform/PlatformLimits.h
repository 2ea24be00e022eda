// The bounds of the platform layer, in one place. The headers of the calls they bound
// include this one, so their callers see them where they always did.
#pragma once

#include <cstddef>

#include "platform/WinTypes.h"

namespace win {

// --- The message loop ----------------------------------------------------------------

// Look at the sockets and timers without blocking this many times per taken message at
// most: often enough that socket events are not starved by a flood of posted messages,
// rarely enough that posting stays cheap.
constexpr unsigned kTakesPerPoll = 64;
// Readiness reports taken from the kernel in one wait; more wait for the next one.
constexpr int kReadyEventsPerWait = 64;

// --- Work off the loop ------------------------------------------------------------------

// Threads of the work pool. Whoever submits long work (a file copy, an archive) bounds
// its own share below this, so that short work (a listing's block, a counter file's
// write) always finds a thread. However many clients ask, the pool holds no more.
constexpr std::size_t kWorkThreads = 4;

// --- Sockets -------------------------------------------------------------------------

// Buffers one gathering send (WSASend) takes.
constexpr DWORD kMaxSendBuffers = 64;
// Room for one service or protocol entry of the system's tables while it is looked up;
// an entry that needs more is not found.
constexpr std::size_t kLookupEntryBufferSize = 4096;
// Room for the machine's host name and its terminating zero.
constexpr std::size_t kHostNameBufferSize = 256;

// --- Standard output -------------------------------------------------------------------

// Bytes of standard output's lines that may wait for a reader; further lines are
// dropped (and counted) until it has read half of them.
constexpr std::size_t kConsoleQueueBytes = 1024 * 1024;
// How long the writer of standard output lets lines gather before it writes them, ms.
constexpr unsigned kConsoleGatherTime = 10;
// How long the program's end waits for the reader to take the last lines.
constexpr unsigned kConsoleDrainTimeout = 2000;

// --- Files and the shell ---------------------------------------------------------------

// Names a folder search holds at once: a folder is read, and its names put in order, a
// run of this many at a time (FindFirstFile), or fewer long ones, up to this many bytes
// of names, so that a search of a folder of millions costs no more memory than one of a
// few hundred, which come wholly in order: at most some 40 KiB, however long the names
// (a name costs its string besides its bytes). A listing in flight holds its search for
// as long as its client takes to read it, however slowly.
constexpr std::size_t kSearchRunNames = 512;
constexpr std::size_t kSearchRunBytes = 16 * 1024;
// Room for the running executable's path.
constexpr std::size_t kExecutablePathBufferSize = 4096;
// Folders copied, moved or deleted this many levels deep at most: a link to a folder
// above it would otherwise make a copy go on until the disk is full.
constexpr int kShellMaxFolderDepth = 64;
// Links followed at most on the way to one real path (RealPath), as the kernel bounds
// its own walk: two links that point at each other would be followed for ever.
constexpr int kMaxLinksFollowed = 40;
// Names tried in the trash ("a.txt", "a.txt.2", ...) before a delete goes permanent.
constexpr int kShellMaxTrashNameAttempts = 1000;
// Bytes read from a link file at most. The parts that the target needs come first and
// fit well within this (header 76, item-id list below 64 KiB, link information capped
// below); what follows them (names, icons, extra blocks) is never looked at.
constexpr std::size_t kShellLinkMaxRead = 192 * 1024;
constexpr std::size_t kShellLinkMaxInfoSize = 64 * 1024;

}  // namespace win
