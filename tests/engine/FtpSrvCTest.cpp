/*
 * Tests the FTP control connection's path rules and its line reading. Most cases build an unowned
 * TFtpCtrlSocket, set its home, HomeAsRoot, granted folders and current folder, then compare what
 * ChangeDir, ClientFullPath, the Shown functions, BuildFullPath or ClientShortcutTarget give with
 * the expected text. A refusal is read by its Exception message. The CommandLines fixture connects
 * a loopback peer to a listener, pumps events until the accepted control socket is up, and
 * collects each command line it reports.
 */
#include "engine/FtpSrvC.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/LnkWriter.h"
#include "tests/support/LoopPump.h"
#include "tests/support/TempFolder.h"

using testing_support::PumpUntil;
using testing_support::TempFolder;
using testing_support::WriteLnk;

namespace {

// One ChangeDir case. ChangeFrom returns either the new current folder or the message of the
// refusal, so a single expected text covers both.
struct ChangeCase {
    std::string current;
    std::string dir;
    std::string expected;  // the new folder, or the refusal's text
};

// A client whose ChangeDir result (or refusal) is read back as one text.
std::string ChangeFrom(const std::string& current, const std::string& dir, bool homeAsRoot = false,
                       const std::string& home = "C:\\FTP") {
    TFtpCtrlSocket client(nullptr);
    client.SetHomeFolder(home);
    client.SetHomeAsRoot(homeAsRoot);
    client.SetCurrentFolder(current);
    // The catch also checks that the folder is unchanged, so every refused case proves that
    // ChangeDir leaves no partial change.
    try {
        client.ChangeDir(dir);
    } catch (const Exception& e) {
        EXPECT_EQ(client.CurrentFolder(), current) << "a refused change keeps the folder";
        return e.Message();
    }
    return client.CurrentFolder();
}

TEST(FtpCtrlSocketTest, ChangeDirFollowsThePathRules) {
    // From the root, ".." stays at C:\. A lone "." or ".." is accepted, but a dot step inside a
    // longer argument is refused. "D:sub" is refused while "D:\x" is taken. The part after "->" is
    // followed. Spaces are kept, and an accepted folder always ends in a backslash.
    const std::vector<ChangeCase> cases = {
        {"C:\\A\\B\\", "..", "C:\\A\\"},
        {"C:\\", "..", "C:\\"},
        {"C:\\A\\", "sub", "C:\\A\\sub\\"},
        {"C:\\A\\", ".\\sub", "Cannot accept relative path using dot notation"},
        {"C:\\A\\", "..\\x", "Cannot accept relative path using dot notation"},
        {"C:\\A\\", "\\x\\.\\y", "Cannot accept relative path using dot notation"},
        {"C:\\A\\", "D:sub", "Cannot accept path not relative to current directory"},
        {"C:\\A\\", "D:\\x", "D:\\x\\"},
        {"C:\\A\\", "\\\\server\\share", "Cannot accept UNC path"},
        {"C:\\A\\", "C:\\x:y", "Invalid directory name syntax"},
        {"C:\\A\\", "Docs->C:\\Data\\Docs", "C:\\Data\\Docs\\"},
        {"C:\\A\\", " sub ", "C:\\A\\ sub \\"},
        {"C:\\A\\", ".", "C:\\A\\"},
        {"C:\\A\\", "", "C:\\A\\"},
    };
    // These run with HomeAsRoot off and the default home C:\FTP.
    for (const ChangeCase& c : cases) EXPECT_EQ(ChangeFrom(c.current, c.dir), c.expected) << c.dir;
}

TEST(FtpCtrlSocketTest, HomeAsRootKeepsEveryChangeInsideTheHomeFolder) {
    // Under HomeAsRoot "\pub" is refused rather than mapped under the home. The home must match as
    // a whole folder name in its own case, so C:\FTPX and C:\ftp\pub are outside. ".." at the home
    // stays there, and "C:\FTP\.." folds to the home.
    const std::vector<ChangeCase> cases = {
        {"C:\\FTP\\", "\\pub", "Cannot accept path outside home folder"},
        {"C:\\FTP\\", "C:\\FTP\\pub", "C:\\FTP\\pub\\"},
        {"C:\\FTP\\", "..", "C:\\FTP\\"},
        {"C:\\FTP\\pub\\", "..", "C:\\FTP\\"},
        {"C:\\FTP\\pub\\", "C:\\FTP\\..", "C:\\FTP\\"},
        {"C:\\FTP\\pub\\", "x\\..\\..\\..", "Cannot accept relative path using dot notation"},
        {"C:\\FTP\\pub\\", "sub\\..", "C:\\FTP\\pub\\"},
        {"C:\\FTP\\", "C:\\", "Cannot accept path outside home folder"},
        {"C:\\FTP\\", "C:\\FTPX", "Cannot accept path outside home folder"},
        {"C:\\FTP\\", "C:\\ftp\\pub", "Cannot accept path outside home folder"},
        // A listed shortcut's target, as the client was shown it.
        {"C:\\FTP\\", "docs.lnk->/pub", "C:\\FTP\\pub\\"},
        {"C:\\FTP\\", "out.lnk->C:\\Data", "Cannot accept path outside home folder"},
    };
    for (const ChangeCase& c : cases) EXPECT_EQ(ChangeFrom(c.current, c.dir, true), c.expected) << c.dir;
}

// The folders the host grants (virtual folders) are reachable too, by their real paths
// and by the names the client is shown ("/<pub>"); their ".." steps lead to the client's
// root, never above it; the rest of the disks stays out of reach.
TEST(FtpCtrlSocketTest, HomeAsRootAlsoReachesTheGrantedFolders) {
    TFtpCtrlSocket client(nullptr);
    client.SetHomeFolder("C:\\FTP");
    client.SetHomeAsRoot(true);
    client.SetGrantedFolders({{"C:\\shared\\", "shared"}, {"C:/data/pub", "pub"}, {"", "none"}});
    client.SetCurrentFolder("C:\\FTP\\");
    struct Case {
        std::string path, expected;  // the full path, or the refusal's text
    };
    // Slashes become backslashes and doubled ones fold. A grant matches only as a whole name in
    // its exact case. ".." from a grant's top leads to the home, not to its real parent, so
    // "C:/shared/../../etc/passwd" gives C:\FTP\etc\passwd. "<name>" counts only as a first step
    // at the root.
    const std::vector<Case> cases = {
        {"C:/shared", "C:\\shared"},
        {"C:/shared/a/b.txt", "C:\\shared\\a\\b.txt"},
        {"C:/data/pub/x/", "C:\\data\\pub\\x\\"},
        {"C:/shared/../../etc/passwd", "C:\\FTP\\etc\\passwd"},
        {"C:/data/pub/../secret", "C:\\FTP\\secret"},
        {"C:/data/pub/../<shared>/x", "C:\\shared\\x"},
        {"/a.txt", "C:\\FTP\\a.txt"},
        {"/<pub>", "C:\\data\\pub"},
        {"/<pub>//x/../y.txt", "C:\\data\\pub\\y.txt"},
        {"<shared>/a/", "C:\\shared\\a\\"},
        {"/<pub>/../../a.txt", "C:\\FTP\\a.txt"},
        {"/<none>/a", "C:\\FTP\\<none>\\a"},
        {"/sub/<pub>/a", "C:\\FTP\\sub\\<pub>\\a"},
        {"/<PUB>/a", "C:\\FTP\\<PUB>\\a"},
        {"C:/sharedx/a", "Cannot accept path outside home folder"},
        {"C:/data/private", "Cannot accept path outside home folder"},
        {"C:/SHARED/a", "Cannot accept path outside home folder"},
        {"C:/", "Cannot accept path outside home folder"},
    };
    // A result and a refusal both become one string, so a single table holds both.
    for (const Case& c : cases) {
        std::string result;
        try {
            result = ClientFullPath(&client, c.path);
        } catch (const Exception& e) {
            result = e.Message();
        }
        EXPECT_EQ(result, c.expected) << c.path;
    }
    // A grant's real path is accepted as the current folder and gains a trailing backslash.
    client.ChangeDir("C:\\shared\\sub");
    EXPECT_EQ(client.CurrentFolder(), "C:\\shared\\sub\\");
    client.ChangeDir("..");
    EXPECT_EQ(client.CurrentFolder(), "C:\\shared\\");
    // The folder's parent is the root that lists it.
    client.ChangeDir("..");
    EXPECT_EQ(client.CurrentFolder(), "C:\\FTP\\");
    // ChangeDir refuses a leading "\" under HomeAsRoot, so a root-based client path goes through
    // BuildFilePath first. The bare "<shared>" later needs no such step, because the current
    // folder is the root.
    client.ChangeDir(BuildFilePath(&client, "/<pub>/sub"));
    EXPECT_EQ(client.CurrentFolder(), "C:\\data\\pub\\sub\\");
    client.SetCurrentFolder("C:\\FTP\\");
    client.ChangeDir("<shared>");
    EXPECT_EQ(client.CurrentFolder(), "C:\\shared\\");
    // With the grants gone the same real path is outside again, so grants are consulted on each
    // call.
    client.SetGrantedFolders({});
    EXPECT_THROW(client.ChangeDir("C:\\shared\\sub"), Exception);
}

TEST(FtpCtrlSocketTest, ClientPathsMapUnderTheHomeAndShowRelativeToIt) {
    // Both spellings of the home, with and without the trailing backslash, must give the same
    // results.
    for (const std::string home : {"C:\\FTP", "C:\\FTP\\"}) {
        TFtpCtrlSocket client(nullptr);
        client.SetHomeFolder(home);
        client.SetHomeAsRoot(true);
        client.ChangeDir(BuildFilePath(&client, "/pub"));
        EXPECT_EQ(client.CurrentFolder(), "C:\\FTP\\pub\\") << home;
        EXPECT_EQ(ShownDirectory(&client, client.CurrentFolder()), "/pub/") << home;
        EXPECT_EQ(ShownDirectory(&client, "C:\\FTP\\"), "/") << home;
        EXPECT_EQ(ShownPath(&client, "C:\\FTP\\pub\\a.txt"), "/pub/a.txt") << home;
        // An empty path is shown as empty, not as the root.
        EXPECT_EQ(ShownPath(&client, ""), "") << home;
        // ShownPathIn replaces the given real path inside a message with the path the client is
        // shown.
        EXPECT_EQ(ShownPathIn(&client, "Cannot open file C:\\FTP\\a", "C:\\FTP\\a"), "Cannot open file /a") << home;
        EXPECT_EQ(ClientFullPath(&client, "a/b.txt"), "C:\\FTP\\pub\\a\\b.txt") << home;
        EXPECT_EQ(ClientFullPath(&client, "/a.txt"), "C:\\FTP\\a.txt") << home;
        // Up steps past the root stop at the home, and a UNC-like start becomes ordinary folders
        // under it; only a drive path outside the home throws.
        EXPECT_EQ(ClientFullPath(&client, "../../../etc/passwd"), "C:\\FTP\\etc\\passwd") << home;
        EXPECT_EQ(ClientFullPath(&client, "//server/share/x"), "C:\\FTP\\server\\share\\x") << home;
        EXPECT_THROW(ClientFullPath(&client, "C:/etc/passwd"), Exception) << home;
    }
    // Without HomeAsRoot, directories are shown with forward slashes, paths keep their
    // backslashes, and ".." stays unresolved in the full path.
    TFtpCtrlSocket plain(nullptr);
    plain.SetCurrentFolder("C:\\A\\");
    EXPECT_EQ(ShownDirectory(&plain, "C:\\A\\"), "C:/A/");
    EXPECT_EQ(ShownPath(&plain, "C:\\A\\b.txt"), "C:\\A\\b.txt");
    EXPECT_EQ(ShownPathIn(&plain, "Cannot open file C:\\A\\b", "C:\\A\\b"), "Cannot open file C:\\A\\b");
    EXPECT_EQ(ClientFullPath(&plain, "../x"), "C:\\A\\..\\x");
}

// A HomeAsRoot client is shown a granted folder by the name it can use, never by where it
// lies; the other clients keep the real paths.
TEST(FtpCtrlSocketTest, AGrantedFolderIsShownByItsNameAtTheRoot) {
    for (const std::string home : {"C:\\FTP\\bob", "C:\\FTP\\bob\\"}) {
        TFtpCtrlSocket client(nullptr);
        client.SetHomeFolder(home);
        client.SetHomeAsRoot(true);
        // "all" grants C:/FTP, which contains the home. A path under the home is still shown
        // relative to the home, and only other paths below C:\FTP use "<all>".
        client.SetGrantedFolders({{"C:\\srv\\pub\\", "pub"}, {"C:/FTP", "all"}});
        struct Case {
            std::string path, shown;
        };
        const std::vector<Case> cases = {
            {"C:\\srv\\pub", "/<pub>"},
            {"C:\\srv\\pub\\", "/<pub>/"},
            {"C:\\srv\\pub\\sub\\a.txt", "/<pub>/sub/a.txt"},
            {"C:/srv/pub//sub", "/<pub>/sub"},
            {"C:\\FTP\\bob\\\\nothere", "/nothere"},
            {"C:\\FTP\\bob\\x", "/x"},
            {"c:\\FTP\\bob\\x", "/x"},
            {"C:\\FTP\\ann\\x", "/<all>/ann/x"},
        };
        // ShownPath and ShownDirectory agree on every case, and a trailing backslash shows as a
        // trailing "/" in both.
        for (const Case& c : cases) {
            EXPECT_EQ(ShownPath(&client, c.path), c.shown) << home << " " << c.path;
            EXPECT_EQ(ShownDirectory(&client, c.path), c.shown) << home << " " << c.path;
        }
        EXPECT_EQ(ShownPathIn(&client, "Cannot open file C:\\srv\\pub\\none", "C:\\srv\\pub\\none"),
                  "Cannot open file /<pub>/none");
        EXPECT_EQ(ClientFullPath(&client, "/<pub>/a"), "C:\\srv\\pub\\a");
        // Under HomeAsRoot a "<pub>" step right after the home's real path names the grant; with
        // HomeAsRoot off, the same text is an ordinary folder name.
        EXPECT_EQ(ClientFullPath(&client, "C:/FTP/bob/<pub>/a"), "C:\\srv\\pub\\a");
        EXPECT_EQ(ClientFullPath(&client, "/<none>/a"), "C:\\FTP\\bob\\<none>\\a");
        client.SetHomeAsRoot(false);
        EXPECT_EQ(ShownDirectory(&client, "C:\\srv\\pub\\"), "C:/srv/pub/");
        EXPECT_EQ(ShownPath(&client, "C:\\srv\\pub\\a"), "C:\\srv\\pub\\a");
        EXPECT_EQ(ClientFullPath(&client, "C:/FTP/bob/<pub>/a"), "C:\\FTP\\bob\\<pub>\\a");
    }
}

// A reply is one line whatever its text holds.
TEST(FtpCtrlSocketTest, ReplyLinesHoldNoLineBreak) {
    // Every run of CR and LF characters becomes one space: "a\rb\nc\n\r\n\nd" gives "a b c d", and
    // "\r\n" alone gives " ".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"226 File sent ok", "226 File sent ok"},
        {"501 Cannot RETR. x\r\n227 Entering Passive Mode (10,6,6,6,4,1).",
         "501 Cannot RETR. x 227 Entering Passive Mode (10,6,6,6,4,1)."},
        {"500 PASV exception: 'Error 10024 in function socket\r\nToo many open files'.",
         "500 PASV exception: 'Error 10024 in function socket Too many open files'."},
        {"a\rb\nc\n\r\n\nd", "a b c d"},
        {"\r\n", " "},
        {"", ""},
    };
    for (const auto& [text, line] : cases) EXPECT_EQ(ReplyLine(text), line);
}

TEST(FtpCtrlSocketTest, ShortcutsOfAHomeAsRootClientLeadNowhereOutsideItsHome) {
    TempFolder folder;
    ASSERT_TRUE(folder.Made());
    std::filesystem::create_directory(folder.Posix("home"));
    folder.WriteFile("home/own.txt", "own");
    folder.WriteFile("secret.txt", "secret");
    WriteLnk(folder.Posix("home/own.lnk"), folder.Windows("home/own.txt"));
    WriteLnk(folder.Posix("home/out.lnk"), folder.Windows("secret.txt"));
    // The way out through a shortcut outside the home that points back in is closed too:
    // the shortcut outside is never read.
    WriteLnk(folder.Posix("relay.lnk"), folder.Windows("home/own.txt"));
    WriteLnk(folder.Posix("home/via.lnk"), folder.Windows("relay.lnk"));
    // Its target climbs out only by text.
    WriteLnk(folder.Posix("home/dots.lnk"), folder.Windows("home") + "\\..\\secret.txt");

    TFtpCtrlSocket client(nullptr);
    client.SetHomeFolder(folder.Windows("home"));
    client.SetHomeAsRoot(true);
    const std::string home = folder.Windows("home");
    EXPECT_EQ(ClientShortcutTarget(&client, home + "\\own.lnk"), home + "\\own.txt");
    EXPECT_EQ(ClientShortcutTarget(&client, home + "\\own.txt"), home + "\\own.txt");
    EXPECT_EQ(ClientShortcutTarget(&client, home + "\\dots.lnk"), home + "\\secret.txt");
    for (const char* name : {"out.lnk", "via.lnk"}) {
        // Both shortcuts must be refused with the home-folder message; reaching ADD_FAILURE means
        // a target was accepted.
        try {
            ClientShortcutTarget(&client, home + "\\" + name);
            ADD_FAILURE() << name << " leads out";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Cannot accept path outside home folder") << name;
        }
    }
    // Without HomeAsRoot the client's rights are the host's to decide: the target stands.
    client.SetHomeAsRoot(false);
    EXPECT_EQ(ClientShortcutTarget(&client, home + "\\out.lnk"), folder.Windows("secret.txt"));
}

TEST(FtpCtrlSocketTest, FullPathRules) {
    struct Case {
        std::string current, path, expected;
    };
    // A leading "/" is the current drive's root, and a drive letter is upper-cased. "C:y" uses the
    // current folder only when it starts with the same letter in the same case, so "c:\A\" throws.
    // A UNC current folder's root is its share.
    const std::vector<Case> cases = {
        {"C:\\A\\", "", "C:\\A\\"},
        {"C:\\A\\", "b/c.txt", "C:\\A\\b\\c.txt"},
        {"C:\\A\\", "/x", "C:\\x"},
        {"C:\\A\\", "d:\\x", "D:\\x"},
        {"C:\\A\\", "C:y", "C:\\A\\y"},
        {"C:\\A\\", "\\\\srv\\share\\f", "\\\\srv\\share\\f"},
        {"\\\\srv\\share\\dir\\", "f", "\\\\srv\\share\\dir\\f"},
        {"\\\\srv\\share\\dir\\", "\\f", "\\\\srv\\share\\f"},
        {"c:\\A\\", "C:y", "No current dir for 'C:'"},
        {"C:\\A\\", "D:y", "No current dir for 'D:'"},
    };
    for (const Case& c : cases) {
        std::string result;
        try {
            result = BuildFullPath(c.current, c.path);
        } catch (const Exception& e) {
            result = e.Message();
        }
        EXPECT_EQ(result, c.expected) << c.current << " + " << c.path;
    }
}

// A control connection on loopback whose command lines are collected as they come.
class CommandLines : public ::testing::Test {
protected:
    // Port "0" lets the system pick a free port, which the peer reads back through LocalPortText.
    // The accepted socket's handlers are attached before SetHSocket hands it the connection.
    void SetUp() override {
        listener.SetAddr("127.0.0.1");
        listener.SetPort("0");
        listener.OnSessionAvailable = [this](TObject*, win::WORD) {
            control = std::make_unique<TFtpCtrlSocket>(nullptr);
            control->OnCommand = [this](TObject*, const char* buffer, int length) {
                // The line is taken by its length.
                lines.emplace_back(buffer, static_cast<std::size_t>(length));
            };
            control->OnLineTooLong = [this](TObject*) { ++tooLong; };
            control->SetHSocket(listener.Accept());
        };
        listener.Listen();
        peer.SetAddr("127.0.0.1");
        peer.SetPort(listener.LocalPortText());
        peer.Connect();
        // Both ends must be up before a test sends, so this waits until the control exists and the
        // peer reports connected.
        ASSERT_TRUE(PumpUntil([this] { return control && peer.State() == wsConnected; }));
    }

    bool WaitForLines(std::size_t count) {
        return PumpUntil([&] { return lines.size() >= count; });
    }

    TWSocket listener{nullptr};
    TWSocket peer{nullptr};
    std::unique_ptr<TFtpCtrlSocket> control;
    std::vector<std::string> lines;
    int tooLong = 0;
};

TEST_F(CommandLines, LinesAreCutAtLineFeedsWithoutTheirLineEnds) {
    EXPECT_EQ(control->PeerAddressText(), "127.0.0.1");
    peer.SendText("NOOP\r\nSYST\r\n");
    ASSERT_TRUE(WaitForLines(2));
    peer.SendText("RE");
    testing_support::PumpPending();
    EXPECT_EQ(lines.size(), 2u) << "half a line waits for its line feed";
    // The CR of the empty line that follows "RETR a" is kept, so it arrives as "\r", and "LIST\n"
    // ends at its bare line feed; CommandsReceived counts all five.
    peer.SendText("TR a\r\n\r\nLIST\n");
    ASSERT_TRUE(WaitForLines(5));
    EXPECT_EQ(lines, (std::vector<std::string>{"NOOP", "SYST", "RETR a", "\r", "LIST"}));
    EXPECT_EQ(control->CommandsReceived(), 5);
}

TEST_F(CommandLines, AnOverlongLineIsDroppedOnceAndTheNextLineStillComes) {
    // The 3000 y's are reported as over-long before any line feed comes. The "z" that ends their
    // line is dropped with them, so the next line is PWD and no third report follows.
    peer.SendText(std::string(5000, 'x') + "\r\nNOOP\r\n" + std::string(3000, 'y'));
    ASSERT_TRUE(WaitForLines(1));
    EXPECT_EQ(lines, std::vector<std::string>{"NOOP"});
    // What follows a line comes in the connection's next read steps.
    EXPECT_TRUE(PumpUntil([this] { return tooLong == 2; })) << "each over-long line is reported once";
    peer.SendText("z\r\nPWD\r\n");
    ASSERT_TRUE(WaitForLines(2));
    EXPECT_EQ(lines.back(), "PWD");
    EXPECT_EQ(tooLong, 2);
}

TEST_F(CommandLines, PeerAddressStaysReadableAfterTheClose) {
    peer.Close();
    // The peer address must stay readable once the control socket reports closed.
    ASSERT_TRUE(PumpUntil([this] { return control->State() == wsClosed; }));
    EXPECT_EQ(control->PeerAddressText(), "127.0.0.1");
}

}  // namespace
