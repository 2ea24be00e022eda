// Sockets in the manner of Windows Sockets 1.1: handles, error numbers (WSAGetLastError),
// start-up counting, and WSAAsyncSelect, which turns a socket's readiness into window
// messages posted through the message queue (Messages.h).
//
// The notifications follow the windowing sockets' re-enabling rules: FD_READ is posted
// once and posted again only after a receive call while data remains; FD_WRITE when a
// connection is made or WSAAsyncSelect is called, and again only after a send that could
// not take everything; FD_ACCEPT again after each accept while connections wait;
// FD_CONNECT once per connect; FD_CLOSE once, after the data before it has been read.
//
// Handles are positive integers handed out in turn (a handle comes back only after 2^31
// others), so a notification that outlives its socket cannot be taken for another's.
// Loop thread only, except WSAAsyncGetHostByName's worker, which is internal.
#pragma once

#include <cstdint>

#include "platform/PlatformLimits.h"
#include "platform/WinTypes.h"

namespace win {

using SOCKET = int;
using u_short = std::uint16_t;
using u_long = std::uint32_t;
using HANDLE = std::uintptr_t;

constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

// Error numbers.
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETOOMANYREFS = 10059;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAELOOP = 10062;
constexpr int WSAENAMETOOLONG = 10063;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAENOTEMPTY = 10066;
constexpr int WSAEPROCLIM = 10067;
constexpr int WSAEUSERS = 10068;
constexpr int WSAEDQUOT = 10069;
constexpr int WSAESTALE = 10070;
constexpr int WSAEREMOTE = 10071;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;

// Families, types, protocols, options and flags, with the windowing sockets' values.
constexpr int AF_INET = 2;
constexpr int SOCK_STREAM = 1;
constexpr int SOCK_DGRAM = 2;
constexpr int IPPROTO_TCP = 6;
constexpr int IPPROTO_UDP = 17;
constexpr int SOL_SOCKET = 0xFFFF;
constexpr int SO_REUSEADDR = 0x0004;
constexpr int SO_KEEPALIVE = 0x0008;
constexpr int SO_BROADCAST = 0x0020;
constexpr int SO_LINGER = 0x0080;
constexpr int SO_OOBINLINE = 0x0100;
constexpr int SO_SNDBUF = 0x1001;
constexpr int SO_RCVBUF = 0x1002;
constexpr int SO_ERROR = 0x1007;
constexpr int TCP_NODELAY = 0x0001;
constexpr int MSG_OOB = 0x1;
constexpr int MSG_PEEK = 0x2;
constexpr int SD_RECEIVE = 0;
constexpr int SD_SEND = 1;
constexpr int SD_BOTH = 2;
constexpr long FIONREAD = 0x4004667F;
constexpr long FIONBIO = static_cast<long>(0x8004667E);
// A listen backlog that asks for the system's own maximum (which caps any larger value).
constexpr int SOMAXCONN = 0x7FFFFFFF;
constexpr u_long INADDR_ANY = 0x00000000;
constexpr u_long INADDR_NONE = 0xFFFFFFFF;

// WSAAsyncSelect events: the low word of the message's lParam; the error is the high word.
constexpr long FD_READ = 0x01;
constexpr long FD_WRITE = 0x02;
constexpr long FD_OOB = 0x04;
constexpr long FD_ACCEPT = 0x08;
constexpr long FD_CONNECT = 0x10;
constexpr long FD_CLOSE = 0x20;

constexpr WORD WSAGETSELECTEVENT(LPARAM lParam) { return LOWORD(static_cast<std::uintptr_t>(lParam)); }
constexpr WORD WSAGETSELECTERROR(LPARAM lParam) { return HIWORD(static_cast<std::uintptr_t>(lParam)); }
constexpr LPARAM WSAMAKESELECTREPLY(WORD event, WORD error) { return MAKELONG(event, error); }
constexpr WORD WSAGETASYNCBUFLEN(LPARAM lParam) { return LOWORD(static_cast<std::uintptr_t>(lParam)); }
constexpr WORD WSAGETASYNCERROR(LPARAM lParam) { return HIWORD(static_cast<std::uintptr_t>(lParam)); }
constexpr LPARAM WSAMAKEASYNCREPLY(WORD bufferLength, WORD error) { return MAKELONG(bufferLength, error); }

struct in_addr {
    u_long s_addr;  // network byte order
};

struct sockaddr {
    u_short sa_family;
    char sa_data[14];
};

struct sockaddr_in {
    short sin_family;
    u_short sin_port;  // network byte order
    in_addr sin_addr;
    char sin_zero[8];
};

// One buffer of a gathering send (WSASend); kMaxSendBuffers of them in one call.
struct WSABUF {
    u_long len;
    char* buf;
};

struct linger {
    u_short l_onoff;
    u_short l_linger;
};

struct timeval {
    long tv_sec;
    long tv_usec;
};

struct hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;
};

struct servent {
    char* s_name;
    char** s_aliases;
    short s_port;  // network byte order
    char* s_proto;
};

struct protoent {
    char* p_name;
    char** p_aliases;
    short p_proto;
};

constexpr int WSADESCRIPTION_LEN = 256;
constexpr int WSASYS_STATUS_LEN = 128;

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
};

// Start-up is counted: each WSAStartup needs a WSACleanup, and socket calls made while
// the count is 0 fail with WSANOTINITIALISED.
int WSAStartup(WORD versionRequested, WSADATA* data);
int WSACleanup();
int WSAStartupCount();
int WSAGetLastError();
void WSASetLastError(int error);

SOCKET socket(int family, int type, int protocol);
int bind(SOCKET s, const sockaddr* address, int length);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, sockaddr* address, int* length);
int connect(SOCKET s, const sockaddr* address, int length);
int send(SOCKET s, const char* buffer, int length, int flags);
int sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength);
// Sends the buffers (at most kMaxSendBuffers), in order, in one call on a stream socket, as far as the network
// takes them now; *sent receives the count. FD_WRITE is re-enabled as by send.
int WSASend(SOCKET s, const WSABUF* buffers, DWORD bufferCount, DWORD* sent, DWORD flags);
// The kernel's zero-copy file send: up to count bytes of the open file (a FileSystem.h
// handle) from its position, straight to a stream socket, as far as the network takes
// them now; the file's position moves on by the count. Returns the count, 0 at the end
// of the file, or SOCKET_ERROR (WSAEWOULDBLOCK when the network takes nothing now).
// FD_WRITE is re-enabled as by send.
int SendFile(SOCKET s, HANDLE file, int count);
int recv(SOCKET s, char* buffer, int length, int flags);
int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength);
int closesocket(SOCKET s);
int shutdown(SOCKET s, int how);
int setsockopt(SOCKET s, int level, int name, const char* value, int length);
int getsockopt(SOCKET s, int level, int name, char* value, int* length);
int ioctlsocket(SOCKET s, long command, u_long* argument);
// Whether a listening socket has a connection that accept would take now, whatever its
// FD_ACCEPT notice has come to (the probe a zero-timeout select gives).
bool ConnectionWaiting(SOCKET s);
// The bytes that have moved on a connected TCP socket since it was made: those its peer
// has taken of what was sent (not merely queued for it) and those it sent. A client that
// reads a download slowly moves bytes, though nothing more fits for the sender yet.
// -1 when the socket is not such a connection or the system cannot tell.
long long BytesMoved(SOCKET s);
int getpeername(SOCKET s, sockaddr* address, int* length);
int getsockname(SOCKET s, sockaddr* address, int* length);
// The range of ports (both ends included) that the system picks from for a socket bound
// to port 0: the range a server may pick its own such ports from.
void EphemeralPortRange(u_short& low, u_short& high);

// events = 0 cancels notification. The socket becomes non-blocking either way.
int WSAAsyncSelect(SOCKET s, HWND window, UINT message, long events);

// Blocking look-ups. The results live in per-thread storage until the next call.
hostent* gethostbyname(const char* name);
servent* getservbyname(const char* name, const char* protocol);
protoent* getprotobyname(const char* name);

// Look-up on a worker thread; when done, the host entry is laid out in buffer and
// message is posted to window with wParam = the returned task handle and lParam =
// WSAMAKEASYNCREPLY(needed length, error). Returns 0 on failure. A cancelled task
// neither writes the buffer nor posts.
HANDLE WSAAsyncGetHostByName(HWND window, UINT message, const char* name, char* buffer,
                             int bufferLength);
int WSACancelAsyncRequest(HANDLE task);

u_long inet_addr(const char* text);
// The dotted text lives in per-thread storage until the next call.
char* inet_ntoa(in_addr address);
u_short htons(u_short value);
u_short ntohs(u_short value);
u_long htonl(u_long value);
u_long ntohl(u_long value);

}  // namespace win
