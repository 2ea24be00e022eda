/*
 * Implements TblSocket's blocking dialogue over the sockets library bound at run time. Open
 * resolves the local name, the host and the port, and creates the socket. ConnectSocket then asks
 * for window notices and connects, after which ReadLine, ReadReply, SendLine and SendStream carry
 * the dialogue. The window's handler only sets flags, and each WaitFor pumps messages until a
 * flag, the cancel flag, an error or the countdown ends the wait. Failures leave through
 * SocketError, TimedOut or Canceled, which report OnError and then throw.
 */
#include "mail/agsocket.h"

#include <cmath>
#include <cstring>

#include "mail/MailLimits.h"
#include "mail/MailHost.h"
#include "mail/MailStrings.h"
#include "mail/blRasCmp.h"
#include "ui/SysUtils.h"

TblSocket::TblSocket(TComponent* owner)
    : TComponent(owner),
      m_window(std::make_unique<TMailWindow>(
          [this](win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
              return HandleMessage(message, wParam, lParam);
          })),
      m_lookupBuffer(static_cast<std::size_t>(kHostEntryBuffer)) {}

TblSocket::~TblSocket() {
    // Nothing may escape a destructor: the library may be unloaded by now, and the
    // socket is closed without the closing events, whose handlers may be gone.
    try {
        CancelPendingRequest();
        if (Connected()) Winsock().closesocket(m_socket);
    } catch (const Exception&) {
    }
    m_socket = win::INVALID_SOCKET;
    // Calls WSACleanup once for each successful WSAStartup that Open counted.
    for (; m_startupCount > 0; --m_startupCount) {
        try {
            Winsock().WSACleanup();
        } catch (const Exception&) {
        }
    }
    SetWinsockLoaded(false);
    m_counter.Stop();
}

TblWinsock& TblSocket::Winsock() const {
    return TblWinsock::Instance();
}

bool TblSocket::WinsockLoaded() const {
    return Winsock().Loaded();
}

void TblSocket::SetWinsockLoaded(bool loaded) {
    // Keeps each Load this component makes matched by exactly one Unload from it; setting the same
    // value again does nothing.
    if (loaded == m_holdsWinsock) return;
    if (loaded) Winsock().Load();
    else Winsock().Unload();
    m_holdsWinsock = loaded;
}

void TblSocket::SetRAS(TblRas* ras) {
    if (m_ras == ras) return;
    if (m_ras) RemoveFreeNotification(m_ras);
    m_ras = ras;
    // Asks to be told when the RAS component is destroyed, so Notification can clear the pointer
    // before it dangles.
    if (m_ras) FreeNotification(m_ras);
}

void TblSocket::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == m_ras) m_ras = nullptr;
}

bool TblSocket::HandleMessage(win::UINT message, win::WPARAM, win::LPARAM lParam) {
    switch (message) {
        case WM_HOSTLOOKUP:
        case WM_SERVICELOOKUP:
            // A look-up notice only marks its look-up done and records its error; ResolveHost or
            // ResolvePort reads the result after the wait.
            if (message == WM_HOSTLOOKUP) m_hostLookupDone = true;
            else m_serviceLookupDone = true;
            m_errorCode = TblWinsock::AsyncError(lParam);
            m_errorFlag = m_errorCode != 0;
            return true;
        case WM_SOCKETEVENT:
            m_errorCode = TblWinsock::AsyncError(lParam);
            m_errorFlag = m_errorCode != 0;
            // An event carrying an error sets no event flag, so only the error flag can end a wait
            // that watches errors.
            if (m_errorCode == 0) {
                switch (TblWinsock::AsyncEvent(lParam)) {
                    case win::FD_READ: m_readEvent = true; break;
                    case win::FD_WRITE: m_writeEvent = true; break;
                    case win::FD_CONNECT: m_connectEvent = true; break;
                    case win::FD_CLOSE: m_closeEvent = true; break;
                }
            }
            return true;
    }
    return false;
}

template <typename Done>
void TblSocket::WaitFor(Done done, bool watchErrors) {
    m_counter.Start();
    auto over = [&] {
        return done() || m_cancelFlag || m_counter.Expired() || (watchErrors && m_errorFlag);
    };
    while (!over()) {
        MailProcessMessages();
        // Sleeps only when the condition still holds after the pump, so a flag set by the pump is
        // not followed by a wait for another message.
        if (!over()) MailWaitMessage();
    }
    m_counter.Stop();
}

// Clears what the last operation left behind; a flag still set, such as the read event or the
// cancel flag, would end the next wait at once.
void TblSocket::ResetState() {
    m_cancelFlag = false;
    m_counter.SetExpired(false);
    m_pendingRequest = 0;
    m_errorFlag = false;
    m_hostLookupDone = false;
    m_serviceLookupDone = false;
    m_connectEvent = false;
    m_readEvent = false;
    m_writeEvent = false;
    m_closeEvent = false;
}

int TblSocket::ReplyCode(const std::string& line) {
    // The number of the first three characters, however many of them there are ("25"
    // gives 25).
    return StrToIntDef(line.substr(0, 3), -1);
}

std::string TblSocket::HostPart() const {
    return m_server.substr(0, m_server.find(':'));
}

void TblSocket::Open() {
    // Order matters: dial first, let OnOpen adjust the settings, and only then check Server and
    // resolve the names.
    if (m_ras) m_ras->Dial();
    if (OnOpen) OnOpen(this);
    if (m_server.empty()) SocketError(sServerRequired);
    // The startup count rises only on success, so the destructor cleans up only the starts that
    // succeeded.
    if (Winsock().WSAStartup(0x0101, &m_wsaData) != 0) SocketError(sInvalidWinsockVersion);
    else ++m_startupCount;
    ResolveLocalName();
    ResolveHost();
    ResolvePort();
    CreateSocket();
}

void TblSocket::Close() {
    if (Connected()) {
        if (OnClosing) OnClosing(this);
        Winsock().closesocket(m_socket);
        m_socket = win::INVALID_SOCKET;
        if (OnClosed) OnClosed(this);
    }
    // The RAS connection is cancelled even when no socket was open.
    if (m_ras) m_ras->Cancel();
}

void TblSocket::CancelPendingRequest() {
    if (m_pendingRequest != 0) Winsock().WSACancelAsyncRequest(m_pendingRequest);
    m_pendingRequest = 0;
}

void TblSocket::Cancel() {
    // Set before anything else, so a wait running below this call, in an event handler, ends when
    // control returns to it and then throws ECanceledError.
    m_cancelFlag = true;
    if (OnCancel) OnCancel(this);
    CancelPendingRequest();
    Close();
}

void TblSocket::ResolveLocalName() {
    char name[256];
    // Falls back to the server's host name when the local name cannot be read.
    if (Winsock().gethostname(name, sizeof name) == win::SOCKET_ERROR) m_localName = HostPart();
    else m_localName = name;
}

void TblSocket::ResolveHost() {
    std::string host = HostPart();
    win::u_long address = Winsock().inet_addr(host.c_str());
    // A dotted address needs no look-up and is used as given.
    if (address != win::INADDR_NONE) {
        m_address = address;
        m_remoteAddress = host;
        return;
    }
    m_hostLookupDone = false;
    m_pendingRequest = Winsock().WSAAsyncGetHostByName(m_window->Handle(), WM_HOSTLOOKUP, host.c_str(),
                                                       m_lookupBuffer.data(), kHostEntryBuffer);
    // A look-up that cannot start would never be answered: report why at once.
    if (m_pendingRequest == 0) {
        int error = Winsock().WSAGetLastError();
        SocketError(error != 0 ? error : sErrorResolvingHost);
    }
    WaitFor([this] { return m_hostLookupDone; }, false);
    m_pendingRequest = 0;
    if (m_errorFlag) SocketError(m_errorCode);
    if (m_counter.Expired()) TimedOut();
    if (m_cancelFlag) Canceled();
    MailProcessMessages();
    win::hostent entry;
    // The look-up writes a hostent into the buffer; the record is copied out rather than read
    // through a cast pointer.
    std::memcpy(&entry, m_lookupBuffer.data(), sizeof entry);
    const unsigned char* first =
        entry.h_addr_list && entry.h_addr_list[0]
            ? reinterpret_cast<const unsigned char*>(entry.h_addr_list[0]) : nullptr;
    if (!first) SocketError(sErrorResolvingHost);
    m_remoteAddress = Format("%u.%u.%u.%u", first[0], first[1], first[2], first[3]);
    m_address = Winsock().inet_addr(m_remoteAddress.c_str());
    if (m_address == win::INADDR_NONE) SocketError(sErrorResolvingHost);
}

void TblSocket::ResolvePort() {
    std::size_t colon = m_server.find(':');
    if (colon != std::string::npos) {
        std::string text = m_server.substr(colon + 1);
        // Only 1 to 5 digits count as a port, and the value must be 1 to 65535; "host:0",
        // "host:99999" or "host:smtp" go to the service look-up instead.
        bool digits = !text.empty() && text.size() <= 5 &&
                      text.find_first_not_of("0123456789") == std::string::npos;
        if (digits) {
            long port = std::stol(text);
            if (port > 0 && port <= 0xFFFF) {
                m_port = static_cast<win::WORD>(port);
                return;
            }
        }
    }
    if (m_serviceName.empty()) SocketError(sServiceNameRequired);
    if (m_cancelFlag) Canceled();
    std::vector<char> buffer(static_cast<std::size_t>(kServiceEntryBuffer));
    m_serviceLookupDone = false;
    m_pendingRequest = Winsock().WSAAsyncGetServByName(m_window->Handle(), WM_SERVICELOOKUP,
                                                       m_serviceName.c_str(), "tcp",
                                                       buffer.data(), kServiceEntryBuffer);
    if (m_pendingRequest != 0) {
        // A cancel or time-out during this wait also falls through to the default port; the cancel
        // flag stays set for the next check.
        WaitFor([this] { return m_serviceLookupDone; }, false);
        m_pendingRequest = 0;
        if (m_serviceLookupDone && !m_errorFlag && !m_counter.Expired()) {
            if (m_cancelFlag) Canceled();
            win::servent entry;
            std::memcpy(&entry, buffer.data(), sizeof entry);
            // The service entry's port is in network order.
            m_port = win::ntohs(static_cast<win::u_short>(entry.s_port));
            return;
        }
        // A failed look-up is not an error of the connection: the default port serves.
        m_errorFlag = false;
    }
    m_port = m_defaultPort;
}

void TblSocket::CreateSocket() {
    m_socket = Winsock().socket(win::AF_INET, win::SOCK_STREAM, 0);
    // INVALID_SOCKET is returned here too when this throws.
    if (m_socket == win::INVALID_SOCKET) SocketError(Winsock().WSAGetLastError());
    // Each line of the dialogue leaves at once, not once the server has acknowledged the
    // one before (which it delays): coalescing cost every turn tens of milliseconds.
    int on = 1;
    if (Winsock().setsockopt(m_socket, win::IPPROTO_TCP, win::TCP_NODELAY, reinterpret_cast<const char*>(&on),
                             sizeof on) == win::SOCKET_ERROR) {
        // The error is read before Close, whose calls and handlers could replace the last error.
        int error = Winsock().WSAGetLastError();
        Close();
        SocketError(error);
    }
}

void TblSocket::ConnectSocket() {
    if (m_cancelFlag) Canceled();
    win::sockaddr_in address{};
    address.sin_family = win::AF_INET;
    address.sin_port = Winsock().htons(m_port);
    address.sin_addr.s_addr = m_address;
    // Notices are requested before connecting, so the FD_CONNECT notice cannot be missed. This
    // also makes the socket non-blocking, so connect reports WSAEWOULDBLOCK while the connection
    // is still under way.
    if (Winsock().WSAAsyncSelect(m_socket, m_window->Handle(), WM_SOCKETEVENT,
                                 win::FD_READ | win::FD_WRITE | win::FD_CONNECT | win::FD_CLOSE) ==
        win::SOCKET_ERROR)
        SocketError(Winsock().WSAGetLastError());
    if (Winsock().connect(m_socket, reinterpret_cast<const win::sockaddr*>(&address), sizeof address) ==
        win::SOCKET_ERROR) {
        int error = Winsock().WSAGetLastError();
        if (error != win::WSAEWOULDBLOCK) SocketError(error);
    }
    // An error notice ends the wait too: a refused connection is reported at once as
    // refused, not as a time-out once the countdown has run out.
    WaitFor([this] { return m_connectEvent; }, true);
    if (m_cancelFlag) Canceled();
    if (m_counter.Expired()) TimedOut();
    // An error with no connect event means the attempt failed; the socket is closed before the
    // error is raised.
    if (m_errorFlag && !m_connectEvent) {
        int error = m_errorCode;
        Close();
        SocketError(error);
    }
}

int TblSocket::ReadLine(std::string& line) {
    if (!Connected()) SocketError(sConnectFirst);
    // Waits for the first FD_READ, then restarts the countdown so the line itself gets the full
    // time.
    WaitFor([this] { return m_readEvent; }, true);
    if (m_cancelFlag) Canceled();
    if (m_counter.Expired()) TimedOut();
    if (m_errorFlag) SocketError(m_errorCode);
    m_counter.Start();
    // Cleared so the next call waits for a fresh FD_READ notice.
    m_readEvent = false;
    MailProcessMessages();

    std::string buffer;
    line.clear();
    bool complete = false;
    // One byte at a time, so that nothing after the line is taken from the socket: the
    // next line stays there for the next call.
    while (!complete && !m_cancelFlag && !m_counter.Expired()) {
        MailProcessMessages();
        // A Cancel or an error handler run by the pump may already have closed the socket.
        if (!Connected()) break;
        char byte;
        int got = Winsock().recv(m_socket, &byte, 1, 0);
        if (got == win::SOCKET_ERROR) {
            int error = Winsock().WSAGetLastError();
            if (error != win::WSAEWOULDBLOCK) {
                if (!m_cancelFlag) SocketError(error);
                break;
            }
            MailWaitMessage();  // nothing there yet: FD_READ comes with the next bytes
            continue;
        }
        if (got == 0) {
            m_closeEvent = true;  // the peer closed the connection
            break;
        }
        buffer += byte;
        complete = byte == '\n';
        // A line that reaches kMaxReplyLine bytes without a line feed is treated as an invalid
        // reply.
        if (!complete && buffer.size() >= kMaxReplyLine) {
            m_counter.Stop();
            SocketError(sInvalidReply);
        }
    }
    m_counter.Stop();
    int result = -1;
    if (complete) {
        while (!buffer.empty() && (buffer.back() == '\r' || buffer.back() == '\n')) buffer.pop_back();
        line = buffer;
        result = ReplyCode(line);
    }
    if (m_counter.Expired()) TimedOut();
    if (m_cancelFlag) Canceled();
    return result;
}

int TblSocket::ReadReply() {
    int code = ReadLine(m_lastReply);
    // A dash at index 3 marks a multi-line reply, as in "250-SIZE"; reading ends at the line with
    // the same code and a space there, as in "250 OK", or when the peer closes.
    if (code > 0 && m_lastReply.find('-') == 3) {
        // Each line replaces the last one, so a reply that the peer cuts off before its
        // final line leaves LastReply empty.
        while (!m_closeEvent) {
            int next = ReadLine(m_lastReply);
            if (next == code && m_lastReply.find(' ') == 3) break;
        }
    }
    return code;
}

void TblSocket::SendBytes(const char* data, std::size_t length, bool restartOnProgress) {
    std::size_t sent = 0;
    while (sent < length && !m_counter.Expired() && !m_cancelFlag) {
        MailProcessMessages();
        if (!Connected()) break;
        // send may take only part of the data; the loop resends the remainder.
        int count = Winsock().send(m_socket, data + sent, static_cast<int>(length - sent), 0);
        if (count == win::SOCKET_ERROR) {
            int error = Winsock().WSAGetLastError();
            if (error != win::WSAEWOULDBLOCK) {
                if (!m_cancelFlag) SocketError(error);
                break;
            }
            MailWaitMessage();  // the network takes no more now: FD_WRITE says when
            continue;
        }
        sent += static_cast<std::size_t>(count);
        // A stall, not the whole transfer, is bounded by the time-out.
        if (restartOnProgress && count > 0) m_counter.Start();
        MailProcessMessages();
    }
}

void TblSocket::SendLine(const std::string& text) {
    if (!Connected()) SocketError(sConnectFirst);
    std::string data = text + "\r\n";
    // For a line the countdown bounds the whole send, because progress does not restart it.
    m_counter.Start();
    SendBytes(data.data(), data.size(), false);
    m_counter.Stop();
    if (m_counter.Expired()) TimedOut();
    if (m_cancelFlag) Canceled();
}

void TblSocket::SendStream(TStream& stream) {
    stream.SetPosition(0);
    std::int64_t size = stream.Size();
    std::vector<char> chunk(kSendChunk);
    bool last = false;
    while (!last && !m_counter.Expired() && !m_cancelFlag) {
        std::size_t got = stream.Read(chunk.data(), kSendChunk);
        m_counter.Start();
        SendBytes(chunk.data(), got, true);
        m_counter.Stop();
        // A short read marks the last chunk. A size that is an exact multiple of kSendChunk ends
        // with a zero-byte read, whose empty send does nothing.
        last = got < kSendChunk;
        std::int64_t position = stream.Position();
        // Percentage of the stream sent so far, rounded: 500 of 1000 bytes gives 50. An empty
        // stream reports 100.
        int perc = size > 0 ? static_cast<int>(std::lround(static_cast<double>(position) * 100.0 /
                                                            static_cast<double>(size)))
                            : 100;
        if (OnProgress) OnProgress(this, perc, static_cast<int>(position));
    }
    if (m_counter.Expired()) TimedOut();
    if (m_cancelFlag) Canceled();
    // A final call with zeros tells the handler the transfer is over.
    if (OnProgress) OnProgress(this, 0, 0);
}

void TblSocket::SocketError(int code) {
    if (code == 0) return;
    m_counter.Stop();
    std::string msg = LoadMailString(code);
    // Codes with no text in the table are shown by number, as "Error #10061".
    if (msg.empty()) msg = "Error #" + std::to_string(code);
    if (OnError) OnError(this, msg);
    // After a reset the socket is closed, so Connected turns false before the throw.
    if (code == win::WSAECONNRESET) Close();
    throw ESocketError(msg);
}

void TblSocket::TimedOut() {
    m_counter.Stop();
    std::string msg = LoadMailString(sTimedOut);
    if (OnError) OnError(this, msg);
    CancelPendingRequest();
    // Cancels any pending look-up or blocking call before closing, so neither can answer later.
    if (Winsock().WSAIsBlocking()) Winsock().WSACancelBlockingCall();
    Close();
    throw ETimedOutError(LoadMailString(sTimedOut));
}

void TblSocket::Canceled() {
    m_counter.Stop();
    std::string msg = LoadMailString(sCanceled);
    if (OnError) OnError(this, msg);
    // Unlike TimedOut this does not close the socket; Cancel has already closed it.
    throw ECanceledError(LoadMailString(sCanceled));
}
