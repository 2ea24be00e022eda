// The server component: listening, accepting, the command table and its dispatcher,
// the login dialogue, replies, events and the server's own messages.
#include "engine/FtpSrv.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "engine/FtpLimits.h"
#include "platform/Messages.h"
#include "platform/SystemInfo.h"

namespace {

const char* const kServerWindowClass = "FtpServerWindowClass";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsKeywordChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The command line with the Telnet sequences taken out: IAC IAC is a data byte 255,
// IAC and any other byte (an interrupt or a sync in front of ABOR) are dropped.
std::string WithoutTelnetCommands(const char* buffer, int length) {
    std::string line;
    line.reserve(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(buffer[i]);
        if (c != 255) {
            line += static_cast<char>(c);
        } else if (i + 1 < length) {
            if (static_cast<unsigned char>(buffer[i + 1]) == 255) line += static_cast<char>(255);
            ++i;
        }
    }
    return line;
}

// The kinds of failure to take a connection that OnAcceptError tells of once each.
constexpr unsigned kConnectionGone = 1;
constexpr unsigned kOutOfDescriptors = 2;
constexpr unsigned kOtherAcceptFailure = 4;

// A byte below 0x20 (a lone CR, say) inside the parameters would reach the host's log
// files and the replies as a line of its own.
bool HasControlChar(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

TFtpDeadlines::Moment ClockNow() {
    return std::chrono::steady_clock::now();
}

TFtpDeadlines::Moment After(unsigned milliseconds) {
    return ClockNow() + std::chrono::milliseconds(milliseconds);
}

}  // namespace

// --- Life -------------------------------------------------------------------------------

TFtpServer::TFtpServer(TComponent* owner) : TComponent(owner) {
    m_window = win::CreateObjectWindow(kServerWindowClass, &TFtpServer::WindowProc, this);

    m_servSocket = new TWSocket(this);
    m_servSocket->SetName("ServerWSocket");

    AddCommand("PORT", &TFtpServer::CmdPORT);
    AddCommand("STOR", &TFtpServer::CmdSTOR);
    AddCommand("RETR", &TFtpServer::CmdRETR);
    AddCommand("CWD", &TFtpServer::CmdCWD);
    AddCommand("XPWD", &TFtpServer::CmdXPWD);
    AddCommand("PWD", &TFtpServer::CmdPWD);
    AddCommand("USER", &TFtpServer::CmdUSER);
    AddCommand("PASS", &TFtpServer::CmdPASS);
    AddCommand("LIST", &TFtpServer::CmdLIST);
    AddCommand("NLST", &TFtpServer::CmdNLST);
    AddCommand("TYPE", &TFtpServer::CmdTYPE);
    AddCommand("SYST", &TFtpServer::CmdSYST);
    AddCommand("QUIT", &TFtpServer::CmdQUIT);
    AddCommand("DELE", &TFtpServer::CmdDELE);
    AddCommand("SIZE", &TFtpServer::CmdSIZE);
    AddCommand("REST", &TFtpServer::CmdREST);
    AddCommand("RNFR", &TFtpServer::CmdRNFR);
    AddCommand("RNTO", &TFtpServer::CmdRNTO);
    AddCommand("MKD", &TFtpServer::CmdMKD);
    AddCommand("RMD", &TFtpServer::CmdRMD);
    AddCommand("ABOR", &TFtpServer::CmdABOR);
    AddCommand("PASV", &TFtpServer::CmdPASV);
    AddCommand("NOOP", &TFtpServer::CmdNOOP);
    AddCommand("CDUP", &TFtpServer::CmdCDUP);
}

TFtpServer::~TFtpServer() {
    // No event of a client or of the listening socket reaches a half-destroyed server.
    Destroying();
    delete m_servSocket;
    m_servSocket = nullptr;
    // The clients are components: they go with the server, without events.
    m_clients.clear();
    win::KillTimer(m_window, kDeadlineTimer);
    win::KillTimer(m_window, kMemoryReleaseTimer);
    win::KillTimer(m_window, kListingTurnTimer);
    win::SetWindowLongPtr(m_window, 0, 0);
    win::DestroyWindow(m_window);
}

void TFtpServer::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == m_servSocket) m_servSocket = nullptr;
}

void TFtpServer::AddCommand(const std::string& Keyword, TFtpSrvCommandProc Proc) {
    if (static_cast<int>(m_cmdTable.size()) >= MaxCommands) throw FtpServerException("Too many command");
    m_cmdTable.push_back({Keyword, Proc});
}

// --- Listening --------------------------------------------------------------------------

void TFtpServer::StartListening() {
    if (m_servSocket->State() == wsListening) return;
    m_servSocket->SetPort(m_port);
    m_servSocket->SetProto("tcp");
    m_servSocket->SetAddr(m_addr);
    m_servSocket->OnSessionAvailable = [this](TObject* sender, win::WORD error) {
        ServSocketSessionAvailable(sender, error);
    };
    m_servSocket->OnChangeState = [this](TObject* sender, TSocketState oldState, TSocketState newState) {
        ServSocketStateChange(sender, oldState, newState);
    };
    try {
        m_servSocket->Listen();
    } catch (const ESocketException& error) {
        // "Address already in use" alone does not say which: another program may hold
        // the port, or the settings name another one than the operator thinks.
        throw ESocketException("Cannot listen on port " + m_port + ": " + error.Message());
    }
    BoundControlBuffers();
}

void TFtpServer::BoundControlBuffers() {
    // Set on the listener, the sizes are those of every connection it accepts, from the
    // window the first reply offers on. A failure leaves the system's own sizes.
    for (int option : {win::SO_SNDBUF, win::SO_RCVBUF})
        win::setsockopt(m_servSocket->HSocket(), win::SOL_SOCKET, option,
                        reinterpret_cast<const char*>(&kControlSocketBuffer), sizeof kControlSocketBuffer);
}

void TFtpServer::StopListening() {
    ResumeAccepting();
    m_servSocket->Close();
}

bool TFtpServer::IsListening() const {
    return m_servSocket && m_servSocket->State() == wsListening;
}

int TFtpServer::ClientCount() const {
    return static_cast<int>(m_clients.size());
}

void TFtpServer::DisconnectAllClients() {
    while (!m_clients.empty()) {
        TFtpCtrlSocket* client = m_clients.front();
        RemoveClient(client);
        m_deadlines.Forget(client->Serial());
        client->Close();
    }
}

void TFtpServer::ServSocketStateChange(TObject*, TSocketState, TSocketState NewState) {
    if (IsDestroying()) return;
    if (NewState == wsListening)
        TriggerServerStart();
    else if (NewState == wsClosed)
        TriggerServerStop();
}

void TFtpServer::ServSocketSessionAvailable(TObject*, win::WORD Error) {
    // Nothing that happens to a connection before it is taken raises out of here: the
    // failure would reach the application's error display, a box on a desktop, and a
    // client that connects and resets at once could open one box after another.
    if (Error != 0) {
        ReportAcceptFailure(Error);
        return;
    }
    ++m_clientCounter;
    auto* client = new TFtpCtrlSocket(this);
    m_clients.push_back(client);
    client->SetSerial(m_clientCounter);
    client->SetName("ClientWSocket" + std::to_string(m_clientCounter));
    client->DataSocket()->SetName("DataWSocket" + std::to_string(m_clientCounter));
    client->SetBanner(m_banner);
    try {
        client->SetHSocket(m_servSocket->Accept());
    } catch (const std::exception&) {
        const int error = win::WSAGetLastError();
        // A connection that went before it could be taken leaves no client behind.
        m_clients.pop_back();
        delete client;
        if (error == win::WSAEMFILE || error == win::WSAENOBUFS) PauseAccepting();
        ReportAcceptFailure(error);
        return;
    }
    m_acceptFailuresReported = 0;
    ++m_clientsPerAddress[client->PeerAddrText()];
    client->OnCommand = [this, client](TObject* sender, const char* buffer, int length) {
        NoteActivity(client);
        ClientCommand(sender, buffer, length);
    };
    client->OnSessionClosed = [this](TObject* sender, win::WORD error) { ClientSessionClosed(sender, error); };
    client->OnDataSent = [this](TObject* sender, win::WORD error) { ClientDataSent(sender, error); };
    client->OnLineTooLong = [this](TObject* sender) { ClientLineTooLong(sender); };
    client->OnPeerFinished = [this, client](TObject*) { PostClientMessage(WM_FTPSRV_CLOSE_REQUEST, client); };
    TriggerClientConnect(client, Error);
    const std::string refusal = ClientLimitReply(client);
    if (!refusal.empty()) {
        client->SetBanner(refusal);
        client->StartSession();
        client->Close();
        return;
    }
    client->StartSession();
    if (m_loginTimeout > 0) {
        m_deadlines.Set(client->Serial(), TFtpDeadline::Login, After(m_loginTimeout));
        ArmDeadlineTimer();
    }
}

void TFtpServer::RemoveClient(TFtpCtrlSocket* Client) {
    const auto listed = std::find(m_clients.begin(), m_clients.end(), Client);
    if (listed == m_clients.end()) return;
    m_clients.erase(listed);
    const auto counted = m_clientsPerAddress.find(Client->PeerAddrText());
    if (counted != m_clientsPerAddress.end() && --counted->second == 0) m_clientsPerAddress.erase(counted);
}

std::string TFtpServer::ClientLimitReply(TFtpCtrlSocket* Client) const {
    if (m_maxClients <= 0) return std::string();
    if (m_maxClients < ClientCount()) return "421 Too many users connected.";
    const int share = std::max(kMinConnectionsPerAddress, m_maxClients / kAddressShareDivisor);
    const auto fromAddress = m_clientsPerAddress.find(Client->PeerAddrText());
    const bool overShare = fromAddress != m_clientsPerAddress.end() && fromAddress->second > share;
    return overShare ? "421 Too many connections from your address." : std::string();
}

void TFtpServer::PauseAccepting() {
    m_servSocket->SuspendEvents();
    m_acceptPaused = true;
    win::SetTimer(m_window, kAcceptPauseTimer, kAcceptPauseMs, nullptr);
}

void TFtpServer::ReportAcceptFailure(int Error) {
    const bool gone = IsConnectionGone(Error);
    const bool outOfDescriptors = Error == win::WSAEMFILE || Error == win::WSAENOBUFS;
    const unsigned kind = gone ? kConnectionGone : outOfDescriptors ? kOutOfDescriptors : kOtherAcceptFailure;
    if (m_acceptFailuresReported & kind) return;
    m_acceptFailuresReported |= kind;
    const std::string what =
        gone ? std::string("Connection reset before it was accepted (more go unlogged until a connection is accepted)")
             : Format("Cannot accept a connection: error %d, %s", Error, SocketErrorText(Error).c_str());
    try {
        TriggerAcceptError(static_cast<win::WORD>(Error), what);
    } catch (...) {
        // The host's trouble with the notice must not reach the loop's error display either.
    }
}

void TFtpServer::ResumeAccepting() {
    if (!m_acceptPaused) return;
    m_acceptPaused = false;
    win::KillTimer(m_window, kAcceptPauseTimer);
    // Connections that waited meanwhile are announced again at once.
    if (m_servSocket->State() == wsListening) m_servSocket->ResumeEvents();
}

// --- Clients ----------------------------------------------------------------------------

TFtpCtrlSocket* TFtpServer::LiveClient(win::LPARAM serial) const {
    // Every client the server has not freed yet is one of its components, also those
    // that DisconnectAllClients already took off the list.
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* client = dynamic_cast<TFtpCtrlSocket*>(Components(i));
        if (client && static_cast<win::LPARAM>(client->Serial()) == serial) return client;
    }
    return nullptr;
}

TFtpCtrlSocket* TFtpServer::ClientOfData(TObject* Sender) const {
    auto* socket = dynamic_cast<TComponent*>(Sender);
    return socket ? dynamic_cast<TFtpCtrlSocket*>(socket->Owner()) : nullptr;
}

void TFtpServer::PostClientMessage(win::UINT message, TFtpCtrlSocket* Client) {
    win::PostMessage(m_window, message, 0, static_cast<win::LPARAM>(Client->Serial()));
}

std::uint64_t TFtpServer::TransferKey(TFtpCtrlSocket* Client) {
    static_assert(sizeof(win::LPARAM) >= 8 && sizeof(win::UINT_PTR) >= 8, "a key carries two 32-bit serial numbers");
    const TFtpTransfer* transfer = Client->Transfer();
    return static_cast<std::uint64_t>(transfer ? transfer->Serial : 0) << 32 | Client->Serial();
}

TFtpCtrlSocket* TFtpServer::TransferClient(std::uint64_t Key) const {
    TFtpCtrlSocket* client = LiveClient(static_cast<win::LPARAM>(Key & 0xFFFFFFFFu));
    return client && client->Transfer() && TransferKey(client) == Key ? client : nullptr;
}

void TFtpServer::PostTransferMessage(win::UINT message, TFtpCtrlSocket* Client) {
    win::PostMessage(m_window, message, 0, static_cast<win::LPARAM>(TransferKey(Client)));
}

void TFtpServer::ClientSessionClosed(TObject* Sender, win::WORD) {
    // Never freed inside its own event: the loop frees it.
    if (auto* client = dynamic_cast<TFtpCtrlSocket*>(Sender)) PostClientMessage(WM_FTPSRV_CLIENT_CLOSED, client);
}

void TFtpServer::ClientDataSent(TObject* Sender, win::WORD) {
    auto* client = dynamic_cast<TFtpCtrlSocket*>(Sender);
    if (!client || !client->CloseRequested()) return;
    client->SetCloseRequested(false);
    PostClientMessage(WM_FTPSRV_CLOSE_REQUEST, client);
}

void TFtpServer::ClientLineTooLong(TObject* Sender) {
    if (auto* client = dynamic_cast<TFtpCtrlSocket*>(Sender)) SendAnswer(client, "500 Command line too long.");
}

void TFtpServer::SendAnswer(TFtpCtrlSocket* Client, std::string Answer) {
    NoteActivity(Client);
    try {
        TriggerAnswerToClient(Client, Answer);
        Client->SendReply(Answer);
    } catch (...) {
        // A reply that cannot go out is lost with its connection; the server goes on.
    }
}

void TFtpServer::DeferAnswer(TFtpCtrlSocket* Client) {
    Client->DeferAnswer();
}

void TFtpServer::SendDeferredAnswer(TFtpCtrlSocket* Client, const std::string& Answer) {
    if (!Client->TakeDeferredAnswer()) return;
    SendAnswer(Client, Answer);
    Client->ReleaseCommands();
}

// --- Messages ---------------------------------------------------------------------------

win::LRESULT TFtpServer::WindowProc(win::HWND window, win::UINT message, win::WPARAM wParam,
                                    win::LPARAM lParam) {
    auto* server = static_cast<TFtpServer*>(win::WindowObject(window));
    if (server && message == win::WM_TIMER && wParam == kAcceptPauseTimer) {
        server->ResumeAccepting();
        return 0;
    }
    if (server && message == win::WM_TIMER && wParam == kDeadlineTimer) {
        server->DeadlineTimer();
        return 0;
    }
    if (server && message == win::WM_TIMER && wParam == kMemoryReleaseTimer) {
        win::KillTimer(window, kMemoryReleaseTimer);
        server->m_memoryReleaseDue = false;
        win::ReleaseFreeMemory();
        return 0;
    }
    if (server && message == win::WM_TIMER && wParam == kListingTurnTimer) {
        server->ListingTurnTimer();
        return 0;
    }
    if (server && message == win::WM_TIMER && wParam > 0xFFFFFFFFu) {
        server->DataConnectTimer(wParam);
        return 0;
    }
    if (!server || message < WM_FTPSRV_CLOSE_REQUEST || message > WM_FTPSRV_CLOSE_DATA)
        return win::DefWindowProc(window, message, wParam, lParam);
    server->HandleMessage(message, lParam);
    return 0;
}

void TFtpServer::HandleMessage(win::UINT message, win::LPARAM lParam) {
    // A message may outlive its client (the peer closed meanwhile) or its transfer:
    // then it is dropped.
    const std::uint64_t key = static_cast<std::uint64_t>(lParam);
    TFtpCtrlSocket* client = LiveClient(static_cast<win::LPARAM>(key & 0xFFFFFFFFu));
    if (!client) return;
    const bool aboutTransfer = message == WM_FTPSRV_ABORT_TRANSFER || message == WM_FTPSRV_CLOSE_DATA;
    if (aboutTransfer && (!client->Transfer() || key != TransferKey(client))) return;
    switch (message) {
        case WM_FTPSRV_CLOSE_REQUEST:
            CloseWhenDone(client);
            break;
        case WM_FTPSRV_CLIENT_CLOSED: {
            RemoveClient(client);
            if (client->Transfer()) UnwatchDataConnection(client);
            m_deadlines.Forget(client->Serial());
            std::exception_ptr failure;
            try {
                TriggerClientDisconnect(client, 0);
            } catch (...) {
                failure = std::current_exception();
            }
            delete client;
            // Its descriptors are free again: a connection may be waiting for one.
            ResumeAccepting();
            if (failure) std::rethrow_exception(failure);
            break;
        }
        case WM_FTPSRV_ABORT_TRANSFER:
            client->DataSocket()->Shutdown(win::SD_BOTH);
            client->DataSocket()->Close();
            break;
        case WM_FTPSRV_CLOSE_DATA:
            client->DataSocket()->Close();
            break;
    }
}

// --- Dispatcher -------------------------------------------------------------------------

void TFtpServer::ClientCommand(TObject* Sender, const char* CmdBuf, int CmdLen) {
    auto* client = dynamic_cast<TFtpCtrlSocket*>(Sender);
    if (!client) return;
    std::string answer;
    try {
        const std::string line = WithoutTelnetCommands(CmdBuf, CmdLen);
        std::size_t i = 0;
        while (i < line.size() && IsBlank(line[i])) ++i;
        std::size_t start = i;
        while (i < line.size() && IsKeywordChar(line[i])) ++i;
        std::string keyword = UpperCase(line.substr(start, i - start));
        // One blank (or tab) ends the keyword; the rest of the line, blanks and all, is
        // the argument: "STOR  a" names the file " a", never the file "a".
        if (i < line.size() && IsBlank(line[i])) ++i;
        std::string params = line.substr(i);

        if (HasControlChar(params))
            answer = "501 Invalid character in parameters.";
        else
            TriggerClientCommand(client, keyword, params, answer);
        if (answer.empty() && !client->AnswerDeferred()) {
            if (keyword.empty()) {
                answer = Format("500 '%s': command not understood.", params.c_str());
            } else {
                auto item = std::find_if(m_cmdTable.begin(), m_cmdTable.end(),
                                         [&](const TFtpSrvCommandTableItem& entry) { return entry.KeyWord == keyword; });
                if (item != m_cmdTable.end())
                    (this->*(item->Proc))(client, keyword, params, answer);
                else
                    answer = Format("500 '%s': command not understood.", keyword.c_str());
            }
        }
    } catch (const std::exception& error) {
        answer = std::string("501 ") + error.what();
    }
    // A handler that replied by itself (a host's added command) leaves nothing to send.
    if (!answer.empty()) SendAnswer(client, answer);
}

bool TFtpServer::CheckLoggedIn(TFtpCtrlSocket* Client, std::string& Answer) {
    if (Client->FtpState() == ftpcReady) return true;
    Answer = "530 Please login with USER and PASS.";
    return false;
}

bool TFtpServer::CheckLoggedIn(TFtpCtrlSocket* Client, std::string& Answer, TFtpCommandCode Code) {
    if (!CheckLoggedIn(Client, Answer)) return false;
    Client->SetLastCommandCode(Code);
    return true;
}

// --- Login dialogue ---------------------------------------------------------------------

void TFtpServer::CmdUSER(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    Client->SetLastCommandCode(fcUSER);
    Client->SetUserName(Trim(Params));
    Client->SetFtpState(ftpcWaitingPassword);
    Answer = Format("331 Password required for %s.", Client->UserName().c_str());
}

void TFtpServer::CmdPASS(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (Client->FtpState() != ftpcWaitingPassword) {
        Answer = "503 Login with USER first.";
        return;
    }
    Client->SetLastCommandCode(fcPASS);
    Client->SetPassWord(Trim(Params));
    // While its address pays for a refusal, a password is not even looked at: one answered
    // at once when right would let a guesser who hangs up after a moment without "230"
    // try passwords as fast as it connects. Its lines wait with it.
    if (m_deadlines.WaitForTurn(Client->Serial(), Client->PeerAddrText(), ClockNow())) {
        Client->HoldCommands();
        ArmDeadlineTimer();
        return;
    }
    Answer = DecidePassword(Client);
}

std::string TFtpServer::DecidePassword(TFtpCtrlSocket* Client) {
    bool authenticated = true;
    const unsigned folderChanges = Client->FolderChanges();
    TriggerAuthenticate(Client, Client->UserName(), Client->PassWord(), authenticated);
    if (!authenticated) {
        Client->SetFtpState(ftpcWaitingUserCode);
        // The refusal waits out the pause (EndLoginPause answers it); so does the rest of
        // what the client sent, pipelined guesses included.
        Client->HoldCommands();
        m_deadlines.StartPause(Client->Serial(), Client->PeerAddrText(), ClockNow(),
                               std::chrono::milliseconds(m_failedLoginPause));
        ArmDeadlineTimer();
        return std::string();
    }
    Client->SetFtpState(ftpcReady);
    // Nothing of the session before may act for this login.
    Client->SetRenameFromPath("");
    // A host that entered the home folder while it authenticated (to refuse a home it
    // cannot serve before it counts the login) has had it judged a moment ago: judging it
    // again walks the home's path on disk once more, at every login.
    const bool homeEntered = Client->FolderChanges() != folderChanges &&
                             Client->CurrentFolder() == IncludeTrailingBackslash(Client->HomeFolder());
    if (!homeEntered) Client->ChangeDir(Client->HomeFolder());
    // Logged in once, the session has no login deadline any more, also after a new USER;
    // from now on it is watched for being idle.
    m_deadlines.Clear(Client->Serial(), TFtpDeadline::Login);
    if (m_idleTimeout > 0) {
        m_deadlines.Set(Client->Serial(), TFtpDeadline::Idle, After(m_idleTimeout));
        ArmDeadlineTimer();
    }
    return Format("230 User %s logged in.", Client->UserName().c_str());
}

void TFtpServer::TakeLoginTurn(TFtpCtrlSocket* Client) {
    // A client on its way out (its connection closed) has nothing decided.
    if (Client->State() != wsConnected) return;
    std::string answer;
    try {
        answer = DecidePassword(Client);
    } catch (const std::exception& error) {
        // As the dispatcher answers a PASS that raises.
        answer = std::string("501 ") + error.what();
    }
    if (answer.empty()) return;  // refused: answered after its own pause
    SendAnswer(Client, answer);
    Client->ReleaseCommands();
}

// --- Deadlines --------------------------------------------------------------------------

void TFtpServer::ArmDeadlineTimer() {
    const std::optional<TFtpDeadlines::Moment> due = m_deadlines.NextDue();
    if (!due) {
        if (m_deadlineTimerDue) win::KillTimer(m_window, kDeadlineTimer);
        m_deadlineTimerDue.reset();
        return;
    }
    if (m_deadlineTimerDue && *m_deadlineTimerDue <= *due) return;
    // Rounded up: a timer that came a moment early would find nothing due yet.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - ClockNow());
    win::SetTimer(m_window, kDeadlineTimer, static_cast<win::UINT>(std::max<long long>(1, wait.count())), nullptr);
    m_deadlineTimerDue = due;
}

void TFtpServer::DeadlineTimer() {
    // The timer repeats: off until it is set for the next moment.
    win::KillTimer(m_window, kDeadlineTimer);
    m_deadlineTimerDue.reset();
    for (const TFtpDeadlines::TDue& due : m_deadlines.TakeDue(ClockNow())) {
        // A client that has left was forgotten with it; one on its way out may still be here.
        TFtpCtrlSocket* client = LiveClient(static_cast<win::LPARAM>(due.Connection));
        if (!client) continue;
        switch (due.What) {
            case TFtpDeadline::Login:
                CloseWithReply(client, "421 No login in time, closing control connection.");
                break;
            case TFtpDeadline::Idle:
                EndIdleTime(client);
                break;
            case TFtpDeadline::Close:
                // Its replies did not go out in the grace: the client takes none.
                client->CloseDiscardingReplies();
                break;
            case TFtpDeadline::Pause:
                EndLoginPause(client);
                break;
        }
    }
    // After the deadlines: a client closed for one of them no longer waits for its turn.
    for (unsigned serial : m_deadlines.TakeTurns(ClockNow()))
        if (TFtpCtrlSocket* client = LiveClient(static_cast<win::LPARAM>(serial))) TakeLoginTurn(client);
    ArmDeadlineTimer();
}

void TFtpServer::NoteActivity(TFtpCtrlSocket* Client) {
    // Later than the moment the timer is set for, which then finds it not yet due.
    if (m_idleTimeout > 0) m_deadlines.Postpone(Client->Serial(), TFtpDeadline::Idle, After(m_idleTimeout));
}

void TFtpServer::CloseWhenDone(TFtpCtrlSocket* Client) {
    // A client that ended its sending still gets the end of the transfer it started (the
    // final reply going out asks again), once its data connection is made or being made:
    // a passive one that it never came to would hold the connection for ever.
    const TSocketState data = Client->DataSocket()->State();
    const bool transferRuns = Client->PeerFinished() && Client->Transfer() &&
                              (Client->DataSessionActive() || data == wsConnecting);
    if (!transferRuns && Client->AllSent()) {
        Client->Close();
        return;
    }
    Client->SetCloseRequested(true);
    if (transferRuns || m_closeGrace == 0 || m_deadlines.IsSet(Client->Serial(), TFtpDeadline::Close)) return;
    m_deadlines.Set(Client->Serial(), TFtpDeadline::Close, After(m_closeGrace));
    ArmDeadlineTimer();
}

void TFtpServer::EndLoginPause(TFtpCtrlSocket* Client) {
    if (m_deadlines.Refusals(Client->Serial()) >= kMaxFailedLogins) {
        // Held for good: nothing more it sent is read while the reply goes out.
        CloseWithReply(Client, "530 Login incorrect.");
        return;
    }
    SendAnswer(Client, "530 Login incorrect.");
    Client->ReleaseCommands();
}

void TFtpServer::EndIdleTime(TFtpCtrlSocket* Client) {
    // Waiting for the server is no idleness: a transfer runs (a slow client's download
    // sends no command for as long as it takes), or a command's answer is still to come.
    // Looked at again a time-out later.
    if (Client->DataSessionActive() || Client->AnswerDeferred()) {
        m_deadlines.Set(Client->Serial(), TFtpDeadline::Idle, After(m_idleTimeout));
        return;
    }
    CloseWithReply(Client, "421 No command in time, closing control connection.");
}

void TFtpServer::CloseWithReply(TFtpCtrlSocket* Client, const std::string& Reply) {
    // Its PASS no longer waits for a turn, nor its refusal for the pause.
    m_deadlines.Forget(Client->Serial());
    Client->HoldCommands();
    SendAnswer(Client, Reply);
    PostClientMessage(WM_FTPSRV_CLOSE_REQUEST, Client);
}

void TFtpServer::CmdQUIT(TFtpCtrlSocket* Client, std::string&, std::string&, std::string& Answer) {
    Client->SetLastCommandCode(fcQUIT);
    Answer = "221 Goodbye.";
    // Nothing the client sent after QUIT is read.
    Client->HoldCommands();
    // The reply is queued right after this handler; the close waits for it in the loop.
    PostClientMessage(WM_FTPSRV_CLOSE_REQUEST, Client);
}

void TFtpServer::CmdNOOP(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    Client->SetLastCommandCode(fcNOOP);
    Answer = Format("200 Ok. Parameter was '%s'.", Params.c_str());
}

// --- Events -----------------------------------------------------------------------------

void TFtpServer::TriggerServerStart() {
    if (OnStart) OnStart(this);
}

void TFtpServer::TriggerServerStop() {
    if (OnStop) OnStop(this);
}

void TFtpServer::TriggerAuthenticate(TFtpCtrlSocket* Client, const std::string& UserName,
                                     const std::string& Password, bool& Authenticated) {
    if (OnAuthenticate) OnAuthenticate(this, Client, UserName, Password, Authenticated);
}

void TFtpServer::TriggerChangeDirectory(TFtpCtrlSocket* Client, const std::string& Directory, bool& Allowed) {
    if (OnChangeDirectory) OnChangeDirectory(this, Client, Directory, Allowed);
}

void TFtpServer::TriggerMakeDirectory(TFtpCtrlSocket* Client, const std::string& Directory, bool& Allowed) {
    if (OnMakeDirectory) OnMakeDirectory(this, Client, Directory, Allowed);
}

void TFtpServer::TriggerAnswerToClient(TFtpCtrlSocket* Client, std::string& Answer) {
    if (OnAnswerToClient) OnAnswerToClient(this, Client, Answer);
}

void TFtpServer::TriggerClientConnect(TFtpCtrlSocket* Client, win::WORD Error) {
    if (OnClientConnect) OnClientConnect(this, Client, Error);
}

void TFtpServer::TriggerClientDisconnect(TFtpCtrlSocket* Client, win::WORD Error) {
    if (OnClientDisconnect) OnClientDisconnect(this, Client, Error);
}

void TFtpServer::TriggerClientCommand(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params,
                                      std::string& Answer) {
    if (OnClientCommand) OnClientCommand(this, Client, Keyword, Params, Answer);
}

void TFtpServer::TriggerStorSessionConnected(TFtpCtrlSocket* Client, TWSocket* Data, win::WORD Error) {
    if (OnStorSessionConnected) OnStorSessionConnected(this, Client, Data, Error);
}

void TFtpServer::TriggerStorSessionClosed(TFtpCtrlSocket* Client, TWSocket* Data, win::WORD Error) {
    if (OnStorSessionClosed) OnStorSessionClosed(this, Client, Data, Error);
}

void TFtpServer::TriggerValidatePut(TFtpCtrlSocket* Client, std::string& FilePath, bool& Allowed) {
    if (OnValidatePut) OnValidatePut(this, Client, FilePath, Allowed);
}

void TFtpServer::TriggerRetrSessionConnected(TFtpCtrlSocket* Client, TWSocket* Data, win::WORD Error) {
    if (OnRetrSessionConnected) OnRetrSessionConnected(this, Client, Data, Error);
}

void TFtpServer::TriggerRetrSessionClosed(TFtpCtrlSocket* Client, TWSocket* Data, win::WORD Error) {
    if (OnRetrSessionClosed) OnRetrSessionClosed(this, Client, Data, Error);
}

void TFtpServer::TriggerValidateGet(TFtpCtrlSocket* Client, std::string& FilePath, bool& Allowed) {
    if (OnValidateGet) OnValidateGet(this, Client, FilePath, Allowed);
}

void TFtpServer::TriggerStorDataAvailable(TFtpCtrlSocket* Client, TWSocket* Data, const char* Buf, int Len,
                                          win::WORD Error) {
    if (OnStorDataAvailable) OnStorDataAvailable(this, Client, Data, Buf, Len, Error);
}

void TFtpServer::TriggerRetrDataSent(TFtpCtrlSocket* Client, TWSocket* Data, win::WORD Error) {
    if (OnRetrDataSent) OnRetrDataSent(this, Client, Data, Error);
}

void TFtpServer::TriggerAcceptError(win::WORD Error, const std::string& Msg) {
    if (OnAcceptError) OnAcceptError(this, Error, Msg);
}

void TFtpServer::TriggerBuildDirectory(TFtpCtrlSocket* Client, std::string& Directory, bool Detailed) {
    if (OnBuildDirectory) OnBuildDirectory(this, Client, Directory, Detailed);
}

void TFtpServer::TriggerAlterDirectory(TFtpCtrlSocket* Client, std::string& Directory, bool Detailed) {
    if (OnAlterDirectory) OnAlterDirectory(this, Client, Directory, Detailed);
}

bool IsConnectionGone(int Error) {
    return Error == win::WSAECONNABORTED || Error == win::WSAECONNRESET || Error == win::WSAENOTCONN ||
           Error == win::WSAEWOULDBLOCK;
}
