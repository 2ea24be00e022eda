// Menus as the user opens them: a command on the menu bar itself clicks, and the window
// system's request for a context menu (the right button, the menu key) opens the PopupMenu
// of the control under the point, windowed or windowless, never the toolkit's own menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenuBar>
#include <QWidget>
#include <functional>

#include "tests/ui/UiTestSupport.h"
#include "ui/ComCtrls.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"

namespace {

// Remembers where and for whom it was asked to open instead of opening.
class TRecordingMenu : public TPopupMenu {
public:
    using TPopupMenu::TPopupMenu;
    void Popup(int x, int y) override {
        ++Opened;
        At = TPoint{x, y};
        For = PopupComponent();
    }
    int Opened = 0;
    TPoint At{};
    TComponent* For = nullptr;
};

// Delivers a context-menu request as the toolkit does: to the innermost widget at the
// point, from where it passes up while declined.
void RequestMenuAt(TWinControl* window, TPoint client, QContextMenuEvent::Reason reason) {
    QWidget* top = window->Widget();
    QPoint local(client.X, client.Y);
    QWidget* target = top->childAt(local);
    if (!target) target = top;
    QPoint at = target->mapFrom(top, local);
    QContextMenuEvent event(reason, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
}

struct MenuFixture {
    MenuFixture() {
        EnsureApplication();
        Form = new TForm(nullptr);
        Form->SetBounds(0, 0, 400, 300);
        Panel = new TPanel(Form);
        Panel->SetParent(Form);
        Panel->SetBounds(0, 0, 200, 150);
        Label = new TLabel(Form);
        Label->SetParent(Panel);
        Label->SetBounds(20, 20, 60, 20);
        Memo = new TMemo(Form);
        Memo->SetParent(Form);
        Memo->SetBounds(200, 0, 200, 150);
        List = new TListView(Form);
        List->SetParent(Form);
        List->SetBounds(0, 150, 400, 150);
        FormMenu = new TRecordingMenu(Form);
        OwnMenu = new TRecordingMenu(Form);
        Form->SetPopupMenu(FormMenu);
        Form->Show();
        QApplication::processEvents();
    }
    ~MenuFixture() { delete Form; }
    TForm* Form;
    TPanel* Panel;
    TLabel* Label;
    TMemo* Memo;
    TListView* List;
    TRecordingMenu* FormMenu;
    TRecordingMenu* OwnMenu;
};

}  // namespace

TEST(MenuBar, ACommandWithoutSubItemsClicksFromTheBar) {
    EnsureApplication();
    TForm form(nullptr);
    auto* menu = new TMainMenu(&form);
    auto* file = new TMenuItem(&form);
    file->SetCaption("&File");
    file->Add(new TMenuItem(&form));
    auto* about = new TMenuItem(&form);
    about->SetCaption("&About");
    int clicks = 0;
    about->OnClick = [&clicks](TObject*) { ++clicks; };
    menu->Items()->Add(file);
    menu->Items()->Add(about);
    form.SetMenu(menu);
    QMenuBar* bar = form.Widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QList<QAction*> actions = bar->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_NE(actions[0]->menu(), nullptr);
    // A plain action, so a click or its Alt key triggers it rather than opening a menu.
    EXPECT_EQ(actions[1]->menu(), nullptr);
    EXPECT_EQ(actions[1]->text(), QString("&About"));
    actions[1]->trigger();
    EXPECT_EQ(clicks, 1);
}

TEST(ContextMenu, TheControlUnderThePointOpensItsOwnMenuOrItsParents) {
    using Pick = std::function<TControl*(MenuFixture&)>;
    const Pick none, label = [](MenuFixture& f) { return f.Label; }, panel = [](MenuFixture& f) { return f.Panel; },
               memo = [](MenuFixture& f) { return f.Memo; }, list = [](MenuFixture& f) { return f.List; },
               form = [](MenuFixture& f) { return f.Form; };
    struct Case {
        const char* name;
        TPoint point;  // in the form's client area
        Pick withMenu;  // the control given a menu of its own, if any
        Pick expectedFor;
    };
    const Case cases[] = {
        {"a windowless label with a menu", {30, 25}, label, label},
        {"a windowless label without one: its form's", {30, 25}, none, form},
        {"a panel beside the label", {150, 100}, panel, panel},
        {"a memo (a wrapped editor)", {300, 75}, memo, memo},
        {"a list view's rows (its viewport)", {200, 250}, list, list},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuFixture f;
        if (c.withMenu) c.withMenu(f)->SetPopupMenu(f.OwnMenu);
        RequestMenuAt(f.Form, c.point, QContextMenuEvent::Mouse);
        TRecordingMenu* opened = c.withMenu ? f.OwnMenu : f.FormMenu;
        EXPECT_EQ(opened->Opened, 1);
        EXPECT_EQ(opened->For, c.expectedFor(f));
        EXPECT_EQ(opened->At, f.Form->ClientToScreen(c.point));
        EXPECT_EQ(f.OwnMenu->Opened + f.FormMenu->Opened, 1);
        // No menu of the toolkit's own opened beside it.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

TEST(ContextMenu, TheMenuKeyOpensTheFocusedControlsMenuAtItsMiddle) {
    MenuFixture f;
    f.Memo->SetPopupMenu(f.OwnMenu);
    QWidget* inner = f.Memo->Widget()->focusProxy() ? f.Memo->Widget()->focusProxy() : f.Memo->Widget();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), inner->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(inner, &event);
    EXPECT_EQ(f.OwnMenu->Opened, 1);
    EXPECT_EQ(f.OwnMenu->For, f.Memo);
    EXPECT_EQ(f.OwnMenu->At, f.Memo->ClientToScreen(TPoint{f.Memo->Width() / 2, f.Memo->Height() / 2}));
}
