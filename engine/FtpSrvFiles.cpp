// The server's commands on folders and files that need no data connection: CWD, CDUP,
// PWD, XPWD, MKD, RMD, DELE, SIZE, REST, RNFR, RNTO, TYPE, SYST and ABOR.

#include "engine/FtpSrv.h"
#include "ui/FileUtils.h"
#include "ui/Streams.h"

namespace {

// True when a search for Path with folders included finds any entry (a file too).
bool DirectoryExistsTest(const std::string& Path) {
    TSearchRec entry;
    const bool found = FindFirst(Path, faDirectory | faHidden, entry) == 0;
    if (found) FindClose(entry);
    return found;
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
    if (!CheckLoggedIn(Client, Answer)) return;
    ChangeDirectoryCommon(Client, Keyword, Params, Answer);
}

void TFtpServer::CmdCDUP(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer)) return;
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
        if (allowed) {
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
    if (!CheckLoggedIn(Client, Answer)) return;
    Answer = Format("257 \"%s\" is current directory.", ShownDirectory(Client, Client->CurrentFolder()).c_str());
}

void TFtpServer::CmdXPWD(TFtpCtrlSocket* Client, std::string&, std::string&, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer)) return;
    Answer = Format("257 \"%s\" is current directory.", ShownDirectory(Client, Client->CurrentFolder()).c_str());
}

void TFtpServer::CmdMKD(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer)) return;
    try {
        const std::string path = ClientFullPath(Client, Params);
        const std::string shown = ShownPath(Client, path);
        bool allowed = true;
        TriggerMakeDirectory(Client, path, allowed);
        if (!allowed)
            Answer = Format("550 '%s': can't create directory.", shown.c_str());
        else if (Params.empty())
            Answer = "501 Syntax error in parameter.";
        else if (FileGetAttr(path) != -1)
            Answer = Format("550 '%s': file or directory already exists.", shown.c_str());
        else if (!CreateDir(path))
            Answer = Format("550 '%s': can't create directory.", shown.c_str());
        else
            Answer = Format("257 '%s': directory created.", shown.c_str());
    } catch (const std::exception& error) {
        Answer = Format("550 '%s': can't create directory.", error.what());
    }
}

void TFtpServer::CmdRMD(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer)) return;
    const std::string path = ClientFullPath(Client, Params);
    const std::string shown = ShownPath(Client, path);
    if (Params.empty())
        Answer = "501 Syntax error in parameter.";
    else if (!DirectoryExistsTest(path))
        Answer = Format("550 '%s': no such directory.", shown.c_str());
    else if (!RemoveDir(path))
        Answer = Format("550 '%s': can't remove directory.", shown.c_str());
    else
        Answer = Format("250 '%s': directory removed.", shown.c_str());
}

// --- Files ------------------------------------------------------------------------------

void TFtpServer::CmdDELE(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer)) return;
    const std::string path = ClientFullPath(Client, Params);
    const std::string shown = ShownPath(Client, path);
    if (Params.empty())
        Answer = "501 Syntax error in parameter.";
    else if (!FileExists(path))
        Answer = Format("550 '%s': no such file or directory.", shown.c_str());
    else if (DeleteFile(path))
        Answer = Format("250 File '%s' deleted.", shown.c_str());
    else
        Answer = Format("450 File '%s' can't be deleted.", shown.c_str());
}

void TFtpServer::CmdSIZE(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer)) return;
    const std::string path = ClientFullPath(Client, Params);
    if (Params.empty()) {
        Answer = "501 Syntax error in parameter.";
        return;
    }
    try {
        TFileStream file(path, fmOpenRead | fmShareDenyNone);
        Answer = Format("213 %lld", static_cast<long long>(file.Size()));
    } catch (const std::exception& error) {
        Answer = Format("550 Command failed: %s.", ShownPathIn(Client, error.what(), path).c_str());
    }
}

void TFtpServer::CmdREST(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer)) return;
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
    if (!CheckLoggedIn(Client, Answer)) return;
    // A refused RNFR leaves no source behind: a later RNTO must not rename the file of
    // an earlier one.
    Client->SetRenameFromPath("");
    const std::string path = ClientFullPath(Client, Params);
    if (Params.empty()) {
        Answer = "501 Syntax error is parameter.";
    } else if (FileExists(path)) {
        Client->SetRenameFromPath(path);
        Answer = "350 File exists, ready for destination name.";
    } else {
        Answer = Format("550 '%s': no such file or directory.", ShownPath(Client, path).c_str());
    }
}

void TFtpServer::CmdRNTO(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer)) return;
    // Every RNTO uses up its RNFR, whatever its outcome.
    const std::string from = Client->RenameFromPath();
    Client->SetRenameFromPath("");
    const std::string path = ClientFullPath(Client, Params);
    const std::string shownFrom = ShownPath(Client, from);
    const std::string shownTo = ShownPath(Client, path);
    if (Params.empty()) {
        Answer = "501 Syntax error in parameter.";
    } else if (FileExists(path)) {
        Answer = Format("553 '%s': file already exists.", shownTo.c_str());
    } else if (!FileExists(from)) {
        Answer = Format("550 '%s': no such file or directory.", shownFrom.c_str());
    } else {
        Client->SetRenameToPath(path);
        if (RenameFile(from, path))
            Answer = Format("250 File '%s' renamed to '%s'.", shownFrom.c_str(), shownTo.c_str());
        else
            Answer = Format("450 File '%s' can't be renamed.", shownFrom.c_str());
    }
}

// --- Session settings -------------------------------------------------------------------

void TFtpServer::CmdTYPE(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer)) return;
    const std::string type = UpperCase(Trim(Params));
    if (type == "A" || type == "I") {
        Client->SetBinaryType(type == "I");
        Answer = Format("200 Type set to %s.", Params.c_str());
    } else {
        Answer = Format("500 'TYPE %s': command not understood.", Params.c_str());
    }
}

void TFtpServer::CmdSYST(TFtpCtrlSocket* Client, std::string&, std::string&, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer)) return;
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
