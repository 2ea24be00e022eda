// The event-driven socket: a non-blocking socket wrapped as a component. Each socket
// owns a hidden message window; network events arrive there as message 1025 and become
// the component's events, one at a time on the loop's thread. Outgoing data is never
// sent blocking: Send hands what is queued and the new data to the network in one call
// and queues (in TBuffer chunks) only what it does not take; the queue drains whenever
// the network takes more. SendFile has the kernel send from a file, copying nothing
// here. An FD_READ runs the data handler for one step at most, so that a fast sender
// cannot keep the loop from the other sockets. Failures raise ESocketException unless
// OnError is assigned.
//
// The socket owns its window, its send queue and its descriptor; its owner component
// (or whoever created it) owns the socket.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>

#include "engine/SocketWait.h"
#include "engine/WSockbuf.h"
#include "platform/WinSock.h"
#include "ui/Classes.h"

class ESocketException : public Exception {
public:
    using Exception::Exception;
};

enum TSocketState {
    wsInvalidState,
    wsOpened,
    wsBound,
    wsConnecting,
    wsConnected,
    wsAccepting,
    wsListening,
    wsClosed
};

enum TSocketSendFlags { wsSendNormal, wsSendUrgent };
enum TSocketLingerOnOff { wsLingerOff, wsLingerOn, wsLingerNoSet };

using TSessionEvent = std::function<void(TObject* Sender, win::WORD Error)>;
using TChangeStateEvent =
    std::function<void(TObject* Sender, TSocketState OldState, TSocketState NewState)>;

// The socket's notification messages: network events, and a finished name look-up.
constexpr win::UINT WM_ASYNCSELECT = win::WM_USER + 1;
constexpr win::UINT WM_ASYNCGETHOSTBYNAME = win::WM_USER + 2;

class TCustomWSocket : public TComponent {
public:
    explicit TCustomWSocket(TComponent* owner);
    ~TCustomWSocket() override;

    // --- Connection ---------------------------------------------------------------
    virtual void Connect();
    virtual void Close();
    virtual void CloseNoShutdown();
    // Returns 0, or -1 when the listen failed and OnError took the report.
    virtual int Listen();
    // Returns the accepted handle (the peer's address is in the address record) or -1.
    virtual win::SOCKET Accept();
    virtual void Shutdown(int how);
    // Takes over an open handle (from Accept, usually): the socket becomes connected.
    virtual void AttachHandle(win::SOCKET handle);
    virtual void SuspendEvents();
    virtual void ResumeEvents();

    // --- Data ---------------------------------------------------------------------
    virtual int Receive(char* buffer, int size);
    virtual int ReceiveFrom(char* buffer, int size, win::sockaddr* from, int* fromLength);
    // Queues data and sends what the network takes now; returns the length accepted,
    // or -1 when not connected. OnDataSent comes later, from the loop, never from here.
    virtual int Send(const char* data, int length);
    virtual int SendText(const std::string& text);
    // Sends up to count bytes of an open file (a FileSystem.h handle) from its position,
    // by the kernel straight from the file, once nothing else is queued. Returns the
    // count taken, 0 at the end of the file, or -1 when nothing was taken: something is
    // still queued, the network takes nothing now, or the socket failed (reported, or
    // closed as by Send). OnDataSent follows from the loop when the bytes went out and
    // more fit, never from here; the file's position moves on by the count.
    int SendFile(win::HANDLE file, int count);

    // --- Addresses ------------------------------------------------------------------
    virtual std::string PeerAddressText();
    virtual int GetPeerAddr(win::sockaddr* address, int* length);
    virtual std::string LocalPortText();
    virtual int LocalAddress(win::sockaddr* address, int* length);

    // --- Name look-up ---------------------------------------------------------------
    virtual void StartDnsLookup(const std::string& hostName);
    virtual void AbortDnsLookup();

    // --- Blocking operations (for hosts that want them; the FTP engine does not) -------
    // Each waits with the message loop running: through WaitCtrl, or with MultiThreaded
    // by serving the queue itself. Timeouts are in seconds.
    // True when the socket reached state during the wait; false at once when it is in it.
    virtual bool WaitForState(int timeout, TSocketState state);
    // The next line received, without CR and LF; cut at 253 characters (OnLineTooLong).
    virtual void ReadLineBlocking(int timeout, std::string& line);
    // Returns once the send queue is drained, the socket closed or FlushTimeout passed.
    virtual void FlushBlocking();
    // Serves the socket until the peer closes.
    virtual void WaitForClose();

    // --- Time values ----------------------------------------------------------------
    virtual bool TimerIsSet(const win::timeval& tv) const;
    virtual void TimerClear(win::timeval& tv) const;
    virtual bool TimerCmp(const win::timeval& a, const win::timeval& b, bool equal) const;

    // --- Properties -----------------------------------------------------------------
    const std::string& Addr() const { return m_addrStr; }
    void SetAddr(const std::string& addr);
    const std::string& Port() const { return m_portStr; }
    void SetPort(const std::string& port);
    const std::string& Proto() const { return m_protoStr; }
    void SetProto(const std::string& proto);

    win::SOCKET HSocket() const { return m_hSocket; }
    void SetHSocket(win::SOCKET handle) { AttachHandle(handle); }
    TSocketState State() const { return m_state; }
    bool AllSent() const { return m_allSent; }
    // Bytes handed to Send that the network has not taken yet (the queue's length).
    long long QueuedBytes() const;
    long long ReadCount() const { return m_readCount; }
    // Bytes waiting to be read, or -1 (reported) when the query fails.
    int RcvdCount();
    int LastError() const { return m_lastError; }
    const std::string& DnsResult() const { return m_dnsResult; }
    const TStringList& DnsResultList() const { return m_dnsResultList; }

    bool MultiThreaded() const { return m_multiThreaded; }
    void SetMultiThreaded(bool value) { m_multiThreaded = value; }
    // Listen binds with SO_REUSEADDR: the port may be one whose last connections wait
    // out their time (TIME_WAIT), so long as it has no listener and no live connection.
    bool ReuseAddr() const { return m_reuseAddr; }
    void SetReuseAddr(bool value) { m_reuseAddr = value; }
    // The wait of the blocking operations (a TWait, usually); a component assigned here
    // is cleared when it is freed.
    TSocketWait* WaitCtrl() const { return m_waitCtrl; }
    void SetWaitCtrl(TSocketWait* wait);
    int FlushTimeout() const { return m_flushTimeout; }
    void SetFlushTimeout(int seconds) { m_flushTimeout = seconds; }
    TSocketSendFlags SendFlags() const;
    void SetSendFlags(TSocketSendFlags flags);
    TSocketLingerOnOff LingerOnOff() const { return m_lingerOnOff; }
    void SetLingerOnOff(TSocketLingerOnOff value) { m_lingerOnOff = value; }
    int LingerTimeout() const { return m_lingerTimeout; }
    void SetLingerTimeout(int seconds) { m_lingerTimeout = static_cast<win::WORD>(seconds); }

    // --- Events ---------------------------------------------------------------------
    TSessionEvent OnDataAvailable;
    TSessionEvent OnDataSent;
    TSessionEvent OnSessionClosed;
    TSessionEvent OnSessionAvailable;
    TSessionEvent OnSessionConnected;
    TChangeStateEvent OnChangeState;
    TNotifyEvent OnLineTooLong;
    TSessionEvent OnDnsLookupDone;
    TNotifyEvent OnError;

    // The hidden window that receives this socket's notifications.
    win::HWND WindowHandle() const { return m_window; }

protected:
    virtual void ResetDefaults();
    virtual void BindLocal();
    virtual void RaiseFormattedError(const std::string& message);
    virtual void RaiseError(const std::string& message);
    virtual bool TriggerDataAvailable(win::WORD error);
    virtual void TriggerSessionAvailable(win::WORD error);
    virtual void TriggerSessionConnected(win::WORD error);
    virtual void TriggerSessionClosed(win::WORD error);
    virtual void TriggerDataSent(win::WORD error);
    virtual void TriggerChangeState(TSocketState oldState, TSocketState newState);
    virtual void TriggerDnsLookupDone(win::WORD error);
    virtual void TriggerError();

    void Notification(TComponent* component, TOperation operation) override;

    // Message handlers of the hidden window.
    virtual void ProcessAsyncEvent(win::WPARAM wParam, win::LPARAM lParam);
    virtual void ProcessDnsReply(win::WPARAM wParam, win::LPARAM lParam);

    void ChangeState(TSocketState newState);
    // One step of a blocking line read: takes the bytes waiting, up to a line end.
    void ReadLineStep();
    // Reports the last socket error with the failing function's name.
    void ReportSocketError(const std::string& functionName);
    void TryToSend();
    void DeleteBufferedData();

    // The address record used by Connect, Listen, Accept and datagram sends.
    win::sockaddr_in m_sin{};
    int m_lastError = 0;

private:
    static win::LRESULT WindowProc(win::HWND window, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam);
    enum class TReadLoop { OneStep, Drain };
    // The bookkeeping of a receive: ReadCount, LastError, whether it filled the buffer.
    int CountReceived(int result, int size);
    void ReadLoop(win::WORD error, TReadLoop how);
    // Ends a blocking line read and the wait it is in.
    void EndLineRead();
    // Runs the wait of the blocking operations until it is stopped or timeout passes;
    // false when there is nothing to wait with (reported).
    bool WaitModalFor(int timeout, const std::function<bool()>& done);
    // The wait control stops when the awaited state (or a close, while waiting to be
    // connected) arrives.
    void StopWaitOnState(TSocketState newState);
    void StopWaitCtrl();
    void PutDataInSendBuffer(const char* data, int length);
    // Sends what is queued and then data; queues what the network does not take now.
    void SendQueued(const char* data, int length);
    void SendDatagrams();
    // Marks count bytes of the queue's front as sent and frees the chunks sent whole;
    // returns what is left of count beyond the queue.
    int RemoveSent(int count);
    // A send call failed: a broken connection is closed, anything else reported.
    void SendFailed(const char* functionName);
    // OnDataSent, from the loop.
    void PostDataSent();
    void InternalClose(bool shutdownFirst);
    void SetLingerOption();
    // Small writes leave at once instead of waiting for the peer to acknowledge the last
    // one (which it delays): a reply and the command it answers are small writes, and
    // coalescing them cost each exchange tens of milliseconds. Large sends fill whole
    // segments either way. False (the error set, not reported) when the option failed.
    bool SetNoDelayOption();
    void SelectEvents(long events, const char* functionName);
    bool ResolveProto(const std::string& text);

    win::HWND m_window = 0;
    win::SOCKET m_hSocket = win::INVALID_SOCKET;
    std::string m_portStr;
    std::string m_addrStr;
    std::string m_protoStr;
    bool m_portAssigned = false;
    bool m_addrAssigned = false;
    bool m_protoAssigned = false;
    int m_proto = win::IPPROTO_TCP;
    int m_type = win::SOCK_STREAM;
    TSocketState m_state = wsClosed;
    int m_flushTimeout = 60;
    bool m_multiThreaded = false;
    bool m_reuseAddr = false;
    TSocketWait* m_waitCtrl = nullptr;
    TComponent* m_waitComponent = nullptr;  // m_waitCtrl as a component, told of its removal

    std::list<std::unique_ptr<TBuffer>> m_bufList;
    int m_bufSize = TBuffer::DefaultSize;
    int m_sendFlags = 0;
    bool m_allSent = true;

    TSocketLingerOnOff m_lingerOnOff = wsLingerOn;
    win::WORD m_lingerTimeout = 0;

    // Blocking line read, and the state WaitForState waits for (wsInvalidState: none).
    bool m_lineMode = false;
    std::string m_lineBuffer;
    TSocketState m_waitState = wsInvalidState;

    long long m_readCount = 0;
    bool m_receiveFilled = false;  // the last receive took all it asked for
    bool m_closeInvoked = false;
    bool m_paused = false;
    int m_localPort = 0;

    std::string m_dnsResult;
    TStringList m_dnsResultList;
    win::HANDLE m_dnsLookupHandle = 0;
    std::unique_ptr<char[]> m_dnsLookupBuffer;
};

// The socket with its properties and events published.
class TWSocket : public TCustomWSocket {
public:
    using TCustomWSocket::TCustomWSocket;
};

// The description of a socket error number ("Address already in use").
std::string SocketErrorText(int error);
