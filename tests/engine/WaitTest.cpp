// The countdown wait control on the real loop: ticks, time-out, the default start and
// the modal wait's refusal of input.
#include <gtest/gtest.h>

#include "engine/Wait.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/StdCtrls.h"

namespace {

// With caption "3" the count starts at 3 and OnWait reports each tick's remaining count, 2, 1 and
// 0. The zero tick ends the wait as a time-out, so OnTimeout fires once and ModalResult is
// mrCancel. The caption shows the starting text again afterwards.
TEST(Wait, ThreeTicksCountDownAndTimeOut) {
    EnsureApplication();
    TWait wait(nullptr);
    wait.SetInterval(5);
    wait.SetCaption("3");
    std::vector<int> counts;
    int timeouts = 0;
    wait.OnWait = [&](TObject*, int count) { counts.push_back(count); };
    wait.OnTimeout = [&](TObject*) { ++timeouts; };
    wait.Start();
    EXPECT_TRUE(wait.Running());
    // The countdown advances only while the event loop runs, so the test pumps it until Running
    // turns false; a false return from PumpUntil means the wait never ended.
    ASSERT_TRUE(PumpUntil([&] { return !wait.Running(); }));
    EXPECT_EQ(counts, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(wait.ModalResult(), mrCancel);  // 2: timed out
    EXPECT_EQ(wait.Caption(), "3");
    EXPECT_EQ(timeouts, 1);
}

// The start count is taken from the leading digits, after blanks: "  7 s" gives 7 and "12x3" gives
// 12. No digits, an empty caption or a zero falls back to 15.
TEST(Wait, StartWithoutDigitsCountsFromFifteen) {
    EnsureApplication();
    struct Case {
        const char* caption;
        int start;
    };
    const Case cases[] = {{"abc", 15}, {"", 15}, {"  7 s", 7}, {"0", 15}, {"12x3", 12}};
    for (const Case& c : cases) {
        TWait wait(nullptr);
        wait.SetCaption(c.caption);
        wait.Start();
        EXPECT_EQ(wait.StartCount(), c.start) << c.caption;
        // Stopping by hand ends with mrOk rather than mrCancel, and writes the start count back as
        // the caption.
        wait.Stop();
        EXPECT_EQ(wait.ModalResult(), mrOk);
        EXPECT_EQ(wait.Caption(), std::to_string(c.start));
        EXPECT_FALSE(wait.Running());
    }
}

// A key pressed while WaitModal runs is swallowed: one message beep, no OnKeyDown and no text in
// the edit. The caption "2" then times out to mrCancel.
TEST(Wait, KeyPressDuringWaitModalBeepsAndIsNotDelivered) {
    EnsureApplication();
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    form.Show();
    TWait wait(nullptr);
    wait.SetInterval(5);
    wait.SetCaption("2");
    unsigned beeps = win::MessageBeepCount();
    bool pressed = false;
    int keyDowns = 0;
    edit->OnKeyDown = [&](TObject*, win::WORD&, TShiftState) { ++keyDowns; };
    wait.OnWaiting = [&](TObject*) {
        // OnWaiting may fire on every tick, so the flag makes sure only one key is pressed.
        if (pressed) return;
        pressed = true;
        PressKey(edit, Qt::Key_A, "a");
    };
    wait.WaitModal();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(win::MessageBeepCount(), beeps + 1);
    EXPECT_EQ(keyDowns, 0);
    EXPECT_EQ(edit->Text(), "");
    EXPECT_EQ(wait.ModalResult(), mrCancel);
    // Afterwards the application's own filter is back and keys arrive again.
    PressKey(edit, Qt::Key_B, "b");
    EXPECT_EQ(keyDowns, 1);
    EXPECT_EQ(edit->Text(), "b");
}

}  // namespace
