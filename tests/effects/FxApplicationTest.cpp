// The application object (the mutex named after the program, the log file's name, the
// checker pattern), the timer pool (its minimum interval, its hidden window and its
// ticks) and the settings target.
#include <gtest/gtest.h>

#include "effects/fxclass.h"
#include "effects/fxsysin.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/ProgramFolder.h"
#include "tests/effects/EffectsTestSupport.h"
#include "tests/support/LoopPump.h"
#include "ui/FileUtils.h"
#include "ui/Forms.h"
#include "ui/StoredForms.h"

namespace {

// The program file's bare name in Windows path form. The default log file name is built from it.
std::string ProgramName() {
    return ExtractFileName(win::ToWindowsPath(win::ProgramFile()));
}

TEST(FxApplication, OneGlobalObjectWithItsDefaults) {
    MakeTestForm();
    EnsureFxApplication();
    TFxApplication* first = FxApplication;
    ASSERT_NE(first, nullptr);
    EnsureFxApplication();
    EXPECT_EQ(FxApplication, first);
    // The defaults are option bits 1, 2, 4 and 5, which is 2 + 4 + 16 + 32 = 54.
    EXPECT_EQ(first->Options(), (1u << 1) | (1u << 2) | (1u << 4) | (1u << 5));
    // The global object's pool starts at 50 ms, while a pool built without an interval starts at
    // 1000 (see the pool tests below).
    EXPECT_EQ(first->TimerPool()->MinInterval(), 50);
    EXPECT_FALSE(first->TimerPool()->Active());
    EXPECT_NE(first->MutexHandle(), 0u);
    EXPECT_EQ(first->IniCtrl()->EffectiveTarget(), itRegistry);
}

// The object puts the library's pointing hand into the screen's table under -255.
TEST(FxApplication, RegistersTheLibraryCursor) {
    MakeTestForm();
    EnsureFxApplication();
    // The entry is emptied first, so a cursor found afterwards can only come from constructing the
    // object on the next lines.
    Screen->SetCursors(crFxHand, nullptr, TPoint{0, 0});
    ASSERT_EQ(Screen->Cursors(crFxHand), nullptr);
    TFxApplication application;
    TPoint hotSpot{-1, -1};
    const TIcon* cursor = Screen->Cursors(crFxHand, &hotSpot);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(crFxHand, -255);
    EXPECT_EQ(cursor->Width(), 32);
    EXPECT_EQ(cursor->Height(), 32);
    EXPECT_EQ(hotSpot.X, 11);  // the finger's tip
    EXPECT_EQ(hotSpot.Y, 1);
    // Only slot -255 is filled; the neighbouring slot stays empty.
    EXPECT_EQ(Screen->Cursors(-254), nullptr);
}

TEST(FxApplication, ASecondCopyFindsTheMutexOfTheProgram) {
    EnsureFxApplication();  // this copy holds the mutex named after the program file
    // A second object opens the same named mutex. It gets a valid handle and reports that the
    // program is already running.
    TFxApplication second;
    EXPECT_NE(second.MutexHandle(), 0u);
    EXPECT_TRUE(second.AlreadyRunning());
}

TEST(FxApplication, LogFileNames) {
    TFxApplication app;
    const std::string folder = ProgramDirectory();
    EXPECT_EQ(app.LogFile(), folder + ChangeFileExt(ProgramName(), ".LOG"));
    // A bare name gets the .LOG extension and is placed in the program folder.
    app.SetLogFile("server");
    EXPECT_EQ(app.LogFile(), folder + "server.LOG");
    // Without a fixed prefix, a full path keeps only its file name, which is moved into the
    // program folder.
    app.SetLogFile("D:\\logs\\server.txt");
    EXPECT_EQ(app.LogFile(), folder + "server.txt");
    app.SetLogPrefix(ppFixed);
    // With ppFixed, the path is taken exactly as given.
    app.SetLogFile("D:\\logs\\server.txt");
    EXPECT_EQ(app.LogFile(), "D:\\logs\\server.txt");
    // A blank name falls back to the default: the full program path with .LOG.
    app.SetLogFile("   ");
    EXPECT_EQ(app.LogFile(), ChangeFileExt(win::ToWindowsPath(win::ProgramFile()), ".LOG"));
}

TEST(FxApplication, PatternIsACheckerDrawnAgainOnlyForANewColour) {
    // Called only so that the offscreen platform and the application exist before the object draws
    // its pattern.
    SolidBitmap(1, 1, clWhite);
    TFxApplication app;
    TBitmap* pattern = app.PatternBitmap(clRed);
    ASSERT_EQ(pattern->Width(), 8);
    ASSERT_EQ(pattern->Height(), 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(pattern->Canvas()->Pixels(x, y), (x + y) % 2 ? clRed : clWhite);
    pattern->Canvas()->SetPixels(1, 0, clBlue);
    // Asking again with the same colour returns the cached bitmap without drawing it again.
    EXPECT_EQ(app.PatternBitmap(clRed), pattern);
    EXPECT_EQ(pattern->Canvas()->Pixels(1, 0), clBlue);  // not drawn again
    pattern->Canvas()->SetPixels(0, 0, clBlue);
    // A new colour repaints only the coloured squares. So (1, 0) turns green, while the white
    // square (0, 0) keeps the blue put there by the test.
    EXPECT_EQ(app.PatternBitmap(clGreen), pattern);
    EXPECT_EQ(pattern->Canvas()->Pixels(1, 0), clGreen);
    EXPECT_EQ(pattern->Canvas()->Pixels(0, 0), clBlue);  // the other pixels keep theirs
}

TEST(FxTimerPool, MinimumIntervalIsSetWhileLoadingAndKeptInRange) {
    MakeTestForm();
    TFxTimerPool pool(nullptr);
    EXPECT_EQ(pool.MinInterval(), 1000);
    pool.SetMinInterval(200);
    EXPECT_EQ(pool.MinInterval(), 1000);  // only while loading

    TComponent root(nullptr);
    // Values given while loading are kept in the range 50..10000: 20 becomes 50, 99999 becomes
    // 10000, and 200 stays 200.
    ReadComponentText(&root, "Root : TComponent { Pool1 : TFxTimerPool { MinInterval = 20 } "
                             "Pool2 : TFxTimerPool { MinInterval = 99999 } Pool3 : TFxTimerPool { MinInterval = 200 } }");
    EXPECT_EQ(dynamic_cast<TFxTimerPool*>(root.FindComponent("Pool1"))->MinInterval(), 50);
    EXPECT_EQ(dynamic_cast<TFxTimerPool*>(root.FindComponent("Pool2"))->MinInterval(), 10000);
    EXPECT_EQ(dynamic_cast<TFxTimerPool*>(root.FindComponent("Pool3"))->MinInterval(), 200);
    // An interval passed to the constructor is clamped the same way.
    EXPECT_EQ(TFxTimerPool(nullptr, 10).MinInterval(), 50);
}

TEST(FxTimerPool, EntriesFireOnTheTicksTheirIntervalDivides) {
    MakeTestForm();
    TFxTimerPool pool(nullptr, 50);
    // No window exists until the first timer is added; adding it creates the window and starts the
    // pool.
    EXPECT_EQ(pool.Handle(), 0u);
    std::vector<std::pair<int, int>> fired;  // ident, counter
    pool.OnTimer = [&](TObject* sender, win::WORD ident, int counter) {
        EXPECT_EQ(sender, &pool);
        fired.emplace_back(ident, counter);
    };
    int own = 0;
    pool.AddTimer(1, 1);
    // Interval 2 with 2 repeats: the entry fires on ticks 2 and 4, with counters 1 and 2, and then
    // disables itself.
    TFxTimerEntry* twice = pool.AddTimer(2, 2, 2);
    // An entry with its own handler is reported there and not through OnTimer, so ident 3 never
    // appears in the fired list.
    pool.AddTimer(3, 3, 0, [&](TObject* sender) {
        EXPECT_EQ(sender, &pool);
        ++own;
    });
    ASSERT_NE(pool.Handle(), 0u);
    EXPECT_TRUE(win::IsWindow(pool.Handle()));
    EXPECT_TRUE(pool.Active());
    EXPECT_EQ(pool.TickCounter(), 1);
    // Six WM_TIMER messages are sent straight to the hidden window, so the ticks come without
    // waiting for the platform timer.
    for (int tick = 1; tick <= 6; ++tick) win::SendMessage(pool.Handle(), win::WM_TIMER, 1, 0);
    EXPECT_EQ(fired, (std::vector<std::pair<int, int>>{
                         {1, 1}, {1, 2}, {2, 1}, {1, 3}, {1, 4}, {2, 2}, {1, 5}, {1, 6}}));
    EXPECT_FALSE(twice->Enabled);  // its two repeats are done
    EXPECT_EQ(own, 2);             // ticks 3 and 6, through its own handler
    // Clear removes the entries and stops the pool but keeps its window. The tick sent afterwards
    // therefore fires nothing.
    pool.Clear();
    EXPECT_EQ(pool.Count(), 0);
    EXPECT_FALSE(pool.Active());
    win::SendMessage(pool.Handle(), win::WM_TIMER, 1, 0);
    EXPECT_EQ(fired.size(), 8u);
}

TEST(FxTimerPool, ThePlatformTimerTicksAndARaisingHandlerDoesNotStopIt) {
    MakeTestForm();
    TFxTimerPool pool(nullptr, 50);
    int errors = 0;
    // The exception from the first call reaches Application->OnException exactly once, and the
    // timer keeps ticking until fired reaches 3, waiting at most 10 s.
    Application->OnException = [&](TObject*, const Exception&) { ++errors; };
    int fired = 0;
    pool.AddTimer(7, 1, 0, [&](TObject*) {
        if (++fired == 1) throw Exception("first tick fails");
    });
    EXPECT_TRUE(testing_support::PumpUntil([&] { return fired >= 3; }, 10000));
    EXPECT_EQ(errors, 1);
    // This is unset so that later tests do not call a handler that captured locals which no longer
    // exist.
    Application->OnException = nullptr;
}

TEST(FxTimerPool, NothingEnabledLeavesTheTimerStopped) {
    MakeTestForm();
    TFxTimerPool pool(nullptr, 50);
    TFxTimerEntry* entry = pool.AddTimer(1, 0);
    EXPECT_EQ(entry->Interval, 1);  // a tick of its own at least: ticks are divided by it
    entry->Enabled = false;
    // With no entry enabled, the update leaves the pool inactive, although its window remains.
    pool.UpdateTimer(true);
    EXPECT_FALSE(pool.Active());
    EXPECT_NE(pool.Handle(), 0u);
}

TEST(FxIniCtrl, SettingsRules) {
    TFxIniCtrl ini(nullptr);
    EXPECT_EQ(ini.MaxEntries(), 16);
    ini.SetMaxEntries(40);
    EXPECT_EQ(ini.MaxEntries(), 40);
    // The alpha counter caps entries at 26: 40 drops to 26, 30 is refused, and 20 is accepted.
    ini.SetAlphaCounter(true);
    EXPECT_EQ(ini.MaxEntries(), 26);
    ini.SetMaxEntries(30);
    EXPECT_EQ(ini.MaxEntries(), 26);
    ini.SetMaxEntries(20);
    EXPECT_EQ(ini.MaxEntries(), 20);

    ini.SetIniFile("settings");
    // A bare name gets .INI, while a path with its own extension is kept unchanged.
    EXPECT_EQ(ini.IniFile(), "settings.INI");
    ini.SetIniFile("C:\\cfg\\vantor.cfg");
    EXPECT_EQ(ini.IniFile(), "C:\\cfg\\vantor.cfg");

    // Turning on the network user makes User the non-empty login name.
    ini.SetNetUser(true);
    EXPECT_EQ(ini.User(), GetLoginUserName());
    EXPECT_NE(ini.User(), "");

    ini.SetTarget(itIniFile);
    EXPECT_EQ(ini.EffectiveTarget(), itIniFile);
    ini.SetTarget(itAuto);
    // itAuto resolves to the registry.
    EXPECT_EQ(ini.EffectiveTarget(), itRegistry);
    ini.SetAbout("a long about text");
    // About keeps only its first 10 characters.
    EXPECT_EQ(ini.About(), "a long abo");
}

}  // namespace
