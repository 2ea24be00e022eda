/*
 * Adapts Qt item widgets and text documents to the TStrings interface. TItemStrings forwards text
 * operations to callbacks that MakeComboStrings or MakeListWidgetStrings build over a combo box or
 * list widget, and keeps a parallel vector of object pointers beside the widget's items.
 * TEditorStrings treats each block of a QTextDocument as one line. Both fetch their widget or
 * document through a getter on every call. Editor changes made by the program run inside a
 * ProgramEdit guard, and ApplyScrollBarsTo maps a scroll style onto scroll bar policies and wrap
 * mode.
 */
#include "ui/StdCtrlsStrings.h"

#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "ui/QtText.h"

// Index may equal Count() so that an item can be appended. A null object slot is inserted at the
// same index so that m_objects stays aligned with the widget's items.
void TItemStrings::Insert(int index, const std::string& value) {
    CheckIndex(index, Count() + 1);
    m_ops.insert(index, value);
    m_objects.insert(m_objects.begin() + index, nullptr);
}

// The widget item and its object slot go together, which keeps the two sequences aligned.
void TItemStrings::Delete(int index) {
    CheckIndex(index, Count());
    m_ops.remove(index);
    m_objects.erase(m_objects.begin() + index);
}

void TItemStrings::Clear() {
    m_ops.clear();
    m_objects.clear();
}

std::string TItemStrings::Get(int index) const {
    CheckIndex(index, Count());
    return m_ops.get(index);
}

void TItemStrings::Put(int index, const std::string& value) {
    CheckIndex(index, Count());
    m_ops.put(index, value);
}

TObject* TItemStrings::GetObject(int index) const {
    CheckIndex(index, Count());
    // m_objects can be shorter than Count() when the widget gained items that did not come through
    // Insert. Such items read as null here rather than indexing past the vector.
    return static_cast<std::size_t>(index) < m_objects.size() ? m_objects[static_cast<std::size_t>(index)] : nullptr;
}

void TItemStrings::PutObject(int index, TObject* object) {
    CheckIndex(index, Count());
    // Grows the vector to the widget's count first, filling new slots with null, so the write at
    // index always lands inside it.
    if (m_objects.size() < static_cast<std::size_t>(Count())) m_objects.resize(static_cast<std::size_t>(Count()));
    m_objects[static_cast<std::size_t>(index)] = object;
}

std::unique_ptr<TItemStrings> MakeComboStrings(std::function<QComboBox*()> combo) {
    TItemStrings::Ops ops;
    ops.count = [combo] { return combo()->count(); };
    ops.get = [combo](int i) { return FromQString(combo()->itemText(i)); };
    ops.put = [combo](int i, const std::string& v) { combo()->setItemText(i, ToQString(v)); };
    ops.insert = [combo](int i, const std::string& v) {
        QComboBox* box = combo();
        // Captured before inserting, because inserting into an empty QComboBox makes the new item
        // current and replaces the edit text.
        QString editText = box->currentText();
        box->insertItem(i, ToQString(v));
        // Adding items selects nothing, as in the platform's combo boxes.
        if (box->count() == 1) {
            // Undoes the automatic selection of the first item. An editable box gets its typed
            // text back, since clearing the selection also clears the edit text.
            box->setCurrentIndex(-1);
            if (box->isEditable()) box->setEditText(editText);
        }
    };
    ops.remove = [combo](int i) { combo()->removeItem(i); };
    ops.clear = [combo] { combo()->clear(); };
    return std::make_unique<TItemStrings>(std::move(ops));
}

std::unique_ptr<TItemStrings> MakeListWidgetStrings(std::function<QListWidget*()> list) {
    TItemStrings::Ops ops;
    ops.count = [list] { return list()->count(); };
    ops.get = [list](int i) { return FromQString(list()->item(i)->text()); };
    ops.put = [list](int i, const std::string& v) { list()->item(i)->setText(ToQString(v)); };
    ops.insert = [list](int i, const std::string& v) { list()->insertItem(i, ToQString(v)); };
    // takeItem detaches the item and leaves it to the caller, so it is deleted here.
    ops.remove = [list](int i) { delete list()->takeItem(i); };
    ops.clear = [list] { list()->clear(); };
    return std::make_unique<TItemStrings>(std::move(ops));
}

namespace {

// The program's own changes to the lines are kept off the document's undo stack, which
// would otherwise grow with every line a log adds and removes, and with it the text the
// document keeps for undoing. Turning undo off clears the stack.
class ProgramEdit {
public:
    explicit ProgramEdit(QTextDocument* document) : m_document(document) {
        m_document->setUndoRedoEnabled(false);
    }
    // Undo comes back on once the program's edit is done, so the user's own typing afterwards is
    // undoable again, starting from an empty stack.
    ~ProgramEdit() { m_document->setUndoRedoEnabled(true); }
    ProgramEdit(const ProgramEdit&) = delete;
    ProgramEdit& operator=(const ProgramEdit&) = delete;

private:
    QTextDocument* m_document;
};

}  // namespace

// Worked example: "a\nb\n" has three blocks, the last one empty, so Count is 2. An empty document
// has one empty block, so Count is 0.
int TEditorStrings::Count() const {
    QTextDocument* doc = m_document();
    int blocks = doc->blockCount();
    if (doc->lastBlock().text().isEmpty()) --blocks;
    return blocks;
}

std::string TEditorStrings::Get(int index) const {
    CheckIndex(index, Count());
    return FromQString(m_document()->findBlockByNumber(index).text());
}

void TEditorStrings::Put(int index, const std::string& value) {
    CheckIndex(index, Count());
    ProgramEdit edit(m_document());
    QTextCursor cursor(m_document()->findBlockByNumber(index));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(ToQString(value));
}

void TEditorStrings::Insert(int index, const std::string& value) {
    int count = Count();
    CheckIndex(index, count + 1);
    QTextDocument* doc = m_document();
    ProgramEdit edit(doc);
    QTextCursor cursor(doc);
    if (index < count) {
        cursor.setPosition(doc->findBlockByNumber(index).position());
        // Inserting the value plus a line break at the start of block index pushes that line down.
        // For lines "a" and "b", Insert(1, "x") gives "a\nx\nb".
        cursor.insertText(ToQString(value) + '\n');
    } else {
        // At the end: fill the empty last line, or open a new one.
        cursor.movePosition(QTextCursor::End);
        // An empty last block (an empty document, or text ending in a break) takes the value
        // itself: "a\n" becomes "a\nx", and "a" becomes "a\nx" through the else branch.
        if (doc->lastBlock().text().isEmpty()) cursor.insertText(ToQString(value));
        else cursor.insertText('\n' + ToQString(value));
    }
}

void TEditorStrings::Delete(int index) {
    CheckIndex(index, Count());
    QTextDocument* doc = m_document();
    ProgramEdit edit(doc);
    QTextBlock block = doc->findBlockByNumber(index);
    QTextCursor cursor(block);
    // When a following block exists, the selection runs from this line's start to the next line's
    // start, so the line and its break go together.
    if (block.next().isValid()) {
        cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
    } else if (block.previous().isValid()) {
        // For the last line, the preceding break is removed with it; length() counts the block
        // separator, hence the -1. For "a\nb", Delete(1) selects 1..3 and removes "\nb".
        cursor.setPosition(block.previous().position() + block.previous().length() - 1);
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    } else {
        // A sole line only loses its text, because a document always keeps one block.
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
}

void TEditorStrings::Clear() {
    m_document()->setPlainText(QString());
}

void ApplyScrollBarsTo(QAbstractScrollArea* editor, TScrollStyle scrollBars, bool wordWrap) {
    bool horizontal = scrollBars == ssHorizontal || scrollBars == ssBoth;
    bool vertical = scrollBars == ssVertical || scrollBars == ssBoth;
    editor->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    editor->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // A horizontal scroll bar means no wrapping, as in the platform's edit controls.
    bool wrap = wordWrap && !horizontal;
    // QPlainTextEdit and QTextEdit have separate wrap-mode enums, so each is handled on its own.
    // Other scroll areas get only the scroll bar policies.
    if (auto* plain = dynamic_cast<QPlainTextEdit*>(editor))
        plain->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    else if (auto* rich = dynamic_cast<QTextEdit*>(editor))
        rich->setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}
