// Process locks: one claim holds, any other (another process's, or a second in this one)
// finds it held; the lock goes with its holder however the holder ends, whatever number
// its file still shows; a program the holder starts never holds it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/ProcessLock.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

namespace {

using testing_support::ScopedEnvironment;
using testing_support::TempFolder;

// A runtime folder of the test's own, so that no lock of another test or program meets it.
class ProcessLock : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_tmp.Made()); }
    std::string LockFile(const std::string& name) { return m_tmp.Posix("vantor-locks/" + name); }

    TempFolder m_tmp;
    ScopedEnvironment m_runtime{"XDG_RUNTIME_DIR", m_tmp.Posix()};
};

// A child process that claims the lock, tells over a pipe what it got (1 held), and then
// waits until it is killed.
pid_t ChildHolding(const std::string& name, int& state) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        win::TProcessLock lock(name);
        const char got = lock.State() == win::lsHeld ? '1' : '0';
        if (::write(ready[1], &got, 1) != 1) ::_exit(2);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char got = 0;
    state = ::read(ready[0], &got, 1) == 1 && got == '1' ? win::lsHeld : win::lsHeldElsewhere;
    ::close(ready[0]);
    return child;
}

void KillHard(pid_t child) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST_F(ProcessLock, OneClaimHoldsUntilItIsLetGo) {
    {
        win::TProcessLock first("Vantor");
        EXPECT_EQ(first.State(), win::lsHeld);
        win::TProcessLock second("Vantor");
        EXPECT_EQ(second.State(), win::lsHeldElsewhere);
        win::TProcessLock other("Other");
        EXPECT_EQ(other.State(), win::lsHeld) << "each name is a lock of its own";
        int child = 0;
        const pid_t holder = ChildHolding("Vantor", child);
        ASSERT_GT(holder, 0);
        EXPECT_EQ(child, win::lsHeldElsewhere);
        KillHard(holder);
    }
    win::TProcessLock again("Vantor");
    EXPECT_EQ(again.State(), win::lsHeld);
}

// The fault of a record by process number: after kill -9 the number stays in the file,
// and another live program may have it by now. Only a holder that runs counts.
TEST_F(ProcessLock, AKilledHoldersLockGoesWithItWhateverNumberItsFileShows) {
    int state = 0;
    const pid_t holder = ChildHolding("Vantor", state);
    ASSERT_GT(holder, 0);
    ASSERT_EQ(state, win::lsHeld);
    std::ifstream record(LockFile("Vantor"));
    pid_t written = 0;
    record >> written;
    EXPECT_EQ(written, holder);
    EXPECT_EQ(win::TProcessLock("Vantor").State(), win::lsHeldElsewhere);
    KillHard(holder);
    // A live process of another program now shows as the holder.
    std::ofstream(LockFile("Vantor"), std::ios::trunc) << ::getppid() << "\n";
    win::TProcessLock after("Vantor");
    EXPECT_EQ(after.State(), win::lsHeld);
}

TEST_F(ProcessLock, AProgramTheHolderStartsDoesNotKeepTheLock) {
    pid_t started = -1;
    {
        win::TProcessLock lock("Vantor");
        ASSERT_EQ(lock.State(), win::lsHeld);
        // The pipe's end in the child closes at its exec: the end of file says the
        // program runs.
        int execed[2];
        ASSERT_EQ(::pipe2(execed, O_CLOEXEC), 0);
        started = ::fork();
        if (started == 0) {
            ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(execed[1]);
        char none;
        EXPECT_EQ(::read(execed[0], &none, 1), 0);
        ::close(execed[0]);
        ASSERT_GT(started, 0);
    }
    win::TProcessLock next("Vantor");
    EXPECT_EQ(next.State(), win::lsHeld) << "the started program still holds it";
    KillHard(started);
}

TEST_F(ProcessLock, HeldForTheProcessLifeOnceTaken) {
    EXPECT_EQ(win::HoldProcessLock("Life"), win::lsHeld);
    EXPECT_EQ(win::HoldProcessLock("Life"), win::lsHeld);
    EXPECT_EQ(win::TProcessLock("Life").State(), win::lsHeldElsewhere);
    // Another runtime folder is another set of locks.
    TempFolder elsewhere;
    ASSERT_TRUE(elsewhere.Made());
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", elsewhere.Posix());
    EXPECT_EQ(win::TProcessLock("Life").State(), win::lsHeld);
}

TEST_F(ProcessLock, AFolderThatOthersMayEnterGivesNoLock) {
    const std::string folder = m_tmp.Posix("vantor-locks");
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    win::TProcessLock lock("Vantor");
    EXPECT_EQ(lock.State(), win::lsUnavailable);
    EXPECT_NE(lock.Error(), win::ERROR_SUCCESS);
}

}  // namespace
