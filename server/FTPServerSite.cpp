// SITE and HELP: the command list, copy, rename or move, delete into the trash, program
// start, zip and unzip through Zipper, and the password change. Each runs on the GUI
// thread and holds it until the shell, the program start or the archive library
// returns; the other clients wait meanwhile. Nothing here opens a window: what goes
// wrong is told in the reply and the activity log.
//
// Every path a client names is made here (its "." and ".." steps resolved) before the
// access decision, and the operation then gets exactly the path that was decided on.
#include "server/FTPServerMainF.h"

#include "archive/ZipArch.h"
#include "platform/ShellApi.h"
#include "server/Accounts.h"
#include "server/FieldUtils.h"
#include "server/SiteArguments.h"
#include "ui/Dialogs.h"
#include "ui/FileUtils.h"
#include "ui/SysUtils.h"

namespace {

constexpr win::FILEOP_FLAGS kSiteFileFlags = win::FOF_SILENT | win::FOF_NOCONFIRMATION | win::FOF_NOCONFIRMMKDIR;
constexpr win::FILEOP_FLAGS kSiteDeleteFlags = win::FOF_SILENT | win::FOF_NOCONFIRMATION | win::FOF_ALLOWUNDO;

const char* const kPermissionDenied = "501 Permission denied!";

// One shell operation on one source (and one target); the lists end with the extra NUL
// that the shell expects after the last name.
int ShellOperation(win::UINT Function, const std::string& From, const std::string& To, win::FILEOP_FLAGS Flags) {
    win::SHFILEOPSTRUCT operation;
    operation.hwnd = 0;
    operation.wFunc = Function;
    operation.pFrom = From + '\0' + '\0';
    if (!To.empty()) operation.pTo = To + '\0' + '\0';
    operation.fFlags = Flags;
    return win::SHFileOperation(&operation);
}

// Whether a failure's text is a whole reply ("501 Permission denied!", "450 ...busy"), as
// the commands here raise them, rather than a message that still needs one.
bool IsReplyText(const std::string& Text) {
    const auto digit = [&Text](std::size_t i) { return Text[i] >= '0' && Text[i] <= '9'; };
    return Text.size() >= 4 && digit(0) && digit(1) && digit(2) && Text[3] == ' ';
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
    const std::string success = "230 SITE " + line.Sub + " command successful!";
    try {
        if (line.Sub == "COPY") {
            SiteCopy(Client, line.Rest);
        } else if (line.Sub == "DELETE") {
            SiteDelete(Client, line.Rest);
        } else if (line.Sub == "RENAME") {
            SiteRename(Client, line.Rest);
        } else if (line.Sub == "ZIP") {
            SiteZip(Client, line.Rest);
        } else if (line.Sub == "UNZIP") {
            SiteUnzip(Client, line.Rest);
        } else if (line.Sub == "EXEC") {
            SiteExec(Client, line.Rest);
        } else if (line.Sub == "PASSWD") {
            // An empty password would let anyone log in with the account's name.
            if (line.Rest.empty()) throw Exception("501 A new password is required.");
            // A password that the account file cannot give back would lock the account
            // out (or let a shorter one in) while the reply said the change succeeded.
            const std::string fault = PasswordFault(line.Rest);
            if (!fault.empty()) throw Exception("501 The new password may not " + fault + ".");
            SetupForm->SetUserPassword(Client->UserName(), line.Rest);
        } else {
            return;  // ATTRIB, CALL, TYPE and unknown names: the engine does not know them
        }
        Answer = success;
    } catch (const Exception& error) {
        const std::string& message = error.Message();
        Answer = IsReplyText(message) ? message : "500 " + message;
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

std::string TFtpServerForm::ResolveSitePath(TFtpCtrlSocket* Client, const std::string& Path) {
    // The "." and ".." steps are resolved before any decision: a path that climbs out of
    // the home folder is judged where it ends, as the file calls will reach it.
    return WithoutDotSegments(::ResolveSitePath(Path, Client->HomeAsRoot(), Client->HomeFolder()));
}

namespace {

// The next token of Arguments as a resolved path; an empty token names no file (it
// would name the current folder itself), so the command fails with Refusal.
std::string TakeSitePath(TFtpServerForm& Form, TFtpCtrlSocket* Client, std::string& Arguments,
                         const std::string& Refusal) {
    const std::string token = TakeSiteToken(Arguments);
    if (token.empty()) throw Exception(Refusal);
    return Form.ResolveSitePath(Client, SiteTokenPath(Client->CurrentFolder(), token));
}

}  // namespace

void TFtpServerForm::SiteCopy(TFtpCtrlSocket* Client, const std::string& Arguments) {
    const std::string failure = "501 Unable to fulfill the SITE COPY request!";
    std::string rest = Arguments;
    const std::string source = TakeSitePath(*this, Client, rest, failure);
    const std::string target = TakeSitePath(*this, Client, rest, failure);
    if (!CheckAccess(Client, source, akFile, amRead) || !CheckAccess(Client, target, akFile, amWrite))
        throw Exception(kPermissionDenied);
    if (ShellOperation(win::FO_COPY, source, target, kSiteFileFlags) != 0) throw Exception(failure);
}

void TFtpServerForm::SiteRename(TFtpCtrlSocket* Client, const std::string& Arguments) {
    const std::string failure = "501 Unable to fulfill the SITE RENAME request!";
    std::string rest = Arguments;
    const std::string source = TakeSitePath(*this, Client, rest, failure);
    const std::string target = TakeSitePath(*this, Client, rest, failure);
    if (!CheckAccess(Client, source, akFile, amRead) || !CheckAccess(Client, target, akFile, amWrite))
        throw Exception(kPermissionDenied);
    // Moving a file away takes it out of its folder: a user who may only read there
    // must not empty it this way. The home folder itself never moves.
    if (!AccessAllowed(Client, source, akFile, amWrite) || PathWithin(SessionOf(Client).HomeDir, source))
        throw Exception(kPermissionDenied);

    if (UpperCase(source.substr(0, 1)) == UpperCase(target.substr(0, 1))) {
        if (ShellOperation(win::FO_RENAME, source, target, kSiteFileFlags) != 0) throw Exception(failure);
        return;
    }
    // Another drive: moved into the target's folder first, then given its new name.
    // Both separators count here, so a '/' path moves into its folder, not to the drive.
    if (ShellOperation(win::FO_MOVE, source, ExtractFileDir(target), kSiteFileFlags) != 0)
        throw Exception(failure);
    const std::string folder = ExtractFilePath(target);
    if (ExtractFileName(source) == ExtractFileName(target)) return;
    if (ShellOperation(win::FO_RENAME, folder + ExtractFileName(source), folder + ExtractFileName(target),
                       kSiteFileFlags) != 0)
        throw Exception(failure);
}

void TFtpServerForm::SiteDelete(TFtpCtrlSocket* Client, const std::string& Arguments) {
    const std::string failure = "501 Unable to fulfill the SITE DELETE command request!";
    std::string rest = Arguments;
    const std::string path = TakeSitePath(*this, Client, rest, failure);
    if (!CheckAccess(Client, path, akFile, amWrite)) throw Exception(kPermissionDenied);
    // The home folder, or a folder holding it, is never deleted through its own user.
    if (PathWithin(SessionOf(Client).HomeDir, path)) throw Exception(kPermissionDenied);
    if (ShellOperation(win::FO_DELETE, path, std::string(), kSiteDeleteFlags) != 0) throw Exception(failure);
}

void TFtpServerForm::SiteExec(TFtpCtrlSocket* Client, const std::string& Arguments) {
    std::string rest = Arguments;
    const std::string path = ResolveSitePath(Client, SiteTokenPath(Client->CurrentFolder(), TakeSiteToken(rest)));
    // The program started is the path decided on and nothing else: it goes to the start
    // call in quotes, so no shorter path and no arguments can be read out of it, and a
    // quote inside it (which no Windows name holds) is refused.
    if (path.find('"') != std::string::npos || !CheckAccess(Client, path, akFile, amExecute))
        throw Exception("501 Execute: Permission denied!");
    const win::UINT result = win::WinExec("\"" + path + "\"", win::SW_SHOW);
    if (result < 32) throw Exception("550 Unable to execute: \"" + path + "\" (" + IntToStr(result) + ")");
}

namespace {

// The paths of an archive command, resolved: the archive with the folder in front when
// it names no folder of its own.
struct ArchivePaths {
    std::string Zip;
    std::string Dir;
    std::string List;
};

ArchivePaths ResolveArchivePaths(TFtpServerForm& Form, TFtpCtrlSocket* Client, const std::string& Rest) {
    const TSiteArchiveArguments arguments = ParseSiteArchiveArguments(Rest);
    ArchivePaths paths;
    paths.Dir = Form.ResolveSitePath(Client, arguments.Dir);
    paths.Zip = Form.ResolveSitePath(Client, arguments.Zip);
    paths.List = arguments.List;
    // Done before the access decision, so the archive decided on is the one used.
    if (UpperCase(ExtractFileName(paths.Zip)) == UpperCase(paths.Zip)) paths.Zip = paths.Dir + paths.Zip;
    return paths;
}

}  // namespace

// What the archive component and its library report while one client's command uses
// them. The component shows its messages in a box; a box on the server's screen would
// wait for someone to close it, and its loop would serve other clients meanwhile, who
// could reach the component again. So for the time of the command its texts are kept
// here instead, and the library's error messages beside them. The component is the
// window's one and only: the command holds it from the first property it sets to the
// end of the library's call, and no other command may take it meanwhile.
class TArchiveCommand {
public:
    TArchiveCommand(TZipArchiver& Zipper, bool& Busy) : m_zipper(Zipper), m_busy(Busy) {
        if (m_busy) throw Exception("450 The archive component is busy; try again.");
        m_busy = true;
        m_savedHandler = SetShowMessageHandler([this](const std::string& text) { m_shown.push_back(text); });
        m_savedOnMessage = m_zipper.OnMessage;
        m_zipper.OnMessage = [this](TObject*, int code, const std::string& text) {
            if (code != ZipErrNone) m_reported.push_back(text);
        };
    }
    ~TArchiveCommand() {
        m_zipper.OnMessage = m_savedOnMessage;
        SetShowMessageHandler(std::move(m_savedHandler));
        m_busy = false;
    }
    TArchiveCommand(const TArchiveCommand&) = delete;
    TArchiveCommand& operator=(const TArchiveCommand&) = delete;

    // The component's own texts, which name files as the client does.
    const std::vector<std::string>& Shown() const { return m_shown; }
    // The library's error messages, which name files as they lie on this machine.
    const std::vector<std::string>& Reported() const { return m_reported; }

private:
    TZipArchiver& m_zipper;
    bool& m_busy;
    TShowMessageHandler m_savedHandler;
    TZipMessageEvent m_savedOnMessage;
    std::vector<std::string> m_shown;
    std::vector<std::string> m_reported;
};

// Every text reaches the activity log. The command fails when anything was reported or
// the call handled no file; the reply gives the component's first text as the reason
// (the library's name files by their paths on this machine, which are the log's).
void TFtpServerForm::FinishArchiveCommand(TFtpCtrlSocket* Client, const std::string& Sub,
                                          const TArchiveCommand& Command) {
    const std::string prefix = Client->PeerAddressText() + " SITE " + Sub + ": ";
    for (const std::string& text : Command.Shown()) AddLogLine(prefix + text, kLogGreen);
    for (const std::string& text : Command.Reported()) AddLogLine(prefix + text, kLogGreen);
    const std::string failure = "501 Unable to fulfill the SITE " + Sub + " request!";
    if (!Command.Shown().empty()) throw Exception(failure + " " + Command.Shown().front());
    if (!Command.Reported().empty() || Zipper->ResultCount() <= 0) throw Exception(failure);
}

void TFtpServerForm::SiteZip(TFtpCtrlSocket* Client, const std::string& Arguments) {
    TArchiveCommand command(*Zipper, m_archiveBusy);
    const ArchivePaths paths = ResolveArchivePaths(*this, Client, Arguments);
    if (!CheckAccess(Client, paths.Zip, akFile, amWrite) || !CheckAccess(Client, paths.Dir, akFile, amRead))
        throw Exception(kPermissionDenied);
    // Only the folder was decided on: a name of the list that climbs out of it would put
    // any readable file of the disk into the archive.
    std::vector<std::string> specs;
    const int count = CountDelimitedFields(paths.List, ',');
    for (int i = 1; i <= count; ++i) {
        const std::string fileSpec = WithoutDotSegments(paths.Dir + Trim(GetDelimitedField(i, paths.List, ',')));
        if (!PathWithin(fileSpec, paths.Dir)) throw Exception(kPermissionDenied);
        specs.push_back(fileSpec);
    }

    Zipper->SetZipFilename(paths.Zip);
    Zipper->SetVerbose(false);
    Zipper->SetTrace(false);
    Zipper->FSpecArgs()->Clear();
    Zipper->SetAddOptions(AddOpts());
    for (const std::string& fileSpec : specs) Zipper->FSpecArgs()->Add(fileSpec);
    Zipper->AddFiles();
    FinishArchiveCommand(Client, "ZIP", command);
}

void TFtpServerForm::SiteUnzip(TFtpCtrlSocket* Client, const std::string& Arguments) {
    TArchiveCommand command(*Zipper, m_archiveBusy);
    const ArchivePaths paths = ResolveArchivePaths(*this, Client, Arguments);
    if (!CheckAccess(Client, paths.Zip, akFile, amRead) || !CheckAccess(Client, paths.Dir, akFile, amWrite))
        throw Exception(kPermissionDenied);

    Zipper->SetZipFilename(paths.Zip);
    Zipper->SetVerbose(false);
    Zipper->SetTrace(false);
    Zipper->FSpecArgs()->Clear();
    // Entry names, matched inside the archive; entries are written without their
    // folders, so none of them reaches outside the extraction folder.
    if (!Trim(paths.List).empty()) {
        const int count = CountDelimitedFields(paths.List, ',');
        for (int i = 1; i <= count; ++i) Zipper->FSpecArgs()->Add(Trim(GetDelimitedField(i, paths.List, ',')));
    }
    Zipper->SetExtrBaseDir(paths.Dir.substr(0, paths.Dir.size() - 1));
    Zipper->SetExtrOptions(ExtrOpts{ExtrOverWrite});
    Zipper->ExtractFiles();
    FinishArchiveCommand(Client, "UNZIP", command);
}
