// The bounds of the FTP engine, in one place.
#pragma once

#include <cstddef>

// Shortcuts followed at most from one path to its final target; a longer chain is
// taken as a loop (see ResolveShortcutChain).
constexpr int kMaxShortcutChain = 8;

// The host-entry buffer of an asynchronous name look-up: dozens of addresses fit.
constexpr int kDnsBufferSize = 4096;

// Transfers move in large steps, each reported with its real count: a step is one
// zero-copy send of a file the engine opened itself, or one read of a host's stream
// sent on, or one receive of an upload written on. Large, so that a transfer costs few
// system calls; bounded, so that no client holds the loop for longer than one step
// while the others wait their turn. A file step copies nothing in this program; the
// other two go through a buffer of kTransferBufferSize, made when such a transfer
// starts and given back when it ends.
constexpr int kFileSendStep = 1024 * 1024;
constexpr int kTransferBufferSize = 256 * 1024;
// The bytes a socket's handlers may receive for one FD_READ before the socket yields its
// turn (one step of an upload; many receives of a handler that takes little at a time).
constexpr long long kReadStep = kTransferBufferSize;

// A listing is read a block at a time on the work pool, as its data connection takes
// the blocks, one block read ahead of the one sent: what a listing holds is two blocks
// and the folder search's run of names (kSearchRunNames), whatever the size of the
// folder and however slowly its client reads: about 100 KiB with the open folder's own
// buffer. Small blocks cost a turn of the pool each 16 KiB of lines. A block ends at
// kListingBlockSize bytes of lines, or at kListingBlockShortcuts shortcuts, whose lines
// the loop finishes (each up to kMaxShortcutChain + 1 file reads and the host's answer
// on its target) in a turn of its own: the longest the loop is held for listings at a
// time, however many clients list shortcuts (about a millisecond for shortcuts that lead
// into over-long chains). A turn a block caps the loop's shortcuts at this many a
// millisecond (kListingTurnDelay).
constexpr std::size_t kListingBlockSize = 16 * 1024;
constexpr int kListingBlockShortcuts = 32;
// Milliseconds until the loop's turn for the next block whose shortcuts it follows. The
// loop takes a timer only when no message waits, and one set a millisecond ahead is not
// due yet when the loop next looks, so it looks at the sockets first: everyone ready by
// then is served before the block.
constexpr unsigned kListingTurnDelay = 1;

// Milliseconds after the end of a transfer that held memory of its own (a step buffer, a
// listing) until the memory freed meanwhile is given back to the system, once for all the
// transfers that end within that time: the allocator would keep it otherwise, and the
// server's resident size would stay at the peak of its busiest moment.
constexpr unsigned kMemoryReleaseDelay = 1000;

// How long a transfer command waits for its data connection: for the client to come to
// the port PASV offered, or for the connection to its PORT to be made. A client that
// never comes would otherwise hold the transfer, its port and its reply for ever. The
// server's property of the same name starts with it.
constexpr unsigned kDataConnectTimeout = 60000;

// PASV binds its listener to a port it picks itself, from the system's range of ports
// for such sockets: the system's own pick never takes a port whose last connection
// waits out its time (TIME_WAIT), and a client that lists again and again leaves one
// such port behind for each listing, until none is left for anyone. The server's pick
// may take them. Ports tried from a random start before the system is left to pick.
constexpr int kPassivePortTries = 64;

// How long the server stops accepting when the process has no descriptor left for a new
// connection (the waiting connection would be announced again at once, for ever); a
// client that leaves meanwhile ends the pause sooner.
constexpr unsigned kAcceptPauseMs = 500;

// Logins. A refused PASS is answered only after a pause, while the loop serves everyone
// else and nothing more of that client is read, and the connection closes after this
// many refusals. A connection that has not logged in by the time-out is closed, so that
// silent connections cannot hold every client place. Milliseconds; the server's
// properties of the same names start with these.
constexpr unsigned kFailedLoginPause = 1000;
constexpr int kMaxFailedLogins = 3;
constexpr unsigned kLoginTimeout = 60000;
// The pause is the client's address's, not the connection's: the refusals of one address
// are answered one pause after another, however many connections it guesses on at once,
// and while a pause runs every PASS of that address waits its turn unread, a right one
// too. A guesser who hangs up when no "230" comes at once has had no password tried: it
// gets one try a second, and needs a new connection every three.
// Addresses whose pause the server keeps, at most: when a new one needs a place, the
// address whose pause ended longest ago gives its up (see TFtpDeadlines::StartPause). No
// address ever waits for another's pause; a crowd of more guessing addresses than this
// only gets more tries each.
constexpr std::size_t kMaxPausedAddresses = 4096;

// A logged-in session that has had no command and no reply for this long (a transfer's
// end is a reply), while no transfer of it runs and no answer of the server's is still to
// come, is closed: idle sessions would hold their client places for good. Minutes; the
// server's IdleTimeout (milliseconds) starts with it.
constexpr unsigned kIdleTimeoutMinutes = 15;
constexpr unsigned kIdleTimeout = kIdleTimeoutMinutes * 60 * 1000;
// A transfer whose data connection has moved no byte for this long (a client that never
// reads its download, its window closed, or never sends its upload) ends with a 426: its
// session counts as busy and would hold its client place for good, the idle time-out
// never coming. Minutes; the server's StallTimeout (milliseconds) starts with it. The
// connection's counts are looked at kStallLooks times in that time (one system call
// each), so a transfer ends at most a look's time later than its due.
constexpr unsigned kStallTimeoutMinutes = 5;
constexpr unsigned kStallTimeout = kStallTimeoutMinutes * 60 * 1000;
constexpr int kStallLooks = 4;

// The connections one address may hold at once: a tenth of the client places (the
// server's MaxClients), so that one machine, or one attacker, cannot take every place
// and keep every other user out; and never fewer than kMinConnectionsPerAddress, enough
// for a client that fetches one file in several segments while it browses. No limit
// while MaxClients sets none.
constexpr int kAddressShareDivisor = 10;
constexpr int kMinConnectionsPerAddress = 10;
// Of them, the connections one address may have waiting for their login at once: a login
// takes a moment, and a client that opens more before it logs in is holding places. While
// MaxClients sets a limit, the next gets its "421" at once; and with every place taken, a
// new connection takes the place of the one that has waited longest for its login, so
// that connections that never log in keep nobody out for the login time-out.
constexpr int kMaxWaitingLoginsPerAddress = 10;

// Replies that a client's connection has not taken yet (the client reads slowly, or not
// at all): past this many bytes its further command lines wait, unread, until the
// replies have gone out, so that a client that pipelines commands and reads nothing
// holds no more of the server's memory than this (and the kernel's buffers).
constexpr long long kMaxQueuedReplies = 64 * 1024;
// The kernel's send and receive buffers of a control connection (the system doubles the
// value for its own bookkeeping). Command lines and replies are short: fixed small
// buffers bound what a client that reads nothing, or sends without end, holds in the
// kernel, where buffers that grew by themselves would hold megabytes each.
constexpr int kControlSocketBuffer = 64 * 1024;

// A connection that must close (QUIT, no login in time, the last refused password, a
// client that ended its sending) closes once its replies have gone out; replies that a
// client has not taken after this many milliseconds are given up, and the connection
// is reset. The server's property of the same name starts with it.
constexpr unsigned kCloseGrace = 5000;
