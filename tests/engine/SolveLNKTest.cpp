/*
 * Tests two shortcut resolvers: ResolveShortcut reads one .lnk file and gives its direct target,
 * while ResolveShortcutChain follows shortcuts until it reaches a path that is not one. Each test
 * gets a fresh temporary folder that already holds a.txt from SetUp. It writes shortcut files
 * there with the support writers, using Posix paths for the files it writes and Windows paths for
 * the targets they hold. Failures surface as exceptions, and RaisedMessage turns them into text so
 * they can be compared.
 */
#include "engine/SolveLNK.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/FtpLimits.h"
#include "tests/support/LnkWriter.h"
#include "tests/support/TempFolder.h"
#include "ui/SysUtils.h"

using testing_support::TempFolder;
using testing_support::WriteLnk;

namespace {

// The message of the exception that call raises, or "" when it raises none.
template <typename Call>
std::string RaisedMessage(Call call) {
    // Only Exception is caught; any other exception type escapes and fails the test on its own.
    try {
        call();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "";
}

class SolveLNKTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test writes into this folder, so a folder that could not be made stops the test
        // here rather than producing unrelated failures later.
        ASSERT_TRUE(m_folder.Made());
        m_folder.WriteFile("a.txt", "data");
    }
    TempFolder m_folder;
};

TEST_F(SolveLNKTest, AChainOfShortcutsEndsAtItsFile) {
    // The upper-case extension shows that the chain recognises a shortcut whatever the case of its
    // extension, since second.LNK is followed through to a.txt below.
    WriteLnk(m_folder.Posix("second.LNK"), m_folder.Windows("a.txt"));
    WriteLnk(m_folder.Posix("first.lnk"), m_folder.Windows("second.LNK"));

    std::string target;
    // ResolveShortcut takes a single step, so first.lnk gives second.LNK, not the file at the end
    // of the chain.
    ResolveShortcut(m_folder.Windows("first.lnk"), target);
    EXPECT_EQ(target, m_folder.Windows("second.LNK"));
    EXPECT_EQ(ResolveShortcutChain(m_folder.Windows("first.lnk")), m_folder.Windows("a.txt"));
    EXPECT_EQ(ResolveShortcutChain(m_folder.Windows("second.LNK")), m_folder.Windows("a.txt"));
}

TEST_F(SolveLNKTest, OtherNamesAreReturnedUnchanged) {
    // None of these files exist, and a missing .lnk raises a read error, so getting each path back
    // unchanged shows that names not ending in .lnk are never opened: a later extension, a bare
    // "lnk" and the empty path all count as plain names.
    for (const char* path : {"C:\\Data\\report.txt", "C:\\Data\\report.lnk.txt", "C:\\Data\\lnk", ""})
        EXPECT_EQ(ResolveShortcutChain(path), path);
}

TEST_F(SolveLNKTest, UnreadableShortcutsRaiseTheReadError) {
    // A file named as a shortcut whose content is not a valid one.
    m_folder.WriteFile("damaged.lnk", "L\0\0\0 not really a shortcut");
    testing_support::LnkSpec linkFields;
    linkFields.localBasePath = m_folder.Windows("a.txt");
    std::string cut = testing_support::BuildLnk(linkFields);
    // A well-formed shortcut with its last three bytes cut off, so reading runs past the end.
    m_folder.WriteFile("cut.lnk", cut.substr(0, cut.size() - 3));
    for (const char* name : {"damaged.lnk", "cut.lnk", "missing.lnk"}) {
        // The preset value shows that a failed read leaves the output argument untouched.
        std::string target = "unchanged";
        EXPECT_EQ(RaisedMessage([&] { ResolveShortcut(m_folder.Windows(name), target); }), "CO: Read error!") << name;
        EXPECT_EQ(target, "unchanged");
        EXPECT_EQ(RaisedMessage([&] { ResolveShortcutChain(m_folder.Windows(name)); }), "CO: Read error!") << name;
    }
}

TEST_F(SolveLNKTest, AShortcutWithoutAFileTargetEndsTheChainEmpty) {
    testing_support::LnkSpec linkFields;
    // A shortcut with no local path and only a common path suffix has no file target, and the
    // chain through to-net.lnk ends with an empty path instead of raising.
    linkFields.localPath = false;
    linkFields.commonPathSuffix = "share\\a.txt";
    testing_support::WriteBytes(m_folder.Posix("net.lnk"), testing_support::BuildLnk(linkFields));
    WriteLnk(m_folder.Posix("to-net.lnk"), m_folder.Windows("net.lnk"));
    EXPECT_EQ(ResolveShortcutChain(m_folder.Windows("to-net.lnk")), "");
}

TEST_F(SolveLNKTest, LoopsAndOverlongChainsStop) {
    // A shortcut pointing at itself is reported by the name met a second time.
    WriteLnk(m_folder.Posix("self.lnk"), m_folder.Windows("self.lnk"));
    EXPECT_EQ(RaisedMessage([&] { ResolveShortcutChain(m_folder.Windows("self.lnk")); }),
              "Shortcut loop at " + m_folder.Windows("self.lnk"));

    // For ping -> pong -> ping, the loop is reported at ping.lnk, the first shortcut to be
    // revisited.
    WriteLnk(m_folder.Posix("ping.lnk"), m_folder.Windows("pong.lnk"));
    WriteLnk(m_folder.Posix("pong.lnk"), m_folder.Windows("ping.lnk"));
    EXPECT_EQ(RaisedMessage([&] { ResolveShortcutChain(m_folder.Windows("ping.lnk")); }),
              "Shortcut loop at " + m_folder.Windows("ping.lnk"));

    // link0 -> link1 -> ... -> linkN -> a.txt: N + 1 shortcuts to follow.
    auto chain = [&](int last) {
        // The last link points at the real file; each earlier link points at the next one.
        WriteLnk(m_folder.Posix("link" + std::to_string(last) + ".lnk"), m_folder.Windows("a.txt"));
        for (int i = 0; i < last; ++i)
            WriteLnk(m_folder.Posix("link" + std::to_string(i) + ".lnk"),
                     m_folder.Windows("link" + std::to_string(i + 1) + ".lnk"));
    };
    // A call with last = kMaxShortcutChain - 1 writes kMaxShortcutChain shortcuts, link0 up to
    // that number minus one, which is exactly the limit and still resolves.
    chain(kMaxShortcutChain - 1);
    EXPECT_EQ(ResolveShortcutChain(m_folder.Windows("link0.lnk")), m_folder.Windows("a.txt"));
    // This call overwrites the earlier files, so the old last link now points on to linkN. One
    // shortcut over the limit makes the chain raise, naming linkN.
    chain(kMaxShortcutChain);
    std::string stop = m_folder.Windows("link" + std::to_string(kMaxShortcutChain) + ".lnk");
    EXPECT_EQ(RaisedMessage([&] { ResolveShortcutChain(m_folder.Windows("link0.lnk")); }),
              "Too many nested shortcuts at " + stop);
}

}  // namespace
