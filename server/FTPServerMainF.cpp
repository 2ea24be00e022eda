// The main window's life: creation, first show and the first start of the server,
// starting and stopping, the settings dialog, shut-down, the activity log and the
// current-users list, and the log lines of connections, commands and replies.
#include "server/FTPServerMainF.h"

#include <cmath>

#include "archive/ZipArch.h"
#include "platform/Console.h"
#include "platform/TopWindows.h"
#include "effects/fxextcA.h"
#include "server/Accounts.h"
#include "server/InstallFormF.h"
#include "server/LogsFormF.h"
#include "server/ServerClasses.h"
#include "server/SiteArguments.h"
#include "server/SplashFormF.h"
#include "toolbars/TRECode.h"
#include "toolbars/frstatus.h"
#include "ui/ComCtrls.h"
#include "ui/Dialogs.h"
#include "ui/FileUtils.h"
#include "ui/IniFiles.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"
#include "ui/Streams.h"
#include "ui/TypInfo.h"

extern const char kFTPServerMainFStoredForm[];

TSessionTable Sessions;
TFtpServerForm* FtpServerForm = nullptr;

namespace {

// Titles by which another running instance's main window is known.
const char* const kInstanceTitles[] = {"FTP Vantor", "Vantor - Active", "Vantor - Suspended"};

// Untrusted text as the log shows it: control bytes made visible, length capped.
std::string LogText(const std::string& text) {
    constexpr std::size_t kMaxLogText = 1024;
    std::string shown = text.substr(0, kMaxLogText);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 32) c = '?';
    return shown;
}

}  // namespace

TFtpServerForm::TFtpServerForm(TComponent* Owner) : TForm(Owner) {
    RegisterServerClasses();
    FtpServerForm = this;
    RegisterHandler("FormCreate", &TFtpServerForm::FormCreate);
    RegisterHandler("FormShow", &TFtpServerForm::FormShow);
    RegisterHandler("FormClose", &TFtpServerForm::FormClose);
    RegisterHandler("FormDestroy", &TFtpServerForm::FormDestroy);
    RegisterHandler("MnuStartServerClick", &TFtpServerForm::MnuStartServerClick);
    RegisterHandler("MnuStopServerClick", &TFtpServerForm::MnuStopServerClick);
    RegisterHandler("MnuQuitClick", &TFtpServerForm::MnuQuitClick);
    RegisterHandler("SetupBtnClick", &TFtpServerForm::SetupBtnClick);
    RegisterHandler("LogsBtnClick", &TFtpServerForm::LogsBtnClick);
    RegisterHandler("ExSpeedButton4Click", &TFtpServerForm::ExSpeedButton4Click);
    RegisterHandler("CloseUserClick", &TFtpServerForm::CloseUserClick);
    RegisterHandler("FtpServer1Start", &TFtpServerForm::FtpServer1Start);
    RegisterHandler("FtpServer1Stop", &TFtpServerForm::FtpServer1Stop);
    RegisterHandler("FtpServer1Authenticate", &TFtpServerForm::FtpServer1Authenticate);
    RegisterHandler("FtpServer1ClientConnect", &TFtpServerForm::FtpServer1ClientConnect);
    RegisterHandler("FtpServer1ClientDisconnect", &TFtpServerForm::FtpServer1ClientDisconnect);
    RegisterHandler("FtpServer1ClientCommand", &TFtpServerForm::FtpServer1ClientCommand);
    RegisterHandler("FtpServer1AnswerToClient", &TFtpServerForm::FtpServer1AnswerToClient);
    RegisterHandler("FtpServer1ChangeDirectory", &TFtpServerForm::FtpServer1ChangeDirectory);
    RegisterHandler("FtpServer1MakeDirectory", &TFtpServerForm::FtpServer1MakeDirectory);
    RegisterHandler("FtpServer1BuildDirectory", &TFtpServerForm::FtpServer1BuildDirectory);
    RegisterHandler("FtpServer1AlterDirectory", &TFtpServerForm::FtpServer1AlterDirectory);
    RegisterHandler("FtpServer1ValidatePut", &TFtpServerForm::FtpServer1ValidatePut);
    RegisterHandler("FtpServer1ValidateGet", &TFtpServerForm::FtpServer1ValidateGet);
    RegisterHandler("FtpServer1StorSessionConnected", &TFtpServerForm::FtpServer1StorSessionConnected);
    RegisterHandler("FtpServer1StorSessionClosed", &TFtpServerForm::FtpServer1StorSessionClosed);
    RegisterHandler("FtpServer1StorDataAvailable", &TFtpServerForm::FtpServer1StorDataAvailable);
    RegisterHandler("FtpServer1RetrSessionConnected", &TFtpServerForm::FtpServer1RetrSessionConnected);
    RegisterHandler("FtpServer1RetrSessionClosed", &TFtpServerForm::FtpServer1RetrSessionClosed);
    RegisterHandler("FtpServer1RetrDataSent", &TFtpServerForm::FtpServer1RetrDataSent);
    BindField("FtpServer1", FtpServer1);
    BindField("FtpServer2", FtpServer2);
    BindField("Zipper", Zipper);
    BindField("InfoMemo", InfoMemo);
    BindField("ListView1", ListView1);
    BindField("ClientCountLabel", ClientCountLabel);
    BindField("StartBtn", StartBtn);
    BindField("StopBtn", StopBtn);
    BindField("SetupBtn", SetupBtn);
    BindField("LogsBtn", LogsBtn);
    BindField("ExSpeedButton4", ExSpeedButton4);
    BindField("MainMenu1", MainMenu1);
    BindField("PopupMenu1", PopupMenu1);
    BindField("PopupMenu2", PopupMenu2);
    BindField("FriendlyStatusBar1", FriendlyStatusBar1);
    ReadStoredForm(kFTPServerMainFStoredForm);
}

TFtpServerForm::~TFtpServerForm() {
    // OnDestroy and the server's last events run while this window is still whole; the
    // class library's own destructors would run them after it is gone.
    DoDestroy();
    OnDestroy = nullptr;
    delete FtpServer1;
    FtpServer1 = nullptr;
    if (HandleAllocated()) win::WithdrawTopLevelWindow(Handle());
    if (FtpServerForm == this) FtpServerForm = nullptr;
}

// --- Life ---------------------------------------------------------------------------------

void TFtpServerForm::FormCreate(TObject*) {
    InfoMemo->Lines()->Clear();
    ResetSessions(Sessions);
    // Before the settings dialog exists: it reads what the wizard wrote.
    CheckInstalled();
    m_fileCountList = std::make_unique<TStringList>();
    const std::string counts = ProgramDir() + "FileCount.log";
    if (FileExists(counts)) LoadRecordFile(*m_fileCountList, counts);
}

void TFtpServerForm::FormShow(TObject*) {
    if (m_shown) return;
    if (SplashForm) {
        SplashForm->FxLabelFill2->SetCaption("Loading data...");
        SplashForm->Repaint();
    }
    m_shown = true;
    FtpServer1->SetPort(SetupForm->PortText());
    if (!SetupForm->PortWarning().empty()) AddLogLine(SetupForm->PortWarning(), kLogGreen);
    win::PostMessage(Handle(), WM_APPSTART, 0, 0);
    if (Left() < 0) SetLeft(10);
    m_savedLeft = Left();
    delete SplashForm;
    SplashForm = nullptr;
}

void TFtpServerForm::FormClose(TObject*, TCloseAction&) {
    try {
        StopServer();
    } catch (...) {
        // Shutting down: a server that will not stop cleanly is closed with the process.
    }
    if (Left() == -5000) SetLeft(m_savedLeft);
}

void TFtpServerForm::FormDestroy(TObject*) {
    m_hostStreams.clear();
    m_fileCountList.reset();
}

void TFtpServerForm::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_APPSTART) {
        WMAppStart();
        return;
    }
    TForm::Dispatch(Message);
}

void TFtpServerForm::RealSetText(const std::string& Text) {
    TForm::RealSetText(Text);
    win::PublishTopLevelWindow(Handle(), ClassNameOf(this), Text);
}

void TFtpServerForm::WMAppStart() {
    for (const char* title : kInstanceTitles) {
        if (win::FindTopLevelWindow(ClassNameOf(this), title)) {
            // On a desktop the running instance's window is there to see; with no display
            // nothing else would tell why the program ended at once.
            if (IsHeadless())
                win::WriteConsoleLine(win::TStandardStream::Error, "Vantor is already running; this instance ends.");
            Close();
            return;
        }
    }
    SetCaption("Vantor - Suspended");
    Repaint();
    try {
        StartServer();
    } catch (const std::exception& error) {
        MessageDlg(std::string("Unable to start the FTP server.\r\rReason: ") + error.what(), mtError,
                   1u << mbOK);
    }
    UpdateClientCount();
}

void TFtpServerForm::StartServer() {
    Repaint();
    FtpServer1->StartListening();
}

void TFtpServerForm::StopServer() {
    FtpServer1->StopListening();
    FtpServer1->DisconnectAllClients();
}

void TFtpServerForm::UpdateClientCount() {
    const int count = FtpServer1->ClientCount();
    ClientCountLabel->SetCaption(count == 0 ? std::string("No user") : std::to_string(count) + " users");
}

// --- Commands -------------------------------------------------------------------------------

void TFtpServerForm::MnuStartServerClick(TObject*) { StartServer(); }

void TFtpServerForm::MnuStopServerClick(TObject*) { StopServer(); }

void TFtpServerForm::MnuQuitClick(TObject*) { Close(); }

void TFtpServerForm::ExSpeedButton4Click(TObject*) {
    Application->ProcessMessages();
    Close();
}

// The users list's menu offers to close a connection, and does nothing: the window keeps
// no link from a list row to its client.
void TFtpServerForm::CloseUserClick(TObject*) {}

void TFtpServerForm::SetupBtnClick(TObject*) {
    ShowModalDialog(*SetupForm);
    const std::string port = SetupForm->PortText();
    if (port == FtpServer1->Port()) return;
    if (FtpServer1->IsListening() &&
        MessageDlg("You have changed the port settings!\r\rWould you like to stop and re-start the server\r"
                   "for the changes to take effect?",
                   mtConfirmation, (1u << mbYes) | (1u << mbNo)) != mrYes)
        return;
    StopServer();
    FtpServer1->SetPort(port);
    StartServer();
}

void TFtpServerForm::LogsBtnClick(TObject*) {
    TLogsForm dialog(nullptr, *m_fileCountList);
    ShowModalDialog(dialog);
}

// --- Server state -----------------------------------------------------------------------------

void TFtpServerForm::FtpServer1Start(TObject*) {
    AddLogLine("Server started", kLogGreen);
    // The ready line that scripts and people wait for: connections are accepted now.
    win::WriteConsoleLine(win::TStandardStream::Output,
                          "listening on port " + FtpServer1->ServSocket()->LocalPortText());
    StartBtn->Hide();
    StopBtn->Show();
    SetCaption("Vantor - Active");
}

void TFtpServerForm::FtpServer1Stop(TObject*) {
    AddLogLine("Server stopped", kLogGreen);
    StartBtn->Show();
    StopBtn->Hide();
    SetCaption("Vantor - Suspended");
}

// --- Connections, commands and replies ------------------------------------------------------

void TFtpServerForm::FtpServer1ClientConnect(TObject*, TFtpCtrlSocket* Client, win::WORD) {
    AddLogLine(Client->PeerAddressText() + " connected", kLogGreen);
    UpdateClientCount();
}

void TFtpServerForm::FtpServer1ClientDisconnect(TObject*, TFtpCtrlSocket* Client, win::WORD) {
    AddLogLine(Client->PeerAddressText() + " disconnected", kLogGreen);
    // A client that never logged in holds no slot; slot 0 may be someone else's.
    if (m_loggedIn.erase(Client) > 0) FreeSession(SessionOf(Client));
    m_hostStreams.erase(Client);
    UpdateClientCount();
    RefreshCurrentUsers();
}

void TFtpServerForm::FtpServer1ClientCommand(TObject*, TFtpCtrlSocket* Client, std::string& Keyword,
                                             std::string& Params, std::string& Answer) {
    AddLogLine(Client->PeerAddressText() + " " + Keyword + " " + LoggedParams(Keyword, Params), kLogBlue);
    Answer = CheckCommandRights(Client, Keyword, Params);
    if (!Answer.empty()) return;
    HandleSiteCommand(Client, Keyword, Params, Answer);
}

void TFtpServerForm::FtpServer1AnswerToClient(TObject*, TFtpCtrlSocket* Client, std::string& Answer) {
    AddLogLine(Client->PeerAddressText() + " " + Answer, kLogRed);
}

// --- Activity log -----------------------------------------------------------------------------

void TFtpServerForm::AddLogLine(const std::string& Text, int Colour) {
    TStrings* lines = InfoMemo->Lines();
    if (lines->Count() >= kLogLineLimit) {
        // The oldest lines go; lines written around this routine ("! VIRTUAL FILE") can
        // make the surplus more than one.
        const int surplus = lines->Count() - kLogLinesKept;
        for (int i = 0; i < surplus; ++i) lines->Delete(0);
    }
    const int line = AppendLogLine(LogDateTimeText(Now()) + ": " + LogText(Text));
    InfoMemo->SetCaretLine(line);
    InfoMemo->SetSelLength(static_cast<int>(lines->Strings(line).size()));
    switch (Colour) {
    case kLogBlue: InfoMemo->SelAttributes()->SetColor(0xFF0000); break;
    case kLogRed: InfoMemo->SelAttributes()->SetColor(0x0000FF); break;
    case kLogGreen: InfoMemo->SelAttributes()->SetColor(0x008000); break;
    default: break;
    }
    InfoMemo->SetSelLength(0);
    const int shown = InfoMemo->VisibleLineCount();
    if (shown < lines->Count()) {
        InfoMemo->SetTopLine(lines->Count() - shown);
        InfoMemo->SetCaretLine(line);
    }
}

int TFtpServerForm::AppendLogLine(const std::string& Line) {
    // With no display the log's only reader is whoever reads standard output.
    if (IsHeadless()) win::WriteConsoleLine(win::TStandardStream::Output, Line);
    return InfoMemo->Lines()->Add(Line);
}

void TFtpServerForm::RefreshCurrentUsers() {
    TListItems* items = ListView1->Items();
    items->BeginUpdate();
    items->Clear();
    for (int slot = 0; slot < kSharedSessionSlot; ++slot) {
        const TSessionInfo& session = Sessions[static_cast<std::size_t>(slot)];
        if (session.UserIndex == kFreeSession) continue;
        TListItem* item = items->Add();
        item->SetCaption(session.UserIndex < 0 ? std::string("Anonymous") : session.Login);
        item->SubItems()->Add(LogDateTimeText(session.LoginTime));
    }
    items->EndUpdate();
}
