// SITE and HELP: the command list, copy, rename or move, delete (a folder into the trash), program
// start, zip and unzip through Zipper, and the password change. The copy and the archive
// commands run on the work pool (SiteWork.h, ArchiveCommand.h) and are answered when they
// are done; the others run on the GUI thread. Nothing here opens a window: what goes wrong
// is told in the reply and the activity log.
//
// Every path a client names goes through the engine's path rules (engine/ClientPaths.h)
// before the access decision; RENAME and DELETE of a file then act beneath the account
// folder that was decided on, never on the path's text again.
#include "server/FTPServerMainF.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "archive/ZipArch.h"
#include "engine/ClientPaths.h"
#include "engine/FtpSrvC.h"
#include "platform/Beneath.h"
#include "platform/FileSystem.h"
#include "platform/PathRules.h"
#include "platform/Paths.h"
#include "platform/ShellApi.h"
#include "server/Accounts.h"
#include "server/ArchiveCommand.h"
#include "server/FieldUtils.h"
#include "server/ServerLimits.h"
#include "server/SiteArguments.h"
#include "server/SiteReply.h"
#include "server/SiteWork.h"
#include "ui/FileUtils.h"
#include "ui/SysUtils.h"

namespace {

constexpr win::FILEOP_FLAGS kSiteFileFlags = win::FOF_SILENT | win::FOF_NOCONFIRMATION | win::FOF_NOCONFIRMMKDIR;
constexpr win::FILEOP_FLAGS kSiteDeleteFlags = win::FOF_SILENT | win::FOF_NOCONFIRMATION | win::FOF_ALLOWUNDO;

const char* const kPermissionDenied = "501 Permission denied!";
const char* const kArchiveBusy = "450 The archive component is busy; try again.";
const char* const kAccountBusy = "450 Your account's last SITE COPY, ZIP or UNZIP is not done yet; try again.";
const char* const kCopyFailure = "501 Unable to fulfill the SITE COPY request!";
const char* const kCopySuccess = "230 SITE COPY command successful!";

// A SITE path as the shell's operations beneath a held folder take it: its account folder
// and the rest beneath it; a path in none of the account's folders is refused. Folder, when
// given, gets the account folder's own path (the text that the archive libraries are given
// its descriptor for).
win::ShellPathBeneath SitePathBeneath(TFtpCtrlSocket* Client, const std::string& Path,
                                      std::string* Folder = nullptr) {
    const TClientPath located = LocateClientPath(Client, win::BackSlashes(Path));
    if (!located.Folder) throw ESiteReply(kPermissionDenied);
    if (Folder)
        *Folder = located.Relative.empty() ? located.Path
                                           : located.Path.substr(0, located.Path.size() - located.Relative.size() - 1);
    return {located.Folder, located.Relative};
}

// The account folders that hold the paths of an archive command, held open for the
// libraries.
std::vector<TZipArchiver::THeldFolder> HeldArchiveFolders(TFtpCtrlSocket* Client,
                                                          const std::vector<std::string>& Paths) {
    std::vector<TZipArchiver::THeldFolder> held;
    for (const std::string& path : Paths) {
        std::string folder;
        win::ShellPathBeneath beneath = SitePathBeneath(Client, path, &folder);
        held.emplace_back(folder, std::move(beneath.Folder));
    }
    return held;
}

}  // namespace

void TFtpServerForm::HandleSiteCommand(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params,
                                       std::string& Answer) {
    const std::string keyword = UpperCase(Trim(Keyword));
    if (keyword != "SITE" && keyword != "HELP") return;
    const TSiteLine line = SplitSiteLine(Params);
    // A bare SITE or HELP is left to the engine, which does not know it.
    if (line.Sub.empty()) return;
    const int index = SiteCommandIndex(line.Sub, line.BlankPosition);
    Answer = CheckSiteRight(Client, index);
    if (!Answer.empty()) return;

    if (index == scList) {
        for (const char* text : kSiteCommandList) Client->SendReply(text);
        Answer = "214  End of command list!";
        return;
    }
    try {
        if (line.Sub == "COPY") {
            SiteCopy(Client, line.Rest);
            return;  // answered once the copy is done
        } else if (line.Sub == "DELETE") {
            SiteDelete(Client, line.Rest);
        } else if (line.Sub == "RENAME") {
            SiteRename(Client, line.Rest);
        } else if (line.Sub == "ZIP") {
            SiteZip(Client, line.Rest);
            return;  // answered once the archive is made
        } else if (line.Sub == "UNZIP") {
            SiteUnzip(Client, line.Rest);
            return;  // answered once the archive is unpacked
        } else if (line.Sub == "EXEC") {
            SiteExec(Client, line.Rest);
        } else if (line.Sub == "PASSWD") {
            // An empty password would let anyone log in with the account's name.
            if (line.Rest.empty()) throw ESiteReply("501 A new password is required.");
            // A password that the account file cannot give back would lock the account
            // out (or let a shorter one in) while the reply said the change succeeded.
            const std::string fault = PasswordFault(line.Rest);
            if (!fault.empty()) throw ESiteReply("501 The new password may not " + fault + ".");
            try {
                SetupForm->SetUserPassword(Client->UserName(), line.Rest);
            } catch (const EStreamError& error) {
                // The account file lies in the program folder, which no client is shown.
                AddLogLine(Client->PeerAddressText() + " SITE PASSWD: " + error.Message(), kLogGreen);
                throw ESiteReply("500 Unable to fulfill the SITE PASSWD request!");
            }
        } else {
            return;  // ATTRIB, CALL, TYPE and unknown names: the engine does not know them
        }
        Answer = SiteSuccessReply(line.Sub);
    } catch (...) {
        Answer = SiteFailureReply(std::current_exception());
    }
}

std::string TFtpServerForm::CheckSiteRight(TFtpCtrlSocket* Client, int Index) {
    // Before its login a client's UserData still names slot 0, which may be another
    // user's session: its SITE rights are never lent to a client that has not logged in.
    if (Client->FtpState() != ftpcReady) return "530 Please login with USER and PASS.";
    const TSessionInfo& session = SessionOf(Client);
    if (!AccountRemoved(session) && SiteCommandPermitted(session.SiteRights, Index)) return std::string();
    return "501 Permission denied";
}

std::string TFtpServerForm::SiteFullPath(TFtpCtrlSocket* Client, const std::string& Path) {
    // The engine's path rules, as for every command: a path that climbs out of the home
    // folder is judged where it ends, and a virtual folder named from the root
    // ("/<pub>/a") is its folder.
    return win::ForwardSlashes(LocateClientPath(Client, ClientFullPath(Client, Path)).Path);
}

namespace {

// The next token of Arguments as a resolved path; an empty token names no file (it
// would name the current folder itself), so the command fails with Refusal.
std::string TakeSitePath(TFtpCtrlSocket* Client, std::string& Arguments, const std::string& Refusal) {
    const std::string token = TakeSiteToken(Arguments);
    if (token.empty()) throw ESiteReply(Refusal);
    return TFtpServerForm::SiteFullPath(Client, token);
}

// The entry that Path names, opened beneath the account folder it lies in (the one whose
// right was checked); false when it does not open there.
bool OpenSiteEntry(TFtpCtrlSocket* Client, const std::string& Path, win::EntryBeneath& Entry) {
    const TClientPath located = LocateClientPath(Client, Path);
    return located.Folder && Entry.Open(*located.Folder, located.Relative);
}

bool HasWildcards(const std::string& Path) {
    return ExtractFileName(Path).find_first_of("*?") != std::string::npos;
}

// Whether Path, or an entry its wildcards match, is a folder.
bool NamesFolder(const std::string& Path) {
    if (!HasWildcards(Path)) return DirectoryExists(Path);
    bool folder = false;
    TSearchRec entry;
    if (FindFirst(Path, faAnyFile, entry) != 0) return false;
    do {
        folder = (entry.Attr & faDirectory) != 0 && entry.Name != "." && entry.Name != "..";
    } while (!folder && FindNext(entry) == 0);
    FindClose(entry);
    return folder;
}

// The folders that a copy or move of Source to Target makes, as the shell operation
// does it: each missing one on the way to the folder it lands in (Target itself when
// it is a folder already, or the sources are many), and the copy of a folder source.
std::vector<std::string> FoldersMadeBy(const std::string& Source, const std::string& Target) {
    const bool intoFolder = HasWildcards(Source) || DirectoryExists(Target);
    std::vector<std::string> made;
    if (NamesFolder(Source)) made.push_back(intoFolder ? Target + "/" + ExtractFileName(Source) : Target);
    for (std::string folder = intoFolder ? Target : ExtractFileDir(Target); !DirectoryExists(folder);) {
        made.push_back(folder);
        const std::string above = ExtractFileDir(folder);
        if (above == folder) break;
        folder = above;
    }
    return made;
}

}  // namespace

bool TFtpServerForm::FolderRightsAllow(TFtpCtrlSocket* Client, const std::vector<std::string>& Folders) {
    for (const std::string& folder : Folders)
        if (!AccessAllowed(Client, folder, akDirectory, amWrite)) return false;
    return true;
}

namespace {

// The pause after each block of a copy that the environment asks for (kCopyPauseVariable),
// so that a test can stop a copy half way; none otherwise.
std::chrono::milliseconds CopyPause() {
    static const std::chrono::milliseconds pause = [] {
        const char* text = std::getenv(kCopyPauseVariable);
        return std::chrono::milliseconds(text ? std::strtoul(text, nullptr, 10) : 0);
    }();
    return pause;
}

// Between two blocks of the copy: a stop ends it, and the file it was writing goes.
win::DWORD CopyProgress(const win::WorkPool::StopToken& Stop) {
    for (auto left = CopyPause(); left.count() > 0 && !Stop.Requested(); left -= kCopyPauseStep)
        std::this_thread::sleep_for(std::min(left, kCopyPauseStep));
    return Stop.Requested() ? win::PROGRESS_CANCEL : win::PROGRESS_CONTINUE;
}

// The copy, on the pool: refused whole, before anything is written, when it would leave
// the disk less free space than the bound; stopped between two blocks when asked. It walks
// both trees by handles beneath the folders they were resolved in: a source folder swapped
// for a link meanwhile fails it, a target folder swapped is still the one written, and
// nothing outside is read or written.
std::string CopyWithinFreeSpace(const win::ShellPathBeneath& Source, const win::ShellPathBeneath& Target,
                                const std::string& TargetPath, const win::WorkPool::StopToken& Stop) {
    if (!TFtpServerForm::LeavesFreeSpace(TargetPath, win::ShellBytesToCopy(Source)))
        throw ESiteReply(std::string(kCopyFailure) + " Refused, the disk would be left with less than " +
                         std::to_string(kMinFreeBytes) + " bytes free.");
    win::SHFILEOPBENEATH operation;
    operation.wFunc = win::FO_COPY;
    operation.pFrom = {Source};
    operation.pTo = Target;
    operation.fFlags = kSiteFileFlags;
    operation.lpProgressRoutine = [&Stop](std::uint64_t, std::uint64_t) { return CopyProgress(Stop); };
    if (win::SHFileOperationBeneath(&operation) != 0) throw ESiteReply(kCopyFailure);
    return SiteSuccessReply("COPY");
}

}  // namespace

bool TFtpServerForm::LeavesFreeSpace(const std::string& Path, std::uint64_t Bytes) {
    std::string folder = Path;
    while (!DirectoryExists(folder)) {
        const std::string above = ExtractFileDir(folder);
        if (above == folder) return false;
        folder = above;
    }
    std::uint64_t available = 0;
    if (!win::GetDiskFreeSpaceEx(folder, &available, nullptr, nullptr)) return false;
    return available >= kMinFreeBytes && available - kMinFreeBytes >= Bytes;
}

// The checks on the loop, the copy on the pool: a copy of gigabytes would hold every
// other client for as long as it takes.
void TFtpServerForm::SiteCopy(TFtpCtrlSocket* Client, const std::string& Arguments) {
    RefuseWhileAccountWorks(Client);
    std::string rest = Arguments;
    const std::string source = TakeSitePath(Client, rest, kCopyFailure);
    const std::string target = TakeSitePath(Client, rest, kCopyFailure);
    // Folders made by a copy need the right that MKD needs.
    if (!FolderRightsAllow(Client, FoldersMadeBy(source, target))) throw ESiteReply(kPermissionDenied);
    if (!CheckAccess(Client, source, akFile, amRead) || !CheckAccess(Client, target, akFile, amWrite))
        throw ESiteReply(kPermissionDenied);

    const win::ShellPathBeneath from = SitePathBeneath(Client, source);
    const win::ShellPathBeneath to = SitePathBeneath(Client, target);
    StartSiteWork(std::make_unique<TSiteWork>(Client, "COPY",
                                              [from, to, target](const auto& stop) {
                                                  return CopyWithinFreeSpace(from, to, target, stop);
                                              }),
                  {FileAccessOf(Client, source, amRead), FileAccessOf(Client, target, amWrite)});
}

void TFtpServerForm::RefuseWhileAccountWorks(TFtpCtrlSocket* Client) {
    if (!m_siteWorks.Admits(SessionOf(Client).Login)) throw ESiteReply(kAccountBusy);
}

void TFtpServerForm::StartSiteWork(std::unique_ptr<TSiteWork> Work, std::vector<TFileAccess> Accesses) {
    TFtpCtrlSocket* client = Work->Client();
    FtpServer1->DeferAnswer(client);
    // Its end comes back to the loop after this command has returned.
    m_siteWorks.Add(SessionOf(client).Login, std::move(Work),
                    [this, Accesses = std::move(Accesses)](TSiteWork& Ended, const std::string& Reply, bool Succeeded) {
                        if (&Ended == m_archiveCommand) m_archiveCommand = nullptr;
                        if (Succeeded)
                            for (const TFileAccess& access : Accesses) RecordFileAccess(access);
                        if (Ended.Client()) FtpServer1->SendDeferredAnswer(Ended.Client(), Reply);
                    });
}

namespace {

// Moves From to To in one step on one file system; to another, a file goes by a copy
// that never replaces and the source's delete (a copy whose source stays goes again).
bool MoveEntry(const win::EntryBeneath& From, const win::EntryBeneath& To) {
    if (win::MoveFileAt(From.Parent(), From.Name(), To.Parent(), To.Name())) return true;
    if (win::GetLastError() != win::ERROR_NOT_SAME_DEVICE ||
        !win::CopyFileAt(From.Parent(), From.Name(), To.Parent(), To.Name(), win::LPPROGRESS_ROUTINE(),
                         win::COPY_FILE_FAIL_IF_EXISTS))
        return false;
    if (win::DeleteFileAt(From.Parent(), From.Name())) return true;
    win::DeleteFileAt(To.Parent(), To.Name());
    return false;
}

}  // namespace

void TFtpServerForm::SiteRename(TFtpCtrlSocket* Client, const std::string& Arguments) {
    const std::string failure = "501 Unable to fulfill the SITE RENAME request!";
    std::string rest = Arguments;
    const std::string source = TakeSitePath(Client, rest, failure);
    const std::string target = TakeSitePath(Client, rest, failure);
    // A folder moved away is removed where it was, as RMD would, and made where it goes.
    std::vector<std::string> folders = FoldersMadeBy(source, target);
    if (NamesFolder(source)) folders.push_back(source);
    if (!FolderRightsAllow(Client, folders)) throw ESiteReply(kPermissionDenied);
    if (!CheckAccess(Client, source, akFile, amRead) || !CheckAccess(Client, target, akFile, amWrite))
        throw ESiteReply(kPermissionDenied);
    // Moving a file away takes it out of its folder: a user who may only read there
    // must not empty it this way. The home folder itself never moves.
    if (!AccessAllowed(Client, source, akFile, amWrite) || HoldsHome(Client, source))
        throw ESiteReply(kPermissionDenied);

    // One step to the final name, in the folders that were decided on: a rename never
    // replaces a file, and one that fails has moved nothing.
    win::EntryBeneath from, to;
    if (!OpenSiteEntry(Client, source, from) || !OpenSiteEntry(Client, target, to) || !MoveEntry(from, to))
        throw ESiteReply(failure);
    RecordFileAccess(FileAccessOf(Client, source, amRead));
    RecordFileAccess(FileAccessOf(Client, target, amWrite));
}

void TFtpServerForm::SiteDelete(TFtpCtrlSocket* Client, const std::string& Arguments) {
    const std::string failure = "501 Unable to fulfill the SITE DELETE command request!";
    std::string rest = Arguments;
    const std::string path = TakeSitePath(Client, rest, failure);
    // A folder deleted, tree and all, needs the right that RMD needs.
    const bool folder = NamesFolder(path);
    if (folder && !FolderRightsAllow(Client, {path})) throw ESiteReply(kPermissionDenied);
    if (!CheckAccess(Client, path, akFile, amWrite)) throw ESiteReply(kPermissionDenied);
    // The home folder, or a folder holding it, is never deleted through its own user.
    if (HoldsHome(Client, path)) throw ESiteReply(kPermissionDenied);
    // Into the trash, from the folder that was decided on, a tree walked by handles.
    win::SHFILEOPBENEATH operation;
    operation.wFunc = win::FO_DELETE;
    operation.pFrom = {SitePathBeneath(Client, path)};
    operation.fFlags = kSiteDeleteFlags;
    if (win::SHFileOperationBeneath(&operation) != 0) throw ESiteReply(failure);
    RecordFileAccess(FileAccessOf(Client, path, amWrite));
}

void TFtpServerForm::SiteExec(TFtpCtrlSocket* Client, const std::string& Arguments) {
    std::string rest = Arguments;
    const std::string path = SiteFullPath(Client, TakeSiteToken(rest));
    // The program started is the path decided on and nothing else: it goes to the start
    // call in quotes, so no shorter path and no arguments can be read out of it, and a
    // quote inside it (which no Windows name holds) is refused.
    if (path.find('"') != std::string::npos || !CheckAccess(Client, path, akFile, amExecute))
        throw ESiteReply("501 Execute: Permission denied!");
    const win::UINT result = win::WinExec("\"" + path + "\"", win::SW_SHOW);
    if (result < 32)
        throw ESiteReply("550 Unable to execute: \"" + ShownPath(Client, path) + "\" (" + IntToStr(result) + ")");
    RecordFileAccess(FileAccessOf(Client, path, amExecute));
}

namespace {

// The paths of an archive command, resolved: the archive with the folder in front when
// it names no folder of its own.
struct ArchivePaths {
    std::string Zip;
    std::string Dir;
    std::string List;
    // The folders that hold Zip and Dir, held open: the libraries work beneath them.
    std::vector<TZipArchiver::THeldFolder> Held;
};

ArchivePaths ResolveArchivePaths(TFtpCtrlSocket* Client, const std::string& Rest) {
    const TSiteArchiveArguments arguments = ParseSiteArchiveArguments(Rest);
    ArchivePaths paths;
    paths.Dir = TFtpServerForm::SiteFullPath(Client, arguments.Dir);
    if (paths.Dir.back() != '/') paths.Dir += '/';
    // An archive that names no folder of its own lies in the folder (from a client whose
    // home is its root, where every command's name lies: in its current folder); done
    // before the access decision, so the archive decided on is the one used.
    const bool bare = !Client->HomeAsRoot() && ExtractFileName(arguments.Zip) == arguments.Zip &&
                      !win::HasDriveLetter(arguments.Zip);
    paths.Zip = bare ? paths.Dir + arguments.Zip : TFtpServerForm::SiteFullPath(Client, arguments.Zip);
    paths.List = arguments.List;
    return paths;
}

// What both archive commands set first, on the pool: the folders held for the libraries,
// the archive (whose entries are read at once), quiet libraries and no file patterns yet.
void PrepareZipper(TZipArchiver& Zipper, const ArchivePaths& Paths) {
    Zipper.SetHeldFolders(Paths.Held);
    Zipper.SetZipFilename(Paths.Zip);
    Zipper.SetVerbose(false);
    Zipper.SetTrace(false);
    Zipper.FSpecArgs()->Clear();
}

}  // namespace

void TFtpServerForm::SiteZip(TFtpCtrlSocket* Client, const std::string& Arguments) {
    RefuseWhileAccountWorks(Client);
    if (m_archiveCommand) throw ESiteReply(kArchiveBusy);
    ArchivePaths paths = ResolveArchivePaths(Client, Arguments);
    // The folder is read through the file rights, but it is no file sent: only the
    // archive is counted.
    if (!AccessAllowed(Client, paths.Dir, akFile, amRead) || !CheckAccess(Client, paths.Zip, akFile, amWrite))
        throw ESiteReply(kPermissionDenied);
    // A name of the list that climbs out of the folder would put any readable file of
    // the disk into the archive, and one that is a link (or lies in a linked folder) any
    // file its link leads to: each name stays in the folder and is read through the
    // rights where it really leads.
    std::vector<std::string> specs;
    const int count = CountDelimitedFields(paths.List, ',');
    for (int i = 1; i <= count; ++i) {
        const std::string fileSpec = win::WithoutDotSteps(paths.Dir + Trim(GetDelimitedField(i, paths.List, ',')));
        if (!win::PathWithin(fileSpec, paths.Dir) || !AccessAllowed(Client, fileSpec, akFile, amRead))
            throw ESiteReply(kPermissionDenied);
        specs.push_back(fileSpec);
    }
    paths.Held = HeldArchiveFolders(Client, {paths.Dir, paths.Zip});

    StartArchiveCommand(Client, "ZIP", paths.Dir, paths.Zip, paths.Held, FileAccessOf(Client, paths.Zip, amWrite),
                        [paths, specs](TZipArchiver& zipper) {
                            PrepareZipper(zipper, paths);
                            zipper.SetAddOptions(AddOpts());
                            for (const std::string& fileSpec : specs) zipper.FSpecArgs()->Add(fileSpec);
                            zipper.AddFiles();
                            zipper.SetHeldFolders({});
                        });
}

void TFtpServerForm::SiteUnzip(TFtpCtrlSocket* Client, const std::string& Arguments) {
    RefuseWhileAccountWorks(Client);
    if (m_archiveCommand) throw ESiteReply(kArchiveBusy);
    ArchivePaths paths = ResolveArchivePaths(Client, Arguments);
    // The folder is written through the file rights, but it is no file received: only
    // the archive is counted.
    if (!AccessAllowed(Client, paths.Dir, akFile, amWrite) || !CheckAccess(Client, paths.Zip, akFile, amRead))
        throw ESiteReply(kPermissionDenied);
    // Entry names, matched inside the archive; entries are written without their
    // folders, so none of them reaches outside the extraction folder.
    std::vector<std::string> names;
    if (!Trim(paths.List).empty()) {
        const int count = CountDelimitedFields(paths.List, ',');
        for (int i = 1; i <= count; ++i) names.push_back(Trim(GetDelimitedField(i, paths.List, ',')));
    }

    paths.Held = HeldArchiveFolders(Client, {paths.Dir, paths.Zip});

    StartArchiveCommand(Client, "UNZIP", paths.Dir, paths.Zip, paths.Held, FileAccessOf(Client, paths.Zip, amRead),
                        [paths, names](TZipArchiver& zipper) {
                            PrepareZipper(zipper, paths);
                            for (const std::string& name : names) zipper.FSpecArgs()->Add(name);
                            zipper.SetExtrBaseDir(paths.Dir.substr(0, paths.Dir.size() - 1));
                            zipper.SetExtrOptions(ExtrOpts{ExtrOverWrite});
                            zipper.ExtractFiles();
                            zipper.SetHeldFolders({});
                        });
}

// Every text reaches the activity log as it comes. The reply tells what happened: the
// files written, or the first reason why none was, with each path named as the client
// sees it.
void TFtpServerForm::StartArchiveCommand(TFtpCtrlSocket* Client, const std::string& Sub, const std::string& Dir,
                                         const std::string& Zip, const std::vector<TZipArchiver::THeldFolder>& Held,
                                         const TFileAccess& Access, TArchiveCommand::TZipWork Work) {
    const std::string prefix = Client->PeerAddressText() + " SITE " + Sub + ": ";
    auto log = [this, prefix](const std::string& text) { AddLogLine(prefix + text, kLogGreen); };
    auto command = std::make_unique<TArchiveCommand>(*Zipper, Client, Sub,
                                                     ShownArchiveFolders(Client, {Dir, ExtractFilePath(Zip)}, Held),
                                                     std::move(Work), std::move(log));
    m_archiveCommand = command.get();
    StartSiteWork(std::move(command), {Access});
}

TArchiveCommand::TShownFolders TFtpServerForm::ShownArchiveFolders(TFtpCtrlSocket* Client,
                                                                   const std::vector<std::string>& Folders,
                                                                   const std::vector<TZipArchiver::THeldFolder>& Held) {
    TArchiveCommand::TShownFolders shown;
    const auto windowsOf = [](const std::string& folder) {
        std::string windows = win::ForwardSlashes(folder);
        while (windows.size() > 1 && windows.back() == '/') windows.pop_back();
        return windows;
    };
    for (const std::string& folder : Folders) {
        const std::string windows = windowsOf(folder);
        if (windows.empty()) continue;
        const std::string client = ShownPath(Client, windows);
        const std::string posix = win::WithoutTrailingSlash(win::ToPosixPath(windows));
        // The library names files by their paths on this machine, the component by the
        // paths the command gave it.
        if (!posix.empty() && posix != "/") shown.emplace_back(posix, client);
        shown.emplace_back(windows, client);
    }
    // A held folder reaches the library by its descriptor's name.
    for (const auto& [folder, handle] : Held)
        if (handle)
            shown.emplace_back(ZipHeldFolderPrefix + std::to_string(handle->Descriptor()),
                               ShownPath(Client, windowsOf(folder)));
    // The deepest folder first, so that a folder inside another keeps its own name.
    std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    return shown;
}
