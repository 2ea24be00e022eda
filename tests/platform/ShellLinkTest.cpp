/*
 * Checks that ShellLink turns shortcut bytes built by BuildLnk into a target path and refuses
 * malformed input. Each test builds a LnkSpec, mostly through LocalLink, and serializes it. Some
 * tests then damage the bytes before calling Parse; others write them to a file and call Load. A
 * failed parse must leave Path empty and set ERROR_BAD_FORMAT, and a successful one must give a
 * path shorter than MAX_PATH. Load adds file errors: a missing file, a directory and a file that
 * is not a shortcut each give their own last-error value.
 */
#include "platform/ShellLink.h"

#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "tests/support/LnkWriter.h"
#include "tests/support/TempFolder.h"

using namespace win;
using testing_support::BuildLnk;
using testing_support::kLnkHeaderSize;
using testing_support::LnkSpec;
using testing_support::SetU32;

namespace {

// Sets only the base path and the suffix; every other field keeps its LnkSpec default, and the
// tests below change those one at a time.
LnkSpec LocalLink(const std::string& base, const std::string& suffix = "") {
    LnkSpec linkFields;
    linkFields.localBasePath = base;
    linkFields.commonPathSuffix = suffix;
    return linkFields;
}

TEST(ShellLinkTest, TargetIsTheLocalBasePathWithItsSuffix) {
    struct Case {
        LnkSpec linkFields;
        const char* target;
    };
    LnkSpec withoutIdList = LocalLink("C:\\Data\\b.txt");
    withoutIdList.idList = false;
    LnkSpec longHeader = LocalLink("C:\\Data\\", "c.txt");
    longHeader.unicodeOffsets = true;
    longHeader.nameString = true;
    LnkSpec network = LocalLink("", "share\\a.txt");
    network.localPath = false;
    LnkSpec noInfo = LocalLink("C:\\x");
    noInfo.linkInfo = false;
    // The first three cases show the join: a backslash goes between base and suffix only when the
    // base lacks one, so "C:\Data" plus "a.txt" and "C:\" plus "Data\a.txt" both give
    // C:\Data\a.txt. The last two cases parse successfully but have no local path, so Path is
    // empty.
    const Case cases[] = {
        {LocalLink("C:\\Data\\a.txt"), "C:\\Data\\a.txt"},
        {LocalLink("C:\\Data", "a.txt"), "C:\\Data\\a.txt"},
        {LocalLink("C:\\", "Data\\a.txt"), "C:\\Data\\a.txt"},
        {withoutIdList, "C:\\Data\\b.txt"},
        {longHeader, "C:\\Data\\c.txt"},
        {network, ""},
        {noInfo, ""},
    };
    for (const Case& c : cases) {
        ShellLink link;
        // The streamed target only labels a failure, and it is empty for the two cases without a
        // local path.
        EXPECT_TRUE(link.Parse(BuildLnk(c.linkFields))) << c.target;
        EXPECT_EQ(link.Path(), c.target);
    }
}

TEST(ShellLinkTest, EveryCutShortLinkIsRefused) {
    std::string whole = BuildLnk(LocalLink("C:\\Data\\a.txt"));
    // Every proper prefix, from the empty string up to one byte short of the whole link, must be
    // rejected, and each rejection must also leave the path empty.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        ShellLink link;
        EXPECT_FALSE(link.Parse(whole.substr(0, length))) << length;
        EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
        EXPECT_EQ(link.Path(), "");
    }
}

TEST(ShellLinkTest, HostileSizesAndOffsetsAreRefused) {
    LnkSpec linkFields = LocalLink("C:\\Data\\a.txt");
    // With the item-id list dropped, the link information starts exactly at kLnkHeaderSize, and
    // the offsets in the table below rely on that.
    linkFields.idList = false;
    const std::string good = BuildLnk(linkFields);
    const std::size_t info = kLnkHeaderSize;  // the link information follows the header
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    };
    // Each case overwrites one 32-bit field of the valid link, so that field is the only fault.
    // For example, good.size() - info + 1 claims one byte more than remains after the header.
    const Case cases[] = {
        {"header size", 0, 0x4D},
        {"class id", 4, 0x00021402},
        {"item-id list past the end", 20, 0x03},  // flags say a list follows; its size is garbage
        {"link information size huge", info, 0xFFFFFFFFu},
        {"link information size past the end", info, static_cast<std::uint32_t>(good.size() - info + 1)},
        {"link information size below its header", info, 0x10},
        {"link information header past its size", info + 4, 0x400},
        {"link information header too small", info + 4, 0x08},
        {"base path offset past the end", info + 16, 0x1000},
        {"base path offset inside the header", info + 16, 4},
        {"suffix offset past the end", info + 24, 0xFFFFFFF0u},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps earlier edits from stacking up.
        std::string data = good;
        SetU32(data, c.at, c.value);
        ShellLink link;
        EXPECT_FALSE(link.Parse(data)) << c.what;
        EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT) << c.what;
    }

    // A path whose terminator is missing: the block ends inside the suffix text.
    std::string unterminated = good;
    unterminated.back() = 'x';
    EXPECT_FALSE(ShellLink().Parse(unterminated));

    // A path of MAX_PATH characters or more would be cut short by the shell's buffer.
    EXPECT_TRUE(ShellLink().Parse(BuildLnk(LocalLink("C:\\" + std::string(MAX_PATH - 4, 'a')))));
    EXPECT_FALSE(ShellLink().Parse(BuildLnk(LocalLink("C:\\" + std::string(MAX_PATH - 3, 'a')))));
}

TEST(ShellLinkTest, DamagedBytesNeverGiveMoreThanAPath) {
    const std::string good = BuildLnk(LocalLink("C:\\Data\\", "a.txt"));
    // A fixed seed makes every run damage the same bytes, so a failure can be reproduced.
    std::mt19937 random(20240521);
    for (int round = 0; round < 5000; ++round) {
        std::string data = good;
        // round % 4 cycles the damage through one to four overwritten bytes, each at a random
        // position with a random value.
        for (int flips = 1 + round % 4; flips > 0; --flips)
            data[random() % data.size()] = static_cast<char>(random());
        ShellLink link;
        // Either outcome is allowed; what must hold is that success never gives a path of MAX_PATH
        // or more, and failure never leaves a path behind.
        if (link.Parse(data)) EXPECT_LT(link.Path().size(), MAX_PATH);
        else EXPECT_TRUE(link.Path().empty());
    }
}

TEST(ShellLinkTest, LoadReadsTheFileOrSaysWhyNot) {
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    folder.WriteFile("a.lnk", BuildLnk(LocalLink("C:\\Data\\a.txt")));
    ShellLink link;
    EXPECT_TRUE(link.Load(folder.Windows("a.lnk")));
    EXPECT_EQ(link.Path(), "C:\\Data\\a.txt");

    // Only the first part of a large file is read; the target lies within it.
    folder.WriteFile("big.lnk", BuildLnk(LocalLink("C:\\big.txt")) + std::string(kShellLinkMaxRead * 2, 'z'));
    EXPECT_TRUE(link.Load(folder.Windows("big.lnk")));
    EXPECT_EQ(link.Path(), "C:\\big.txt");

    // Reusing the same object shows that a failed Load clears the path left by the previous
    // successful one.
    EXPECT_FALSE(link.Load(folder.Windows("missing.lnk")));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(link.Path(), "");
    // A directory with a .lnk name must fail with ERROR_ACCESS_DENIED, not with a format error.
    std::filesystem::create_directory(folder.Posix("dir.lnk"));
    EXPECT_FALSE(link.Load(folder.Windows("dir.lnk")));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    folder.WriteFile("text.lnk", "not a shortcut");
    EXPECT_FALSE(link.Load(folder.Windows("text.lnk")));
    EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
}

}  // namespace
