// The windows offscreen: the settings dialog reads and writes "vantor.ini" (a port out of
// range gives the default) and changes a password in "Users.dat"; the activity log keeps
// its cap and colours its lines; the archive component serves one command at a time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "archive/ZipArch.h"
#include "controls/DirectoryEdit.h"
#include "controls/ExSpinEdit.h"
#include "server/Accounts.h"
#include "server/FTPServerMainF.h"
#include "server/FieldUtils.h"
#include "server/SetupFormF.h"
#include "tests/support/TempFolder.h"
#include "toolbars/TRECode.h"
#include "ui/ComCtrls.h"
#include "ui/StdCtrls.h"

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
    m_folder.WriteFile("vantor.ini", "[Anonymous]\r\nEmailPassword=0\r\nAllow=0\r\n[StartUp]\r\niPort=2121\r\n");
    {
        TSetupForm form(nullptr);
        EXPECT_FALSE(form.RadioButton1->Checked());
        EXPECT_FALSE(form.RadioButton2->Checked()) << "neither button is checked";
        EXPECT_FALSE(form.CheckBox1->Checked());
        EXPECT_TRUE(form.CheckBox2->Checked());  // absent keys keep the stored form's values
        EXPECT_EQ(form.PortText(), "2121");
        EXPECT_EQ(form.DirectoryEdit1->Text(), "C:\\FTProot");
    }
    const std::string ini = m_folder.ReadFile("vantor.ini");
    for (const char* line : {"EmailPassword=0\r\n", "Allow=0\r\n", "iPort=2121\r\n", "Detailed=1\r\n",
                             "Accumulating=1\r\n", "ServiceTray=0\r\n", "Top Level=C:\\FTProot\r\n"})
        EXPECT_NE(ini.find(line), std::string::npos) << line << " in " << ini;
}

// The port field takes any digits and holds its range when it is left; a dialog closed
// before that still gives the server and the file a port inside the range.
TEST_F(ServerForms, APortTypedPastTheRangeIsTakenAtItsNearestBound) {
    const struct {
        const char* typed;
        const char* port;
    } cases[] = {{"70000", "65535"}, {"99999999999999", "65535"}, {"-3", "1"}, {"2121", "2121"}};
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

// A port outside 1-65535 is not clamped to the nearest bound: the server takes the
// default port and says so in the activity log.
TEST_F(ServerForms, APortOutsideTheRangeGivesTheDefaultPortAndALogLine) {
    struct Case {
        const char* setting;  // nullptr: no iPort line
        const char* port;
        bool warned;
    };
    const Case cases[] = {{"-5", "21", true},       {"99999999999", "21", true}, {"0", "21", true},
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
                log.Count() > 0 && log.Line(0).find("outside 1-65535: the default port 21 is used") != std::string::npos;
            EXPECT_EQ(warned, c.warned) << setting;
        }
        delete SetupForm;
        SetupForm = nullptr;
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

// The archive component is one for all clients: while one command works with it (here,
// as its archive is read), another command cannot take it, and says so.
TEST_F(ServerForms, TheArchiveComponentServesOneCommandAtATime) {
    const std::string sep(1, kRecordSeparator);
    m_folder.WriteFile("Users.dat", "alice" + sep + "x" + sep + sep + sep + sep + sep + m_folder.Windows() + sep +
                                        "rwxrwxrwrw" + sep + "11111111111" + sep + "False\r\n");
    m_folder.WriteFile("a.zip", "no archive");
    SetupForm = new TSetupForm(nullptr);
    {
        TFtpServerForm form(nullptr);
        TFtpCtrlSocket client(nullptr);
        client.SetUserName("alice");
        client.SetFtpState(ftpcReady);
        Sessions[0].UserIndex = 0;
        Sessions[0].Login = "alice";
        Sessions[0].Rights = "rwxrwxrwrw";
        Sessions[0].SiteRights = "11111111111";
        const std::string arguments = "FIL:" + m_folder.Windows("a.zip") + " DIR:" + m_folder.Windows() + " LST:";
        std::string inner, innerReply;
        form.Zipper->OnDirUpdate = [&](TObject*) {
            try {
                form.SiteZip(&client, arguments);
            } catch (const Exception& error) {
                inner = error.Message();
            }
            // The client is told the refusal as it stands.
            std::string keyword = "SITE", params = "ZIP " + arguments;
            form.HandleSiteCommand(&client, keyword, params, innerReply);
        };
        try {
            form.SiteUnzip(&client, arguments);
            ADD_FAILURE() << "no archive, no success";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), "501 Unable to fulfill the SITE UNZIP request! No valid zip entries found");
        }
        EXPECT_EQ(inner, "450 The archive component is busy; try again.");
        EXPECT_EQ(innerReply, "450 The archive component is busy; try again.");
        form.Zipper->OnDirUpdate = nullptr;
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

}  // namespace
