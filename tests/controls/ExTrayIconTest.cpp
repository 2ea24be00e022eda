// The tray icon against a fake tray: what it adds, changes and deletes, the events and
// the menu of each mouse action, the animation stepped on the GUI thread, and the icon
// list with its stored bytes.
#include "controls/ExTrayIcon.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Messages.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/Streams.h"
#include "ui/StoredForms.h"

namespace {

// Records every call with the image it showed and the thread it came from; takes icons
// only while Available.
class TFakeTray : public TTrayService {
public:
    // One entry per `Add`, `Modify` or `Delete`, refused calls included. Each entry holds the data
    // as passed and the image rendered at that moment, so later changes to the icon do not alter
    // what the tests read back.
    struct Call {
        win::DWORD message;
        win::NOTIFYICONDATA data;
        QImage image;
        std::thread::id thread;
    };

    // When false, `Add` still records the call but refuses it, as a desktop without a tray would.
    bool available = true;
    std::vector<Call> calls;
    // Whether the fake holds the icon now. A second `Add` is refused while it is true, and
    // `Delete` clears it.
    bool added = false;

    bool Available() override { return available; }
    // Records before deciding, so `Count(NIM_ADD)` also counts refused adds. Only an accepted add
    // replaces `m_data`, which is what `Act` later delivers with.
    bool Add(const win::NOTIFYICONDATA& data) override {
        Record(win::NIM_ADD, data);
        if (!available || added) return false;
        added = true;
        m_data = data;
        return true;
    }
    // Succeeds only while an icon is added. Before the first accepted `Add`, or after a `Delete`,
    // it returns false and keeps `m_data` unchanged.
    bool Modify(const win::NOTIFYICONDATA& data) override {
        Record(win::NIM_MODIFY, data);
        if (added) m_data = data;
        return added;
    }
    // Always leaves the fake empty. The return value reports whether an icon was there to remove.
    bool Delete(const win::NOTIFYICONDATA& data) override {
        Record(win::NIM_DELETE, data);
        bool was = added;
        added = false;
        return was;
    }
    // Passes the action to `Deliver` together with the data last accepted by `Add` or `Modify`.
    // This stands in for the user acting on the icon in a real tray.
    void Act(TTrayAction action) { Deliver(m_data, action); }
    // Counts recorded calls with this message, whether or not they succeeded.
    int Count(win::DWORD message) const {
        int n = 0;
        for (const Call& c : calls) n += c.message == message;
        return n;
    }

private:
    // Renders the icon at call time, or stores an empty `QImage` when the data carries no icon
    // handle. Animation tests then read the colour the tray was actually given.
    void Record(win::DWORD message, const win::NOTIFYICONDATA& data) {
        calls.push_back(Call{message, data, data.hIcon ? data.hIcon->ToQImage() : QImage(),
                             std::this_thread::get_id()});
    }
    win::NOTIFYICONDATA m_data;
};

// Builds a 16 × 16 icon of one colour. Callers pass `.get()` of the returned temporary, and that
// temporary is freed at the end of the full expression. So `SetIcon`, `Add` and the other setters
// must take what they need from the icon before the statement ends.
std::unique_ptr<TIcon> SolidIcon(QRgb colour) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    auto icon = std::make_unique<TIcon>();
    icon->SetQImage(image);
    return icon;
}

class TrayIconTest : public ::testing::Test {
protected:
    // Registration comes before any component is made. The fake is installed before the icon is
    // constructed, and the service it replaces is kept for `TearDown`. `m_tray` stays valid
    // because the installed service owns the fake.
    void SetUp() override {
        EnsureApplication();
        RegisterStandardClasses();
        RegisterExTrayIconClasses();
        auto fake = std::make_unique<TFakeTray>();
        m_tray = fake.get();
        m_previous = SetTrayService(std::move(fake));
        m_owner = std::make_unique<TComponent>(nullptr);
        // Owned by `m_owner`, so `TearDown` frees it unless a test deletes it first.
        m_icon = new TExTrayIcon(m_owner.get());
    }
    // The owner is freed first, so the icon is destroyed while the fake is still the installed
    // service. Only then is the previous service put back.
    void TearDown() override {
        m_owner.reset();
        SetTrayService(std::move(m_previous));
    }

    // The events as one line each: "down 0", "click 1", "up 0", "dbl".
    void RecordEvents() {
        // Writes the button as its enum number. The cases below show 0 for a left action, 1 for
        // the context menu and 2 for middle.
        auto name = [](TMouseButton b) { return std::to_string(static_cast<int>(b)); };
        // `[=]` captures `this`, so every handler appends to the fixture's `m_events`. A down
        // carrying `ssDouble` gets the suffix " double".
        m_icon->OnMouseDown = [=](TObject*, TMouseButton b, TShiftState s, int, int) {
            m_events.push_back("down " + name(b) + (s & ssDouble ? " double" : ""));
        };
        m_icon->OnMouseUp = [=](TObject*, TMouseButton b, TShiftState, int, int) { m_events.push_back("up " + name(b)); };
        m_icon->OnClick = [=](TObject*, TMouseButton b, TShiftState, int, int) { m_events.push_back("click " + name(b)); };
        m_icon->OnDblClick = [=](TObject*) { m_events.push_back("dbl"); };
    }

    TFakeTray* m_tray = nullptr;
    std::unique_ptr<TTrayService> m_previous;
    std::unique_ptr<TComponent> m_owner;
    TExTrayIcon* m_icon = nullptr;
    std::vector<std::string> m_events;
};

// A hint alone gives nothing to show. The first non-empty icon triggers the single `NIM_ADD`, with
// the callback message, icon and tip flags all set.
TEST_F(TrayIconTest, AnEmptyImageIsNeverAdded) {
    m_icon->SetHint("FTP Vantor - Active");
    EXPECT_EQ(m_tray->Count(win::NIM_ADD), 0);
    EXPECT_FALSE(m_icon->Shown());
    m_icon->SetIcon(SolidIcon(0xFF0000FF).get());
    EXPECT_EQ(m_tray->Count(win::NIM_ADD), 1);
    EXPECT_TRUE(m_icon->Shown());
    EXPECT_EQ(m_tray->calls.back().data.uCallbackMessage, CM_TRAYICON);
    EXPECT_EQ(m_tray->calls.back().data.uFlags, win::NIF_MESSAGE | win::NIF_ICON | win::NIF_TIP);
    // An icon emptied again leaves the tray.
    m_icon->SetIcon(nullptr);
    EXPECT_FALSE(m_icon->Shown());
    EXPECT_EQ(m_tray->calls.back().message, win::NIM_DELETE);
}

// 100 characters come out as 63. A hint with '|' puts only the text before it in the tip.
TEST_F(TrayIconTest, TheTipIsTheShortHintCutTo63Characters) {
    m_icon->SetIcon(SolidIcon(0xFF0000FF).get());
    m_icon->SetHint(std::string(100, 'x'));
    EXPECT_EQ(std::string(m_tray->calls.back().data.szTip), std::string(63, 'x'));
    m_icon->SetHint("FTP Vantor - Active!|The server listens on port 21");
    EXPECT_EQ(std::string(m_tray->calls.back().data.szTip), "FTP Vantor - Active!");
}

// Without a tray on the desktop the icon says so, and tries again on the next change.
TEST_F(TrayIconTest, NoTrayLeavesTheIconNotShown) {
    // The refused add leaves `Shown` false. The next property change (here the hint) adds again,
    // and deactivating removes the icon from the fake.
    m_tray->available = false;
    m_icon->SetIcon(SolidIcon(0xFF0000FF).get());
    EXPECT_FALSE(m_icon->Shown());
    m_tray->available = true;
    m_icon->SetHint("again");
    EXPECT_TRUE(m_icon->Shown());
    m_icon->SetActive(false);
    EXPECT_FALSE(m_icon->Shown());
    EXPECT_FALSE(m_tray->added);
}

struct ActionCase {
    TTrayAction action;
    std::vector<std::string> events;
};

TEST_F(TrayIconTest, EachMouseActionGivesItsEvents) {
    m_icon->SetIcon(SolidIcon(0xFF0000FF).get());
    RecordEvents();
    // Event order differs by action. A double click reports "dbl" before its down, and a middle
    // click has no click event.
    const ActionCase cases[] = {
        {TTrayAction::Click, {"down 0", "click 0", "up 0"}},
        {TTrayAction::DoubleClick, {"dbl", "down 0 double", "up 0"}},
        {TTrayAction::ContextMenu, {"down 1", "click 1", "up 1"}},
        {TTrayAction::MiddleClick, {"down 2", "up 2"}},
    };
    for (const ActionCase& c : cases) {
        m_events.clear();
        m_tray->Act(c.action);
        EXPECT_EQ(m_events, c.events) << static_cast<int>(c.action);
    }
    // A release whose press went down elsewhere is no click.
    m_events.clear();
    // Posted straight to the icon's window without an earlier down, so only the up handler runs.
    win::SendMessage(m_icon->Handle(), CM_TRAYICON, 0, win::WM_RBUTTONUP);
    EXPECT_EQ(m_events, (std::vector<std::string>{"up 1"}));
}

TEST_F(TrayIconTest, ARightClickShowsThePopupMenuInsteadOfOnClick) {
    m_icon->SetIcon(SolidIcon(0xFF0000FF).get());
    RecordEvents();
    // `AutoPopup` is left as it comes, and the first context action pops the menu up with the icon
    // as `PopupComponent` instead of firing `OnClick`. Turning `AutoPopup` off restores the click
    // and leaves `popups` at 1.
    auto* menu = new TPopupMenu(m_owner.get());
    int popups = 0;
    menu->OnPopup = [&](TObject*) { ++popups; };
    m_icon->SetPopupMenu(menu);
    m_tray->Act(TTrayAction::ContextMenu);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(menu->PopupComponent(), m_icon);
    EXPECT_EQ(m_events, (std::vector<std::string>{"down 1", "up 1"}));
    menu->SetAutoPopup(false);
    m_events.clear();
    m_tray->Act(TTrayAction::ContextMenu);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(m_events, (std::vector<std::string>{"down 1", "click 1", "up 1"}));
    delete menu;  // the reference goes with it
    EXPECT_EQ(m_icon->PopupMenu(), nullptr);
}

TEST_F(TrayIconTest, ADoubleClickClicksTheFirstDefaultEnabledMenuItem) {
    m_icon->SetIcon(SolidIcon(0xFF0000FF).get());
    RecordEvents();
    auto* menu = new TPopupMenu(m_owner.get());
    // The first default item is disabled and is skipped. The second default item is clicked, and
    // `OnDblClick` does not fire.
    auto* disabled = new TMenuItem(menu);
    disabled->SetDefault(true);
    disabled->SetEnabled(false);
    auto* restore = new TMenuItem(menu);
    restore->SetDefault(true);
    menu->Items()->Add(disabled);
    menu->Items()->Add(restore);
    int disabledClicks = 0, restoreClicks = 0;
    disabled->OnClick = [&](TObject*) { ++disabledClicks; };
    restore->OnClick = [&](TObject*) { ++restoreClicks; };
    m_icon->SetPopupMenu(menu);
    // Sent straight to the icon's window, so the fake is not involved.
    win::SendMessage(m_icon->Handle(), CM_TRAYICON, 0, win::WM_LBUTTONDBLCLK);
    EXPECT_EQ(restoreClicks, 1);
    EXPECT_EQ(disabledClicks, 0);
    EXPECT_EQ(m_events, (std::vector<std::string>{"down 0 double"}));
    // With no default item enabled, the double click falls back to `OnDblClick`.
    restore->SetEnabled(false);
    m_events.clear();
    win::SendMessage(m_icon->Handle(), CM_TRAYICON, 0, win::WM_LBUTTONDBLCLK);
    EXPECT_EQ(m_events, (std::vector<std::string>{"dbl", "down 0 double"}));
}

// `Icons` is empty here, so the animation does not start and `Animated` reads false.
TEST_F(TrayIconTest, AnimationNeedsFrames) {
    m_icon->SetIcon(SolidIcon(0xFF0000FF).get());
    m_icon->SetAnimated(true);
    EXPECT_FALSE(m_icon->Animated());
}

TEST_F(TrayIconTest, FramesAreSteppedOnTheGuiThread) {
    const QRgb colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    // Three frames (red, green, blue), a white still icon, and a 10 ms interval.
    for (QRgb c : colours) m_icon->Icons()->Add(SolidIcon(c).get());
    m_icon->SetIcon(SolidIcon(0xFFFFFFFF).get());
    m_icon->SetInterval(10);
    m_icon->SetAnimated(true);
    ASSERT_TRUE(m_icon->Animated());
    const int before = m_tray->Count(win::NIM_MODIFY);
    // Only calls made after animation started are checked. The wait ends once four more modifies
    // have arrived.
    std::size_t start = m_tray->calls.size();
    ASSERT_TRUE(PumpUntil([&] { return m_tray->Count(win::NIM_MODIFY) >= before + 4; }));
    std::vector<QRgb> shown;
    for (std::size_t i = start; i < m_tray->calls.size(); ++i) {
        // Each step must reach the tray from the test's own thread, not from the animation's
        // worker.
        EXPECT_EQ(m_tray->calls[i].thread, std::this_thread::get_id());
        if (m_tray->calls[i].message == win::NIM_MODIFY) shown.push_back(m_tray->calls[i].image.pixel(0, 0));
    }
    // Frame 0 first, then each step the next, round again after the last.
    ASSERT_GE(shown.size(), 4u);
    // Finds the index of the first shown colour and expects each later frame to follow it modulo
    // 3. For example, if `shown[0]` is green (index 1), then `shown[1]` is blue (2) and `shown[2]`
    // is red (0).
    for (std::size_t i = 1; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], colours[(std::find(std::begin(colours), std::end(colours), shown[0]) - colours + i) % 3]);
}

TEST_F(TrayIconTest, EmptyingTheFramesShowsTheStillIconAgain) {
    m_icon->Icons()->Add(SolidIcon(0xFFFF0000).get());
    m_icon->SetIcon(SolidIcon(0xFFFFFFFF).get());
    m_icon->SetAnimated(true);
    // Starting the animation shows frame 0 (red) at once, in place of the white still icon.
    EXPECT_EQ(m_tray->calls.back().image.pixel(0, 0), 0xFFFF0000);
    // Emptying the frames stops the animation and modifies the tray back to the white still icon.
    m_icon->Icons()->Clear();
    EXPECT_FALSE(m_icon->Animated());
    EXPECT_EQ(m_tray->calls.back().message, win::NIM_MODIFY);
    EXPECT_EQ(m_tray->calls.back().image.pixel(0, 0), 0xFFFFFFFF);
}

// Freeing it mid-animation stops the worker first; a step already queued does nothing.
TEST_F(TrayIconTest, FreeingWhileAnimatingStopsTheWorker) {
    for (QRgb c : {0xFFFF0000u, 0xFF00FF00u}) m_icon->Icons()->Add(SolidIcon(c).get());
    m_icon->SetInterval(5);
    m_icon->SetAnimated(true);
    // Waits until the worker has stepped at least twice before freeing.
    ASSERT_TRUE(PumpUntil([&] { return m_tray->Count(win::NIM_MODIFY) >= 2; }));
    // Removes the icon from the tray. The pump afterwards runs its whole limit, since the
    // predicate never holds, and must find no further calls.
    delete m_icon;
    EXPECT_EQ(m_tray->calls.back().message, win::NIM_DELETE);
    std::size_t after = m_tray->calls.size();
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(m_tray->calls.size(), after);
}

// Hidden, the worker waits; shown again, it steps again.
TEST_F(TrayIconTest, HidingSuspendsTheAnimation) {
    for (QRgb c : {0xFFFF0000u, 0xFF00FF00u}) m_icon->Icons()->Add(SolidIcon(c).get());
    m_icon->SetInterval(5);
    m_icon->SetAnimated(true);
    // Deactivated just after starting. Pumping for the full limit must add no calls, and
    // reactivating must bring steps back.
    m_icon->SetActive(false);
    std::size_t after = m_tray->calls.size();
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(m_tray->calls.size(), after);
    m_icon->SetActive(true);
    EXPECT_TRUE(PumpUntil([&] { return m_tray->Count(win::NIM_MODIFY) >= 2; }));
}

TEST_F(TrayIconTest, StoredFormGivesFramesAndProperties) {
    TIconList frames;
    frames.Add(nullptr);
    frames.Add(SolidIcon(0xFF00FF00).get());
    std::string hex;
    // Writes each stored byte as two uppercase hex digits for the `hex(...)` property.
    for (unsigned char c : frames.IconsData()) hex += Format("%02X", c);
    TForm form(nullptr);
    // `Active` is False, so the icon read from the form never reaches the tray.
    form.ReadStoredForm("F : TForm { ExTrayIcon1 : TExTrayIcon { Active = False Hint = \"FTP Vantor - Active\" "
                        "Interval = 400 Icons.Icons = hex(" + hex + ") } }");
    auto* tray = dynamic_cast<TExTrayIcon*>(form.FindComponent("ExTrayIcon1"));
    ASSERT_NE(tray, nullptr);
    EXPECT_FALSE(tray->Active());
    EXPECT_EQ(tray->Interval(), 400u);
    ASSERT_EQ(tray->Icons()->Count(), 2);
    EXPECT_EQ(tray->Icons()->Icons(0), nullptr);  // size 0: an empty entry
    EXPECT_EQ(tray->Icons()->Icons(1)->ToQImage().pixel(3, 3), 0xFF00FF00);
}

// A tray icon on a form that is being designed.
class TDesignedTrayIcon : public TExTrayIcon {
public:
    // Adds `csDesigning` to the component state. `ShowDesign` writes act only in this state.
    explicit TDesignedTrayIcon(TComponent* Owner) : TExTrayIcon(Owner) {
        SetComponentState(ComponentState() | csDesigning);
    }
};

// ShowDesign shows or hides the icon while designing and keeps what came of it; at run
// time the write is ignored and leaves the icon as Active has it.
TEST_F(TrayIconTest, ShowDesignActsOnlyWhileDesigning) {
    // `write` is the value given to `SetShowDesign`. `showDesign` and `shown` are what the icon
    // must report afterwards.
    struct Case {
        const char* what;
        bool designing;
        bool write;
        bool showDesign;
        bool shown;
    } cases[] = {
        {"run time, True", false, true, false, true},
        {"run time, False", false, false, false, true},
        {"designing, True", true, true, true, true},
        {"designing, False", true, false, false, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TExTrayIcon> icon;
        if (c.designing) icon = std::make_unique<TDesignedTrayIcon>(nullptr);
        else icon = std::make_unique<TExTrayIcon>(nullptr);
        icon->SetIcon(SolidIcon(0xFF0000FF).get());
        if (c.designing && !c.write) icon->SetShowDesign(true);  // shown first, so that False hides
        icon->SetShowDesign(c.write);
        EXPECT_EQ(icon->ShowDesign(), c.showDesign) << c.what;
        EXPECT_EQ(icon->Shown(), c.shown) << c.what;
    }
}

// Interval is a 16-bit value: a stored number beyond it keeps only its low 16 bits.
TEST_F(TrayIconTest, IntervalHoldsSixteenBits) {
    // 65536 wraps to 0, and 70000 − 65536 gives 4464.
    const struct {
        const char* stored;
        unsigned interval;
    } cases[] = {{"400", 400}, {"65535", 65535}, {"65536", 0}, {"70000", 4464}};
    for (const auto& c : cases) {
        TForm form(nullptr);
        form.ReadStoredForm(std::string("F : TForm { ExTrayIcon1 : TExTrayIcon { Active = False Interval = ") +
                            c.stored + " } }");
        auto* tray = dynamic_cast<TExTrayIcon*>(form.FindComponent("ExTrayIcon1"));
        ASSERT_NE(tray, nullptr);
        EXPECT_EQ(tray->Interval(), c.interval) << c.stored;
    }
}

TEST(IconList, StoredBytesRoundTripAndRefuseShortData) {
    EnsureApplication();
    TIconList list;
    list.Add(SolidIcon(0xFF112233).get());
    list.Add(nullptr);
    const std::string data = list.IconsData();
    TIconList copy;
    int changes = 0;
    copy.OnChange = [&](TObject*) { ++changes; };
    // Reading the whole byte string notifies `OnChange` exactly once, not once per entry.
    copy.SetIconsData(data);
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Icons(0)->ToQImage().pixel(0, 0), 0xFF112233);
    EXPECT_EQ(copy.Icons(1), nullptr);
    // Data cut by one byte is refused as a short read.
    EXPECT_THROW(copy.SetIconsData(data.substr(0, data.size() - 1)), EReadError);
    // This data is long enough to read, but it is refused as an image (`EInvalidGraphic`) rather
    // than as a short read.
    EXPECT_THROW(copy.SetIconsData(std::string("\x01\0\0\0\x10\0\0\0garbage-garbage-", 24)), EInvalidGraphic);
}

TEST(IconList, ChangesNotifyOnceABracketAndIconsHookedIn) {
    EnsureApplication();
    TIconList list;
    int changes = 0;
    list.OnChange = [&](TObject*) { ++changes; };
    // The add, add and exchange inside the bracket notify nothing. `EndUpdate` notifies once for
    // all of them.
    list.BeginUpdate();
    list.Add(SolidIcon(0xFF000000).get());
    list.Add(SolidIcon(0xFFFFFFFF).get());
    list.Exchange(0, 1);
    EXPECT_EQ(changes, 0);
    list.EndUpdate();
    EXPECT_EQ(changes, 1);
    // The exchange put the white icon first.
    EXPECT_EQ(list.Icons(0)->ToQImage().pixel(0, 0), 0xFFFFFFFF);
    // An icon's own change counts as the list's; one that left the list no longer does.
    list.Icons(1)->SetQImage(QImage());
    EXPECT_EQ(changes, 2);
    TIcon* first = list.Icons(0);
    list.Move(0, 1);
    EXPECT_EQ(list.IndexOf(first), 1);
    // Only indices 0 and 1 exist, so index 2 throws.
    EXPECT_THROW(list.Icons(2), EListError);
    // A bitmap cannot be assigned and throws `EConvertError`. An icon replaces the whole list with
    // one entry.
    EXPECT_THROW(list.Assign(std::make_unique<TBitmap>().get()), EConvertError);
    list.Assign(SolidIcon(0xFF00FF00).get());
    EXPECT_EQ(list.Count(), 1);
}

// Each operation of the list tells OnChange once, also one that leaves the order as it was.
TEST(IconList, EveryOperationTellsItsChangeOnce) {
    EnsureApplication();
    TIconList list;
    // Two entries to start. The adds and inserts below raise this to six before `Delete` lowers
    // it, so `Move(0, 2)` has an index 2. `Assign(nullptr)` then runs on the list left empty by
    // `Clear` and must still notify.
    list.Add(SolidIcon(0xFF000000).get());
    list.Add(SolidIcon(0xFFFFFFFF).get());
    int changes = 0;
    list.OnChange = [&](TObject*) { ++changes; };
    const struct {
        const char* what;
        std::function<void()> operation;
    } operations[] = {
        {"Add", [&] { list.Add(nullptr); }},
        {"AddResource", [&] { list.AddResource(0, "#32512"); }},
        {"Insert", [&] { list.Insert(0, nullptr); }},
        {"InsertResource", [&] { list.InsertResource(1, 0, "#32512"); }},
        {"Put", [&] { list.SetIcons(0, SolidIcon(0xFF0000FF).get()); }},
        {"Delete", [&] { list.Delete(0); }},
        {"Exchange", [&] { list.Exchange(0, 1); }},
        {"Exchange(1, 1)", [&] { list.Exchange(1, 1); }},
        {"Move", [&] { list.Move(0, 2); }},
        {"Move(1, 1)", [&] { list.Move(1, 1); }},
        {"Clear", [&] { list.Clear(); }},
        {"Assign(nullptr)", [&] { list.Assign(nullptr); }},
    };
    for (const auto& o : operations) {
        changes = 0;
        o.operation();
        EXPECT_EQ(changes, 1) << o.what;
    }
}

TEST(IconList, ResourcesOfTheSystemAndOfTheProgram) {
    EnsureApplication();
    // Registered as "TrayFrame" but looked up below as "trayframe", so the lookup must ignore
    // case.
    RegisterIconResource("TrayFrame", SolidIcon(0xFF123456)->SaveToBytes());
    TIconList list;
    EXPECT_EQ(list.AddResource(0, "#32512"), 0);  // the window system's program icon
    // `AddResource` returns the index of the new entry.
    EXPECT_EQ(list.AddResource(win::GetModuleInstance(), "trayframe"), 1);
    // An unknown name still inserts an entry, an empty icon rather than null, and shifts the other
    // two up by one.
    list.InsertResource(0, win::GetModuleInstance(), "NoSuchIcon");
    ASSERT_EQ(list.Count(), 3);
    EXPECT_TRUE(list.Icons(0)->Empty());
    EXPECT_FALSE(list.Icons(1)->Empty());
    EXPECT_EQ(list.Icons(2)->ToQImage().pixel(0, 0), 0xFF123456);
}

}  // namespace
