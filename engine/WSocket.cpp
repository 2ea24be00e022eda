/*
 * Wraps a Windows socket as a component driven by window messages: each socket creates a hidden
 * object window, asks the platform through WSAAsyncSelect to post its network events there, and
 * WindowProc hands them to ProcessAsyncEvent, which moves the state through ChangeState and calls
 * the host's handlers. Reading is pulled by the OnDataAvailable handler through Receive, and
 * ReadLoop uses what CountReceived records to decide whether to call it again. Sending goes
 * straight to the network where it can and keeps the rest in a list of TBuffer chunks that the
 * next FD_WRITE resumes. Proto, Port and Addr are set while the socket is closed, then Connect or
 * Listen opens it, and the handle a listener's Accept returns can be taken by another socket
 * through AttachHandle. Closing resets the defaults, so Port and Addr must be assigned again, and
 * all sockets of the process share one WinSock start counted by g_socketCount.
 */
#include "engine/WSocket.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/FtpLimits.h"
#include "platform/Messages.h"

namespace {

// Windows sockets are started once for the process by the first socket and cleaned up
// when the last socket goes.
bool g_winSockStarted = false;
// Counts every constructed socket, design-time ones included, so the cleanup in the destructor
// waits for the last of them.
int g_socketCount = 0;

// Class of the hidden window that receives each socket's WM_ASYNCSELECT and WM_ASYNCGETHOSTBYNAME
// messages.
const char* const kSocketWindowClass = "XSocketWindowClass";
// Named only in the WSAStartup error message.
const char* const kSocketLibraryName = "wsock32.dll";

// Event sets: a listener is not told of FD_CONNECT, and an attached handle is not told of
// FD_ACCEPT; a connecting socket takes all five.
constexpr long kConnectEvents = win::FD_READ | win::FD_WRITE | win::FD_ACCEPT |
                                win::FD_CONNECT | win::FD_CLOSE;                       // 0x3B
constexpr long kListenEvents = win::FD_READ | win::FD_WRITE | win::FD_ACCEPT | win::FD_CLOSE;  // 0x2B
constexpr long kAttachEvents = win::FD_READ | win::FD_WRITE | win::FD_CONNECT | win::FD_CLOSE; // 0x33

// Runs once; it asks for WinSock version 1.1 (0x0101). On failure it raises with the startup's own
// error code and leaves the flag false, so the next socket tries again.
void StartWinSock() {
    if (g_winSockStarted) return;
    win::WSADATA data;
    int error = win::WSAStartup(0x0101, &data);
    if (error != 0)
        throw ESocketException(Format("%s: WSAStartup error #%d", kSocketLibraryName, error));
    g_winSockStarted = true;
}

// Reads a decimal number from the start of text: digits up to the first non-digit.
long long LeadingNumber(const std::string& text) {
    // Stops once the value passes 0xFFFFFFFF, so it cannot overflow. For "99999999999" it ends at
    // 9999999999 (ten nines), which every caller then rejects as out of range.
    long long value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        value = value * 10 + (c - '0');
        if (value > 0xFFFFFFFFLL) break;
    }
    return value;
}

// Decides between a number and a name in ResolveProto and SetPort; an empty text counts as a name.
bool StartsWithDigit(const std::string& text) {
    return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0]));
}

}  // namespace

// Turns a WinSock error code into English text for ReportSocketError. 0 gives "No Error", and any
// code outside the table gives "Not a WinSock error".
std::string SocketErrorText(int error) {
    switch (error) {
        case 0: return "No Error";
        case win::WSAEINTR: return "Interrupted system call";
        case win::WSAEBADF: return "Bad file number";
        case win::WSAEACCES: return "Permission denied";
        case win::WSAEFAULT: return "Bad address";
        case win::WSAEINVAL: return "Invalid argument";
        case win::WSAEMFILE: return "Too many open files";
        case win::WSAEWOULDBLOCK: return "Operation would block";
        case win::WSAEINPROGRESS: return "Operation now in progress";
        case win::WSAEALREADY: return "Operation already in progress";
        case win::WSAENOTSOCK: return "Socket operation on non-socket";
        case win::WSAEDESTADDRREQ: return "Destination address required";
        case win::WSAEMSGSIZE: return "Message too long";
        case win::WSAEPROTOTYPE: return "Protocol wrong type for socket";
        case win::WSAENOPROTOOPT: return "Protocol not available";
        case win::WSAEPROTONOSUPPORT: return "Protocol not supported";
        case win::WSAESOCKTNOSUPPORT: return "Socket type not supported";
        case win::WSAEOPNOTSUPP: return "Operation not supported on socket";
        case win::WSAEPFNOSUPPORT: return "Protocol family not supported";
        case win::WSAEAFNOSUPPORT: return "Address family not supported by protocol family";
        case win::WSAEADDRINUSE: return "Address already in use";
        case win::WSAEADDRNOTAVAIL: return "Address not available";
        case win::WSAENETDOWN: return "Network is down";
        case win::WSAENETUNREACH: return "Network is unreachable";
        case win::WSAENETRESET: return "Network dropped connection on reset";
        case win::WSAECONNABORTED: return "Connection aborted";
        case win::WSAECONNRESET: return "Connection reset by peer";
        case win::WSAENOBUFS: return "No buffer space available";
        case win::WSAEISCONN: return "Socket is already connected";
        case win::WSAENOTCONN: return "Socket is not connected";
        case win::WSAESHUTDOWN: return "Can't send after socket shutdown";
        case win::WSAETOOMANYREFS: return "Too many references: can't splice";
        case win::WSAETIMEDOUT: return "Connection timed out";
        case win::WSAECONNREFUSED: return "Connection refused";
        case win::WSAELOOP: return "Too many levels of symbolic links";
        case win::WSAENAMETOOLONG: return "File name too long";
        case win::WSAEHOSTDOWN: return "Host is down";
        case win::WSAEHOSTUNREACH: return "No route to host";
        case win::WSAENOTEMPTY: return "Directory not empty";
        case win::WSAEPROCLIM: return "Too many processes";
        case win::WSAEUSERS: return "Too many users";
        case win::WSAEDQUOT: return "Disc quota exceeded";
        case win::WSAESTALE: return "Stale NFS file handle";
        case win::WSAEREMOTE: return "Too many levels of remote in path";
        case win::WSASYSNOTREADY: return "Network sub-system is unusable";
        case win::WSAVERNOTSUPPORTED: return "WinSock DLL cannot support this application";
        case win::WSANOTINITIALISED: return "WinSock not initialized";
        case win::WSAHOST_NOT_FOUND: return "Host not found";
        case win::WSATRY_AGAIN: return "Non-authoritative host not found";
        case win::WSANO_RECOVERY: return "Non-recoverable error";
        case win::WSANO_DATA: return "No Data";
        default: return "Not a WinSock error";
    }
}

// --- Life -----------------------------------------------------------------------------

TCustomWSocket::TCustomWSocket(TComponent* owner) : TComponent(owner) {
    // The window comes first and is tied to this object, so WindowProc can find the socket for
    // every message. At design time WinSock is not started, but the socket is still counted.
    m_window = win::CreateObjectWindow(kSocketWindowClass, &TCustomWSocket::WindowProc, this);
    ResetDefaults();
    ++g_socketCount;
    if (!IsDesigning()) StartWinSock();
}

TCustomWSocket::~TCustomWSocket() {
    // Marks the component as being destroyed, so the Close below sends no OnSessionClosed to a
    // host that is going away.
    Destroying();
    // Quietly: a look-up that finished meanwhile cannot be cancelled, and a destructor
    // must not raise.
    if (m_dnsLookupHandle) win::WSACancelAsyncRequest(m_dnsLookupHandle);
    m_dnsLookupHandle = 0;
    if (m_state != wsClosed) Close();
    --g_socketCount;
    // WSACleanup runs only when the last counted socket goes and WinSock was started; a count that
    // went below zero is put back to 0.
    if (!IsDesigning() && g_winSockStarted && g_socketCount <= 0) {
        win::WSACleanup();
        g_winSockStarted = false;
        g_socketCount = 0;
    }
    DeleteBufferedData();
    // Destroyed last, once the handle is closed.
    win::DestroyWindow(m_window);
}

win::LRESULT TCustomWSocket::WindowProc(win::HWND window, win::UINT message, win::WPARAM wParam,
                                        win::LPARAM lParam) {
    // The object tied to the window at creation; a message that arrives while no socket is tied to
    // it goes to the default procedure.
    auto* socket = static_cast<TCustomWSocket*>(win::WindowObject(window));
    if (!socket) return win::DefWindowProc(window, message, wParam, lParam);
    switch (message) {
        case WM_ASYNCSELECT:
            socket->ProcessAsyncEvent(wParam, lParam);
            return 0;
        case WM_ASYNCGETHOSTBYNAME:
            socket->ProcessDnsReply(wParam, lParam);
            return 0;
        default:
            return win::DefWindowProc(window, message, wParam, lParam);
    }
}

// Brings the socket back to a fresh, closed TCP socket; the constructor and every close call it.
// Port and Addr become unassigned while their text stays, so setting the same text again resolves
// it anew instead of being skipped by the equality check in SetPort and SetAddr.
void TCustomWSocket::ResetDefaults() {
    m_sin = win::sockaddr_in{};
    m_sin.sin_family = win::AF_INET;
    m_protoStr = "tcp";
    m_proto = win::IPPROTO_TCP;
    m_type = win::SOCK_STREAM;
    m_protoAssigned = true;
    m_portAssigned = false;
    m_addrAssigned = false;
    // Linger on with a zero timeout: closesocket then resets the connection at once instead of
    // closing gracefully.
    m_lingerOnOff = wsLingerOn;
    m_lingerTimeout = 0;
    m_hSocket = win::INVALID_SOCKET;
    m_state = wsClosed;
    // Data queued for a connection that is gone must never reach the next one.
    DeleteBufferedData();
    m_allSent = true;
    m_paused = false;
    m_lineMode = false;
    m_lineBuffer.clear();
    m_readCount = 0;
    // Lets the next connection report OnSessionClosed once again.
    m_closeInvoked = false;
    m_flushTimeout = 60;
}

// A wait that is also a component is watched for being freed, and the previous one is no longer
// watched. A wait that is not a component is never watched, so nothing clears the pointer when it
// is freed.
void TCustomWSocket::SetWaitCtrl(TSocketWait* wait) {
    if (m_waitComponent) m_waitComponent->RemoveFreeNotification(this);
    m_waitCtrl = wait;
    m_waitComponent = dynamic_cast<TComponent*>(wait);
    if (m_waitComponent) m_waitComponent->FreeNotification(this);
}

void TCustomWSocket::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // Drops the wait when it is freed, so the socket never calls a freed wait.
    if (operation == TOperation::opRemove && component == m_waitComponent) {
        m_waitCtrl = nullptr;
        m_waitComponent = nullptr;
    }
}

// --- Errors -----------------------------------------------------------------------------

void TCustomWSocket::ReportSocketError(const std::string& functionName) {
    // Read first, because closing the handle below could change the last error. Callers that
    // detect a fault themselves set it with WSASetLastError beforehand, so the text carries their
    // code.
    int error = win::WSAGetLastError();
    std::string text = "Error " + std::to_string(error) + " in function " + functionName +
                       "\r\n" + SocketErrorText(error);
    // A reset or lost connection closes the socket quietly, without OnSessionClosed, and resets
    // the defaults before the error is raised.
    if (error == win::WSAECONNRESET || error == win::WSAENOTCONN) {
        if (m_hSocket != win::INVALID_SOCKET) win::closesocket(m_hSocket);
        m_hSocket = win::INVALID_SOCKET;
        ChangeState(wsClosed);
        ResetDefaults();
    }
    RaiseError(text);
}

void TCustomWSocket::RaiseError(const std::string& message) {
    // With an OnError handler, the handler runs, the message is dropped and control returns to the
    // caller. Every caller therefore returns right after reporting, with a failure value where it
    // has one.
    if (OnError) {
        TriggerError();
        return;
    }
    throw ESocketException(message);
}

// Raises a message built with Format by the same path as RaiseError.
void TCustomWSocket::RaiseFormattedError(const std::string& message) {
    RaiseError(message);
}

// --- Events -----------------------------------------------------------------------------

bool TCustomWSocket::TriggerDataAvailable(win::WORD error) {
    // With no handler nothing is read: ReadLoop stops and the data stays in the socket.
    if (!OnDataAvailable) return false;
    OnDataAvailable(this, error);
    return true;
}

void TCustomWSocket::TriggerSessionAvailable(win::WORD error) {
    if (OnSessionAvailable) OnSessionAvailable(this, error);
}

void TCustomWSocket::TriggerSessionConnected(win::WORD error) {
    if (OnSessionConnected) OnSessionConnected(this, error);
}

void TCustomWSocket::TriggerSessionClosed(win::WORD error) {
    if (OnSessionClosed) OnSessionClosed(this, error);
}

void TCustomWSocket::TriggerDataSent(win::WORD error) {
    if (OnDataSent) OnDataSent(this, error);
}

void TCustomWSocket::TriggerChangeState(TSocketState oldState, TSocketState newState) {
    if (OnChangeState) OnChangeState(this, oldState, newState);
}

void TCustomWSocket::TriggerDnsLookupDone(win::WORD error) {
    if (OnDnsLookupDone) OnDnsLookupDone(this, error);
}

void TCustomWSocket::TriggerError() {
    if (OnError) OnError(this);
}

// Every state change in this file goes through here, so handlers see each step (Opened, then
// Connecting). The old state is taken before the field changes so the handler gets both.
void TCustomWSocket::ChangeState(TSocketState newState) {
    TSocketState oldState = m_state;
    m_state = newState;
    TriggerChangeState(oldState, newState);
    StopWaitOnState(newState);
}

// --- Notifications ----------------------------------------------------------------------

void TCustomWSocket::ProcessAsyncEvent(win::WPARAM wParam, win::LPARAM lParam) {
    // Ignores messages for another or stale handle, such as one posted before a close or before
    // AttachHandle took a new handle, and every event while paused.
    if (m_hSocket == win::INVALID_SOCKET || static_cast<win::SOCKET>(wParam) != m_hSocket || m_paused)
        return;
    win::WORD event = win::WSAGETSELECTEVENT(lParam);
    win::WORD error = win::WSAGETSELECTERROR(lParam);

    // A failed connect still passes through wsConnected, so the handler sees the error together
    // with the session; then the socket is closed.
    if (event & win::FD_CONNECT) {
        ChangeState(wsConnected);
        TriggerSessionConnected(error);
        if (error != 0 && m_state != wsClosed) Close();
    }
    if (event & win::FD_READ) ReadLoop(error, TReadLoop::OneStep);
    if (event & win::FD_WRITE) {
        TryToSend();
        // OnDataSent comes only once the queue has emptied; a partial send waits for the next
        // FD_WRITE.
        if (m_allSent && OnDataSent) TriggerDataSent(error);
    }
    if (event & win::FD_ACCEPT) TriggerSessionAvailable(error);
    // A close reported while still connecting is ignored; a failed connect is handled under
    // FD_CONNECT.
    if ((event & win::FD_CLOSE) && m_state != wsConnecting) {
        ReadLoop(error, TReadLoop::Drain);  // what arrived before the close is still delivered
        if (m_lineMode) EndLineRead();
        // m_closeInvoked keeps OnSessionClosed to one call per connection, whether the peer or
        // Close ends it.
        if (OnSessionClosed && !m_closeInvoked) {
            m_closeInvoked = true;
            TriggerSessionClosed(error);
        }
        if (m_state != wsClosed) Close();
    }
}

// Calls the handler (or, in line mode, one line step) repeatedly for one notification. It stops
// when a receive gets less than it asked for, fails or reads nothing, when the handler closes the
// socket, or in OneStep mode after kReadStep bytes read by this call.
void TCustomWSocket::ReadLoop(win::WORD error, TReadLoop how) {
    // The count before this call, so the step limit measures only what this call reads.
    const long long start = m_readCount;
    try {
        for (;;) {
            // Cleared each turn so that only this turn's receives set them, through CountReceived.
            m_lastError = 0;
            m_receiveFilled = false;
            const long long before = m_readCount;
            if (m_lineMode)
                ReadLineStep();
            else if (!TriggerDataAvailable(error))
                break;
            // The handler is called again while its receives fill what it asked for, so
            // that more may wait; a receive that found less (or none, or the end) has
            // emptied the socket for now, and a failure ends the loop too.
            if (m_lastError != 0 || m_readCount == before || !m_receiveFilled) break;
            if (m_hSocket == win::INVALID_SOCKET) break;  // the handler closed it
            // One FD_READ takes one step at most: the last receive re-enabled FD_READ, so
            // the rest comes in turn with every other socket's events. At the close, what
            // is left is taken now.
            if (how == TReadLoop::OneStep && m_readCount - start >= kReadStep) break;
        }
    } catch (...) {
        // A handler's failure ends this read; the loop and the other sockets go on.
    }
}

// --- Connection -------------------------------------------------------------------------

void TCustomWSocket::SetLingerOption() {
    // wsLingerNoSet leaves the system's linger setting as it is.
    if (m_lingerOnOff == wsLingerNoSet) return;
    // There is no handle before Connect creates one or after a close.
    if (m_hSocket == win::INVALID_SOCKET) {
        RaiseError("Cannot set linger option at this time");
        return;
    }
    // The linger structure holds on or off, then the timeout in seconds.
    win::linger value{static_cast<win::u_short>(m_lingerOnOff == wsLingerOn ? 1 : 0), m_lingerTimeout};
    if (win::setsockopt(m_hSocket, win::SOL_SOCKET, win::SO_LINGER,
                        reinterpret_cast<const char*>(&value), sizeof value) == win::SOCKET_ERROR)
        ReportSocketError("setsockopt(SO_LINGER)");
}

// Turns off the Nagle delay so small writes go out at once. It returns false on failure and leaves
// the report to the caller, which names the option.
bool TCustomWSocket::SetNoDelayOption() {
    int on = 1;
    return win::setsockopt(m_hSocket, win::IPPROTO_TCP, win::TCP_NODELAY, reinterpret_cast<const char*>(&on),
                           sizeof on) != win::SOCKET_ERROR;
}

// Selects the events for the current handle and window; a failure is reported under the name
// given.
void TCustomWSocket::SelectEvents(long events, const char* functionName) {
    if (win::WSAAsyncSelect(m_hSocket, m_window, WM_ASYNCSELECT, events) == win::SOCKET_ERROR)
        ReportSocketError(functionName);
}

// The checks run in this order and stop at the first missing piece, so a socket lacking both Port
// and Addr reports only the port.
void TCustomWSocket::Connect() {
    if (m_hSocket != win::INVALID_SOCKET && m_state != wsClosed) {
        RaiseError("Connect: Socket already in use");
        return;
    }
    if (!m_portAssigned) {
        RaiseError("Connect: No Port Specified");
        return;
    }
    if (!m_addrAssigned) {
        RaiseError("Connect: No IP Address Specified");
        return;
    }
    if (!m_protoAssigned) {
        RaiseError("Connect: No Protocol Specified");
        return;
    }
    // Always IPv4; the type and protocol come from ResolveProto.
    m_hSocket = win::socket(win::AF_INET, m_type, m_proto);
    if (m_hSocket == win::INVALID_SOCKET) {
        ReportSocketError("Connect (socket)");
        return;
    }
    ChangeState(wsOpened);
    if (m_type == win::SOCK_DGRAM) {
        BindLocal();
        if (m_sin.sin_addr.s_addr == win::INADDR_NONE) {
            int on = 1;
            if (win::setsockopt(m_hSocket, win::SOL_SOCKET, win::SO_BROADCAST,
                                reinterpret_cast<const char*>(&on), sizeof on) == win::SOCKET_ERROR) {
                ReportSocketError("setsockopt(SO_BROADCAST)");
                return;
            }
        }
    } else {
        // Stream sockets get linger, keep-alive, address reuse and no delay before connecting;
        // each failure is reported under the option's name.
        SetLingerOption();
        int on = 1;
        if (win::setsockopt(m_hSocket, win::SOL_SOCKET, win::SO_KEEPALIVE,
                            reinterpret_cast<const char*>(&on), sizeof on) == win::SOCKET_ERROR) {
            ReportSocketError("setsockopt(SO_KEEPALIVE)");
            return;
        }
        if (win::setsockopt(m_hSocket, win::SOL_SOCKET, win::SO_REUSEADDR,
                            reinterpret_cast<const char*>(&on), sizeof on) == win::SOCKET_ERROR) {
            ReportSocketError("setsockopt(SO_REUSEADDR)");
            return;
        }
        if (!SetNoDelayOption()) {
            ReportSocketError("setsockopt(TCP_NODELAY)");
            return;
        }
    }
    // Selecting events also makes the socket non-blocking, so the connect below returns at once
    // and its result arrives later as FD_CONNECT.
    if (win::WSAAsyncSelect(m_hSocket, m_window, WM_ASYNCSELECT, kConnectEvents) == win::SOCKET_ERROR) {
        ReportSocketError("WSAAsyncSelect");
        return;
    }
    // A datagram socket has no handshake: it counts as connected at once, and its sends go to
    // m_sin.
    if (m_type == win::SOCK_DGRAM) {
        ChangeState(wsConnected);
        TriggerSessionConnected(0);
        return;
    }
    if (win::connect(m_hSocket, reinterpret_cast<const win::sockaddr*>(&m_sin), sizeof m_sin) ==
        win::SOCKET_ERROR) {
        // WSAEWOULDBLOCK is the normal answer of a non-blocking connect; anything else is a
        // failure.
        if (win::WSAGetLastError() != win::WSAEWOULDBLOCK) {
            m_lastError = win::WSAGetLastError();
            ReportSocketError("Connect");
            return;
        }
    }
    // The state stays wsConnecting until FD_CONNECT arrives.
    ChangeState(wsConnecting);
}

int TCustomWSocket::Listen() {
    // Checked in the order port, protocol, address; WSAEINVAL is set so the report carries a code.
    const char* missing = !m_portAssigned    ? "listen: port not assigned"
                          : !m_protoAssigned ? "listen: protocol not assigned"
                          : !m_addrAssigned  ? "listen: address not assigned"
                                             : nullptr;
    if (missing) {
        win::WSASetLastError(win::WSAEINVAL);
        ReportSocketError(missing);
        return -1;
    }
    m_hSocket = win::socket(win::AF_INET, m_type, m_proto);
    if (m_hSocket == win::INVALID_SOCKET) {
        ReportSocketError("socket");
        return -1;
    }
    // The state never leaves wsClosed before the bind, so a failure up to there changes
    // nothing of the socket: Port, Addr and Proto stay assigned for the next Listen. Only
    // the handle is released (before the report, which may raise), so that no failed
    // attempt leaks one.
    auto failBeforeBound = [this](const char* function) {
        // Saved and put back because closesocket can overwrite the last error that the report
        // reads.
        const int error = win::WSAGetLastError();
        win::closesocket(m_hSocket);
        m_hSocket = win::INVALID_SOCKET;
        win::WSASetLastError(error);
        ReportSocketError(function);
        return -1;
    };
    const int reuse = 1;
    // Address reuse is set only when m_reuseAddr asks for it.
    if (m_reuseAddr && win::setsockopt(m_hSocket, win::SOL_SOCKET, win::SO_REUSEADDR,
                                       reinterpret_cast<const char*>(&reuse), sizeof reuse) == win::SOCKET_ERROR)
        return failBeforeBound("setsockopt(SO_REUSEADDR)");
    if (win::bind(m_hSocket, reinterpret_cast<const win::sockaddr*>(&m_sin), sizeof m_sin) == win::SOCKET_ERROR)
        return failBeforeBound("Bind");
    ChangeState(wsBound);
    // A datagram socket passes through Bound, Listening and Connected at once, so state handlers
    // see each step, and it is then ready to receive.
    if (m_type == win::SOCK_DGRAM) {
        ChangeState(wsListening);
        ChangeState(wsConnected);
        TriggerSessionConnected(0);
    } else {
        // A burst of clients must all find room in the queue: connections beyond the
        // backlog are dropped by the system and retried only seconds later.
        if (win::listen(m_hSocket, win::SOMAXCONN) == win::SOCKET_ERROR) {
            ReportSocketError("Listen");
            return -1;
        }
        ChangeState(wsListening);
    }
    // Listener events. A failure here leaves the socket bound or listening, unlike the failures
    // before the bind.
    if (win::WSAAsyncSelect(m_hSocket, m_window, WM_ASYNCSELECT, kListenEvents) == win::SOCKET_ERROR) {
        ReportSocketError("WSAASyncSelect");
        return -1;
    }
    return 0;
}

win::SOCKET TCustomWSocket::Accept() {
    // Only a listening socket accepts; WSAEINVAL gives the report a code.
    if (m_state != wsListening) {
        win::WSASetLastError(win::WSAEINVAL);
        ReportSocketError("not a listening socket");
        return win::INVALID_SOCKET;
    }
    // The accepted peer's address is written into m_sin, replacing what the listener held.
    int length = sizeof m_sin;
    win::SOCKET accepted = win::accept(m_hSocket, reinterpret_cast<win::sockaddr*>(&m_sin), &length);
    if (accepted == win::INVALID_SOCKET) {
        ReportSocketError("Accept");
        return win::INVALID_SOCKET;
    }
    // The caller owns the returned handle, which another socket can take through AttachHandle.
    return accepted;
}

void TCustomWSocket::AttachHandle(win::SOCKET handle) {
    // Zero is refused as well as INVALID_SOCKET.
    if (handle == 0 || handle == win::INVALID_SOCKET) {
        win::WSASetLastError(win::WSAEINVAL);
        ReportSocketError("Dup");
        return;
    }
    // An open handle is closed first, without OnSessionClosed and without ResetDefaults, so Proto,
    // Port and Addr stay.
    if (m_state != wsClosed) {
        if (win::closesocket(m_hSocket) == win::SOCKET_ERROR) {
            ReportSocketError("Dup (closesocket)");
            return;
        }
        ChangeState(wsClosed);
    }
    // Nothing of the previous connection may reach this one.
    DeleteBufferedData();
    m_allSent = true;
    m_closeInvoked = false;
    m_hSocket = handle;
    SetLingerOption();
    // Only stream sockets need no delay; for any other type the call is skipped and counts as
    // done.
    const bool noDelaySet = m_type != win::SOCK_STREAM || SetNoDelayOption();
    if (!noDelaySet ||
        win::WSAAsyncSelect(m_hSocket, m_window, WM_ASYNCSELECT, kAttachEvents) == win::SOCKET_ERROR) {
        // The state is still closed, so no close would ever release the handle.
        int error = win::WSAGetLastError();
        win::closesocket(m_hSocket);
        m_hSocket = win::INVALID_SOCKET;
        win::WSASetLastError(error);
        // The function named is the step that failed.
        ReportSocketError(noDelaySet ? "WSAAsyncSelect" : "setsockopt(TCP_NODELAY)");
        return;
    }
    ChangeState(wsConnected);
}

// Close shuts both directions down before closing the handle; CloseNoShutdown only closes it.
void TCustomWSocket::Close() {
    InternalClose(true);
}

void TCustomWSocket::CloseNoShutdown() {
    InternalClose(false);
}

void TCustomWSocket::InternalClose(bool shutdownFirst) {
    // No handle but a state that is not closed: only the state and the defaults are reset.
    if (m_hSocket == win::INVALID_SOCKET) {
        if (m_state != wsClosed) {
            ChangeState(wsClosed);
            ResetDefaults();
        }
        return;
    }
    if (m_state == wsClosed) return;
    if (shutdownFirst) win::shutdown(m_hSocket, win::SD_BOTH);
    // The platform's close never asks to be retried (it has no would-block close), so
    // one call settles it.
    if (win::closesocket(m_hSocket) == win::SOCKET_ERROR) {
        // On failure the handle and the state stay as they were.
        m_lastError = win::WSAGetLastError();
        ReportSocketError("Disconnect (closesocket)");
        return;
    }
    m_hSocket = win::INVALID_SOCKET;
    ChangeState(wsClosed);
    // No OnSessionClosed while the component is being destroyed, and at most one per connection.
    if (!IsDestroying() && OnSessionClosed && !m_closeInvoked) {
        m_closeInvoked = true;
        TriggerSessionClosed(0);
    }
    // Drops queued data and the Port and Addr assignments, and makes the socket TCP again.
    ResetDefaults();
}

void TCustomWSocket::Shutdown(int how) {
    // how is passed on as given; without a handle nothing happens.
    if (m_hSocket != win::INVALID_SOCKET) win::shutdown(m_hSocket, how);
}

void TCustomWSocket::SuspendEvents() {
    // Zero events cancel the notifications, and m_paused also makes ProcessAsyncEvent drop any
    // message already posted.
    m_paused = true;
    win::WSAAsyncSelect(m_hSocket, m_window, 0, 0);
}

void TCustomWSocket::ResumeEvents() {
    m_paused = false;
    // A listener is told of connections, not of data.
    win::WSAAsyncSelect(m_hSocket, m_window, WM_ASYNCSELECT, m_state == wsListening ? kListenEvents : kAttachEvents);
}

// Binds a datagram socket to any local address and a port the system picks (port 0), then reads
// that port back into m_localPort.
void TCustomWSocket::BindLocal() {
    win::sockaddr_in local{};
    local.sin_family = win::AF_INET;
    local.sin_port = 0;
    local.sin_addr.s_addr = win::INADDR_ANY;
    if (win::bind(m_hSocket, reinterpret_cast<win::sockaddr*>(&local), sizeof local) ==
        win::SOCKET_ERROR) {
        RaiseFormattedError(Format("winsock.bind failed, error #%d", win::WSAGetLastError()));
        return;
    }
    int length = sizeof local;
    if (win::getsockname(m_hSocket, reinterpret_cast<win::sockaddr*>(&local), &length) ==
        win::SOCKET_ERROR) {
        RaiseFormattedError(Format("winsock.getsockname failed, error #%d", win::WSAGetLastError()));
        return;
    }
    m_localPort = win::ntohs(local.sin_port);
}

// --- Data -------------------------------------------------------------------------------

int TCustomWSocket::Receive(char* buffer, int size) {
    // Reads from the connected socket; the result is recorded for ReadLoop.
    return CountReceived(win::recv(m_hSocket, buffer, size, 0), size);
}

int TCustomWSocket::ReceiveFrom(char* buffer, int size, win::sockaddr* from, int* fromLength) {
    return CountReceived(win::recvfrom(m_hSocket, buffer, size, 0, from, fromLength), size);
}

// Records the outcome for ReadLoop: a failure's code in m_lastError, received bytes in
// m_readCount, and whether the buffer was filled exactly. For a 4096-byte buffer, 4096 received
// sets m_receiveFilled so the handler is called again; 1000, 0 (end) or -1 does not.
int TCustomWSocket::CountReceived(int result, int size) {
    if (result < 0)
        m_lastError = win::WSAGetLastError();
    else
        m_readCount += result;
    m_receiveFilled = result > 0 && result == size;
    return result;
}

int TCustomWSocket::Send(const char* data, int length) {
    // Only a connected socket sends; WSAENOTCONN gives the report its code.
    if (m_state != wsConnected) {
        win::WSASetLastError(win::WSAENOTCONN);
        ReportSocketError("Send");
        return -1;
    }
    // Cleared before sending; SendQueued sets it again only once the queue and the data have all
    // gone out.
    m_allSent = false;
    // A negative length sends nothing and returns 0. Otherwise the whole length is returned,
    // whether it went out or was queued.
    if (length <= 0) length = 0;
    SendQueued(data, length);
    // Tell the host from the loop, never from inside Send, that the data went out; a
    // socket that the send closed says nothing more.
    if (m_allSent && m_state == wsConnected) PostDataSent();
    return length;
}

int TCustomWSocket::SendText(const std::string& text) {
    return Send(text.data(), static_cast<int>(text.size()));
}

int TCustomWSocket::SendFile(win::HANDLE file, int count) {
    if (m_state != wsConnected) {
        win::WSASetLastError(win::WSAENOTCONN);
        ReportSocketError("SendFile");
        return -1;
    }
    // What was queued before goes first; OnDataSent tells when it has.
    if (!m_allSent || count <= 0) return -1;
    int sent = win::SendFile(m_hSocket, file, count);
    if (sent == win::SOCKET_ERROR) {
        // Errors meaning the connection is gone close the socket; others are reported.
        if (win::WSAGetLastError() != win::WSAEWOULDBLOCK) SendFailed("SendFile");
        return -1;  // on WSAEWOULDBLOCK the next FD_WRITE brings OnDataSent
    }
    // A part of count: the network is full (or the file ended), and FD_WRITE follows
    // when there is room again. All of it: nothing more will come, so it is posted.
    if (sent == count) PostDataSent();
    return sent;
}

// Posts a synthetic FD_WRITE without error for the current handle. ProcessAsyncEvent then finds
// the queue empty and calls OnDataSent from the message loop.
void TCustomWSocket::PostDataSent() {
    win::PostMessage(m_window, WM_ASYNCSELECT, static_cast<win::WPARAM>(m_hSocket),
                     win::WSAMAKESELECTREPLY(win::FD_WRITE, 0));
}

void TCustomWSocket::PutDataInSendBuffer(const char* data, int length) {
    if (length <= 0) return;
    // The tail chunk takes what fits first. With 1000 bytes free in the tail, 5000 bytes put 1000
    // there and 4000 into one new 4000-byte chunk; a smaller rest gets a new chunk of m_bufSize
    // bytes.
    int written = m_bufList.empty() ? 0 : m_bufList.back()->Write(data, length);
    if (written == length) return;
    // The rest takes one chunk of its own, however large, so that the queue stays a few
    // chunks long and goes to the network in one call.
    m_bufList.push_back(std::make_unique<TBuffer>(std::max(m_bufSize, length - written)));
    m_bufList.back()->Write(data + written, length - written);
}

long long TCustomWSocket::QueuedBytes() const {
    // O(chunks): the queue is a few chunks, or one per 1514 bytes of small sends.
    long long queued = 0;
    for (const auto& chunk : m_bufList) queued += chunk->WrCount() - chunk->RdCount();
    return queued;
}

void TCustomWSocket::DeleteBufferedData() {
    // Frees every chunk; unsent data is lost.
    m_bufList.clear();
}

// Takes sent bytes off the front of the queue and returns what is left of count, which is the part
// that came from the caller's data. With queued chunks of 200 and 100 bytes and 450 sent, both
// chunks go and 150 is returned.
int TCustomWSocket::RemoveSent(int count) {
    while (count > 0 && !m_bufList.empty()) {
        TBuffer& chunk = *m_bufList.front();
        count -= chunk.Remove(count);
        // A chunk is freed once sent: the queue holds nothing while nothing waits.
        if (chunk.WrCount() != 0) break;
        m_bufList.pop_front();
    }
    return count;
}

void TCustomWSocket::SendFailed(const char* functionName) {
    int error = win::WSAGetLastError();
    // These errors mean the socket or the connection is gone: it is closed, with OnSessionClosed,
    // instead of being reported.
    if (error == win::WSAEINVAL || error == win::WSAENOTSOCK || error == win::WSAECONNRESET ||
        error == win::WSAENOTCONN)
        Close();
    else
        ReportSocketError(functionName);
}

void TCustomWSocket::TryToSend() {
    // Sends only what is queued; FD_WRITE uses it.
    SendQueued(nullptr, 0);
}

void TCustomWSocket::SendQueued(const char* data, int length) {
    // Without a handle nothing is sent or queued.
    if (m_hSocket == win::INVALID_SOCKET) return;
    // Datagrams go through the queue and leave one chunk per sendto.
    if (m_type == win::SOCK_DGRAM) {
        PutDataInSendBuffer(data, length);
        SendDatagrams();
        return;
    }
    // Everything queued and then the caller's data, in one call, as far as the network
    // takes it: only what it leaves of the caller's data is copied into the queue.
    while (!m_bufList.empty() || length > 0) {
        win::WSABUF buffers[win::kMaxSendBuffers];
        win::DWORD count = 0;
        long long total = 0;
        for (const auto& chunk : m_bufList) {
            // At most kMaxSendBuffers buffers per call; further chunks wait for the next round of
            // the loop.
            if (count == win::kMaxSendBuffers) break;
            int unsent = 0;
            const char* bytes = chunk->Peek(unsent);
            buffers[count++] = {static_cast<win::u_long>(unsent), const_cast<char*>(bytes)};
            total += unsent;
        }
        // The caller's data joins only when every chunk is in this call and a buffer slot is left,
        // so it never overtakes queued bytes.
        const bool withData = length > 0 && count == m_bufList.size() && count < win::kMaxSendBuffers;
        if (withData) {
            buffers[count++] = {static_cast<win::u_long>(length), const_cast<char*>(data)};
            total += length;
        }
        win::DWORD sent = 0;
        if (win::WSASend(m_hSocket, buffers, count, &sent, static_cast<win::DWORD>(m_sendFlags)) ==
            win::SOCKET_ERROR) {
            if (win::WSAGetLastError() != win::WSAEWOULDBLOCK) {
                SendFailed("TryToSend failed");
                return;
            }
            // Would-block counts as nothing sent, so the caller's data is queued below.
            sent = 0;  // the next FD_WRITE resumes
        }
        // Sent bytes beyond the queue came from the caller's data. With 100 queued, 500 given and
        // 350 sent, the queue empties and the data moves on by 250.
        const int ofData = RemoveSent(static_cast<int>(sent));
        if (withData) {
            data += ofData;
            length -= ofData;
        }
        // A short send means the network is full. The rest of the caller's data (250 in the
        // example) is queued, and m_allSent stays false until an FD_WRITE empties the queue.
        if (static_cast<long long>(sent) < total) {
            PutDataInSendBuffer(data, length);
            return;
        }
    }
    // Reached only when the queue and the data are both gone.
    m_allSent = true;
}

void TCustomWSocket::SendDatagrams() {
    while (!m_bufList.empty()) {
        int unsent = 0;
        const char* data = m_bufList.front()->Peek(unsent);
        // The front chunk's unsent bytes go to m_sin as one datagram.
        int sent = win::sendto(m_hSocket, data, unsent, m_sendFlags,
                               reinterpret_cast<const win::sockaddr*>(&m_sin), sizeof m_sin);
        if (sent < 0) {
            if (win::WSAGetLastError() != win::WSAEWOULDBLOCK) SendFailed("TryToSend failed");
            return;  // on WSAEWOULDBLOCK the next FD_WRITE resumes
        }
        // Nothing sent: stop and wait for the next FD_WRITE.
        if (sent == 0) return;
        RemoveSent(sent);
    }
    m_allSent = true;
}

// Bytes the socket holds ready to read, from FIONREAD; -1 when the query fails and OnError handled
// the report.
int TCustomWSocket::RcvdCount() {
    win::u_long waiting = 0;
    if (win::ioctlsocket(m_hSocket, win::FIONREAD, &waiting) == win::SOCKET_ERROR) {
        ReportSocketError("ioctlSocket");
        return -1;
    }
    return static_cast<int>(waiting);
}

TSocketSendFlags TCustomWSocket::SendFlags() const {
    // Maps the stored flags back; any other value raises even with an OnError handler.
    if (m_sendFlags == 0) return wsSendNormal;
    if (m_sendFlags == win::MSG_OOB) return wsSendUrgent;
    throw ESocketException("Invalid internal SendFlags");
}

void TCustomWSocket::SetSendFlags(TSocketSendFlags flags) {
    switch (flags) {
        case wsSendNormal: m_sendFlags = 0; break;
        case wsSendUrgent: m_sendFlags = win::MSG_OOB; break;
        // An unknown value leaves the flags as they were.
        default: RaiseError("Invalid SendFlags");
    }
}

// --- Addresses --------------------------------------------------------------------------

std::string TCustomWSocket::PeerAddressText() {
    // Returns the text "error" both when not connected and when the query fails; otherwise the
    // dotted IPv4 address.
    if (m_state != wsConnected) return "error";
    win::sockaddr_in peer{};
    int length = sizeof peer;
    if (win::getpeername(m_hSocket, reinterpret_cast<win::sockaddr*>(&peer), &length) ==
        win::SOCKET_ERROR) {
        ReportSocketError("GetPeerName");
        return "error";
    }
    return win::inet_ntoa(peer.sin_addr);
}

int TCustomWSocket::GetPeerAddr(win::sockaddr* address, int* length) {
    // -1 when not connected; otherwise getpeername's own result (0 or SOCKET_ERROR).
    if (m_state != wsConnected) return -1;
    return win::getpeername(m_hSocket, address, length);
}

std::string TCustomWSocket::LocalPortText() {
    // Only states with a bound local address have a port; "error" otherwise or on failure.
    if (m_state != wsBound && m_state != wsConnected && m_state != wsListening) return "error";
    win::sockaddr_in local{};
    int length = sizeof local;
    if (win::getsockname(m_hSocket, reinterpret_cast<win::sockaddr*>(&local), &length) ==
        win::SOCKET_ERROR)
        return "error";
    return std::to_string(win::ntohs(local.sin_port));
}

int TCustomWSocket::LocalAddress(win::sockaddr* address, int* length) {
    // No state check here, unlike LocalPortText.
    return win::getsockname(m_hSocket, address, length);
}

// --- Property setters -------------------------------------------------------------------

bool TCustomWSocket::ResolveProto(const std::string& text) {
    // A leading digit selects a number ("6" and "17x" read as 6 and 17). Anything else is looked
    // up by name, for which WinSock must be started, even at design time. Protocol 17 (UDP) gives
    // a datagram socket, every other protocol a stream socket.
    std::string trimmed = Trim(text);
    if (StartsWithDigit(trimmed)) {
        long long number = LeadingNumber(trimmed);
        if (number > 255) return false;  // protocol numbers are one byte
        m_proto = static_cast<int>(number);
    } else {
        StartWinSock();
        win::protoent* entry = win::getprotobyname(trimmed.c_str());
        if (!entry) return false;
        m_proto = entry->p_proto;
    }
    m_type = m_proto == win::IPPROTO_UDP ? win::SOCK_DGRAM : win::SOCK_STREAM;
    return true;
}

void TCustomWSocket::SetProto(const std::string& proto) {
    // Text equal to the assigned one is skipped. After a close Proto is still assigned as "tcp",
    // so setting "tcp" again is skipped too.
    if (m_protoAssigned && proto == m_protoStr) return;
    m_protoStr = proto;
    // At design time a change is taken in any state; at run time only while closed.
    if (!IsDesigning() && m_state != wsClosed) {
        RaiseError("Cannot change Proto if not closed");
        return;
    }
    // A failed conversion leaves the protocol unassigned, so Connect and Listen refuse until a
    // valid one is set.
    m_protoAssigned = ResolveProto(proto);
    if (!m_protoAssigned) RaiseError("SetProto: Cannot convert protocol '" + proto + "'");
}

void TCustomWSocket::SetPort(const std::string& port) {
    if (m_portAssigned && port == m_portStr) return;
    m_portStr = port;
    if (!IsDesigning() && m_state != wsClosed) {
        RaiseError("Cannot change Port if not closed");
        return;
    }
    // Assumed good, and cleared again below when no conversion succeeds.
    m_portAssigned = true;
    std::string trimmed = Trim(port);
    if (StartsWithDigit(trimmed)) {
        long long number = LeadingNumber(trimmed);
        // A number past the port range is an error, not a port it happens to wrap to.
        if (number <= 0xFFFF) {
            // Stored in network byte order.
            m_sin.sin_port = win::htons(static_cast<win::u_short>(number));
            return;
        }
    } else {
        StartWinSock();
        // A service name is looked up for the current protocol text ("ftp" with "tcp" gives 21);
        // the entry's port is already in network order.
        win::servent* entry = win::getservbyname(trimmed.c_str(),
                                                 m_protoStr.empty() ? nullptr : m_protoStr.c_str());
        if (entry) {
            m_sin.sin_port = static_cast<win::u_short>(entry->s_port);
            return;
        }
    }
    // Reached by a number above 65535 (such as "70000") or by an unknown name.
    m_portAssigned = false;
    RaiseError("SetPort: Cannot convert port '" + port + "'");
}

void TCustomWSocket::SetAddr(const std::string& addr) {
    if (m_addrAssigned && addr == m_addrStr) return;
    m_addrStr = addr;
    if (!IsDesigning() && m_state != wsClosed) {
        RaiseError("Cannot change Addr if not closed");
        return;
    }
    // Cleared first, so a failed conversion leaves no address assigned.
    m_addrAssigned = false;
    std::string trimmed = Trim(addr);
    win::u_long address = win::inet_addr(trimmed.c_str());
    // inet_addr returns INADDR_NONE both for text that is not a dotted address and for the
    // broadcast address, so that literal is kept as is; anything else is resolved as a host name.
    if (address == win::INADDR_NONE && trimmed != "255.255.255.255") {
        StartWinSock();
        win::hostent* host = win::gethostbyname(trimmed.c_str());
        // No host, or a host with no address, raises directly, whether or not OnError is set.
        if (!host || !host->h_addr_list[0])
            throw ESocketException("SetAddr: Cannot convert host address '" + addr + "'");
        // Takes the host's first address, in network order like inet_addr's result.
        std::memcpy(&address, host->h_addr_list[0], sizeof address);
    }
    m_sin.sin_addr.s_addr = address;
    m_addrAssigned = true;
}

// --- Time values ------------------------------------------------------------------------

bool TCustomWSocket::TimerIsSet(const win::timeval& tv) const {
    // Set when either field is non-zero.
    return tv.tv_sec != 0 || tv.tv_usec != 0;
}

void TCustomWSocket::TimerClear(win::timeval& tv) const {
    tv.tv_sec = 0;
    tv.tv_usec = 0;
}

bool TCustomWSocket::TimerCmp(const win::timeval& a, const win::timeval& b, bool equal) const {
    // Tests only equality: equal true asks whether the times match, false whether they differ.
    bool same = a.tv_sec == b.tv_sec && a.tv_usec == b.tv_usec;
    return same == equal;
}
