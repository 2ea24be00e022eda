// The main window's life offscreen, on a temporary program folder, configuration folder
// and runtime folder of its own: the first show and the first start of the server, a
// second instance giving way, start and stop, the client count, parking in a fake
// notification area and coming back, tray mode, the port change after the settings
// dialog, the placement saved at shut-down, and the statistics with their graph.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/AppUtils.h"
#include "controls/ExSpeedButton.h"
#include "controls/ExTrayIcon.h"
#include "controls/ExSpinEdit.h"
#include "effects/PlotGraph.h"
#include "effects/fxextcA.h"
#include "engine/WSocket.h"
#include "platform/CodePage.h"
#include "platform/ProcessLock.h"
#include "server/FTPServerMainF.h"
#include "server/SetupFormF.h"
#include "server/Statistics.h"
#include "tests/server/DialogTestSupport.h"
#include "tests/support/LoopPump.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/ScratchFolders.h"
#include "toolbars/DockBars.h"
#include "toolbars/PageControlX.h"
#include "toolbars/TRECode.h"
#include "toolbars/frstatus.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/IniFiles.h"
#include "ui/Menus.h"
#include "ui/NotifyIcon.h"
#include "ui/StdCtrls.h"

extern const char kFTPServerMainFStoredForm[];

// The platform queue and the toolkit's events both served, as the program's loop does.
bool PumpUntil(const std::function<bool()>& done) {
    return testing_support::PumpUntil([&] {
        Application->ProcessMessages();
        return done();
    });
}

namespace {

// A notification area that takes icons while available, and lets the test act on them.
class TFakeTray : public TTrayService {
public:
    bool available = true;
    bool Available() override { return available; }
    bool Add(const win::NOTIFYICONDATA& data) override {
        if (!available || m_added) return false;
        m_added = true;
        m_data = data;
        return true;
    }
    bool Modify(const win::NOTIFYICONDATA& data) override {
        if (m_added) m_data = data;
        return m_added;
    }
    bool Delete(const win::NOTIFYICONDATA&) override {
        const bool was = m_added;
        m_added = false;
        return was;
    }
    void Act(TTrayAction action) { Deliver(m_data, action); }
    std::string Tip() const { return m_data.szTip; }

private:
    bool m_added = false;
    win::NOTIFYICONDATA m_data;
};

class MainWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_scratch.RuntimeMade);
        EnsureApplication();
        m_oldTray = SetTrayService(std::unique_ptr<TTrayService>(m_tray = new TFakeTray()));
        // The system picks the port; the tests ask the server which it took.
        WriteSettingsPort("0");
    }
    void WriteSettingsPort(const std::string& Port) {
        m_folder.WriteFile("vantor.ini", "[Setup]\r\nInstalled=1\r\n[StartUp]\r\niPort=" + Port + "\r\n");
    }
    void TearDown() override {
        m_form.reset();
        delete SetupForm;
        SetupForm = nullptr;
        testing_support::PumpPending();
        SetTrayService(std::move(m_oldTray));
    }

    // The window as the program makes it; the settings dialog comes after it.
    TFtpServerForm* Create() {
        m_form = std::make_unique<TFtpServerForm>(nullptr);
        if (!SetupForm) SetupForm = new TSetupForm(nullptr);
        return m_form.get();
    }
    // Created, shown at Left and serving.
    TFtpServerForm* Started(int Left = 162) {
        TFtpServerForm* form = Create();
        form->SetLeft(Left);
        form->Show();
        EXPECT_TRUE(PumpUntil([&] { return form->FtpServer1->IsListening(); }));
        return form;
    }
    // The settings say "Start up as service in tray...".
    void StartInTray() { TIniFile(m_folder.Windows("vantor.ini")).WriteBool("StartUp", "ServiceTray", true); }
    // The next settings dialog gets the port Port and is closed with OK.
    void SetPortInSettingsDialog(const std::string& Port) {
        m_dialogs->Scripts.push_back([Port](TCustomForm& Form) {
            static_cast<TSetupForm&>(Form).ExSpinEdit1->SetValue(std::stod(Port));
            Form.SetModalResult(mrOk);
        });
    }
    testing_support::ScratchFolders m_scratch;
    testing_support::TempFolder& m_folder = m_scratch.Folder;
    TFakeTray* m_tray = nullptr;
    dialog_test::TScriptedDialogsScope m_dialogs;
    std::vector<std::string>& m_boxes = m_dialogs->Texts;
    std::unique_ptr<TFtpServerForm> m_form;
    std::unique_ptr<TTrayService> m_oldTray;
};

TEST_F(MainWindow, IsCreatedOnTheActivityPageWithAnEmptyLogAndTheLightOff) {
    TFtpServerForm* form = Create();
    EXPECT_EQ(form->InfoMemo->Lines()->Count(), 0);
    EXPECT_FALSE(form->ActiveLight->Active());
    EXPECT_EQ(form->PageControlX1->ActivePage(), form->TabSheetX1);
    EXPECT_EQ(form->TabSheetX1->ImageIndex(), 0);
    EXPECT_EQ(form->TabSheetX2->ImageIndex(), 1);
    EXPECT_EQ(form->TabSheetX3->ImageIndex(), 2);
    EXPECT_EQ(form->Statistics().LastHour, TServerStatistics::kNoHour);
    EXPECT_FALSE(form->UpdateStatistics->Enabled());
    EXPECT_FALSE(form->ExTrayIcon1->Active());
    EXPECT_EQ(form->ExTrayIcon1->Icons()->Count(), 7);
    // Both toolbars in the top dock's first row, the status one where the design put it.
    EXPECT_EQ(form->ToolbarX1->DockedTo(), form->DockX1);
    EXPECT_EQ(form->ToolbarX2->DockedTo(), form->DockX1);
    EXPECT_EQ(form->ToolbarX1->DockPos(), 0);
    EXPECT_EQ(form->ToolbarX2->DockPos(), 335);
    EXPECT_EQ(form->ToolbarX2->Left(), 335);
    EXPECT_EQ(form->Caption(), "Vantor - Active!");
    EXPECT_EQ(form->FtpServer1->Banner(), "220 Kestrilon's Vantor ready");
    EXPECT_EQ(form->FtpServer2->MaxClients(), 0);
    EXPECT_FALSE(bool(form->FtpServer2->OnClientCommand));
}

// The tray's animation as the stored form carries it: seven frames of 2,238 bytes each
// (the stored value 4 + 7 x (4 + 2,238) bytes), each a 32 x 32 picture of its own.
TEST_F(MainWindow, TheTrayAnimationHasSevenStoredFrames) {
    const std::string text = kFTPServerMainFStoredForm;
    const std::string key = "Icons.Icons = hex(";
    const std::size_t begin = text.find(key);
    ASSERT_NE(begin, std::string::npos);
    const std::size_t end = text.find(')', begin);
    std::string stored;
    for (std::size_t i = begin + key.size(); i + 1 < end; i += 2)
        stored += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    auto int32At = [&stored](std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(stored.at(at + i));
        return value;
    };
    EXPECT_EQ(stored.size(), 15698u);
    ASSERT_EQ(int32At(0), 7u);
    for (std::size_t frame = 0, at = 4; frame < 7; ++frame, at += 4 + 2238) EXPECT_EQ(int32At(at), 2238u) << frame;

    TFtpServerForm* form = Create();
    TIconList* frames = form->ExTrayIcon1->Icons();
    ASSERT_EQ(frames->Count(), 7);
    for (int i = 0; i < frames->Count(); ++i) {
        const QImage image = frames->Icons(i)->ToQImage();
        EXPECT_EQ(image.size(), QSize(32, 32)) << i;
        EXPECT_NE(image, frames->Icons((i + 1) % frames->Count())->ToQImage()) << i << " steps to a new picture";
    }
    EXPECT_EQ(form->ExTrayIcon1->Interval(), 400);
}

TEST_F(MainWindow, CarriesAnEmptyStatusBarAlongItsBottom) {
    TFtpServerForm* form = Create();
    auto* bar = dynamic_cast<TFriendlyStatusBar*>(form->FindComponent("FriendlyStatusBar1"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Parent(), form);
    EXPECT_EQ(bar->Align(), alBottom);
    EXPECT_EQ(bar->Panels()->Count(), 0);
    EXPECT_FALSE(bar->SimplePanel());
}

TEST_F(MainWindow, FirstShowStartsTheServerOnTheSettingsPort) {
    TFtpServerForm* form = Started();
    EXPECT_EQ(form->FtpServer1->Port(), "0");
    EXPECT_GT(std::stoi(form->FtpServer1->ServSocket()->LocalPortText()), 0) << "the port the system picked";
    EXPECT_EQ(form->Caption(), "Vantor - Active");
    EXPECT_TRUE(form->ActiveLight->Active());
    EXPECT_FALSE(form->StartBtn->Visible());
    EXPECT_TRUE(form->StopBtn->Visible());
    EXPECT_EQ(form->ExTrayIcon1->Hint(), "FTP Vantor - Active!");
    EXPECT_TRUE(form->ExTrayIcon1->Animated());
    EXPECT_EQ(form->ClientCountLabel->Caption(), "No user");
    EXPECT_TRUE(form->UpdateStatistics->Enabled());
    EXPECT_FALSE(form->ExTrayIcon1->Active()) << "not in tray mode";
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(MainWindow, ANegativeLeftIsShownAtTen) {
    TFtpServerForm* form = Create();
    form->SetLeft(-30);
    form->Show();
    EXPECT_EQ(form->Left(), 10);
}

TEST_F(MainWindow, AStoredNegativeLeftIsShownAtTen) {
    TIniFile(PlacementFileName()).WriteString("TFtpServerForm", "NormPos", "-60,40,440,400");
    TFtpServerForm* form = Create();
    form->Show();
    EXPECT_EQ(form->Left(), 10);
    EXPECT_EQ(form->Top(), 40);
}

TEST_F(MainWindow, AFailureToListenIsShownAndTheWindowStaysSuspended) {
    testing_support::LoopbackListener taken;
    const std::string port = taken.listener.LocalPortText();
    WriteSettingsPort(port);
    TFtpServerForm* form = Create();
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return !m_boxes.empty(); }));
    EXPECT_EQ(m_boxes[0].rfind("Unable to start the FTP server.\r\rReason: Cannot listen on port " + port + ": ", 0),
              0u)
        << m_boxes[0];
    EXPECT_EQ(form->Caption(), "Vantor - Suspended");
    EXPECT_TRUE(form->StartBtn->Visible());
}

// With no display nobody could change the port or press Start: the program ends, failed,
// once the reason is out.
TEST_F(MainWindow, AFailureToListenEndsTheProgramWhenNobodyCouldActOnIt) {
    testing_support::LoopbackListener taken;
    WriteSettingsPort(taken.listener.LocalPortText());
    TFtpServerForm* form = Create();
    EXPECT_EQ(form->ExitStatus(), 0);
    form->SetEndsWhenUnableToListen(true);
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return !form->Visible(); }));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].rfind("Unable to start the FTP server.\r\rReason: ", 0), 0u) << m_boxes[0];
    EXPECT_EQ(form->ExitStatus(), 1);
    EXPECT_FALSE(form->FtpServer1->IsListening());
}

// Another instance is the one that holds the program's lock (here a claim of this
// process, which the window's own claim meets as another process's): the window gives
// way without serving or saying anything, and the program ends failed.
TEST_F(MainWindow, ASecondInstanceClosesWithoutServingOrSayingAnything) {
    const win::TProcessLock running(kInstanceLockName);
    ASSERT_EQ(running.State(), win::lsHeld);
    TFtpServerForm* form = Create();
    form->Show();
    EXPECT_TRUE(PumpUntil([&] { return !form->Visible(); }));
    EXPECT_FALSE(form->FtpServer1->IsListening());
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(form->ExitStatus(), 1);
}

// Where no lock can be had (the locks' folder is open to other users), whether another
// instance runs cannot be told: the window serves, and its log says why.
TEST_F(MainWindow, WithoutALockToTakeTheWindowServesAndSaysWhy) {
    const std::string locks = m_folder.Posix("runtime/vantor-locks");
    ASSERT_EQ(::mkdir(locks.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(locks.c_str(), 0777), 0);
    TFtpServerForm* form = Started();
    const TActivityLog& log = form->ActivityLog();
    ASSERT_GE(log.Count(), 1);
    EXPECT_NE(log.Line(0).find(": Whether another instance runs cannot be told: "), std::string::npos) << log.Line(0);
}

// The instance that serves keeps its lock: the next one finds it held.
TEST_F(MainWindow, TheServingInstanceHoldsTheLock) {
    Started();
    EXPECT_EQ(win::TProcessLock(kInstanceLockName).State(), win::lsHeldElsewhere);
}

TEST_F(MainWindow, StopAndStartSwitchCaptionButtonsHintLightAndAnimation) {
    TFtpServerForm* form = Started();
    form->StopBtn->Click();
    ASSERT_TRUE(PumpUntil([&] { return form->Caption() == "Vantor - Suspended"; }));
    EXPECT_FALSE(form->FtpServer1->IsListening());
    EXPECT_TRUE(form->StartBtn->Visible());
    EXPECT_FALSE(form->StopBtn->Visible());
    EXPECT_EQ(form->ExTrayIcon1->Hint(), "FTP Vantor - Suspended!");
    EXPECT_FALSE(form->ActiveLight->Active());
    EXPECT_FALSE(form->ExTrayIcon1->Animated());
    form->StartBtn->Click();
    ASSERT_TRUE(PumpUntil([&] { return form->Caption() == "Vantor - Active"; }));
    EXPECT_TRUE(form->StopBtn->Visible());
    EXPECT_EQ(form->ExTrayIcon1->Hint(), "FTP Vantor - Active!");
    EXPECT_TRUE(form->ExTrayIcon1->Animated());
}

// Start while listening and Stop while stopped leave everything as it is, whichever
// control asks (the menu items, disabled meanwhile, through their handlers as a menu
// opened before the change would); every control shows the server's real state.
TEST_F(MainWindow, StartWhileListeningAndStopWhileStoppedChangeNothing) {
    TFtpServerForm* form = Started();
    auto countLines = [&](const std::string& text) {
        int count = 0;
        for (int i = 0; i < form->ActivityLog().Count(); ++i)
            if (form->ActivityLog().Line(i).find(text) != std::string::npos) ++count;
        return count;
    };
    auto expectState = [&](bool listening) {
        EXPECT_EQ(form->FtpServer1->IsListening(), listening);
        EXPECT_EQ(form->ActiveLight->Active(), listening);
        EXPECT_EQ(form->Caption(), listening ? "Vantor - Active" : "Vantor - Suspended");
        EXPECT_EQ(form->StartBtn->Visible(), !listening);
        EXPECT_EQ(form->StopBtn->Visible(), listening);
        EXPECT_EQ(form->MnuStartServer->Enabled(), !listening);
        EXPECT_EQ(form->StartServer2->Enabled(), !listening);
        EXPECT_EQ(form->MnuStopServer->Enabled(), listening);
        EXPECT_EQ(form->StopServer2->Enabled(), listening);
        EXPECT_EQ(form->ExTrayIcon1->Animated(), listening);
    };
    const struct {
        const char* name;
        std::function<void()> ask;
        bool listening;
        const char* logged;
    } steps[] = {
        {"File > Start server while listening", [&] { form->MnuStartServer->OnClick(form->MnuStartServer); }, true,
         "Server started"},
        {"Start button while listening", [&] { form->StartBtn->Click(); }, true, "Server started"},
        {"Stop button", [&] { form->StopBtn->Click(); }, false, "Server stopped"},
        {"icon menu Stop server while stopped", [&] { form->StopServer2->OnClick(form->StopServer2); }, false,
         "Server stopped"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.ask();
        testing_support::PumpPending();
        Application->ProcessMessages();
        expectState(step.listening);
        EXPECT_EQ(countLines(step.logged), 1) << "no second start or stop";
    }
}

// The window cannot be made so small that its tabs turn into scroll arrows or the
// statistics page's choices are cut: it keeps a minimum size.
TEST_F(MainWindow, KeepsASensibleMinimumSize) {
    TFtpServerForm* form = Started();
    form->SetBounds(form->Left(), form->Top(), 190, 178);
    Application->ProcessMessages();
    EXPECT_EQ(form->Width(), 514);
    EXPECT_EQ(form->Height(), 300);
    const char* folder = std::getenv("VANTOR_SCREENSHOTS");
    for (TTabSheetX* page : {form->TabSheetX1, form->TabSheetX3}) {
        form->PageControlX1->SetActivePage(page);
        if (folder) SaveControlToPng(form, std::string(folder) + "/main-smallest-" + page->Caption() + ".png");
    }
    form->SetBounds(form->Left(), form->Top(), 600, 420);
    Application->ProcessMessages();
    EXPECT_EQ(form->Width(), 600);
    EXPECT_EQ(form->Height(), 420);
}

TEST_F(MainWindow, TheClientCountReadsUsersEvenForOne) {
    TFtpServerForm* form = Started();
    TWSocket client(nullptr);
    client.SetAddr("127.0.0.1");
    client.SetPort(form->FtpServer1->ServSocket()->LocalPortText());
    client.Connect();
    EXPECT_TRUE(PumpUntil([&] { return form->ClientCountLabel->Caption() == "1 users"; }));
    client.Close();
    EXPECT_TRUE(PumpUntil([&] { return form->ClientCountLabel->Caption() == "No user"; }));
}

TEST_F(MainWindow, TrayModeParksAtFirstShowAndTheIconBringsTheWindowBack) {
    StartInTray();
    TFtpServerForm* form = Create();
    form->SetLeft(120);
    form->Show();
    EXPECT_EQ(form->Left(), kParkedLeft);
    EXPECT_TRUE(form->ExTrayIcon1->Shown());
    ASSERT_TRUE(PumpUntil([&] { return !form->Visible() && form->FtpServer1->IsListening(); }));
    EXPECT_TRUE(form->Parked());
    EXPECT_EQ(m_tray->Tip(), "FTP Vantor - Active!");
    m_tray->Act(TTrayAction::DoubleClick);
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->Left(), 120);
    EXPECT_EQ(form->Open1->Caption(), "Hi&de...");
}

TEST_F(MainWindow, ParkingActivatesTheIconAndTheMenuBringsTheWindowBack) {
    TFtpServerForm* form = Started(80);
    form->ExSpeedButton2->Click();
    EXPECT_TRUE(form->Parked());
    EXPECT_FALSE(form->Visible());
    EXPECT_TRUE(form->ExTrayIcon1->Shown()) << "a parked window always has its way back";
    EXPECT_EQ(form->Open1->Caption(), "Sh&ow...");
    form->Open1->Click();
    EXPECT_TRUE(form->Visible());
    EXPECT_FALSE(form->Parked());
    EXPECT_EQ(form->Left(), 80);
}

// Back from the tray the window is as it was hidden: a toolbar floated since the start
// stays floating and a window moved stays where it was put. The placement stored at the
// last exit is taken at the first show only.
TEST_F(MainWindow, BackFromTheTrayTheWindowAndItsToolbarsAreAsTheyWereHidden) {
    TIniFile stored(PlacementFileName());
    stored.WriteString("TFtpServerForm", "NormPos", "100,130,614,503");
    stored.WriteString("TFtpServerForm", "ToolbarX2_DockedTo", "DockX1");
    TFtpServerForm* form = Started();
    ASSERT_EQ(form->Left(), 100);
    ASSERT_EQ(form->ToolbarX2->DockedTo(), form->DockX1);
    form->ToolbarX2->SetDockedTo(nullptr);
    form->SetLeft(240);
    form->ExSpeedButton2->Click();
    ASSERT_TRUE(form->Parked());
    m_tray->Act(TTrayAction::DoubleClick);
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->Left(), 240);
    EXPECT_EQ(form->ToolbarX2->DockedTo(), nullptr);
}

TEST_F(MainWindow, WithoutANotificationAreaParkingMinimisesInstead) {
    m_tray->available = false;
    TFtpServerForm* form = Started();
    form->ExSpeedButton2->Click();
    EXPECT_FALSE(form->Parked());
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->WindowState(), wsMinimized);
}

TEST_F(MainWindow, TrayModeWithoutANotificationAreaLeavesTheWindowReachable) {
    m_tray->available = false;
    StartInTray();
    Create();
    m_form->Show();
    ASSERT_TRUE(PumpUntil([&] { return m_form->FtpServer1->IsListening(); }));
    EXPECT_TRUE(m_form->Visible());
    EXPECT_FALSE(m_form->Parked());
}

TEST_F(MainWindow, ClosingAParkedWindowSavesAVisiblePlacement) {
    TFtpServerForm* form = Started(140);
    form->ExSpeedButton2->Click();
    ASSERT_TRUE(form->Parked());
    form->ExSpeedButton4->Click();  // "Close Vantor" brings the window back and closes it
    EXPECT_FALSE(form->FtpServer1->IsListening());
    TIniFile placement(PlacementFileName());
    const std::string normal = placement.ReadString("TFtpServerForm", "NormPos", "");
    EXPECT_EQ(normal.rfind("140,", 0), 0u) << normal;
}

TEST_F(MainWindow, ClosingThroughTheStorageOrderNeverSavesTheParkedLeft) {
    TFtpServerForm* form = Started(150);
    form->ExSpeedButton2->Click();
    form->Close();  // the end of the session: no bringing back first
    TIniFile placement(PlacementFileName());
    EXPECT_EQ(placement.ReadString("TFtpServerForm", "NormPos", "").rfind("150,", 0), 0u);
}

// The port the system picked stands while the administrator leaves the port box alone:
// the settings dialog closed with OK asks nothing and moves nothing, and the setting is
// written back as it was.
TEST_F(MainWindow, ASystemPickedPortStandsWhileThePortBoxIsLeftAlone) {
    TFtpServerForm* form = Started();
    const std::string port = form->FtpServer1->ServSocket()->LocalPortText();
    m_dialogs->Scripts.push_back([](TCustomForm& Form) { Form.SetModalResult(mrOk); });
    form->SetupBtn->Click();
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(form->FtpServer1->IsListening());
    EXPECT_EQ(form->FtpServer1->ServSocket()->LocalPortText(), port);
    m_form.reset();
    delete SetupForm;
    SetupForm = nullptr;
    EXPECT_NE(m_folder.ReadFile("vantor.ini").find("iPort=0\r\n"), std::string::npos);
}

TEST_F(MainWindow, APortChangeWhileStoppedRestartsWithoutAsking) {
    TFtpServerForm* form = Started();
    form->StopBtn->Click();
    ASSERT_TRUE(PumpUntil([&] { return !form->FtpServer1->IsListening(); }));
    const std::string port = testing_support::FreeLoopbackPort();
    SetPortInSettingsDialog(port);
    form->SetupBtn->Click();
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(form->FtpServer1->Port(), port);
    EXPECT_TRUE(PumpUntil([&] { return form->FtpServer1->IsListening(); }));
}

TEST_F(MainWindow, APortChangeAnsweredNoKeepsTheOldPortAndSavesTheNewValue) {
    TFtpServerForm* form = Started();
    m_dialogs->Answers = {IDNO};
    const std::string port = testing_support::FreeLoopbackPort();
    SetPortInSettingsDialog(port);
    form->SetupBtn->Click();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "You have changed the port settings!\r\rWould you like to stop and re-start the server\r"
                          "for the changes to take effect?");
    EXPECT_EQ(form->FtpServer1->Port(), "0");
    EXPECT_TRUE(form->FtpServer1->IsListening());
    m_form.reset();
    delete SetupForm;
    SetupForm = nullptr;
    EXPECT_NE(m_folder.ReadFile("vantor.ini").find("iPort=" + port + "\r\n"), std::string::npos);
}

TEST_F(MainWindow, APortChangeAnsweredYesMovesTheServer) {
    TFtpServerForm* form = Started();
    m_dialogs->Answers = {IDYES};
    const std::string port = testing_support::FreeLoopbackPort();
    SetPortInSettingsDialog(port);
    form->SetupBtn->Click();
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(form->FtpServer1->Port(), port);
    EXPECT_TRUE(PumpUntil([&] { return form->FtpServer1->IsListening(); }));
}

// --- Statistics ---------------------------------------------------------------------------

TDateTime At(int Day, int Hour, int Minute = 0) {
    return EncodeDate(2024, 5, static_cast<std::uint16_t>(Day)) +
           EncodeTime(static_cast<std::uint16_t>(Hour), static_cast<std::uint16_t>(Minute), 0, 0);
}

TEST(ServerStatistics, TheFirstTickRollsTheHoursOverEvenInTheSameHour) {
    TServerStatistics stats;
    stats.Clear();
    stats.CountSent(100);
    stats.Tick(At(1, 10, 5), 3);
    EXPECT_EQ(stats.SentBytesPerHour[22], 100);
    EXPECT_EQ(stats.SentBytesPerHour[23], 0);
    EXPECT_EQ(stats.ConnectionSamples[29], 3);
    // Later in the same hour: the samples move, the hours stay.
    stats.CountSent(7);
    stats.Tick(At(1, 10, 59), 1);
    EXPECT_EQ(stats.SentBytesPerHour[23], 7);
    EXPECT_EQ(stats.ConnectionSamples[28], 3);
    EXPECT_EQ(stats.ConnectionSamples[29], 1);
}

struct THoursCase {
    const char* name;
    TDateTime next;
    int shift;  // places the hours move
};

class StatisticsHours : public testing::TestWithParam<THoursCase> {};

TEST_P(StatisticsHours, MoveByTheHoursThatPassed) {
    TServerStatistics stats;
    stats.Clear();
    stats.Tick(At(10, 10), 0);
    for (int hour = 0; hour < kStatisticsHours; ++hour) stats.ReceivedBytesPerHour[static_cast<std::size_t>(hour)] = hour + 1;
    stats.Tick(GetParam().next, 0);
    for (int hour = 0; hour < kStatisticsHours; ++hour) {
        const int from = hour + GetParam().shift;
        EXPECT_EQ(stats.ReceivedBytesPerHour[static_cast<std::size_t>(hour)], from < kStatisticsHours ? from + 1 : 0)
            << "entry " << hour;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, StatisticsHours,
    testing::Values(THoursCase{"SameHour", At(10, 10, 59), 0}, THoursCase{"NextHour", At(10, 11, 0), 1},
                    THoursCase{"ThreeHoursAsleep", At(10, 13, 30), 3},
                    THoursCase{"SameHourNextDay", At(11, 10, 0), 24}, THoursCase{"MidnightPassed", At(11, 1, 0), 15},
                    THoursCase{"ClockPutBack", At(10, 8, 0), 1}),
    [](const testing::TestParamInfo<THoursCase>& info) { return std::string(info.param.name); });

TEST(ServerStatistics, CountsPastThirtyTwoBits) {
    TServerStatistics stats;
    stats.Clear();
    for (int i = 0; i < 3; ++i) stats.CountReceived(std::int64_t{3000000000});
    EXPECT_EQ(stats.ReceivedBytesPerHour[23], std::int64_t{9000000000});
}

TEST_F(MainWindow, TheTimerTicksByTheClockAndLightsTheLamp) {
    TFtpServerForm* form = Started();
    TDateTime now = At(2, 9, 30);
    form->SetStatisticsClock([&now] { return now; });
    EXPECT_FALSE(form->FxLight1->Active());
    form->Statistics().CountSent(500);
    form->UpdateStatistics->OnTimer(form->UpdateStatistics);
    EXPECT_TRUE(form->FxLight1->Active());
    EXPECT_EQ(form->Statistics().SentBytesPerHour[22], 500);
    now = At(2, 11, 0);
    form->Statistics().CountSent(40);
    form->UpdateStatistics->OnTimer(form->UpdateStatistics);
    EXPECT_EQ(form->Statistics().SentBytesPerHour[21], 40);
    EXPECT_EQ(form->Statistics().ConnectionSamples[29], 0);
}

TEST_F(MainWindow, EachRadioButtonDrawsItsSeries) {
    TFtpServerForm* form = Started();
    TServerStatistics& stats = form->Statistics();
    stats.ConnectionSamples[29] = 2;
    stats.SentBytesPerHour[23] = 5000000000;
    stats.ReceivedBytesPerHour[0] = 12;
    stats.ReceivedBytesPerHour[23] = 7;
    struct {
        TRadioButton* button;
        const char* header;
        int points;
        int point;
        double value;
    } cases[] = {{form->RadioButton1, "Connections last 30 minutes", 30, 30, 2},
                 {form->RadioButton2, "Bytes sent last 24 hours", 24, 24, 5000000000.0},
                 {form->RadioButton3, "Bytes received last 24 hours", 24, 1, 12}};
    for (const auto& c : cases) {
        c.button->SetChecked(true);
        form->PlotGraph1Click(c.button);
        EXPECT_EQ(form->PlotGraph1->Data().Header, c.header);
        EXPECT_EQ(form->PlotGraph1->Data().Points, c.points) << c.header;
        EXPECT_EQ(form->PlotGraph1->Value(1, c.point), c.value) << c.header;
    }
}

TEST_F(MainWindow, NoConnectionsDrawAConnectionsGraphOfZeros) {
    TFtpServerForm* form = Started();
    form->DrawStatistics();
    EXPECT_EQ(form->PlotGraph1->Data().Header, "Connections last 30 minutes");
    for (int point = 1; point <= kConnectionSamples; ++point) EXPECT_EQ(form->PlotGraph1->Value(1, point), 0);
}

// The time axis spans its period whatever the newest values are: a peak long ago stays
// at the left and the newest minute or hour stands at the right edge.
TEST_F(MainWindow, TheTimeAxisSpansTheWholePeriod) {
    TFtpServerForm* form = Started();
    TServerStatistics& stats = form->Statistics();
    const struct {
        const char* name;
        TRadioButton* button;
        std::function<void()> fill;
        int points;
        double yStep;
    } cases[] = {
        {"connections in the first 27 minutes only", form->RadioButton1,
         [&] { std::fill(stats.ConnectionSamples.begin(), stats.ConnectionSamples.begin() + 27, 3); }, 30, 1.0},
        {"no connections", form->RadioButton1, [] {}, 30, 1.0},
        {"bytes sent in the first hour only", form->RadioButton2, [&] { stats.SentBytesPerHour[0] = 1000; }, 24, 220.0},
        {"no bytes received", form->RadioButton3, [] {}, 24, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stats.Clear();
        c.fill();
        c.button->SetChecked(true);
        form->PlotGraph1Click(c.button);
        const TGraphData& data = form->PlotGraph1->Data();
        EXPECT_EQ(data.Points, c.points);
        EXPECT_EQ(data.Series, 1);
        EXPECT_EQ(data.YStep, c.yStep) << "the scale still comes from the values";
        EXPECT_EQ(form->PlotGraph1->Value(1, c.points), 0);
    }
}

TEST_F(MainWindow, ReceivedDataRedrawsTheGraphOnShowOncePerPeriodNotPerBlock) {
    TFtpServerForm* form = Started();
    form->RadioButton3->SetChecked(true);
    form->PageControlX1->SetActivePage(form->TabSheetX3);
    form->DrawStatistics();
    std::string block(2048, 'x');
    for (int i = 0; i < 10; ++i)
        form->FtpServer1StorDataAvailable(form->FtpServer1, nullptr, nullptr, block.data(), 2048, 0);
    EXPECT_EQ(form->Statistics().ReceivedBytesPerHour[23], 20480);
    EXPECT_EQ(form->PlotGraph1->Value(1, 24), 0) << "not drawn block by block";
    EXPECT_TRUE(PumpUntil([&] { return form->PlotGraph1->Value(1, 24) == 20480; }));
}

TEST_F(MainWindow, TheCurrentPageListsTheUsersAndTheStatisticsPageDrawsWhenChosen) {
    TFtpServerForm* form = Started();
    Sessions[3].UserIndex = 0;
    Sessions[3].Login = "anonymous";
    form->PageControlX1->SetActivePage(form->TabSheetX2);
    form->PageControlX1Change(form->PageControlX1);
    ASSERT_EQ(form->ListView1->Items()->Count(), 1);
    EXPECT_EQ(form->ListView1->Items()->Item(0)->Caption(), "anonymous");
    form->Statistics().ConnectionSamples[29] = 4;
    form->PageControlX1->SetActivePage(form->TabSheetX3);
    form->PageControlX1Change(form->PageControlX1);
    EXPECT_EQ(form->PlotGraph1->Value(1, 30), 4);
}

// --- The log and the users list, line by line ----------------------------------------------

TEST_F(MainWindow, TheLogShowsItsLinesInBatchesWithTheirColoursAndItsCap) {
    TFtpServerForm* form = Create();
    TStrings* shown = form->InfoMemo->Lines();
    int written = 0;
    // Batches small and large, one past the cap, one after nothing came.
    for (int batch : {5, 1200, 3, 999, 1, 0, 40}) {
        for (int i = 0; i < batch; ++i, ++written) form->AddLogLine("line " + std::to_string(written), written % 3);
        form->FlushActivityLog();
        const TActivityLog& log = form->ActivityLog();
        ASSERT_EQ(shown->Count(), log.Count()) << "after a batch of " << batch;
        for (int line : {0, log.Count() / 2, log.Count() - 1}) {
            EXPECT_EQ(shown->Strings(line), log.Line(line)) << "line " << line << " after a batch of " << batch;
            form->InfoMemo->SetCaretLine(line);
            form->InfoMemo->SetSelLength(3);
            EXPECT_EQ(form->InfoMemo->SelAttributes()->Color(), log.Colour(line)) << "line " << line;
        }
    }
    EXPECT_EQ(form->ActivityLog().Count(), 1001);
    EXPECT_NE(shown->Strings(1000).find(": line " + std::to_string(written - 1)), std::string::npos);
}

// While another page shows, the log is scrolled for the size its page had when it last
// showed; the window made smaller meanwhile, the newest line is still the last one in
// view when the log's page comes back.
TEST_F(MainWindow, TheLogsPageComesBackWithTheNewestLineInViewAfterTheWindowShrank) {
    TFtpServerForm* form = Started();
    form->SetHeight(560);
    form->PageControlX1->SelectNextPage(false);
    ASSERT_EQ(form->PageControlX1->ActivePage(), form->TabSheetX3);
    for (int batch : {100, 20}) {
        for (int i = 0; i < batch; ++i) form->AddLogLine("line", kLogBlue);
        form->FlushActivityLog();
        form->SetHeight(300);
    }
    form->PageControlX1->SelectNextPage(true);
    ASSERT_EQ(form->PageControlX1->ActivePage(), form->TabSheetX1);
    TSRichEdit* log = form->InfoMemo;
    EXPECT_EQ(log->FirstVisibleLine() + log->LinesPerPage(), log->Lines()->Count());
}

// Clients send names as UTF-8: the window shows them as sent, also in a line cut at the
// log's length limit.
TEST_F(MainWindow, NamesSentAsUtf8AreShownAsSent) {
    TFtpServerForm* form = Create();
    form->AddLogLine("127.0.0.1 STOR \xC3\xBCn\xC3\xAF" "code\xE2\x80\x93\xE2\x98\x83.txt", kLogBlue);
    std::string snowmen;
    for (int i = 0; i < 400; ++i) snowmen += "\xE2\x98\x83";
    form->AddLogLine("127.0.0.1 STOR " + snowmen, kLogBlue);
    form->FlushActivityLog();
    // Read back in code page 1252, where the snowman has no letter.
    const std::string shown = form->InfoMemo->Lines()->Strings(0);
    EXPECT_EQ(shown.substr(shown.find(": ")), ": 127.0.0.1 STOR \xFCn\xEF" "code\x96?.txt");
    const std::string cut = form->ActivityLog().Line(1);
    EXPECT_LT(cut.size(), snowmen.size());
    EXPECT_TRUE(win::IsUtf8(cut));
    EXPECT_EQ(form->InfoMemo->Lines()->Strings(1).find('\xE2'), std::string::npos);
}

TEST_F(MainWindow, ALineAddedAsItStandsKeepsTheColourBeforeIt) {
    TFtpServerForm* form = Create();
    form->AddLogLine("a reply", kLogRed);
    form->AppendLogLine("! VIRTUAL FILE");
    EXPECT_EQ(form->ActivityLog().Line(1), "! VIRTUAL FILE");
    EXPECT_EQ(form->ActivityLog().Colour(1), 0x0000FF);
}

TEST_F(MainWindow, TheUsersListGainsAndLosesOneRowInSlotOrder) {
    TFtpServerForm* form = Create();
    TListItems* rows = form->ListView1->Items();
    Sessions[7].UserIndex = 1;
    Sessions[7].Login = "anonymous";
    Sessions[2].UserIndex = 0;
    Sessions[2].Login = "ann";
    Sessions[kSharedSessionSlot].UserIndex = 0;
    form->ShowSessionRow(7);
    form->ShowSessionRow(2);
    form->ShowSessionRow(kSharedSessionSlot);
    ASSERT_EQ(rows->Count(), 2);
    EXPECT_EQ(rows->Item(0)->Caption(), "ann");
    EXPECT_EQ(rows->Item(1)->Caption(), "anonymous");
    FreeSession(Sessions[2]);  // as its client leaves
    form->HideSessionRow(2);
    ASSERT_EQ(rows->Count(), 1);
    EXPECT_EQ(rows->Item(0)->Caption(), "anonymous");
    // A refill gives the same rows, and the rows go on from there.
    form->RefreshCurrentUsers();
    form->HideSessionRow(7);
    EXPECT_EQ(rows->Count(), 0);
}

}  // namespace
