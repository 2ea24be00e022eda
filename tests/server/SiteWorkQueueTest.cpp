// The SITE work of all clients in one line: one command per account, at most the share
// running at once and the rest waiting in the order they came; a waiting command whose
// client has gone is dropped, a running one runs to its end and holds its account's
// place until then.
#include "server/SiteWorkQueue.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LoopPump.h"

namespace {

using win::WorkPool;

// Works that run until the test lets each go (or the pool stops), saying when they start.
class Gates {
public:
    std::unique_ptr<TSiteWork> Work(int Index, TFtpCtrlSocket* Client = nullptr) {
        return std::make_unique<TSiteWork>(Client, "TEST", [this, Index](const WorkPool::StopToken& stop) {
            m_started[Index] = true;
            while (!m_released[Index] && !stop.Requested()) std::this_thread::yield();
            return "230 work " + std::to_string(Index);
        });
    }
    bool Started(int Index) const { return m_started[Index]; }
    void Release(int Index) { m_released[Index] = true; }

private:
    std::array<std::atomic<bool>, 8> m_started{};
    std::array<std::atomic<bool>, 8> m_released{};
};

// What the queue's ends said, in order: the reply (empty for a dropped work), whether it
// succeeded and whether its client was still there.
struct Ends {
    TSiteWorkQueue::TEnded Recorder() {
        return [this](TSiteWork& work, const std::string& reply, bool succeeded) {
            lines.push_back(reply + (succeeded ? " ok" : " failed") + (work.Client() ? "" : " no client"));
        };
    }
    std::vector<std::string> lines;
};

class SiteWorkQueueTest : public ::testing::Test {
protected:
    void TearDown() override { WorkPool::Instance().Stop(); }
    // A client as the queue sees it: a pointer it compares and never follows.
    TFtpCtrlSocket* Client(int Index) { return reinterpret_cast<TFtpCtrlSocket*>(&m_sockets[Index]); }
    Gates gates;
    Ends ends;

private:
    std::array<int, 4> m_sockets{};
};

TEST_F(SiteWorkQueueTest, TheShareRunsAtOnceAndTheRestWaitInTheirOrder) {
    TSiteWorkQueue queue(2);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(queue.Admits("user" + std::to_string(i)));
        queue.Add("user" + std::to_string(i), gates.Work(i, Client(i)), ends.Recorder());
    }
    ASSERT_TRUE(testing_support::PumpUntil([&] { return gates.Started(0) && gates.Started(1); }));
    EXPECT_EQ(queue.Running(), 2u);
    EXPECT_EQ(queue.Waiting(), 2u);
    EXPECT_FALSE(queue.Admits("user3")) << "a waiting work holds its account's place";
    EXPECT_TRUE(queue.Admits("User0")) << "logins are told apart by case";

    gates.Release(1);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return gates.Started(2); }));
    EXPECT_FALSE(gates.Started(3));
    EXPECT_TRUE(queue.Admits("user1"));
    EXPECT_EQ(ends.lines, std::vector<std::string>{"230 work 1 ok"});

    for (int i : {0, 2, 3}) gates.Release(i);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return ends.lines.size() == 4; }));
    EXPECT_EQ(queue.Running() + queue.Waiting(), 0u);
    EXPECT_TRUE(queue.Admits("user3"));
}

TEST_F(SiteWorkQueueTest, AGoneClientsWaitingWorkIsDroppedAndItsRunningWorkGoesOn) {
    TFtpCtrlSocket* running = Client(0);
    TFtpCtrlSocket* waiting = Client(1);
    TSiteWorkQueue queue(1);
    queue.Add("alice", gates.Work(0, running), ends.Recorder());
    queue.Add("bob", gates.Work(1, waiting), ends.Recorder());
    ASSERT_TRUE(testing_support::PumpUntil([&] { return gates.Started(0); }));

    queue.ForgetClient(waiting);
    EXPECT_EQ(ends.lines, std::vector<std::string>{" failed no client"});
    EXPECT_TRUE(queue.Admits("bob"));
    queue.ForgetClient(running);
    EXPECT_FALSE(queue.Admits("alice")) << "hanging up gives the account no second place";

    gates.Release(0);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return ends.lines.size() == 2; }));
    EXPECT_EQ(ends.lines[1], "230 work 0 ok no client");
    EXPECT_TRUE(queue.Admits("alice"));
    EXPECT_FALSE(gates.Started(1)) << "the dropped work never ran";
}

}  // namespace
