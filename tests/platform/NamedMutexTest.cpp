// Named mutexes: the first handle of a name creates it, later handles (of this process
// or another) find it existing, and it lives while any handle is open; a process that
// ends, even by a crash, lets go of its handles.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "platform/NamedMutex.h"
#include "platform/RuntimeFolder.h"

namespace {

// A name of this test run; its lock files are removed when the test ends.
class NamedMutex : public ::testing::Test {
protected:
    std::string UniqueName(const char* what) {
        std::string name = std::string("vantor-test-") + what + "-" + std::to_string(::getpid());
        m_names.push_back(name);
        return name;
    }
    void TearDown() override {
        const std::string folder = win::UserRuntimeFolder("vantor-mutex");
        for (const std::string& name : m_names) {
            std::string file;
            for (char c : name) file += c == '/' ? std::string("%2F") : c == '%' ? std::string("%25") : std::string(1, c);
            ::unlink((folder + "/" + file).c_str());
            ::unlink((folder + "/" + file + ".guard").c_str());
        }
    }

private:
    std::vector<std::string> m_names;
};

// Runs CreateMutex(name) in a child process: 1 when it found the mutex existing, 0
// when it was the first, 2 when it failed.
int ChildFinds(const std::string& name) {
    pid_t child = ::fork();
    if (child == 0) {
        win::HANDLE handle = win::CreateMutex(name);
        ::_exit(handle == 0 ? 2 : win::GetLastError() == win::ERROR_ALREADY_EXISTS ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

TEST_F(NamedMutex, FirstHandleCreatesLaterOnesFindItUntilTheLastCloses) {
    const std::string name = UniqueName("handles");
    win::HANDLE first = win::CreateMutex(name);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);

    win::HANDLE second = win::CreateMutex(name);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);

    // The mutex lives while any handle is open, not only the creator's.
    EXPECT_TRUE(win::CloseHandle(first));
    win::HANDLE third = win::CreateMutex(name);
    EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(win::CloseHandle(second));
    EXPECT_TRUE(win::CloseHandle(third));

    win::HANDLE again = win::CreateMutex(name);
    EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);
    win::CloseHandle(again);
}

TEST_F(NamedMutex, AnotherProcessFindsItWhileHeld) {
    const std::string name = UniqueName("process");
    EXPECT_EQ(ChildFinds(name), 0);  // the child's handle went with the child
    win::HANDLE handle = win::CreateMutex(name);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);
    EXPECT_EQ(ChildFinds(name), 1);
    win::CloseHandle(handle);
    EXPECT_EQ(ChildFinds(name), 0);
}

TEST_F(NamedMutex, ACrashedHolderLeavesNothingBehind) {
    const std::string name = UniqueName("crash");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        char held = win::CreateMutex(name) != 0 ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        ::pause();  // until killed
        ::_exit(0);
    }
    ::close(ready[1]);
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(held, 'y');
    EXPECT_EQ(ChildFinds(name), 1);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    win::HANDLE handle = win::CreateMutex(name);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);
    win::CloseHandle(handle);
}

TEST_F(NamedMutex, NamesMayHoldAnyCharacter) {
    const std::string name = UniqueName("a/b%c\\d");
    win::HANDLE handle = win::CreateMutex(name);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);
    // A different name that would share a file under a careless escaping.
    win::HANDLE other = win::CreateMutex(UniqueName("a%2Fb%c\\d"));
    ASSERT_NE(other, 0u);
    EXPECT_EQ(win::GetLastError(), win::ERROR_SUCCESS);
    win::CloseHandle(handle);
    win::CloseHandle(other);
}

}  // namespace
