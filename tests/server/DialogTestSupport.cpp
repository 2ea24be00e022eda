/*
 * Drives the server's dialogs without a person at the screen. TScriptedDialogs stands in as the
 * dialog service: it records every message box and answers from Answers, or with the box's default
 * button. For each modal dialog it takes the next queued script and runs it from a one-shot timer
 * inside that dialog's own loop, while a second timer cancels a dialog still open after twenty
 * seconds. TScriptedDialogsScope installs this service and puts the former one back when it goes
 * out of scope. The input helpers build Qt mouse and key events and send them straight to the
 * widget under a control, so controls react through their ordinary event handling.
 */
#include "tests/server/DialogTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidget>
#include <cctype>
#include <gtest/gtest.h>

#include "ui/ComCtrls.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace dialog_test {

namespace {

// The button a box answers with when the script says nothing.
int DefaultAnswer(unsigned flags) {
    // Only the low four bits of a Win32 message box flag name its button set; icon and
    // default-button bits above them are ignored here.
    switch (flags & 0xF) {
    case MB_YESNO:
    // Yes and OK go ahead, so a confirmation that no Answers entry covers is accepted.
    case MB_YESNOCANCEL: return IDYES;
    case MB_OKCANCEL: return IDOK;
    default: return IDOK;
    }
}

void SendMouse(QWidget* widget, QEvent::Type type, const QPoint& local) {
    const QPointF at(local);
    const QPointF global(widget->mapToGlobal(local));
    // The press carries LeftButton as both the button and the held buttons; the release carries
    // NoButton as the held buttons, as after a real release.
    QMouseEvent event(type, at, global, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void ClickWidgetAt(QWidget* widget, const QPoint& local) {
    SendMouse(widget, QEvent::MouseButtonPress, local);
    SendMouse(widget, QEvent::MouseButtonRelease, local);
}

void SendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

}  // namespace

int TScriptedDialogs::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    Texts.push_back(text);
    Captions.push_back(caption);
    // Answers are used front first; once they run out, every further box gets DefaultAnswer.
    if (Answers.empty()) return DefaultAnswer(flags);
    const int answer = Answers.front();
    Answers.pop_front();
    return answer;
}

int TScriptedDialogs::ShowModalForm(TCustomForm& form) {
    Dialogs.push_back(form.Caption());
    if (Scripts.empty()) {
        ADD_FAILURE() << "no script for the dialog \"" << form.Caption() << "\"";
        return mrCancel;
    }
    TScript script = std::move(Scripts.front());
    Scripts.pop_front();
    // The script runs from the dialog's own loop, once the dialog shows.
    TTimer start(nullptr);
    start.SetInterval(1);
    start.OnTimer = [&](TObject*) {
        // Disabled before the script runs, so a script that turns the event loop cannot fire it a
        // second time.
        start.SetEnabled(false);
        script(form);
        // A dialog still modal with no result would keep ShowModal waiting, so it is failed and
        // cancelled here.
        if (form.Modal() && form.ModalResult() == mrNone) {
            ADD_FAILURE() << "the script left \"" << form.Caption() << "\" open";
            form.SetModalResult(mrCancel);
        }
    };
    TTimer watchdog(nullptr);
    // 20000 ms.
    watchdog.SetInterval(20000);
    watchdog.OnTimer = [&](TObject*) {
        watchdog.SetEnabled(false);
        ADD_FAILURE() << "\"" << form.Caption() << "\" did not close";
        form.SetModalResult(mrCancel);
    };
    return form.ShowModal();
}

TScriptedDialogsScope::TScriptedDialogsScope() {
    // The raw pointer is kept before ownership moves into the service, so the scope can reach the
    // scripts and records afterwards.
    auto dialogs = std::make_unique<TScriptedDialogs>();
    m_dialogs = dialogs.get();
    m_former = SetDialogService(std::move(dialogs));
}

TScriptedDialogsScope::~TScriptedDialogsScope() {
    // A script left over means a dialog the test expected never appeared.
    EXPECT_TRUE(m_dialogs->Scripts.empty()) << m_dialogs->Scripts.size() << " dialog scripts were not used";
    SetDialogService(std::move(m_former));
}

void Click(TControl* Control) {
    TPoint point{Control->Width() / 2, Control->Height() / 2};
    // Check boxes and radio buttons are clicked 7 pixels from their left edge, on the box rather
    // than the caption, at the control's vertical middle.
    if (dynamic_cast<TCheckBox*>(Control) || dynamic_cast<TRadioButton*>(Control)) point.X = 7;
    // Screen coordinates are used because the widget that takes the click may be the parent's,
    // whose origin differs from the control's.
    const TPoint screen = Control->ClientToScreen(point);
    // A windowless control is reached through the nearest window under it.
    TWinControl* target = dynamic_cast<TWinControl*>(Control);
    if (!target) target = Control->Parent();
    QWidget* widget = target->Widget();
    ClickWidgetAt(widget, widget->mapFromGlobal(QPoint(screen.X, screen.Y)));
}

void Type(TWinControl* Control, const std::string& Text) {
    for (char c : Text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Qt's key codes for letters are their upper-case ASCII codes, so 'a' is sent as Key_A
        // with the text "a". Bytes of 0x80 and above have no key code and go as Key_unknown,
        // carrying their Latin-1 character as the text.
        const int key = byte < 0x80 ? std::toupper(byte) : int(Qt::Key_unknown);
        SendKey(Control->Widget(), key, Qt::NoModifier, QString(QChar(byte)));
    }
}

void TypeOver(TWinControl* Control, const std::string& Text) {
    // Ctrl+A selects everything and Delete clears it before the new text is typed.
    SendKey(Control->Widget(), Qt::Key_A, Qt::ControlModifier, QString());
    SendKey(Control->Widget(), Qt::Key_Delete, Qt::NoModifier, QString());
    Type(Control, Text);
}

void ClickRow(TListView* View, int Row, bool Twice) {
    auto* tree = static_cast<QTreeWidget*>(View->Widget());
    QTreeWidgetItem* item = tree->topLevelItem(Row);
    ASSERT_NE(item, nullptr) << "no row " << Row;
    // Item rectangles are in viewport coordinates, so the click goes to the viewport rather than
    // to the tree widget.
    const QPoint at = tree->visualItemRect(item).center();
    ClickWidgetAt(tree->viewport(), at);
    if (Twice) {
        // A double click follows a full press and release, the order in which the toolkit delivers
        // a person's double click.
        SendMouse(tree->viewport(), QEvent::MouseButtonDblClick, at);
        SendMouse(tree->viewport(), QEvent::MouseButtonRelease, at);
    }
}

}  // namespace dialog_test
