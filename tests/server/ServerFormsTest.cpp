// The windows offscreen: the settings dialog reads and writes "vantor.ini" (a port out of
// range gives the default) and changes a password in "Users.dat"; the activity log keeps
// its cap and colours its lines; the archive component serves one command at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "archive/ZipArch.h"
#include "controls/ExSpeedButton.h"
#include "platform/ProgramFolder.h"
#include "server/AdditionalDirsF.h"
#include "server/FolderFormF.h"
#include "server/GroupsFormF.h"
#include "server/SplashFormF.h"
#include "server/UsersFormF.h"
#include "ui/ComCtrls.h"
#include "controls/DirectoryEdit.h"
#include "controls/ExSpinEdit.h"
#include "engine/Wait.h"
#include "server/Accounts.h"
#include "server/FTPServerMainF.h"
#include "server/FieldUtils.h"
#include "server/ServerClasses.h"
#include "server/SetupFormF.h"
#include "tests/support/LoopPump.h"
#include "tests/support/TempFolder.h"
#include "toolbars/TRECode.h"
#include "ui/ComCtrls.h"
#include "ui/StdCtrls.h"
#include "ui/StoredForms.h"
#include "ui/TypInfo.h"

namespace {

class ServerForms : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.Made());
        setenv("VANTOR_HOME", m_folder.Posix().c_str(), 1);
        EnsureApplication();
    }
    void TearDown() override { unsetenv("VANTOR_HOME"); }
    testing_support::TempFolder m_folder;
};

TEST_F(ServerForms, SettingsAreReadAndWritten) {
    m_folder.WriteFile("vantor.ini", "[Anonymous]\r\nEmailPassword=0\r\nAllow=0\r\n[StartUp]\r\niPort=2121\r\n"
                                     "sAddress= 127.0.0.1 \r\n");
    {
        TSetupForm form(nullptr);
        EXPECT_FALSE(form.RadioButton1->Checked());
        EXPECT_FALSE(form.RadioButton2->Checked()) << "neither button is checked";
        EXPECT_FALSE(form.CheckBox1->Checked());
        EXPECT_TRUE(form.CheckBox2->Checked());  // absent keys keep the stored form's values
        EXPECT_EQ(form.PortText(), "2121");
        EXPECT_EQ(form.DirectoryEdit1->Text(), "C:\\FTProot");
        // What the server serves by, as loaded.
        EXPECT_FALSE(form.Settings().AllowAnonymous);
        EXPECT_FALSE(form.Settings().EmailPassword);
        EXPECT_FALSE(form.Settings().StartInTray);
        EXPECT_EQ(form.Settings().ListenAddress, "127.0.0.1");
    }
    const std::string ini = m_folder.ReadFile("vantor.ini");
    for (const char* line : {"EmailPassword=0\r\n", "Allow=0\r\n", "iPort=2121\r\n", "Detailed=1\r\n",
                             "Accumulating=1\r\n", "ServiceTray=0\r\n", "Top Level=C:\\FTProot\r\n",
                             "sAddress=127.0.0.1\r\n"})
        EXPECT_NE(ini.find(line), std::string::npos) << line << " in " << ini;
}

// The port field takes any digits and holds its range when it is left; a dialog closed
// before that still gives the server and the file a port inside the range.
TEST_F(ServerForms, APortTypedPastTheRangeIsTakenAtItsNearestBound) {
    const struct {
        const char* typed;
        const char* port;
    } cases[] = {{"70000", "65535"}, {"99999999999999", "65535"}, {"-3", "1"}, {"0", "1"}, {"2121", "2121"}};
    for (const auto& c : cases) {
        {
            TSetupForm form(nullptr);
            form.ExSpinEdit1->SetText(c.typed);
            EXPECT_EQ(form.PortText(), c.port) << c.typed;
        }
        const std::string ini = m_folder.ReadFile("vantor.ini");
        EXPECT_NE(ini.find(std::string("iPort=") + c.port + "\r\n"), std::string::npos) << c.typed << ": " << ini;
    }
}

// A port outside 0-65535 is not clamped to the nearest bound: the server takes the
// default port and says so in the activity log. 0 lets the system pick one.
TEST_F(ServerForms, APortOutsideTheRangeGivesTheDefaultPortAndALogLine) {
    struct Case {
        const char* setting;  // nullptr: no iPort line
        const char* port;
        bool warned;
    };
    const Case cases[] = {{"-5", "21", true},       {"99999999999", "21", true}, {"0", "0", false},
                          {"65536", "21", true},    {"4294967317", "21", true},  {"port", "21", true},
                          {"", "21", true},         {"1", "1", false},           {"65535", "65535", false},
                          {" 2121 ", "2121", false}, {nullptr, "21", false}};
    for (const Case& c : cases) {
        m_folder.WriteFile("vantor.ini", c.setting ? std::string("[StartUp]\r\niPort=") + c.setting + "\r\n"
                                                   : std::string("[StartUp]\r\nServiceTray=0\r\n"));
        SetupForm = new TSetupForm(nullptr);
        {
            TFtpServerForm form(nullptr);
            form.FormShow(nullptr);
            const std::string setting = c.setting ? c.setting : "(none)";
            EXPECT_EQ(form.FtpServer1->Port(), c.port) << setting;
            const TActivityLog& log = form.ActivityLog();
            const bool warned =
                log.Count() > 0 && log.Line(0).find("outside 0-65535: the default port 21 is used") != std::string::npos;
            EXPECT_EQ(warned, c.warned) << setting;
        }
        delete SetupForm;
        SetupForm = nullptr;
    }
}

// The system's pick of a port stands, and is written back, until the port box is edited;
// the box itself takes no 0 (above).
TEST_F(ServerForms, APortOfZeroStandsUntilThePortBoxIsEdited) {
    for (const char* typed : {"", "2121"}) {
        m_folder.WriteFile("vantor.ini", "[StartUp]\r\niPort=0\r\n");
        const std::string expected = *typed ? typed : "0";
        {
            TSetupForm form(nullptr);
            EXPECT_EQ(form.PortText(), "0");
            if (*typed) form.ExSpinEdit1->SetText(typed);
            EXPECT_EQ(form.PortText(), expected);
        }
        const std::string ini = m_folder.ReadFile("vantor.ini");
        EXPECT_NE(ini.find("iPort=" + expected + "\r\n"), std::string::npos) << typed << ": " << ini;
    }
}

TEST_F(ServerForms, SetUserPasswordRewritesTheFirstLineOfThatExactLogin) {
    const std::string sep(1, kRecordSeparator);
    m_folder.WriteFile("Users.dat", "ann" + sep + "x" + sep + "True\r\nBob" + sep + ScramblePassword("old") + sep +
                                        "True\r\nbob" + sep + "y" + sep + "False\r\n");
    TSetupForm form(nullptr);
    // Logins differ by case: "BOB" is nobody, "Bob" is the second line, never "bob".
    EXPECT_THROW(form.SetUserPassword("BOB", "new pw"), Exception);
    form.SetUserPassword("Bob", "new pw");
    EXPECT_EQ(m_folder.ReadFile("Users.dat"), "ann" + sep + "x" + sep + "True\r\nBob" + sep +
                                                  ScramblePassword("new pw") + sep + "True   \r\nbob" + sep +
                                                  "y" + sep + "False\r\n");
    try {
        form.SetUserPassword("carl", "pw");
        FAIL() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "550 Unable to locate user \"carl\"");
    }
}

TEST_F(ServerForms, APasswordChangeThatCannotBeWrittenChangesNothing) {
    const std::string line = "bob" + std::string(1, kRecordSeparator) + ScramblePassword("old");
    m_folder.WriteFile("Users.dat", line + "\r\n");
    TSetupForm form(nullptr);
    // The file cannot be replaced: a folder takes the name it is first written under.
    std::filesystem::create_directory(m_folder.Posix("Users.dat.tmp"));
    EXPECT_THROW(form.SetUserPassword("bob", "new"), Exception);
    EXPECT_EQ(m_folder.ReadFile("Users.dat"), line + "\r\n");
    EXPECT_TRUE(CheckUserPassword(*form.UserList(), "bob", "old"));
    EXPECT_FALSE(CheckUserPassword(*form.UserList(), "bob", "new"));
}

TEST_F(ServerForms, ActivityLogKeepsItsCapAndColours) {
    SetupForm = new TSetupForm(nullptr);
    {
        TFtpServerForm form(nullptr);
        EXPECT_EQ(form.InfoMemo->Lines()->Count(), 0);
        EXPECT_EQ(form.FtpServer1->Banner(), "220 Kestrilon's Vantor ready");
        EXPECT_EQ(form.FtpServer1->MaxClients(), 999);
        EXPECT_EQ(form.FtpServer2->MaxClients(), 0);
        EXPECT_TRUE(bool(form.FtpServer1->OnRetrDataSent));
        EXPECT_FALSE(bool(form.FtpServer2->OnClientCommand));
        for (int i = 0; i < 1002; ++i) form.AddLogLine("line " + std::to_string(i), i % 3);
        // With no display nothing is laid out: the lines wait for a window to show them.
        EXPECT_EQ(form.InfoMemo->Lines()->Count(), 0);
        form.FlushActivityLog();
        TStrings* lines = form.InfoMemo->Lines();
        ASSERT_EQ(lines->Count(), 1001);
        EXPECT_NE(lines->Strings(0).find(": line 1"), std::string::npos);
        EXPECT_NE(lines->Strings(1000).find(": line 1001"), std::string::npos);
        // The last line (1001 % 3 = 2) is green.
        form.InfoMemo->SetCaretLine(1000);
        form.InfoMemo->SetSelLength(3);
        EXPECT_EQ(form.InfoMemo->SelAttributes()->Color(), 0x008000);
        form.AddLogLine("bell\x07 and tab\t", kLogBlue);
        form.FlushActivityLog();
        EXPECT_NE(lines->Strings(lines->Count() - 1).find("bell? and tab?"), std::string::npos);
        // A line written around the routine makes the surplus two: the two oldest go.
        const std::string third = lines->Strings(2);
        form.AppendLogLine("! VIRTUAL FILE");
        form.AddLogLine("after the virtual file", kLogGreen);
        form.FlushActivityLog();
        ASSERT_EQ(lines->Count(), 1001);
        EXPECT_EQ(lines->Strings(0), third);
        EXPECT_EQ(lines->Strings(999), "! VIRTUAL FILE");
    }
    delete SetupForm;
    SetupForm = nullptr;
}

// The archive component is one for all clients, and works off the loop: while one
// command holds it (here, as its worker reads the archive), another account's archive
// command is refused at once, as is the same account's next SITE work, and the loop goes
// on; the first client is answered when the worker is done.
TEST_F(ServerForms, TheArchiveComponentServesOneCommandAtATimeOffTheLoop) {
    const std::string sep(1, kRecordSeparator);
    std::string users;
    for (const char* login : {"alice", "bob"})
        users += login + sep + "x" + sep + sep + sep + sep + sep + m_folder.Windows() + sep + "rwxrwxrwrw" + sep +
                 "11111111111" + sep + "False\r\n";
    m_folder.WriteFile("Users.dat", users);
    m_folder.WriteFile("a.zip", "no archive");
    SetupForm = new TSetupForm(nullptr);
    {
        TFtpServerForm form(nullptr);
        TFtpCtrlSocket client(nullptr), other(nullptr);
        for (int slot : {0, 1}) {
            TFtpCtrlSocket& socket = slot == 0 ? client : other;
            const char* login = slot == 0 ? "alice" : "bob";
            socket.SetUserName(login);
            socket.SetHomeFolder(m_folder.Windows());
            socket.SetUserData(slot);
            socket.SetFtpState(ftpcReady);
            Sessions[slot].UserIndex = slot;
            Sessions[slot].Login = login;
            Sessions[slot].Rights = "rwxrwxrwrw";
            Sessions[slot].SiteRights = "11111111111";
        }
        const std::string arguments = "FIL:" + m_folder.Windows("a.zip") + " DIR:" + m_folder.Windows() + " LST:";
        std::atomic<bool> reading{false}, release{false};
        form.Zipper->OnDirUpdate = [&](TObject*) {
            reading = true;
            while (!release) std::this_thread::yield();
        };
        std::string keyword = "SITE", params = "UNZIP " + arguments, reply;
        form.HandleSiteCommand(&client, keyword, params, reply);
        EXPECT_EQ(reply, "") << "answered later";
        EXPECT_TRUE(client.AnswerDeferred());
        while (!reading) std::this_thread::yield();
        std::string second;
        params = "ZIP " + arguments;
        form.HandleSiteCommand(&other, keyword, params, second);
        EXPECT_EQ(second, "450 The archive component is busy; try again.");
        params = "COPY a.zip b.zip";
        form.HandleSiteCommand(&client, keyword, params, second);
        EXPECT_EQ(second, "450 Your account's last SITE COPY, ZIP or UNZIP is not done yet; try again.");
        release = true;
        ASSERT_TRUE(testing_support::PumpUntil([&] { return !form.ArchiveCommandRunning(); }));
        form.Zipper->OnDirUpdate = nullptr;
        EXPECT_FALSE(client.AnswerDeferred());

        // The reply, as the activity log shows it: the first reason (the libraries are
        // not in this program folder; the scan of the archive came first).
        const TActivityLog& log = form.ActivityLog();
        ASSERT_GT(log.Count(), 0);
        EXPECT_NE(log.Line(log.Count() - 1).find(" 501 Unable to fulfill the SITE UNZIP request! No valid zip entries found"),
                  std::string::npos)
            << log.Line(log.Count() - 1);
        ResetSessions(Sessions);
    }
    delete SetupForm;
    SetupForm = nullptr;
}

// The main window as a person sees it: a few log lines in their colours. The picture is
// kept in VANTOR_SCREENSHOTS when that names a folder, to be looked at.
TEST_F(ServerForms, MainWindowRendersOffscreen) {
    SetupForm = new TSetupForm(nullptr);
    {
        TFtpServerForm form(nullptr);
        form.AddLogLine("Server started", kLogGreen);
        form.AddLogLine("127.0.0.1 USER demo", kLogBlue);
        form.AddLogLine("127.0.0.1 331 Password required for demo.", kLogRed);
        const char* folder = std::getenv("VANTOR_SCREENSHOTS");
        const std::string path = (folder ? std::string(folder) : m_folder.Posix()) + "/main-window.png";
        SaveControlToPng(&form, path);
        std::FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        unsigned char signature[8] = {};
        EXPECT_EQ(std::fread(signature, 1, 8, file), 8u);
        std::fclose(file);
        EXPECT_EQ(signature[1], 'P');
    }
    delete SetupForm;
    SetupForm = nullptr;
}

// Each speed button of the dialogs shows its caption whole, not shortened with "...".
class TDrawnTexts : public TCanvasObserver {
public:
    std::vector<std::string> Texts;
    void CanvasCall(const TCanvas&, const TCanvasCall& Call) override {
        if (std::string(Call.Name) == "DrawText" && !(Call.Args[4] & DT_CALCRECT)) Texts.push_back(Call.Text);
    }
};

TEST_F(ServerForms, ButtonCaptionsShowWhole) {
    SetupForm = new TSetupForm(nullptr);
    std::vector<std::unique_ptr<TForm>> forms;
    forms.push_back(std::make_unique<TAdditionalDirs>(nullptr));
    forms.push_back(std::make_unique<TUsersForm>(nullptr));
    forms.push_back(std::make_unique<TGroupsForm>(nullptr));
    forms.push_back(std::make_unique<TFoldersForm>(nullptr));
    int checked = 0;
    auto check = [&](TComponent* Owner) {
        for (int i = 0; i < Owner->ComponentCount(); ++i) {
            auto* button = dynamic_cast<TExSpeedButton*>(Owner->Components(i));
            if (!button || button->Caption().empty()) continue;
            SCOPED_TRACE(Owner->Name() + "." + button->Name());
            // The button lays out its glyph and caption inside its 2-pixel frame.
            TExButtonGlyph glyph;
            glyph.SetGlyph(button->Glyph());
            glyph.SetNumGlyphs(button->NumGlyphs());
            TBitmap picture;
            picture.SetSize(button->Width(), button->Height());
            picture.Canvas()->Font()->Assign(button->Font());
            TDrawnTexts drawn;
            picture.Canvas()->SetObserver(&drawn);
            TRect client = button->ClientRect();
            InflateRect(client, -2, -2);
            glyph.Draw(picture.Canvas(), client, TPoint{0, 0}, button->Caption(), button->Layout(), button->Margin(),
                       button->Spacing(), false, ebsUp);
            EXPECT_EQ(drawn.Texts, std::vector<std::string>{button->Caption()});
            ++checked;
        }
    };
    check(SetupForm);
    for (const auto& form : forms) check(form.get());
    EXPECT_GE(checked, 4);
    forms.clear();
    delete SetupForm;
    SetupForm = nullptr;
}

// The animation is looked for in the program folder, then beside the executable; with
// neither (nor a clip that plays) the splash shows its gradient where it would be.
TEST_F(ServerForms, SplashAnimationIsFoundOrHidden) {
    const std::string beside = win::ExecutableFolder() + "/" + kSplashClip;
    ASSERT_FALSE(std::filesystem::exists(beside)) << "the tests' folder holds no clip";
    {
        TSplashForm splash(nullptr);
        EXPECT_EQ(SplashClipFile(), "");
        EXPECT_FALSE(splash.Animate1->Visible());
        if (const char* folder = std::getenv("VANTOR_SCREENSHOTS"))
            SaveControlToPng(&splash, std::string(folder) + "/splash-without-animation.png");
    }
    m_folder.WriteFile(kSplashClip, "RIFF no clip");
    {
        TSplashForm splash(nullptr);
        EXPECT_EQ(SplashClipFile(), ProgramDir() + kSplashClip);
        EXPECT_FALSE(splash.Animate1->Visible()) << "a file that does not play";
    }
    std::filesystem::copy_file(VANTOR_TEST_CLIP, m_folder.Posix(kSplashClip),
                               std::filesystem::copy_options::overwrite_existing);
    TSplashForm splash(nullptr);
    EXPECT_TRUE(splash.Animate1->Visible());
    EXPECT_TRUE(splash.Animate1->Active());
}

// Every component family that the program carries can be made by a stored form, the
// countdown wait of the socket unit among them.
TEST_F(ServerForms, EveryComponentFamilyIsKnownToStoredForms) {
    RegisterServerClasses();
    for (const char* name : {"TFtpServer", "TZipArchiver", "TWait", "TExSpinEdit", "TExSplitter", "TExSpeedButton",
                             "TExTrayIcon", "TDirectoryEdit", "TFormStorage", "TSRichEdit", "TFriendlyStatusBar",
                             "TDockX", "TToolbarX", "TPageControlX", "TFxLabelFill", "TPlotGraph"}) {
        const TClassInfo* info = FindClassInfo(name);
        ASSERT_NE(info, nullptr) << name;
        EXPECT_TRUE(bool(info->Create)) << name;
    }
    TForm form(nullptr);
    ReadComponentText(&form, "F : TForm { Wait1 : TWait { Caption = \"5\" Interval = 250 } }");
    auto* wait = dynamic_cast<TWait*>(form.FindComponent("Wait1"));
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->Caption(), "5");
    EXPECT_EQ(wait->Interval(), 250u);
}

}  // namespace
