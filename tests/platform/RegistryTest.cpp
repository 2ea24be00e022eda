/*
 * Tests the configuration folder and the emulated registry and INI files kept in it. Each test
 * points XDG_CONFIG_HOME into a temporary folder, so every file lands in "config/vantor" there.
 * Registry keys are checked for case-insensitive lookup, subkey and value listing, whole-tree
 * deletion and one file per root. The file is replaced whole on each write, and refused values
 * leave it unchanged. TIniFile with a bare name and TRegIniFile sections are checked against the
 * files they produce.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "ui/IniFiles.h"

namespace {

// Copies everything left in the stream through its buffer, so a stream opened before a rewrite
// shows the content it had then.
std::string ReadWhole(std::istream& in) {
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Points the configuration folder into a temporary folder for the test's duration.
class ConfigFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.Made());
        // The variable is set only after the folder exists; as the later member, m_config is
        // destroyed first and restores the environment before m_temp goes.
        m_config.emplace("XDG_CONFIG_HOME", m_temp.Posix("config"));
    }
    std::string Folder() const { return m_temp.Posix("config/vantor"); }

    testing_support::TempFolder m_temp;
    std::optional<testing_support::ScopedEnvironment> m_config;
};

}  // namespace

TEST_F(ConfigFolderTest, TheFolderFollowsXdgConfigHomeThenHome) {
    EXPECT_EQ(win::ConfigurationFolder(), Folder());
    // A relative XDG_CONFIG_HOME is ignored and the folder falls back to $HOME/.config/vantor.
    m_config->Set("relative/ignored");
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(win::ConfigurationFolder(), std::string(home) + "/.config/vantor");
}

TEST_F(ConfigFolderTest, ABareIniNameLivesInTheConfigurationFolderMadeOnTheFirstWrite) {
    TIniFile ini("controls_tests.INI");
    EXPECT_EQ(ini.ReadString("TForm1", "NormPos", "none"), "none");
    EXPECT_FALSE(std::filesystem::exists(Folder()));  // reading makes nothing
    ini.WriteString("TForm1", "NormPos", "1,2,3,4");
    EXPECT_TRUE(std::filesystem::is_directory(Folder()));
    std::ifstream file(Folder() + "/controls_tests.INI");
    // The INI file is written with "\r\n" line ends.
    EXPECT_EQ(ReadWhole(file), "[TForm1]\r\nNormPos=1,2,3,4\r\n");
    EXPECT_EQ(win::ProfilePath("C:\\x\\y.ini"), "/x/y.ini");
}

TEST_F(ConfigFolderTest, RegistryKeysRoundTripIgnoringCase) {
    const win::HKEY root = win::HKEY_CURRENT_USER;
    EXPECT_FALSE(win::RegKeyExists(root, "Software\\Vantor"));
    ASSERT_TRUE(win::RegSetString(root, "Software\\Vantor\\TFtpServerForm", "NormPos", "10,20,410,320"));
    ASSERT_TRUE(win::RegSetString(root, "Software\\Vantor\\TSetupForm", "Flags", "0"));
    ASSERT_TRUE(win::RegSetString(root, "Software\\Vantor\\TSetupForm\\ListView1_Columns", "Count", "2"));
    std::string value;
    ASSERT_TRUE(win::RegQueryString(root, "software\\VANTOR\\tftpserverform\\", "normpos", value));
    EXPECT_EQ(value, "10,20,410,320");
    // A value belongs to its own key: Flags was set under TSetupForm, so it is not found under
    // TFtpServerForm.
    EXPECT_FALSE(win::RegQueryString(root, "Software\\Vantor\\TFtpServerForm", "Flags", value));
    EXPECT_TRUE(win::RegKeyExists(root, "Software\\Vantor"));
    // Only direct subkeys are listed, so ListView1_Columns below TSetupForm does not appear.
    EXPECT_EQ(win::RegSubKeyNames(root, "Software\\Vantor"), (std::vector<std::string>{"TFtpServerForm", "TSetupForm"}));
    EXPECT_EQ(win::RegValueNames(root, "Software\\Vantor\\TSetupForm"), (std::vector<std::string>{"Flags"}));

    // A key goes with everything below it; its neighbours stay.
    ASSERT_TRUE(win::RegDeleteTree(root, "Software\\Vantor\\TSetupForm"));
    EXPECT_FALSE(win::RegKeyExists(root, "Software\\Vantor\\TSetupForm\\ListView1_Columns"));
    EXPECT_TRUE(win::RegQueryString(root, "Software\\Vantor\\TFtpServerForm", "NormPos", value));
    // Deleting a key that does not exist still reports success.
    EXPECT_TRUE(win::RegDeleteTree(root, "Software\\Nothing"));
    // Each root has a file of its own.
    EXPECT_EQ(win::RegistryFile(root), Folder() + "/HKEY_CURRENT_USER.reg");
    // HKEY_LOCAL_MACHINE reads a different file, so the key written under the current user is not
    // seen there.
    EXPECT_FALSE(win::RegKeyExists(win::HKEY_LOCAL_MACHINE, "Software\\Vantor"));
}

TEST_F(ConfigFolderTest, RegistryWritesReplaceTheFileWhole) {
    const win::HKEY root = win::HKEY_CURRENT_USER;
    ASSERT_TRUE(win::RegSetString(root, "Software\\Vantor\\A", "Key", "old"));
    const std::string file = win::RegistryFile(root);
    // Binary mode keeps the "\r\n" line ends as written, so the text compares byte for byte.
    std::ifstream before(file, std::ios::binary);  // opened on the file as it was
    ASSERT_TRUE(win::RegSetString(root, "Software\\Vantor\\A", "Key", "new"));
    // The old file was replaced, not rewritten in place: a reader keeps what it opened.
    EXPECT_EQ(ReadWhole(before), "[Software\\Vantor\\A]\r\nKey=old\r\n");
    std::ifstream after(file, std::ios::binary);
    EXPECT_EQ(ReadWhole(after), "[Software\\Vantor\\A]\r\nKey=new\r\n");
    // A refused value changes nothing, and no temporary file is left behind.
    EXPECT_FALSE(win::RegSetString(root, "Software\\Vantor\\A", "Key", "x\r\n[Evil]"));
    std::ifstream still(file, std::ios::binary);
    EXPECT_EQ(ReadWhole(still), "[Software\\Vantor\\A]\r\nKey=new\r\n");
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
        (void)entry;
        ++entries;
    }
    // The registry file is the folder's only entry.
    EXPECT_EQ(entries, 1);
}

TEST_F(ConfigFolderTest, RegIniFileSectionsAreKeysBelowItsOwn) {
    TRegIniFile reg("Software\\Vantor");
    reg.WriteInteger("TFtpServerForm", "ShowCmd", 3);
    reg.WriteString("TFtpServerForm.ListView1_Columns", "Item0_Width", "120");
    EXPECT_EQ(reg.ReadInteger("TFtpServerForm", "ShowCmd", 0), 3);
    EXPECT_EQ(reg.ReadString("TFtpServerForm.ListView1_Columns", "Item0_Width", ""), "120");
    // Section names are matched without regard to case.
    EXPECT_TRUE(reg.SectionExists("tftpserverform"));
    reg.EraseSection("TFtpServerForm");
    EXPECT_EQ(reg.ReadInteger("TFtpServerForm", "ShowCmd", -1), -1);
    // The dotted section is a key of that whole name, not a key below TFtpServerForm, so erasing
    // TFtpServerForm leaves it.
    EXPECT_EQ(reg.ReadString("TFtpServerForm.ListView1_Columns", "Item0_Width", "gone"), "120");
}
