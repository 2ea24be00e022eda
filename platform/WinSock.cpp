// The one place where the program meets the system's socket calls; the name and
// service look-ups are in WinSockNames.cpp.
#include "platform/WinSockPosix.h"

#include "platform/WinSock.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/sendfile.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/Messages.h"
#include "platform/Signals.h"
#include "platform/TcpInfo.h"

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
        // ENOSPC: the user's limit of watched descriptors is reached.
        case ENOBUFS: case ENOMEM: case ENOSPC: return WSAENOBUFS;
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
    std::uint32_t interest = 0;  // what the loop watches the descriptor for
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
            // be posted: until the program reads, neither can be reported. The peer's
            // close is asked for apart, so that plain data needs no look at the queue.
            if (e.readArmed && (e.events & (FD_READ | FD_CLOSE)))
                interest |= EPOLLIN | (e.type == SOCK_STREAM ? EPOLLRDHUP : 0u);
            if ((e.events & FD_WRITE) && e.writeArmed) interest |= EPOLLOUT;
            break;
    }
    return interest;
}

// How the descriptor's interest follows the wanted one. Posting a notification disarms
// it, but the interest is kept until the descriptor is reported again while disarmed:
// the program usually re-enables the notification (by a receive, a send that could not
// take everything) before that, and then no change of interest is needed at all.
enum class Interest {
    Widen,  // add what is wanted now, keep the rest
    Exact   // exactly what is wanted now
};

// False, the socket error set, when the loop cannot watch the descriptor (a kernel limit
// reached): nothing would ever be told of the socket, and its caller gives it up.
bool UpdateInterest(SOCKET s, SocketEntry& e, Interest how) {
    std::uint32_t wanted = WantedInterest(e);
    std::uint32_t interest = how == Interest::Widen ? e.interest | wanted : wanted;
    EventLoop& loop = EventLoop::Instance();
    if (e.watch == 0) {
        if (interest == 0) return true;
        e.watch = loop.Watch(e.fd, interest, [s](std::uint32_t ready) { OnReady(s, ready); });
        if (e.watch == 0) {
            SetError(WsaFromErrno(errno));
            return false;
        }
    } else {
        loop.Modify(e.watch, interest);
    }
    e.interest = interest;
    return true;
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

// The read side of a connected stream socket: data, or the close (with its error) once
// nothing is left before it.
void OnStreamReadable(SocketEntry& e, SOCKET s, std::uint32_t ready) {
    if (!(ready & (EPOLLRDHUP | EPOLLHUP | EPOLLERR))) {
        // Readable and not closed: data waits, no need to ask how much.
        if (e.events & FD_READ) Notify(e, s, FD_READ, 0);
        e.readArmed = false;
        return;
    }
    int waiting = 0;
    ioctl(e.fd, posix::kFionRead, &waiting);
    if (waiting > 0) {
        if (e.events & FD_READ) Notify(e, s, FD_READ, 0);
        e.readArmed = false;
        return;
    }
    // Nothing waits: end of stream, an error, or nothing yet. The peek takes a pending
    // error off the socket, so FD_CLOSE is what carries it on.
    char probe;
    ssize_t got = ::recv(e.fd, &probe, 1, posix::kMsgPeek | MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        int error = got == 0 ? 0 : WsaFromErrno(errno);
        if ((e.events & FD_CLOSE) && e.closeArmed) Notify(e, s, FD_CLOSE, error);
        e.closeArmed = false;
        e.readArmed = false;
        if (error) e.writeArmed = false;
    } else if (got > 0) {
        // Data that FIONREAD did not count yet: report it as data.
        if (e.events & FD_READ) Notify(e, s, FD_READ, 0);
        e.readArmed = false;
    }
}

// Turns readiness into notifications and disarms what it posted. Readiness of a
// notification that is disarmed already (posted, and not re-enabled since) narrows the
// interest to what is wanted, so that it is not reported again.
void OnReady(SOCKET s, std::uint32_t ready) {
    SocketEntry* e = Find(s);
    if (!e) return;
    bool stale = false;
    switch (e->phase) {
        case Phase::Created:
            stale = true;
            break;
        case Phase::Listening:
            if ((ready & EPOLLIN) && e->acceptArmed)
                Notify(*e, s, FD_ACCEPT, 0);
            else
                stale = true;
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
            stale = true;  // the phase's interest changes
            break;
        }
        case Phase::Connected: {
            const bool readable = ready & (EPOLLIN | EPOLLRDHUP | EPOLLERR | EPOLLHUP);
            // An error counts as writable: the program's next send then meets it.
            const bool writable = ready & (EPOLLOUT | EPOLLERR | EPOLLHUP);
            if (readable && !e->readArmed && ((ready & (EPOLLIN | EPOLLRDHUP)) || !e->writeArmed))
                stale = true;
            if ((ready & EPOLLOUT) && !e->writeArmed) stale = true;
            if (e->type == SOCK_DGRAM) {
                // Datagrams have no close: an empty datagram or an error is still data.
                if ((ready & (EPOLLIN | EPOLLERR)) && e->readArmed) {
                    if (e->events & FD_READ) Notify(*e, s, FD_READ, 0);
                    e->readArmed = false;
                }
            } else if (readable && e->readArmed) {
                OnStreamReadable(*e, s, ready);
            }
            if (writable && e->writeArmed) {
                if (e->events & FD_WRITE) Notify(*e, s, FD_WRITE, 0);
                e->writeArmed = false;
            }
            break;
        }
    }
    if (stale) UpdateInterest(s, *e, Interest::Exact);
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
        UpdateInterest(s, e, Interest::Widen);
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

}  // namespace

int WSAStartup(WORD versionRequested, WSADATA* data) {
    if ((versionRequested & 0xFF) < 1) return WSAVERNOTSUPPORTED;
    // No socket exists before this, so no send of any program can meet the signal.
    IgnoreBrokenPipeSignal();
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
    return UpdateInterest(s, *e, Interest::Exact) ? 0 : SOCKET_ERROR;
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
    UpdateInterest(s, *e, Interest::Widen);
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
    if (!UpdateInterest(s, *e, Interest::Exact)) return SOCKET_ERROR;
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

int WSASend(SOCKET s, const WSABUF* buffers, DWORD bufferCount, DWORD* sent, DWORD flags) {
    SocketEntry* e = Lookup(s);
    if (!e) return SOCKET_ERROR;
    if (!buffers || !sent || bufferCount > kMaxSendBuffers) return SetError(!buffers || !sent ? WSAEFAULT : WSAEINVAL);
    iovec parts[kMaxSendBuffers];
    std::size_t total = 0;
    for (DWORD i = 0; i < bufferCount; ++i) {
        parts[i].iov_base = buffers[i].buf;
        parts[i].iov_len = buffers[i].len;
        total += buffers[i].len;
    }
    if (total > static_cast<std::size_t>(INT_MAX)) return SetError(WSAEINVAL);
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = bufferCount;
    int posixFlags = MSG_NOSIGNAL | ((flags & MSG_OOB) ? posix::kMsgOob : 0);
    ssize_t done = ::sendmsg(e->fd, &message, posixFlags);
    int result = FinishSend(s, *e, done, static_cast<int>(total), errno);
    if (result == SOCKET_ERROR) return SOCKET_ERROR;
    *sent = static_cast<DWORD>(result);
    return 0;
}

int SendFile(SOCKET s, HANDLE file, int count) {
    SocketEntry* e = Lookup(s);
    if (!e) return SOCKET_ERROR;
    // File handles are descriptors; anything larger is no file (a search handle, say).
    if (count < 0 || e->type != SOCK_STREAM || file > static_cast<HANDLE>(INT_MAX)) return SetError(WSAEINVAL);
    ssize_t sent = ::sendfile(e->fd, static_cast<int>(file), nullptr, static_cast<std::size_t>(count));
    // The end of the file is no full network: nothing is re-enabled for it.
    if (sent == 0) return 0;
    return FinishSend(s, *e, sent, count, errno);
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
    UpdateInterest(s, *e, Interest::Widen);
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

long long BytesMoved(SOCKET s) {
    SocketEntry* e = Lookup(s);
    return e ? TcpBytesMoved(e->fd) : -1;
}

void EphemeralPortRange(u_short& low, u_short& high) {
    // The system's defaults, for a system that does not say.
    low = 32768;
    high = 60999;
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    unsigned first = 0, last = 0;
    if (range >> first >> last && first > 0 && first <= last && last <= 65535) {
        low = static_cast<u_short>(first);
        high = static_cast<u_short>(last);
    }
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
    // An accepted socket is non-blocking from the start: one call less per connection.
    const int flags = fcntl(e->fd, F_GETFL);
    if (!(flags & O_NONBLOCK) && fcntl(e->fd, F_SETFL, flags | O_NONBLOCK) != 0) return FailFromErrno();
    e->window = window;
    e->message = message;
    e->events = events;
    // Selecting re-enables every notification whose condition holds now (a connected
    // socket is writable at once, so FD_WRITE follows); a close once reported stays so.
    e->readArmed = true;
    e->writeArmed = true;
    e->acceptArmed = true;
    return UpdateInterest(s, *e, Interest::Exact) ? 0 : SOCKET_ERROR;
}

}  // namespace win
