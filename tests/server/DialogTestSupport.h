// What the tests of the server's dialogs share: a dialog service that answers message
// boxes from a list and runs a script inside each dialog's own modal loop, and input
// delivered to controls as the toolkit delivers a person's clicks and keys.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ui/Dialogs.h"
#include "ui/Forms.h"

class TListView;

namespace dialog_test {

// Each dialog shown through ShowModalDialog takes the next script; the script runs once
// the dialog's loop turns, with the dialog showing, and should end it (a button, a key,
// ModalResult). A dialog that no script expects, or that a script leaves open (a watchdog
// also ends one that hangs), fails the test and is cancelled.
class TScriptedDialogs : public TDialogService {
public:
    using TScript = std::function<void(TCustomForm& Form)>;

    std::deque<TScript> Scripts;
    // Buttons (IDYES, IDNO, IDOK...) for the message boxes, in order; a box beyond them
    // gets its default button.
    std::deque<int> Answers;
    // The text and the caption of every message box, in order.
    std::vector<std::string> Texts;
    std::vector<std::string> Captions;
    // The caption of every dialog shown, in order.
    std::vector<std::string> Dialogs;

    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    int ShowModalForm(TCustomForm& form) override;
};

// Installs a scripted service for the life of the object, the former one after it.
class TScriptedDialogsScope {
public:
    TScriptedDialogsScope();
    ~TScriptedDialogsScope();
    TScriptedDialogs& operator*() const { return *m_dialogs; }
    TScriptedDialogs* operator->() const { return m_dialogs; }

private:
    TScriptedDialogs* m_dialogs;
    std::unique_ptr<TDialogService> m_former;
};

// A left click in the middle of a control: windowed controls get it on their widget,
// others through their parent's, as the toolkit routes it. Check boxes and radio buttons
// are clicked on their box.
void Click(TControl* Control);
// Typing Text (printable characters) into a control that has the focus.
void Type(TWinControl* Control, const std::string& Text);
// Replaces the text of an edit as a person does: everything selected, then typed over.
void TypeOver(TWinControl* Control, const std::string& Text);
// A click on row Row of a list view, and a double click when Twice.
void ClickRow(TListView* View, int Row, bool Twice = false);

}  // namespace dialog_test
