// The main window's life: creation, first show and the first start of the server,
// starting and stopping, parking in the notification area, the settings dialog,
// shut-down, the activity log and the current-users list, and the log lines of
// connections, commands and replies.
#include "server/FTPServerMainF.h"

#include <algorithm>
#include <cmath>

#include "archive/ZipArch.h"
#include "controls/ExSpeedButton.h"
#include "controls/ExTrayIcon.h"
#include "controls/Placemnt.h"
#include "effects/PlotGraph.h"
#include "effects/fxextcA.h"
#include "platform/CodePage.h"
#include "platform/Console.h"
#include "platform/ProcessLock.h"
#include "server/Accounts.h"
#include "server/InstallFormF.h"
#include "server/LogsFormF.h"
#include "server/ServerAboutF.h"
#include "server/ServerClasses.h"
#include "server/SiteArguments.h"
#include "server/SplashFormF.h"
#include "toolbars/DockBars.h"
#include "toolbars/PageControlX.h"
#include "toolbars/TRECode.h"
#include "ui/ComCtrls.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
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

// Untrusted text as the log shows it: control bytes made visible, length capped.
std::string LogText(const std::string& text) {
    constexpr std::size_t kMaxLogText = 1024;
    std::size_t cut = std::min(text.size(), kMaxLogText);
    // A cut inside a character would make UTF-8 text show as code page 1252 text.
    if (cut < text.size() && win::IsUtf8(text))
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    std::string shown = text.substr(0, cut);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 32) c = '?';
    return shown;
}

// A log line on standard output, its names as the window shows them: as the client sent
// them when they are UTF-8.
void WriteLogToConsole(const std::string& Line) {
    win::WriteConsoleUtf8Line(win::TStandardStream::Output, win::Utf8FromUtf8OrAnsi(Line));
}

}  // namespace

TFtpServerForm::TFtpServerForm(TComponent* Owner) : TForm(Owner), m_statisticsClock(Now) {
    RegisterServerClasses();
    FtpServerForm = this;
    RegisterHandler("FormCreate", &TFtpServerForm::FormCreate);
    RegisterHandler("FormShow", &TFtpServerForm::FormShow);
    RegisterHandler("FormCloseQuery", &TFtpServerForm::FormCloseQuery);
    RegisterHandler("FormClose", &TFtpServerForm::FormClose);
    RegisterHandler("FormDestroy", &TFtpServerForm::FormDestroy);
    RegisterHandler("MnuStartServerClick", &TFtpServerForm::MnuStartServerClick);
    RegisterHandler("MnuStopServerClick", &TFtpServerForm::MnuStopServerClick);
    RegisterHandler("MnuQuitClick", &TFtpServerForm::MnuQuitClick);
    RegisterHandler("SetupBtnClick", &TFtpServerForm::SetupBtnClick);
    RegisterHandler("LogsBtnClick", &TFtpServerForm::LogsBtnClick);
    RegisterHandler("About1Click", &TFtpServerForm::About1Click);
    RegisterHandler("Open1Click", &TFtpServerForm::Open1Click);
    RegisterHandler("ExSpeedButton4Click", &TFtpServerForm::ExSpeedButton4Click);
    RegisterHandler("ExTrayIcon1DblClick", &TFtpServerForm::ExTrayIcon1DblClick);
    RegisterHandler("StartupTimer", &TFtpServerForm::StartupTimer);
    RegisterHandler("PageControlX1Change", &TFtpServerForm::PageControlX1Change);
    RegisterHandler("UpdateStatisticsTimer", &TFtpServerForm::UpdateStatisticsTimer);
    RegisterHandler("PlotGraph1Click", &TFtpServerForm::PlotGraph1Click);
    RegisterHandler("CloseUserClick", &TFtpServerForm::CloseUserClick);
    RegisterHandler("FtpServer1Start", &TFtpServerForm::FtpServer1Start);
    RegisterHandler("FtpServer1Stop", &TFtpServerForm::FtpServer1Stop);
    RegisterHandler("FtpServer1Authenticate", &TFtpServerForm::FtpServer1Authenticate);
    RegisterHandler("FtpServer1ClientConnect", &TFtpServerForm::FtpServer1ClientConnect);
    RegisterHandler("FtpServer1ClientDisconnect", &TFtpServerForm::FtpServer1ClientDisconnect);
    RegisterHandler("FtpServer1AcceptError", &TFtpServerForm::FtpServer1AcceptError);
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
    BindField("DockX1", DockX1);
    BindField("ToolbarX1", ToolbarX1);
    BindField("ToolbarX2", ToolbarX2);
    BindField("ExSpeedButton4", ExSpeedButton4);
    BindField("StartBtn", StartBtn);
    BindField("StopBtn", StopBtn);
    BindField("SetupBtn", SetupBtn);
    BindField("LogsBtn", LogsBtn);
    BindField("ExSpeedButton2", ExSpeedButton2);
    BindField("ActiveLight", ActiveLight);
    BindField("ClientCountLabel", ClientCountLabel);
    BindField("PageControlX1", PageControlX1);
    BindField("TabSheetX1", TabSheetX1);
    BindField("TabSheetX2", TabSheetX2);
    BindField("TabSheetX3", TabSheetX3);
    BindField("InfoMemo", InfoMemo);
    BindField("ListView1", ListView1);
    BindField("PlotGraph1", PlotGraph1);
    BindField("RadioButton1", RadioButton1);
    BindField("RadioButton2", RadioButton2);
    BindField("RadioButton3", RadioButton3);
    BindField("FxLight1", FxLight1);
    BindField("MainMenu1", MainMenu1);
    BindField("PopupMenu1", PopupMenu1);
    BindField("PopupMenu2", PopupMenu2);
    BindField("Open1", Open1);
    BindField("MnuStartServer", MnuStartServer);
    BindField("MnuStopServer", MnuStopServer);
    BindField("StartServer2", StartServer2);
    BindField("StopServer2", StopServer2);
    BindField("ExTrayIcon1", ExTrayIcon1);
    BindField("UpdateStatistics", UpdateStatistics);
    BindField("Startup", Startup);
    BindField("FormStorage1", FormStorage1);
    // Made before the stored form's OnCreate runs, which draws the graph.
    m_statisticsRedraw = new TTimer(this);
    m_statisticsRedraw->SetEnabled(false);
    m_statisticsRedraw->SetInterval(kStatisticsRedrawPeriod);
    m_statisticsRedraw->OnTimer = [this](TObject*) {
        m_statisticsRedraw->SetEnabled(false);
        if (PageShowing(TabSheetX3)) DrawStatistics();
    };
    m_logFlush = new TTimer(this);
    m_logFlush->SetEnabled(false);
    m_logFlush->SetInterval(kLogFlushPeriod);
    m_logFlush->OnTimer = [this](TObject*) {
        m_logFlush->SetEnabled(false);
        // A hidden window is brought up to date when it shows again.
        if (Visible()) FlushActivityLog();
    };
    m_clientCountShow = new TTimer(this);
    m_clientCountShow->SetEnabled(false);
    m_clientCountShow->SetInterval(kLogFlushPeriod);
    m_clientCountShow->OnTimer = [this](TObject*) { UpdateClientCount(); };
    ReadStoredForm(kFTPServerMainFStoredForm);
}

TFtpServerForm::~TFtpServerForm() {
    // The SITE work is over by now: the program's end stopped the work pool first. The
    // archive command gives Zipper its events back.
    m_siteWorks.Clear();
    m_archiveCommand = nullptr;
    // OnDestroy and the server's last events run while this window is still whole; the
    // class library's own destructors would run them after it is gone.
    DoDestroy();
    OnDestroy = nullptr;
    delete FtpServer1;
    FtpServer1 = nullptr;
    if (FtpServerForm == this) FtpServerForm = nullptr;
}

// --- Life ---------------------------------------------------------------------------------

void TFtpServerForm::FormCreate(TObject*) {
    InfoMemo->Lines()->Clear();
    ShowServerState(false);
    ResetSessions(Sessions);
    // Before the settings dialog exists: it reads what the wizard wrote.
    CheckInstalled();
    m_statistics.Clear();
    PlotGraph1->RestoreScale();
    PlotGraph1->ClearGraph();
    PlotGraph1->SetThickLineWidth(1);
    PlotGraph1->SetShowLegend(false);
    PlotGraph1->ResizeGraph();
    // Each page shows its own image (and draws it anew if the list changed).
    for (TTabSheetX* page : {TabSheetX1, TabSheetX2, TabSheetX3}) {
        const int index = page->PageIndex();
        page->SetImageIndex(-1);
        page->SetImageIndex(index);
    }
    PageControlX1->SetActivePage(TabSheetX1);
    m_fileCountList = std::make_unique<TFileCountLog>(FileCountLogFileName());
    if (!m_fileCountList->ReadFailure().empty())
        AddLogLine("The transfer log could not be read, counting starts anew: " + m_fileCountList->ReadFailure(),
                   kLogGreen);
    m_fileCountList->OnWriteFailed = [this](const std::string& failure) {
        AddLogLine("The transfer log could not be written: " + failure, kLogGreen);
    };
}

void TFtpServerForm::FormShow(TObject*) {
    if (m_shown) return;
    if (SplashForm) {
        SplashForm->FxLabelFill2->SetCaption("Loading data...");
        SplashForm->Repaint();
    }
    m_shown = true;
    FtpServer1->SetAddr(SetupForm->Settings().ListenAddress);
    FtpServer1->SetPort(SetupForm->PortText());
    if (!SetupForm->PortWarning().empty()) AddLogLine(SetupForm->PortWarning(), kLogGreen);
    win::PostMessage(Handle(), WM_APPSTART, 0, 0);
    DrawStatistics();
    if (Left() < 0) SetLeft(10);
    m_savedLeft = Left();
    delete SplashForm;
    SplashForm = nullptr;
    UpdateStatistics->SetEnabled(true);
    if (SetupForm->Settings().StartInTray) {
        Park();
        if (Parked()) Startup->SetEnabled(true);
    }
}

void TFtpServerForm::StartupTimer(TObject*) {
    Startup->SetEnabled(false);
    Application->ProcessMessages();
    // The icon may have brought the window back while the messages were handled.
    if (m_parked) Hide();
    Application->ProcessMessages();
}

void TFtpServerForm::FormCloseQuery(TObject*, bool&) {
    // The form storage saves the placement once this returns: a parked window is put back
    // where it was, or the next start would find it at -5000.
    if (m_parked) SetLeft(m_savedLeft);
}

void TFtpServerForm::FormClose(TObject*, TCloseAction&) {
    try {
        StopServer();
    } catch (...) {
        // Shutting down: a server that will not stop cleanly is closed with the process.
    }
    if (m_parked) SetLeft(m_savedLeft);
}

void TFtpServerForm::FormDestroy(TObject*) {
    m_clients.clear();
    // The counts not yet on disk are written before the program ends.
    m_fileCountList.reset();
}

void TFtpServerForm::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_APPSTART) {
        WMAppStart();
        return;
    }
    TForm::Dispatch(Message);
}

void TFtpServerForm::WMAppStart() {
    // Only a running instance holds the lock: the system drops it with its holder, so a
    // record left by one that was killed never stops a start. The lock stays held until
    // this process ends, after its last file is written.
    const win::TLockState instance = win::HoldProcessLock(kInstanceLockName);
    if (instance == win::lsHeldElsewhere) {
        // On a desktop the running instance's window is there to see; with no display
        // nothing else would tell why the program ended at once.
        if (IsHeadless())
            win::WriteConsoleLine(win::TStandardStream::Error, "Vantor is already running; this instance ends.");
        // It did not start: a script that started it learns so.
        m_exitStatus = 1;
        Close();
        return;
    }
    if (instance == win::lsUnavailable)
        AddLogLine("Whether another instance runs cannot be told: " + win::ErrorText(win::GetLastError()), kLogGreen);
    SetCaption("Vantor - Suspended");
    Repaint();
    if (!StartServerOrReport() && m_endsWhenUnableToListen) {
        m_exitStatus = 1;
        Close();
        return;
    }
    UpdateClientCount();
}

bool TFtpServerForm::StartServerOrReport() {
    try {
        StartServer();
        return true;
    } catch (const std::exception& error) {
        // The log keeps what the box tells once it is gone (the reason names the port).
        AddLogLine("Unable to start the FTP server. Reason: " + ReplyLine(error.what()), kLogGreen);
        // With no display the box goes to standard error.
        MessageDlg(std::string("Unable to start the FTP server.\r\rReason: ") + error.what(), mtError,
                   1u << mbOK);
        return false;
    }
}

void TFtpServerForm::StartServer() {
    // A server that listens already would report no start again, and the light put out
    // below would stay out while it serves.
    if (FtpServer1->IsListening()) return;
    ActiveLight->SetActive(false);
    Repaint();
    FtpServer1->StartListening();
    ExTrayIcon1->SetHint("FTP Vantor - Active!");
}

void TFtpServerForm::StopServer() {
    FtpServer1->StopListening();
    FtpServer1->DisconnectAllClients();
    ExTrayIcon1->SetHint("FTP Vantor - Suspended!");
}

void TFtpServerForm::UpdateClientCount() {
    m_clientCountShow->SetEnabled(false);
    const int count = FtpServer1->ClientCount();
    ClientCountLabel->SetCaption(count == 0 ? std::string("No user") : std::to_string(count) + " users");
}

void TFtpServerForm::ShowClientCountSoon() {
    if (!m_clientCountShow->Enabled()) m_clientCountShow->SetEnabled(true);
}

// --- Parking ----------------------------------------------------------------------------------

bool TFtpServerForm::Parked() const { return m_parked; }

void TFtpServerForm::Park() {
    // The icon is the only way back to a parked window: without one (no notification
    // area on this desktop) the window is minimised instead.
    ExTrayIcon1->SetActive(true);
    if (!ExTrayIcon1->Shown()) {
        SetWindowState(wsMinimized);
        return;
    }
    m_parked = true;
    // It comes back where the administrator or the window system left it.
    m_savedLeft = Left();
    SetLeft(kParkedLeft);
    Hide();
    Open1->SetCaption("Sh&ow...");
}

void TFtpServerForm::BringBack() {
    // What the window system still has to say about the parked window comes first, so
    // that it cannot move the window back off screen afterwards.
    Application->ProcessMessages();
    m_parked = false;
    SetLeft(m_savedLeft);
    Application->ProcessMessages();
    // As it was hidden, toolbars and all: the form storage would restore the placement
    // stored at the last exit on every show. The first show restored it already.
    FormStorage1->SetActive(false);
    try {
        Show();
    } catch (...) {
        FormStorage1->SetActive(true);
        throw;
    }
    FormStorage1->SetActive(true);
    FlushActivityLog();
    Application->ProcessMessages();
    Open1->SetCaption("Hi&de...");
}

void TFtpServerForm::Open1Click(TObject*) {
    if (Parked()) BringBack();
    else Park();
}

void TFtpServerForm::ExTrayIcon1DblClick(TObject* Sender) { Open1Click(Sender); }

// --- Commands -------------------------------------------------------------------------------

void TFtpServerForm::MnuStartServerClick(TObject*) { StartServer(); }

void TFtpServerForm::MnuStopServerClick(TObject*) { StopServer(); }

void TFtpServerForm::MnuQuitClick(TObject*) { Close(); }

void TFtpServerForm::ExSpeedButton4Click(TObject* Sender) {
    if (Parked()) Open1Click(Sender);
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
    StartServerOrReport();
}

void TFtpServerForm::LogsBtnClick(TObject*) {
    TLogsForm dialog(nullptr, *m_fileCountList);
    ShowModalDialog(dialog);
}

void TFtpServerForm::About1Click(TObject*) {
    TServerAbout about(nullptr);
    ShowModalDialog(about);
}

void TFtpServerForm::PageControlX1Change(TObject*) {
    // The log was scrolled for the size it had when its lines came; the window may have
    // been resized since, while another page showed.
    if (PageControlX1->ActivePage() == TabSheetX1) ShowNewestLogLine();
    else if (PageControlX1->ActivePage() == TabSheetX2) RefreshCurrentUsers();
    else if (PageControlX1->ActivePage() == TabSheetX3) DrawStatistics();
}

bool TFtpServerForm::PageShowing(const TTabSheetX* Page) const {
    return Visible() && PageControlX1->ActivePage() == Page;
}

// --- Server state -----------------------------------------------------------------------------

void TFtpServerForm::ShowServerState(bool Listening) {
    ActiveLight->SetActive(Listening);
    StartBtn->SetVisible(!Listening);
    StopBtn->SetVisible(Listening);
    for (TMenuItem* start : {MnuStartServer, StartServer2}) start->SetEnabled(!Listening);
    for (TMenuItem* stop : {MnuStopServer, StopServer2}) stop->SetEnabled(Listening);
    ExTrayIcon1->SetAnimated(Listening);
}

void TFtpServerForm::FtpServer1Start(TObject*) {
    ShowServerState(true);
    AddLogLine("Server started", kLogGreen);
    // The ready line that scripts and people wait for: connections are accepted now.
    win::WriteConsoleLine(win::TStandardStream::Output,
                          "listening on port " + FtpServer1->ServSocket()->LocalPortText());
    SetCaption("Vantor - Active");
}

void TFtpServerForm::FtpServer1Stop(TObject*) {
    ShowServerState(false);
    AddLogLine("Server stopped", kLogGreen);
    SetCaption("Vantor - Suspended");
}

// --- Connections, commands and replies ------------------------------------------------------

void TFtpServerForm::FtpServer1ClientConnect(TObject*, TFtpCtrlSocket* Client, win::WORD) {
    m_clients.try_emplace(Client);
    AddLogLine(Client->PeerAddressText() + " connected", kLogGreen);
    ShowClientCountSoon();
}

void TFtpServerForm::FtpServer1ClientDisconnect(TObject*, TFtpCtrlSocket* Client, win::WORD) {
    AddLogLine(Client->PeerAddressText() + " disconnected", kLogGreen);
    // A client that never logged in holds no slot; slot 0 may be someone else's.
    if (ClientState(Client).LoggedIn) {
        FreeSession(SessionOf(Client));
        HideSessionRow(SessionSlot(Client));
    }
    m_clients.erase(Client);
    m_siteWorks.ForgetClient(Client);
    ShowClientCountSoon();
}

// A connection the server could not take is the log's to tell, never a box's: a client
// that connects and resets at once must not be able to put windows on the screen.
void TFtpServerForm::FtpServer1AcceptError(TObject*, win::WORD, const std::string& Msg) {
    AddLogLine(Msg, kLogGreen);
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
    TColor colour = TActivityLog::kSameColour;
    switch (Colour) {
    case kLogBlue: colour = 0xFF0000; break;
    case kLogRed: colour = 0x0000FF; break;
    case kLogGreen: colour = 0x008000; break;
    default: break;
    }
    const std::string line = LogDateTimeText(Now()) + ": " + LogText(Text);
    if (m_headless) WriteLogToConsole(line);
    m_activityLog.AddCapped(line, colour, kLogLineLimit, kLogLinesKept);
    if (!m_headless && !m_logFlush->Enabled()) m_logFlush->SetEnabled(true);
}

void TFtpServerForm::AppendLogLine(const std::string& Line) {
    // With no display the log's only reader is whoever reads standard output.
    if (m_headless) WriteLogToConsole(Line);
    m_activityLog.Add(Line, TActivityLog::kSameColour);
    if (!m_headless && !m_logFlush->Enabled()) m_logFlush->SetEnabled(true);
}

void TFtpServerForm::FlushActivityLog() {
    if (!m_activityLog.Changed()) return;
    m_activityLog.FlushTo(InfoMemo);
    ShowNewestLogLine();
}

void TFtpServerForm::ShowNewestLogLine() {
    const int count = InfoMemo->Lines()->Count();
    const int shown = InfoMemo->VisibleLineCount();
    if (shown < count) InfoMemo->SetTopLine(count - shown);
    InfoMemo->SetCaretLine(count - 1);
}

void TFtpServerForm::RefreshCurrentUsers() {
    TListItems* items = ListView1->Items();
    items->BeginUpdate();
    items->Clear();
    m_sessionRows.clear();
    for (int slot = 0; slot < kSharedSessionSlot; ++slot) {
        const TSessionInfo& session = Sessions[static_cast<std::size_t>(slot)];
        if (session.UserIndex == kFreeSession) continue;
        TListItem* item = items->Add();
        item->SetCaption(session.Login);
        item->SubItems()->Add(LogDateTimeText(session.LoginTime));
        m_sessionRows[slot] = item;
    }
    items->EndUpdate();
}

void TFtpServerForm::ShowSessionRow(int Slot) {
    if (Slot >= kSharedSessionSlot || m_sessionRows.count(Slot)) return;
    const TSessionInfo& session = Sessions[static_cast<std::size_t>(Slot)];
    // Rows stay in slot order, as a refill makes them; a login usually takes the slot
    // after the last.
    TListItems* items = ListView1->Items();
    const auto next = m_sessionRows.upper_bound(Slot);
    TListItem* item = next == m_sessionRows.end() ? items->Add() : items->Insert(items->IndexOf(next->second));
    item->SetCaption(session.Login);
    item->SubItems()->Add(LogDateTimeText(session.LoginTime));
    m_sessionRows[Slot] = item;
}

void TFtpServerForm::HideSessionRow(int Slot) {
    const auto row = m_sessionRows.find(Slot);
    if (row == m_sessionRows.end()) return;
    row->second->Delete();
    m_sessionRows.erase(row);
}
