// Administration end to end, offscreen: the program's main window and settings dialog
// made as the program makes them, the server started by the window's first show, the
// dialogs driven by clicks and keys, and FTP clients on loopback that log in with what
// the dialogs wrote. Also the sessions of clients logged in while their accounts change.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "controls/DirectoryEdit.h"
#include "controls/ExSpeedButton.h"
#include "controls/ExSpinEdit.h"
#include "engine/WSocket.h"
#include "server/Accounts.h"
#include "server/AdditionalDirsF.h"
#include "server/FTPServerMainF.h"
#include "server/FieldUtils.h"
#include "server/InstallFormF.h"
#include "server/LogsFormF.h"
#include "server/SetupFormF.h"
#include "server/UsersFormF.h"
#include "tests/server/DialogTestSupport.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/ui/UiTestSupport.h"
#include "toolbars/ComCtlX.h"
#include "toolbars/DockBars.h"
#include "toolbars/PageControlX.h"
#include "ui/ComCtrls.h"
#include "ui/StdCtrls.h"

namespace {

using dialog_test::Click;
using dialog_test::ClickRow;
using dialog_test::TScriptedDialogsScope;
using dialog_test::Type;

const std::string S(1, kRecordSeparator);

std::string UserLine(const std::string& login, const std::string& password, const std::string& home,
                     const std::string& rights) {
    return login + S + ScramblePassword(password) + S + S + S + S + S + home + S + rights + S + "11111111111" + S +
           "False\r\n";
}

// An FTP client on the loopback port: the control connection read as replies, and
// transfers over passive data connections.
class TFtpClient {
public:
    explicit TFtpClient(const std::string& port) {
        m_control.SetAddr("127.0.0.1");
        m_control.SetPort(port);
        m_control.OnDataAvailable = [this](TObject*, win::WORD) { Take(m_control, m_received); };
        m_control.Connect();
        m_banner = Reply();
    }

    // The next reply; of a reply of several lines, its last.
    std::string Reply() {
        for (;;) {
            if (!PumpUntil([this] { return m_received.find("\r\n") != std::string::npos; }, 10000)) return "<none>";
            const std::size_t end = m_received.find("\r\n");
            const std::string line = m_received.substr(0, end);
            m_received.erase(0, end + 2);
            if (line.size() >= 4 && line[3] == ' ') return line;
        }
    }

    std::string Ask(const std::string& command) {
        m_control.SendText(command + "\r\n");
        return Reply();
    }

    std::string Login(const std::string& user, const std::string& password) {
        Ask("USER " + user);
        return Ask("PASS " + password);
    }

    // A command with a passive data connection (LIST, RETR); Data gets what came. The
    // reply is the last one: the transfer's end, or the refusal.
    std::string Transfer(const std::string& command, std::string& Data) {
        const std::string pasv = Ask("PASV");
        unsigned f[6] = {};
        if (std::sscanf(pasv.c_str(), "227 Entering Passive Mode (%u,%u,%u,%u,%u,%u)", &f[0], &f[1], &f[2], &f[3],
                        &f[4], &f[5]) != 6)
            return pasv;
        TWSocket data(nullptr);
        bool closed = false;
        Data.clear();
        data.OnDataAvailable = [&](TObject*, win::WORD) { Take(data, Data); };
        data.OnSessionClosed = [&](TObject*, win::WORD) {
            Take(data, Data);
            closed = true;
        };
        data.SetAddr("127.0.0.1");
        data.SetPort(std::to_string(f[4] * 256 + f[5]));
        data.Connect();
        if (!PumpUntil([&] { return data.State() == wsConnected; }, 10000)) return "<no data connection>";
        const std::string first = Ask(command);
        if (first.rfind("150", 0) != 0) return first;
        PumpUntil([&] { return closed; }, 10000);
        return Reply();
    }

private:
    static void Take(TWSocket& socket, std::string& into) {
        char buffer[4096];
        int got;
        while ((got = socket.Receive(buffer, sizeof buffer)) > 0) into.append(buffer, static_cast<std::size_t>(got));
    }
    TWSocket m_control{nullptr};
    std::string m_received;
    std::string m_banner;
};

// The program's two windows over a fresh program folder, started as the program starts.
class Administration : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.Made());
        for (const char* sub : {"ann", "bob", "carl", "music", "Users"})
            std::filesystem::create_directories(m_folder.Posix(sub));
        for (const char* sub : {"ann", "bob", "carl", "music"})
            m_folder.WriteFile(std::string(sub) + "/" + sub + ".txt", std::string("file of ") + sub);
        // The system picks the port; Start() asks the server which it took.
        m_folder.WriteFile("vantor.ini", "[Setup]\r\nInstalled=1\r\n[StartUp]\r\niPort=0\r\n");
    }

    void TearDown() override {
        delete m_main;
        delete SetupForm;
        SetupForm = nullptr;
    }

    void Start() {
        EnsureApplication();
        m_main = new TFtpServerForm(nullptr);
        SetupForm = new TSetupForm(nullptr);
        m_main->Show();
        ASSERT_TRUE(PumpUntil([this] { return m_main->FtpServer1->IsListening(); }));
        m_port = m_main->FtpServer1->ServSocket()->LocalPortText();
    }

    std::string Win(const char* name) const { return m_folder.Windows(name); }

    // Opens the settings dialog from the main window's "Options", runs Script in it and
    // closes it with the toolbar's button. The scripts of the dialogs it opens are queued
    // already: the settings dialog comes first.
    void InSettings(const std::function<void(TSetupForm&)>& Script) {
        m_dialogs->Scripts.push_front([Script](TCustomForm& form) {
            auto& setup = static_cast<TSetupForm&>(form);
            Script(setup);
            Click(setup.ExSpeedButton4);
        });
        Click(m_main->SetupBtn);
    }

    int Row(TSetupForm& setup, const std::string& login) {
        for (int i = 0; i < setup.ListView1->Items()->Count(); ++i)
            if (setup.ListView1->Items()->Item(i)->Caption() == login) return i;
        return -1;
    }

    testing_support::TempFolder m_folder;
    testing_support::ScopedEnvironment m_home{"VANTOR_HOME", m_folder.Posix()};
    testing_support::ScopedEnvironment m_config{"XDG_CONFIG_HOME", m_folder.Posix("config")};
    testing_support::ScopedEnvironment m_runtime{"XDG_RUNTIME_DIR", m_folder.Posix()};
    TScriptedDialogsScope m_dialogs;
    TFtpServerForm* m_main = nullptr;
    std::string m_port;
};

TEST_F(Administration, AUserAddedEditedAndRemovedThroughTheDialogs) {
    Start();
    // Add: login, password, home, rights to read elsewhere, a virtual folder.
    m_dialogs->Scripts.push_back([this](TCustomForm& form) {
        auto& user = static_cast<TUsersForm&>(form);
        Type(user.EditX1, "alice");
        Type(user.Edit1, "pw1");
        Type(user.sDir, Win("ann"));
        Click(user.CheckBox6);  // directories elsewhere: read
        Click(user.CheckBox8);  // files elsewhere: read
        Click(user.Button1);    // "Additional..."
        Click(user.OkBtn);
    });
    m_dialogs->Scripts.push_back([this](TCustomForm& form) {
        auto& dirs = static_cast<TAdditionalDirs&>(form);
        Click(dirs.AddBtn);
        Type(dirs.Edit1, "tunes");
        Type(dirs.DirectoryEdit1, Win("music"));
        Click(dirs.Button1);
        Click(dirs.CloseBtn);
    });
    InSettings([](TSetupForm& setup) { Click(setup.ExSpeedButton1); });
    ASSERT_EQ(SetupForm->UserList()->Count(), 1);
    EXPECT_EQ(SetupForm->UserList()->Strings(0), "alice" + S + ScramblePassword("pw1") + S + S + S + S + S +
                                                     Win("ann") + S + "rwxr--rwr-" + S + "00000000000" + S + "False");
    EXPECT_EQ(m_folder.ReadFile("Users/alice.dir"), Win("music") + S + "rwxrw" + S + "tunes\r\n");

    std::string data;
    {
        TFtpClient client(m_port);
        ASSERT_EQ(client.Login("alice", "pw1"), "230 User alice logged in.");
        EXPECT_EQ(client.Transfer("LIST", data).substr(0, 3), "226");
        EXPECT_NE(data.find("<tunes>->" + Win("music")), std::string::npos) << data;
        EXPECT_EQ(client.Ask("CWD <tunes>").substr(0, 3), "250");
        EXPECT_EQ(client.Transfer("RETR music.txt", data).substr(0, 3), "226");
        EXPECT_EQ(data, "file of music");
    }

    // Edit by a double click on the row: no more reading files elsewhere.
    m_dialogs->Scripts.push_back([](TCustomForm& form) {
        auto& user = static_cast<TUsersForm&>(form);
        EXPECT_EQ(user.EditX1->Text(), "alice");
        EXPECT_EQ(user.Edit1->Text(), "pw1");
        EXPECT_TRUE(user.CheckBox8->Checked());
        Click(user.CheckBox8);
        Click(user.OkBtn);
    });
    InSettings([this](TSetupForm& setup) { ClickRow(setup.ListView1, Row(setup, "alice"), true); });
    EXPECT_EQ(RecordField(SetupForm->UserList()->Strings(0), ufRights), "rwxr--rw--");
    {
        TFtpClient client(m_port);
        ASSERT_EQ(client.Login("alice", "pw1"), "230 User alice logged in.");
        EXPECT_EQ(client.Ask("CWD <tunes>").substr(0, 3), "250");
        EXPECT_EQ(client.Transfer("RETR music.txt", data), "500 RETR: Permission denied.");
    }

    // Remove, after the confirmation.
    m_dialogs->Answers = {IDYES};
    InSettings([this](TSetupForm& setup) {
        ClickRow(setup.ListView1, Row(setup, "alice"));
        Click(setup.ExSpeedButton7);
    });
    EXPECT_EQ(m_dialogs->Texts.back(), "Delete this user: alice?");
    EXPECT_EQ(SetupForm->UserList()->Count(), 0);
    EXPECT_EQ(m_folder.ReadFile("Users.dat"), "");
    TFtpClient client(m_port);
    EXPECT_EQ(client.Login("alice", "pw1").substr(0, 3), "530");
    // Its virtual folders went with it: a new account of that login starts without them.
    EXPECT_FALSE(std::filesystem::exists(m_folder.Posix("Users/alice.dir")));
    m_dialogs->Scripts.push_back([this](TCustomForm& form) {
        auto& user = static_cast<TUsersForm&>(form);
        Type(user.EditX1, "alice");
        Type(user.Edit1, "pw2");
        Type(user.sDir, Win("ann"));
        Click(user.CheckBox6);
        Click(user.OkBtn);
    });
    InSettings([](TSetupForm& setup) { Click(setup.ExSpeedButton1); });
    ASSERT_EQ(client.Login("alice", "pw2"), "230 User alice logged in.");
    EXPECT_EQ(client.Transfer("LIST", data).substr(0, 3), "226");
    EXPECT_EQ(data.find("tunes"), std::string::npos) << data;
    EXPECT_EQ(client.Ask("CWD <tunes>").substr(0, 3), "501");
}

// The first start with anonymous logins allowed: the wizard's account serves the root
// folder as "/", for reading only.
TEST_F(Administration, TheWizardsAnonymousSiteServesItsRootFolderForReading) {
    m_folder.WriteFile("vantor.ini", "[StartUp]\r\niPort=0\r\n");
    // The wizard takes no 0: it is given a port.
    const std::string port = testing_support::FreeLoopbackPort();
    m_dialogs->Scripts.push_back([this, port](TCustomForm& form) {
        auto& wizard = static_cast<TInstallForm&>(form);
        wizard.DirectoryEdit1->SetText(Win("music"));
        wizard.ExSpinEdit1->SetValue(std::stod(port));
        Click(wizard.NextBtn);
        Click(wizard.FinishBtn);
    });
    Start();
    EXPECT_EQ(m_port, port);
    TFtpClient client(m_port);
    ASSERT_EQ(client.Login("anonymous", "guest@example.com").substr(0, 3), "230");
    EXPECT_EQ(client.Ask("PWD"), "257 \"/\" is current directory.");
    std::string data;
    EXPECT_EQ(client.Transfer("LIST", data).substr(0, 3), "226");
    EXPECT_NE(data.find("music.txt"), std::string::npos) << data;
    EXPECT_EQ(client.Transfer("RETR music.txt", data).substr(0, 3), "226");
    EXPECT_EQ(data, "file of music");
    EXPECT_EQ(client.Ask("MKD new").substr(0, 3), "550");
    EXPECT_EQ(client.Ask("CWD /..").substr(0, 3), "250");
    EXPECT_EQ(client.Ask("PWD"), "257 \"/\" is current directory.");
    EXPECT_EQ(client.Ask("SITE HELP"), "501 Permission denied");
}

// The server serves by the options that the settings dialog gives it as it closes: a box
// changed in the open dialog changes nothing until then.
TEST_F(Administration, AnonymousLoginsFollowTheOptionsOnceTheDialogCloses) {
    m_folder.WriteFile("Users.dat", UserLine("anonymous", "", Win("music"), "r-----r---"));
    Start();
    const auto login = [this](const std::string& password) {
        TFtpClient guest(m_port);
        return guest.Login("anonymous", password).substr(0, 3);
    };
    InSettings([&](TSetupForm& setup) {
        setup.PageControlX1->SetActivePage(setup.TabSheetX4);
        Click(setup.CheckBox1);  // "Allow anonymous logins" off
        EXPECT_FALSE(setup.CheckBox1->Checked());
        EXPECT_EQ(login("guest@example.com"), "230") << "while the dialog is open";
    });
    EXPECT_EQ(login("guest@example.com"), "530");
    InSettings([&](TSetupForm& setup) {
        Click(setup.CheckBox1);
        Click(setup.RadioButton2);  // "Allow empty password..."
        EXPECT_EQ(login("no-address"), "530") << "while the dialog is open";
    });
    EXPECT_EQ(login("no-address"), "230");
}

TEST_F(Administration, ALoggedInSessionKeepsItsOwnAccountWhenLinesMove) {
    m_folder.WriteFile("Users.dat", UserLine("ann", "a", Win("ann"), "rwx---rw--") +
                                        UserLine("bob", "b", Win("bob"), "rwxr--rwr-") +
                                        UserLine("carl", "c", Win("carl"), "rwx---rw--"));
    m_folder.WriteFile("Users/bob.dir", Win("music") + S + "rwxrw" + S + "tunes\r\n");
    Start();
    TFtpClient bob(m_port);
    ASSERT_EQ(bob.Login("bob", "b"), "230 User bob logged in.");
    // ann's line goes: bob's account moves up to where carl's index was.
    m_dialogs->Answers = {IDYES};
    InSettings([this](TSetupForm& setup) {
        ClickRow(setup.ListView1, Row(setup, "ann"));
        Click(setup.ExSpeedButton7);
    });
    ASSERT_EQ(SetupForm->UserList()->Count(), 2);
    std::string data;
    EXPECT_EQ(bob.Transfer("RETR bob.txt", data).substr(0, 3), "226");
    EXPECT_EQ(data, "file of bob");
    EXPECT_EQ(bob.Transfer("RETR " + Win("carl") + "\\carl.txt", data), "500 RETR: Permission denied.");
    EXPECT_EQ(bob.Ask("CWD <tunes>").substr(0, 3), "250");
    EXPECT_EQ(bob.Ask("CWD " + Win("bob")).substr(0, 3), "250");
    // The current users show who is logged in, not whoever now has that line.
    ASSERT_EQ(m_main->ListView1->Items()->Count(), 1);
    m_main->RefreshCurrentUsers();
    EXPECT_EQ(m_main->ListView1->Items()->Item(0)->Caption(), "bob");

    // bob's own account goes: his session gets nothing more.
    m_dialogs->Answers = {IDYES};
    InSettings([this](TSetupForm& setup) {
        ClickRow(setup.ListView1, Row(setup, "bob"));
        Click(setup.ExSpeedButton7);
    });
    EXPECT_EQ(bob.Transfer("RETR bob.txt", data), "500 RETR: Permission denied.");
    EXPECT_EQ(bob.Ask("CWD <tunes>").substr(0, 3), "501");
    EXPECT_EQ(bob.Ask("SITE HELP"), "501 Permission denied");
}

// A download is never sent without its record: while "Complete.log" cannot take one, the
// download is refused before anything moves. The count file is written off the loop,
// after the fact: once a write of it failed (the log says so), downloads are refused
// until a write succeeds, as their counts could not be kept.
TEST_F(Administration, ADownloadIsRefusedWhileItsRecordCannotBeWritten) {
    m_folder.WriteFile("Users.dat", UserLine("ann", "a", Win("ann"), "rwx---rw--"));
    // Folders take the names the logs are written under.
    std::filesystem::create_directory(m_folder.Posix("Complete.log"));
    std::filesystem::create_directory(m_folder.Posix("FileCount.log.tmp"));
    Start();
    TFtpClient ann(m_port);
    ASSERT_EQ(ann.Login("ann", "a"), "230 User ann logged in.");
    const auto reports = [this] {
        int count = 0;
        for (int i = 0; i < m_main->ActivityLog().Count(); ++i)
            if (m_main->ActivityLog().Line(i).find("The transfer log could not be written: ") != std::string::npos)
                ++count;
        return count;
    };
    std::string data;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ann.Transfer("RETR ann.txt", data), "501 Cannot RETR. The transfer log cannot be written");
        EXPECT_EQ(data, "");
    }
    // Said once, not with every refusal; nothing was counted.
    EXPECT_EQ(reports(), 1);
    EXPECT_EQ(m_main->FileCountList().Counts().Count(), 0);
    std::filesystem::remove(m_folder.Posix("Complete.log"));
    EXPECT_EQ(ann.Transfer("RETR ann.txt", data).substr(0, 3), "226");
    EXPECT_EQ(data, "file of ann");
    // The counts go to disk off the loop, and their failure comes from there, once; the
    // downloads wait for a write that succeeds.
    m_main->FileCountList().Flush();
    EXPECT_TRUE(PumpUntil([&] { return reports() == 2; }, 10000));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(ann.Transfer("RETR ann.txt", data), "501 Cannot RETR. The transfer log cannot be written");
    m_main->FileCountList().Flush();
    EXPECT_EQ(ann.Ask("NOOP").substr(0, 3), "200");
    EXPECT_EQ(reports(), 2);
    // Writable again, a write succeeds and the logs go on with every download counted.
    std::filesystem::remove(m_folder.Posix("FileCount.log.tmp"));
    m_main->FileCountList().Flush();
    for (int i = 0; i < 2; ++i) ASSERT_EQ(ann.Transfer("RETR ann.txt", data).substr(0, 3), "226");
    m_main->FileCountList().Flush();
    EXPECT_EQ(Trim(m_folder.ReadFile("FileCount.log")), Win("ann") + "\\ann.txt|3|0");
    const std::string complete = m_folder.ReadFile("Complete.log");
    const std::string record = "Sent     " + Win("ann") + "\\ann.txt\r\n";
    int records = 0;
    for (std::size_t at = complete.find(record); at != std::string::npos; at = complete.find(record, at + 1)) ++records;
    EXPECT_EQ(records, 3) << complete;
    std::filesystem::create_directory(m_folder.Posix("FileCount.log.tmp"));
    ASSERT_EQ(ann.Transfer("RETR ann.txt", data).substr(0, 3), "226");
    m_main->FileCountList().Flush();
    EXPECT_TRUE(PumpUntil([&] { return reports() == 3; }, 10000)) << "a new failure is told again";
    EXPECT_EQ(ann.Transfer("RETR ann.txt", data), "501 Cannot RETR. The transfer log cannot be written");
}

TEST_F(Administration, TheLogViewerShowsNamesWithSeparatorsAsTheyAre) {
    m_folder.WriteFile("Users.dat", UserLine("ann", "a", Win("ann"), "rwx---rw--"));
    m_folder.WriteFile("ann/evil", "plain");
    m_folder.WriteFile("ann/evil|424242|31337", "forged");
    Start();
    {
        TFtpClient ann(m_port);
        ASSERT_EQ(ann.Login("ann", "a"), "230 User ann logged in.");
        std::string data;
        ASSERT_EQ(ann.Transfer("RETR evil|424242|31337", data).substr(0, 3), "226");
        EXPECT_EQ(data, "forged");
        ASSERT_EQ(ann.Transfer("RETR evil", data).substr(0, 3), "226");
    }
    m_dialogs->Scripts.push_back([this](TCustomForm& form) {
        auto& logs = static_cast<TLogsForm&>(form);
        ASSERT_EQ(logs.ListView1->Items()->Count(), 2);
        const struct {
            std::string caption, sent, received;
        } rows[] = {{Win("ann") + "\\evil|424242|31337", "1", "0"}, {Win("ann") + "\\evil", "1", "0"}};
        for (int i = 0; i < 2; ++i) {
            const TListItem* item = logs.ListView1->Items()->Item(i);
            EXPECT_EQ(item->Caption(), rows[i].caption);
            EXPECT_EQ(item->SubItems()->Strings(0), rows[i].sent);
            EXPECT_EQ(item->SubItems()->Strings(1), rows[i].received);
        }
        TRect tab;
        ASSERT_TRUE(TabCtrl_GetItemRect(logs.PageControlX1, 1, tab));
        ClickWidget(logs.PageControlX1, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
        ASSERT_EQ(logs.RichEdit1->Lines()->Count(), 2);
        const std::string first = logs.RichEdit1->Lines()->Strings(0);
        EXPECT_EQ(first.substr(first.size() - 17), "evil|424242|31337") << first;
        Click(logs.CloseBtn);
    });
    Click(m_main->LogsBtn);
}

TEST_F(Administration, TheLogViewerClearsBothLogs) {
    m_folder.WriteFile("Users.dat", UserLine("ann", "a", Win("ann"), "rwx---rw--"));
    Start();
    {
        TFtpClient ann(m_port);
        ASSERT_EQ(ann.Login("ann", "a"), "230 User ann logged in.");
        std::string data;
        ASSERT_EQ(ann.Transfer("RETR ann.txt", data).substr(0, 3), "226");
    }
    ASSERT_TRUE(std::filesystem::exists(m_folder.Posix("Complete.log")));
    ASSERT_EQ(m_main->FileCountList().Counts().Count(), 1);
    m_dialogs->Answers = {IDYES, IDYES};
    m_dialogs->Scripts.push_back([](TCustomForm& form) {
        auto& logs = static_cast<TLogsForm&>(form);
        ASSERT_EQ(logs.ListView1->Items()->Count(), 1);
        EXPECT_EQ(logs.ListView1->Items()->Item(0)->SubItems()->Strings(0), "1");
        Click(logs.Button1);
        TRect tab;
        ASSERT_TRUE(TabCtrl_GetItemRect(logs.PageControlX1, 1, tab));
        ClickWidget(logs.PageControlX1, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
        EXPECT_EQ(logs.PageControlX1->ActivePage(), logs.TabSheetX2);
        EXPECT_EQ(logs.RichEdit1->Lines()->Count(), 1);
        Click(logs.Button2);
        Click(logs.CloseBtn);
    });
    Click(m_main->LogsBtn);
    EXPECT_EQ(m_dialogs->Texts, (std::vector<std::string>{"Clear all \"Count-log\"?", "Clear all \"details-log\"?"}));
    EXPECT_EQ(m_main->FileCountList().Counts().Count(), 0);
    EXPECT_FALSE(std::filesystem::exists(m_folder.Posix("Complete.log")));
    EXPECT_FALSE(std::filesystem::exists(m_folder.Posix("FileCount.log")));
    // The next access starts its file's counter again at one line.
    TFtpClient ann(m_port);
    ASSERT_EQ(ann.Login("ann", "a"), "230 User ann logged in.");
    std::string data;
    ASSERT_EQ(ann.Transfer("RETR ann.txt", data).substr(0, 3), "226");
    m_main->FileCountList().Flush();
    EXPECT_EQ(m_folder.ReadFile("FileCount.log"), Win("ann") + "\\ann.txt|1|0\r\n");
}

}  // namespace
