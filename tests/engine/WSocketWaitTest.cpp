#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "engine/Wait.h"
#include "engine/WSocket.h"
#include "tests/support/LoopPump.h"
#include "tests/support/LoopbackListener.h"

using testing_support::PumpUntil;

namespace {

// The wait control is a window: it needs the GUI library, which runs without a display.
const bool g_offscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

// The server side sends what the test gives it.
using LineServer = testing_support::LoopbackListener;

TEST(WSocketWaitTest, WaitingForTheStateAlreadyHeldReturnsFalseAtOnce) {
    TWSocket socket(nullptr);
    EXPECT_FALSE(socket.WaitForState(5, wsClosed));
}

TEST(WSocketWaitTest, WaitingWithNothingToWaitWithIsReported) {
    TWSocket socket(nullptr);
    try {
        socket.WaitForState(1, wsConnected);
        FAIL();
    } catch (const ESocketException& e) {
        EXPECT_EQ(e.Message(), "Error 11004 in function TWSocket.Wait\r\nNo Data");
    }
    std::string line;
    try {
        socket.ReadLineBlocking(1, line);
        FAIL();
    } catch (const ESocketException& e) {
        EXPECT_EQ(e.Message(), "No wait object assigned");
    }
}

TEST(WSocketWaitTest, WaitForStateThroughTheWaitControlEndsWhenConnected) {
    (void)g_offscreen;
    LineServer lines;
    TWait wait(nullptr);
    TWSocket client(nullptr);
    client.SetWaitCtrl(&wait);
    client.SetAddr("127.0.0.1");
    client.SetPort(lines.listener.LocalPortText());
    client.Connect();
    EXPECT_TRUE(client.WaitForState(10, wsConnected));
    EXPECT_EQ(wait.ModalResult(), 1) << "stopped, not timed out";
}

// The socket refers to its wait control without owning it: freed, it is forgotten, and
// the blocking operations say they have nothing to wait with.
TEST(WSocketWaitTest, AFreedWaitControlIsForgotten) {
    (void)g_offscreen;
    TWSocket socket(nullptr);
    auto wait = std::make_unique<TWait>(nullptr);
    socket.SetWaitCtrl(wait.get());
    EXPECT_EQ(socket.WaitCtrl(), wait.get());
    wait.reset();
    EXPECT_EQ(socket.WaitCtrl(), nullptr);
    std::string line;
    EXPECT_THROW(socket.ReadLineBlocking(1, line), ESocketException);
}

// Lines come whole, without their CR LF, whether the wait is the control's or the
// socket's own; a line past 253 characters is cut there.
TEST(WSocketWaitTest, ReadLineBlockingTakesOneLineAtATime) {
    for (bool multiThreaded : {false, true}) {
        LineServer lines;
        TWait wait(nullptr);
        TWSocket client(nullptr);
        client.SetMultiThreaded(multiThreaded);
        if (!multiThreaded) client.SetWaitCtrl(&wait);
        int tooLong = 0;
        client.OnLineTooLong = [&](TObject*) { ++tooLong; };
        ASSERT_TRUE(lines.Connect(client));
        lines.server->SendText("hello\r\nworld\n" + std::string(300, 'x') + "\n");
        std::string line;
        client.ReadLineBlocking(10, line);
        EXPECT_EQ(line, "hello") << multiThreaded;
        client.ReadLineBlocking(10, line);
        EXPECT_EQ(line, "world") << multiThreaded;
        client.ReadLineBlocking(10, line);
        EXPECT_EQ(line, std::string(253, 'x')) << multiThreaded;
        EXPECT_EQ(tooLong, 1) << multiThreaded;
    }
}

TEST(WSocketWaitTest, FlushBlockingReturnsWithTheQueueDrained) {
    LineServer lines;
    TWSocket client(nullptr);
    client.SetMultiThreaded(true);
    ASSERT_TRUE(lines.Connect(client));
    std::string received;
    lines.server->OnDataAvailable = [&](TObject*, win::WORD) {
        char buffer[65536];
        int got = lines.server->Receive(buffer, sizeof buffer);
        if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
    };
    const std::string data(8 * 1024 * 1024, 'f');
    client.SendText(data);
    client.FlushBlocking();
    EXPECT_TRUE(client.AllSent());
    ASSERT_TRUE(PumpUntil([&] { return received.size() == data.size(); }));
}

TEST(WSocketWaitTest, WaitForCloseReturnsWhenThePeerCloses) {
    LineServer lines;
    TWSocket client(nullptr);
    ASSERT_TRUE(lines.Connect(client));
    lines.server->SetLingerOnOff(wsLingerOff);
    lines.server->Close();
    client.WaitForClose();
    EXPECT_EQ(client.State(), wsClosed);
}

}  // namespace
