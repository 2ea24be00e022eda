#include "engine/FtpSrv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/FtpLimits.h"
#include "platform/EventLoop.h"
#include "platform/Paths.h"
#include "tests/engine/FtpTestClient.h"
#include "tests/support/LoopPump.h"
#include "tests/support/TempFolder.h"
#include "ui/FileUtils.h"

using engine_testing::DataClient;
using engine_testing::TestClient;
using testing_support::PumpUntil;
using testing_support::TempFolder;

namespace {

class FtpServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drive C: holds the folders the hosts here serve: the commands act beneath them.
        ASSERT_TRUE(drive.Made());
        for (const char* folder : {"srv/ftp/sub", "srv/other"}) std::filesystem::create_directories(drive.Posix(folder));
        win::SetDriveRoot('C', drive.Posix());
        server.SetPort("0");
        server.OnClientDisconnect = [this](TObject*, TFtpCtrlSocket*, win::WORD) { ++disconnects; };
        server.StartListening();
        ASSERT_TRUE(server.IsListening());
    }

    // Lets in the logins whose password is "right" (at C:\srv); tries counts the decisions,
    // decided holds their user names in turn.
    void LetInRightPasswords() {
        server.OnAuthenticate = [this](TObject*, TFtpCtrlSocket* client, const std::string&,
                                       const std::string& password, bool& authenticated) {
            ++tries;
            decided.push_back(client->UserName());
            authenticated = password == "right";
            client->SetHomeFolder("C:\\srv");
        };
    }

    void TearDown() override { win::SetDriveRoot('C', "/"); }

    TempFolder drive;
    TFtpServer server{nullptr};
    int disconnects = 0;
    int tries = 0;
    std::vector<std::string> decided;
};

TEST_F(FtpServerTest, DispatcherSplitsKeywordAndParameters) {
    std::vector<std::string> seen;
    server.OnClientCommand = [&](TObject*, TFtpCtrlSocket*, std::string& keyword, std::string& params,
                                 std::string&) { seen.push_back(keyword + "|" + params); };
    TestClient client(server);
    EXPECT_EQ(client.Line(), "220 Orvane FTP Server ready.");
    EXPECT_EQ(client.Ask("  cwd\tpub"), "530 Please login with USER and PASS.");
    EXPECT_EQ(client.Ask("\xff\xf4\xff\xf2" "ABOR"), "225 ABOR command successful.");
    EXPECT_EQ(client.Ask("NOOP a\xff\xff" "b  "), "200 Ok. Parameter was 'a\xff" "b  '.");
    EXPECT_EQ(client.Ask("XMKD dir"), "500 'XMKD': command not understood.");
    EXPECT_EQ(client.Ask("-- odd"), "500 '-- odd': command not understood.");
    EXPECT_EQ(client.Ask("PASS x"), "503 Login with USER first.");
    EXPECT_EQ(seen, (std::vector<std::string>{"CWD|pub", "ABOR|", "NOOP|a\xff" "b  ", "XMKD|dir", "|-- odd",
                                              "PASS|x"}));
}

// One blank (or tab) after the keyword separates it from the argument; everything after
// that blank is the argument, so a name that begins or ends with blanks keeps them.
TEST_F(FtpServerTest, TheArgumentIsTheRestOfTheLineAfterOneBlank) {
    std::string seen;
    server.OnClientCommand = [&](TObject*, TFtpCtrlSocket*, std::string& keyword, std::string& params,
                                 std::string&) { seen = keyword + "|" + params; };
    TestClient client(server);
    client.Line();
    const struct {
        std::string line, seen;
    } cases[] = {
        {"STOR precious.txt", "STOR|precious.txt"},
        {"STOR  precious.txt", "STOR| precious.txt"},
        {"DELE   precious.txt", "DELE|  precious.txt"},
        {"RETR x ", "RETR|x "},
        {"NOOP", "NOOP|"},
        {"NOOP ", "NOOP|"},
        {"NOOP  ", "NOOP| "},
        {"\tcwd\tpub", "CWD|pub"},
        {"  site  rename a b", "SITE| rename a b"},
        {"RETR\t x", "RETR| x"},
    };
    for (const auto& test : cases) {
        client.Ask(test.line);
        EXPECT_EQ(seen, test.seen) << test.line;
    }
    EXPECT_EQ(client.Ask("NOOP  a  "), "200 Ok. Parameter was ' a  '.");
}

TEST_F(FtpServerTest, ControlBytesInParametersAreRefusedBeforeTheHostSeesThem) {
    std::vector<std::string> seen;
    server.OnClientCommand = [&](TObject*, TFtpCtrlSocket*, std::string& keyword, std::string& params,
                                 std::string&) { seen.push_back(keyword + "|" + params); };
    TestClient client(server);
    client.Line();
    const std::string refused = "501 Invalid character in parameters.";
    const struct {
        std::string line;
        std::string reply;
    } cases[] = {
        {std::string("STOR x\rC:\\FORGED|77|77"), refused},
        {std::string("USER a\rb"), refused},
        {std::string("NOOP a\r"), refused},
        {std::string("NOOP a\tb"), refused},
        {std::string("NOOP \x1b[2J"), refused},
        {std::string("NOOP a\0b", 8), refused},
        {std::string("STOR\rx"), refused},
        {std::string("\x01NOOP"), refused},
        {std::string("NOOP a\x7f\xff\xff" "b"), "200 Ok. Parameter was 'a\x7f\xff" "b'."},
    };
    for (const auto& test : cases) EXPECT_EQ(client.Ask(test.line), test.reply) << test.line;
    EXPECT_EQ(seen, std::vector<std::string>{"NOOP|a\x7f\xff" "b"});
    EXPECT_EQ(client.Pending(), "");
}

// A host that answers later (its work runs off the loop): the engine sends nothing for
// the command, the client's next lines wait until the answer is sent, and then run in
// order; another client is served meanwhile.
TEST_F(FtpServerTest, ADeferredAnswerHoldsTheClientsNextCommandsInOrder) {
    TFtpCtrlSocket* waiting = nullptr;
    std::vector<std::string> seen;
    server.OnClientCommand = [&](TObject*, TFtpCtrlSocket* client, std::string& keyword, std::string& params,
                                 std::string&) {
        seen.push_back(keyword + "|" + params);
        if (keyword == "SLOW") {
            waiting = client;
            server.DeferAnswer(client);
        }
    };
    TestClient slow(server), other(server);
    slow.Line();
    other.Line();
    slow.Send("SLOW x");
    slow.Send("NOOP 1");
    slow.Send("SLOW y");
    ASSERT_TRUE(PumpUntil([&] { return waiting != nullptr; }));
    EXPECT_EQ(other.Ask("NOOP other"), "200 Ok. Parameter was 'other'.");
    EXPECT_EQ(slow.Pending(), "");
    EXPECT_EQ(seen, (std::vector<std::string>{"SLOW|x", "NOOP|other"}));

    TFtpCtrlSocket* first = std::exchange(waiting, nullptr);
    server.SendDeferredAnswer(first, "250 x done.");
    EXPECT_EQ(slow.Line(), "250 x done.");
    EXPECT_EQ(slow.Line(), "200 Ok. Parameter was '1'.");
    ASSERT_TRUE(PumpUntil([&] { return waiting != nullptr; }));
    EXPECT_EQ(slow.Pending(), "");
    server.SendDeferredAnswer(waiting, "250 y done.");
    EXPECT_EQ(slow.Line(), "250 y done.");
    EXPECT_EQ(slow.Ask("NOOP 2"), "200 Ok. Parameter was '2'.");
    EXPECT_EQ(seen, (std::vector<std::string>{"SLOW|x", "NOOP|other", "NOOP|1", "SLOW|y", "NOOP|2"}));
}

TEST_F(FtpServerTest, LoginRunsThroughTheHostsDecision) {
    std::string given;
    server.OnAuthenticate = [&](TObject*, TFtpCtrlSocket* client, const std::string& user,
                                const std::string& password, bool& authenticated) {
        EXPECT_TRUE(authenticated) << "preset to true";
        given = user + "/" + password;
        authenticated = password == "right";
        client->SetHomeFolder("C:\\srv\\ftp");
    };
    TestClient client(server);
    client.Line();
    EXPECT_EQ(client.Ask("USER  bob "), "331 Password required for bob.");
    EXPECT_EQ(client.Ask("PASS wrong"), "530 Login incorrect.");
    EXPECT_EQ(client.Ask("PASS right"), "503 Login with USER first.");
    EXPECT_EQ(client.Ask("USER bob"), "331 Password required for bob.");
    EXPECT_EQ(client.Ask("PASS right"), "230 User bob logged in.");
    EXPECT_EQ(given, "bob/right");
    EXPECT_EQ(client.Ask("PWD"), "257 \"C:/srv/ftp/\" is current directory.");
    EXPECT_EQ(client.Ask("USER carol"), "331 Password required for carol.");
    EXPECT_EQ(client.Ask("PWD"), "530 Please login with USER and PASS.") << "USER undoes the login";
}

// Whatever folder the host enters while it decides (none, the home folder to refuse one
// it cannot serve early, or another), a login starts in the home folder.
TEST_F(FtpServerTest, ALoginStartsInTheHomeFolderWhateverTheHostEnteredMeanwhile) {
    for (const std::string entered : {"", "C:\\srv\\ftp", "C:\\srv\\other"}) {
        server.OnAuthenticate = [&](TObject*, TFtpCtrlSocket* client, const std::string&, const std::string&, bool&) {
            client->SetHomeFolder("C:\\srv\\ftp");
            if (!entered.empty()) client->ChangeDir(entered);
        };
        TestClient client(server);
        client.Line();
        client.Ask("USER u");
        EXPECT_EQ(client.Ask("PASS p"), "230 User u logged in.") << entered;
        EXPECT_EQ(client.Ask("PWD"), "257 \"C:/srv/ftp/\" is current directory.") << entered;
        EXPECT_EQ(client.Ask("CWD sub"), "250 CWD command successful. \"C:/srv/ftp/sub/\" is current directory.")
            << entered;
        client.Ask("USER u");
        EXPECT_EQ(client.Ask("PASS p"), "230 User u logged in.") << "again, from a folder below: " << entered;
        EXPECT_EQ(client.Ask("PWD"), "257 \"C:/srv/ftp/\" is current directory.") << entered;
    }
}

TEST_F(FtpServerTest, RefusedLoginsWaitOutThePauseAndTheThirdEndsTheConnection) {
    server.SetFailedLoginPause(300);
    LetInRightPasswords();
    TestClient guesser(server);
    TestClient other(server);
    guesser.Line();
    other.Line();
    // Pipelined guesses: each waits for the refusal before it, the right one never runs.
    const win::DWORD start = win::GetTickCount();
    guesser.Send("USER u\r\nPASS a\r\nUSER u\r\nPASS b\r\nUSER u\r\nPASS c\r\nUSER u\r\nPASS right");
    EXPECT_EQ(guesser.Line(), "331 Password required for u.");
    // Meanwhile the loop serves everyone else.
    EXPECT_EQ(other.Ask("NOOP busy"), "200 Ok. Parameter was 'busy'.");
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(guesser.Pending(), "");
    for (int refusal = 1; refusal <= 3; ++refusal) {
        EXPECT_EQ(guesser.Line(), "530 Login incorrect.");
        EXPECT_GE(win::GetTickCount() - start, 300u * refusal - 20) << "refusal " << refusal;
        if (refusal < 3) {
            EXPECT_EQ(guesser.Line(), "331 Password required for u.");
        }
    }
    ASSERT_TRUE(guesser.WaitClosed());
    EXPECT_EQ(guesser.Pending(), "");
    EXPECT_EQ(tries, 3);
    EXPECT_EQ(other.Ask("NOOP"), "200 Ok. Parameter was ''.");
}

// A guesser that hangs up when no "230" comes at once would try passwords as fast as it
// connects: while its address's pause runs, every PASS of that address, the right one
// too, waits its turn unread. Other addresses are answered at once.
TEST_F(FtpServerTest, EveryPasswordOfAnAddressWaitsItsTurnWhileItsPauseRunsAndOtherAddressesGoOn) {
    server.SetFailedLoginPause(200);
    LetInRightPasswords();
    // The login answers in the order they went out, each as "<user> <code>".
    std::vector<std::string> answers;
    server.OnAnswerToClient = [&](TObject*, TFtpCtrlSocket* client, std::string& answer) {
        if (answer.rfind("230", 0) == 0 || answer.rfind("530", 0) == 0)
            answers.push_back(client->UserName() + " " + answer.substr(0, 3));
    };
    int passwordsRead = 0;
    server.OnClientCommand = [&](TObject*, TFtpCtrlSocket*, std::string& keyword, std::string&, std::string&) {
        passwordsRead += keyword == "PASS";
    };
    struct Login {
        const char* user;
        const char* from;
        const char* password;
    };
    const Login logins[] = {{"g1", "127.0.0.1", "a"}, {"g2", "127.0.0.1", "b"}, {"owner", "127.0.0.1", "right"},
                            {"g3", "127.0.0.1", "c"}, {"other", "127.0.0.2", "a"}};
    std::vector<std::unique_ptr<TestClient>> clients;
    for (const Login& login : logins) {
        clients.push_back(std::make_unique<TestClient>(server, login.from));
        EXPECT_EQ(clients.back()->Line(), "220 Orvane FTP Server ready.");
    }
    // One after another, each read by the server before the next is sent.
    for (std::size_t i = 0; i < clients.size(); ++i) {
        clients[i]->Send(std::string("USER ") + logins[i].user + "\r\nPASS " + logins[i].password);
        ASSERT_TRUE(PumpUntil([&] { return passwordsRead == static_cast<int>(i) + 1; }));
    }
    EXPECT_EQ(decided, (std::vector<std::string>{"g1", "other"})) << "the rest of 127.0.0.1 waits, unread";
    ASSERT_TRUE(PumpUntil([&] { return answers.size() == 5; })) << answers.size();
    EXPECT_EQ(decided, (std::vector<std::string>{"g1", "other", "g2", "owner", "g3"}));
    EXPECT_EQ(answers, (std::vector<std::string>{"g1 530", "other 530", "g2 530", "owner 230", "g3 530"}))
        << "a right password started no pause: the next turn came at once";

    // The pauses of 127.0.0.1 are over: its right password is answered at once again,
    // before the refusal that 127.0.0.2 has just had.
    answers.clear();
    clients[4]->Send("USER other\r\nPASS b");
    ASSERT_TRUE(PumpUntil([&] { return decided.size() == 6; }));
    TestClient late(server, "127.0.0.1");
    late.Line();
    late.Send("USER late\r\nPASS right");
    ASSERT_TRUE(PumpUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers, (std::vector<std::string>{"late 230", "other 530"}));
}

// 999 idle logins from one address kept everyone else out: one address holds at most a
// share of the places, and the connections it is refused hold none.
TEST_F(FtpServerTest, OneAddressHoldsAShareOfThePlacesAndTheOthersAreServed) {
    server.SetMaxClients(20);
    const int share = std::max(kMinConnectionsPerAddress, 20 / kAddressShareDivisor);
    std::vector<std::unique_ptr<TestClient>> crowd, refused;
    for (int i = 0; i < share; ++i) {
        crowd.push_back(std::make_unique<TestClient>(server, "127.0.0.1"));
        EXPECT_EQ(crowd.back()->Line(), "220 Orvane FTP Server ready.");
    }
    // More from that address than the places left, all at once, and then one from elsewhere.
    for (int i = 0; i < 20; ++i) refused.push_back(std::make_unique<TestClient>(server, "127.0.0.1"));
    TestClient elsewhere(server, "127.0.0.2");
    for (const auto& client : refused) {
        EXPECT_EQ(client->Line(), "421 Too many connections from your address.");
        EXPECT_TRUE(client->WaitClosed());
    }
    EXPECT_EQ(elsewhere.Line(), "220 Orvane FTP Server ready.");
    EXPECT_EQ(server.ClientCount(), share + 1);
    // One of the address's connections leaves: it has a place again.
    EXPECT_EQ(crowd.front()->Ask("QUIT"), "221 Goodbye.");
    ASSERT_TRUE(crowd.front()->WaitClosed());
    ASSERT_TRUE(PumpUntil([&] { return disconnects == 21; }));
    TestClient again(server, "127.0.0.1");
    EXPECT_EQ(again.Line(), "220 Orvane FTP Server ready.");
}

TEST_F(FtpServerTest, ConnectionsThatDoNotLogInInTimeAreClosed) {
    server.SetLoginTimeout(400);
    server.OnAuthenticate = [](TObject*, TFtpCtrlSocket* client, const std::string&, const std::string&, bool&) {
        client->SetHomeFolder("C:\\srv");
    };
    std::vector<std::string> answers;
    server.OnAnswerToClient = [&](TObject*, TFtpCtrlSocket*, std::string& answer) { answers.push_back(answer); };
    TestClient silent(server);
    TestClient talking(server);
    TestClient loggedIn(server);
    silent.Line();
    talking.Line();
    loggedIn.LogIn();
    // A login undone by a new USER keeps the session a logged-in one.
    EXPECT_EQ(loggedIn.Ask("USER again"), "331 Password required for again.");
    EXPECT_EQ(talking.Ask("NOOP"), "200 Ok. Parameter was ''.");
    EXPECT_EQ(silent.Line(), "421 No login in time, closing control connection.");
    EXPECT_EQ(talking.Line(), "421 No login in time, closing control connection.");
    ASSERT_TRUE(silent.WaitClosed());
    ASSERT_TRUE(talking.WaitClosed());
    ASSERT_TRUE(PumpUntil([this] { return disconnects == 2; }));
    EXPECT_EQ(std::count(answers.begin(), answers.end(), "421 No login in time, closing control connection."), 2)
        << "the host sees the reply, as it sees every other";
    EXPECT_EQ(loggedIn.Ask("PASS p"), "230 User again logged in.");
    EXPECT_EQ(server.ClientCount(), 1);
}

TEST_F(FtpServerTest, HostAnswerReplacesTheHandlerAndRepliesCanBeRewritten) {
    int made = 0;
    server.OnMakeDirectory = [&](TObject*, TFtpCtrlSocket*, const std::string&, bool&) { ++made; };
    server.OnClientCommand = [](TObject*, TFtpCtrlSocket*, std::string& keyword, std::string&, std::string& answer) {
        if (keyword == "MKD") answer = "550 Not here.";
    };
    server.OnAnswerToClient = [](TObject*, TFtpCtrlSocket*, std::string& answer) {
        if (answer.rfind("215", 0) == 0) answer = "215 UNIX";
    };
    server.OnAuthenticate = [](TObject*, TFtpCtrlSocket* client, const std::string&, const std::string&, bool&) {
        client->SetHomeFolder("C:\\nowhere");
    };
    TestClient client(server);
    client.Line();
    client.Ask("USER u");
    client.Ask("PASS p");
    EXPECT_EQ(client.Ask("MKD x"), "550 Not here.");
    EXPECT_EQ(client.Ask("SYST"), "215 UNIX");
    EXPECT_EQ(made, 0);
    EXPECT_EQ(client.Pending(), "") << "exactly one reply each";
}

TEST_F(FtpServerTest, QuitClosesAfterTheReplyAndFreesTheClientFromTheLoop) {
    TestClient client(server);
    client.Line();
    ASSERT_EQ(server.ClientCount(), 1);
    EXPECT_EQ(client.Ask("QUIT"), "221 Goodbye.");
    ASSERT_TRUE(client.WaitClosed());
    ASSERT_TRUE(PumpUntil([this] { return disconnects == 1; }));
    EXPECT_EQ(server.ClientCount(), 0);
}

// A client that does not read: nothing is taken from the network until it starts to,
// and what it sends stops in its own small send buffer soon once the server reads no
// more. A receive buffer given makes the window it offers that small from the start.
class MuteClient {
public:
    MuteClient(TFtpServer& server, int receiveBuffer = 0) {
        const win::SOCKET handle = win::socket(win::AF_INET, win::SOCK_STREAM, win::IPPROTO_TCP);
        const int sendBuffer = 4096;
        win::setsockopt(handle, win::SOL_SOCKET, win::SO_SNDBUF, reinterpret_cast<const char*>(&sendBuffer),
                        sizeof sendBuffer);
        if (receiveBuffer > 0)
            win::setsockopt(handle, win::SOL_SOCKET, win::SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer),
                            sizeof receiveBuffer);
        win::sockaddr_in address{};
        address.sin_family = win::AF_INET;
        address.sin_addr.s_addr = win::inet_addr("127.0.0.1");
        address.sin_port = win::htons(static_cast<win::u_short>(std::stoi(server.ServSocket()->LocalPortText())));
        // Not yet selected, so a blocking connect: connected when it returns.
        m_connected = win::connect(handle, reinterpret_cast<const win::sockaddr*>(&address), sizeof address) == 0;
        m_socket.SetHSocket(handle);
    }

    bool Connected() const { return m_connected && m_socket.State() == wsConnected; }
    TWSocket& Socket() { return m_socket; }
    // Reads from now on, counting the reply lines.
    void StartReading() {
        m_socket.OnDataAvailable = [this](TObject*, win::WORD) { Read(); };
        Read();  // the notices came while nobody read: a receive asks for the next one
    }
    long long RepliesRead() const { return m_replies; }

private:
    void Read() {
        char buffer[65536];
        const int got = m_socket.Receive(buffer, sizeof buffer);
        if (got > 0) m_replies += std::count(buffer, buffer + got, '\n');
    }

    TWSocket m_socket{nullptr};
    bool m_connected = false;
    long long m_replies = 0;
};

// A client that pipelines commands and reads no reply would have the server read on and
// queue every reply in its memory.
TEST_F(FtpServerTest, TheLinesOfAClientThatReadsNoRepliesWaitUnreadBeyondTheBound) {
    long long mostQueued = 0;
    server.OnAnswerToClient = [&](TObject*, TFtpCtrlSocket* client, std::string&) {
        mostQueued = std::max(mostQueued, client->QueuedBytes());
    };
    MuteClient mute(server);
    ASSERT_TRUE(mute.Connected());
    ASSERT_TRUE(PumpUntil([this] { return server.ClientCount() == 1; }));
    const int noops = 100000;
    std::string lines;
    for (int i = 0; i < noops; ++i) lines += "NOOP\r\n";
    mute.Socket().SendText(lines);
    TFtpCtrlSocket* atServer = server.Client(0);
    ASSERT_TRUE(PumpUntil([&] { return atServer->QueuedBytes() > kMaxQueuedReplies; }));
    EXPECT_FALSE(mute.Socket().AllSent()) << "the rest of its lines wait unread";
    TestClient other(server);
    EXPECT_EQ(other.Line(), "220 Orvane FTP Server ready.");
    EXPECT_EQ(other.Ask("NOOP"), "200 Ok. Parameter was ''.");

    // It reads at last: each line is answered, and the queue never grew past the bound.
    mute.StartReading();
    EXPECT_TRUE(PumpUntil([&] { return mute.RepliesRead() == noops + 1; }, 60000)) << mute.RepliesRead();
    EXPECT_TRUE(mute.Socket().AllSent());
    EXPECT_LE(mostQueued, kMaxQueuedReplies);
    EXPECT_EQ(atServer->CommandsReceived(), noops);
}

// The close after QUIT, after the last refused password or at the login deadline waited
// until every queued reply had gone out: a client that reads nothing kept its place.
TEST_F(FtpServerTest, AConnectionThatMustCloseIsResetWhenItsRepliesDoNotGoOutInTheGrace) {
    server.SetLoginTimeout(200);
    server.SetCloseGrace(300);
    win::DWORD toldAt = 0;
    server.OnAnswerToClient = [&](TObject*, TFtpCtrlSocket*, std::string& answer) {
        if (answer.rfind("421 ", 0) == 0) toldAt = win::GetTickCount();
    };
    TestClient other(server);
    other.LogIn();
    // Its window stays all but shut: the replies stop in the server's buffers.
    MuteClient mute(server, 2048);
    ASSERT_TRUE(mute.Connected());
    ASSERT_TRUE(PumpUntil([this] { return server.ClientCount() == 2; }));
    std::string lines;
    for (int i = 0; i < 20000; ++i) lines += "NOOP\r\n";
    mute.Socket().SendText(lines);
    TFtpCtrlSocket* atServer = server.Client(1);
    ASSERT_TRUE(PumpUntil([&] { return atServer->QueuedBytes() > kMaxQueuedReplies; }));
    ASSERT_TRUE(PumpUntil([this] { return disconnects == 1; }));
    ASSERT_NE(toldAt, 0u) << "told of the login deadline first";
    EXPECT_GE(win::GetTickCount() - toldAt, 300u - 20) << "not before the grace";
    EXPECT_EQ(server.ClientCount(), 1);
    EXPECT_EQ(other.Ask("NOOP"), "200 Ok. Parameter was ''.");
}

TEST_F(FtpServerTest, ClientsBeyondMaxClientsAreTurnedAway) {
    server.SetMaxClients(1);
    std::vector<int> countsAtConnect;
    server.OnClientConnect = [&](TObject*, TFtpCtrlSocket*, win::WORD) {
        countsAtConnect.push_back(server.ClientCount());
    };
    TestClient first(server);
    // Logged in, it keeps its place (one that waits for its login would give it up).
    first.LogIn();
    TestClient second(server);
    EXPECT_EQ(second.Line(), "421 Too many users connected.");
    EXPECT_TRUE(second.WaitClosed());
    ASSERT_TRUE(PumpUntil([this] { return disconnects == 1; }));
    EXPECT_EQ(countsAtConnect, (std::vector<int>{1, 2}));
    EXPECT_EQ(server.ClientCount(), 1);
    EXPECT_EQ(first.Ask("NOOP"), "200 Ok. Parameter was ''.");
    server.DisconnectAllClients();
    EXPECT_EQ(server.ClientCount(), 0);
    ASSERT_TRUE(PumpUntil([this] { return disconnects == 2; }));
}

TEST_F(FtpServerTest, ConnectionsThatDoNotLogInHoldFewPlacesAndGiveThemUpToNewOnes) {
    // A share of 12 places for each address, 10 of which may wait for their login.
    server.SetMaxClients(120);
    std::vector<std::unique_ptr<TestClient>> clients;
    const auto connect = [&](const std::string& local) {
        clients.push_back(std::make_unique<TestClient>(server, local.c_str()));
        return clients.back()->Line();
    };
    const std::string banner = "220 Orvane FTP Server ready.";
    for (int i = 0; i < kMaxWaitingLoginsPerAddress; ++i) ASSERT_EQ(connect("127.0.0.2"), banner) << i;
    EXPECT_EQ(connect("127.0.0.2"), "421 Too many connections from your address.") << "told at once";
    // Two log in: two more may wait, up to the address's share.
    clients[0]->Ask("USER u");
    clients[0]->Ask("PASS p");
    clients[1]->Ask("USER u");
    clients[1]->Ask("PASS p");
    EXPECT_EQ(connect("127.0.0.2"), banner);
    EXPECT_EQ(connect("127.0.0.2"), banner);
    EXPECT_EQ(connect("127.0.0.2"), "421 Too many connections from your address.") << "its share is full";
    // Every other place is taken by connections that never log in, 10 from each address.
    for (int i = 0; i < 108; ++i) ASSERT_EQ(connect("127.0.1." + std::to_string(1 + i / 10)), banner) << i;
    ASSERT_TRUE(PumpUntil([&] { return server.ClientCount() == 120; })) << "the two turned away are gone";
    // A new user gets the place of the connection that has waited longest for its login,
    // which is told so and closed; those logged in keep theirs.
    EXPECT_EQ(connect("127.0.2.1"), banner);
    EXPECT_EQ(clients[2]->Line(), "421 Too many users connected.");
    EXPECT_TRUE(clients[2]->WaitClosed());
    EXPECT_EQ(clients[0]->Ask("NOOP"), "200 Ok. Parameter was ''.");
    EXPECT_EQ(clients[3]->Ask("NOOP"), "200 Ok. Parameter was ''.") << "it waits on";
    EXPECT_EQ(clients.back()->Ask("USER u"), "331 Password required for u.");
    EXPECT_EQ(clients.back()->Ask("PASS p"), "230 User u logged in.");
}

TEST_F(FtpServerTest, DataMessagesOfAnEndedTransferAreDropped) {
    // Uploads go to this text rather than to a file.
    std::string uploaded;
    server.OnStorSessionConnected = [&](TObject*, TFtpCtrlSocket* client, TWSocket*, win::WORD) {
        uploaded.clear();
        client->SetTransferPath("");
    };
    server.OnStorDataAvailable = [&](TObject*, TFtpCtrlSocket*, TWSocket*, const char* buffer, int length,
                                     win::WORD) { uploaded.append(buffer, static_cast<std::size_t>(length)); };
    TestClient client(server);
    client.LogIn();
    std::unique_ptr<DataClient> data;
    auto startUpload = [&] {
        data = std::make_unique<DataClient>(client);
        ASSERT_TRUE(data->Connect());
        ASSERT_EQ(client.Ask("STOR up.bin"), "150 Opening data connection for up.bin.");
    };
    // The first client's first transfer, ended.
    startUpload();
    data->Socket().SendText("one");
    data->Socket().Close();
    ASSERT_EQ(client.Line(), "226 File received ok");
    // Its second transfer gets nothing meant for the first, nor a message without a transfer.
    startUpload();
    data->Socket().SendText("two");
    const win::LPARAM firstTransfer = win::LPARAM{1} << 32 | 1;
    for (win::UINT message : {WM_FTPSRV_ABORT_TRANSFER, WM_FTPSRV_CLOSE_DATA})
        for (win::LPARAM key : {win::LPARAM{1}, firstTransfer}) win::PostMessage(server.WindowHandle(), message, 0, key);
    EXPECT_EQ(client.Ask("NOOP"), "200 Ok. Parameter was ''.");
    EXPECT_EQ(data->Socket().State(), wsConnected);
    data->Socket().SendText("three");
    ASSERT_TRUE(PumpUntil([&] { return uploaded == "twothree"; })) << uploaded;
    // A close meant for the running transfer still closes it.
    const win::LPARAM secondTransfer = win::LPARAM{2} << 32 | 1;
    win::PostMessage(server.WindowHandle(), WM_FTPSRV_CLOSE_DATA, 0, secondTransfer);
    EXPECT_EQ(client.Line(), "226 File received ok");
    EXPECT_EQ(uploaded, "twothree");
}

TEST_F(FtpServerTest, APassiveConnectionGoneBeforeATransferTookItFailsTheNextStart) {
    // The client's own close and ABOR both end a passive connection that no transfer
    // has taken: the next transfer command fails at once instead of waiting on it for
    // ever, and a new PASV serves again.
    TFtpCtrlSocket* serving = nullptr;
    server.OnClientConnect = [&](TObject*, TFtpCtrlSocket* client, win::WORD) { serving = client; };
    server.OnAuthenticate = [](TObject*, TFtpCtrlSocket* client, const std::string&, const std::string&, bool&) {
        client->SetHomeFolder("C:\\srv");
    };
    for (const bool byAbor : {false, true}) {
        TestClient client(server);
        client.LogIn();
        DataClient unused(client);
        ASSERT_TRUE(unused.Connect());
        ASSERT_TRUE(PumpUntil([&] { return serving && serving->DataSocket()->State() == wsConnected; }));
        if (byAbor) {
            ASSERT_EQ(client.Ask("ABOR"), "225 ABOR command successful.");
        } else {
            unused.Socket().Close();
            ASSERT_TRUE(PumpUntil([&] { return serving->DataSocket()->State() == wsClosed; }));
        }
        EXPECT_EQ(client.Ask("LIST"), "451 Failed: Data connection closed.") << byAbor;
        DataClient data(client);
        ASSERT_TRUE(data.Connect());
        EXPECT_EQ(client.Ask("LIST"), "150 Opening data connection for directory list.") << byAbor;
        EXPECT_EQ(client.Line(), "226 File sent ok") << byAbor;
        serving = nullptr;
    }
}

TEST_F(FtpServerTest, ABurstOfClientsAllGetTheBanner) {
    // Connections beyond the listening queue are dropped by the system and retried only
    // seconds later: with a short queue most of a burst would still be waiting here.
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < 100; ++i) clients.push_back(std::make_unique<TestClient>(server));
    ASSERT_TRUE(PumpUntil([&] {
        return std::all_of(clients.begin(), clients.end(),
                           [](const auto& client) { return client->Pending().find("\r\n") != std::string::npos; });
    }));
    for (auto& client : clients) EXPECT_EQ(client->Line(), "220 Orvane FTP Server ready.");
    EXPECT_EQ(server.ClientCount(), 100);
}

TEST_F(FtpServerTest, AFailureToListenNamesThePort) {
    TFtpServer second(nullptr);
    const std::string port = server.ServSocket()->LocalPortText();
    second.SetPort(port);
    try {
        second.StartListening();
        FAIL() << "listened on a port taken already";
    } catch (const ESocketException& error) {
        EXPECT_EQ(error.Message(),
                  "Cannot listen on port " + port + ": Error 10048 in function Bind\r\nAddress already in use");
    }
    EXPECT_FALSE(second.IsListening());
}

TEST_F(FtpServerTest, ConnectionsResetBeforeTheyAreTakenAreDroppedAndToldOfOncePerBurst) {
    std::vector<int> notices;
    server.OnAcceptError = [&](TObject*, win::WORD error, const std::string&) { notices.push_back(error); };
    int connects = 0;
    server.OnClientConnect = [&](TObject*, TFtpCtrlSocket*, win::WORD) { ++connects; };
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int burst = 1; burst <= 2; ++burst) {
        for (int i = 0; i < 50; ++i) engine_testing::ResetConnection(engine_testing::ConnectWithoutLoop(server.ServSocket()->LocalPortText()));
        // Taken after the resets before it: the server takes connections in their order.
        clients.push_back(std::make_unique<TestClient>(server));
        EXPECT_EQ(clients.back()->Line(), "220 Orvane FTP Server ready.");
        ASSERT_EQ(notices.size(), static_cast<std::size_t>(burst)) << "once for each burst";
        EXPECT_TRUE(IsConnectionGone(notices.back())) << notices.back();
    }
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(server.ClientCount(), 2);
    EXPECT_EQ(disconnects, 0) << "a connection never taken has no client to lose";
    EXPECT_EQ(clients[0]->Ask("NOOP"), "200 Ok. Parameter was ''.");
}

TEST_F(FtpServerTest, AConnectionTheLoopCannotWatchIsClosedToldOfAndTheServerGoesOn) {
    std::vector<std::pair<int, std::string>> notices;
    server.OnAcceptError = [&](TObject*, win::WORD error, const std::string& text) { notices.emplace_back(error, text); };
    int connects = 0;
    server.OnClientConnect = [&](TObject*, TFtpCtrlSocket*, win::WORD) { ++connects; };
    // Made without the loop, so that the next watch asked for is the server's of the
    // connection it takes; the kernel has no memory left for it.
    const win::SOCKET refused = engine_testing::ConnectWithoutLoop(server.ServSocket()->LocalPortText());
    win::EventLoop::Instance().SetWatchRefusal([](int) { return ENOMEM; });
    const bool told = PumpUntil([&] { return !notices.empty(); });
    win::EventLoop::Instance().SetWatchRefusal(nullptr);
    ASSERT_TRUE(told);
    EXPECT_EQ(notices[0].first, win::WSAENOBUFS);
    EXPECT_EQ(notices[0].second, "Cannot accept a connection: error 10055, No buffer space available");
    EXPECT_EQ(connects, 0);
    EXPECT_EQ(server.ClientCount(), 0);
    // The connection was closed, not left to wait for a banner that never comes.
    TWSocket closed(nullptr);
    bool ended = false;
    closed.OnSessionClosed = [&](TObject*, win::WORD) { ended = true; };
    closed.SetHSocket(refused);
    EXPECT_TRUE(PumpUntil([&] { return ended; }));
    // The next connection is served.
    TestClient next(server);
    EXPECT_EQ(next.Line(), "220 Orvane FTP Server ready.");
    EXPECT_EQ(next.Ask("NOOP"), "200 Ok. Parameter was ''.");
    EXPECT_EQ(connects, 1);
}

TEST_F(FtpServerTest, TheTableTakes32Commands) {
    class Server : public TFtpServer {
    public:
        using TFtpServer::TFtpServer;
        void Add(const std::string& keyword) { AddCommand(keyword, &Server::CmdSYST); }
    };
    Server extended(nullptr);
    for (int slot = 25; slot <= 32; ++slot) extended.Add("X" + std::to_string(slot));
    try {
        extended.Add("X33");
        FAIL() << "the table is full";
    } catch (const FtpServerException& e) {
        EXPECT_EQ(e.Message(), "Too many command");
    }
}

TEST(FtpListingTest, DetailedLines) {
    auto entry = [](const std::string& name, int attr, std::int64_t size, int year, int month, int day, int hour,
                    int minute) {
        TSearchRec rec;
        rec.Name = name;
        rec.Attr = attr;
        rec.Size = size;
        const unsigned date = static_cast<unsigned>(((year - 1980) << 9) | (month << 5) | day);
        const unsigned time = static_cast<unsigned>((hour << 11) | (minute << 5));
        rec.Time = (date << 16) | time;
        return rec;
    };
    struct Case {
        TSearchRec rec;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {entry("a.txt", faReadOnly, 1234, 2026, 3, 5, 9, 7),
         "-r--r--r--   1 ftp      ftp         1234 Mar 05 09:07 a.txt\r\n"},
        {entry("a.txt", faReadOnly, 1234, 1999, 3, 5, 9, 7),
         "-r--r--r--   1 ftp      ftp         1234 Mar 05  1999 a.txt\r\n"},
        {entry("sub", faDirectory, 0, 2050, 12, 31, 23, 59),
         "drw-rw-rw-   1 ftp      ftp            0 Dec 31  2050 sub\r\n"},
        {entry("RUN.Exe", 0, 5000000000LL, 2026, 1, 1, 0, 0),
         "-rwxrwxrwx   1 ftp      ftp   5000000000 Jan 01 00:00 RUN.Exe\r\n"},
        {entry("odd", 0, 1, 2026, 0, 1, 0, 0), "-rw-rw-rw-   1 ftp      ftp            1 ??? 01 00:00 odd\r\n"},
        {entry(".hidden", faHidden, 1, 2026, 1, 1, 0, 0),
         "-rw-rw-rw-   1 ftp      ftp            1 Jan 01 00:00 .hidden\r\n"},
        // A line break in a name would start a forged line of its own.
        {entry("evil\r\n-rw-r--r-- 1 ftp ftp 999 Jan 1 2000 FAKE\t\x7f", 0, 1, 2026, 1, 1, 0, 0),
         "-rw-rw-rw-   1 ftp      ftp            1 Jan 01 00:00 evil?" "?-rw-r--r-- 1 ftp ftp 999 Jan 1 2000 FAKE?" "?\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDirEntry(c.rec, "C:\\", 2026), c.expected) << c.rec.Name;
    EXPECT_TRUE(IsDirectoryPath("C:\\"));
    EXPECT_TRUE(IsDirectoryPath("\\"));
    EXPECT_FALSE(IsDirectoryPath("C:\\no\\such\\folder"));
}

TEST(FtpListingTest, LeadingDashWordsAreOptions) {
    const struct {
        std::string params, path;
        bool showHidden;
    } cases[] = {
        {"", "", false},
        {"-a", "", true},
        {"-la", "", true},
        {"-l", "", false},
        {"-l dir", "dir", false},
        {" -l\t-a  my dir ", "my dir ", true},
        {"-R -l sub/", "sub/", false},
        {"dir -a", "dir -a", false},
        {"a-b", "a-b", false},
        // A name without options is as it stands: " dup.txt" is not "dup.txt".
        {" dup.txt", " dup.txt", false},
    };
    for (const auto& c : cases) {
        bool showHidden = !c.showHidden;
        EXPECT_EQ(WithoutListOptions(c.params, showHidden), c.path) << c.params;
        EXPECT_EQ(showHidden, c.showHidden) << c.params;
    }
}

TEST(FtpListingTest, HiddenEntriesOnlyWhenAskedAndVolumeLabelsNever) {
    TSearchRec entry;
    for (bool showHidden : {false, true}) {
        entry.Attr = faArchive;
        EXPECT_TRUE(IsListedEntry(entry, showHidden));
        entry.Attr = faDirectory | faHidden;
        EXPECT_EQ(IsListedEntry(entry, showHidden), showHidden);
        entry.Attr = faVolumeID;
        EXPECT_FALSE(IsListedEntry(entry, showHidden));
    }
}

TEST(FtpListingTest, AFolderIsListedByItsEntriesWithOrWithoutItsClosingSlash) {
    TempFolder folder;
    ASSERT_TRUE(folder.Made());
    std::filesystem::create_directory(folder.Posix("sub"));
    folder.WriteFile("a.txt", "a");
    TFtpCtrlSocket client(nullptr);
    client.SetCurrentFolder(folder.Windows() + "\\");
    const std::string current = folder.Windows() + "\\";
    const struct {
        std::string directory, pattern;
    } cases[] = {
        {"", current + "*.*"},
        {"sub", current + "sub\\*.*"},
        {"sub\\", current + "sub\\*.*"},
        {current + "sub", current + "sub\\*.*"},
        {"a.txt", current + "a.txt"},
        {"missing", current + "missing"},
        {"s*", current + "s*"},
        {"su?", current + "su?"},
    };
    for (const auto& c : cases) EXPECT_EQ(DirListPattern(&client, c.directory), c.pattern) << c.directory;
}

}  // namespace
