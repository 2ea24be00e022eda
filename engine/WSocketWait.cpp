// The socket's name look-up and its blocking operations: the waits that keep the
// message loop running while a host waits for a state, a line, a drained queue or
// the peer's close. A socket that serves the queue itself (MultiThreaded) waits on the
// platform loop here; any other waits through its WaitCtrl, which runs the
// application's loop (the GUI's, when there is one) where the engine cannot.
#include <cstring>

#include "engine/FtpLimits.h"
#include "engine/WSocket.h"
#include "platform/Messages.h"

namespace {

constexpr int kMaxLineLength = 253;  // longer lines are cut (OnLineTooLong)
constexpr win::UINT_PTR kWakeTimer = 1;

// Serves the queue once: everything ready now or, when nothing is, what comes next.
void ServeQueueOnce() {
    win::MSG msg;
    bool served = false;
    while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
        win::DispatchMessage(&msg);
        served = true;
    }
    if (served) return;
    win::WaitMessage();
    while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
}

}  // namespace

// --- Name look-up -----------------------------------------------------------------------

void TCustomWSocket::StartDnsLookup(const std::string& hostName) {
    if (hostName.empty()) {
        RaiseError("DNS lookup: invalid host name.");
        TriggerDnsLookupDone(win::WSAEINVAL);
        return;
    }
    if (m_dnsLookupHandle) {
        win::WSACancelAsyncRequest(m_dnsLookupHandle);
        m_dnsLookupHandle = 0;
    }
    m_dnsResult.clear();
    m_dnsResultList.Clear();
    win::u_long address = win::inet_addr(hostName.c_str());
    if (address != win::INADDR_NONE || hostName == "255.255.255.255") {
        m_dnsResult = win::inet_ntoa(win::in_addr{address});
        m_dnsResultList.Add(m_dnsResult);
        TriggerDnsLookupDone(0);
        return;
    }
    // Made for the first look-up, not for every socket: most never look a name up.
    if (!m_dnsLookupBuffer) m_dnsLookupBuffer.reset(new char[kDnsBufferSize]);
    m_dnsLookupHandle = win::WSAAsyncGetHostByName(m_window, WM_ASYNCGETHOSTBYNAME, hostName.c_str(),
                                                   m_dnsLookupBuffer.get(), kDnsBufferSize);
    if (!m_dnsLookupHandle)
        RaiseFormattedError(Format("%s: can't start DNS lookup, error #%d", hostName.c_str(),
                                   win::WSAGetLastError()));
}

void TCustomWSocket::AbortDnsLookup() {
    if (!m_dnsLookupHandle) return;
    win::HANDLE handle = m_dnsLookupHandle;
    m_dnsLookupHandle = 0;
    if (win::WSACancelAsyncRequest(handle) == win::SOCKET_ERROR) {
        ReportSocketError("WSACancelAsyncRequest");
        return;
    }
    if (!IsDestroying()) TriggerDnsLookupDone(win::WSAEINTR);
}

void TCustomWSocket::ProcessDnsReply(win::WPARAM wParam, win::LPARAM lParam) {
    if (m_dnsLookupHandle == 0 || static_cast<win::HANDLE>(wParam) != m_dnsLookupHandle) return;
    m_dnsLookupHandle = 0;
    win::WORD error = win::WSAGETASYNCERROR(lParam);
    if (error == 0) {
        auto* host = reinterpret_cast<win::hostent*>(m_dnsLookupBuffer.get());
        for (char** entry = host->h_addr_list; *entry; ++entry) {
            win::u_long address;
            std::memcpy(&address, *entry, sizeof address);
            m_dnsResultList.Add(win::inet_ntoa(win::in_addr{address}));
        }
        if (m_dnsResultList.Count() > 0) m_dnsResult = m_dnsResultList.Strings(0);
    }
    TriggerDnsLookupDone(error);
}

// --- Blocking operations ----------------------------------------------------------------

void TCustomWSocket::StopWaitCtrl() {
    if (!m_multiThreaded && m_waitCtrl) m_waitCtrl->Stop();
}

void TCustomWSocket::StopWaitOnState(TSocketState newState) {
    if (m_waitState == wsInvalidState) return;
    if (newState == m_waitState || (m_waitState == wsConnected && newState == wsClosed)) StopWaitCtrl();
}

void TCustomWSocket::EndLineRead() {
    m_lineMode = false;
    StopWaitCtrl();
}

bool TCustomWSocket::WaitModalFor(int timeout, const std::function<bool()>& done) {
    if (m_multiThreaded) {
        // The socket serves the queue itself; a timer on its window bounds each wait.
        const win::DWORD start = win::GetTickCount();
        const win::DWORD limit = static_cast<win::DWORD>(timeout) * 1000u;
        win::SetTimer(m_window, kWakeTimer, 100, nullptr);
        while (!done() && win::GetTickCount() - start < limit) ServeQueueOnce();
        win::KillTimer(m_window, kWakeTimer);
        return true;
    }
    if (!m_waitCtrl) {
        win::WSASetLastError(win::WSANO_DATA);
        ReportSocketError("TWSocket.Wait");
        return false;
    }
    m_waitCtrl->ShowCountdown(timeout);
    m_waitCtrl->WaitModal();
    m_waitCtrl->HideCountdown();
    return true;
}

bool TCustomWSocket::WaitForState(int timeout, TSocketState state) {
    if (m_state == state) return false;
    m_waitState = state;
    bool waited = WaitModalFor(timeout, [this, state] { return m_state == state; });
    m_waitState = wsInvalidState;
    return waited && m_state == state;
}

void TCustomWSocket::ReadLineStep() {
    if (m_hSocket == win::INVALID_SOCKET) {
        EndLineRead();
        return;
    }
    while (m_lineMode && m_state == wsConnected) {
        win::u_long waiting = 0;
        if (win::ioctlsocket(m_hSocket, win::FIONREAD, &waiting) == win::SOCKET_ERROR) {
            m_lineMode = false;
            ReportSocketError("ioctlSocket");
            return;
        }
        if (waiting == 0) return;
        char c;
        int got = win::recv(m_hSocket, &c, 1, 0);
        if (got < 0) {
            int error = win::WSAGetLastError();
            if (error == win::WSAEWOULDBLOCK) continue;
            m_lastError = error;
            if (error == win::WSAECONNRESET) {
                EndLineRead();
                Close();
                return;
            }
            ReportSocketError("ReadLine");
            return;
        }
        if (got == 0) {
            EndLineRead();
            Close();
            return;
        }
        ++m_readCount;
        if (c == '\r') continue;
        bool tooLong = c != '\n' && static_cast<int>(m_lineBuffer.size()) >= kMaxLineLength;
        if (c == '\n' || tooLong) {
            EndLineRead();
            if (tooLong && OnLineTooLong) OnLineTooLong(this);
            return;
        }
        m_lineBuffer += c;
    }
}

void TCustomWSocket::ReadLineBlocking(int timeout, std::string& line) {
    if (!m_multiThreaded && !m_waitCtrl) {
        RaiseError("No wait object assigned");
        return;
    }
    m_lineMode = true;
    m_lineBuffer.clear();
    ReadLineStep();
    // A wait that ran out leaves the line as far as it came.
    if (m_lineMode && WaitModalFor(timeout, [this] { return !m_lineMode; })) m_lineMode = false;
    line = m_lineBuffer;
}

void TCustomWSocket::FlushBlocking() {
    auto pending = [this] { return m_hSocket != win::INVALID_SOCKET && !m_allSent; };
    if (m_multiThreaded) {
        while (pending()) {
            TryToSend();
            if (pending()) ServeQueueOnce();
        }
        return;
    }
    if (!m_waitCtrl) {
        RaiseError("No wait object assigned");
        return;
    }
    m_waitCtrl->ShowCountdown(m_flushTimeout);
    m_waitCtrl->Start();
    // Each turn waits for the next message (the network's FD_WRITE, the countdown's
    // tick) instead of spinning.
    while (m_waitCtrl && m_waitCtrl->Running() && pending()) {
        TryToSend();
        if (pending()) m_waitCtrl->ServeNextMessage();
    }
    if (m_waitCtrl) {
        m_waitCtrl->Stop();
        m_waitCtrl->HideCountdown();
    }
}

void TCustomWSocket::WaitForClose() {
    while (m_hSocket != win::INVALID_SOCKET && m_state != wsClosed) {
        win::u_long waiting = 0;
        if (win::ioctlsocket(m_hSocket, win::FIONREAD, &waiting) == win::SOCKET_ERROR) break;
        if (waiting > 0) {
            if (m_lineMode)
                ReadLineStep();
            else
                TriggerDataAvailable(0);
        }
        if (m_hSocket == win::INVALID_SOCKET) break;
        char probe;
        if (win::recv(m_hSocket, &probe, 0, 0) < 0 && win::WSAGetLastError() != win::WSAEWOULDBLOCK) {
            m_lastError = win::WSAGetLastError();
            break;
        }
        // The close arrives as FD_CLOSE through the queue.
        ServeQueueOnce();
    }
}
