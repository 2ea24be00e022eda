// TblSocket: a client socket with a blocking programming model on the single GUI
// thread. Each wait pumps the message queue (MailPump.h) until a flag set by one of
// the socket's window messages, a cancel request, an error or the seconds countdown
// ends it, so the rest of the program keeps running meanwhile; an event handler fired
// during a wait may call Cancel. The sockets library is bound at run time through
// TblWinsock, which a program loads by setting WinsockLoaded.
//
// A line-oriented protocol client (TmxSMTP) derives from it; the optional RAS
// component dials a dial-up connection before the socket connects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mail/MailWindow.h"
#include "mail/agwsock.h"
#include "mail/agtypes.h"
#include "mail/msutils.h"
#include "platform/WinSock.h"

class TblRas;

class TblSocket : public TComponent {
public:
    // The socket's private window messages: host look-up done, service look-up done,
    // socket events.
    static constexpr win::UINT WM_HOSTLOOKUP = win::WM_USER + 148;
    static constexpr win::UINT WM_SERVICELOOKUP = win::WM_USER + 149;
    static constexpr win::UINT WM_SOCKETEVENT = win::WM_USER + 150;

    explicit TblSocket(TComponent* owner);
    ~TblSocket() override;

    // Whether the sockets library is loaded, by this component or another. True takes
    // this component's hold of it, false lets go of that hold; the library is unloaded
    // only when no component holds it (a component that sets false never pulls it from
    // under another's connection). The destructor lets go too.
    bool WinsockLoaded() const;
    void SetWinsockLoaded(bool loaded);

    TblRas* RAS() const { return m_ras; }
    void SetRAS(TblRas* ras);

    // A host name or dotted address, optionally followed by ":" and a port.
    const std::string& Server() const { return m_server; }
    void SetServer(const std::string& server) { m_server = server; }
    const std::string& ServiceName() const { return m_serviceName; }
    void SetServiceName(const std::string& name) { m_serviceName = name; }
    win::WORD DefaultPort() const { return m_defaultPort; }
    void SetDefaultPort(win::WORD port) { m_defaultPort = port; }
    // Seconds a wait may last (a stalled transfer, an unanswered line).
    int TimeOut() const { return m_counter.Seconds(); }
    void SetTimeOut(int seconds) { m_counter.SetSeconds(seconds); }

    bool Connected() const { return m_socket != win::INVALID_SOCKET; }
    // The socket Open created (INVALID_SOCKET before and after).
    win::SOCKET Handle() const { return m_socket; }
    const std::string& LastReply() const { return m_lastReply; }
    const std::string& RemoteAddress() const { return m_remoteAddress; }
    const std::string& LocalName() const { return m_localName; }
    win::WORD Port() const { return m_port; }

    virtual void ResetState();
    // The number that the first three characters of line make (all of a shorter line),
    // -1 when they make none.
    virtual int ReplyCode(const std::string& line);
    // Dials (RAS), starts the sockets, resolves the names and creates the socket; the
    // connection itself is made by ConnectSocket.
    virtual void Open();
    virtual void Close();
    virtual void Cancel();

    // Reads one line (without its line end); returns its reply code, or -1 when the
    // connection closed before a whole line came.
    int ReadLine(std::string& line);
    // Reads a reply, multi-line ones ("250-...", ..., "250 ...") whole; returns the
    // first line's code and keeps the last line read in LastReply (empty when the peer
    // closed the connection before the reply's final line).
    int ReadReply();
    // Sends text and CR LF.
    void SendLine(const std::string& text);
    // Sends the whole stream in chunks, reporting OnProgress after each.
    void SendStream(TStream& stream);

    TNotifyEvent OnOpen;
    TNotifyEvent OnClosing;
    TNotifyEvent OnClosed;
    TNotifyEvent OnCancel;
    TmxProgressEvent OnProgress;
    TmxErrorEvent OnError;

protected:
    void ResolveLocalName();
    void ResolveHost();
    void ResolvePort();
    void CreateSocket();
    void ConnectSocket();

    // The three ways to fail. SocketError(0) does nothing.
    void SocketError(int code);
    [[noreturn]] void TimedOut();
    [[noreturn]] void Canceled();

    void Notification(TComponent* component, TOperation operation) override;

private:
    bool HandleMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    // Pumps until done() or a cancel request or the countdown's end (the countdown
    // runs meanwhile); with watchErrors an error notice ends the wait too.
    template <typename Done>
    void WaitFor(Done done, bool watchErrors);
    void SendBytes(const char* data, std::size_t length, bool restartOnProgress);
    // Text before the first ":" of Server.
    std::string HostPart() const;
    void CancelPendingRequest();
    TblWinsock& Winsock() const;

    std::unique_ptr<TMailWindow> m_window;
    TTimeCounter m_counter;
    TblRas* m_ras = nullptr;
    std::string m_server;
    std::string m_serviceName;
    win::WORD m_defaultPort = 0;
    win::WSADATA m_wsaData{};
    win::SOCKET m_socket = win::INVALID_SOCKET;
    bool m_holdsWinsock = false;
    int m_startupCount = 0;
    win::HANDLE m_pendingRequest = 0;
    std::vector<char> m_lookupBuffer;
    std::string m_remoteAddress;
    win::u_long m_address = 0;
    std::string m_localName;
    win::WORD m_port = 0;
    bool m_cancelFlag = false;
    bool m_hostLookupDone = false;
    bool m_serviceLookupDone = false;
    bool m_connectEvent = false;
    bool m_readEvent = false;
    bool m_writeEvent = false;
    bool m_closeEvent = false;
    bool m_errorFlag = false;
    win::WORD m_errorCode = 0;
    std::string m_lastReply;
};
