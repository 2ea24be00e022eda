// One FTP client's control connection, as the server component sees it: the socket
// that cuts the incoming bytes into command lines, sends the replies, and carries the
// client's login state, home and current folders, pending transfer and data socket.
// Also the path rules that turn a client's path argument into a path on the disks.
//
// The server component (TFtpServer) creates one per accepted connection, owns it and
// frees it from its own message loop once the connection has closed. The client owns
// its data socket and the transfer under way (TFtpTransfer), which the server's data
// routines run.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/FtpTransfer.h"
#include "engine/WSocket.h"
#include "platform/Beneath.h"

class TStream;
class TFtpServer;

enum TFtpCtrlState {
    ftpcInvalid,
    ftpcWaitingUserCode,
    ftpcWaitingPassword,
    ftpcReady,
    ftpcWaitingAnswer
};

using TDisplayEvent = std::function<void(TObject* Sender, const std::string& Msg)>;
// A command line without its line end; CmdBuf is not terminated.
using TCommandEvent = std::function<void(TObject* Sender, const char* CmdBuf, int CmdLen)>;
// Whether the client may reach Target; Allowed comes preset to true.
using TReachEvent = std::function<void(TObject* Sender, const std::string& Target, bool& Allowed)>;

// A folder outside the home folder that a HomeAsRoot client may still reach (one of the
// host's virtual folders for it), and the name it goes by: the client sees it, and names
// it, as "/<Alias>" at its root.
struct TGrantedFolder {
    std::string Folder;
    std::string Alias;
};

class TFtpCtrlSocket : public TCustomWSocket {
public:
    using TimeStamp = std::chrono::system_clock::time_point;

    explicit TFtpCtrlSocket(TComponent* owner);
    ~TFtpCtrlSocket() override;

    // Sends the banner and waits for USER.
    virtual void StartSession();
    // Sends one reply line, made one line (ReplyLine); the line end is added here. Every
    // line the client reads on the control connection goes out through here.
    void SendReply(const std::string& Msg);
    // Changes CurrentFolder by the path rules; a refused path raises Exception and
    // leaves the folder as it was.
    void ChangeDir(const std::string& Dir);
    // How many times ChangeDir has entered a folder: tells whether a handler entered one.
    unsigned FolderChanges() const { return m_folderChanges; }

    std::string PeerAddressText() override;
    void AttachHandle(win::SOCKET handle) override;

    // While held, the client's command lines wait: the lines already received stay in the
    // buffer, and nothing more is read from the network (so no notice of it comes either).
    // ReleaseCommands dispatches the lines that wait and reads on. The lines also wait,
    // by themselves, while more than kMaxQueuedReplies of replies wait to go out, until
    // they have.
    void HoldCommands() { m_commandsHeld = true; }
    void ReleaseCommands();
    // Closes with a reset: the replies still queued, here and in the kernel, are dropped
    // instead of being kept for a client that does not take them.
    void CloseDiscardingReplies();

    // --- Published properties ---------------------------------------------------------
    TWSocket* DataSocket() const { return m_dataSocket; }
    // The size of the command line buffer (transfers move in steps of their own, see
    // FtpLimits.h). Buffered bytes are discarded.
    int RcvSize() const { return static_cast<int>(m_rcvBuf.size()); }
    void SetRcvSize(int size);
    bool Busy() const { return m_busy; }
    void SetBusy(bool value) { m_busy = value; }
    const std::string& Banner() const { return m_banner; }
    void SetBanner(const std::string& banner) { m_banner = banner; }
    const std::string& UserName() const { return m_userName; }
    void SetUserName(const std::string& name) { m_userName = name; }
    const std::string& PassWord() const { return m_passWord; }
    void SetPassWord(const std::string& password) { m_passWord = password; }
    TFtpCtrlState FtpState() const { return m_ftpState; }
    void SetFtpState(TFtpCtrlState state) { m_ftpState = state; }
    int UserData() const { return m_userData; }
    void SetUserData(int value) { m_userData = value; }

    // --- Folders --------------------------------------------------------------------
    const std::string& HomeFolder() const { return m_homeFolder; }
    // Opens the folder (links on its way followed, as the administrator set it): the
    // client's paths in it are resolved beneath that handle from then on.
    void SetHomeFolder(const std::string& folder);
    // The home folder held open; null when it is no folder.
    const win::FolderRef& HomeHandle() const { return m_homeHandle; }
    const std::string& CurrentFolder() const { return m_currentFolder; }
    void SetCurrentFolder(const std::string& folder) { m_currentFolder = folder; }
    bool HomeAsRoot() const { return m_homeAsRoot; }
    void SetHomeAsRoot(bool value) { m_homeAsRoot = value; }
    // Folders outside the home folder that a HomeAsRoot client may still reach (the
    // host's virtual folders for it, handed over at login). The host decides every
    // access inside them, as it does at home. Each is opened, as the home folder is.
    const std::vector<TGrantedFolder>& GrantedFolders() const { return m_grantedFolders; }
    void SetGrantedFolders(const std::vector<TGrantedFolder>& folders);
    // The granted folder Index held open; null when it is no folder.
    const win::FolderRef& GrantedHandle(std::size_t Index) const { return m_grantedHandles[Index]; }
    // Bit 0: accept UNC paths.
    unsigned PathOptions() const { return m_pathOptions; }
    void SetPathOptions(unsigned options) { m_pathOptions = options; }

    // --- Session --------------------------------------------------------------------
    TimeStamp SessionStart() const { return m_sessionStart; }
    TimeStamp LastCommandAt() const { return m_lastCommandAt; }
    int CommandsReceived() const { return m_commandsReceived; }
    bool CloseRequested() const { return m_closeRequested; }
    // The client has ended its sending (its end of the connection is shut cleanly): what
    // it sent before is answered, a transfer it started runs to its end, and then the
    // connection closes.
    bool PeerFinished() const { return m_peerFinished; }
    // Set while the host answers the current command later (its work runs off the
    // loop): the client's next command lines wait, unread, until the answer is sent
    // (TFtpServer::DeferAnswer, SendDeferredAnswer), so replies keep their order.
    bool AnswerDeferred() const { return m_answerDeferred; }
    void SetCloseRequested(bool value) { m_closeRequested = value; }
    // Holds the client's next command lines until TakeDeferredAnswer (the server's
    // DeferAnswer and SendDeferredAnswer).
    void DeferAnswer();
    // True (and no longer deferred) when an answer was deferred.
    bool TakeDeferredAnswer();
    bool BinaryType() const { return m_binaryType; }
    void SetBinaryType(bool value) { m_binaryType = value; }
    const std::string& PeerAddrText() const { return m_peerAddrText; }
    // Tells the client apart in the server's posted messages; 0 until the server names it.
    unsigned Serial() const { return m_serial; }
    void SetSerial(unsigned serial) { m_serial = serial; }

    // --- Transfer -------------------------------------------------------------------
    // The target of an active data connection (PORT); the port goes back to "ftp-data"
    // after every data session.
    const std::string& DataAddrText() const { return m_dataAddrText; }
    const std::string& DataPortText() const { return m_dataPortText; }
    void SetDataAddress(const std::string& address, const std::string& port);
    // The transfer under way, from the command that starts it to the end of its data
    // session (after its closed event), or null.
    TFtpTransfer* Transfer() const { return m_transfer.get(); }
    // Starts a transfer of Kind; it takes the restart offset that REST gave.
    TFtpTransfer& BeginTransfer(TTransferKind Kind);
    // The data session has closed (or its start failed): from now on no session is
    // active, nor a passive connection accepted, and the data port and the restart offset
    // are those of a new session, as the host's closed event finds them.
    void CloseDataSession();
    // Ends the transfer under way, its stream, buffer and listing with it; it stays the
    // last transfer for its properties. One whose command failed before its data session
    // started leaves the data port and the restart offset for the next.
    void EndTransfer();
    // The properties of the transfer under way, else of the last one until the next
    // starts (its path, file name, failure; no stream): empty, null or false before the
    // first. A host may supply the stream (which it keeps owning) in OnValidateGet,
    // OnBuildDirectory or the session-connected events, or clear the path; a path it sets
    // is decided on then (TFtpTransfer::SetPath). The setters act on the transfer under
    // way only.
    const std::string& TransferFileName() const;
    const std::string& TransferPath() const;
    void SetTransferPath(const std::string& path);
    TStream* TransferStream() const { return m_transfer ? m_transfer->Stream() : nullptr; }
    void SetTransferStream(TStream* stream);
    bool OwnsTransferStream() const { return m_transfer && m_transfer->OwnsStream(); }
    bool TransferAborted() const { return ShownTransfer() && ShownTransfer()->Aborted; }
    void SetTransferAborted(bool value);
    const std::string& TransferErrorText() const;
    bool DataSessionActive() const { return m_transfer && m_transfer->Connected && !m_transfer->Closed; }
    // The transfer's restart offset while its session runs, else the one REST gave for
    // the next.
    std::int64_t RestartOffset() const {
        return m_transfer && !m_transfer->Closed ? m_transfer->RestartOffset : m_restartOffset;
    }
    void SetRestartOffset(std::int64_t offset) { m_restartOffset = offset; }
    // The code of the last command of the server's table that the client gave once its
    // login allowed it (TFtpServer::CheckLoggedIn); for the host to read, nothing in the
    // engine goes by it.
    std::uint8_t LastCommandCode() const { return m_lastCommandCode; }
    void SetLastCommandCode(std::uint8_t code) { m_lastCommandCode = code; }
    // Bytes of downloads handed to the data socket over the life of the connection; it has
    // grown by each step's bytes when OnRetrDataSent tells of the step.
    std::int64_t BytesSent() const { return m_bytesSent; }
    void CountBytesSent(std::int64_t count) { m_bytesSent += count; }
    const std::string& RenameFromPath() const { return m_renameFromPath; }
    void SetRenameFromPath(const std::string& path) { m_renameFromPath = path; }
    const std::string& RenameToPath() const { return m_renameToPath; }
    void SetRenameToPath(const std::string& path) { m_renameToPath = path; }
    // PASV offered a connection and no transfer has taken it yet (its session-connected
    // routine ends passive mode).
    bool PassiveModeOn() const { return m_passiveModeOn; }
    void SetPassiveModeOn(bool value) { m_passiveModeOn = value; }
    // A transfer command waits for the client to connect to the passive port.
    bool PassiveStartPending() const { return m_passiveModeOn && m_transfer; }
    // The client has connected to the passive port: from the accept until that data
    // connection closes, whether a transfer took it or not.
    bool PassiveAccepted() const { return m_passiveAccepted && m_dataSocket->State() == wsConnected; }
    void SetPassiveAccepted(bool value) { m_passiveAccepted = value; }

    // --- Events ---------------------------------------------------------------------
    TDisplayEvent OnDisplay;
    TCommandEvent OnCommand;
    // Asked before a listing line shows where one of the client's shortcuts leads: the
    // host's rights, handed over at login as the granted folders are. A target refused
    // here is not shown, nor whether it is a folder.
    TReachEvent OnReachShortcutTarget;
    // The client has ended its sending cleanly (PeerFinished); without a handler that
    // end closes the connection at once, as any socket's does.
    TNotifyEvent OnPeerFinished;

protected:
    bool TriggerDataAvailable(win::WORD error) override;
    void TriggerSessionConnected(win::WORD error) override;
    // The replies have all gone out: lines that waited for that are dispatched.
    void TriggerDataSent(win::WORD error) override;
    void ProcessAsyncEvent(win::WPARAM wParam, win::LPARAM lParam) override;
    virtual void FireCommand(const char* CmdBuf, int CmdLen);

private:
    // The folder ChangeDir enters for DirArg; raises Exception for a refused path.
    std::string FolderReachedBy(const std::string& DirArg);
    // Receives what has arrived and dispatches the complete lines.
    void SplitCommandLines();
    // Fires OnCommand for each complete line in the buffer, until the lines must wait.
    void DispatchBufferedLines();
    // Held, or waiting for their replies to go out.
    bool LinesWait() const { return m_commandsHeld || m_waitingForReplies; }
    // Dispatches the lines that waited and reads on, unless they must wait again.
    void ResumeCommands();
    // The transfer whose properties the client shows: the one under way, else the last.
    const TFtpTransfer* ShownTransfer() const { return m_transfer ? m_transfer.get() : m_lastTransfer.get(); }

    TWSocket* m_dataSocket = nullptr;  // owned as a component
    std::vector<char> m_rcvBuf;
    int m_rcvCnt = 0;
    // Set while the rest of an over-long line is being thrown away.
    bool m_discardingLine = false;
    bool m_commandsHeld = false;
    // Set while the lines wait for the queued replies to go out.
    bool m_waitingForReplies = false;
    bool m_peerFinished = false;
    bool m_busy = false;
    TimeStamp m_sessionStart{};
    TimeStamp m_lastCommandAt{};
    int m_commandsReceived = 0;
    std::string m_banner = "220 Orvane FTP Server ready";
    std::string m_userName;
    std::string m_passWord;
    bool m_closeRequested = false;
    bool m_answerDeferred = false;
    std::string m_homeFolder = "C:\\TEMP\\";
    win::FolderRef m_homeHandle;
    std::string m_currentFolder = m_homeFolder;
    unsigned m_folderChanges = 0;
    bool m_homeAsRoot = false;
    std::vector<TGrantedFolder> m_grantedFolders;
    std::vector<win::FolderRef> m_grantedHandles;  // one for each granted folder
    TFtpCtrlState m_ftpState = ftpcInvalid;
    int m_userData = 0;
    std::string m_peerAddrText;
    bool m_binaryType = false;
    std::string m_dataAddrText;
    std::string m_dataPortText = "ftp-data";
    std::unique_ptr<TFtpTransfer> m_transfer;
    // The last transfer, for its properties only: its stream, buffer and listing are gone.
    std::unique_ptr<TFtpTransfer> m_lastTransfer;
    std::uint8_t m_lastCommandCode = 0;
    std::int64_t m_bytesSent = 0;
    // From REST, for the next transfer.
    std::int64_t m_restartOffset = 0;
    std::string m_renameFromPath;
    std::string m_renameToPath;
    bool m_passiveModeOn = false;
    bool m_passiveAccepted = false;
    unsigned m_pathOptions = 0;
    // Identifies the client in the server's posted messages; 0 until the server names it.
    unsigned m_serial = 0;
    // The serial number of the client's last transfer.
    unsigned m_transferCounter = 0;
};

// --- Path rules ---------------------------------------------------------------------------

// The path rules of a client's paths; the rules of every path (spelling, which folder
// a path lies in, real paths) are platform/PathRules.h's.

// A client's path with '/' made '\'; for a HomeAsRoot client, a path from its root is
// put under its home folder ("/pub" -> HomeFolder\pub) unless it lies there already.
std::string BuildFilePath(TFtpCtrlSocket* Client, const std::string& Path);
// The full path of Path seen from CurrentFolder; raises "No current dir for '...'" for a
// path on another drive that is not absolute.
std::string BuildFullPath(const std::string& CurrentFolder, const std::string& Path);
// For a HomeAsRoot client: Path with its "." and ".." steps resolved as the client sees
// the path (a granted folder's parent is the client's root, where the folder is listed),
// never above its root, and a granted folder named at the root ("\<alias>") made the
// folder's path; raises when Path lies outside the home folder and every granted
// folder. Links are not looked at: the commands act beneath the folder the path lies in
// (ClientPaths.h), where one that leads out fails. Other clients: Path.
std::string ConfineToHome(TFtpCtrlSocket* Client, const std::string& Path);
// What a command's path argument names on the disks: the three rules above in turn (where
// it lies among the account's folders, and so beneath which it is acted on: ClientPaths.h).
std::string ClientFullPath(TFtpCtrlSocket* Client, const std::string& Path);
// The end of the shortcut chain that Path starts (Path itself when it is no shortcut),
// every target on the way confined as any path the client names: a shortcut planted in
// a HomeAsRoot client's folder leads nowhere outside its home.
std::string ClientShortcutTarget(TFtpCtrlSocket* Client, const std::string& Path);
// A folder as the client sees it, with forward slashes: for a HomeAsRoot client relative
// to the home folder, or inside a granted folder as "/<alias>/..." (a run of separators
// shown as one); for the others as it stands.
std::string ShownDirectory(TFtpCtrlSocket* Client, const std::string& Directory);
// A path in a reply or a listing line as the client sees it: for a HomeAsRoot client as
// ShownDirectory gives it, so that no reply names the folders above its root; for the
// others (and an empty path) Path as it stands.
std::string ShownPath(TFtpCtrlSocket* Client, const std::string& Path);
// Text (a failure's message) with each Path in it shown as ShownPath.
std::string ShownPathIn(TFtpCtrlSocket* Client, const std::string& Text, const std::string& Path);
// Text as one reply line: each run of CR and LF bytes in it (from a file, a client's
// argument or a system message) made one blank, so that no text can end a reply early
// and have the client read what follows as replies of their own.
std::string ReplyLine(const std::string& Text);
