// A SITE command's work off the loop: whatever it gives back or raises (std::bad_alloc
// included) comes back to the loop as its client's reply, after what the command does
// there at its end; the program's end stops a work that runs.
#include "server/SiteWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/SiteReply.h"
#include "tests/support/LoopPump.h"

namespace {

using win::WorkPool;

// A command that says, as an archive command does, where its work's folder really is.
class TShowingWork : public TSiteWork {
public:
    TShowingWork(TWork Work, std::vector<std::string>& Steps)
        : TSiteWork(nullptr, "TEST", std::move(Work)), m_steps(Steps) {}

protected:
    void Over() override { m_steps.push_back("over"); }
    std::string Shown(const std::string& Text) const override {
        return Text == "Cannot open file /srv/ftp/a" ? "Cannot open file /a" : Text;
    }

private:
    std::vector<std::string>& m_steps;
};

class SiteWorkTest : public ::testing::Test {
protected:
    void TearDown() override { WorkPool::Instance().Stop(); }
};

TEST_F(SiteWorkTest, WhatTheWorkGivesOrRaisesIsTheReplyOnTheLoop) {
    const std::thread::id loop = std::this_thread::get_id();
    struct Case {
        TSiteWork::TWork work;
        const char* reply;
    };
    const Case cases[] = {
        {[](const WorkPool::StopToken&) { return SiteSuccessReply("TEST"); }, "230 SITE TEST command successful!"},
        {[](const WorkPool::StopToken&) -> std::string { throw ESiteReply("501 Permission denied!"); },
         "501 Permission denied!"},
        {[](const WorkPool::StopToken&) -> std::string { throw Exception("Cannot open file /srv/ftp/a"); },
         "500 Cannot open file /a"},
        {[](const WorkPool::StopToken&) -> std::string { throw std::bad_alloc(); }, "500 std::bad_alloc"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> steps;
        TShowingWork work(c.work, steps);
        work.Start([&](const std::string& reply, bool succeeded) {
            EXPECT_EQ(std::this_thread::get_id(), loop);
            EXPECT_EQ(succeeded, &c == &cases[0]) << c.reply;
            steps.push_back(reply);
        });
        ASSERT_TRUE(testing_support::PumpUntil([&] { return steps.size() == 2; })) << c.reply;
        EXPECT_EQ(steps, (std::vector<std::string>{"over", c.reply}));
    }
}

TEST_F(SiteWorkTest, TheProgramsEndStopsAWorkThatRuns) {
    std::atomic<bool> running{false};
    std::atomic<bool> sawStop{false};
    TSiteWork work(nullptr, "TEST", [&](const WorkPool::StopToken& stop) {
        running = true;
        while (!stop.Requested()) std::this_thread::yield();
        sawStop = true;
        return std::string("230 not sent");
    });
    bool ended = false;
    work.Start([&](const std::string&, bool) { ended = true; });
    ASSERT_TRUE(testing_support::PumpUntil([&] { return running.load(); }));
    WorkPool::Instance().Stop();
    EXPECT_TRUE(sawStop);
    testing_support::PumpPending();
    EXPECT_FALSE(ended) << "nobody is answered once the program ends";
}

}  // namespace
