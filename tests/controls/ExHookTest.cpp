/*
 * Checks how TExWindowHook objects chain into a control's window procedure through the hook list's
 * per-control TControlHook. A recording panel answers a probe message with 42 and logs "control",
 * and each hook logs its before and after callbacks, so the log shows the order in which each
 * party sees a message. The global log pointer is shared by the panel, the fixture and a foreign
 * window procedure. Several tests pump the message loop because some frees and the re-subclassing
 * of a window happen later, not during the call that causes them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ExHook.h"
#include "platform/Messages.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/StoredForms.h"

namespace {

// An application-range message id, distinct from the standard messages, that the hooks and the
// panel recognise.
constexpr UINT kProbe = win::WM_USER + 55;

// Set in SetUp and cleared in TearDown, so the panel and the foreign procedure log only while a
// test runs.
std::vector<std::string>* g_log = nullptr;

// A panel that notes the probe messages it receives.
class TRecordingPanel : public TPanel {
public:
    using TPanel::TPanel;

protected:
    // The probe is answered with 42 without calling the base class, so a result of 42 proves the
    // control itself was reached.
    void WndProc(TMessage& Message) override {
        if (Message.Msg == kProbe && g_log) {
            g_log->push_back("control");
            Message.Result = 42;
            return;
        }
        TPanel::WndProc(Message);
    }
};

class ExHookTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        RegisterExHookClasses();
        g_log = &m_log;
        m_form = new TForm(nullptr);
        m_panel = new TRecordingPanel(m_form);
        m_panel->SetParent(m_form);
        m_panel->SetBounds(0, 0, 50, 50);
    }
    void TearDown() override {
        delete m_form;
        Application->OnException = nullptr;
        // The pump only lets deferred frees run; its predicate never becomes true. g_log is
        // cleared afterwards, so anything logged during those frees still lands in m_log.
        PumpUntil([] { return false; }, 1);  // let deferred frees run
        g_log = nullptr;
    }

    // The owner defaults to the form, so TearDown frees the hook with it. The name is captured by
    // value so that each hook's callbacks tag their log lines.
    TExWindowHook* Hook(const std::string& Name, TComponent* Owner = nullptr) {
        auto* hook = new TExWindowHook(Owner ? Owner : m_form);
        hook->BeforeMessage = [this, Name](TObject*, TMessage& Msg, bool&) {
            if (Msg.Msg == kProbe) m_log.push_back(Name + " before");
        };
        hook->AfterMessage = [this, Name](TObject*, TMessage& Msg, bool&) {
            if (Msg.Msg == kProbe) m_log.push_back(Name + " after " + std::to_string(Msg.Result));
        };
        hook->SetWinControl(m_panel);
        return hook;
    }

    LRESULT Probe() { return win::SendMessage(m_panel->Handle(), kProbe, 0, 0); }

    std::vector<std::string> m_log;
    TForm* m_form = nullptr;
    TRecordingPanel* m_panel = nullptr;
};

using Log = std::vector<std::string>;

win::WNDPROC g_chained = nullptr;
win::LRESULT OtherPartyProc(win::HWND Window, win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam) {
    if (Msg == kProbe && g_log) g_log->push_back("other party");
    return win::CallWindowProc(g_chained, Window, Msg, WParam, LParam);
}

}  // namespace

TEST_F(ExHookTest, TheHookAttachedLastSeesEachMessageFirst) {
    Hook("first");
    Hook("second");
    EXPECT_EQ(Probe(), 42);
    // The before callbacks run newest hook first. The after callbacks follow in the same order,
    // once the control has set the result to 42.
    EXPECT_EQ(m_log, (Log{"second before", "first before", "control", "second after 42", "first after 42"}));
}

TEST_F(ExHookTest, AHandledMessageReachesNeitherTheControlNorTheOtherHooks) {
    Hook("first");
    TExWindowHook* second = Hook("second");
    // Overwriting second's BeforeMessage and setting Handled ends the message there: first and the
    // panel never see it, and 7 is the result.
    second->BeforeMessage = [this](TObject*, TMessage& Msg, bool& Handled) {
        if (Msg.Msg != kProbe) return;
        m_log.push_back("second handles");
        Msg.Result = 7;
        Handled = true;
    };
    EXPECT_EQ(Probe(), 7);
    EXPECT_EQ(m_log, (Log{"second handles"}));
}

TEST_F(ExHookTest, AnInactiveHookSeesNothingAndTheWindowGetsItsProcedureBack) {
    const auto original = win::GetWindowLongPtr(m_panel->Handle(), win::GWLP_WNDPROC);
    TExWindowHook* hook = Hook("only");
    // Attaching the hook changes the window's procedure; deactivating it puts the original back.
    EXPECT_NE(win::GetWindowLongPtr(m_panel->Handle(), win::GWLP_WNDPROC), original);
    hook->SetActive(false);
    EXPECT_EQ(win::GetWindowLongPtr(m_panel->Handle(), win::GWLP_WNDPROC), original);
    Probe();
    EXPECT_EQ(m_log, (Log{"control"}));
    hook->SetActive(true);
    m_log.clear();
    Probe();
    EXPECT_EQ(m_log, (Log{"only before", "control", "only after 42"}));
}

TEST_F(ExHookTest, ARecreatedWindowIsHookedAgain) {
    Hook("hook");
    const win::HWND before = m_panel->Handle();
    // The new window is subclassed again only later, hence the wait on Subclassed before probing.
    m_panel->RecreateWnd();
    ASSERT_NE(m_panel->Handle(), before);
    TControlHook* controlHook = HookList().FindHook(m_panel);
    ASSERT_NE(controlHook, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return controlHook->Subclassed(); }));
    Probe();
    EXPECT_EQ(m_log, (Log{"hook before", "control", "hook after 42"}));
}

TEST_F(ExHookTest, AProcedureInstalledLaterStaysWhenTheLastHookLeaves) {
    TExWindowHook* hook = Hook("hook");
    const win::HWND window = m_panel->Handle();
    // SetWindowLongPtr returns the procedure it replaced, the hook's, and OtherPartyProc chains to
    // it. This puts the foreign procedure above the hook.
    g_chained = reinterpret_cast<win::WNDPROC>(
        win::SetWindowLongPtr(window, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&OtherPartyProc)));
    // The hook is no longer the top procedure, so deactivating it leaves OtherPartyProc installed,
    // and the hook logs nothing afterwards.
    hook->SetActive(false);
    EXPECT_EQ(win::GetWindowLongPtr(window, win::GWLP_WNDPROC), reinterpret_cast<win::LONG_PTR>(&OtherPartyProc));
    EXPECT_EQ(Probe(), 42);  // through the other party and what it chained to, on to the control
    EXPECT_EQ(m_log, (Log{"other party", "control"}));
}

TEST_F(ExHookTest, AHookThatFreesItselfInsideAMessageIsNotCalledAgain) {
    Hook("first");
    TExWindowHook* second = Hook("second");
    TExWindowHook* third = Hook("third");
    third->BeforeMessage = [&](TObject*, TMessage& Msg, bool&) {
        if (Msg.Msg != kProbe) return;
        m_log.push_back("third frees second and itself");
        // Neither freed hook is called again, not even for its after callback, while first still
        // runs both of its callbacks.
        delete second;
        delete third;
    };
    EXPECT_EQ(Probe(), 42);
    EXPECT_EQ(m_log, (Log{"third frees second and itself", "first before", "control", "first after 42"}));
}

TEST_F(ExHookTest, ChangingTheControlInsideAMessageFreesTheOldControlHookAfterwards) {
    TPanel other(nullptr);
    other.SetParent(m_form);
    TExWindowHook* hook = Hook("hook");
    const int hooksBefore = HookList().Count();
    hook->BeforeMessage = [&](TObject*, TMessage& Msg, bool&) {
        if (Msg.Msg != kProbe) return;
        // The message still reaches the panel, but the hook, now on other, logs no after callback
        // for it.
        hook->SetWinControl(&other);
        m_log.push_back("moved");
    };
    EXPECT_EQ(Probe(), 42);
    EXPECT_EQ(m_log, (Log{"moved", "control"}));
    // The panel's control hook outlives the message that emptied it, then goes.
    EXPECT_EQ(HookList().Count(), hooksBefore + 1);
    EXPECT_TRUE(PumpUntil([&] { return HookList().FindHook(m_panel) == nullptr; }));
    EXPECT_NE(HookList().FindHook(&other), nullptr);
}

TEST_F(ExHookTest, FreeingTheControlInsideAMessageEndsTheMessageSafely) {
    TExWindowHook* hook = Hook("hook");
    const int hooks = HookList().Count();
    hook->BeforeMessage = [&](TObject*, TMessage& Msg, bool&) {
        if (Msg.Msg != kProbe) return;
        delete m_panel;
        m_panel = nullptr;
    };
    // The panel is gone, so neither "control" nor any after callback is logged. The hook's control
    // becomes null, and its control hook is removed once the loop runs.
    win::SendMessage(m_panel->Handle(), kProbe, 0, 0);
    EXPECT_EQ(hook->WinControl(), nullptr);
    EXPECT_TRUE(m_log.empty());
    EXPECT_TRUE(PumpUntil([&] { return HookList().Count() == hooks - 1; }));
}

TEST_F(ExHookTest, AHookOnAFreedControlOrOwnerLetsGo) {
    TExWindowHook* hook = Hook("hook");
    delete m_panel;
    m_panel = nullptr;
    // Freeing the control clears the hook's control, so the hook no longer counts as watching
    // anything.
    EXPECT_EQ(hook->WinControl(), nullptr);
    EXPECT_FALSE(hook->Active() && hook->WinControl());

    auto* owner = new TComponent(nullptr);
    // The form owns the panel, so the panel outlives owner and is freed in TearDown.
    auto* panel = new TRecordingPanel(m_form);
    panel->SetParent(m_form);
    auto* owned = new TExWindowHook(owner);
    owned->SetWinControl(panel);
    ASSERT_NE(HookList().FindHook(panel), nullptr);
    delete owner;  // frees the hook, which lets go of the panel
    EXPECT_TRUE(PumpUntil([&] { return HookList().FindHook(panel) == nullptr; }));
    m_log.clear();
    win::SendMessage(panel->Handle(), kProbe, 0, 0);
    EXPECT_EQ(m_log, (Log{"control"}));
}

TEST_F(ExHookTest, DestroyPassesEvenWhenAHookHandlesIt) {
    bool destroySeen = false;
    TExWindowHook* hook = Hook("hook");
    hook->BeforeMessage = [&](TObject*, TMessage& Msg, bool& Handled) {
        // Although the hook marks WM_DESTROY handled, the message still reaches AfterMessage.
        // Afterwards the recreated window is subclassed again.
        if (Msg.Msg == win::WM_DESTROY) Handled = true;
    };
    hook->AfterMessage = [&](TObject*, TMessage& Msg, bool&) {
        if (Msg.Msg == win::WM_DESTROY) destroySeen = true;
    };
    m_panel->RecreateWnd();
    EXPECT_TRUE(destroySeen);
    EXPECT_TRUE(PumpUntil([&] { return HookList().FindHook(m_panel)->Subclassed(); }));
}

TEST_F(ExHookTest, AnErrorInOneHookIsShownAndTheOthersRun) {
    std::vector<std::string> shown;
    // TearDown resets OnException because this handler refers to a local vector.
    Application->OnException = [&](TObject*, const Exception& E) { shown.push_back(E.Message()); };
    Hook("first");
    TExWindowHook* second = Hook("second");
    second->BeforeMessage = [](TObject*, TMessage& Msg, bool&) {
        if (Msg.Msg == kProbe) throw Exception("hook failed");
    };
    EXPECT_EQ(Probe(), 42);
    EXPECT_EQ(shown, (Log{"hook failed"}));
    // The throwing hook's after callback still runs, and so do first's callbacks and the control.
    EXPECT_EQ(m_log, (Log{"first before", "control", "second after 42", "first after 42"}));
}

TEST_F(ExHookTest, AStoredHookWithIsFormWatchesItsForm) {
    TForm* form = new TForm(nullptr);
    ReadComponentText(form, R"(Form1 : TForm {
      Hook1 : TExWindowHook { IsForm = True }
      Hook2 : TExWindowHook { Active = False }
    })");
    auto* hook = dynamic_cast<TExWindowHook*>(form->FindComponent("Hook1"));
    ASSERT_NE(hook, nullptr);
    // IsForm makes the hook watch the form that owns it. Hook2 is stored inactive and does not
    // have IsForm set.
    EXPECT_EQ(hook->WinControl(), form);
    EXPECT_TRUE(hook->IsForm());
    EXPECT_NE(HookList().FindHook(form), nullptr);
    auto* idle = dynamic_cast<TExWindowHook*>(form->FindComponent("Hook2"));
    EXPECT_FALSE(idle->IsForm());
    // The form is freed by hand here; its control hook goes only after the loop has run.
    delete form;
    EXPECT_TRUE(PumpUntil([&] { return HookList().FindHook(form) == nullptr; }));
}
