// The main window of the server and the server's policy: it holds the FTP server
// component FtpServer1 and answers all of its events (logins, rights, virtual folders,
// listings, on-the-fly files, SITE commands), keeps the session table, the state of each
// connected client and the statistics, writes the activity log, "Complete.log" and
// "FileCount.log", starts and stops the server, guards a single instance (a lock that
// the running instance holds for its life), and can live in the notification area
// (parked: moved to left -5000 and hidden, with the tray icon as the way back).
//
// The window is created once at start-up and lives until the program ends; its
// components come from its stored form and are owned by it. The settings dialog
// (SetupForm) owns the account lists and the settings value that the window reads.
// Everything here runs on the loop's thread.
// Sources by concern: FTPServerMainF.cpp (window life, start and stop, parking, the
// activity log), FTPServerAccess.cpp (logins, rights, folders and transfers),
// FTPServerSite.cpp (SITE and HELP), FTPServerStatistics.cpp (the statistics).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/FtpSrv.h"
#include "server/AccessRights.h"
#include "server/ActivityLog.h"
#include "server/ArchiveCommand.h"
#include "server/FileCountLog.h"
#include "server/Sessions.h"
#include "server/SiteWorkQueue.h"
#include "server/Statistics.h"
#include "server/TransferLogs.h"
#include "server/SetupFormF.h"
#include "ui/Forms.h"

class TDockX;
class TExSpeedButton;
class TExTrayIcon;
class TFormStorage;
class TFxLight;
class TLabel;
class TListItem;
class TListView;
class TMainMenu;
class TMenuItem;
class TPageControlX;
class TPlotGraph;
class TPopupMenu;
class TRadioButton;
class TSRichEdit;
class TStream;
class TStringList;
class TTabSheetX;
class TTimer;
class TToolbarX;
class TZipArchiver;

// Colours of the activity log's lines.
constexpr int kLogBlue = 0;   // client commands
constexpr int kLogRed = 1;    // replies
constexpr int kLogGreen = 2;  // events

// The window's own messages, all of them, each posted by the window to itself. Work off
// the loop needs none: its texts and its end come back through the work pool.
enum TFtpServerFormMessage : win::UINT {
    WM_APPSTART = win::WM_USER + 1,  // the first start of the server, once the window shows
};

// The lock that the running instance holds for its life (platform/ProcessLock.h).
constexpr const char* kInstanceLockName = "Vantor";

// The left position of a parked window (off every screen, hidden).
constexpr int kParkedLeft = -5000;

// The session table of the program: slot n belongs to the clients whose UserData is n.
extern TSessionTable Sessions;

class TFtpServerForm : public TForm {
public:
    explicit TFtpServerForm(TComponent* Owner);
    ~TFtpServerForm() override;

    // --- Components of the stored form ---------------------------------------------
    TFtpServer* FtpServer1 = nullptr;
    TFtpServer* FtpServer2 = nullptr;  // idle: no events, never started
    TZipArchiver* Zipper = nullptr;
    TDockX* DockX1 = nullptr;
    TToolbarX* ToolbarX1 = nullptr;
    TToolbarX* ToolbarX2 = nullptr;
    TExSpeedButton* ExSpeedButton4 = nullptr;  // "Close Vantor"
    TExSpeedButton* StartBtn = nullptr;
    TExSpeedButton* StopBtn = nullptr;
    TExSpeedButton* SetupBtn = nullptr;
    TExSpeedButton* LogsBtn = nullptr;
    TExSpeedButton* ExSpeedButton2 = nullptr;  // "Minimize to Task-tray"
    TFxLight* ActiveLight = nullptr;           // on while the server listens
    TLabel* ClientCountLabel = nullptr;
    TPageControlX* PageControlX1 = nullptr;
    TTabSheetX* TabSheetX1 = nullptr;  // Activity
    TTabSheetX* TabSheetX2 = nullptr;  // Current
    TTabSheetX* TabSheetX3 = nullptr;  // Statistics
    TSRichEdit* InfoMemo = nullptr;
    TListView* ListView1 = nullptr;
    TPlotGraph* PlotGraph1 = nullptr;
    TRadioButton* RadioButton1 = nullptr;  // connections
    TRadioButton* RadioButton2 = nullptr;  // sent bytes
    TRadioButton* RadioButton3 = nullptr;  // received bytes
    TFxLight* FxLight1 = nullptr;          // on from the first statistics tick
    TMainMenu* MainMenu1 = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    TPopupMenu* PopupMenu2 = nullptr;  // the icon's menu and the log's
    TMenuItem* Open1 = nullptr;        // "Sh&ow..." / "Hi&de..."
    TMenuItem* MnuStartServer = nullptr;
    TMenuItem* MnuStopServer = nullptr;
    TMenuItem* StartServer2 = nullptr;  // the icon's menu
    TMenuItem* StopServer2 = nullptr;
    TExTrayIcon* ExTrayIcon1 = nullptr;
    TTimer* UpdateStatistics = nullptr;
    TTimer* Startup = nullptr;
    TFormStorage* FormStorage1 = nullptr;

    // --- Window handlers -------------------------------------------------------------
    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormDestroy(TObject* Sender);
    void MnuStartServerClick(TObject* Sender);
    void MnuStopServerClick(TObject* Sender);
    void MnuQuitClick(TObject* Sender);
    void SetupBtnClick(TObject* Sender);
    void LogsBtnClick(TObject* Sender);
    void About1Click(TObject* Sender);
    void Open1Click(TObject* Sender);
    void ExSpeedButton4Click(TObject* Sender);
    void ExTrayIcon1DblClick(TObject* Sender);
    void StartupTimer(TObject* Sender);
    void PageControlX1Change(TObject* Sender);
    void CloseUserClick(TObject* Sender);
    // The statistics (FTPServerStatistics.cpp).
    void UpdateStatisticsTimer(TObject* Sender);
    void PlotGraph1Click(TObject* Sender);

    // --- FtpServer1's events ---------------------------------------------------------
    void FtpServer1Start(TObject* Sender);
    void FtpServer1Stop(TObject* Sender);
    void FtpServer1Authenticate(TObject* Sender, TFtpCtrlSocket* Client, const std::string& UserName,
                                const std::string& Password, bool& Authenticated);
    void FtpServer1ClientConnect(TObject* Sender, TFtpCtrlSocket* Client, win::WORD Error);
    void FtpServer1ClientDisconnect(TObject* Sender, TFtpCtrlSocket* Client, win::WORD Error);
    void FtpServer1AcceptError(TObject* Sender, win::WORD Error, const std::string& Msg);
    void FtpServer1ClientCommand(TObject* Sender, TFtpCtrlSocket* Client, std::string& Keyword,
                                 std::string& Params, std::string& Answer);
    void FtpServer1AnswerToClient(TObject* Sender, TFtpCtrlSocket* Client, std::string& Answer);
    void FtpServer1ChangeDirectory(TObject* Sender, TFtpCtrlSocket* Client, const std::string& Directory,
                                   bool& Allowed);
    void FtpServer1MakeDirectory(TObject* Sender, TFtpCtrlSocket* Client, const std::string& Directory,
                                 bool& Allowed);
    void FtpServer1BuildDirectory(TObject* Sender, TFtpCtrlSocket* Client, std::string& Directory,
                                  bool Detailed);
    void FtpServer1AlterDirectory(TObject* Sender, TFtpCtrlSocket* Client, std::string& Directory,
                                  bool Detailed);
    void FtpServer1ValidatePut(TObject* Sender, TFtpCtrlSocket* Client, std::string& FilePath, bool& Allowed);
    void FtpServer1ValidateGet(TObject* Sender, TFtpCtrlSocket* Client, std::string& FilePath, bool& Allowed);
    void FtpServer1StorSessionConnected(TObject* Sender, TFtpCtrlSocket* Client, TWSocket* Data,
                                        win::WORD Error);
    void FtpServer1StorSessionClosed(TObject* Sender, TFtpCtrlSocket* Client, TWSocket* Data, win::WORD Error);
    void FtpServer1StorDataAvailable(TObject* Sender, TFtpCtrlSocket* Client, TWSocket* Data, const char* Buf,
                                     int Len, win::WORD Error);
    void FtpServer1RetrSessionConnected(TObject* Sender, TFtpCtrlSocket* Client, TWSocket* Data,
                                        win::WORD Error);
    void FtpServer1RetrSessionClosed(TObject* Sender, TFtpCtrlSocket* Client, TWSocket* Data, win::WORD Error);
    void FtpServer1RetrDataSent(TObject* Sender, TFtpCtrlSocket* Client, TWSocket* Data, win::WORD Error);

    // --- Operations ------------------------------------------------------------------
    // The first start: ends this instance when another one runs (ExitStatus 1), else
    // starts serving.
    void WMAppStart();
    // Set when nobody could act on a first start that fails to listen (no display, no
    // box, no Start button): the window then closes after the reason, with ExitStatus 1,
    // instead of staying suspended.
    void SetEndsWhenUnableToListen(bool Ends) { m_endsWhenUnableToListen = Ends; }
    // What the program returns once this window closed: 0, or 1 when it gave way to a
    // running instance or after a first start that could not listen and ended it.
    int ExitStatus() const { return m_exitStatus; }
    // Raises ESocketException when the port cannot be listened on; does nothing while
    // the server listens.
    void StartServer();
    // StartServer, and when the server cannot listen: a line in the activity log with the
    // port and the reason, and the reason in a box. False then.
    bool StartServerOrReport();
    void StopServer();
    // Shows the number of clients on the label now.
    void UpdateClientCount();
    // Shows it once a flush period has passed, for all the changes of the moment.
    void ShowClientCountSoon();
    // Whether the window is parked (moved to left -5000 and hidden, the tray icon the way
    // back).
    bool Parked() const;
    // Draws the graph that the radio buttons choose.
    void DrawStatistics();
    TServerStatistics& Statistics() { return m_statistics; }
    // The clock of the statistics ticks (the local time unless a test sets another).
    void SetStatisticsClock(std::function<TDateTime()> Clock) { m_statisticsClock = std::move(Clock); }
    // Adds one time-stamped line to the activity log in one of the kLog* colours.
    void AddLogLine(const std::string& Text, int Colour);
    // Adds Line to the activity log as it stands, in the colour of the line before it
    // (also on standard output when there is no display).
    void AppendLogLine(const std::string& Line);
    // The log's lines; the window shows them at its next flush.
    const TActivityLog& ActivityLog() const { return m_activityLog; }
    // Shows the lines added since the last flush and scrolls to the newest. The window
    // flushes by itself a moment after lines came (never with no display to show them).
    void FlushActivityLog();
    // Scrolls the log so that its newest line is the last one in view.
    void ShowNewestLogLine();
    // The access check of a command: whether the client's rights allow Access of Kind at
    // Path and, for a file, whether its record could be written. When "Complete.log"
    // cannot be opened for appending, or the last write of "FileCount.log" failed, a file
    // access raises instead, so that the command fails with its error reply and does
    // nothing (the reply names no folder; the activity log says why). Nothing is recorded
    // here: a command records what it did once it has done it (RecordFileAccess), so a
    // refused one records nothing.
    bool CheckAccess(TFtpCtrlSocket* Client, const std::string& Path, TAccessKind Kind, TAccessMode Access);
    // The record of the client's access of Path: read and execute are "Sent", write
    // "Received".
    static TFileAccess FileAccessOf(TFtpCtrlSocket* Client, const std::string& Path, TAccessMode Access);
    // Records a file access that a command has done (a file sent, received, copied,
    // deleted, started): its line in "Complete.log", whole or not at all, and its count
    // in "FileCount.log". A record that cannot be written is told in the activity log,
    // once until one is written again.
    void RecordFileAccess(const TFileAccess& Access);
    // The real folder of one of the client's virtual folders, and whether the client
    // may read it.
    bool CheckAliasAccess(TFtpCtrlSocket* Client, const std::string& Alias, std::string& RealPath);
    // Fills the current-users list from the session table.
    void RefreshCurrentUsers();
    // The list's row of one slot added or removed, as a login takes the slot or its
    // client leaves (slot 1000, shared, has no row).
    void ShowSessionRow(int Slot);
    void HideSessionRow(int Slot);
    // Whether a page is the one shown (the window visible, the page active).
    bool PageShowing(const TTabSheetX* Page) const;
    // The client's session slot (slot 0 for a client that has not logged in).
    TSessionInfo& SessionOf(TFtpCtrlSocket* Client);
    static int SessionSlot(TFtpCtrlSocket* Client);

    // --- SITE and HELP (FTPServerSite.cpp) -------------------------------------------
    // Runs a SITE or HELP line; leaves Answer empty for anything else.
    void HandleSiteCommand(TFtpCtrlSocket* Client, std::string& Keyword, std::string& Params,
                           std::string& Answer);
    // "" when the client is logged in and its SITE mask permits sub-command Index, else
    // the refusal: the login reply before a login, "501 Permission denied" after it.
    std::string CheckSiteRight(TFtpCtrlSocket* Client, int Index);
    // The path a SITE argument names, as the access decision and the operation take it:
    // the engine's path of it (ClientFullPath: under the home for a client whose home is
    // its root, a virtual folder named from the root, "/<pub>/a", made its folder), its
    // "." and ".." steps taken, '/' separators (engine/ClientPaths.h).
    static std::string SiteFullPath(TFtpCtrlSocket* Client, const std::string& Path);
    // Starts the copy on the work pool; the client is answered when it is done.
    void SiteCopy(TFtpCtrlSocket* Client, const std::string& Arguments);
    void SiteRename(TFtpCtrlSocket* Client, const std::string& Arguments);
    void SiteDelete(TFtpCtrlSocket* Client, const std::string& Arguments);
    void SiteExec(TFtpCtrlSocket* Client, const std::string& Arguments);
    // Start the archive work on the work pool; the client is answered when it is done.
    void SiteZip(TFtpCtrlSocket* Client, const std::string& Arguments);
    void SiteUnzip(TFtpCtrlSocket* Client, const std::string& Arguments);
    // Whether a SITE ZIP or UNZIP is at work.
    bool ArchiveCommandRunning() const { return m_archiveCommand != nullptr; }
    // Whether writing Bytes more into the folder of Path (the nearest folder that
    // exists) leaves the disk kMinFreeBytes free; a disk whose free space cannot be
    // read is taken as full. Thread-safe: the copy's work asks it too.
    static bool LeavesFreeSpace(const std::string& Path, std::uint64_t Bytes);

    // The counts of "FileCount.log" (the log viewer reads and clears them).
    TFileCountLog& FileCountList() const { return *m_fileCountList; }

protected:
    void Dispatch(TMessage& Message) override;

private:
    // The light, the start and stop buttons, their menu items and the icon's animation
    // as the server is: listening or not.
    void ShowServerState(bool Listening);
    // The rights' decision of CheckAccess alone (folders, and files whose access is not
    // recorded, such as the folder an archive is made of).
    bool AccessAllowed(TFtpCtrlSocket* Client, const std::string& Path, TAccessKind Kind, TAccessMode Access);
    // Whether the client may make or remove each of Folders, as MKD and RMD decide.
    bool FolderRightsAllow(TFtpCtrlSocket* Client, const std::vector<std::string>& Folders);
    // The activity log's line when a record cannot be written, told once until one is
    // written again (a full disk would otherwise fill the log with one line per
    // command); "" says a record was written.
    void NoteRecordFailure(const std::string& Failure);
    // A download or upload is recorded when its data connection is made, not when it is
    // allowed: one the client never connects for (or that fails before) records nothing.
    // Note keeps the allowed access of the client's transfer command (none: refused);
    // RecordTransferStart records it.
    void NoteTransferAccess(TFtpCtrlSocket* Client, std::optional<TFileAccess> Access);
    void RecordTransferStart(TFtpCtrlSocket* Client);
    // The state of a connected client (made at its connection).
    TClientState& ClientState(TFtpCtrlSocket* Client) { return m_clients[Client]; }
    // The line of the session's account in the user list now, found by its login (lines
    // move when one above is removed); -1 without an account or once it is gone.
    int AccountLine(const TSessionInfo& Session) const;
    // Whether Path is the client's home folder or a folder that holds it, which its own
    // user never removes, renames or deletes.
    static bool HoldsHome(TFtpCtrlSocket* Client, const std::string& Path);
    // Whether the session's account has been removed since the login: it gets nothing.
    bool AccountRemoved(const TSessionInfo& Session) const;
    // Fills the client's session slot from the first account line of Name.
    void OpenSession(TFtpCtrlSocket* Client, const std::string& Name);
    // Runs Work with Zipper on the work pool; the client's answer waits. Held are the
    // folders that Work hands the libraries by their descriptors.
    void StartArchiveCommand(TFtpCtrlSocket* Client, const std::string& Sub, const std::string& Dir,
                             const std::string& Zip, const std::vector<TZipArchiver::THeldFolder>& Held,
                             const TFileAccess& Access, TArchiveCommand::TZipWork Work);
    // Refuses (raises the 450 reply) a SITE COPY, ZIP or UNZIP of a client whose account
    // has one at work or waiting already.
    void RefuseWhileAccountWorks(TFtpCtrlSocket* Client);
    // Puts Work in line for its client's account (m_siteWorks); the client's answer
    // waits. At its end the accesses are recorded if the work succeeded and the client
    // gets its reply.
    void StartSiteWork(std::unique_ptr<TSiteWork> Work, std::vector<TFileAccess> Accesses);
    // A STOR after a REST past the file's end makes the file claim the gap: refused
    // (raised, as the engine's STOR failure) when the disk could not hold the claim.
    void CheckRestartClaim(TFtpCtrlSocket* Client, const std::string& FilePath);
    // The real spellings of Folders (POSIX and Windows) and the names of the Held
    // folders' descriptors, each with the client's name for it, the deepest first.
    static TArchiveCommand::TShownFolders ShownArchiveFolders(TFtpCtrlSocket* Client,
                                                              const std::vector<std::string>& Folders,
                                                              const std::vector<TZipArchiver::THeldFolder>& Held = {});
    // Writes the `<alias>->path` lines of the virtual folders the client may enter into
    // its listing.
    void AppendVirtualFolders(TFtpCtrlSocket* Client, bool Detailed);
    // The answer to a command whose path the client's rights refuse, or "".
    std::string CheckCommandRights(TFtpCtrlSocket* Client, const std::string& Keyword,
                                   const std::string& Params);
    // The change of folder through shortcuts inside a path that does not exist as such.
    std::string FollowShortcutsInPath(TFtpCtrlSocket* Client, const std::string& Path);

    // Parks the window, or minimises it where there is no notification area to come
    // back from.
    void Park();
    void BringBack();
    // The graph drawn anew at most once per redraw period while data flows.
    void StatisticsChanged();
    // Bytes of downloads not yet counted in the statistics, by client.
    std::int64_t UncountedBytesSent(TFtpCtrlSocket* Client);

    std::unique_ptr<TFileCountLog> m_fileCountList;
    // A record could not be written, and the activity log said so.
    bool m_recordFailing = false;
    // Each connected client's state, made at its connection and dropped whole at its
    // disconnection.
    std::unordered_map<TFtpCtrlSocket*, TClientState> m_clients;
    bool m_shown = false;
    // The SITE COPY, ZIP and UNZIP commands at work or waiting, and among them the one
    // archive command that Zipper serves (a single component, whose libraries' binding is
    // the process's: one call at a time).
    TSiteWorkQueue m_siteWorks;
    TSiteWork* m_archiveCommand = nullptr;
    bool m_endsWhenUnableToListen = false;
    int m_exitStatus = 0;
    int m_savedLeft = 0;
    // Parked by this window: its left was set to -5000 (the window system may have moved
    // it a little since, to fit its frame) and it was hidden.
    bool m_parked = false;
    TServerStatistics m_statistics;
    std::function<TDateTime()> m_statisticsClock;
    // Fires once a redraw period after received data changed the graph on show.
    TTimer* m_statisticsRedraw = nullptr;
    TActivityLog m_activityLog;
    // Without a display the log goes to standard output too. The platform is the
    // process's for its life: asked once here, not at every log line.
    const bool m_headless = IsHeadless();
    // Fires once a flush period after lines came, to show them in one batch.
    TTimer* m_logFlush = nullptr;
    // Fires once a flush period after clients came or went: the label is sized to its
    // text at every change, which costs more than the connection itself.
    TTimer* m_clientCountShow = nullptr;
    // The current-users list's rows by slot.
    std::map<int, TListItem*> m_sessionRows;
};

extern TFtpServerForm* FtpServerForm;
