// The server's decisions: logins and the session table, the rights of a client at a
// path, changes of folder (virtual folders and shortcuts), listings with the virtual
// folders, downloads and uploads, the on-the-fly files below "C:\VIRTUAL\", and the
// transfer logs' records of the file accesses that commands have done.
#include <algorithm>
#include <optional>
#include <utility>

#include "engine/ClientPaths.h"
#include "platform/PathRules.h"
#include "server/Accounts.h"
#include "server/FTPServerMainF.h"
#include "server/FieldUtils.h"
#include "server/ServerLimits.h"
#include "toolbars/TRECode.h"
#include "ui/FileUtils.h"
#include "ui/StdCtrls.h"
#include "ui/Streams.h"

namespace {

// The stream given for a download that may not happen: its first read fails, so the
// engine ends the transfer with its failure reply and this text.
class TRefusedStream : public TStream {
public:
    explicit TRefusedStream(std::string reason) : m_reason(std::move(reason)) {}
    std::size_t Read(void*, std::size_t) override { throw Exception(m_reason); }
    std::size_t Write(const void*, std::size_t) override { return 0; }
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return 0; }
    void SetSize(std::int64_t) override {}

private:
    std::string m_reason;
};

bool HasShortcutExtension(const std::string& Path) { return UpperCase(ExtractFileExt(Path)) == ".LNK"; }

bool Exists(const std::string& Path) { return FileExists(Path) || DirectoryExists(Path); }

// The on-the-fly files: a download below the first folder is refused, one below the
// second gets a text made for it instead of the file.
const char* const kForbiddenVirtualFolder = "C:\\VIRTUAL\\FORBIDEN";
const char* const kVirtualFolder = "C:\\VIRTUAL\\";

// Whether Path begins with Prefix, letters compared without case.
bool StartsWithText(const std::string& Path, const std::string& Prefix) {
    return UpperCase(Path.substr(0, Prefix.size())) == UpperCase(Prefix);
}

}  // namespace

int TFtpServerForm::SessionSlot(TFtpCtrlSocket* Client) { return std::clamp(Client->UserData(), 0, kSharedSessionSlot); }

TSessionInfo& TFtpServerForm::SessionOf(TFtpCtrlSocket* Client) {
    return Sessions[static_cast<std::size_t>(SessionSlot(Client))];
}

// --- Logins -----------------------------------------------------------------------------------

void TFtpServerForm::OpenSession(TFtpCtrlSocket* Client, const std::string& Name) {
    const TStringList& users = *SetupForm->UserList();
    // The engine's folders have Windows separators only: a home typed with '/' (or the
    // "/" of a login without a home) would read as a name below the current folder.
    const std::string home = win::BackSlashes(GetUserHomeDir(users, Name));
    const int index = FindUserIndex(users, Name);
    const std::string line = index >= 0 ? users.Strings(index) : std::string();
    const std::vector<TUserDir> dirs = ReadUserDirs(SetupForm->UsersFolder(), Name);
    // The folder first: a home the engine refuses fails the login before a slot is taken.
    Client->SetHomeAsRoot(RecordField(line, ufHomeAsRoot) == "True");
    Client->SetHomeFolder(home);
    // The virtual folders lie outside the home: the engine lets a client whose home is
    // its root reach them, and the rights decide what it may do there.
    std::vector<TGrantedFolder> granted;
    for (const TUserDir& dir : dirs) granted.push_back({dir.RealDir, dir.Alias});
    Client->SetGrantedFolders(granted);
    // A listing shows where a shortcut leads only when the client may read there: a
    // planted shortcut would otherwise tell which folders exist beyond its rights.
    Client->OnReachShortcutTarget = [this, Client](TObject*, const std::string& Target, bool& Allowed) {
        const bool folder = DirectoryExists(ExcludeTrailingBackslash(Target));
        Allowed = AccessAllowed(Client, Target, folder ? akDirectory : akFile, amRead);
    };
    Client->ChangeDir(home);
    // A second login on the same connection gives the first one's slot back.
    TClientState& state = ClientState(Client);
    if (state.LoggedIn) {
        FreeSession(SessionOf(Client));
        HideSessionRow(SessionSlot(Client));
    }
    const int slot = FindFreeSession(Sessions);
    TSessionInfo& session = Sessions[static_cast<std::size_t>(slot)];
    session.UserIndex = index;
    session.Login = Name;
    session.Rights = RecordField(line, ufRights).substr(0, kRightsLength);
    session.SiteRights = RecordField(line, ufSiteCommands);
    session.LoginTime = Now();
    session.HomeDir = home;
    session.VirtualFolders = JoinUserDirs(dirs, &TUserDir::RealDir);
    Client->SetUserData(slot);
    state.LoggedIn = true;
    ShowSessionRow(slot);
}

void TFtpServerForm::FtpServer1Authenticate(TObject*, TFtpCtrlSocket* Client, const std::string& UserName,
                                            const std::string& Password, bool& Authenticated) {
    const std::string peer = Client->PeerAddressText();
    if (UpperCase(UserName) != "ANONYMOUS") {
        Authenticated = CheckUserPassword(*SetupForm->UserList(), UserName, Password);
        if (!Authenticated) {
            AddLogLine(peer + " User '" + UserName + "' denied access!", kLogGreen);
            return;
        }
        OpenSession(Client, UserName);
        AddLogLine(peer + " User '" + UserName + "' authenticated", kLogGreen);
        return;
    }
    const TServerSettings& settings = SetupForm->Settings();
    if (!settings.AllowAnonymous) {
        AddLogLine(peer + " User '" + UserName + "' denied access!", kLogGreen);
        Authenticated = false;
    } else if (Password.find('@') == std::string::npos && settings.EmailPassword) {
        AddLogLine(peer + " User '" + UserName + "' denied access [Non-Email password]!", kLogGreen);
        Authenticated = false;
    } else if (FindUserIndex(*SetupForm->UserList(), kAnonymousLogin) < 0) {
        // Without its account the session could do nothing at all: the administrator
        // learns here why anonymous clients are turned away.
        AddLogLine(peer + " User '" + UserName + "' denied access [no account named \"anonymous\"]!", kLogGreen);
        Authenticated = false;
    } else {
        Client->SetUserName(kAnonymousLogin);
        OpenSession(Client, kAnonymousLogin);
        Authenticated = true;
    }
}

// --- Rights -----------------------------------------------------------------------------------

bool TFtpServerForm::AccessAllowed(TFtpCtrlSocket* Client, const std::string& Path, TAccessKind Kind,
                                   TAccessMode Access) {
    const TSessionInfo& session = SessionOf(Client);
    if (AccountRemoved(session)) return false;
    // Decided by the account folder the path lies in, the one the command then acts
    // beneath: the home's rights, or the other folders' in a virtual folder. A path that
    // a link leads out of that folder now is refused at once.
    static const TRightsPlace kPlaces[] = {rpNone, rpHome, rpOther};
    const TClientPath located = LocateClientPath(Client, Path);
    if (LeadsOut(located)) return false;
    return DecideAccess(session.Rights, AccountLine(session) >= 0, kPlaces[static_cast<int>(located.Kind)], Kind,
                        Access);
}

bool TFtpServerForm::HoldsHome(TFtpCtrlSocket* Client, const std::string& Path) {
    return win::PathWithin(Client->HomeFolder(), Path);
}

int TFtpServerForm::AccountLine(const TSessionInfo& Session) const {
    return Session.UserIndex < 0 ? -1 : FindUserIndex(*SetupForm->UserList(), Session.Login);
}

bool TFtpServerForm::AccountRemoved(const TSessionInfo& Session) const {
    return Session.UserIndex >= 0 && AccountLine(Session) < 0;
}

bool TFtpServerForm::CheckAccess(TFtpCtrlSocket* Client, const std::string& Path, TAccessKind Kind,
                                 TAccessMode Access) {
    if (!AccessAllowed(Client, Path, Kind, Access)) return false;
    if (Kind != akFile) return true;
    // Checked before the command does anything, so that a file is never sent or written
    // without its record. A disk that is full is found only when the record is written.
    // The client learns that the server fails, not where its logs lie.
    const char* const refusal = "The transfer log cannot be written";
    try {
        CheckCompleteLogWritable(CompleteLogFileName());
    } catch (const Exception& error) {
        NoteRecordFailure(error.Message());
        throw Exception(refusal);
    }
    // The counts are written a period later, off the loop: once a write has failed (told
    // in the activity log then), counts taken meanwhile would be lost with the program, so
    // the commands wait for a write that succeeds (one is tried every period).
    if (!m_fileCountList->WriteFailure().empty()) throw Exception(refusal);
    return true;
}

TFileAccess TFtpServerForm::FileAccessOf(TFtpCtrlSocket* Client, const std::string& Path, TAccessMode Access) {
    return {Client->UserName(), Access == amWrite ? tdReceived : tdSent, Path};
}

void TFtpServerForm::RecordFileAccess(const TFileAccess& Access) {
    // One file, one line of counts: SITE paths come with '/' and doubled separators.
    const std::string path = win::WithOneSeparatorKind(win::WithoutDotSteps(Access.Path));
    try {
        AppendCompleteLogRecord(CompleteLogFileName(), CompleteLogLine(Now(), Access.UserName, Access.Direction, path));
        NoteRecordFailure(std::string());
    } catch (const Exception& error) {
        NoteRecordFailure(error.Message());
    }
    // Written to disk off the loop; a failure there comes as WM_FILECOUNT_FAILED.
    m_fileCountList->CountAccess(path, Access.Direction);
}

void TFtpServerForm::NoteRecordFailure(const std::string& Failure) {
    if (!Failure.empty() && !m_recordFailing)
        AddLogLine("The transfer log could not be written: " + Failure, kLogGreen);
    m_recordFailing = !Failure.empty();
}

void TFtpServerForm::NoteTransferAccess(TFtpCtrlSocket* Client, std::optional<TFileAccess> Access) {
    ClientState(Client).TransferAccess = std::move(Access);
}

void TFtpServerForm::RecordTransferStart(TFtpCtrlSocket* Client) {
    std::optional<TFileAccess> started = std::exchange(ClientState(Client).TransferAccess, std::nullopt);
    if (started) RecordFileAccess(*started);
}

bool TFtpServerForm::CheckAliasAccess(TFtpCtrlSocket* Client, const std::string& Alias, std::string& RealPath) {
    const std::vector<TUserDir> dirs = ReadUserDirs(SetupForm->UsersFolder(), Client->UserName());
    if (dirs.empty()) return false;
    for (const TUserDir& dir : dirs) {
        if (dir.Alias == Alias) {
            RealPath = dir.RealDir;
            break;
        }
    }
    return CheckAccess(Client, RealPath, akDirectory, amRead);
}

std::string TFtpServerForm::CheckCommandRights(TFtpCtrlSocket* Client, const std::string& Keyword,
                                               const std::string& Params) {
    // The engine asks nothing before these commands act, so the rights are applied here,
    // at the path the engine will act on. Before a login the engine refuses them itself.
    if (Client->FtpState() != ftpcReady || Params.empty()) return std::string();
    const std::string keyword = UpperCase(Keyword);
    TAccessKind kind = akFile;
    TAccessMode access = amWrite;
    std::string path;
    try {
        if (keyword == "DELE" || keyword == "RNFR" || keyword == "RNTO") {
            path = ClientFullPath(Client, Params);
        } else if (keyword == "RMD") {
            kind = akDirectory;
            path = ClientFullPath(Client, Params);
        } else if (keyword == "SIZE") {
            access = amRead;
            path = ClientFullPath(Client, Params);
        } else {
            return std::string();
        }
    } catch (const std::exception&) {
        return std::string();  // a path the engine refuses by itself
    }
    // The home folder, or a folder holding it, is never removed or renamed by its own user.
    bool holdsHome = keyword != "SIZE" && HoldsHome(Client, path);
    if (!holdsHome && AccessAllowed(Client, path, kind, access)) return std::string();
    return "550 " + keyword + ": Permission denied.";
}

// --- Folders ----------------------------------------------------------------------------------

void TFtpServerForm::FtpServer1ChangeDirectory(TObject*, TFtpCtrlSocket* Client, const std::string& Directory,
                                               bool& Allowed) {
    const std::size_t open = Directory.find('<');
    // A virtual folder's name is entered where it is listed, in the home folder; below
    // any other folder "<pub>" is an ordinary name, as in "/sub/<pub>".
    if (open != std::string::npos && win::SameFolder(SessionOf(Client).HomeDir, Directory.substr(0, open))) {
        const std::string afterOpen = Trim(Directory.substr(open + 1));
        const std::string alias = Trim(afterOpen.substr(0, afterOpen.find('>')));
        std::string aliasFolder;
        Allowed = CheckAliasAccess(Client, alias, aliasFolder);
        if (!Allowed) return;
        const std::size_t close = Directory.find('>');
        std::string below = close == std::string::npos ? std::string() : Trim(Directory.substr(close + 1));
        if (!below.empty()) {
            if (below.find('>') != std::string::npos) below = Trim(below.substr(below.find('>') + 1));
            if (!below.empty() && below[0] == '\\') below.erase(0, 1);
        }
        Client->ChangeDir(ExcludeTrailingBackslash(aliasFolder) + "\\" + below);
        // The rest of the path may lead out of the virtual folder: the folder reached is
        // what the rights decide on.
        Allowed = CheckAccess(Client, Client->CurrentFolder(), akDirectory, amRead);
        return;
    }

    std::string folder = Directory;
    const std::size_t arrow = Directory.find("->");
    if (arrow != std::string::npos) {
        Client->ChangeDir(Trim(Directory.substr(arrow + 2)));
        folder = Client->CurrentFolder();
    }
    if (folder.size() <= 3) {
        // A drive root is a folder like any other: the engine has changed into it.
        Allowed = CheckAccess(Client, Client->CurrentFolder(), akDirectory, amRead);
        return;
    }
    folder = ExcludeTrailingBackslash(folder);
    if (Exists(folder)) {
        if (HasShortcutExtension(folder)) {
            try {
                Client->ChangeDir(ClientShortcutTarget(Client, folder));
            } catch (const std::exception&) {
                Client->ChangeDir(folder);
            }
        }
    } else {
        Client->ChangeDir(FollowShortcutsInPath(Client, folder));
    }
    // Checked where the client ends up, after any shortcut was followed; a shortcut that
    // cannot be followed leaves a file there, which is no folder to be in.
    Allowed = DirectoryExists(ExcludeTrailingBackslash(Client->CurrentFolder())) &&
              CheckAccess(Client, Client->CurrentFolder(), akDirectory, amRead);
}

// A path that does not exist as written may pass through shortcuts ("C:\a\docs.lnk\sub").
// The loop walks the ".LNK" steps from left to right, keeping Path split in two: its
// first `walked` characters, and the rest `unwalked`, which starts at the separator after
// the step `lastShortcut` just walked. Each shortcut met moves `drive` to its target's
// drive, the drive the rest of the path is then looked for on. The last shortcut is
// resolved and the rest appended to its target.
std::string TFtpServerForm::FollowShortcutsInPath(TFtpCtrlSocket* Client, const std::string& Path) {
    const std::string& home = Client->HomeFolder();
    char drive = home.empty() ? 'C' : home[0];
    std::string unwalked = Path + "\\";
    std::string lastShortcut;
    std::size_t walked = 0;
    std::size_t shortcutAt = UpperCase(unwalked).find(".LNK");
    if (shortcutAt == std::string::npos) walked = Path.size();
    while (shortcutAt != std::string::npos) {
        const std::size_t slash = unwalked.rfind('\\', shortcutAt);
        const std::size_t stepStart = slash == std::string::npos ? 0 : slash + 1;
        unwalked = unwalked.substr(stepStart);
        walked += stepStart;
        lastShortcut = unwalked.substr(0, unwalked.find('\\'));
        std::string candidate = Path.substr(0, walked) + lastShortcut;
        if (!FileExists(candidate)) {
            const std::string onDrive = drive + candidate.substr(1);
            if (FileExists(onDrive)) candidate = onDrive;
        }
        try {
            const std::string target = ClientShortcutTarget(Client, candidate);
            if (!target.empty()) drive = target[0];
        } catch (const std::exception&) {
            // Not a shortcut that can be read: the path is taken as it stands.
        }
        const std::size_t next = unwalked.find('\\');
        walked += next;
        unwalked = unwalked.substr(next);
        shortcutAt = UpperCase(unwalked).find(".LNK");
    }
    // The path up to and with the last shortcut; unwalked is what follows it.
    std::string throughLast = Path.substr(0, walked - lastShortcut.size()) + lastShortcut;
    if (!Exists(throughLast) && throughLast.size() > 1) {
        const std::string onDrive = drive + throughLast.substr(1);
        const std::string onHome = (home.empty() ? 'C' : home[0]) + throughLast.substr(1);
        if (Exists(onDrive)) throughLast = onDrive;
        else if (Exists(onHome)) throughLast = onHome;
    }
    std::string result = UpperCase(throughLast).find(".LNK") != std::string::npos
                             ? ClientShortcutTarget(Client, throughLast) + unwalked
                             : throughLast;
    result = ReplaceAllText(result, "\\\\", "\\");
    if (result.size() > 3) result = ExcludeTrailingBackslash(result);
    return result;
}

void TFtpServerForm::FtpServer1MakeDirectory(TObject*, TFtpCtrlSocket* Client, const std::string& Directory,
                                             bool& Allowed) {
    Allowed = CheckAccess(Client, Directory, akDirectory, amWrite);
}

void TFtpServerForm::FtpServer1BuildDirectory(TObject*, TFtpCtrlSocket* Client, std::string& Directory, bool) {
    // A listed link entry (a virtual folder's "<pub>->C:\data\pub", a shortcut's
    // "docs.lnk->/pub") is listed where it leads, as CWD enters it: a client that lists
    // by path names the entries it was shown.
    const std::size_t arrow = Directory.find("->");
    if (arrow != std::string::npos) Directory = BuildFilePath(Client, Directory.substr(arrow + 2));
    // Every listing is decided at the folder whose entries it shows, with or without an
    // argument: the current folder may be a drive root or one entered before the rights
    // changed. The engine answers a raised refusal with its listing failure reply.
    const std::string folder = ExtractFilePath(DirListPattern(Client, Directory));
    if (!AccessAllowed(Client, folder, akDirectory, amRead)) throw Exception("Permission denied");
}

void TFtpServerForm::FtpServer1AlterDirectory(TObject*, TFtpCtrlSocket* Client, std::string& Directory,
                                              bool Detailed) {
    // The virtual folders are entries of the home folder: they end the listing of the
    // home folder itself, whichever folder the client is in, and no other listing (of a
    // folder below, of one file, of a pattern). A client that lists by path, recursing
    // into every folder it is shown, would otherwise find them inside each folder again.
    const std::string pattern = DirListPattern(Client, Directory);
    if (ExtractFileName(pattern) == "*.*" && win::SameFolder(SessionOf(Client).HomeDir, ExtractFilePath(pattern)))
        AppendVirtualFolders(Client, Detailed);
}

void TFtpServerForm::AppendVirtualFolders(TFtpCtrlSocket* Client, bool Detailed) {
    if (!Client->TransferStream()) return;
    std::string text;
    for (const TUserDir& dir : ReadUserDirs(SetupForm->UsersFolder(), Client->UserName())) {
        // A folder the account may not enter is not shown: a client that walks the tree
        // would fail on it.
        if (!AccessAllowed(Client, dir.RealDir, akDirectory, amRead)) continue;
        // A client whose home is its root sees the folder as an entry of that root, by the
        // name it enters it with: where it lies on the disks is not the client's to know.
        const std::string name = "<" + dir.Alias + ">";
        const std::string entry = (Client->HomeAsRoot() ? name : name + "->" + dir.RealDir) + "\r\n";
        text += Detailed ? "drwxrwxrwx   1 ftp      ftp            0 Apr 30 19:00 " + entry : entry;
    }
    if (!text.empty()) Client->TransferStream()->WriteBuffer(text.data(), text.size());
}

// --- Transfers --------------------------------------------------------------------------------

void TFtpServerForm::FtpServer1ValidatePut(TObject*, TFtpCtrlSocket* Client, std::string& FilePath,
                                           bool& Allowed) {
    // Nothing noted until the upload is allowed whole: a refused one records nothing.
    NoteTransferAccess(Client, std::nullopt);
    Allowed = CheckAccess(Client, FilePath, akFile, amWrite);
    if (!Allowed) return;
    CheckRestartClaim(Client, FilePath);
    NoteTransferAccess(Client, FileAccessOf(Client, FilePath, amWrite));
}

// The gap between the file's end and the restart position takes no disk, but the file
// claims it: its size is what a copy writes out and what the archive commands count. So
// the claim is judged as the bytes it would be, against the free space that the copy and
// the archive commands leave; the data that follows is written for real and needs no
// judging. A claim the disk could hold is let through, as a client that sends a file in
// parts at their offsets makes it.
void TFtpServerForm::CheckRestartClaim(TFtpCtrlSocket* Client, const std::string& FilePath) {
    const std::int64_t offset = Client->RestartOffset();
    if (offset <= 0) return;
    std::int64_t size = 0;
    TSearchRec entry;
    if (FindFirst(FilePath, faAnyFile, entry) == 0) {
        size = entry.Size;
        FindClose(entry);
    }
    if (offset <= size || LeavesFreeSpace(ExtractFilePath(FilePath), static_cast<std::uint64_t>(offset - size)))
        return;
    throw Exception(Format("Refused, a restart at byte %lld would leave the disk with less than %llu bytes free.",
                           static_cast<long long>(offset), kMinFreeBytes));
}

void TFtpServerForm::FtpServer1ValidateGet(TObject*, TFtpCtrlSocket* Client, std::string& FilePath,
                                           bool& Allowed) {
    Allowed = false;
    NoteTransferAccess(Client, std::nullopt);
    TSearchRec entry;
    if (FindFirst(FilePath, faAnyFile, entry) != 0) return;
    FindClose(entry);
    // The engine sends a shortcut's target, followed as it follows it: that file must be
    // readable for this client too, or anyone who may upload could fetch any file
    // through a planted shortcut.
    if (HasShortcutExtension(FilePath)) {
        std::string target;
        try {
            target = ClientShortcutTarget(Client, FilePath);
        } catch (const std::exception&) {
            return;
        }
        if (!AccessAllowed(Client, target, akFile, amRead)) return;
    }
    Allowed = CheckAccess(Client, FilePath, akFile, amRead);
    if (Allowed) NoteTransferAccess(Client, FileAccessOf(Client, FilePath, amRead));
}

void TFtpServerForm::FtpServer1StorSessionConnected(TObject*, TFtpCtrlSocket* Client, TWSocket*, win::WORD Error) {
    if (Error != 0)
        AddLogLine(Client->PeerAddressText() + " Data session failed to open. Error #" + std::to_string(Error),
                   kLogGreen);
    else
        RecordTransferStart(Client);
}

void TFtpServerForm::FtpServer1StorSessionClosed(TObject*, TFtpCtrlSocket* Client, TWSocket*, win::WORD Error) {
    if (Error != 0)
        AddLogLine(Client->PeerAddressText() + " Data session closed. Error #" + std::to_string(Error), kLogGreen);
}

void TFtpServerForm::FtpServer1RetrSessionConnected(TObject*, TFtpCtrlSocket* Client, TWSocket*,
                                                    win::WORD Error) {
    if (Error != 0) {
        AddLogLine(Client->PeerAddressText() + " Data session connected. Error #" + std::to_string(Error),
                   kLogGreen);
        return;
    }
    // Listings come this way too; they have no file to count.
    if (!Client->TransferPath().empty()) RecordTransferStart(Client);
    const std::string& path = Client->TransferPath();
    std::unique_ptr<TStream>& hostStream = ClientState(Client).HostStream;
    if (StartsWithText(path, kForbiddenVirtualFolder)) {
        hostStream = std::make_unique<TRefusedStream>("Access prohibed !");
        Client->SetTransferStream(hostStream.get());
    } else if (StartsWithText(path, kVirtualFolder)) {
        AppendLogLine("! VIRTUAL FILE");
        SessionOf(Client).VirtualFile = 1;
        const std::string text = "This is a file created on the fly by the FTP server\r\n"
                                 "It could result of a query to a database or anything else.\r\n"
                                 "The request was: '" + Client->TransferPath() + "'\r\n";
        auto stream = std::make_unique<TMemoryStream>();
        stream->WriteBuffer(text.data(), text.size());
        stream->Seek(0, soBeginning);
        hostStream = std::move(stream);
        Client->SetTransferStream(hostStream.get());
    }
}

void TFtpServerForm::FtpServer1RetrSessionClosed(TObject*, TFtpCtrlSocket* Client, TWSocket*, win::WORD Error) {
    if (Error != 0)
        AddLogLine(Client->PeerAddressText() + " Data session closed. Error #" + std::to_string(Error), kLogGreen);
    std::unique_ptr<TStream>& hostStream = ClientState(Client).HostStream;
    if (Client->TransferStream() == hostStream.get()) Client->SetTransferStream(nullptr);
    hostStream.reset();
    SessionOf(Client).VirtualFile = 0;
}
