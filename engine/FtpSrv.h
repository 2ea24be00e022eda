// The FTP server component: listens for control connections, creates one
// TFtpCtrlSocket per client, splits each command line into keyword and parameters,
// dispatches it through a table of command handlers and sends the replies. It decides
// nothing about users: logins, rights and listings are the host's, through 20 events:
// the 19 that serve the clients, and OnAcceptError for a connection that could not be
// taken.
//
// The server owns its listening socket, its clients (as components), their deadlines and
// their addresses' login pauses (TFtpDeadlines, on one timer) and a hidden message window
// on which clients are closed and freed, and data connections aborted or closed, from the
// loop, never from inside one of the object's own events.
// Sources by concern: FtpSrv.cpp (listening, dispatch, login, messages),
// FtpSrvData.cpp (data connections and transfers), FtpSrvList.cpp (listings),
// FtpSrvFiles.cpp (file and folder commands).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/FtpDeadlines.h"
#include "engine/FtpLimits.h"
#include "engine/FtpSrvC.h"
#include "engine/WSocket.h"
#include "ui/FileUtils.h"

class FtpServerException : public Exception {
public:
    using Exception::Exception;
};

class TFtpServer;

// What each command of the server's table leaves in the client's LastCommandCode once
// the client may give it; ABOR, PASV and the host's added commands leave none.
enum TFtpCommandCode : std::uint8_t {
    fcPORT = 0, fcSTOR = 1, fcRETR = 2, fcCWD = 3, fcXPWD = 4, fcPWD = 5, fcUSER = 6, fcPASS = 7,
    fcLIST = 8, fcRMD = 9, fcTYPE = 10, fcSYST = 11, fcQUIT = 12, fcDELE = 13, fcRNFR = 14, fcMKD = 15,
    fcRNTO = 16, fcNOOP = 17, fcNLST = 18, fcCDUP = 20, fcSIZE = 21, fcREST = 22
};

using TFtpSrvAuthenticateEvent =
    std::function<void(TObject* Sender, TFtpCtrlSocket* Client, const std::string& UserName,
                       const std::string& Password, bool& Authenticated)>;
using TFtpSrvClientConnectEvent =
    std::function<void(TObject* Sender, TFtpCtrlSocket* Client, win::WORD Error)>;
using TFtpSrvClientCommandEvent =
    std::function<void(TObject* Sender, TFtpCtrlSocket* Client, std::string& Keyword,
                       std::string& Params, std::string& Answer)>;
using TFtpSrvAnswerToClientEvent =
    std::function<void(TObject* Sender, TFtpCtrlSocket* Client, std::string& Answer)>;
using TFtpSrvChangeDirectoryEvent =
    std::function<void(TObject* Sender, TFtpCtrlSocket* Client, const std::string& Directory,
                       bool& Allowed)>;
using TFtpSrvBuildDirectoryEvent =
    std::function<void(TObject* Sender, TFtpCtrlSocket* Client, std::string& Directory,
                       bool Detailed)>;
using TFtpSrvValidateXferEvent =
    std::function<void(TObject* Sender, TFtpCtrlSocket* Client, std::string& FilePath,
                       bool& Allowed)>;
using TFtpSrvDataSessionConnectedEvent =
    std::function<void(TObject* Sender, TFtpCtrlSocket* Client, TWSocket* Data, win::WORD Error)>;
using TFtpSrvRetrDataSentEvent = TFtpSrvDataSessionConnectedEvent;
using TFtpSrvDataAvailableEvent =
    std::function<void(TObject* Sender, TFtpCtrlSocket* Client, TWSocket* Data, const char* Buf,
                       int Len, win::WORD Error)>;
// A connection could not be taken: Error is the socket error, Msg says what happened in
// one line.
using TFtpSrvAcceptErrorEvent = std::function<void(TObject* Sender, win::WORD Error, const std::string& Msg)>;

// A command handler: (Client, var Keyword, var Params, var Answer); the reply line,
// without its line end, goes into Answer.
using TFtpSrvCommandProc = void (TFtpServer::*)(TFtpCtrlSocket* Client, std::string& Keyword,
                                               std::string& Params, std::string& Answer);

// The server's own messages, posted to its hidden window with the client's serial
// number in the low 32 bits of lParam. The two about a transfer (abort, close of the
// data connection) carry the transfer's serial number in the high 32 bits: one that
// is still queued when its transfer has ended is dropped, never applied to the next.
constexpr win::UINT WM_FTPSRV_CLOSE_REQUEST = win::WM_USER + 1;
constexpr win::UINT WM_FTPSRV_CLIENT_CLOSED = win::WM_USER + 2;
constexpr win::UINT WM_FTPSRV_ABORT_TRANSFER = win::WM_USER + 3;
constexpr win::UINT WM_FTPSRV_CLOSE_DATA = win::WM_USER + 4;

class TFtpServer : public TComponent {
public:
    static constexpr int MaxCommands = 32;

    explicit TFtpServer(TComponent* owner);
    ~TFtpServer() override;

    // Raises ESocketException, its message naming the port, when the port cannot be
    // listened on.
    void StartListening();
    // Stops accepting; connected clients stay.
    void StopListening();
    // Closes every client; each is freed from the loop after OnClientDisconnect.
    void DisconnectAllClients();
    bool IsListening() const;
    virtual int ClientCount() const;
    // Adds a command to the table; raises FtpServerException when the table is full.
    virtual void AddCommand(const std::string& Keyword, TFtpSrvCommandProc Proc);
    // Sends a reply through OnAnswerToClient; failures are swallowed.
    void SendAnswer(TFtpCtrlSocket* Client, std::string Answer);
    // For a host whose answer to a command comes later (work off the loop): called in
    // OnClientCommand with Answer left empty, nothing is sent now and the client's next
    // commands wait. SendDeferredAnswer sends the answer and lets them run; a client
    // that is gone by then is the host's to forget (OnClientDisconnect).
    void DeferAnswer(TFtpCtrlSocket* Client);
    void SendDeferredAnswer(TFtpCtrlSocket* Client, const std::string& Answer);

    TWSocket* ServSocket() const { return m_servSocket; }
    const std::string& Port() const { return m_port; }
    void SetPort(const std::string& port) { m_port = port; }
    // The local address to listen on (a name or a dotted address); "0.0.0.0", every
    // interface, unless set. Taken at the next StartListening.
    const std::string& Addr() const { return m_addr; }
    void SetAddr(const std::string& addr) { m_addr = addr; }
    const std::string& Banner() const { return m_banner; }
    void SetBanner(const std::string& banner) { m_banner = banner; }
    // Clients served at once (0: no limit). One address may hold a share of them (see
    // kAddressShareDivisor); a connection beyond either limit is told so and closed.
    int MaxClients() const { return m_maxClients; }
    void SetMaxClients(int value) { m_maxClients = value; }
    int UserData() const { return m_userData; }
    void SetUserData(int value) { m_userData = value; }
    // Milliseconds before a refused PASS is answered (the client's further lines wait).
    // The pause is its address's: while it runs, every PASS from that address, right or
    // wrong, waits its turn behind it and is looked at only then; a refused one starts
    // the next pause. Other addresses are answered at once.
    unsigned FailedLoginPause() const { return m_failedLoginPause; }
    void SetFailedLoginPause(unsigned ms) { m_failedLoginPause = ms; }
    // Milliseconds a transfer command waits for its data connection (the client to come
    // to the passive port, or the connection to its PORT to be made) before the transfer
    // fails (0: no limit).
    unsigned DataConnectTimeout() const { return m_dataConnectTimeout; }
    void SetDataConnectTimeout(unsigned ms) { m_dataConnectTimeout = ms; }
    // Milliseconds a connection may take to log in before it is closed (0: no limit).
    unsigned LoginTimeout() const { return m_loginTimeout; }
    void SetLoginTimeout(unsigned ms) { m_loginTimeout = ms; }
    // Milliseconds a logged-in session may go without a command or a reply before it is
    // closed, while no transfer of it runs and no answer to it is still to come (0: no
    // limit).
    unsigned IdleTimeout() const { return m_idleTimeout; }
    void SetIdleTimeout(unsigned ms) { m_idleTimeout = ms; }
    // Milliseconds a connection that must close waits for its replies to go out before it
    // is reset (0: no limit).
    unsigned CloseGrace() const { return m_closeGrace; }
    void SetCloseGrace(unsigned ms) { m_closeGrace = ms; }
    TFtpCtrlSocket* Client(int index) const { return m_clients.at(static_cast<std::size_t>(index)); }
    // The hidden window that receives the server's own messages.
    win::HWND WindowHandle() const { return m_window; }

    // --- Events ---------------------------------------------------------------------
    TNotifyEvent OnStart;
    TNotifyEvent OnStop;
    TFtpSrvAuthenticateEvent OnAuthenticate;
    TFtpSrvClientConnectEvent OnClientConnect;
    TFtpSrvClientConnectEvent OnClientDisconnect;
    TFtpSrvClientCommandEvent OnClientCommand;
    TFtpSrvAnswerToClientEvent OnAnswerToClient;
    TFtpSrvChangeDirectoryEvent OnChangeDirectory;
    TFtpSrvChangeDirectoryEvent OnMakeDirectory;
    TFtpSrvBuildDirectoryEvent OnBuildDirectory;
    TFtpSrvBuildDirectoryEvent OnAlterDirectory;
    TFtpSrvValidateXferEvent OnValidatePut;
    TFtpSrvValidateXferEvent OnValidateGet;
    TFtpSrvDataSessionConnectedEvent OnStorSessionConnected;
    TFtpSrvDataSessionConnectedEvent OnStorSessionClosed;
    // Each received step of an upload (Len its real count), before it is written.
    TFtpSrvDataAvailableEvent OnStorDataAvailable;
    TFtpSrvDataSessionConnectedEvent OnRetrSessionConnected;
    TFtpSrvDataSessionConnectedEvent OnRetrSessionClosed;
    // Each step of a download that went out; the client's BytesSent has grown by its bytes.
    TFtpSrvRetrDataSentEvent OnRetrDataSent;
    // A connection that could not be taken: gone before it was (a client that connects
    // and resets at once, as a port scanner does), no descriptor left, or any other
    // failure of the accept. None of them stops the server. Each kind is told once until
    // a connection is taken again, so that a flood of them is one notice.
    TFtpSrvAcceptErrorEvent OnAcceptError;

protected:
    void Notification(TComponent* component, TOperation operation) override;

    virtual void TriggerServerStart();
    virtual void TriggerServerStop();
    virtual void TriggerAuthenticate(TFtpCtrlSocket* Client, const std::string& UserName,
                                     const std::string& Password, bool& Authenticated);
    virtual void TriggerChangeDirectory(TFtpCtrlSocket* Client, const std::string& Directory,
                                        bool& Allowed);
    virtual void TriggerMakeDirectory(TFtpCtrlSocket* Client, const std::string& Directory,
                                      bool& Allowed);
    virtual void TriggerAnswerToClient(TFtpCtrlSocket* Client, std::string& Answer);
    virtual void TriggerClientConnect(TFtpCtrlSocket* Client, win::WORD Error);
    virtual void TriggerClientDisconnect(TFtpCtrlSocket* Client, win::WORD Error);
    virtual void TriggerClientCommand(TFtpCtrlSocket* Client, std::string& Keyword,
                                      std::string& Params, std::string& Answer);
    virtual void TriggerStorSessionConnected(TFtpCtrlSocket* Client, TWSocket* Data, win::WORD Error);
    virtual void TriggerStorSessionClosed(TFtpCtrlSocket* Client, TWSocket* Data, win::WORD Error);
    virtual void TriggerValidatePut(TFtpCtrlSocket* Client, std::string& FilePath, bool& Allowed);
    virtual void TriggerRetrSessionConnected(TFtpCtrlSocket* Client, TWSocket* Data, win::WORD Error);
    virtual void TriggerRetrSessionClosed(TFtpCtrlSocket* Client, TWSocket* Data, win::WORD Error);
    virtual void TriggerValidateGet(TFtpCtrlSocket* Client, std::string& FilePath, bool& Allowed);
    virtual void TriggerStorDataAvailable(TFtpCtrlSocket* Client, TWSocket* Data, const char* Buf,
                                          int Len, win::WORD Error);
    virtual void TriggerRetrDataSent(TFtpCtrlSocket* Client, TWSocket* Data, win::WORD Error);
    virtual void TriggerAcceptError(win::WORD Error, const std::string& Msg);
    void TriggerBuildDirectory(TFtpCtrlSocket* Client, std::string& Directory, bool Detailed);
    void TriggerAlterDirectory(TFtpCtrlSocket* Client, std::string& Directory, bool Detailed);

    // --- Command handlers -------------------------------------------------------------
    virtual void CmdUSER(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer);
    virtual void CmdPASS(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer);
    virtual void CmdQUIT(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer);
    virtual void CmdNOOP(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer);
    virtual void CmdLIST(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer);
    virtual void CmdNLST(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer);
    virtual void CmdDELE(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer);
    virtual void CmdSIZE(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer);
    virtual void CmdREST(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer);
    virtual void CmdRNFR(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer);
    virtual void CmdRNTO(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer);
    virtual void CmdPORT(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer);
    virtual void CmdSTOR(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer);
    virtual void CmdRETR(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer);
    virtual void CmdTYPE(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer);
    virtual void CmdCWD(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer);
    virtual void ChangeDirectoryCommon(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params,
                                       std::string& Answer);
    virtual void CmdMKD(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer);
    virtual void CmdRMD(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer);
    virtual void CmdCDUP(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer);
    virtual void CmdXPWD(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer);
    virtual void CmdPWD(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer);
    virtual void CmdSYST(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer);
    virtual void CmdABOR(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer);
    virtual void CmdPASV(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer);

private:
    // The timers on the server's window: the end of a pause in accepting, the next of the
    // deadlines (m_deadlines), the release of memory after transfers (kMemoryReleaseDelay),
    // the listings' turns (kListingTurnDelay); and one for each transfer that waits for its
    // data connection, whose id is the transfer's key (TransferKey, above these two).
    static constexpr win::UINT_PTR kAcceptPauseTimer = 1;
    static constexpr win::UINT_PTR kDeadlineTimer = 2;
    static constexpr win::UINT_PTR kMemoryReleaseTimer = 3;
    static constexpr win::UINT_PTR kListingTurnTimer = 4;

    struct TFtpSrvCommandTableItem {
        std::string KeyWord;
        TFtpSrvCommandProc Proc = nullptr;
    };

    static win::LRESULT WindowProc(win::HWND window, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam);
    void HandleMessage(win::UINT message, win::LPARAM lParam);
    void PostClientMessage(win::UINT message, TFtpCtrlSocket* Client);
    // The client's serial number in the low 32 bits, its transfer's (0: none) in the high.
    static std::uint64_t TransferKey(TFtpCtrlSocket* Client);
    // A message about the client's current transfer.
    void PostTransferMessage(win::UINT message, TFtpCtrlSocket* Client);
    // The client with this serial number, or null when it has been freed meanwhile.
    TFtpCtrlSocket* LiveClient(win::LPARAM serial) const;
    // The client whose current transfer has this key, or null when the client or that
    // transfer has ended meanwhile.
    TFtpCtrlSocket* TransferClient(std::uint64_t Key) const;
    // The client whose data socket (or control socket) is Sender.
    TFtpCtrlSocket* ClientOfData(TObject* Sender) const;
    // The client whose data socket Sender is, while Transfer is still its transfer.
    TFtpCtrlSocket* TransferClient(TObject* Sender, unsigned Transfer) const;

    // Listening socket and control connections.
    void ServSocketStateChange(TObject* Sender, TSocketState OldState, TSocketState NewState);
    void ServSocketSessionAvailable(TObject* Sender, win::WORD Error);
    // Small fixed kernel buffers for the control connections (kControlSocketBuffer).
    void BoundControlBuffers();
    // Out of descriptors: accepting stops for kAcceptPauseMs or until a client leaves.
    void PauseAccepting();
    void ResumeAccepting();
    // Tells OnAcceptError of a failure to take a connection, unless one of its kind was
    // told of since a connection was last taken.
    void ReportAcceptFailure(int Error);
    void ClientCommand(TObject* Sender, const char* CmdBuf, int CmdLen);
    void ClientSessionClosed(TObject* Sender, win::WORD Error);
    void ClientDataSent(TObject* Sender, win::WORD Error);
    void ClientLineTooLong(TObject* Sender);
    // False (after answering 530) when the client has not logged in; else the command's
    // Code becomes the client's LastCommandCode.
    bool CheckLoggedIn(TFtpCtrlSocket* Client, std::string& Answer, TFtpCommandCode Code);
    // The same check for a command that leaves no code (PASV).
    bool CheckLoggedIn(TFtpCtrlSocket* Client, std::string& Answer);
    // The reply that turns away a client the limits leave no place for (MaxClients, its
    // address's share); empty when it may stay.
    std::string ClientLimitReply(TFtpCtrlSocket* Client) const;

    // The deadlines: one timer on the server's window, due at m_deadlines' NextDue and off
    // while nothing waits.
    void ArmDeadlineTimer();
    void DeadlineTimer();
    // A command line came, or a reply went out (the end of a transfer, a deferred answer):
    // a logged-in session's idle time starts again.
    void NoteActivity(TFtpCtrlSocket* Client);
    // Closes the client once its replies have gone out (and, when it ended its sending,
    // once the transfer it started has ended), or at its close deadline whatever is left.
    void CloseWhenDone(TFtpCtrlSocket* Client);
    // Decides the client's PASS through OnAuthenticate: the reply to a right password; an
    // empty one for a wrong password, whose refusal is answered after its pause.
    std::string DecidePassword(TFtpCtrlSocket* Client);
    // The PASS that waited for its address's pause is decided now.
    void TakeLoginTurn(TFtpCtrlSocket* Client);
    // The pause after a refused PASS is over: the refusal is answered, and the client's
    // lines go on, or after its last allowed try the connection closes.
    void EndLoginPause(TFtpCtrlSocket* Client);
    // A logged-in session has sent no command in time: closed, unless the server is still
    // busy for it (a transfer, an answer to come); then it is looked at again later.
    void EndIdleTime(TFtpCtrlSocket* Client);
    // Tells the client Reply, reads nothing more of it and closes it once the reply has
    // gone out (or at the close's own deadline); its other deadlines go.
    void CloseWithReply(TFtpCtrlSocket* Client, const std::string& Reply);

    // Data connections (FtpSrvData.cpp).
    void DataSessionAvailable(TObject* Sender, win::WORD Error);
    // Puts the routines of the client's transfer (by its kind) on the data socket, bound
    // to its serial, so that they never act on another transfer's path or stream.
    void SetTransferHandlers(TFtpCtrlSocket* Client);
    // False (after answering 425) while a data session runs or waits for its connection:
    // a second transfer command would take over the first one's path and stream.
    bool CheckNoTransfer(TFtpCtrlSocket* Client, std::string& Answer);
    // False (after answering 425) while a data connection carries a transfer, or a client
    // has connected for it already. A passive start that no client came to may be started
    // over with a new PASV.
    bool CheckNoDataSession(TFtpCtrlSocket* Client, std::string& Answer);
    // Starts the client's transfer on its data connection: at once when the passive
    // connection is there (its session-connected routine runs inside the command, and
    // what it raises fails the command), else once it is made, within DataConnectTimeout.
    void StartDataSession(TFtpCtrlSocket* Client);
    // Binds the passive listener to a port the server picks (see kPassivePortTries).
    void ListenOnPassivePort(TWSocket* Data);
    // Where a session-connected routine runs: inside the transfer command, which answers
    // a failure itself, or from the loop, where the failure ends the transfer.
    enum class TConnectedIn { Command, Loop };
    // The data connection is made (or could not be): the routine of the transfer's kind.
    void TransferSessionConnected(TFtpCtrlSocket* Client, win::WORD Error, TConnectedIn In);
    void StorSessionConnected(TFtpCtrlSocket* Client, win::WORD Error, TConnectedIn In);
    void StorDataAvailable(TFtpCtrlSocket* Client, win::WORD Error);
    // Opens (creates, or resumes at RestartOffset) the upload's file, unless the host
    // supplied a stream or cleared TransferPath.
    void OpenStorFile(TFtpCtrlSocket* Client);
    void StorSessionClosed(TFtpCtrlSocket* Client, win::WORD Error);
    void RetrSessionConnected(TFtpCtrlSocket* Client, win::WORD Error, TConnectedIn In);
    // The host's session-connected event; what it raises fails the transfer (Retrieve
    // "501 Cannot RETR.", Store "426 Connection closed;"), or the command that runs it.
    // False when it raised.
    bool ReportSessionConnected(TFtpCtrlSocket* Client, win::WORD Error, TConnectedIn In);
    // The host's closed event of the transfer's kind.
    void ReportSessionClosed(TFtpCtrlSocket* Client, win::WORD Error);
    void SendNextDataChunk(TFtpCtrlSocket* Client, TWSocket* Data);
    void ReportDataSent(TFtpCtrlSocket* Client, TWSocket* Data, win::WORD Error);
    void RetrDataSent(TFtpCtrlSocket* Client, win::WORD Error);
    void RetrSessionClosed(TFtpCtrlSocket* Client, win::WORD Error);
    // Marks the transfer failed and has its data connection aborted from the loop.
    void AbortTransfer(TFtpCtrlSocket* Client, const std::string& ErrorText);
    // The data session's end as the host's closed event finds it: no session active, the
    // data port and restart offset those of a new one, the stream (a file) closed.
    void CloseSession(TFtpCtrlSocket* Client);
    // Marks a transfer whose data connection closes without ever having been made as
    // failed, so that its end writes nothing and reports the failure.
    void FailUnopenedSession(TFtpCtrlSocket* Client);
    // Ends the client's transfer, so that the next one can start; what it held goes back
    // to the system a moment later.
    void EndDataSession(TFtpCtrlSocket* Client);
    // The timer of a transfer whose data connection is awaited.
    void WatchDataConnection(TFtpCtrlSocket* Client);
    void UnwatchDataConnection(TFtpCtrlSocket* Client);
    // The data connection of the transfer with this key did not come in time: the
    // transfer fails as one whose connection never opened.
    void DataConnectTimer(win::UINT_PTR Key);

    // Listings (FtpSrvList.cpp): built block by block as the data connection takes them,
    // the blocks read on the work pool (TDirListing).
    void DirectoryCommand(TFtpCtrlSocket* Client, std::string& Params, std::string& Answer, bool Detailed);
    // Sends the listing's next block if it has been read (and has the one after read
    // meanwhile), else asks for it; its count, -1 when nothing could be sent now.
    std::int64_t SendListingBlock(TFtpCtrlSocket* Client, TWSocket* Data);
    // Has the pool read the listing's next block.
    void ReadListingBlock(TFtpCtrlSocket* Client);
    // On the loop, once a block's reading has ended.
    void ListingBlockRead(TFtpCtrlSocket* Client, std::exception_ptr Failure);
    // The listing's block waits for the loop's next turn.
    void WaitForListingTurn(TFtpCtrlSocket* Client);
    // The turn: the blocks that waited for it are sent.
    void ListingTurnTimer();
    // The block as the client gets it: its shortcuts made lines, and after the last
    // block the line for a pattern that found nothing and the host's additions (which
    // then follow as the transfer's stream).
    std::string FinishListingBlock(TFtpCtrlSocket* Client, TDirListing::TBlock& Block);
    // Takes the client off the client list (and its address's count) if it is on it.
    void RemoveClient(TFtpCtrlSocket* Client);

    win::HWND m_window = 0;
    TWSocket* m_servSocket = nullptr;  // owned as a component
    std::string m_port = "ftp";
    std::string m_addr = "0.0.0.0";
    std::string m_banner = "220 Orvane FTP Server ready.";
    std::vector<TFtpCtrlSocket*> m_clients;  // owned as components
    // How many of m_clients each peer address holds: looked at for every connection taken.
    std::map<std::string, int> m_clientsPerAddress;
    unsigned m_clientCounter = 0;
    bool m_acceptPaused = false;
    unsigned m_acceptFailuresReported = 0;  // kinds told of since a connection was last taken
    int m_maxClients = 0;
    std::vector<TFtpSrvCommandTableItem> m_cmdTable;
    int m_userData = 0;
    unsigned m_failedLoginPause = kFailedLoginPause;
    unsigned m_loginTimeout = kLoginTimeout;
    unsigned m_idleTimeout = kIdleTimeout;
    unsigned m_closeGrace = kCloseGrace;
    // The address pauses and every client's deadlines, by the clients' serial numbers.
    TFtpDeadlines m_deadlines;
    // The moment the deadline timer is set for, none while it is off.
    std::optional<TFtpDeadlines::Moment> m_deadlineTimerDue;
    unsigned m_dataConnectTimeout = kDataConnectTimeout;
    bool m_memoryReleaseDue = false;
    // The keys of the transfers whose listing waits for the loop's next turn.
    std::vector<std::uint64_t> m_listingTurns;
    // Where a passive port's search starts in the system's range.
    std::minstd_rand m_passivePortPick{std::random_device{}()};
};

// --- Listing helpers ------------------------------------------------------------------

// The path argument of a LIST or NLST behind its leading options (words that begin with
// '-', as in "-la dir"); ShowHidden tells whether one of them holds an 'a'.
std::string WithoutListOptions(const std::string& Params, bool& ShowHidden);
// The search pattern a LIST or NLST of Directory (the argument after BuildFilePath)
// lists: the current folder's "*.*" without an argument, a folder's "*.*" for an argument
// that names a folder (with or without its closing '\'), else the argument itself (a
// file or a wildcard pattern). The folder listed is its ExtractFilePath.
std::string DirListPattern(TFtpCtrlSocket* Client, const std::string& Directory);
// Whether a listing shows the entry: never a volume label, a hidden entry only with
// ShowHidden (LIST -a).
bool IsListedEntry(const TSearchRec& Entry, bool ShowHidden);
// One UNIX-style listing line for a directory entry, with its CRLF. CurrentYear decides
// between time and year. A shortcut is shown with its target as Client sees it, followed
// as a path of Client (none: unconfined); one that cannot be followed, or whose target
// the client may not reach, is shown as the plain file it is.
std::string FormatDirEntry(const TSearchRec& Entry, const std::string& Directory, int CurrentYear,
                           TFtpCtrlSocket* Client = nullptr);
// A name as a listing line carries it: a control character (a CR or LF would start a
// line of its own) shows as '?'.
std::string ListedName(const std::string& Name);
// True for a drive root ("C:\"), "\" and a path the file system finds as a directory.
bool IsDirectoryPath(const std::string& Path);

// Whether a failure to take a connection (the accept, or the first look at the peer of
// what it gave) says that the connection is gone: reset or aborted by its client, or
// withdrawn before it could be taken. Nobody is left to tell of it.
bool IsConnectionGone(int Error);
