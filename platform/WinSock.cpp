// The one place where the program meets the system's socket calls.
//
// The system headers define some of the windowing sockets' names (AF_INET, SOL_SOCKET,
// FIONREAD, ...) as macros with other values, so their values are taken here first and
// the macros dropped before WinSock.h is read.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace posix {
constexpr int kAfInet = AF_INET;
constexpr int kSockStream = SOCK_STREAM;
constexpr int kSockDgram = SOCK_DGRAM;
constexpr int kSolSocket = SOL_SOCKET;
constexpr int kSoReuseAddr = SO_REUSEADDR;
constexpr int kSoKeepAlive = SO_KEEPALIVE;
constexpr int kSoBroadcast = SO_BROADCAST;
constexpr int kSoLinger = SO_LINGER;
constexpr int kSoOobInline = SO_OOBINLINE;
constexpr int kSoSndBuf = SO_SNDBUF;
constexpr int kSoRcvBuf = SO_RCVBUF;
constexpr int kSoError = SO_ERROR;
constexpr int kTcpNoDelay = TCP_NODELAY;
constexpr int kMsgOob = MSG_OOB;
constexpr int kMsgPeek = MSG_PEEK;
constexpr unsigned long kFionRead = FIONREAD;
constexpr int kIpProtoTcp = IPPROTO_TCP;
using SockAddr = ::sockaddr;
using SockAddrIn = ::sockaddr_in;
using Linger = ::linger;
}  // namespace posix

#undef AF_INET
#undef SOCK_STREAM
#undef SOCK_DGRAM
#undef IPPROTO_TCP
#undef IPPROTO_UDP
#undef SOL_SOCKET
#undef SO_REUSEADDR
#undef SO_KEEPALIVE
#undef SO_BROADCAST
#undef SO_LINGER
#undef SO_OOBINLINE
#undef SO_SNDBUF
#undef SO_RCVBUF
#undef SO_ERROR
#undef TCP_NODELAY
#undef MSG_OOB
#undef MSG_PEEK
#undef FIONREAD
#undef FIONBIO
#undef SOMAXCONN
#undef INADDR_ANY
#undef INADDR_NONE
#undef h_addr
#undef htons
#undef ntohs
#undef htonl
#undef ntohl

#include "platform/WinSock.h"

#include <sys/epoll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/Messages.h"

namespace win {

namespace {

thread_local int t_lastError = 0;

int SetError(int error) {
    t_lastError = error;
    return SOCKET_ERROR;
}

int WsaFromErrno(int error) {
    switch (error) {
        case EINTR: return WSAEINTR;
        case EBADF: return WSAEBADF;
        case EACCES: case EPERM: return WSAEACCES;
        case EFAULT: return WSAEFAULT;
        case EINVAL: return WSAEINVAL;
        case EMFILE: case ENFILE: return WSAEMFILE;
        case EAGAIN: case EINPROGRESS: return WSAEWOULDBLOCK;
        case EALREADY: return WSAEALREADY;
        case ENOTSOCK: return WSAENOTSOCK;
        case EDESTADDRREQ: return WSAEDESTADDRREQ;
        case EMSGSIZE: return WSAEMSGSIZE;
        case EPROTOTYPE: return WSAEPROTOTYPE;
        case ENOPROTOOPT: return WSAENOPROTOOPT;
        case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
        case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
        case EOPNOTSUPP: return WSAEOPNOTSUPP;
        case EPFNOSUPPORT: return WSAEPFNOSUPPORT;
        case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
        case EADDRINUSE: return WSAEADDRINUSE;
        case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
        case ENETDOWN: return WSAENETDOWN;
        case ENETUNREACH: return WSAENETUNREACH;
        case ENETRESET: return WSAENETRESET;
        case ECONNABORTED: return WSAECONNABORTED;
        // A send on a connection the peer has torn down: the windowing sockets call it a reset.
        case ECONNRESET: case EPIPE: return WSAECONNRESET;
        case ENOBUFS: case ENOMEM: return WSAENOBUFS;
        case EISCONN: return WSAEISCONN;
        case ENOTCONN: return WSAENOTCONN;
        case ESHUTDOWN: return WSAESHUTDOWN;
        case ETOOMANYREFS: return WSAETOOMANYREFS;
        case ETIMEDOUT: return WSAETIMEDOUT;
        case ECONNREFUSED: return WSAECONNREFUSED;
        case ELOOP: return WSAELOOP;
        case ENAMETOOLONG: return WSAENAMETOOLONG;
        case EHOSTDOWN: return WSAEHOSTDOWN;
        case EHOSTUNREACH: return WSAEHOSTUNREACH;
        case ENOTEMPTY: return WSAENOTEMPTY;
        case EUSERS: return WSAEUSERS;
        case EDQUOT: return WSAEDQUOT;
        case ESTALE: return WSAESTALE;
        case EREMOTE: return WSAEREMOTE;
        default: return WSAEINVAL;
    }
}

int FailFromErrno() {
    return SetError(WsaFromErrno(errno));
}

int WsaFromResolver(int error) {
    switch (error) {
        case EAI_NONAME: return WSAHOST_NOT_FOUND;
        case EAI_AGAIN: return WSATRY_AGAIN;
        case EAI_FAIL: return WSANO_RECOVERY;
        default: return WSANO_DATA;
    }
}

enum class Phase { Created, Listening, Connecting, Connected };

// One socket: its descriptor, what WSAAsyncSelect asked for, and which notifications
// may be posted now (the re-enabling state).
struct SocketEntry {
    int fd = -1;
    int type = SOCK_STREAM;
    Phase phase = Phase::Created;
    HWND window = 0;
    UINT message = 0;
    long events = 0;
    bool readArmed = true;
    bool writeArmed = true;
    bool acceptArmed = true;
    bool closeArmed = true;
    EventLoop::WatchId watch = 0;
};

struct SocketTable {
    std::unordered_map<SOCKET, SocketEntry> sockets;
    SOCKET nextHandle = 1;
    int startups = 0;

    static SocketTable& Instance() {
        static SocketTable& table = *new SocketTable;  // outlives the workers at exit
        return table;
    }
};

SocketEntry* Find(SOCKET s) {
    auto& sockets = SocketTable::Instance().sockets;
    auto it = sockets.find(s);
    return it == sockets.end() ? nullptr : &it->second;
}

// Checks start-up and the handle; sets the error and returns null when either fails.
SocketEntry* Lookup(SOCKET s) {
    if (SocketTable::Instance().startups <= 0) {
        SetError(WSANOTINITIALISED);
        return nullptr;
    }
    SocketEntry* entry = Find(s);
    if (!entry) SetError(WSAENOTSOCK);
    return entry;
}

void OnReady(SOCKET s, std::uint32_t ready);

std::uint32_t WantedInterest(const SocketEntry& e) {
    if (!e.window || !e.events) return 0;
    std::uint32_t interest = 0;
    switch (e.phase) {
        case Phase::Created:
            break;
        case Phase::Listening:
            if ((e.events & FD_ACCEPT) && e.acceptArmed) interest |= EPOLLIN;
            break;
        case Phase::Connecting:
            interest |= EPOLLOUT;  // completion is watched even when FD_CONNECT is not wanted
            break;
        case Phase::Connected:
            // Incoming data and the close behind it are looked at only while FD_READ may
            // be posted: until the program reads, neither can be reported.
            if (e.readArmed && (e.events & (FD_READ | FD_CLOSE))) interest |= EPOLLIN;
            if ((e.events & FD_WRITE) && e.writeArmed) interest |= EPOLLOUT;
            break;
    }
    return interest;
}

void UpdateInterest(SOCKET s, SocketEntry& e) {
    std::uint32_t interest = WantedInterest(e);
    EventLoop& loop = EventLoop::Instance();
    if (e.watch == 0) {
        if (interest == 0) return;
        e.watch = loop.Watch(e.fd, interest, [s](std::uint32_t ready) { OnReady(s, ready); });
    } else {
        loop.Modify(e.watch, interest);
    }
}

void Notify(const SocketEntry& e, SOCKET s, long event, int error) {
    PostMessage(e.window, e.message, static_cast<WPARAM>(s),
                WSAMAKESELECTREPLY(static_cast<WORD>(event), static_cast<WORD>(error)));
}

int PendingError(int fd) {
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(fd, posix::kSolSocket, posix::kSoError, &error, &length);
    return error ? WsaFromErrno(error) : 0;
}

// Turns readiness into notifications and disarms what it posted.
void OnReady(SOCKET s, std::uint32_t ready) {
    SocketEntry* e = Find(s);
    if (!e) return;
    switch (e->phase) {
        case Phase::Created:
            break;
        case Phase::Listening:
            if (ready & EPOLLIN) Notify(*e, s, FD_ACCEPT, 0);
            // A listener shut down reports a hang-up that no accept clears: park it too.
            e->acceptArmed = false;
            break;
        case Phase::Connecting: {
            int error = PendingError(e->fd);
            if (e->events & FD_CONNECT) Notify(*e, s, FD_CONNECT, error);
            if (error) {
                e->phase = Phase::Created;
            } else {
                e->phase = Phase::Connected;
                e->writeArmed = true;  // a new connection is writable: FD_WRITE follows
            }
            break;
        }
        case Phase::Connected:
            if (e->type == SOCK_DGRAM) {
                // Datagrams have no close: an empty datagram or an error is still data.
                if ((ready & (EPOLLIN | EPOLLERR)) && e->readArmed) {
                    if (e->events & FD_READ) Notify(*e, s, FD_READ, 0);
                    e->readArmed = false;
                }
            } else if ((ready & (EPOLLIN | EPOLLERR | EPOLLHUP)) && e->readArmed) {
                int waiting = 0;
                ioctl(e->fd, posix::kFionRead, &waiting);
                if (waiting > 0) {
                    if (e->events & FD_READ) Notify(*e, s, FD_READ, 0);
                    e->readArmed = false;
                } else {
                    // Nothing waits: end of stream, an error, or nothing yet. The peek takes
                    // a pending error off the socket, so FD_CLOSE is what carries it on.
                    char probe;
                    ssize_t got = ::recv(e->fd, &probe, 1, posix::kMsgPeek | MSG_DONTWAIT);
                    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                        int error = got == 0 ? 0 : WsaFromErrno(errno);
                        if ((e->events & FD_CLOSE) && e->closeArmed) Notify(*e, s, FD_CLOSE, error);
                        e->closeArmed = false;
                        e->readArmed = false;
                        if (error) e->writeArmed = false;
                    } else if (got > 0) {
                        // Data that FIONREAD did not count yet: report it as data.
                        if (e->events & FD_READ) Notify(*e, s, FD_READ, 0);
                        e->readArmed = false;
                    }
                }
            }
            // An error counts as writable: the program's next send then meets it.
            if ((ready & (EPOLLOUT | EPOLLERR | EPOLLHUP)) && e->writeArmed) {
                if (e->events & FD_WRITE) Notify(*e, s, FD_WRITE, 0);
                e->writeArmed = false;
            }
            break;
    }
    UpdateInterest(s, *e);
}

bool ToPosixAddress(const sockaddr* address, int length, posix::SockAddrIn& out) {
    if (!address || length < static_cast<int>(sizeof(sockaddr_in))) return false;
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    if (in->sin_family != AF_INET) return false;
    std::memset(&out, 0, sizeof out);
    out.sin_family = posix::kAfInet;
    out.sin_port = in->sin_port;
    out.sin_addr.s_addr = in->sin_addr.s_addr;
    return true;
}

int FromPosixAddress(const posix::SockAddrIn& in, sockaddr* address, int* length) {
    if (!address || !length || *length < static_cast<int>(sizeof(sockaddr_in)))
        return SetError(WSAEFAULT);
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_port = in.sin_port;
    out.sin_addr.s_addr = in.sin_addr.s_addr;
    std::memcpy(address, &out, sizeof out);
    *length = sizeof out;
    return 0;
}

// A send that could not take everything re-enables FD_WRITE for when room appears; a
// send that failed for any other reason does not, or a broken connection would be
// announced as writable for ever.
int FinishSend(SOCKET s, SocketEntry& e, ssize_t sent, int length, int error) {
    bool wouldBlock = sent < 0 && (error == EAGAIN || error == EWOULDBLOCK);
    if (wouldBlock || (sent >= 0 && sent < length)) {
        e.writeArmed = true;
        UpdateInterest(s, e);
    }
    if (sent < 0) return SetError(WsaFromErrno(error));
    return static_cast<int>(sent);
}

SOCKET Register(int fd, int type, Phase phase) {
    SocketTable& table = SocketTable::Instance();
    if (table.nextHandle == INT_MAX) table.nextHandle = 1;
    while (table.sockets.count(table.nextHandle)) ++table.nextHandle;
    SOCKET handle = table.nextHandle++;
    SocketEntry& entry = table.sockets[handle];
    entry.fd = fd;
    entry.type = type;
    entry.phase = phase;
    return handle;
}

// Storage for the blocking look-ups' results, per thread as the windowing sockets keep it.
struct HostStorage {
    hostent entry{};
    std::string name;
    std::vector<u_long> addresses;
    std::vector<char*> addressPointers;
    char* noAliases = nullptr;
};

struct ServiceStorage {
    servent entry{};
    std::string name;
    std::string protocol;
    char* noAliases = nullptr;
};

struct ProtocolStorage {
    protoent entry{};
    std::string name;
    char* noAliases = nullptr;
};

// Resolves name to its IPv4 addresses (network order); returns a windowing sockets error.
int Resolve(const char* name, std::string& canonical, std::vector<u_long>& addresses) {
    addrinfo hints{};
    hints.ai_family = posix::kAfInet;
    hints.ai_socktype = posix::kSockStream;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* result = nullptr;
    int status = getaddrinfo(name, nullptr, &hints, &result);
    if (status != 0) return WsaFromResolver(status);
    canonical = result->ai_canonname ? result->ai_canonname : name;
    addresses.clear();
    for (addrinfo* a = result; a; a = a->ai_next) {
        u_long address = reinterpret_cast<posix::SockAddrIn*>(a->ai_addr)->sin_addr.s_addr;
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
            addresses.push_back(address);
    }
    freeaddrinfo(result);
    return addresses.empty() ? WSANO_DATA : 0;
}

// Lays a host entry out in buffer: the record, the address pointers, an empty alias
// list, the addresses, the name. Returns the length needed; writes only when it fits.
int LayOutHost(const std::string& name, const std::vector<u_long>& addresses, char* buffer,
               int bufferLength) {
    std::size_t pointers = (addresses.size() + 1 + 1) * sizeof(char*);
    std::size_t needed = sizeof(hostent) + pointers + addresses.size() * sizeof(u_long) +
                         name.size() + 1;
    if (needed > static_cast<std::size_t>(bufferLength)) return static_cast<int>(needed);
    auto* entry = reinterpret_cast<hostent*>(buffer);
    auto** addressList = reinterpret_cast<char**>(buffer + sizeof(hostent));
    char** aliasList = addressList + addresses.size() + 1;
    char* addressBytes = buffer + sizeof(hostent) + pointers;
    char* nameBytes = addressBytes + addresses.size() * sizeof(u_long);
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        std::memcpy(addressBytes + i * sizeof(u_long), &addresses[i], sizeof(u_long));
        addressList[i] = addressBytes + i * sizeof(u_long);
    }
    addressList[addresses.size()] = nullptr;
    aliasList[0] = nullptr;
    std::memcpy(nameBytes, name.c_str(), name.size() + 1);
    entry->h_name = nameBytes;
    entry->h_aliases = aliasList;
    entry->h_addrtype = AF_INET;
    entry->h_length = sizeof(u_long);
    entry->h_addr_list = addressList;
    return static_cast<int>(needed);
}

// An asynchronous look-up. Its mutex orders the worker's write of the caller's buffer
// against a cancel, so a cancelled look-up never touches the buffer again.
struct LookupTask {
    std::mutex mutex;
    bool cancelled = false;
    bool done = false;
};

struct LookupTable {
    std::mutex mutex;
    std::unordered_map<HANDLE, std::shared_ptr<LookupTask>> tasks;
    HANDLE nextTask = 1;

    static LookupTable& Instance() {
        static LookupTable& table = *new LookupTable;  // outlives the workers at exit
        return table;
    }
};

}  // namespace

int WSAStartup(WORD versionRequested, WSADATA* data) {
    if ((versionRequested & 0xFF) < 1) return WSAVERNOTSUPPORTED;
    if (data) {
        std::memset(data, 0, sizeof *data);
        data->wVersion = 0x0101;
        data->wHighVersion = 0x0101;
        std::strcpy(data->szDescription, "Sockets over the POSIX socket calls");
        std::strcpy(data->szSystemStatus, "Running");
        data->iMaxSockets = 0xFFFF;
        data->iMaxUdpDg = 65467;
    }
    ++SocketTable::Instance().startups;
    return 0;
}

int WSACleanup() {
    SocketTable& table = SocketTable::Instance();
    if (table.startups <= 0) return SetError(WSANOTINITIALISED);
    --table.startups;
    return 0;
}

int WSAStartupCount() {
    return SocketTable::Instance().startups;
}

int WSAGetLastError() {
    return t_lastError;
}

void WSASetLastError(int error) {
    t_lastError = error;
}

SOCKET socket(int family, int type, int protocol) {
    if (SocketTable::Instance().startups <= 0) return SetError(WSANOTINITIALISED);
    if (family != AF_INET) return SetError(WSAEAFNOSUPPORT);
    int posixType;
    if (type == SOCK_STREAM) posixType = posix::kSockStream;
    else if (type == SOCK_DGRAM) posixType = posix::kSockDgram;
    else return SetError(WSAESOCKTNOSUPPORT);
    int fd = ::socket(posix::kAfInet, posixType | SOCK_CLOEXEC, protocol);
    if (fd < 0) return FailFromErrno();
    return Register(fd, type, type == SOCK_DGRAM ? Phase::Connected : Phase::Created);
}

int bind(SOCKET s, const sockaddr* address, int length) {
    SocketEntry* e = Lookup(s);
    if (!e) return SOCKET_ERROR;
    posix::SockAddrIn in;
    if (!ToPosixAddress(address, length, in)) return SetError(WSAEFAULT);
    if (e->type == SOCK_STREAM) {
        // The windowing sockets let a listener take a port whose old connections still
        // linger in TIME_WAIT; here that takes the option. A live listener still refuses.
        int on = 1;
        ::setsockopt(e->fd, posix::kSolSocket, posix::kSoReuseAddr, &on, sizeof on);
    }
    if (::bind(e->fd, reinterpret_cast<posix::SockAddr*>(&in), sizeof in) != 0) return FailFromErrno();
    return 0;
}

int listen(SOCKET s, int backlog) {
    SocketEntry* e = Lookup(s);
    if (!e) return SOCKET_ERROR;
    if (e->type != SOCK_STREAM) return SetError(WSAEOPNOTSUPP);
    // The system takes a larger backlog than its own limit as that limit (SOMAXCONN).
    if (::listen(e->fd, backlog) != 0) return FailFromErrno();
    e->phase = Phase::Listening;
    e->acceptArmed = true;
    UpdateInterest(s, *e);
    return 0;
}

SOCKET accept(SOCKET s, sockaddr* address, int* length) {
    SocketEntry* e = Lookup(s);
    if (!e) return INVALID_SOCKET;
    if (e->phase != Phase::Listening) return SetError(WSAEINVAL);
    posix::SockAddrIn in{};
    socklen_t inLength = sizeof in;
    int flags = SOCK_CLOEXEC | ((fcntl(e->fd, F_GETFL) & O_NONBLOCK) ? SOCK_NONBLOCK : 0);
    int fd = ::accept4(e->fd, reinterpret_cast<posix::SockAddr*>(&in), &inLength, flags);
    int acceptError = errno;
    // Accepting re-enables FD_ACCEPT: further waiting connections are announced again.
    e->acceptArmed = true;
    UpdateInterest(s, *e);
    if (fd < 0) return SetError(WsaFromErrno(acceptError));
    SOCKET handle = Register(fd, SOCK_STREAM, Phase::Connected);
    if (address && length && *length >= static_cast<int>(sizeof(sockaddr_in)))
        FromPosixAddress(in, address, length);
    return handle;
}

int connect(SOCKET s, const sockaddr* address, int length) {
    SocketEntry* e = Lookup(s);
    if (!e) return SOCKET_ERROR;
    posix::SockAddrIn in;
    if (!ToPosixAddress(address, length, in)) return SetError(WSAEFAULT);
    int result = ::connect(e->fd, reinterpret_cast<posix::SockAddr*>(&in), sizeof in);
    int error = errno;
    if (e->type == SOCK_DGRAM) return result == 0 ? 0 : SetError(WsaFromErrno(error));
    bool nonBlocking = (fcntl(e->fd, F_GETFL) & O_NONBLOCK) != 0;
    if (result == 0 && !nonBlocking) {
        e->phase = Phase::Connected;
        return 0;
    }
    if (result != 0 && error != EINPROGRESS) return SetError(WsaFromErrno(error));
    // A non-blocking connect always completes through FD_CONNECT, even when the
    // system finished it at once.
    e->phase = Phase::Connecting;
    UpdateInterest(s, *e);
    return SetError(WSAEWOULDBLOCK);
}

int send(SOCKET s, const char* buffer, int length, int flags) {
    SocketEntry* e = Lookup(s);
    if (!e) return SOCKET_ERROR;
    if (length < 0) return SetError(WSAEINVAL);
    int posixFlags = MSG_NOSIGNAL | ((flags & MSG_OOB) ? posix::kMsgOob : 0);
    ssize_t sent = ::send(e->fd, buffer, static_cast<std::size_t>(length), posixFlags);
    return FinishSend(s, *e, sent, length, errno);
}

int sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength) {
    SocketEntry* e = Lookup(s);
    if (!e) return SOCKET_ERROR;
    if (length < 0) return SetError(WSAEINVAL);
    posix::SockAddrIn in;
    if (!ToPosixAddress(to, toLength, in)) return SetError(WSAEFAULT);
    int posixFlags = MSG_NOSIGNAL | ((flags & MSG_OOB) ? posix::kMsgOob : 0);
    ssize_t sent = ::sendto(e->fd, buffer, static_cast<std::size_t>(length), posixFlags,
                            reinterpret_cast<posix::SockAddr*>(&in), sizeof in);
    return FinishSend(s, *e, sent, length, errno);
}

namespace {
int ReceiveCommon(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength) {
    SocketEntry* e = Lookup(s);
    if (!e) return SOCKET_ERROR;
    if (length < 0) return SetError(WSAEINVAL);
    int posixFlags = ((flags & MSG_OOB) ? posix::kMsgOob : 0) | ((flags & MSG_PEEK) ? posix::kMsgPeek : 0);
    posix::SockAddrIn in{};
    socklen_t inLength = sizeof in;
    ssize_t got = ::recvfrom(e->fd, buffer, static_cast<std::size_t>(length), posixFlags,
                             from ? reinterpret_cast<posix::SockAddr*>(&in) : nullptr,
                             from ? &inLength : nullptr);
    int error = errno;
    // Receiving re-enables FD_READ: what is still waiting is announced again.
    e->readArmed = true;
    UpdateInterest(s, *e);
    if (got < 0) return SetError(WsaFromErrno(error));
    if (from && fromLength) FromPosixAddress(in, from, fromLength);
    return static_cast<int>(got);
}
}  // namespace

int recv(SOCKET s, char* buffer, int length, int flags) {
    return ReceiveCommon(s, buffer, length, flags, nullptr, nullptr);
}

int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength) {
    return ReceiveCommon(s, buffer, length, flags, from, fromLength);
}

int closesocket(SOCKET s) {
    SocketEntry* e = Lookup(s);
    if (!e) return SOCKET_ERROR;
    if (e->watch) EventLoop::Instance().Unwatch(e->watch);
    int fd = e->fd;
    SocketTable::Instance().sockets.erase(s);
    if (::close(fd) != 0 && errno != EINTR) return FailFromErrno();
    return 0;
}

int shutdown(SOCKET s, int how) {
    SocketEntry* e = Lookup(s);
    if (!e) return SOCKET_ERROR;
    if (how != SD_RECEIVE && how != SD_SEND && how != SD_BOTH) return SetError(WSAEINVAL);
    int posixHow = how == SD_RECEIVE ? SHUT_RD : how == SD_SEND ? SHUT_WR : SHUT_RDWR;
    if (::shutdown(e->fd, posixHow) != 0) return FailFromErrno();
    return 0;
}

namespace {
// Maps a socket option to the system's level and name; false when it has none.
bool PosixOption(int level, int name, int& posixLevel, int& posixName) {
    if (level == SOL_SOCKET) {
        posixLevel = posix::kSolSocket;
        switch (name) {
            case SO_REUSEADDR: posixName = posix::kSoReuseAddr; return true;
            case SO_KEEPALIVE: posixName = posix::kSoKeepAlive; return true;
            case SO_BROADCAST: posixName = posix::kSoBroadcast; return true;
            case SO_LINGER: posixName = posix::kSoLinger; return true;
            case SO_OOBINLINE: posixName = posix::kSoOobInline; return true;
            case SO_SNDBUF: posixName = posix::kSoSndBuf; return true;
            case SO_RCVBUF: posixName = posix::kSoRcvBuf; return true;
            case SO_ERROR: posixName = posix::kSoError; return true;
        }
        return false;
    }
    if (level == IPPROTO_TCP && name == TCP_NODELAY) {
        posixLevel = posix::kIpProtoTcp;
        posixName = posix::kTcpNoDelay;
        return true;
    }
    return false;
}
}  // namespace

int setsockopt(SOCKET s, int level, int name, const char* value, int length) {
    SocketEntry* e = Lookup(s);
    if (!e) return SOCKET_ERROR;
    int posixLevel, posixName;
    if (!PosixOption(level, name, posixLevel, posixName)) return SetError(WSAENOPROTOOPT);
    if (!value) return SetError(WSAEFAULT);
    int result;
    if (name == SO_LINGER && level == SOL_SOCKET) {
        if (length < static_cast<int>(sizeof(linger))) return SetError(WSAEFAULT);
        linger l;
        std::memcpy(&l, value, sizeof l);
        posix::Linger pl{l.l_onoff ? 1 : 0, l.l_linger};
        result = ::setsockopt(e->fd, posixLevel, posixName, &pl, sizeof pl);
    } else {
        // The windowing sockets take a BOOL option of any length from 1 byte up.
        int v = 0;
        if (length >= static_cast<int>(sizeof(int))) std::memcpy(&v, value, sizeof v);
        else if (length > 0) v = static_cast<unsigned char>(value[0]);
        else return SetError(WSAEFAULT);
        result = ::setsockopt(e->fd, posixLevel, posixName, &v, sizeof v);
    }
    return result == 0 ? 0 : FailFromErrno();
}

int getsockopt(SOCKET s, int level, int name, char* value, int* length) {
    SocketEntry* e = Lookup(s);
    if (!e) return SOCKET_ERROR;
    int posixLevel, posixName;
    if (!PosixOption(level, name, posixLevel, posixName)) return SetError(WSAENOPROTOOPT);
    if (!value || !length) return SetError(WSAEFAULT);
    if (name == SO_ERROR && level == SOL_SOCKET) {
        if (*length < static_cast<int>(sizeof(int))) return SetError(WSAEFAULT);
        int error = PendingError(e->fd);
        std::memcpy(value, &error, sizeof error);
        *length = sizeof error;
        return 0;
    }
    if (name == SO_LINGER && level == SOL_SOCKET) {
        if (*length < static_cast<int>(sizeof(linger))) return SetError(WSAEFAULT);
        posix::Linger pl{};
        socklen_t pLength = sizeof pl;
        if (::getsockopt(e->fd, posixLevel, posixName, &pl, &pLength) != 0) return FailFromErrno();
        linger l{static_cast<u_short>(pl.l_onoff), static_cast<u_short>(pl.l_linger)};
        std::memcpy(value, &l, sizeof l);
        *length = sizeof l;
        return 0;
    }
    if (*length < static_cast<int>(sizeof(int))) return SetError(WSAEFAULT);
    int v = 0;
    socklen_t vLength = sizeof v;
    if (::getsockopt(e->fd, posixLevel, posixName, &v, &vLength) != 0) return FailFromErrno();
    std::memcpy(value, &v, sizeof v);
    *length = sizeof v;
    return 0;
}

int ioctlsocket(SOCKET s, long command, u_long* argument) {
    SocketEntry* e = Lookup(s);
    if (!e) return SOCKET_ERROR;
    if (!argument) return SetError(WSAEFAULT);
    if (command == FIONREAD) {
        int waiting = 0;
        if (::ioctl(e->fd, posix::kFionRead, &waiting) != 0) return FailFromErrno();
        *argument = static_cast<u_long>(waiting);
        return 0;
    }
    if (command == FIONBIO) {
        // While notifications are selected the socket stays non-blocking.
        if (*argument == 0 && e->events != 0) return SetError(WSAEINVAL);
        int flags = fcntl(e->fd, F_GETFL);
        flags = *argument ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
        if (fcntl(e->fd, F_SETFL, flags) != 0) return FailFromErrno();
        return 0;
    }
    return SetError(WSAEINVAL);
}

bool ConnectionWaiting(SOCKET s) {
    SocketEntry* e = Lookup(s);
    if (!e || e->phase != Phase::Listening) return false;
    pollfd waiting{e->fd, POLLIN, 0};
    return ::poll(&waiting, 1, 0) == 1 && (waiting.revents & POLLIN) != 0;
}

int getpeername(SOCKET s, sockaddr* address, int* length) {
    SocketEntry* e = Lookup(s);
    if (!e) return SOCKET_ERROR;
    posix::SockAddrIn in{};
    socklen_t inLength = sizeof in;
    if (::getpeername(e->fd, reinterpret_cast<posix::SockAddr*>(&in), &inLength) != 0)
        return FailFromErrno();
    return FromPosixAddress(in, address, length);
}

int getsockname(SOCKET s, sockaddr* address, int* length) {
    SocketEntry* e = Lookup(s);
    if (!e) return SOCKET_ERROR;
    posix::SockAddrIn in{};
    socklen_t inLength = sizeof in;
    if (::getsockname(e->fd, reinterpret_cast<posix::SockAddr*>(&in), &inLength) != 0)
        return FailFromErrno();
    return FromPosixAddress(in, address, length);
}

int WSAAsyncSelect(SOCKET s, HWND window, UINT message, long events) {
    SocketEntry* e = Lookup(s);
    if (!e) return SOCKET_ERROR;
    if (events != 0 && !IsWindow(window)) return SetError(WSAEINVAL);
    int flags = fcntl(e->fd, F_GETFL);
    if (fcntl(e->fd, F_SETFL, flags | O_NONBLOCK) != 0) return FailFromErrno();
    e->window = window;
    e->message = message;
    e->events = events;
    // Selecting re-enables every notification whose condition holds now (a connected
    // socket is writable at once, so FD_WRITE follows); a close once reported stays so.
    e->readArmed = true;
    e->writeArmed = true;
    e->acceptArmed = true;
    UpdateInterest(s, *e);
    return 0;
}

hostent* gethostbyname(const char* name) {
    thread_local HostStorage storage;
    if (!name) {
        SetError(WSAEFAULT);
        return nullptr;
    }
    int error = Resolve(name, storage.name, storage.addresses);
    if (error) {
        SetError(error);
        return nullptr;
    }
    storage.addressPointers.clear();
    for (u_long& a : storage.addresses) storage.addressPointers.push_back(reinterpret_cast<char*>(&a));
    storage.addressPointers.push_back(nullptr);
    storage.entry.h_name = storage.name.data();
    storage.entry.h_aliases = &storage.noAliases;
    storage.entry.h_addrtype = AF_INET;
    storage.entry.h_length = sizeof(u_long);
    storage.entry.h_addr_list = storage.addressPointers.data();
    return &storage.entry;
}

servent* getservbyname(const char* name, const char* protocol) {
    thread_local ServiceStorage storage;
    if (!name) {
        SetError(WSAEFAULT);
        return nullptr;
    }
    ::servent result{};
    ::servent* found = nullptr;
    char buffer[4096];
    const char* proto = protocol && *protocol ? protocol : nullptr;
    if (getservbyname_r(name, proto, &result, buffer, sizeof buffer, &found) != 0 || !found) {
        SetError(WSANO_DATA);
        return nullptr;
    }
    storage.name = found->s_name;
    storage.protocol = found->s_proto ? found->s_proto : "";
    storage.entry.s_name = storage.name.data();
    storage.entry.s_aliases = &storage.noAliases;
    storage.entry.s_port = static_cast<short>(found->s_port);
    storage.entry.s_proto = storage.protocol.data();
    return &storage.entry;
}

protoent* getprotobyname(const char* name) {
    thread_local ProtocolStorage storage;
    if (!name) {
        SetError(WSAEFAULT);
        return nullptr;
    }
    ::protoent result{};
    ::protoent* found = nullptr;
    char buffer[4096];
    if (getprotobyname_r(name, &result, buffer, sizeof buffer, &found) != 0 || !found) {
        SetError(WSANO_DATA);
        return nullptr;
    }
    storage.name = found->p_name;
    storage.entry.p_name = storage.name.data();
    storage.entry.p_aliases = &storage.noAliases;
    storage.entry.p_proto = static_cast<short>(found->p_proto);
    return &storage.entry;
}

HANDLE WSAAsyncGetHostByName(HWND window, UINT message, const char* name, char* buffer,
                             int bufferLength) {
    if (SocketTable::Instance().startups <= 0) {
        SetError(WSANOTINITIALISED);
        return 0;
    }
    if (!name || !buffer || bufferLength <= 0) {
        SetError(WSAEFAULT);
        return 0;
    }
    LookupTable& table = LookupTable::Instance();
    auto task = std::make_shared<LookupTask>();
    HANDLE handle;
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        handle = table.nextTask++;
        table.tasks[handle] = task;
    }
    std::thread([task, handle, window, message, host = std::string(name), buffer, bufferLength] {
        std::string canonical;
        std::vector<u_long> addresses;
        int error = Resolve(host.c_str(), canonical, addresses);
        std::lock_guard<std::mutex> lock(task->mutex);
        if (task->cancelled) return;
        int needed = 0;
        if (!error) {
            needed = LayOutHost(canonical, addresses, buffer, bufferLength);
            if (needed > bufferLength) error = WSAENOBUFS;
        }
        task->done = true;
        PostMessage(window, message, handle,
                    WSAMAKEASYNCREPLY(static_cast<WORD>(std::min(needed, 0xFFFF)),
                                      static_cast<WORD>(error)));
        LookupTable& table = LookupTable::Instance();
        std::lock_guard<std::mutex> tableLock(table.mutex);
        table.tasks.erase(handle);
    }).detach();
    return handle;
}

int WSACancelAsyncRequest(HANDLE taskHandle) {
    LookupTable& table = LookupTable::Instance();
    std::shared_ptr<LookupTask> task;
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.tasks.find(taskHandle);
        if (it == table.tasks.end()) return SetError(WSAEINVAL);
        task = it->second;
    }
    std::lock_guard<std::mutex> lock(task->mutex);
    if (task->done) return SetError(WSAEALREADY);
    task->cancelled = true;
    std::lock_guard<std::mutex> tableLock(table.mutex);
    table.tasks.erase(taskHandle);
    return 0;
}

u_long inet_addr(const char* text) {
    if (!text) return INADDR_NONE;
    ::in_addr_t address = ::inet_addr(text);
    return static_cast<u_long>(address);
}

char* inet_ntoa(in_addr address) {
    thread_local char text[16];
    const auto* b = reinterpret_cast<const unsigned char*>(&address.s_addr);
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
u_short htons(u_short value) { return __builtin_bswap16(value); }
u_long htonl(u_long value) { return __builtin_bswap32(value); }
#else
u_short htons(u_short value) { return value; }
u_long htonl(u_long value) { return value; }
#endif
u_short ntohs(u_short value) { return htons(value); }
u_long ntohl(u_long value) { return htonl(value); }

}  // namespace win
