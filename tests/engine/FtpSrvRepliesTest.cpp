// The paths that replies and listings name: a client whose home is shown as its root
// sees them below its root (its granted folders as "/<alias>") and never the folders
// above it, the others see them as they stand; shortcuts that cannot be followed, listed
// as the plain files they are; and replies that stay one line whatever text they carry.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/FtpSrv.h"
#include "platform/PathRules.h"
#include "tests/engine/FtpTestClient.h"
#include "tests/support/LnkWriter.h"
#include "tests/support/TempFolder.h"

using engine_testing::DataClient;
using engine_testing::TestClient;
using testing_support::TempFolder;
using testing_support::WriteLnk;

namespace {

class ShownPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Made());
        std::filesystem::create_directory(folder.Posix("home"));
        std::filesystem::create_directory(folder.Posix("home/docs"));
        server.SetPort("0");
        server.OnAuthenticate = [this](TObject*, TFtpCtrlSocket* client, const std::string&, const std::string&,
                                       bool&) {
            client->SetHomeFolder(home);
            client->SetHomeAsRoot(homeAsRoot);
            client->SetGrantedFolders(granted);
        };
        server.StartListening();
    }

    // The reply to a transfer command, and what came on its data connection.
    std::pair<std::string, std::string> Transfer(TestClient& client, const std::string& command,
                                                 const std::string& upload = "") {
        DataClient data(client);
        EXPECT_TRUE(data.Connect());
        const std::string started = client.Ask(command);
        if (started.compare(0, 4, "150 ") != 0) return {started, ""};
        if (!upload.empty()) {
            data.Socket().SendText(upload);
            data.Socket().Close();
        }
        const std::string reply = client.Line();
        if (upload.empty()) {
            EXPECT_TRUE(data.WaitClosed());
        }
        return {reply, data.Received()};
    }

    TempFolder folder;
    const std::string home = folder.Windows("home");
    bool homeAsRoot = false;
    std::vector<TGrantedFolder> granted;
    TFtpServer server{nullptr};
};

// Every descriptor number the process may still use taken, as in a process that has run
// out of them: the next socket or file fails.
class NoDescriptorLeft {
public:
    NoDescriptorLeft() {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        const int lowestFree = ::open("/dev/null", O_RDONLY);
        ::close(lowestFree);
        struct rlimit lowered = m_saved;
        lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~NoDescriptorLeft() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }

private:
    struct rlimit m_saved {};
};

TEST_F(ShownPathsTest, RepliesNamePathsAsTheClientSeesThem) {
    const std::string real = home + "\\";
    struct Case {
        std::string command, asRoot, plain;
    };
    const std::vector<Case> cases = {
        {"MKD new", "257 '/new': directory created.", "257 '" + real + "new': directory created."},
        {"MKD new", "550 '/new': file or directory already exists.",
         "550 '" + real + "new': file or directory already exists."},
        {"RMD new", "250 '/new': directory removed.", "250 '" + real + "new': directory removed."},
        {"RMD new", "550 '/new': no such directory.", "550 '" + real + "new': no such directory."},
        {"SIZE f.txt", "213 5", "213 5"},
        {"SIZE none", "550 Command failed: Cannot open file /none.",
         "550 Command failed: Cannot open file " + real + "none."},
        {"DELE none", "550 '/none': no such file or directory.", "550 '" + real + "none': no such file or directory."},
        {"RNFR none", "550 '/none': no such file or directory.", "550 '" + real + "none': no such file or directory."},
        {"RNFR f.txt", "350 File exists, ready for destination name.", "350 File exists, ready for destination name."},
        {"RNTO f.txt", "553 '/f.txt': file already exists.", "553 '" + real + "f.txt': file already exists."},
        {"RNTO g.txt", "550 '': no such file or directory.", "550 '': no such file or directory."},
        {"RNFR f.txt", "350 File exists, ready for destination name.", "350 File exists, ready for destination name."},
        {"RNTO docs/g.txt", "250 File '/f.txt' renamed to '/docs/g.txt'.",
         "250 File '" + real + "f.txt' renamed to '" + real + "docs\\g.txt'."},
        {"CWD docs", "250 CWD command successful. \"/docs/\" is current directory.",
         "250 CWD command successful. \"" + win::ForwardSlashes(real) + "docs/\" is current directory."},
        {"DELE g.txt", "250 File '/docs/g.txt' deleted.", "250 File '" + real + "docs\\g.txt' deleted."},
        // A path in none of the account's folders is refused before anything is looked at.
        {"DELE /docs/g.txt", "550 '/docs/g.txt': no such file or directory.",
         "501 Cannot accept path outside home folder"},
        {"RETR loop.lnk", "501 Cannot RETR. Shortcut loop at /docs/loop.lnk",
         "501 Cannot RETR. Shortcut loop at " + real + "docs\\loop.lnk"},
    };
    for (const bool asRoot : {true, false}) {
        SCOPED_TRACE(asRoot ? "home shown as root" : "home as it stands");
        homeAsRoot = asRoot;
        folder.WriteFile("home/f.txt", "12345");
        WriteLnk(folder.Posix("home/docs/loop.lnk"), real + "docs\\loop.lnk");
        TestClient client(server);
        client.LogIn();
        for (const Case& c : cases) EXPECT_EQ(client.Ask(c.command), asRoot ? c.asRoot : c.plain) << c.command;

        const std::string shownNothere = asRoot ? "/docs/nothere" : real + "docs\\nothere";
        EXPECT_EQ(Transfer(client, "LIST nothere"),
                  std::make_pair(std::string("226 File sent ok"), shownNothere + " not found\r\n"));
        EXPECT_EQ(Transfer(client, "NLST none*").second, (asRoot ? "/docs/none*" : real + "docs\\none*") +
                                                             " not found\r\n");
        EXPECT_EQ(Transfer(client, "RETR nothere").first, "501 Cannot RETR. Cannot open file " + shownNothere);
        EXPECT_EQ(Transfer(client, "STOR gone/up.bin", "data").first,
                  "426 Connection closed; Cannot create file " +
                      (asRoot ? std::string("/docs/gone/up.bin") : real + "docs\\gone\\up.bin") + ".");
        std::filesystem::remove(folder.Posix("home/docs/loop.lnk"));
    }
}

// A granted folder (a virtual folder of the host) is shown to a client whose home is its
// root by the name it may use, "/<alias>", in every reply inside it; its parent is the root.
TEST_F(ShownPathsTest, AGrantedFolderIsNamedAsTheClientSeesIt) {
    std::filesystem::create_directories(folder.Posix("pub/sub"));
    folder.WriteFile("pub/sub/p.txt", "pub");
    const std::string pub = folder.Windows("pub");
    granted = {{pub, "pub"}};
    const std::vector<std::pair<std::string, std::string>> dialogue = {
        {"CWD <pub>", "250 CWD command successful. \"/<pub>/\" is current directory."},
        {"PWD", "257 \"/<pub>/\" is current directory."},
        {"CWD sub", "250 CWD command successful. \"/<pub>/sub/\" is current directory."},
        {"XPWD", "257 \"/<pub>/sub/\" is current directory."},
        {"SIZE p.txt", "213 3"},
        {"SIZE none", "550 Command failed: Cannot open file /<pub>/sub/none."},
        {"DELE none", "550 '/<pub>/sub/none': no such file or directory."},
        {"MKD /<pub>/new", "257 '/<pub>/new': directory created."},
        {"RMD /<pub>/new", "250 '/<pub>/new': directory removed."},
        {"CDUP", "250 CWD command successful. \"/<pub>/\" is current directory."},
        {"CDUP", "250 CWD command successful. \"/\" is current directory."},
        {"CDUP", "250 CWD command successful. \"/\" is current directory."},
        {"CWD /<pub>/sub", "250 CWD command successful. \"/<pub>/sub/\" is current directory."},
        {"SIZE /<pub>/sub/p.txt", "213 3"},
        {"CWD ../..", "501 CWD failed. Cannot accept relative path using dot notation"},
        // A folder is entered only where it opens.
        {"CWD /<nothere>", "501 CWD failed. '/<nothere>/': The system cannot find the file specified"},
    };
    homeAsRoot = true;
    TestClient client(server);
    client.LogIn();
    for (const auto& [command, reply] : dialogue) EXPECT_EQ(client.Ask(command), reply) << command;
    client.Ask("CWD /<pub>/sub");
    EXPECT_EQ(Transfer(client, "RETR p.txt"), std::make_pair(std::string("226 File sent ok"), std::string("pub")));
    EXPECT_EQ(Transfer(client, "RETR nothere").first, "501 Cannot RETR. Cannot open file /<pub>/sub/nothere");
    EXPECT_EQ(Transfer(client, "LIST nothere").second, "/<pub>/sub/nothere not found\r\n");
    EXPECT_EQ(Transfer(client, "NLST /<pub>/sub").second, ".\r\n..\r\np.txt\r\n");

    // The others are shown where the folder lies, as before.
    homeAsRoot = false;
    TestClient plain(server);
    plain.LogIn();
    EXPECT_EQ(plain.Ask("CWD " + pub), "250 CWD command successful. \"" + win::ForwardSlashes(pub) + "/\" is current directory.");
    EXPECT_EQ(plain.Ask("SIZE none"), "550 Command failed: Cannot open file " + pub + "\\none.");
}

// A text that holds line breaks (a system message, a host's answer, the banner) still goes
// out as one reply line, and the next reply is the next line.
TEST_F(ShownPathsTest, EveryReplyIsOneLine) {
    server.SetBanner("220 Welcome\r\n227 Entering Passive Mode (10,6,6,6,4,1).");
    server.OnClientCommand = [](TObject*, TFtpCtrlSocket*, std::string& keyword, std::string&, std::string& answer) {
        if (keyword == "HOST") answer = "200 first\r\n150 second\n226 third";
    };
    TestClient client(server);
    EXPECT_EQ(client.Line(), "220 Welcome 227 Entering Passive Mode (10,6,6,6,4,1).");
    client.Ask("USER u");
    client.Ask("PASS p");
    EXPECT_EQ(client.Ask("HOST"), "200 first 150 second 226 third");
    std::string pasv;
    {
        NoDescriptorLeft full;
        pasv = client.Ask("PASV");
    }
    EXPECT_EQ(pasv, "500 PASV exception: 'Error 10024 in function socket Too many open files'.");
    EXPECT_EQ(client.Ask("NOOP"), "200 Ok. Parameter was ''.");
    EXPECT_EQ(client.Pending(), "");
}

// A shortcut that cannot be followed must not deny the listing of its folder, nor tell
// where it would lead: it is one line of a plain file with its own size and date.
TEST_F(ShownPathsTest, ShortcutsThatCannotBeFollowedAreListedAsPlainFiles) {
    folder.WriteFile("secret.txt", "secret");
    folder.WriteFile("home/own.txt", "own");
    folder.WriteFile("home/damaged.lnk", "plain text, no shortcut");
    WriteLnk(folder.Posix("home/out.lnk"), folder.Windows("secret.txt"));
    WriteLnk(folder.Posix("home/outdir.lnk"), folder.Windows());
    WriteLnk(folder.Posix("home/loop.lnk"), home + "\\loop.lnk");
    WriteLnk(folder.Posix("home/own.lnk"), home + "\\own.txt");
    WriteLnk(folder.Posix("home/docs.lnk"), home + "\\docs");
    std::filesystem::create_directory(folder.Posix("home/folder.lnk"));
    std::string chain = home + "\\own.txt";
    for (int step = 0; step < 20; ++step) {
        const std::string link = "chain" + std::to_string(step) + ".lnk";
        WriteLnk(folder.Posix("home/" + link), chain);
        chain = home + "\\" + link;
    }

    // The host's rights: nothing outside the home folder.
    bool refuseOutside = false;
    server.OnClientConnect = [&](TObject*, TFtpCtrlSocket* client, win::WORD) {
        client->OnReachShortcutTarget = [&](TObject*, const std::string& target, bool& allowed) {
            allowed = !refuseOutside || target.compare(0, home.size() + 1, home + "\\") == 0;
        };
    };
    // Each listed entry as "permissions|size|shown name", by its name.
    auto listed = [&](bool asRoot) {
        homeAsRoot = asRoot;
        TestClient client(server);
        client.LogIn();
        const auto [reply, listing] = Transfer(client, "LIST");
        EXPECT_EQ(reply, "226 File sent ok");
        std::map<std::string, std::string> entries;
        std::size_t start = 0;
        for (std::size_t end; (end = listing.find("\r\n", start)) != std::string::npos; start = end + 2) {
            const std::string line = listing.substr(start, end - start);
            const std::string name = line.substr(54);
            entries[name.substr(0, name.find("->"))] = line.substr(0, 10) + "|" + Trim(line.substr(29, 11)) + "|" + name;
        }
        return entries;
    };
    auto size = [&](const std::string& name) { return std::to_string(std::filesystem::file_size(folder.Posix(name))); };
    const struct {
        const char* label;
        bool asRoot, refuseOutside;
    } modes[] = {{"home shown as root", true, false},
                 {"home as it stands", false, false},
                 {"home as it stands, nothing outside it in reach", false, true}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.label);
        const bool asRoot = mode.asRoot;
        const bool outOfReach = asRoot || mode.refuseOutside;
        refuseOutside = mode.refuseOutside;
        std::map<std::string, std::string> entries = listed(asRoot);
        const std::string shownHome = asRoot ? "/" : home + "\\";
        EXPECT_EQ(entries["damaged.lnk"], "-rw-rw-rw-|23|damaged.lnk");
        EXPECT_EQ(entries["loop.lnk"], "-rw-rw-rw-|" + size("home/loop.lnk") + "|loop.lnk");
        EXPECT_EQ(entries["chain19.lnk"], "-rw-rw-rw-|" + size("home/chain19.lnk") + "|chain19.lnk");
        EXPECT_EQ(entries["folder.lnk"].substr(0, 11), "drw-rw-rw-|");
        EXPECT_EQ(entries["folder.lnk"].substr(entries["folder.lnk"].rfind('|')), "|folder.lnk");
        EXPECT_EQ(entries["own.lnk"], "-rw-rw-rw-|" + size("home/own.lnk") + "|own.lnk->" + shownHome + "own.txt");
        EXPECT_EQ(entries["docs.lnk"], "drw-rw-rw-|" + size("home/docs.lnk") + "|docs.lnk->" + shownHome + "docs");
        // Out of reach for the client confined to its home, or refused by the host.
        EXPECT_EQ(entries["out.lnk"], "-rw-rw-rw-|" + size("home/out.lnk") + "|out.lnk" +
                                          (outOfReach ? "" : "->" + folder.Windows("secret.txt")));
        EXPECT_EQ(entries["outdir.lnk"], (outOfReach ? "-" : "d") + std::string("rw-rw-rw-|") +
                                             size("home/outdir.lnk") + "|outdir.lnk" +
                                             (outOfReach ? "" : "->" + folder.Windows()));
        EXPECT_EQ(entries["own.txt"], "-rw-rw-rw-|3|own.txt");
    }
}

}  // namespace
