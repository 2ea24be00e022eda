#include "engine/ClientPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/FtpSrvC.h"
#include "platform/Paths.h"
#include "tests/support/TempFolder.h"

using testing_support::TempFolder;

namespace {

namespace fs = std::filesystem;

// An account on drive C: (a fixture folder): home C:\ftp\bob, the virtual folders C:\pub
// and C:\ftp\bob\deep (a virtual folder inside the home is a folder of its own), and a
// virtual folder whose folder is missing.
class ClientPaths : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_drive.Made());
        for (const char* folder : {"ftp/bob/deep", "ftp/bobby", "pub"}) fs::create_directories(m_drive.Posix(folder));
        win::SetDriveRoot('C', m_drive.Posix());
        m_client.SetHomeFolder("C:\\ftp\\bob");
        m_client.SetGrantedFolders({{"C:\\pub\\", "pub"}, {"C:/ftp/bob/deep", "deep"}, {"C:\\gone", "gone"}});
    }
    void TearDown() override { win::SetDriveRoot('C', "/"); }

    TempFolder m_drive;
    TFtpCtrlSocket m_client{nullptr};
};

struct LocateCase {
    std::string path;
    TAccountFolder kind;
    std::string relative;  // beneath the folder
    std::string folder;    // the folder's real path below the drive, "" for none
};

TEST_F(ClientPaths, APathFallsUnderTheDeepestAccountFolderItsTextLiesIn) {
    const std::vector<LocateCase> cases = {
        {"C:\\ftp\\bob", TAccountFolder::Home, "", "ftp/bob"},
        {"C:\\ftp\\bob\\", TAccountFolder::Home, "", "ftp/bob"},
        {"C:\\ftp\\bob\\a.txt", TAccountFolder::Home, "a.txt", "ftp/bob"},
        {"c:/ftp//bob/sub/a.txt", TAccountFolder::Home, "sub\\a.txt", "ftp/bob"},
        {"C:\\ftp\\bob\\deep\\x", TAccountFolder::Granted, "x", "ftp/bob/deep"},
        {"C:\\ftp\\bob\\deeper\\x", TAccountFolder::Home, "deeper\\x", "ftp/bob"},
        {"C:\\pub\\p.txt", TAccountFolder::Granted, "p.txt", "pub"},
        // Dot steps are taken by the text first: none climbs out of the folder it names.
        {"C:\\ftp\\bob\\sub\\..\\a.txt", TAccountFolder::Home, "a.txt", "ftp/bob"},
        {"C:\\ftp\\bob\\..\\bobby\\y.txt", TAccountFolder::None, "", ""},
        {"C:\\pub\\..\\ftp\\bob\\a.txt", TAccountFolder::Home, "a.txt", "ftp/bob"},
        {"C:\\pub\\.\\p.txt", TAccountFolder::Granted, "p.txt", "pub"},
        // Only a whole folder name counts, in its own case (the drive letter aside).
        {"C:\\ftp\\bobby\\y.txt", TAccountFolder::None, "", ""},
        {"C:\\FTP\\BOB\\a.txt", TAccountFolder::None, "", ""},
        {"C:\\PUB\\p.txt", TAccountFolder::None, "", ""},
        {"C:\\pubx", TAccountFolder::None, "", ""},
        {"D:\\ftp\\bob\\a.txt", TAccountFolder::None, "", ""},
        // A folder that could not be opened at the login holds nothing.
        {"C:\\gone\\x", TAccountFolder::None, "", ""},
    };
    const std::string top = fs::canonical(m_drive.Posix()).string();
    for (const LocateCase& c : cases) {
        const TClientPath located = LocateClientPath(&m_client, c.path);
        EXPECT_EQ(located.Kind, c.kind) << c.path;
        EXPECT_EQ(located.Relative, c.relative) << c.path;
        EXPECT_EQ(located.Folder ? located.Folder->RealPath() : std::string(), c.folder.empty() ? "" : top + "/" + c.folder)
            << c.path;
        if (c.kind == TAccountFolder::None) {
            EXPECT_THROW(AccountPathOf(&m_client, c.path), Exception) << c.path;
        }
    }
}

// A client's argument goes through the engine's rules first: a HomeAsRoot client's ".."
// stays at its root, and a virtual folder named at the root is that folder.
TEST_F(ClientPaths, ACommandsArgumentIsLocatedAfterTheEnginesRules) {
    m_client.SetHomeAsRoot(true);
    m_client.SetCurrentFolder("C:\\ftp\\bob\\");
    struct Case {
        std::string argument;
        TAccountFolder kind;
        std::string relative;
    };
    const std::vector<Case> cases = {
        {"a.txt", TAccountFolder::Home, "a.txt"},
        {"/sub/../../../a.txt", TAccountFolder::Home, "a.txt"},
        {"/<pub>/p.txt", TAccountFolder::Granted, "p.txt"},
        {"/<pub>/../a.txt", TAccountFolder::Home, "a.txt"},
        {"/deep/x", TAccountFolder::Granted, "x"},
    };
    for (const Case& c : cases) {
        const TClientPath located = ClientPathOf(&m_client, c.argument);
        EXPECT_EQ(located.Kind, c.kind) << c.argument;
        EXPECT_EQ(located.Relative, c.relative) << c.argument;
    }
    EXPECT_THROW(ClientPathOf(&m_client, "C:\\ftp\\bobby\\y.txt"), Exception);
}

}  // namespace
