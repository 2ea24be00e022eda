#include "platform/WorkPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LoopPump.h"

using testing_support::PumpUntil;
using win::WorkPool;

namespace {

// Holds the works that wait on it until Open: lets a test see the pool while works run.
class Gate {
public:
    void Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    // Waits (bounded) until Count works wait here.
    bool Reached(int Count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_waiting >= Count; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_open = false;
};

std::string FailureText(std::exception_ptr failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

class WorkPoolTest : public ::testing::Test {
protected:
    void TearDown() override { WorkPool::Instance().Stop(); }
    WorkPool& Pool() { return WorkPool::Instance(); }
};

TEST_F(WorkPoolTest, DoneRunsOnTheLoopWithWhatTheWorkRaised) {
    const std::thread::id loop = std::this_thread::get_id();
    struct Case {
        std::function<void()> work;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {[] {}, ""},
        {[] { throw std::runtime_error("disk gone"); }, "disk gone"},
        {[] { throw std::bad_alloc(); }, std::bad_alloc().what()},
    };
    std::vector<std::string> seen(cases.size(), "not yet");
    std::vector<std::thread::id> workThreads(cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Pool().Submit(
            [&, i](const WorkPool::StopToken&) {
                workThreads[i] = std::this_thread::get_id();
                cases[i].work();
            },
            [&, i](std::exception_ptr failure) {
                EXPECT_EQ(std::this_thread::get_id(), loop);
                seen[i] = FailureText(failure);
            });
    }
    ASSERT_TRUE(PumpUntil([&] { return Pool().Outstanding() == 0; }));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(seen[i], cases[i].failure) << i;
        EXPECT_NE(workThreads[i], loop) << i;
    }
}

TEST_F(WorkPoolTest, ManyWorksShareABoundedSetOfThreads) {
    Gate gate;
    constexpr int kWorks = 40;
    int done = 0;
    for (int i = 0; i < kWorks; ++i)
        Pool().Submit([&](const WorkPool::StopToken&) { gate.Wait(); }, [&](std::exception_ptr) { ++done; });
    ASSERT_TRUE(gate.Reached(static_cast<int>(win::kWorkThreads)));
    EXPECT_EQ(Pool().Threads(), win::kWorkThreads);
    gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return done == kWorks; }));
    EXPECT_EQ(Pool().Threads(), win::kWorkThreads);
}

TEST_F(WorkPoolTest, ACancelledWorkIsDroppedOrToldToStopAndItsDoneNeverRuns) {
    Gate gate;
    std::atomic<int> sawStop{0};
    std::vector<WorkPool::Ticket> running;
    // Every thread busy with a work that waits for its stop request...
    for (std::size_t i = 0; i < win::kWorkThreads; ++i) {
        running.push_back(Pool().Submit(
            [&](const WorkPool::StopToken& stop) {
                gate.Wait();
                while (!stop.Requested()) std::this_thread::yield();
                ++sawStop;
            },
            [](std::exception_ptr) { ADD_FAILURE() << "a cancelled work's Done ran"; }));
    }
    // ...and one more that waits for a thread.
    std::atomic<bool> queuedRan{false};
    const WorkPool::Ticket queued = Pool().Submit([&](const WorkPool::StopToken&) { queuedRan = true; },
                                                  [](std::exception_ptr) { ADD_FAILURE() << "dropped work's Done"; });
    ASSERT_TRUE(gate.Reached(static_cast<int>(win::kWorkThreads)));
    Pool().Cancel(queued);
    for (WorkPool::Ticket ticket : running) Pool().Cancel(ticket);
    gate.Open();
    EXPECT_EQ(Pool().Outstanding(), 0u);
    bool later = false;
    Pool().Submit([](const WorkPool::StopToken&) {}, [&](std::exception_ptr) { later = true; });
    // The gate and the flags live on this frame: every work must have left them.
    ASSERT_TRUE(PumpUntil([&] { return later && sawStop == static_cast<int>(win::kWorkThreads); }));
    EXPECT_FALSE(queuedRan);
}

TEST_F(WorkPoolTest, StopEndsTheWorkUnderWayDropsTheRestAndLeavesThePoolUsable) {
    Gate gate;
    std::atomic<int> stopped{0};
    std::atomic<bool> lateRan{false};
    for (std::size_t i = 0; i < win::kWorkThreads; ++i) {
        Pool().Submit(
            [&](const WorkPool::StopToken& stop) {
                gate.Wait();
                while (!stop.Requested()) std::this_thread::yield();
                ++stopped;
            },
            [](std::exception_ptr) { ADD_FAILURE() << "Done after the stop"; });
    }
    Pool().Submit([&](const WorkPool::StopToken&) { lateRan = true; }, [](std::exception_ptr) {});
    ASSERT_TRUE(gate.Reached(static_cast<int>(win::kWorkThreads)));
    gate.Open();
    Pool().Stop();
    EXPECT_EQ(stopped, static_cast<int>(win::kWorkThreads));
    EXPECT_FALSE(lateRan);
    EXPECT_EQ(Pool().Threads(), 0u);
    EXPECT_EQ(Pool().Outstanding(), 0u);
    testing_support::PumpPending();

    bool again = false;
    Pool().Submit([](const WorkPool::StopToken&) {}, [&](std::exception_ptr) { again = true; });
    EXPECT_TRUE(PumpUntil([&] { return again; }));
}

// What a work hands to the loop comes before its end, in order, even when the loop takes
// it all at once: its Done may free what those calls name.
TEST_F(WorkPoolTest, AWorkCallsBackOnTheLoopWhileItRunsAndBeforeItsEnd) {
    const std::thread::id loop = std::this_thread::get_id();
    std::vector<int> steps;
    std::vector<int> stepsAtTheEnd;
    bool ended = false;
    Pool().Submit(
        [&](const WorkPool::StopToken&) {
            for (int step = 1; step <= 3; ++step)
                Pool().RunOnLoop([&, step] {
                    EXPECT_EQ(std::this_thread::get_id(), loop);
                    steps.push_back(step);
                });
        },
        [&](std::exception_ptr) {
            stepsAtTheEnd = steps;
            ended = true;
        });
    ASSERT_TRUE(PumpUntil([&] { return ended; }));
    EXPECT_EQ(stepsAtTheEnd, (std::vector<int>{1, 2, 3}));
}

// A call on the loop that raises goes to the loop's error handling, as any handler's
// error would, and costs the calls taken with it nothing: a lost Done would leave its
// owner waiting for ever.
TEST_F(WorkPoolTest, ACallThatRaisesCostsTheCallsTakenWithItNothing) {
    Gate handed;
    std::vector<int> steps;
    bool ended = false;
    Pool().Submit(
        [&](const WorkPool::StopToken&) {
            Pool().RunOnLoop([] { throw std::runtime_error("the host's trouble"); });
            for (int step = 2; step <= 3; ++step) Pool().RunOnLoop([&, step] { steps.push_back(step); });
            handed.Wait();
        },
        [&](std::exception_ptr) { ended = true; });
    // The three calls wait for the loop together: it takes them in one go.
    ASSERT_TRUE(handed.Reached(1));
    handed.Open();
    std::string raised;
    EXPECT_TRUE(PumpUntil([&] {
        try {
            testing_support::PumpPending();
        } catch (const std::runtime_error& error) {
            raised = error.what();
        }
        return ended;
    }));
    EXPECT_EQ(raised, "the host's trouble");
    EXPECT_EQ(steps, (std::vector<int>{2, 3}));
}

// A work that waits inside a call which cannot look at its token is told to stop through
// its interrupt, on the loop, when it is cancelled and when the pool stops; a work that
// has not started needs none.
TEST_F(WorkPoolTest, AWorkUnderWayIsInterruptedWhenAskedToStop) {
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "the pool stopped");
        const std::thread::id loop = std::this_thread::get_id();
        Gate started;
        std::atomic<bool> interrupted{false};
        const WorkPool::Ticket ticket = Pool().Submit(
            [&](const WorkPool::StopToken&) {
                started.Wait();
                // Bounded, so that a missing interrupt fails the test instead of hanging it.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!interrupted && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
            },
            [](std::exception_ptr) {},
            [&] {
                EXPECT_EQ(std::this_thread::get_id(), loop);
                interrupted = true;
            });
        ASSERT_TRUE(started.Reached(1));
        started.Open();
        if (cancel) {
            Pool().Cancel(ticket);
            EXPECT_TRUE(interrupted);
        }
        Pool().Stop();
        EXPECT_TRUE(interrupted);
    }
}

}  // namespace
