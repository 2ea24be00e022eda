/*
 * Exercises TIniFile against a real file in a fresh temporary folder for each test: defaults when
 * the file or a key is absent, case-insensitive section and key lookup, the exact CRLF text that
 * is written, the parsing rules for bools and integers, refusal of values that contain line
 * breaks, and an exception when the file cannot be written. SetUp creates the folder and gives
 * TIniFile a Windows-style path from win::ToWindowsPath. Contents reads the raw bytes back through
 * the POSIX path.
 */
#include "ui/IniFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/Paths.h"

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so the pattern must be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/vantor-ini-XXXXXX";
        m_folder = mkdtemp(pattern);
        m_file = win::ToWindowsPath(m_folder + "/vantor.ini");
    }
    // Removes the folder and everything in it, so the next test starts with no file.
    void TearDown() override { std::system(("rm -rf " + m_folder).c_str()); }

    std::string Contents() const {
        // Binary mode keeps the \r\n pairs, so the expected text can be compared byte for byte.
        std::ifstream in(m_folder + "/vantor.ini", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string m_folder;
    std::string m_file;
};

TEST_F(IniFileTest, AbsentFileGivesDefaults) {
    TIniFile ini(m_file);
    EXPECT_EQ(ini.ReadString("Setup", "Top Level", "C:\\FTProot"), "C:\\FTProot");
    EXPECT_EQ(ini.ReadInteger("StartUp", "iPort", 21), 21);
    EXPECT_TRUE(ini.ReadBool("Anonymous", "Allow", true));
    EXPECT_FALSE(ini.SectionExists("Setup"));
}

TEST_F(IniFileTest, WritesSectionsAndReadsThemBackIgnoringCase) {
    TIniFile ini(m_file);
    ini.WriteBool("Anonymous", "Allow", false);
    ini.WriteInteger("StartUp", "iPort", 2121);
    ini.WriteString("Setup", "Top Level", "C:\\srv\\ftp");
    ini.WriteBool("anonymous", "EmailPassword", true);
    ini.WriteInteger("STARTUP", "IPORT", 2122);
    // Writes with a differently cased section or key reuse the existing entry, which keeps the
    // spelling of its first write. Sections stay in first-written order, with a blank line between
    // them.
    EXPECT_EQ(Contents(),
              "[Anonymous]\r\nAllow=0\r\nEmailPassword=1\r\n\r\n[StartUp]\r\niPort=2122\r\n\r\n"
              "[Setup]\r\nTop Level=C:\\srv\\ftp\r\n");
    EXPECT_EQ(ini.ReadInteger("startup", "iport", 0), 2122);
    EXPECT_FALSE(ini.ReadBool("Anonymous", "Allow", true));
    EXPECT_TRUE(ini.ValueExists("Setup", "top level"));
    ini.EraseSection("StartUp");
    EXPECT_FALSE(ini.SectionExists("StartUp"));
    EXPECT_EQ(ini.ReadInteger("StartUp", "iPort", 21), 21);
}

TEST_F(IniFileTest, AnyNonZeroNumberIsTrueAndTextIsTheDefault) {
    // Written with plain \n line ends and padding around the key and value, to show that the
    // reader accepts both and trims the spaces.
    std::ofstream(m_folder + "/vantor.ini") << "[Logs]\nDetailed=7\nAccumulating=yes\n  Spaced =  x  \n";
    TIniFile ini(m_file);
    EXPECT_TRUE(ini.ReadBool("Logs", "Detailed", false));
    // "yes" is not a number, so ReadBool returns whichever default it is given.
    EXPECT_TRUE(ini.ReadBool("Logs", "Accumulating", true));
    EXPECT_FALSE(ini.ReadBool("Logs", "Accumulating", false));
    EXPECT_EQ(ini.ReadString("Logs", "Spaced", ""), "x");
}

TEST_F(IniFileTest, IntegersOutsideTheRangeOfAnIntAreTheDefault) {
    // 4294967317 is 2^32 plus 21, and $100000015 keeps 0x15 in its low 32 bits, so a reader that
    // truncated instead of rejecting would return 21 rather than the default. The $ prefix marks a
    // hex value.
    std::ofstream(m_folder + "/vantor.ini") << "[N]\nbig=99999999999\nwraps=4294967317\nlow=-2147483649\n"
                                               "max=2147483647\nmin=-2147483648\nhex=$7FFFFFFF\nbighex=$100000015\n";
    TIniFile ini(m_file);
    EXPECT_EQ(ini.ReadInteger("N", "big", 21), 21);
    EXPECT_EQ(ini.ReadInteger("N", "wraps", 7), 7);
    EXPECT_EQ(ini.ReadInteger("N", "low", 7), 7);
    EXPECT_EQ(ini.ReadInteger("N", "max", 7), 2147483647);
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
    EXPECT_EQ(ini.ReadInteger("N", "min", 7), -2147483647 - 1);
    EXPECT_EQ(ini.ReadInteger("N", "hex", 7), 2147483647);
    EXPECT_EQ(ini.ReadInteger("N", "bighex", 7), 7);
}

TEST_F(IniFileTest, ValuesCannotWriteLinesOfTheirOwn) {
    TIniFile ini(m_file);
    ini.WriteString("Setup", "Top Level", "C:\\FTProot");
    EXPECT_THROW(ini.WriteString("Setup", "Top Level", "x\r\n[Evil]\r\nInstalled=1"), EIniFileException);
    // The rejected write must leave the file as it was: no injected section appears and the
    // earlier value survives.
    EXPECT_FALSE(ini.SectionExists("Evil"));
    EXPECT_EQ(ini.ReadString("Setup", "Top Level", ""), "C:\\FTProot");
}

TEST_F(IniFileTest, UnwritableFileRaises) {
    // The parent folders do not exist, so the write cannot create the file.
    TIniFile ini(win::ToWindowsPath(m_folder + "/missing/folder/x.ini"));
    EXPECT_THROW(ini.WriteString("a", "b", "c"), EIniFileException);
}

}  // namespace
