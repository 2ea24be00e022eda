// The bounds of the FTP engine, in one place.
#pragma once

// Shortcuts followed at most from one path to its final target; a longer chain is
// taken as a loop (see ResolveShortcutChain).
constexpr int kMaxShortcutChain = 8;

// The host-entry buffer of an asynchronous name look-up: dozens of addresses fit.
constexpr int kDnsBufferSize = 4096;
