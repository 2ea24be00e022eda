// The server's commands on folders and files that need no data connection: CWD, CDUP,
// PWD, XPWD, MKD, RMD, DELE, SIZE, REST, RNFR, RNTO, TYPE, SYST and ABOR.

#include "engine/ClientPaths.h"
#include "engine/FtpSrv.h"
#include "platform/FileSystem.h"
#include "ui/FileUtils.h"
#include "ui/Streams.h"

namespace {

// The entry that Located names, its folder opened beneath its account folder (so a
// link on the way that leaves it fails the open); false when there is none.
bool OpenEntry(const TClientPath& Located, win::EntryBeneath& Entry) {
    return Located.Folder && Entry.Open(*Located.Folder, Located.Relative);
}

// The entry's attributes as it lies in its folder (a link as itself); hidden names too.
win::DWORD AttributesOf(const win::EntryBeneath& Entry) {
    return win::GetFileAttributesAt(Entry.Parent(), Entry.Name());
}

bool IsFolder(win::DWORD Attributes) {
    return Attributes != win::INVALID_FILE_ATTRIBUTES && (Attributes & win::FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(win::DWORD Attributes) {
    return Attributes != win::INVALID_FILE_ATTRIBUTES && !(Attributes & win::FILE_ATTRIBUTE_DIRECTORY);
}

// The whole text as a 64-bit decimal number (an optional sign, blanks around it);
// raises EConvertError otherwise. Offsets on the wire are decimal: "$" hexadecimal,
// which stored values may use, is no offset here.
std::int64_t DecimalToInt64(const std::string& text) {
    const std::string trimmed = Trim(text);
    long long value = 0;
    if (trimmed.find('$') != std::string::npos || !TryStrToInt64(trimmed, value))
        throw EConvertError(Format("'%s' is not a valid integer value", text.c_str()));
    return value;
}

}  // namespace

// --- Folders ----------------------------------------------------------------------------

void TFtpServer::CmdCWD(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer, fcCWD)) return;
    ChangeDirectoryCommon(Client, Keyword, Params, Answer);
}

void TFtpServer::CmdCDUP(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer, fcCDUP)) return;
    Params = "..";
    ChangeDirectoryCommon(Client, Keyword, Params, Answer);
}

void TFtpServer::ChangeDirectoryCommon(TFtpCtrlSocket* Client, std::string&, std::string& Params,
                                       std::string& Answer) {
    const std::string saved = Client->CurrentFolder();
    try {
        Params = BuildFilePath(Client, Params);
        Client->ChangeDir(Params);
        bool allowed = true;
        TriggerChangeDirectory(Client, Client->CurrentFolder(), allowed);
        // A folder is entered only where it opens beneath the account folder it lies in:
        // one that leads out by a link is no folder of the client's.
        if (allowed) {
            const TClientPath located = AccountPathOf(Client, Client->CurrentFolder());
            if (!win::IsFolderBeneath(*located.Folder, located.Relative))
                throw Exception(Format("'%s': %s", ShownDirectory(Client, Client->CurrentFolder()).c_str(),
                                       win::ErrorText(win::GetLastError()).c_str()));
            Answer = Format("250 CWD command successful. \"%s\" is current directory.",
                            ShownDirectory(Client, Client->CurrentFolder()).c_str());
        } else {
            Client->SetCurrentFolder(saved);
            Answer = "501 CWD failed. No permission";
        }
    } catch (const std::exception& error) {
        Client->SetCurrentFolder(saved);
        Answer = Format("501 CWD failed. %s", error.what());
    }
}

void TFtpServer::CmdPWD(TFtpCtrlSocket* Client, std::string&, std::string&, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer, fcPWD)) return;
    Answer = Format("257 \"%s\" is current directory.", ShownDirectory(Client, Client->CurrentFolder()).c_str());
}

void TFtpServer::CmdXPWD(TFtpCtrlSocket* Client, std::string&, std::string&, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer, fcXPWD)) return;
    Answer = Format("257 \"%s\" is current directory.", ShownDirectory(Client, Client->CurrentFolder()).c_str());
}

void TFtpServer::CmdMKD(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer, fcMKD)) return;
    try {
        const TClientPath located = ClientPathOf(Client, Params);
        const std::string shown = ShownPath(Client, located.Path);
        bool allowed = true;
        TriggerMakeDirectory(Client, located.Path, allowed);
        win::EntryBeneath entry;
        if (!allowed)
            Answer = Format("550 '%s': can't create directory.", shown.c_str());
        else if (Params.empty())
            Answer = "501 Syntax error in parameter.";
        else if (!OpenEntry(located, entry))
            Answer = Format("550 '%s': can't create directory.", shown.c_str());
        else if (AttributesOf(entry) != win::INVALID_FILE_ATTRIBUTES)
            Answer = Format("550 '%s': file or directory already exists.", shown.c_str());
        else if (!win::CreateDirectoryAt(entry.Parent(), entry.Name()))
            Answer = Format("550 '%s': can't create directory.", shown.c_str());
        else
            Answer = Format("257 '%s': directory created.", shown.c_str());
    } catch (const std::exception& error) {
        Answer = Format("550 '%s': can't create directory.", error.what());
    }
}

void TFtpServer::CmdRMD(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer, fcRMD)) return;
    const TClientPath located = ClientPathOf(Client, Params);
    const std::string shown = ShownPath(Client, located.Path);
    win::EntryBeneath entry;
    if (Params.empty())
        Answer = "501 Syntax error in parameter.";
    else if (!OpenEntry(located, entry) || !IsFolder(AttributesOf(entry)))
        Answer = Format("550 '%s': no such directory.", shown.c_str());
    else if (!win::RemoveDirectoryAt(entry.Parent(), entry.Name()))
        Answer = Format("550 '%s': can't remove directory.", shown.c_str());
    else
        Answer = Format("250 '%s': directory removed.", shown.c_str());
}

// --- Files ------------------------------------------------------------------------------

void TFtpServer::CmdDELE(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer, fcDELE)) return;
    const TClientPath located = ClientPathOf(Client, Params);
    const std::string shown = ShownPath(Client, located.Path);
    win::EntryBeneath entry;
    if (Params.empty())
        Answer = "501 Syntax error in parameter.";
    else if (!OpenEntry(located, entry) || !IsFile(AttributesOf(entry)))
        Answer = Format("550 '%s': no such file or directory.", shown.c_str());
    else if (win::DeleteFileAt(entry.Parent(), entry.Name()))
        Answer = Format("250 File '%s' deleted.", shown.c_str());
    else
        Answer = Format("450 File '%s' can't be deleted.", shown.c_str());
}

void TFtpServer::CmdSIZE(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer, fcSIZE)) return;
    const TClientPath located = ClientPathOf(Client, Params);
    if (Params.empty()) {
        Answer = "501 Syntax error in parameter.";
        return;
    }
    // The size needs no open: a file that an upload holds has the size it has reached.
    // A name is looked up as it stands, never as a pattern.
    win::WIN32_FIND_DATA found;
    const win::HANDLE search = located.Folder && located.Relative.find_first_of("*?") == std::string::npos
                                   ? win::FindFirstFileBeneath(*located.Folder, located.Relative, &found)
                                   : win::INVALID_HANDLE_VALUE;
    if (search != win::INVALID_HANDLE_VALUE) win::FindClose(search);
    if (search == win::INVALID_HANDLE_VALUE || (found.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY))
        Answer = Format("550 Command failed: Cannot open file %s.", ShownPath(Client, located.Path).c_str());
    else
        Answer = Format("213 %lld", static_cast<long long>(found.FileSize()));
}

void TFtpServer::CmdREST(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer, fcREST)) return;
    try {
        const std::int64_t offset = DecimalToInt64(Params);
        // 0 is an offset like any other: clients send it to ask whether restarts are
        // supported, or to undo an offset given before.
        if (offset >= 0) {
            Client->SetRestartOffset(offset);
            Answer = Format("350 REST supported. Ready to resume at byte offset %lld.", static_cast<long long>(offset));
        } else {
            Client->SetRestartOffset(0);
            Answer = "501 Required byte offset parameter bad or missing.";
        }
    } catch (const std::exception& error) {
        Client->SetRestartOffset(0);
        Answer = Format("501 Syntax error in parameter: %s.", error.what());
    }
}

void TFtpServer::CmdRNFR(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer, fcRNFR)) return;
    // A refused RNFR leaves no source behind: a later RNTO must not rename the file of
    // an earlier one.
    Client->SetRenameFromPath("");
    const TClientPath located = ClientPathOf(Client, Params);
    win::EntryBeneath entry;
    if (Params.empty()) {
        Answer = "501 Syntax error is parameter.";
    } else if (OpenEntry(located, entry) && IsFile(AttributesOf(entry))) {
        // Only the path is kept: RNTO resolves both ends again, beneath their folders.
        Client->SetRenameFromPath(located.Path);
        Answer = "350 File exists, ready for destination name.";
    } else {
        Answer = Format("550 '%s': no such file or directory.", ShownPath(Client, located.Path).c_str());
    }
}

void TFtpServer::CmdRNTO(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer, fcRNTO)) return;
    // Every RNTO uses up its RNFR, whatever its outcome.
    const std::string fromPath = Client->RenameFromPath();
    Client->SetRenameFromPath("");
    const TClientPath to = ClientPathOf(Client, Params);
    const TClientPath from = LocateClientPath(Client, fromPath);
    const std::string shownFrom = ShownPath(Client, fromPath);
    const std::string shownTo = ShownPath(Client, to.Path);
    win::EntryBeneath fromEntry, toEntry;
    const bool toOpened = OpenEntry(to, toEntry);
    if (Params.empty()) {
        Answer = "501 Syntax error in parameter.";
    } else if (toOpened && IsFile(AttributesOf(toEntry))) {
        Answer = Format("553 '%s': file already exists.", shownTo.c_str());
    } else if (fromPath.empty() || !OpenEntry(from, fromEntry) || !IsFile(AttributesOf(fromEntry))) {
        Answer = Format("550 '%s': no such file or directory.", shownFrom.c_str());
    } else {
        Client->SetRenameToPath(to.Path);
        if (toOpened && win::MoveFileAt(fromEntry.Parent(), fromEntry.Name(), toEntry.Parent(), toEntry.Name()))
            Answer = Format("250 File '%s' renamed to '%s'.", shownFrom.c_str(), shownTo.c_str());
        else
            Answer = Format("450 File '%s' can't be renamed.", shownFrom.c_str());
    }
}

// --- Session settings -------------------------------------------------------------------

void TFtpServer::CmdTYPE(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer, fcTYPE)) return;
    const std::string type = UpperCase(Trim(Params));
    if (type == "A" || type == "I") {
        Client->SetBinaryType(type == "I");
        Answer = Format("200 Type set to %s.", Params.c_str());
    } else {
        Answer = Format("500 'TYPE %s': command not understood.", Params.c_str());
    }
}

void TFtpServer::CmdSYST(TFtpCtrlSocket* Client, std::string&, std::string&, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer, fcSYST)) return;
    Answer = "215 UNIX Type: L8 Pellmoor";
}

void TFtpServer::CmdABOR(TFtpCtrlSocket* Client, std::string&, std::string&, std::string& Answer) {
    TWSocket* data = Client->DataSocket();
    // A transfer still waiting for its data connection is ended too, or it would hold
    // the connection's next transfer commands off.
    if (TFtpTransfer* transfer = Client->Transfer()) {
        transfer->ErrorText = "ABORT requested by client";
        transfer->Aborted = true;
        transfer->AbortRequested = true;
    }
    // The close runs the transfer's close routine, which sends its final reply before
    // this one, and ends it.
    if (data->State() == wsConnected || Client->Transfer()) data->Close();
    Answer = "225 ABOR command successful.";
}
