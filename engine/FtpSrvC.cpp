#include "engine/FtpSrvC.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/ClientPaths.h"
#include "engine/FtpLimits.h"
#include "engine/SolveLNK.h"
#include "platform/PathRules.h"
#include "ui/FileUtils.h"
#include "ui/Streams.h"

using win::BackSlashes;
using win::ExtractFileDrive;
using win::HasDriveLetter;
using win::IsUncPath;
using win::PathBelow;

namespace {

// A folder without its closing backslashes, as a prefix of the paths inside it ("C:\"
// gives "C:", so that "C:" + "\a" is the path of "\a" below it).
std::string FolderRoot(const std::string& folder) {
    std::string root = BackSlashes(folder);
    while (!root.empty() && root.back() == '\\') root.pop_back();
    return root;
}

// The home folder as the prefix that the client's root stands for.
std::string HomeRoot(const TFtpCtrlSocket* client) {
    return FolderRoot(client->HomeFolder());
}

// The path (backslashes) as a HomeAsRoot client sees it from its root: below the home
// folder as it lies there, inside a granted folder as "\<alias>" and what follows, a run
// of separators as one; the home folder itself is the empty text. False for a path
// outside both.
bool ClientView(const TFtpCtrlSocket* client, const std::string& path, std::string& view) {
    if (PathBelow(path, client->HomeFolder(), view)) return true;
    for (const TGrantedFolder& folder : client->GrantedFolders()) {
        std::string rest;
        if (!PathBelow(path, folder.Folder, rest)) continue;
        view = "\\<" + folder.Alias + ">" + rest;
        return true;
    }
    return false;
}

// The real path of a client's view that names a granted folder at its root
// ("\<alias>..."); false for any other view.
bool GrantedPathOfView(const TFtpCtrlSocket* client, const std::string& view, std::string& real) {
    if (view.compare(0, 2, "\\<") != 0) return false;
    const std::size_t end = std::min(view.find('\\', 1), view.size());
    const std::string first = view.substr(1, end - 1);
    for (const TGrantedFolder& folder : client->GrantedFolders()) {
        const std::string root = FolderRoot(folder.Folder);
        if (root.empty() || "<" + folder.Alias + ">" != first) continue;
        real = root + view.substr(end);
        return true;
    }
    return false;
}

// The path of a client's view on the disks (ClientView's reverse): a granted folder's, or
// else one in the home folder. Empty when there is none.
std::string PathOfView(const TFtpCtrlSocket* client, const std::string& view) {
    std::string real;
    if (GrantedPathOfView(client, view, real)) return real;
    const std::string home = HomeRoot(client);
    return home.empty() ? std::string() : home + view;
}

}  // namespace

// --- Life -------------------------------------------------------------------------------

TFtpCtrlSocket::TFtpCtrlSocket(TComponent* owner) : TCustomWSocket(owner) {
    m_dataSocket = new TWSocket(this);
    m_dataSocket->SetName("DataWSocket");
    SetRcvSize(2048);
    // A close after QUIT or a refused login must not throw away the reply the kernel
    // still holds (a reset would), so the control connection closes gracefully.
    SetLingerOnOff(wsLingerOff);
}

TFtpCtrlSocket::~TFtpCtrlSocket() {
    m_transfer.reset();
    SetRcvSize(0);
    delete m_dataSocket;
    m_dataSocket = nullptr;
}

void TFtpCtrlSocket::SetRcvSize(int size) {
    if (size < 0) size = 0;
    if (size == RcvSize()) return;
    m_rcvBuf.assign(static_cast<std::size_t>(size), '\0');
    m_rcvBuf.shrink_to_fit();
    m_rcvCnt = 0;
    m_discardingLine = false;
}

void TFtpCtrlSocket::SetHomeFolder(const std::string& folder) {
    m_homeFolder = folder;
    m_homeHandle = win::BeneathFolder::Open(folder);
}

void TFtpCtrlSocket::SetGrantedFolders(const std::vector<TGrantedFolder>& folders) {
    m_grantedFolders = folders;
    m_grantedHandles.clear();
    for (const TGrantedFolder& folder : m_grantedFolders)
        m_grantedHandles.push_back(folder.Folder.empty() ? nullptr : win::BeneathFolder::Open(folder.Folder));
}

// --- Transfer ---------------------------------------------------------------------------

namespace {

const std::string kNoText;

}  // namespace

void TFtpCtrlSocket::SetDataAddress(const std::string& address, const std::string& port) {
    m_dataAddrText = address;
    m_dataPortText = port;
}

TFtpTransfer& TFtpCtrlSocket::BeginTransfer(TTransferKind Kind) {
    m_lastTransfer.reset();
    m_transfer = std::make_unique<TFtpTransfer>(++m_transferCounter, Kind, m_restartOffset);
    return *m_transfer;
}

void TFtpCtrlSocket::CloseDataSession() {
    if (m_transfer) m_transfer->Closed = true;
    m_passiveAccepted = false;
    m_restartOffset = 0;
    m_dataPortText = "ftp-data";
}

void TFtpCtrlSocket::EndTransfer() {
    if (!m_transfer) return;
    m_transfer->Release();
    m_lastTransfer = std::move(m_transfer);
}

const std::string& TFtpCtrlSocket::TransferFileName() const {
    return ShownTransfer() ? ShownTransfer()->FileName : kNoText;
}

const std::string& TFtpCtrlSocket::TransferPath() const {
    return ShownTransfer() ? ShownTransfer()->Path : kNoText;
}

void TFtpCtrlSocket::SetTransferPath(const std::string& path) {
    if (!m_transfer) return;
    TClientPath located = LocateClientPath(this, path);
    m_transfer->SetPath(path, std::move(located.Folder), std::move(located.Relative));
}

void TFtpCtrlSocket::SetTransferStream(TStream* stream) {
    if (m_transfer) m_transfer->SetStream(stream);
}

void TFtpCtrlSocket::SetTransferAborted(bool value) {
    if (m_transfer) m_transfer->Aborted = value;
}

const std::string& TFtpCtrlSocket::TransferErrorText() const {
    return ShownTransfer() ? ShownTransfer()->ErrorText : kNoText;
}

void TFtpCtrlSocket::DeferAnswer() {
    m_answerDeferred = true;
    HoldCommands();
}

bool TFtpCtrlSocket::TakeDeferredAnswer() {
    const bool deferred = m_answerDeferred;
    m_answerDeferred = false;
    return deferred;
}

// --- Connection -------------------------------------------------------------------------

void TFtpCtrlSocket::StartSession() {
    m_sessionStart = std::chrono::system_clock::now();
    m_lastCommandAt = TimeStamp{};
    m_commandsReceived = 0;
    m_ftpState = ftpcWaitingUserCode;
    SendReply(m_banner);
}

void TFtpCtrlSocket::SendReply(const std::string& Msg) {
    SendText(ReplyLine(Msg) + "\r\n");
}

void TFtpCtrlSocket::AttachHandle(win::SOCKET handle) {
    TCustomWSocket::AttachHandle(handle);
    m_peerAddrText = TCustomWSocket::PeerAddressText();
    // Clients send the Telnet sync in front of ABOR as urgent data. Out of line, the
    // system would take that byte out of the stream and leave half a Telnet sequence
    // that eats the command's first letter; inline, the dispatcher drops the sequence.
    if (HSocket() == win::INVALID_SOCKET) return;
    int on = 1;
    if (win::setsockopt(HSocket(), win::SOL_SOCKET, win::SO_OOBINLINE, reinterpret_cast<const char*>(&on),
                        sizeof on) == win::SOCKET_ERROR)
        ReportSocketError("setsockopt(SO_OOBINLINE)");
}

void TFtpCtrlSocket::TriggerSessionConnected(win::WORD error) {
    m_peerAddrText = TCustomWSocket::PeerAddressText();
    TCustomWSocket::TriggerSessionConnected(error);
}

std::string TFtpCtrlSocket::PeerAddressText() {
    // Cached, so that the address stays readable after the connection has closed.
    return m_peerAddrText;
}

void TFtpCtrlSocket::FireCommand(const char* CmdBuf, int CmdLen) {
    if (OnCommand) OnCommand(this, CmdBuf, CmdLen);
}

bool TFtpCtrlSocket::TriggerDataAvailable(win::WORD) {
    // Waiting lines wait, and so does the network's data: no receive means no new notice.
    if (LinesWait()) return false;
    SplitCommandLines();
    return true;
}

void TFtpCtrlSocket::ReleaseCommands() {
    if (!m_commandsHeld) return;
    m_commandsHeld = false;
    ResumeCommands();
}

void TFtpCtrlSocket::ResumeCommands() {
    DispatchBufferedLines();
    // The receive re-enables the notice of what came meanwhile.
    if (!LinesWait() && State() == wsConnected) SplitCommandLines();
}

void TFtpCtrlSocket::TriggerDataSent(win::WORD error) {
    // A close waiting for the replies goes first: lines after it are never read.
    TCustomWSocket::TriggerDataSent(error);
    if (!m_waitingForReplies || State() != wsConnected) return;
    m_waitingForReplies = false;
    ResumeCommands();
}

void TFtpCtrlSocket::ProcessAsyncEvent(win::WPARAM wParam, win::LPARAM lParam) {
    const win::WORD event = win::WSAGETSELECTEVENT(lParam);
    const bool cleanEnd = (event & win::FD_CLOSE) && win::WSAGETSELECTERROR(lParam) == 0;
    if (!cleanEnd || !OnPeerFinished || static_cast<win::SOCKET>(wParam) != HSocket()) {
        TCustomWSocket::ProcessAsyncEvent(wParam, lParam);
        return;
    }
    // Everything the client sent before its end has been read (the end is told after
    // it); the connection stays for the answers, and the host closes it.
    TCustomWSocket::ProcessAsyncEvent(wParam, win::WSAMAKESELECTREPLY(event & ~win::FD_CLOSE, 0));
    if (m_peerFinished || State() != wsConnected) return;
    m_peerFinished = true;
    OnPeerFinished(this);
}

void TFtpCtrlSocket::CloseDiscardingReplies() {
    // A failure to set the option leaves the ordinary close, which is still a close.
    const win::linger reset{1, 0};
    if (HSocket() != win::INVALID_SOCKET)
        win::setsockopt(HSocket(), win::SOL_SOCKET, win::SO_LINGER, reinterpret_cast<const char*>(&reset),
                        sizeof reset);
    CloseNoShutdown();
}

void TFtpCtrlSocket::SplitCommandLines() {
    int space = RcvSize() - m_rcvCnt - 1;  // one byte stays for the terminating zero
    if (space <= 0) {
        // Only a receive size below 2 gets here: no line fits, so what comes is dropped
        // rather than left waiting, which would keep the read loop turning.
        char scratch[512];
        Receive(scratch, sizeof scratch);
        return;
    }
    int count = Receive(m_rcvBuf.data() + m_rcvCnt, space);
    if (count <= 0) return;
    m_rcvCnt += count;
    m_rcvBuf[static_cast<std::size_t>(m_rcvCnt)] = '\0';
    DispatchBufferedLines();
}

void TFtpCtrlSocket::DispatchBufferedLines() {
    while (!m_commandsHeld && m_rcvCnt > 0) {
        // Replies the client does not take pile up here: past the bound, its next lines
        // wait (and nothing more is read) until the replies have gone out.
        m_waitingForReplies = QueuedBytes() > kMaxQueuedReplies;
        if (m_waitingForReplies) return;
        char* buffer = m_rcvBuf.data();
        char* lf = static_cast<char*>(std::memchr(buffer, '\n', static_cast<std::size_t>(m_rcvCnt)));
        if (!lf) {
            if (m_rcvCnt >= RcvSize() - 1) {
                // A line that fills the buffer can never be completed: it is thrown away
                // up to its line end, and the client is told once.
                m_rcvCnt = 0;
                m_rcvBuf[0] = '\0';
                if (!m_discardingLine) {
                    m_discardingLine = true;
                    if (OnLineTooLong)
                        OnLineTooLong(this);
                    else
                        SendReply("500 Command line too long.");
                }
            }
            return;
        }
        int index = static_cast<int>(lf - buffer);
        if (m_discardingLine) {
            m_discardingLine = false;
        } else {
            *lf = '\0';
            m_lastCommandAt = std::chrono::system_clock::now();
            ++m_commandsReceived;
            const std::size_t sizeBefore = m_rcvBuf.size();
            if (index >= 2 && buffer[index - 1] == '\r') {
                buffer[index - 1] = '\0';
                FireCommand(buffer, index - 1);
                if (m_rcvBuf.size() != sizeBefore || m_rcvCnt == 0) return;
                buffer[index - 1] = '\r';
            } else {
                FireCommand(buffer, index);
            }
            // The host may have changed RcvSize inside the command: the bytes went with
            // the old buffer.
            if (m_rcvBuf.size() != sizeBefore || m_rcvCnt == 0) return;
            *lf = '\n';
        }
        if (index + 1 >= m_rcvCnt) {
            m_rcvCnt = 0;
            buffer[0] = '\0';
            return;
        }
        std::memmove(buffer, buffer + index + 1, static_cast<std::size_t>(m_rcvCnt - index));
        m_rcvCnt -= index + 1;
    }
}

// --- Directory change -------------------------------------------------------------------

void TFtpCtrlSocket::ChangeDir(const std::string& DirArg) {
    if (DirArg == m_currentFolder) return;
    m_currentFolder = FolderReachedBy(DirArg);
    ++m_folderChanges;
}

std::string TFtpCtrlSocket::FolderReachedBy(const std::string& DirArg) {
    // Not trimmed: a name may begin or end with a blank, and " sub" is no "sub".
    std::string dir = DirArg;
    std::size_t arrow = dir.find("->");
    // A listed shortcut's "name->target" leads to its target, which a HomeAsRoot client
    // was shown below its root.
    if (arrow != std::string::npos) dir = BuildFilePath(this, Trim(dir.substr(arrow + 2)));

    std::string drive = ExtractFileDrive(dir);
    if (IsUncPath(drive)) {
        if (!(m_pathOptions & 1)) throw Exception("Cannot accept UNC path");
        return IncludeTrailingBackslash(dir);
    }
    std::string path;
    if (!drive.empty()) {
        path = dir.substr(2);
    } else {
        drive = ExtractFileDrive(m_currentFolder);
        path = dir;
    }
    if (path.find(':') != std::string::npos) throw Exception("Invalid directory name syntax");

    const std::string currentPath = HasDriveLetter(m_currentFolder) ? m_currentFolder.substr(2)
                                                                    : m_currentFolder;
    if (path == "..") {
        // The folder above, as the client sees its folders: at its root ".." stays where
        // it is, as it does at a drive's root, and a granted folder's parent is the root
        // that lists it.
        if (m_homeAsRoot) return ConfineToHome(this, m_currentFolder + "..\\");
        if (IsUncPath(m_currentFolder)) {
            std::string uncDrive = ExtractFileDrive(m_currentFolder);
            std::size_t cut = m_currentFolder.size() >= 2
                                  ? m_currentFolder.rfind('\\', m_currentFolder.size() - 2)
                                  : std::string::npos;
            return cut == std::string::npos || cut + 1 < uncDrive.size() ? IncludeTrailingBackslash(uncDrive)
                                                                          : m_currentFolder.substr(0, cut + 1);
        }
        path = currentPath;
        std::size_t cut = path.size() >= 2 ? path.rfind('\\', path.size() - 2) : std::string::npos;
        path = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    }

    bool absolute = path.empty() || path[0] == '\\';
    if (absolute) {
        if (path.find(".\\") != std::string::npos)
            throw Exception("Cannot accept relative path using dot notation");
    } else {
        if (IsUncPath(m_currentFolder)) {
            std::string folder = IncludeTrailingBackslash(m_currentFolder + path);
            return ConfineToHome(this, folder);
        }
        if (std::toupper(static_cast<unsigned char>(drive.empty() ? 0 : drive[0])) !=
            std::toupper(static_cast<unsigned char>(m_currentFolder.empty() ? 0 : m_currentFolder[0])))
            throw Exception("Cannot accept path not relative to current directory");
        if (path.find(".\\") != std::string::npos)
            throw Exception("Cannot accept relative path using dot notation");
        path = path == "." ? currentPath : currentPath + path;
    }
    if (path.empty()) {
        bool sameDrive = !drive.empty() && !m_currentFolder.empty() &&
                         std::toupper(static_cast<unsigned char>(drive[0])) ==
                             std::toupper(static_cast<unsigned char>(m_currentFolder[0]));
        path = sameDrive ? currentPath : "\\";
    }
    if (!path.empty() && path.back() != '\\') path += '\\';
    return ConfineToHome(this, drive + path);
}

// --- Path rules -------------------------------------------------------------------------

std::string BuildFilePath(TFtpCtrlSocket* Client, const std::string& Path) {
    if (Path.empty()) return Path;
    std::string path = BackSlashes(Path);
    // Only a path from the client's root is moved under the home folder; a relative
    // one stays relative to the current folder, which already lies there.
    std::string below;
    if (!HasDriveLetter(path) && Client && Client->HomeAsRoot() && path[0] == '\\' &&
        !PathBelow(path, Client->HomeFolder(), below))
        path = HomeRoot(Client) + path;
    return path;
}

std::string BuildFullPath(const std::string& CurrentFolder, const std::string& Path) {
    std::string path = BackSlashes(Path);
    if (path.empty()) return CurrentFolder;
    if (IsUncPath(path)) return path;
    if (IsUncPath(CurrentFolder)) {
        if (path[0] == '\\') return ExtractFileDrive(CurrentFolder) + path;
        return CurrentFolder + path;
    }
    std::string drive, rest;
    if (HasDriveLetter(path)) {
        drive = UpperCase(path.substr(0, 2));
        rest = path.substr(2);
    } else {
        drive = CurrentFolder.substr(0, 2);
        rest = path;
    }
    if (!rest.empty() && rest[0] == '\\') return drive + rest;
    if (drive != CurrentFolder.substr(0, 2)) throw Exception("No current dir for '" + drive + "'");
    return CurrentFolder + rest;
}

std::string ConfineToHome(TFtpCtrlSocket* Client, const std::string& Path) {
    if (!Client || !Client->HomeAsRoot()) return Path;
    // Protects the disks outside a HomeAsRoot client's home folder and granted folders:
    // every path the client names is resolved here, before any file call, and refused
    // when it leads out. Its ".." steps are taken in the client's view of its folders,
    // so none leads above its root. Links are the file calls' to judge: they act beneath
    // the folder the path lies in (ClientPaths.h), where a link that leads out fails.
    std::string view;
    if (!ClientView(Client, BackSlashes(Path), view)) throw Exception("Cannot accept path outside home folder");
    const std::string path = PathOfView(Client, win::WithoutDotSteps(view));
    if (path.empty()) throw Exception("Cannot accept path outside home folder");
    return path;
}

std::string ClientFullPath(TFtpCtrlSocket* Client, const std::string& Path) {
    return ConfineToHome(Client, BuildFullPath(Client->CurrentFolder(), BuildFilePath(Client, Path)));
}

std::string ClientShortcutTarget(TFtpCtrlSocket* Client, const std::string& Path) {
    // The shortcut the chain stopped at is named in its failure (a loop, an over-long
    // chain): as the client sees it.
    std::string reached = Path;
    try {
        return ResolveShortcutChain(Path, [Client, &reached](const std::string& target) {
            reached = ConfineToHome(Client, target);
            // A target that leads out of the account folder it lies in (a link on its way)
            // is refused as such a path is; a missing one is left to fail where it is used.
            if (LeadsOut(LocateClientPath(Client, reached))) throw Exception("Cannot accept path outside home folder");
            return reached;
        });
    } catch (const Exception& error) {
        throw Exception(ShownPathIn(Client, error.Message(), reached));
    }
}

std::string ShownDirectory(TFtpCtrlSocket* Client, const std::string& Directory) {
    std::string directory = BackSlashes(Directory);
    std::string view;
    if (Client && Client->HomeAsRoot() && ClientView(Client, directory, view)) directory = view.empty() ? "\\" : view;
    return win::ForwardSlashes(directory);
}

std::string ShownPath(TFtpCtrlSocket* Client, const std::string& Path) {
    if (!Client || !Client->HomeAsRoot() || Path.empty()) return Path;
    return ShownDirectory(Client, Path);
}

std::string ShownPathIn(TFtpCtrlSocket* Client, const std::string& Text, const std::string& Path) {
    const std::string shown = ShownPath(Client, Path);
    if (Path.empty() || shown == Path) return Text;
    std::string text = Text;
    for (std::size_t at = text.find(Path); at != std::string::npos; at = text.find(Path, at + shown.size()))
        text.replace(at, Path.size(), shown);
    return text;
}

std::string ReplyLine(const std::string& Text) {
    std::string line;
    line.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const bool lineBreak = Text[i] == '\r' || Text[i] == '\n';
        if (!lineBreak) line += Text[i];
        else if (i == 0 || (Text[i - 1] != '\r' && Text[i - 1] != '\n')) line += ' ';
    }
    return line;
}
