// The private runtime folder: refused when others may enter it or when it is a link, and
// named for the toolkit when the session names none.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "platform/RuntimeFolder.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

namespace {

using testing_support::ScopedEnvironment;
using testing_support::TempFolder;

TEST(RuntimeFolder, OnlyAFolderOfThisUserThatNobodyElseMayEnterIsTaken) {
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::string mine = tmp.Posix("mine");
    ASSERT_EQ(::mkdir(mine.c_str(), 0700), 0);
    // Returns a maker of a folder with the given mode; chmod follows mkdir because the umask may
    // have narrowed the mode mkdir used.
    const auto folder = [](mode_t mode) {
        return [mode](const std::string& path) {
            ::mkdir(path.c_str(), mode);
            ::chmod(path.c_str(), mode);  // past the umask
        };
    };
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        bool taken;
    };
    // A missing folder is taken, and it is made by the call, as the mode check after the loop
    // shows.
    const Case cases[] = {
        {"missing", [](const std::string&) {}, true},
        {"private", folder(0700), true},
        {"open to the group", folder(0750), false},
        {"open to all", folder(0777), false},
        {"a link to a private folder", [&](const std::string& path) { ::symlink(mine.c_str(), path.c_str()); }, false},
        {"a file", [](const std::string& path) { std::ofstream(path) << "x"; }, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Each case gets its own path, numbered in table order, so "case0" is the missing folder's
        // path.
        const std::string path = tmp.Posix("case" + std::to_string(index++));
        c.make(path);
        EXPECT_EQ(win::OwnPrivateFolder(path), c.taken) << c.name;
    }
    struct stat st {};
    ASSERT_EQ(::stat(tmp.Posix("case0").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(RuntimeFolder, TheSessionsFolderElseAPrivateOneNamedForTheToolkit) {
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", tmp.Posix());
    // With XDG_RUNTIME_DIR set, that folder is used and ProvideRuntimeFolder leaves the variable
    // unchanged.
    EXPECT_EQ(win::RuntimeFolder(), tmp.Posix());
    win::ProvideRuntimeFolder();
    EXPECT_STREQ(::getenv("XDG_RUNTIME_DIR"), tmp.Posix().c_str());

    runtime.Set(std::nullopt);
    // Without XDG_RUNTIME_DIR the folder is "/tmp/vantor-" plus the user id, and
    // ProvideRuntimeFolder exports that path.
    const std::string fallback = "/tmp/vantor-" + std::to_string(::getuid());
    EXPECT_EQ(win::RuntimeFolder(), fallback);
    win::ProvideRuntimeFolder();
    ASSERT_NE(::getenv("XDG_RUNTIME_DIR"), nullptr);
    EXPECT_EQ(std::string(::getenv("XDG_RUNTIME_DIR")), fallback);
    struct stat st {};
    // lstat reports a link as itself, so S_ISDIR holds only for a real folder, and its mode must
    // grant no rights to group or others.
    ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

}  // namespace
