// The server's deadlines and address pauses, on moments the tests choose: what falls due
// when, in which order, and which PASS may be decided when.
#include "engine/FtpDeadlines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "engine/FtpLimits.h"

namespace {

using Moment = TFtpDeadlines::Moment;
using std::chrono::milliseconds;

const Moment t0 = Moment{} + std::chrono::hours(1);
const milliseconds kPause{1000};

Moment At(int ms) {
    return t0 + milliseconds(ms);
}

using DueList = std::vector<std::pair<unsigned, TFtpDeadline>>;
using Turns = std::vector<unsigned>;

// What TakeDue gives, as (connection, what) pairs.
DueList Due(TFtpDeadlines& deadlines, int ms) {
    DueList result;
    for (const TFtpDeadlines::TDue& due : deadlines.TakeDue(At(ms))) result.emplace_back(due.Connection, due.What);
    return result;
}

TEST(FtpDeadlinesTest, DeadlinesFallDueEarliestFirstAndOnlyOnce) {
    TFtpDeadlines deadlines;
    EXPECT_FALSE(deadlines.NextDue());
    deadlines.Set(1, TFtpDeadline::Login, At(300));
    deadlines.Set(2, TFtpDeadline::Idle, At(100));
    deadlines.Set(3, TFtpDeadline::Close, At(200));
    deadlines.StartPause(4, "127.0.0.4", At(0), milliseconds(250));
    deadlines.Set(5, TFtpDeadline::Stall, At(220));
    EXPECT_EQ(deadlines.NextDue(), At(100));
    EXPECT_EQ(Due(deadlines, 99), DueList{});
    EXPECT_EQ(Due(deadlines, 250), (DueList{{2, TFtpDeadline::Idle},
                                            {3, TFtpDeadline::Close},
                                            {5, TFtpDeadline::Stall},
                                            {4, TFtpDeadline::Pause}}));
    EXPECT_EQ(Due(deadlines, 250), DueList{}) << "taken away";
    EXPECT_FALSE(deadlines.IsSet(2, TFtpDeadline::Idle));
    EXPECT_EQ(deadlines.NextDue(), At(300));
    // A deadline cleared is never due; the moment it was set for may still wake the
    // caller once, to find nothing.
    deadlines.Clear(1, TFtpDeadline::Login);
    EXPECT_FALSE(deadlines.IsSet(1, TFtpDeadline::Login));
    EXPECT_EQ(Due(deadlines, 1000), DueList{});
    EXPECT_FALSE(deadlines.NextDue());
}

TEST(FtpDeadlinesTest, PostponeMovesOnlyADeadlineThatIsSet) {
    TFtpDeadlines deadlines;
    deadlines.Postpone(1, TFtpDeadline::Idle, At(500));
    EXPECT_FALSE(deadlines.IsSet(1, TFtpDeadline::Idle)) << "not logged in: nothing to move";
    deadlines.Set(1, TFtpDeadline::Idle, At(100));
    deadlines.Set(1, TFtpDeadline::Login, At(150));
    deadlines.Postpone(1, TFtpDeadline::Idle, At(500));
    EXPECT_EQ(Due(deadlines, 200), (DueList{{1, TFtpDeadline::Login}}));
    EXPECT_EQ(deadlines.NextDue(), At(500));
    EXPECT_EQ(Due(deadlines, 500), (DueList{{1, TFtpDeadline::Idle}}));
}

TEST(FtpDeadlinesTest, EveryPasswordOfAnAddressWaitsItsTurnBehindItsPause) {
    TFtpDeadlines deadlines;
    const std::string guesser = "127.0.0.1", other = "127.0.0.2";
    // The first refusal starts the address's pause.
    EXPECT_FALSE(deadlines.WaitForTurn(1, guesser, At(0)));
    deadlines.StartPause(1, guesser, At(0), kPause);
    // Right or wrong, the next passwords of that address wait in turn; another address's not.
    EXPECT_TRUE(deadlines.WaitForTurn(2, guesser, At(10)));
    EXPECT_TRUE(deadlines.WaitForTurn(3, guesser, At(20)));
    EXPECT_TRUE(deadlines.WaitForTurn(4, guesser, At(30)));
    EXPECT_FALSE(deadlines.WaitForTurn(5, other, At(30)));
    EXPECT_EQ(deadlines.TakeTurns(At(999)), Turns{});
    EXPECT_EQ(deadlines.NextDue(), At(1000));

    // The pause is over: the refusal is answered, and the first waiting gets its turn. It is
    // refused too, and starts the next pause.
    EXPECT_EQ(Due(deadlines, 1000), (DueList{{1, TFtpDeadline::Pause}}));
    EXPECT_EQ(deadlines.TakeTurns(At(1000)), Turns{2});
    deadlines.StartPause(2, guesser, At(1000), kPause);
    EXPECT_EQ(deadlines.TakeTurns(At(1000)), Turns{});
    EXPECT_TRUE(deadlines.WaitForTurn(6, guesser, At(1500))) << "behind 3 and 4";

    // 3 is right: no pause, so 4's turn is due at once, then 6's.
    EXPECT_EQ(Due(deadlines, 2000), (DueList{{2, TFtpDeadline::Pause}}));
    EXPECT_EQ(deadlines.TakeTurns(At(2000)), Turns{3});
    EXPECT_LE(deadlines.NextDue(), At(2000));
    EXPECT_EQ(deadlines.TakeTurns(At(2000)), Turns{4});
    EXPECT_EQ(deadlines.TakeTurns(At(2000)), Turns{6});
    EXPECT_EQ(deadlines.TakeTurns(At(2000)), Turns{});

    // Nobody waits and no pause runs: a password is decided at once again.
    EXPECT_FALSE(deadlines.WaitForTurn(7, guesser, At(2000)));
    EXPECT_EQ(deadlines.Refusals(1), 1);
    EXPECT_EQ(deadlines.Refusals(2), 1);
    EXPECT_EQ(deadlines.Refusals(3), 0);
}

TEST(FtpDeadlinesTest, HangingUpShortensNoPauseAndGivesUpTheTurn) {
    TFtpDeadlines deadlines;
    const std::string guesser = "127.0.0.1";
    deadlines.StartPause(1, guesser, At(0), kPause);
    deadlines.Forget(1);
    EXPECT_TRUE(deadlines.WaitForTurn(2, guesser, At(50))) << "the pause runs on without its connection";
    EXPECT_TRUE(deadlines.WaitForTurn(3, guesser, At(60)));
    EXPECT_TRUE(deadlines.WaitForTurn(4, guesser, At(70)));
    deadlines.Forget(2);
    deadlines.LeaveQueue(3);
    EXPECT_EQ(Due(deadlines, 1000), DueList{}) << "the refusal of a connection that is gone is answered to nobody";
    EXPECT_EQ(deadlines.TakeTurns(At(1000)), Turns{4});
    EXPECT_EQ(deadlines.TakeTurns(At(1000)), Turns{});
}

TEST(FtpDeadlinesTest, AFullTableGivesWayToTheAddressWhosePauseEndedLongestAgo) {
    TFtpDeadlines deadlines;
    unsigned connection = 0;
    // Every place taken: one pause over at 1000, the others until 1100.
    deadlines.StartPause(++connection, "10.9.9.9", At(0), kPause);
    for (std::size_t i = 0; i + 1 < kMaxPausedAddresses; ++i)
        deadlines.StartPause(++connection, "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256),
                             At(100), kPause);
    const unsigned queued = ++connection;
    EXPECT_TRUE(deadlines.WaitForTurn(queued, "10.0.0.1", At(1040))) << "one of the table";
    // A fresh address is answered at once; its refusal takes the place of the pause that
    // ended longest ago, and no other address waits for it.
    EXPECT_FALSE(deadlines.WaitForTurn(++connection, "192.0.2.1", At(1050)));
    deadlines.StartPause(connection, "192.0.2.1", At(1050), kPause);
    EXPECT_FALSE(deadlines.WaitForTurn(++connection, "192.0.2.2", At(1060))) << "waits for no other's pause";
    EXPECT_TRUE(deadlines.WaitForTurn(++connection, "192.0.2.1", At(1060))) << "waits for its own";
    const unsigned first = ++connection;
    EXPECT_TRUE(deadlines.WaitForTurn(first, "10.0.0.0", At(1060))) << "a running pause kept its place";
    // While every pause runs, the one that ends soonest gives way, and the PASS commands
    // that waited behind it have their turns at once.
    for (const auto& [address, released] : {std::pair<const char*, unsigned>{"192.0.2.2", first}, {"192.0.2.3", queued}}) {
        deadlines.StartPause(++connection, address, At(1070), kPause);
        EXPECT_LE(deadlines.NextDue(), At(1070));
        EXPECT_EQ(deadlines.TakeTurns(At(1070)), Turns{released});
        EXPECT_EQ(deadlines.TakeTurns(At(1070)), Turns{});
    }
    EXPECT_TRUE(deadlines.WaitForTurn(++connection, "10.0.0.2", At(1080))) << "the others keep theirs";
}

}  // namespace
