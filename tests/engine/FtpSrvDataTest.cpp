// Transfers in large steps: every byte counted once in BytesSent, OnRetrDataSent and
// OnStorDataAvailable; REST offsets; partial sends; and a loop that stays shared while
// a huge download runs (ABOR, QUIT and other clients' transfers are served meanwhile).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "engine/FtpLimits.h"
#include "engine/FtpSrv.h"
#include "platform/WorkPool.h"
#include "tests/engine/FtpTestClient.h"
#include "tests/support/LoopPump.h"
#include "tests/support/TempFolder.h"
#include "ui/Streams.h"

using engine_testing::DataClient;
using engine_testing::TestClient;
using testing_support::PumpUntil;
using testing_support::TempFolder;

namespace {

std::string Pattern(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(((i + seed) * 2654435761u) >> 24);
    return bytes;
}

// A host's stream that gives at most `most` bytes a read; an endless one never ends.
class HostStream : public TStream {
public:
    HostStream(std::string content, std::size_t most) : m_content(std::move(content)), m_most(most) {}
    static std::unique_ptr<HostStream> Endless() {
        auto stream = std::make_unique<HostStream>(std::string(), 1 << 20);
        stream->m_endless = true;
        return stream;
    }

    std::size_t Read(void* buffer, std::size_t count) override {
        count = std::min(count, m_most);
        if (m_endless) {
            std::fill_n(static_cast<char*>(buffer), count, 'e');
            return count;
        }
        count = std::min(count, m_content.size() - m_position);
        m_content.copy(static_cast<char*>(buffer), count, m_position);
        m_position += count;
        return count;
    }
    std::size_t Write(const void*, std::size_t) override { return 0; }
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return static_cast<std::int64_t>(m_position); }
    void SetSize(std::int64_t) override {}

private:
    std::string m_content;
    std::size_t m_most;
    std::size_t m_position = 0;
    bool m_endless = false;
};

// The steps OnRetrDataSent told of (by how much BytesSent grew each time): each one a
// step that went out, none larger than a step, adding up to the download.
void ExpectSteps(const std::vector<std::int64_t>& told, std::int64_t size, std::int64_t largest) {
    for (std::int64_t step : told) {
        EXPECT_GT(step, 0);
        EXPECT_LE(step, largest);
    }
    EXPECT_EQ(std::accumulate(told.begin(), told.end(), std::int64_t{0}), size);
}

class TransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Made());
        server.SetPort("0");
        server.OnAuthenticate = [this](TObject*, TFtpCtrlSocket* client, const std::string&, const std::string&,
                                       bool&) { client->SetHomeFolder(folder.Windows() + "\\"); };
        // A download of "host" comes from the stream the test puts here.
        server.OnRetrSessionConnected = [this](TObject*, TFtpCtrlSocket* client, TWSocket*, win::WORD) {
            if (hostStream && client->TransferPath() == folder.Windows("host")) client->SetTransferStream(hostStream);
        };
        server.OnRetrDataSent = [this](TObject*, TFtpCtrlSocket* client, TWSocket*, win::WORD) {
            std::int64_t& last = bytesSentBefore[client];
            steps[client].push_back(client->BytesSent() - last);
            last = client->BytesSent();
        };
        server.OnRetrSessionClosed = [this](TObject*, TFtpCtrlSocket* client, TWSocket*, win::WORD) {
            finalBytesSent[client] = client->BytesSent();
        };
        server.OnStorDataAvailable = [this](TObject*, TFtpCtrlSocket*, TWSocket*, const char*, int length,
                                            win::WORD) { received.push_back(length); };
        server.StartListening();
    }

    // What a new client receives for Command (RETR, LIST or NLST), run to its end; Started
    // is the reply that starts it.
    std::string ReceivedByNewClient(const std::string& Command, const std::string& Started) {
        TestClient client(server);
        client.LogIn();
        DataClient data(client);
        EXPECT_TRUE(data.Connect());
        EXPECT_EQ(client.Ask(Command), Started);
        EXPECT_EQ(client.Line(), "226 File sent ok");
        EXPECT_TRUE(data.WaitClosed());
        return data.Received();
    }

    // The one client's record of its download steps.
    const std::vector<std::int64_t>& StepsOfOnlyClient() {
        EXPECT_EQ(steps.size(), 1u);
        return steps.begin()->second;
    }

    TempFolder folder;
    TFtpServer server{nullptr};
    TStream* hostStream = nullptr;
    std::map<TFtpCtrlSocket*, std::int64_t> bytesSentBefore, finalBytesSent;
    std::map<TFtpCtrlSocket*, std::vector<std::int64_t>> steps;
    std::vector<int> received;
};

TEST_F(TransferTest, DownloadsCountEveryByteOnceInTheirSteps) {
    const std::string content = Pattern(3 * 1024 * 1024 + 17, 1);
    folder.WriteFile("file.bin", content);
    folder.WriteFile("empty.bin", "");
    const std::string small = Pattern(5000, 6);
    folder.WriteFile("small.bin", small);
    const struct {
        const char* label;
        std::string name;
        bool resume;            // from byte 1000
        bool late;              // the data connection made after RETR
        std::size_t hostReads;  // the most a read of the host's stream gives; 0: no stream
        std::string expected;
        std::int64_t largestStep;
    } cases[] = {
        {"a file", "file.bin", false, false, 0, content, kFileSendStep},
        {"a file from an offset", "file.bin", true, false, 0, content.substr(1000), kFileSendStep},
        {"a file in one step", "small.bin", false, false, 0, small, kFileSendStep},
        {"a file in one step, connected late", "small.bin", false, true, 0, small, kFileSendStep},
        {"an empty file", "empty.bin", false, false, 0, "", 0},
        {"a host's stream", "host", false, false, content.size(), content, kTransferBufferSize},
        {"a host's stream, connected late", "host", false, true, content.size(), content, kTransferBufferSize},
        {"a host's stream of short reads", "host", false, false, 1000, content, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        steps.clear();
        bytesSentBefore.clear();
        finalBytesSent.clear();
        HostStream stream(content, c.hostReads);
        hostStream = c.hostReads ? &stream : nullptr;
        TestClient client(server);
        client.LogIn();
        if (c.resume) {
            EXPECT_EQ(client.Ask("REST 1000"), "350 REST supported. Ready to resume at byte offset 1000.");
        }
        DataClient data(client);
        if (!c.late) {
            ASSERT_TRUE(data.Connect());
        }
        EXPECT_EQ(client.Ask("RETR " + c.name), "150 Opening data connection for " + c.name + ".");
        if (c.late) {
            ASSERT_TRUE(data.Connect());
        }
        EXPECT_EQ(client.Line(), "226 File sent ok");
        ASSERT_TRUE(data.WaitClosed());
        EXPECT_TRUE(data.Received() == c.expected) << data.Received().size() << " of " << c.expected.size();

        const std::int64_t size = static_cast<std::int64_t>(c.expected.size());
        ASSERT_EQ(finalBytesSent.size(), 1u);
        EXPECT_EQ(finalBytesSent.begin()->second, size);
        if (size > 0) ExpectSteps(StepsOfOnlyClient(), size, c.largestStep);
        if (size == 0) {
            EXPECT_TRUE(steps.empty());
        }
    }
}

// A client that knows the size hangs up once it has every byte, before the server would
// look for more: that download was whole, and is told so.
TEST_F(TransferTest, AClientThatHangsUpWithTheWholeFileIsToldItWasSent) {
    for (std::size_t size : {std::size_t{4}, std::size_t{5000}, std::size_t{kFileSendStep}, std::size_t{kFileSendStep + 3}}) {
        SCOPED_TRACE(size);
        steps.clear();
        bytesSentBefore.clear();
        const std::string content = Pattern(size, 7);
        folder.WriteFile("whole.bin", content);
        TestClient client(server);
        client.LogIn();
        DataClient data(client);
        data.CloseAfter(static_cast<long long>(size));
        ASSERT_TRUE(data.Connect());
        EXPECT_EQ(client.Ask("RETR whole.bin"), "150 Opening data connection for whole.bin.");
        EXPECT_EQ(client.Line(), "226 File sent ok");
        // The reply may overtake the last bytes, which are still on their way.
        ASSERT_TRUE(data.WaitClosed());
        EXPECT_TRUE(data.Received() == content);
        ExpectSteps(StepsOfOnlyClient(), static_cast<std::int64_t>(size), kFileSendStep);
    }
}

// A reader slower than the network leaves the kernel able to take only part of a step,
// or nothing; the download goes on from where each step stopped.
TEST_F(TransferTest, ADownloadToASlowReaderGoesOnAfterPartialSends) {
    const std::string content = Pattern(12 * 1024 * 1024, 2);
    folder.WriteFile("file.bin", content);
    TestClient client(server);
    client.LogIn();
    DataClient data(client);
    ASSERT_TRUE(data.Connect());
    data.ReadAtMost(16 * 1024);
    EXPECT_EQ(client.Ask("RETR file.bin"), "150 Opening data connection for file.bin.");
    EXPECT_EQ(client.Line(), "226 File sent ok");
    ASSERT_TRUE(data.WaitClosed());
    EXPECT_TRUE(data.Received() == content);
    const std::vector<std::int64_t>& told = StepsOfOnlyClient();
    ExpectSteps(told, static_cast<std::int64_t>(content.size()), kFileSendStep);
    EXPECT_TRUE(std::any_of(told.begin(), told.end() - 1, [](std::int64_t step) { return step < kFileSendStep; }))
        << "some step was taken in part";
}

// A client may end its sending after its last command, as a script that sends RETR and
// then shuts its side does: the download and its reply still come, then the server closes.
TEST_F(TransferTest, AClientThatEndsItsSendingAfterRetrStillGetsTheDownloadAndItsReply) {
    const std::string content = Pattern(16 * 1024 * 1024, 4);
    folder.WriteFile("file.bin", content);
    int disconnects = 0;
    server.OnClientDisconnect = [&](TObject*, TFtpCtrlSocket*, win::WORD) { ++disconnects; };
    TestClient client(server);
    client.LogIn();
    DataClient data(client);
    ASSERT_TRUE(data.Connect());
    // Nothing is read before the server has seen the end: the download cannot be over.
    data.Pause();
    client.Send("RETR file.bin");
    client.EndSending();
    EXPECT_EQ(client.Line(), "150 Opening data connection for file.bin.");
    testing_support::PumpPending();
    EXPECT_FALSE(client.Closed());
    data.Resume();
    EXPECT_EQ(client.Line(), "226 File sent ok");
    ASSERT_TRUE(data.WaitClosed());
    EXPECT_TRUE(data.Received() == content);
    ASSERT_TRUE(client.WaitClosed());
    EXPECT_TRUE(PumpUntil([&] { return disconnects == 1; }));

    // A passive transfer that the client never came to holds nothing.
    TestClient gone(server);
    gone.LogIn();
    EXPECT_EQ(gone.Ask("PASV").substr(0, 4), "227 ");
    EXPECT_EQ(gone.Ask("RETR file.bin"), "150 Opening data connection for file.bin.");
    gone.EndSending();
    ASSERT_TRUE(gone.WaitClosed());
    EXPECT_TRUE(PumpUntil([&] { return disconnects == 2; }));
}

// Idle logins held their places for good. A logged-in session that has had no command and
// no reply for the idle time is closed, unless the server is still busy for it: its
// download runs (its client reads slowly) or its command's answer is still to come.
// Commands keep a session; once its business is done (the transfer's end or the answer is
// its last reply), a busy one is idle like any other.
TEST_F(TransferTest, IdleSessionsCloseButNotWhileTheirTransferRunsOrTheirAnswerIsToCome) {
    const unsigned idle = 300;
    server.SetIdleTimeout(idle);
    folder.WriteFile("file.bin", Pattern(16 * 1024 * 1024, 5));
    TFtpCtrlSocket* answerToCome = nullptr;
    server.OnClientCommand = [&](TObject*, TFtpCtrlSocket* client, std::string& keyword, std::string&,
                                 std::string&) {
        if (keyword != "SLOW") return;
        answerToCome = client;
        server.DeferAnswer(client);
    };
    const std::string closing = "421 No command in time, closing control connection.";
    // For each client closed, how long after the reply before.
    std::map<TFtpCtrlSocket*, win::DWORD> lastReplyAt;
    std::vector<win::DWORD> idleTimes;
    server.OnAnswerToClient = [&](TObject*, TFtpCtrlSocket* client, std::string& answer) {
        const win::DWORD now = win::GetTickCount();
        if (answer == closing) idleTimes.push_back(now - lastReplyAt[client]);
        lastReplyAt[client] = now;
    };
    TestClient quiet(server), talking(server), downloading(server), waiting(server);
    for (TestClient* client : {&talking, &downloading, &waiting}) client->LogIn();
    DataClient data(downloading);
    ASSERT_TRUE(data.Connect());
    data.Pause();
    EXPECT_EQ(downloading.Ask("RETR file.bin"), "150 Opening data connection for file.bin.");
    waiting.Send("SLOW");
    ASSERT_TRUE(PumpUntil([&] { return answerToCome != nullptr; }));
    quiet.LogIn();
    const win::DWORD loggedIn = win::GetTickCount();
    const auto eachIdleLongEnough = [&] {
        return std::all_of(idleTimes.begin(), idleTimes.end(), [&](win::DWORD time) { return time >= idle - 20; });
    };

    // Three idle times, one client talking all along.
    while (win::GetTickCount() - loggedIn < 3 * idle) {
        EXPECT_EQ(talking.Ask("NOOP"), "200 Ok. Parameter was ''.");
        PumpUntil([] { return false; }, idle / 4);
    }
    EXPECT_EQ(quiet.Line(), closing);
    EXPECT_TRUE(quiet.WaitClosed());
    EXPECT_EQ(idleTimes.size(), 1u);
    for (TestClient* client : {&talking, &downloading, &waiting}) {
        EXPECT_FALSE(client->Closed());
        EXPECT_EQ(client->Pending(), "");
    }

    data.Resume();
    EXPECT_EQ(downloading.Line(), "226 File sent ok");
    server.SendDeferredAnswer(answerToCome, "250 Done.");
    EXPECT_EQ(waiting.Line(), "250 Done.");
    EXPECT_EQ(downloading.Line(), closing);
    EXPECT_EQ(waiting.Line(), closing);
    EXPECT_TRUE(downloading.WaitClosed());
    EXPECT_TRUE(waiting.WaitClosed());
    EXPECT_TRUE(eachIdleLongEnough()) << ::testing::PrintToString(idleTimes);
}

TEST_F(TransferTest, UploadsAreWrittenWholeAndToldOfInTheirReceives) {
    const std::string content = Pattern(3 * 1024 * 1024 + 17, 3);
    const struct {
        const char* What;
        bool Resume;
        std::size_t OldSize;
    } cases[] = {{"over a shorter file", false, 5000},
                 {"over a longer file, which ends where the upload does", false, content.size() + 5000},
                 {"resumed at 1000", true, 5000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const bool resume = c.Resume;
        const std::string old = Pattern(c.OldSize, 4);
        received.clear();
        folder.WriteFile("up.bin", old);
        TestClient client(server);
        client.LogIn();
        if (resume) {
            EXPECT_EQ(client.Ask("REST 1000"), "350 REST supported. Ready to resume at byte offset 1000.");
        }
        DataClient data(client);
        ASSERT_TRUE(data.Connect());
        EXPECT_EQ(client.Ask("STOR up.bin"), "150 Opening data connection for up.bin.");
        data.Socket().SendText(content);
        ASSERT_TRUE(PumpUntil([&] { return data.Socket().AllSent(); }));
        data.Socket().Close();
        EXPECT_EQ(client.Line(), "226 File received ok");
        EXPECT_TRUE(folder.ReadFile("up.bin") == (resume ? old.substr(0, 1000) + content : content));
        std::int64_t total = 0;
        for (int length : received) {
            EXPECT_GT(length, 0);
            EXPECT_LE(length, kTransferBufferSize);
            total += length;
        }
        EXPECT_EQ(total, static_cast<std::int64_t>(content.size()));
    }
}

// A resumed upload holds its file against other writers: a second one to the same name
// fails as it starts, and only the upload whose bytes are in the file is told it worked.
TEST_F(TransferTest, ASecondResumedUploadToOneNameFailsAtItsStart) {
    const std::string old = Pattern(5000, 11);
    const std::string first = Pattern(300000, 12);
    folder.WriteFile("up.bin", old);
    TestClient one(server);
    TestClient two(server);
    one.LogIn();
    two.LogIn();
    DataClient oneData(one);
    DataClient twoData(two);
    ASSERT_TRUE(oneData.Connect());
    ASSERT_TRUE(twoData.Connect());
    ASSERT_EQ(one.Ask("REST 1000"), "350 REST supported. Ready to resume at byte offset 1000.");
    ASSERT_EQ(one.Ask("STOR up.bin"), "150 Opening data connection for up.bin.");
    oneData.Socket().SendText(first.substr(0, 1000));
    // Its first block is in the file, which it holds from then on.
    ASSERT_TRUE(PumpUntil([this] { return !received.empty(); }));

    ASSERT_EQ(two.Ask("REST 1000"), "350 REST supported. Ready to resume at byte offset 1000.");
    ASSERT_EQ(two.Ask("STOR up.bin"), "150 Opening data connection for up.bin.");
    twoData.Socket().SendText(Pattern(3000, 13));
    EXPECT_EQ(two.Line(), "426 Connection closed; Cannot open file " + folder.Windows("up.bin") + ".");

    oneData.Socket().SendText(first.substr(1000));
    ASSERT_TRUE(PumpUntil([&] { return oneData.Socket().AllSent(); }));
    oneData.Socket().Close();
    EXPECT_EQ(one.Line(), "226 File received ok");
    EXPECT_TRUE(folder.ReadFile("up.bin") == old.substr(0, 1000) + first);
}

// A host that fails on the upload's second step has it aborted: the rest is taken and
// dropped without holding the loop, and the reply tells why.
TEST_F(TransferTest, AnUploadTheHostFailsEndsWithItsReason) {
    server.OnStorDataAvailable = [this](TObject*, TFtpCtrlSocket*, TWSocket*, const char*, int length, win::WORD) {
        received.push_back(length);
        if (received.size() == 2) throw Exception("disk full");
    };
    // It replaces a larger file, which keeps only what the upload wrote.
    folder.WriteFile("up.bin", Pattern(3 * 1024 * 1024, 9));
    TestClient client(server);
    client.LogIn();
    DataClient data(client);
    ASSERT_TRUE(data.Connect());
    EXPECT_EQ(client.Ask("STOR up.bin"), "150 Opening data connection for up.bin.");
    const std::string content = Pattern(32 * 1024 * 1024, 7);
    data.Socket().SendText(content);
    EXPECT_EQ(client.Line(), "426 Connection closed; disk full.");
    EXPECT_TRUE(data.WaitClosed());
    EXPECT_EQ(received.size(), 2u) << "nothing more reaches the host";
    EXPECT_EQ(client.Ask("NOOP"), "200 Ok. Parameter was ''.");
    ASSERT_TRUE(PumpUntil([&] { return folder.ReadFile("up.bin").size() == static_cast<std::size_t>(received[0]); }));
    EXPECT_TRUE(folder.ReadFile("up.bin") == content.substr(0, static_cast<std::size_t>(received[0])));
}

TEST_F(TransferTest, AborIsAnsweredWhileALargeUploadRuns) {
    TestClient client(server);
    client.LogIn();
    DataClient data(client);
    ASSERT_TRUE(data.Connect());
    EXPECT_EQ(client.Ask("STOR up.bin"), "150 Opening data connection for up.bin.");
    // An upload that never ends: another block each time the last one went out.
    const std::string block = Pattern(1024 * 1024, 8);
    data.Socket().OnDataSent = [&](TObject*, win::WORD) { data.Socket().SendText(block); };
    data.Socket().SendText(block);
    ASSERT_TRUE(PumpUntil([this] { return received.size() > 4; })) << "it runs";
    EXPECT_EQ(client.Ask("ABOR"), "426 Connection closed; ABORT requested by client.");
    EXPECT_EQ(client.Line(), "225 ABOR command successful.");
    EXPECT_TRUE(data.WaitClosed());
}

// The huge downloads below never end by themselves: a host's endless stream, and a file
// far larger than any test could send, sent by the kernel.
// Holds every thread of the work pool until Open: the listings' blocks wait meanwhile.
class PoolHeld {
public:
    PoolHeld() {
        for (std::size_t i = 0; i < win::kWorkThreads; ++i)
            win::WorkPool::Instance().Submit([open = m_open](const win::WorkPool::StopToken&) { open.wait(); },
                                             [](std::exception_ptr) {});
    }
    ~PoolHeld() { Open(); }
    void Open() {
        if (m_opened) return;
        m_opened = true;
        m_promise.set_value();
    }

private:
    std::promise<void> m_promise;
    std::shared_future<void> m_open = m_promise.get_future().share();
    bool m_opened = false;
};

// Lines of a listing, and their count.
long Lines(const std::string& listing) {
    return static_cast<long>(std::count(listing.begin(), listing.end(), '\n'));
}

TEST_F(TransferTest, AListingIsReadOffTheLoopWhileEveryoneElseIsServed) {
    constexpr int kEntries = 3000;  // several blocks
    for (int i = 0; i < kEntries; ++i) std::ofstream(folder.Posix("f" + std::to_string(i) + ".txt")).close();
    TestClient lister(server);
    lister.LogIn();
    TestClient other(server);
    other.LogIn();
    DataClient data(lister);
    ASSERT_TRUE(data.Connect());
    PoolHeld held;
    // Nothing of the folder can be read: the reply comes at once all the same, and the
    // loop serves the others.
    EXPECT_EQ(lister.Ask("LIST"), "150 Opening data connection for directory list.");
    EXPECT_EQ(other.Ask("NOOP during"), "200 Ok. Parameter was 'during'.");
    testing_support::PumpPending();
    EXPECT_EQ(lister.Pending(), "");
    EXPECT_EQ(data.Received(), "");
    held.Open();
    EXPECT_EQ(lister.Line(), "226 File sent ok");
    ASSERT_TRUE(data.WaitClosed());
    const std::string& listing = data.Received();
    EXPECT_EQ(Lines(listing), kEntries + 2) << "with . and ..";
    for (int i : {0, 1499, 2999}) EXPECT_NE(listing.find(" f" + std::to_string(i) + ".txt\r\n"), std::string::npos) << i;
}

TEST_F(TransferTest, NothingIsReadBeforeTheDataConnectionIsMade) {
    for (int i = 0; i < 100; ++i) std::ofstream(folder.Posix("f" + std::to_string(i) + ".txt")).close();
    TestClient client(server);
    client.LogIn();
    DataClient data(client);
    EXPECT_EQ(client.Ask("NLST"), "150 Opening data connection for directory list.");
    testing_support::PumpPending();
    EXPECT_EQ(win::WorkPool::Instance().Outstanding(), 0u);
    ASSERT_TRUE(data.Connect());
    EXPECT_EQ(client.Line(), "226 File sent ok");
    ASSERT_TRUE(data.WaitClosed());
    EXPECT_EQ(Lines(data.Received()), 102);
}

TEST_F(TransferTest, AClientThatLeavesWhileItsFolderIsListedLeavesTheServerServing) {
    constexpr int kEntries = 2000;
    for (int i = 0; i < kEntries; ++i) std::ofstream(folder.Posix("f" + std::to_string(i) + ".txt")).close();
    int disconnects = 0;
    server.OnClientDisconnect = [&](TObject*, TFtpCtrlSocket*, win::WORD) { ++disconnects; };
    {
        PoolHeld held;
        TestClient leaving(server);
        leaving.LogIn();
        DataClient data(leaving);
        ASSERT_TRUE(data.Connect());
        EXPECT_EQ(leaving.Ask("LIST"), "150 Opening data connection for directory list.");
        // Leaves while its first block waits to be read.
    }
    ASSERT_TRUE(PumpUntil([&] { return disconnects == 1; }));
    // Whatever of its listing was still to come is dropped.
    EXPECT_TRUE(PumpUntil([] { return win::WorkPool::Instance().Outstanding() == 0; }));
    const std::string names = ReceivedByNewClient("NLST", "150 Opening data connection for directory list.");
    EXPECT_EQ(Lines(names), kEntries + 2);
}

// The host's additions come after the last block; a failure of the listing itself
// (there, or a block that cannot be read) answers as a listing does, and ends nothing else.
TEST_F(TransferTest, TheHostsAdditionsEndTheListingAndTheirFailureFailsIt) {
    for (int i = 0; i < 2000; ++i) std::ofstream(folder.Posix("f" + std::to_string(i) + ".txt")).close();
    server.OnAlterDirectory = [](TObject*, TFtpCtrlSocket* client, std::string&, bool) {
        client->TransferStream()->WriteBuffer("<pub>\r\n", 7);
    };
    const std::string names = ReceivedByNewClient("NLST", "150 Opening data connection for directory list.");
    EXPECT_EQ(Lines(names), 2003);
    EXPECT_EQ(names.substr(names.size() - 7), "<pub>\r\n");

    server.OnAlterDirectory = [](TObject*, TFtpCtrlSocket*, std::string&, bool) { throw Exception("no memory"); };
    TestClient client(server);
    client.LogIn();
    DataClient data(client);
    ASSERT_TRUE(data.Connect());
    EXPECT_EQ(client.Ask("NLST"), "150 Opening data connection for directory list.");
    EXPECT_EQ(client.Line(), "451 Failed: no memory.");
    EXPECT_EQ(client.Ask("NOOP"), "200 Ok. Parameter was ''.");
}

// A transfer keeps what it is from the command that started it: commands between it and
// its passive connection change nothing of it.
TEST_F(TransferTest, ATransferWaitsForItsConnectionWhateverCommandsComeBetween) {
    const std::string content = Pattern(100000, 9);
    folder.WriteFile("file.bin", content);
    const std::string between[] = {"NOOP", "TYPE I", "PWD", "REST 5"};
    for (const std::string& command : between) {
        SCOPED_TRACE(command);
        TestClient client(server);
        client.LogIn();
        {
            DataClient data(client);
            EXPECT_EQ(client.Ask("RETR file.bin"), "150 Opening data connection for file.bin.");
            EXPECT_NE(client.Ask(command).substr(0, 1), "5");
            ASSERT_TRUE(data.Connect());
            EXPECT_EQ(client.Line(), "226 File sent ok");
            ASSERT_TRUE(data.WaitClosed());
            EXPECT_TRUE(data.Received() == content);
        }
        {
            DataClient data(client);
            EXPECT_EQ(client.Ask("STOR up.bin"), "150 Opening data connection for up.bin.");
            EXPECT_NE(client.Ask(command).substr(0, 1), "5");
            ASSERT_TRUE(data.Connect());
            data.Socket().SendText(content);
            ASSERT_TRUE(PumpUntil([&] { return data.Socket().AllSent(); }));
            data.Socket().Close();
            EXPECT_EQ(client.Line(), "226 File received ok");
            EXPECT_TRUE(folder.ReadFile("up.bin") == content);
        }
        {
            DataClient data(client);
            EXPECT_EQ(client.Ask("NLST file.bin"), "150 Opening data connection for directory list.");
            EXPECT_NE(client.Ask(command).substr(0, 1), "5");
            ASSERT_TRUE(data.Connect());
            EXPECT_EQ(client.Line(), "226 File sent ok");
            ASSERT_TRUE(data.WaitClosed());
            EXPECT_EQ(data.Received(), "file.bin\r\n");
        }
        // ABOR ends a transfer that waits, and the next one starts afresh.
        EXPECT_EQ(client.Ask("PASV").substr(0, 4), "227 ");
        EXPECT_EQ(client.Ask("RETR file.bin"), "150 Opening data connection for file.bin.");
        EXPECT_EQ(client.Ask("ABOR"), "426 Connection closed; ABORT requested by client.");
        EXPECT_EQ(client.Line(), "225 ABOR command successful.");
        EXPECT_EQ(ReceivedByNewClient("RETR file.bin", "150 Opening data connection for file.bin."), content);
    }
}

// A transfer whose data connection does not come in time fails as one that never opened,
// and its client goes on.
TEST_F(TransferTest, ATransferWhoseConnectionNeverComesFailsAfterTheTimeOut) {
    folder.WriteFile("file.bin", "data");
    server.SetDataConnectTimeout(100);
    const struct {
        std::string command, started, failed;
    } cases[] = {
        {"RETR file.bin", "150 Opening data connection for file.bin.", "501 Cannot RETR. Data connection never opened"},
        {"LIST", "150 Opening data connection for directory list.", "501 Cannot RETR. Data connection never opened"},
        {"STOR up.bin", "150 Opening data connection for up.bin.", "426 Connection closed; Data connection never opened."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        TestClient client(server);
        client.LogIn();
        EXPECT_EQ(client.Ask("PASV").substr(0, 4), "227 ");
        EXPECT_EQ(client.Ask(c.command), c.started);
        EXPECT_EQ(client.Line(), c.failed);
        EXPECT_EQ(ReceivedByNewClient("RETR file.bin", "150 Opening data connection for file.bin."), "data");
    }
    EXPECT_FALSE(FileExists(folder.Windows("up.bin"))) << "an upload that never came writes nothing";
}

// What the host reads of a client in its data-session events, and after them.
struct SessionView {
    bool active = false;
    bool passiveAccepted = false;
    std::int64_t restartOffset = -1;
    std::string dataPort, path;

    static SessionView Of(const TFtpCtrlSocket& Client) {
        return {Client.DataSessionActive(), Client.PassiveAccepted(), Client.RestartOffset(), Client.DataPortText(),
                Client.TransferPath()};
    }
};

// The host's closed event finds the session over (nothing active, the restart offset and
// data port of a new session) while the transfer is still its own; after the end, the
// transfer's path and failure stay readable until the next transfer starts, and the client
// tells the code of its last command.
TEST_F(TransferTest, TheClosedEventFindsTheSessionOverAndTheTransferOutlastsIt) {
    folder.WriteFile("file.bin", "data");
    SessionView connected, closed;
    server.OnRetrSessionConnected = [&](TObject*, TFtpCtrlSocket* client, TWSocket*, win::WORD) {
        connected = SessionView::Of(*client);
    };
    server.OnRetrSessionClosed = [&](TObject*, TFtpCtrlSocket* client, TWSocket*, win::WORD) {
        closed = SessionView::Of(*client);
    };
    TestClient client(server);
    client.Line();
    EXPECT_EQ(client.Ask("PWD"), "530 Please login with USER and PASS.");
    ASSERT_EQ(server.ClientCount(), 1);
    TFtpCtrlSocket& c = *server.Client(0);
    EXPECT_EQ(c.LastCommandCode(), fcPORT) << "none stored before the login";
    client.Ask("USER u");
    EXPECT_EQ(c.LastCommandCode(), fcUSER);
    client.Ask("PASS p");
    EXPECT_EQ(c.LastCommandCode(), fcPASS);
    EXPECT_EQ(client.Ask("PORT 127,0,0,1,156,64"), "200 Port command successful.");
    EXPECT_EQ(c.DataPortText(), "40000");
    EXPECT_EQ(client.Ask("REST 2").substr(0, 4), "350 ");
    EXPECT_EQ(c.LastCommandCode(), fcREST);
    {
        DataClient data(client);
        EXPECT_EQ(c.LastCommandCode(), fcREST) << "PASV stores no code";
        ASSERT_TRUE(data.Connect());
        ASSERT_TRUE(PumpUntil([&] { return c.PassiveAccepted(); }));
        EXPECT_EQ(client.Ask("RETR file.bin"), "150 Opening data connection for file.bin.");
        EXPECT_EQ(client.Line(), "226 File sent ok");
        ASSERT_TRUE(data.WaitClosed());
        EXPECT_EQ(data.Received(), "ta");
    }
    EXPECT_TRUE(connected.active);
    EXPECT_TRUE(connected.passiveAccepted) << "until the data connection closes";
    EXPECT_EQ(connected.restartOffset, 2);
    EXPECT_FALSE(closed.active);
    EXPECT_FALSE(closed.passiveAccepted);
    EXPECT_EQ(closed.restartOffset, 0);
    EXPECT_EQ(closed.dataPort, "ftp-data");
    EXPECT_EQ(closed.path, folder.Windows("file.bin"));
    EXPECT_EQ(c.Transfer(), nullptr);
    EXPECT_EQ(c.LastCommandCode(), fcRETR);
    EXPECT_EQ(c.TransferPath(), folder.Windows("file.bin"));
    EXPECT_EQ(c.TransferErrorText(), "Transfer Ok");
    EXPECT_FALSE(c.TransferAborted());
    EXPECT_EQ(c.TransferStream(), nullptr);
    // A transfer that failed keeps its failure; the next transfer's start replaces it.
    EXPECT_EQ(client.Ask("PASV").substr(0, 4), "227 ");
    EXPECT_EQ(client.Ask("RETR file.bin"), "150 Opening data connection for file.bin.");
    EXPECT_EQ(client.Ask("ABOR"), "426 Connection closed; ABORT requested by client.");
    EXPECT_EQ(client.Line(), "225 ABOR command successful.");
    EXPECT_TRUE(c.TransferAborted());
    EXPECT_EQ(c.TransferErrorText(), "ABORT requested by client");
    EXPECT_EQ(c.LastCommandCode(), fcRETR) << "ABOR stores no code";
    {
        DataClient data(client);
        ASSERT_TRUE(data.Connect());
        EXPECT_EQ(client.Ask("NLST file.bin"), "150 Opening data connection for directory list.");
        EXPECT_EQ(client.Line(), "226 File sent ok");
        ASSERT_TRUE(data.WaitClosed());
    }
    EXPECT_FALSE(c.TransferAborted());
    EXPECT_EQ(c.TransferPath(), "") << "a listing has no file";
    EXPECT_EQ(c.LastCommandCode(), fcNLST);
}

// A host that raises when a transfer's data connection opens fails that transfer with its
// message, whichever came first, the connection or the command, and the loop never sees
// the exception. Each connected event has its closed event, also when it raised inside
// the command.
TEST_F(TransferTest, AHostThatRaisesWhenTheDataConnectionOpensFailsTheTransfer) {
    folder.WriteFile("file.bin", "data");
    int connectedEvents = 0, closedEvents = 0;
    server.OnRetrSessionConnected = [&connectedEvents](TObject*, TFtpCtrlSocket*, TWSocket*, win::WORD) {
        ++connectedEvents;
        throw Exception("Access prohibed !");
    };
    server.OnStorSessionConnected = server.OnRetrSessionConnected;
    server.OnRetrSessionClosed = [&closedEvents](TObject*, TFtpCtrlSocket* client, TWSocket*, win::WORD) {
        EXPECT_FALSE(client->DataSessionActive());
        ++closedEvents;
    };
    server.OnStorSessionClosed = server.OnRetrSessionClosed;
    // The client's end of an active connection: the server connects to it.
    TWSocket listener(nullptr);
    TWSocket accepted(nullptr);
    listener.SetAddr("127.0.0.1");
    listener.SetPort("0");
    listener.OnSessionAvailable = [&](TObject*, win::WORD) { accepted.SetHSocket(listener.Accept()); };
    ASSERT_EQ(listener.Listen(), 0);
    const int port = std::stoi(listener.LocalPortText());
    const std::string portCommand = Format("PORT 127,0,0,1,%d,%d", port / 256, port % 256);
    enum Way { ConnectedFirst, CommandFirst, Active };
    const struct {
        Way way;
        std::string command, started, failed;
    } cases[] = {
        {ConnectedFirst, "RETR file.bin", "501 Cannot RETR. Access prohibed !", ""},
        {ConnectedFirst, "STOR up.bin", "501 Cannot STOR. Access prohibed !", ""},
        {CommandFirst, "RETR file.bin", "150 Opening data connection for file.bin.", "501 Cannot RETR. Access prohibed !"},
        {CommandFirst, "STOR up.bin", "150 Opening data connection for up.bin.", "426 Connection closed; Access prohibed !."},
        {Active, "RETR file.bin", "150 Opening data connection for file.bin.", "501 Cannot RETR. Access prohibed !"},
        {Active, "STOR up.bin", "150 Opening data connection for up.bin.", "426 Connection closed; Access prohibed !."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + (c.way == ConnectedFirst ? ", connected first" : c.way == CommandFirst ? ", command first" : ", active"));
        TestClient client(server);
        client.LogIn();
        std::unique_ptr<DataClient> data;
        if (c.way == Active) {
            EXPECT_EQ(client.Ask(portCommand), "200 Port command successful.");
        } else {
            data = std::make_unique<DataClient>(client);
            if (c.way == ConnectedFirst) {
                ASSERT_TRUE(data->Connect());
            }
        }
        EXPECT_EQ(client.Ask(c.command), c.started);
        if (c.way == CommandFirst) {
            ASSERT_TRUE(data->Connect());
        }
        if (!c.failed.empty()) {
            EXPECT_EQ(client.Line(), c.failed);
        }
        EXPECT_EQ(client.Ask("NOOP"), "200 Ok. Parameter was ''.");
        EXPECT_EQ(connectedEvents, 1);
        EXPECT_EQ(closedEvents, 1);
        connectedEvents = closedEvents = 0;
        accepted.Close();
    }
    EXPECT_FALSE(FileExists(folder.Windows("up.bin")));
}

// Holds the process to the descriptors it has open: the next one it asks for fails.
class NoDescriptorLeft {
public:
    NoDescriptorLeft() {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        const int lowestFree = ::dup(0);
        ::close(lowestFree);
        const rlimit held{static_cast<rlim_t>(lowestFree), m_saved.rlim_max};
        ::setrlimit(RLIMIT_NOFILE, &held);
    }
    ~NoDescriptorLeft() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }

private:
    rlimit m_saved{};
};

TEST_F(TransferTest, APassiveConnectionThatCannotBeTakenEndsTheOfferAndNothingRaises) {
    TestClient control(server);
    control.LogIn();
    unsigned f[6] = {};
    ASSERT_EQ(std::sscanf(control.Ask("PASV").c_str(), "227 Entering Passive Mode (%u,%u,%u,%u,%u,%u)", &f[0], &f[1],
                          &f[2], &f[3], &f[4], &f[5]),
              6);
    const win::SOCKET waiting = engine_testing::ConnectWithoutLoop(std::to_string(f[4] * 256 + f[5]));
    // The sanitizers' check of a failure's type looks at memory through a pipe of their
    // own, which they cannot make with no descriptor left: a failure of the same type,
    // seen before, spares them the look.
    try {
        TWSocket(nullptr).Send("x", 1);
    } catch (const ESocketException&) {
    }
    {
        // The server cannot take the connection: the offer ends, with no error raised out
        // of the loop (it would be announced again at once, for ever).
        NoDescriptorLeft full;
        EXPECT_EQ(control.Ask("NOOP"), "200 Ok. Parameter was ''.");
        EXPECT_EQ(control.Ask("NOOP again"), "200 Ok. Parameter was 'again'.");
    }
    win::closesocket(waiting);
    EXPECT_EQ(control.Ask("LIST"), "451 Failed: Data connection closed.");
    DataClient data(control);
    ASSERT_TRUE(data.Connect());
    EXPECT_EQ(control.Ask("NLST"), "150 Opening data connection for directory list.");
    EXPECT_EQ(control.Line(), "226 File sent ok");
}

class HugeDownloadTest : public TransferTest {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        std::ofstream(folder.Posix("huge.bin")).close();
        std::filesystem::resize_file(folder.Posix("huge.bin"), std::uintmax_t{1} << 40);  // sparse
    }

    // Starts a download of `name` on a new client whose data connection counts what comes.
    void Start(const std::string& name) {
        control = std::make_unique<TestClient>(server);
        control->LogIn();
        data = std::make_unique<DataClient>(*control);
        ASSERT_TRUE(data->Connect());
        data->Keep(false);
        ASSERT_EQ(control->Ask("RETR " + name), "150 Opening data connection for " + name + ".");
        ASSERT_TRUE(PumpUntil([this] { return data->ReceivedCount() > 4 * kFileSendStep; })) << "it runs";
    }

    std::unique_ptr<HostStream> endless = HostStream::Endless();
    std::unique_ptr<TestClient> control;
    std::unique_ptr<DataClient> data;
};

const char* const kHugeDownloads[] = {"host", "huge.bin"};

TEST_F(HugeDownloadTest, AborIsAnsweredWhileItRuns) {
    hostStream = endless.get();
    for (const char* name : kHugeDownloads) {
        SCOPED_TRACE(name);
        Start(name);
        EXPECT_EQ(control->Ask("ABOR"), "426 Connection closed; ABORT requested by client.");
        EXPECT_EQ(control->Line(), "225 ABOR command successful.");
        EXPECT_TRUE(data->WaitClosed());
        EXPECT_EQ(control->Ask("NOOP"), "200 Ok. Parameter was ''.");
    }
}

// Clients that read a range of a file close the data connection at its end and take 426
// as the answer, as after their ABOR: any other reply fails the range.
TEST_F(HugeDownloadTest, AClientThatHangsUpBeforeTheEndIsAnswered426) {
    hostStream = endless.get();
    const struct {
        const char* label;
        void (*hangUp)(TWSocket& data);
    } hangUps[] = {
        {"a close", [](TWSocket& data) { data.Close(); }},
        {"a reset", [](TWSocket& data) {
             const win::linger reset{1, 0};
             win::setsockopt(data.HSocket(), win::SOL_SOCKET, win::SO_LINGER, reinterpret_cast<const char*>(&reset),
                             sizeof reset);
             data.CloseNoShutdown();
         }},
    };
    for (const auto& hangUp : hangUps) {
        for (const char* name : kHugeDownloads) {
            SCOPED_TRACE(std::string(hangUp.label) + " of " + name);
            Start(name);
            hangUp.hangUp(data->Socket());
            EXPECT_EQ(control->Line(), "426 Connection closed; transfer aborted.");
            EXPECT_EQ(control->Ask("NOOP"), "200 Ok. Parameter was ''.");
        }
    }
}

TEST_F(HugeDownloadTest, QuitIsAnsweredWhileItRunsAndEndsIt) {
    hostStream = endless.get();
    int disconnects = 0;
    server.OnClientDisconnect = [&](TObject*, TFtpCtrlSocket*, win::WORD) { ++disconnects; };
    for (const char* name : kHugeDownloads) {
        SCOPED_TRACE(name);
        Start(name);
        EXPECT_EQ(control->Ask("QUIT"), "221 Goodbye.");
        EXPECT_TRUE(control->WaitClosed());
        EXPECT_TRUE(data->WaitClosed());
    }
    EXPECT_TRUE(PumpUntil([&] { return disconnects == 2; }));
}

TEST_F(HugeDownloadTest, ASmallDownloadFinishesWhileItRuns) {
    hostStream = endless.get();
    const std::string small = Pattern(5000, 5);
    folder.WriteFile("small.bin", small);
    for (const char* name : kHugeDownloads) {
        SCOPED_TRACE(name);
        Start(name);
        EXPECT_EQ(ReceivedByNewClient("RETR small.bin", "150 Opening data connection for small.bin."), small);
        EXPECT_FALSE(data->Closed()) << "the huge one still runs";
        EXPECT_EQ(control->Ask("ABOR"), "426 Connection closed; ABORT requested by client.");
        EXPECT_EQ(control->Line(), "225 ABOR command successful.");
    }
}

}  // namespace
