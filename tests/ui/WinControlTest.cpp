// A control's window and its widget: windows are made once, also when Qt talks to a
// widget while its window is being made again, and a window sized by the window system
// lays out its children as one sized from code does; a mouse message stays with the
// window it is for; what a widget is given to use goes with it.
#include <gtest/gtest.h>

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QPointer>
#include <QClipboard>
#include <QCursor>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>

#include "tests/ui/UiTestSupport.h"
#include "ui/ComCtrls.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

namespace {

// Counts one message as it reaches the control's procedure chain.
int CountMessages(TControl* control, win::UINT msg, int& count) {
    return control->AddMessageHook([msg, &count](TMessage& message, const TWndMethod& next) {
        if (message.Msg == msg) ++count;
        next(message);
    });
}

// The left button's messages of types, in turn, at a point of widget, as the toolkit
// delivers them (a release holds no button any more).
void SendLeftButton(QWidget* widget, QPoint at, std::initializer_list<QEvent::Type> types) {
    for (QEvent::Type type : types) {
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

}  // namespace

TEST(WinControl, MovingAShownWindowIntoAParentWithoutOneMakesEachWindowOnce) {
    EnsureApplication();
    TForm* form = new TForm(nullptr);
    form->Show();
    TPanel* panel = new TPanel(form);  // no window yet
    TEdit* edit = new TEdit(form);
    edit->HandleNeeded();  // a window of its own, shown and active
    edit->Widget()->show();
    edit->Widget()->activateWindow();
    edit->Widget()->setFocus();
    QApplication::processEvents();
    win::HWND first = edit->Handle();
    int creates = 0;
    CountMessages(edit, win::WM_CREATE, creates);

    // Moving it reparents the widget while Qt tells it that it lost activation and focus.
    edit->SetParent(panel);

    EXPECT_EQ(creates, 1);
    EXPECT_EQ(FindControl(first), nullptr);
    EXPECT_EQ(FindControl(edit->Handle()), edit);
    EXPECT_EQ(edit->Widget()->parentWidget(), panel->Widget());
    panel->SetParent(form);
    EXPECT_EQ(panel->Widget()->parentWidget(), form->Widget());
    delete form;
}

TEST(WinControl, AChildWhoseParentHasNoWindowYetGetsOneWindow) {
    EnsureApplication();
    TForm* form = new TForm(nullptr);
    form->HandleNeeded();
    TPanel* panel = new TPanel(form);
    TEdit* edit = new TEdit(form);
    edit->SetParent(panel);  // neither has a window
    int creates = 0;
    CountMessages(edit, win::WM_CREATE, creates);

    // The child asks for the parent's window, which makes its children's windows.
    edit->HandleNeeded();

    EXPECT_EQ(creates, 1);
    EXPECT_EQ(FindControl(edit->Handle()), edit);
    EXPECT_EQ(edit->Widget()->parentWidget(), panel->Widget());
    delete form;
}

TEST(WinControl, AWindowSizedByTheWindowSystemRealignsItsChildren) {
    EnsureApplication();
    TForm* form = new TForm(nullptr);
    TPanel* top = new TPanel(form);
    top->SetParent(form);
    top->SetAlign(alTop);
    TPanel* client = new TPanel(form);
    client->SetParent(form);
    client->SetAlign(alClient);
    form->Show();
    int sizes = 0;
    CountMessages(form, win::WM_SIZE, sizes);
    QWidget* widget = form->Widget();
    int width = widget->width() + 100, height = widget->height() + 50;

    widget->resize(width, height);
    QApplication::processEvents();

    EXPECT_EQ(form->Width(), width);
    EXPECT_EQ(form->Height(), height);
    EXPECT_EQ(sizes, 1);
    EXPECT_EQ(top->Width(), form->ClientWidth());
    EXPECT_EQ(client->Width(), form->ClientWidth());
    EXPECT_EQ(client->Height(), form->ClientHeight() - top->Height());
    EXPECT_EQ(client->Widget()->width(), client->Width());
    // The widget keeps the size it was given: taking it over does not size it again.
    EXPECT_EQ(widget->size(), QSize(width, height));
    delete form;
}

// A windowless control that goes while it holds the mouse takes its parent's grab along.
TEST(WinControl, FreeingTheCaptureControlReleasesTheGrab) {
    EnsureApplication();
    TForm form(nullptr);
    form.Show();
    auto* box = new TPaintBox(&form);
    box->SetParent(&form);
    SetCaptureControl(box);
    ASSERT_EQ(QWidget::mouseGrabber(), form.Widget());
    delete box;
    EXPECT_EQ(GetCaptureControl(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// A click that a control leaves to its widget ends there, as a window's mouse message
// does: the parent's window hears nothing of it, so it takes no mouse capture for a press
// whose release it would never see.
TEST(WinControl, AClickThatAControlLeavesToItsWidgetStaysThere) {
    EnsureApplication();
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 120);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(10, 10, 100, 60);
    form.Show();
    int formPresses = 0, panelPresses = 0;
    CountMessages(&form, win::WM_LBUTTONDOWN, formPresses);
    CountMessages(panel, win::WM_LBUTTONDOWN, panelPresses);
    SendLeftButton(panel->Widget(), QPoint(20, 20), {QEvent::MouseButtonPress, QEvent::MouseButtonRelease});
    EXPECT_EQ(panelPresses, 1);
    EXPECT_EQ(formPresses, 0);
    EXPECT_EQ(GetCaptureControl(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST(WinControl, AListViewsItemDelegateGoesWithItsWidget) {
    EnsureApplication();
    TForm* form = new TForm(nullptr);
    TListView* view = new TListView(form);
    view->SetParent(form);
    // The tree view does not own the delegate it is given.
    auto* tree = qobject_cast<QAbstractItemView*>(view->Widget());
    ASSERT_NE(tree, nullptr);
    QPointer<QAbstractItemDelegate> delegate = tree->itemDelegate();
    ASSERT_FALSE(delegate.isNull());
    delete form;
    EXPECT_TRUE(delegate.isNull());
}

// A double click on a row reaches the list view's OnDblClick, though the rows lie on a
// widget of the view's own that the control does not watch.
TEST(WinControl, ADoubleClickOnAListRowIsTheListsDoubleClick) {
    EnsureApplication();
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 120);
    TListView* view = new TListView(&form);
    view->SetParent(&form);
    view->SetBounds(0, 0, 200, 120);
    view->SetViewStyle(vsReport);
    view->Columns()->Add()->SetCaption("Name");
    view->Items()->Add()->SetCaption("row");
    int doubles = 0;
    view->OnDblClick = [&](TObject*) { ++doubles; };
    form.Show();
    auto* tree = qobject_cast<QAbstractItemView*>(view->Widget());
    SendLeftButton(tree->viewport(), tree->visualRect(tree->model()->index(0, 0)).center(),
                   {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                    QEvent::MouseButtonRelease});
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(view->Selected(), view->Items()->Item(0));
}

// The editing keys reach an edit as WM_PASTE and WM_CUT, which a read-only edit ignores,
// and a control can refuse what the user's edit would make of its text.
TEST(WinControl, EditingKeysBecomeClipboardMessagesThatReadOnlyEditsIgnore) {
    class TNoDigits : public TEdit {
    public:
        using TEdit::TEdit;
        int pastes = 0;

    protected:
        bool CanEditText(const std::string& text) override {
            return text.find_first_of("0123456789") == std::string::npos;
        }
        void Dispatch(TMessage& message) override {
            if (message.Msg == win::WM_PASTE) ++pastes;
            TEdit::Dispatch(message);
        }
    };
    EnsureApplication();
    TForm form(nullptr);
    auto* edit = new TNoDigits(&form);
    edit->SetParent(&form);
    form.Show();
    auto press = [&](int key, Qt::KeyboardModifiers modifiers, const char* text) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString::fromLatin1(text));
        QApplication::sendEvent(edit->Widget(), &event);
    };
    QGuiApplication::clipboard()->setText("abc");
    press(Qt::Key_V, Qt::ControlModifier, "\x16");
    EXPECT_EQ(edit->pastes, 1);
    EXPECT_EQ(edit->Text(), "abc");  // pasted once, by the message
    QGuiApplication::clipboard()->setText("12");
    press(Qt::Key_V, Qt::ControlModifier, "\x16");
    EXPECT_EQ(edit->Text(), "abc");  // refused
    edit->SelectAll();
    edit->SetReadOnly(true);
    press(Qt::Key_X, Qt::ControlModifier, "\x18");
    QGuiApplication::clipboard()->setText("xyz");
    edit->Perform(win::WM_PASTE);
    EXPECT_EQ(edit->Text(), "abc");
}

// The screen's cursor shows over every window, whichever standard cursor it is, and one
// replaces the other: going back to crDefault leaves no override behind, also after an
// hourglass came twice.
TEST(Screen, TheScreensCursorIsOneOverrideThatDefaultTakesAway) {
    EnsureApplication();
    const auto shown = [] {
        const QCursor* cursor = QApplication::overrideCursor();
        return cursor ? cursor->shape() : Qt::BlankCursor;
    };
    Screen->SetCursor(crHourGlass);
    EXPECT_EQ(shown(), Qt::WaitCursor);
    Screen->SetCursor(crNoDrop);
    EXPECT_EQ(shown(), Qt::ForbiddenCursor);
    Screen->SetCursor(crSizeWE);
    EXPECT_EQ(shown(), Qt::SizeHorCursor);
    Screen->SetCursor(crHourGlass);
    EXPECT_EQ(shown(), Qt::WaitCursor);
    Screen->SetCursor(crDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

// BorderStyle takes the frame away from a one-line edit and from a memo alike, also once
// their windows exist; a memo's editor is no line edit.
TEST(WinControl, BorderStyleFramesEditsAndMemosAlike) {
    EnsureApplication();
    TForm form(nullptr);
    TEdit* edit = new TEdit(&form);
    edit->SetParent(&form);
    TMemo* memo = new TMemo(&form);
    memo->SetParent(&form);
    TMemo* bare = new TMemo(&form);
    bare->SetBorderStyle(bsNoBorder);  // before its window
    bare->SetParent(&form);
    form.HandleNeeded();
    auto* line = qobject_cast<QLineEdit*>(edit->Widget());
    auto* editor = qobject_cast<QFrame*>(memo->Widget());
    ASSERT_TRUE(line && editor);
    EXPECT_TRUE(line->hasFrame());
    EXPECT_EQ(editor->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(qobject_cast<QFrame*>(bare->Widget())->frameShape(), QFrame::NoFrame);
    edit->SetBorderStyle(bsNoBorder);
    memo->SetBorderStyle(bsNoBorder);
    EXPECT_FALSE(line->hasFrame());
    EXPECT_EQ(editor->frameShape(), QFrame::NoFrame);
    memo->SetBorderStyle(bsSingleBorder);
    EXPECT_EQ(editor->frameShape(), QFrame::StyledPanel);
}

// A control's font colour is the colour of its enabled text: disabled, a push button, a
// check box, a radio button, a label and an edit show grey text, whatever colour was set.
TEST(WinControl, DisabledControlsShowGreyTextWhateverColourTheirFontHas) {
    EnsureApplication();
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 200);
    auto place = [&form](TControl* control) {
        control->SetParent(&form);
        control->SetBounds(8, 8 + 30 * (form.ControlCount() - 1), 120, 24);
        control->Font()->SetColor(clNavy);
        return control;
    };
    auto captioned = [&place](TControl* control, const char* caption) {
        place(control)->SetCaption(caption);
        return control;
    };
    auto* edit = new TEdit(&form);
    place(edit);
    edit->SetText("Edit");
    const struct {
        const char* what;
        TControl* control;
    } controls[] = {{"push button", captioned(new TButton(&form), "Finish")},
                    {"check box", captioned(new TCheckBox(&form), "Check")},
                    {"radio button", captioned(new TRadioButton(&form), "Radio")},
                    {"label", captioned(new TLabel(&form), "Label")},
                    {"edit", edit}};
    form.Show();
    auto count = [&form](const TControl* control, TColor colour) {
        const TRect r = control->BoundsRect();
        const QImage picture = RenderControl(&form).copy(r.Left, r.Top, r.Width(), r.Height());
        int found = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) found += picture.pixelColor(x, y) == ToQColor(colour);
        return found;
    };
    for (const auto& c : controls) {
        EXPECT_GT(count(c.control, clNavy), 10) << c.what;
        c.control->SetEnabled(false);
        EXPECT_EQ(count(c.control, clNavy), 0) << c.what;
        EXPECT_GT(count(c.control, clGrayText), 10) << c.what;
    }
}
