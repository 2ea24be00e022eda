/*
 * Builds the standard controls (label, edit, memo, push, check and radio buttons, group box, combo
 * and list box) from toolkit widgets or from the control's own painting. Each widget control makes
 * its widget in CreateWidget and connects the widget's signals to Change, Click or OnChange. Its
 * properties then read and write that widget directly, passing text through ToQString and
 * FromQString. Class-library messages such as dialog keys, accelerators and edit requests are
 * answered in each Dispatch. RegisterStdCtrlsClasses names the classes and their properties for
 * the type registry.
 */
#include "ui/StdCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QValidator>

#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/QtText.h"
#include "ui/StdCtrlsStrings.h"
#include "ui/TypInfo.h"
#include "ui/UiLimits.h"

// --- TLabel -----------------------------------------------------------------------

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
    // The label starts opaque; SetTransparent later clears or sets csOpaque.
    m_controlStyle |= csOpaque | csReplicatable;
    SetBounds(0, 0, 65, 17);
    SetColor(clBtnFace);
    SetParentColor(true);
}

unsigned TLabel::TextFormat() const {
    // Indexed by m_alignment, so the table follows the enum order taLeftJustify, taRightJustify,
    // taCenter, the same order the registration lists.
    static const unsigned kAlign[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    unsigned format = DT_EXPANDTABS | kAlign[m_alignment];
    if (m_wordWrap) format |= DT_WORDBREAK;
    if (!m_showAccelChar) format |= DT_NOPREFIX;
    return format;
}

void TLabel::AdjustBounds() {
    // Does nothing while loading; Loaded calls it once loading has finished.
    if (!m_autoSize || IsLoading()) return;
    TCanvas canvas;
    canvas.Font()->Assign(Font());
    // Zero width lets DT_CALCRECT widen the rectangle to the text; with word wrap the current
    // width is kept and only the height grows.
    TRect r = Rect(0, 0, m_wordWrap ? Width() : 0, 0);
    std::string text = Caption();
    // An empty caption, or a lone '&' that shows as no character, is measured as one space, so the
    // label keeps one line's height.
    if (text.empty() || (m_showAccelChar && text == "&")) text += ' ';
    canvas.DrawText(text, r, TextFormat() | DT_CALCRECT);
    int left = Left();
    // A right-justified label keeps its right edge: left 10 and width 100 with text 60 wide give
    // left 50.
    if (m_alignment == taRightJustify) left += Width() - r.Right;
    SetBounds(left, Top(), r.Right, r.Bottom);
}

void TLabel::Paint() {
    TCanvas* canvas = Canvas();
    TRect r = ClientRect();
    if (!Transparent()) {
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(r);
    }
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->Assign(Font());
    unsigned format = TextFormat();
    // Measures the text and moves it down: with a client height of 40 and text 16 high, tlCenter
    // moves it 12 pixels and tlBottom 24.
    if (m_layout != tlTop) {
        TRect measure = r;
        canvas->DrawText(Caption(), measure, format | DT_CALCRECT);
        int offset = m_layout == tlCenter ? (r.Height() - measure.Height()) / 2 : r.Height() - measure.Height();
        OffsetRect(r, 0, offset);
    }
    if (!Enabled()) {
        // Disabled text: a highlight shadow one pixel down-right, then grey.
        TRect shadow = r;
        OffsetRect(shadow, 1, 1);
        canvas->Font()->SetColor(clBtnHighlight);
        canvas->DrawText(Caption(), shadow, format);
        canvas->Font()->SetColor(clBtnShadow);
    }
    canvas->DrawText(Caption(), r, format);
}

// Text and font changes resize (when AutoSize) and repaint here without reaching the base class.
void TLabel::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        AdjustBounds();
        Invalidate();
        return;
    case CM_DIALOGCHAR:
        // An accelerator moves the focus to FocusControl, when there is one that can take it;
        // Result 1 tells the sender the character was used.
        if (m_focusControl && Enabled() && m_showAccelChar && IsAccel(static_cast<char>(message.WParam), Caption()) &&
            m_focusControl->CanFocus()) {
            m_focusControl->SetFocus();
            message.Result = 1;
        }
        return;
    default: TGraphicControl::Dispatch(message); return;
    }
}

void TLabel::Loaded() {
    // Runs the sizing that AdjustBounds skipped while the label was loading.
    TGraphicControl::Loaded();
    AdjustBounds();
}

void TLabel::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    // Drops the pointer once the focus control is freed; SetFocusControl registers for this
    // notification.
    if (operation == TOperation::opRemove && component == m_focusControl) m_focusControl = nullptr;
}

void TLabel::SetAlignment(TAlignment value) {
    if (value == m_alignment) return;
    m_alignment = value;
    Invalidate();
}

void TLabel::SetAutoSize(bool value) {
    if (value == m_autoSize) return;
    m_autoSize = value;
    AdjustBounds();
}

void TLabel::SetWordWrap(bool value) {
    if (value == m_wordWrap) return;
    m_wordWrap = value;
    AdjustBounds();
    Invalidate();
}

void TLabel::SetTransparent(bool value) {
    if (value) m_controlStyle &= ~csOpaque;
    else m_controlStyle |= csOpaque;
    Invalidate();
}

void TLabel::SetLayout(TTextLayout value) {
    if (value == m_layout) return;
    m_layout = value;
    Invalidate();
}

void TLabel::SetShowAccelChar(bool value) {
    if (value == m_showAccelChar) return;
    m_showAccelChar = value;
    AdjustBounds();
    Invalidate();
}

void TLabel::SetFocusControl(TWinControl* control) {
    if (control == m_focusControl) return;
    // Moves the free notification from the old control to the new one, so Notification can clear
    // the pointer when the control is freed.
    if (m_focusControl) RemoveFreeNotification(m_focusControl);
    m_focusControl = control;
    if (control) FreeNotification(control);
}

// --- TCustomEdit ------------------------------------------------------------------

// Puts every change the user makes to a line edit's text before CanEditText; the line
// edit undoes a change that the validator calls invalid. Text set from code and the
// text already shown (the line edit checks it again on Enter and on leaving) pass unasked.
class TEditTextValidator : public QValidator {
public:
    // Owned by its line edit and asked about every text the widget is about to take.
    TEditTextValidator(TCustomEdit* edit, QObject* parent) : QValidator(parent), m_edit(edit) {}
    State validate(QString& input, int&) const override {
        std::string text = FromQString(input);
        // Text being set from code passes unasked, and so does the text already shown.
        if (m_edit->m_settingText || text == m_edit->m_shownText) return Acceptable;
        if (m_edit->m_readOnly) return Invalid;  // writable only to show the caret
        return m_edit->CanEditText(text) ? Acceptable : Invalid;
    }

private:
    TCustomEdit* m_edit;
};

namespace {

// Marks text set from code for the validator while it is being set.
class TSettingText {
public:
    // Saves the flag's outer value and restores it on scope exit, so nested code setters do not
    // clear the flag before the outermost one has finished.
    explicit TSettingText(bool& flag) : m_flag(flag), m_outer(flag) { m_flag = true; }
    ~TSettingText() { m_flag = m_outer; }

private:
    bool& m_flag;
    bool m_outer;
};

// The clipboard message that an editing key stands for, or 0.
UINT ClipboardMessageOf(QEvent* event) {
    // Uses the toolkit's platform key bindings, so each platform's own cut, copy and paste keys
    // are recognised.
    if (!event || event->type() != QEvent::KeyPress) return 0;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Cut)) return win::WM_CUT;
    if (key->matches(QKeySequence::Copy)) return win::WM_COPY;
    if (key->matches(QKeySequence::Paste)) return win::WM_PASTE;
    return 0;
}

}  // namespace

TCustomEdit::TCustomEdit(TComponent* owner) : TWidgetControl(owner) {
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
    // Assigns the style flags outright, replacing whatever the base constructor set.
    m_controlStyle = csClickEvents | csSetCaption | csDoubleClicks;
}

QWidget* TCustomEdit::CreateWidget(const TCreateParams&) {
    auto* edit = new QLineEdit();
    // The validator is parented to the widget, so it is destroyed with it.
    edit->setValidator(new TEditTextValidator(this, edit));
    // Fires for text set from code as well as for user edits; m_shownText is what the validator
    // compares against, and each change marks the edit modified and raises Change.
    QObject::connect(edit, &QLineEdit::textChanged, [this](const QString& text) {
        m_shownText = FromQString(text);
        m_modified = true;
        Change();
    });
    return edit;
}

// Accepts every text; a descendant overrides it to refuse edits, and the validator then undoes
// them.
bool TCustomEdit::CanEditText(const std::string&) {
    return true;
}

// Border style and read-only state are applied once the widget exists; alignment comes from the
// ES_RIGHT or ES_CENTER style bits, and only a line edit takes it.
void TCustomEdit::CreateWnd() {
    TWidgetControl::CreateWnd();
    ApplyBorderStyle();
    ApplyReadOnly();  // a window made again keeps it
    if (auto* edit = dynamic_cast<QLineEdit*>(Widget())) {
        TCreateParams params;
        CreateParams(params);
        Qt::Alignment align = Qt::AlignLeft;
        if (params.Style & ES_RIGHT) align = Qt::AlignRight;
        else if (params.Style & ES_CENTER) align = Qt::AlignHCenter;
        edit->setAlignment(align | Qt::AlignVCenter);
    }
}

void TCustomEdit::CMEnter(TMessage& message) {
    // A click puts the caret where it clicks; a multi-line editor keeps its selection.
    bool clicked = (QGuiApplication::mouseButtons() & Qt::LeftButton) || (m_controlState & csLButtonDown);
    // Select-all on entry only for a line edit reached without a mouse click; both the toolkit's
    // live button state and csLButtonDown count as a click.
    if (m_autoSelect && !clicked && dynamic_cast<QLineEdit*>(Widget())) SelectAll();
    TWidgetControl::CMEnter(message);
}

void TCustomEdit::Dispatch(TMessage& message) {
    const char* slot = nullptr;
    switch (message.Msg) {
    case EM_SETRECTNP:
        // The formatting rectangle, in client coordinates: the text keeps clear of what
        // lies outside it (a button inside the edit's right end).
        if (auto* edit = dynamic_cast<QLineEdit*>(Widget())) {
            // Example: client width 100 and a rectangle from 2 to 80 give a left margin of 2 and a
            // right margin of 20; negative margins become 0.
            const TRect& r = *reinterpret_cast<const TRect*>(message.LParam);
            edit->setTextMargins(std::max(0, r.Left), 0, std::max(0, ClientWidth() - r.Right), 0);
        }
        return;
    case win::WM_CUT: slot = "cut"; break;
    case win::WM_COPY: slot = "copy"; break;
    case win::WM_PASTE: slot = "paste"; break;
    default: TWidgetControl::Dispatch(message); return;
    }
    // A read-only edit gives its text away but takes none; the slots themselves (every
    // editor widget has them) do not ask.
    if (m_readOnly && message.Msg != win::WM_COPY) return;
    // Calls the widget's slot by name, so the same code serves every editor widget.
    QMetaObject::invokeMethod(Widget(), slot);
}

void TCustomEdit::DefaultHandler(TMessage& message) {
    // Turns a clipboard key into its message through Perform, where a descendant's Dispatch can
    // refuse it; Result 1 stops the key going any further.
    if (message.Msg == win::WM_KEYDOWN || message.Msg == win::WM_SYSKEYDOWN) {
        // The editing key goes no further: its message does the work, where a control
        // can refuse it.
        if (UINT clipboard = ClipboardMessageOf(CurrentQtEvent())) {
            Perform(clipboard);
            message.Result = 1;
            return;
        }
    }
    TWidgetControl::DefaultHandler(message);
}

QLineEdit* TCustomEdit::LineEdit() {
    // Only valid while the widget is a line edit; TCustomMemo overrides the text and selection
    // methods that use it.
    return static_cast<QLineEdit*>(Widget());
}

void TCustomEdit::Change() {
    // Notifies through CM_TEXTCHANGED first, then calls OnChange.
    Perform(CM_TEXTCHANGED);
    if (OnChange) OnChange(this);
}

std::string TCustomEdit::GetText() const {
    return FromQString(const_cast<TCustomEdit*>(this)->LineEdit()->text());
}

void TCustomEdit::RealSetText(const std::string& text) {
    // The flag is set while the text changes, so the validator lets text from code through.
    TSettingText setting(m_settingText);
    LineEdit()->setText(ToQString(text));
}

void TCustomEdit::SetReadOnly(bool value) {
    m_readOnly = value;
    ApplyReadOnly();
}

void TCustomEdit::ApplyReadOnly() {
    // With m_caretWhenReadOnly the widget stays writable so the caret shows, and the validator
    // refuses every change instead.
    LineEdit()->setReadOnly(m_readOnly && !m_caretWhenReadOnly);
}

void TCustomEdit::SetCaretWhenReadOnly(bool value) {
    m_caretWhenReadOnly = value;
    if (HandleAllocated()) ApplyReadOnly();
}

// A memo's editor is no line edit: it keeps the two values without applying them.
void TCustomEdit::SetMaxLength(int value) {
    m_maxLength = value;
    // A value of zero or less gives the widget kEditDefaultMaxLength.
    if (auto* edit = qobject_cast<QLineEdit*>(Widget())) edit->setMaxLength(value > 0 ? value : kEditDefaultMaxLength);
}

void TCustomEdit::SetPasswordChar(char value) {
    m_passwordChar = value;
    // Only whether the character is zero matters here: it chooses between password and normal
    // echo.
    if (auto* edit = qobject_cast<QLineEdit*>(Widget())) edit->setEchoMode(value ? QLineEdit::Password : QLineEdit::Normal);
}

void TCustomEdit::SetBorderStyle(TBorderStyle value) {
    m_borderStyle = value;
    if (HandleAllocated()) ApplyBorderStyle();
}

void TCustomEdit::ApplyBorderStyle() {
    // A one-line edit draws its own frame; a memo's editor is a scrolling frame.
    const bool framed = m_borderStyle == bsSingleBorder;
    if (auto* edit = qobject_cast<QLineEdit*>(Widget())) edit->setFrame(framed);
    else if (auto* frame = qobject_cast<QFrame*>(Widget())) frame->setFrameShape(framed ? QFrame::StyledPanel : QFrame::NoFrame);
}

int TCustomEdit::SelStart() {
    QLineEdit* edit = LineEdit();
    // The selection's start when there is one, otherwise the caret position.
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

void TCustomEdit::SetSelStart(int value) {
    LineEdit()->setCursorPosition(value);
}

int TCustomEdit::SelLength() {
    return static_cast<int>(LineEdit()->selectedText().size());
}

void TCustomEdit::SetSelLength(int value) {
    QLineEdit* edit = LineEdit();
    // Keeps the current start and replaces the selection's length.
    edit->setSelection(SelStart(), value);
}

std::string TCustomEdit::SelText() {
    return FromQString(LineEdit()->selectedText());
}

void TCustomEdit::SetSelText(const std::string& text) {
    // Inserting replaces the selection; because it is marked as set from code, the validator does
    // not ask CanEditText.
    TSettingText setting(m_settingText);
    LineEdit()->insert(ToQString(text));
}

void TCustomEdit::SelectAll() {
    LineEdit()->selectAll();
}

// --- TCustomMemo ------------------------------------------------------------------

TCustomMemo::TCustomMemo(TComponent* owner) : TCustomEdit(owner) {
    SetBounds(0, 0, 185, 89);
    // The strings ask for the document each time, so they follow whichever widget currently
    // exists.
    m_lines = std::make_unique<TEditorStrings>([this] { return Document(); });
}

TCustomMemo::~TCustomMemo() = default;

QWidget* TCustomMemo::CreateWidget(const TCreateParams&) {
    auto* edit = new QPlainTextEdit();
    // The memo installs no validator, so CanEditText is never asked about its edits.
    QObject::connect(edit, &QPlainTextEdit::textChanged, [this] {
        m_modified = true;
        Change();
    });
    // Scroll bars and word wrap are applied to each new widget from the stored values.
    ApplyScrollBarsTo(edit, m_scrollBars, m_wordWrap);
    return edit;
}

TRect TCustomMemo::ClientRect() const {
    // Once the widget exists this is its viewport's size, which excludes the frame and the scroll
    // bars.
    if (!HandleAllocated()) return TCustomEdit::ClientRect();
    const QWidget* area = const_cast<TCustomMemo*>(this)->Editor()->viewport();
    return Rect(0, 0, area->width(), area->height());
}

QAbstractScrollArea* TCustomMemo::Editor() {
    return static_cast<QAbstractScrollArea*>(Widget());
}

QTextDocument* TCustomMemo::Document() {
    QWidget* w = Widget();
    if (auto* plain = dynamic_cast<QPlainTextEdit*>(w)) return plain->document();
    // Any widget that is not a plain text edit is treated as a rich text edit.
    return static_cast<QTextEdit*>(w)->document();
}

QTextCursor TCustomMemo::TextCursor() {
    QWidget* w = Widget();
    if (auto* plain = dynamic_cast<QPlainTextEdit*>(w)) return plain->textCursor();
    return static_cast<QTextEdit*>(w)->textCursor();
}

void TCustomMemo::SetTextCursor(const QTextCursor& cursor) {
    QWidget* w = Widget();
    if (auto* plain = dynamic_cast<QPlainTextEdit*>(w)) plain->setTextCursor(cursor);
    else static_cast<QTextEdit*>(w)->setTextCursor(cursor);
}

TStrings* TCustomMemo::Lines() const {
    return m_lines.get();
}

std::string TCustomMemo::GetText() const {
    // Line feeds become CR LF: "a\nb" is returned as "a\r\nb".
    std::string text = FromQString(const_cast<TCustomMemo*>(this)->Document()->toPlainText());
    std::string crlf;
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return crlf;
}

void TCustomMemo::RealSetText(const std::string& text) {
    std::string lf;
    // CR LF and a lone CR each become one line feed, and a lone LF is kept: "a\r\nb\rc" becomes
    // "a\nb\nc".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            lf += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            lf += text[i];
        }
    }
    Document()->setPlainText(ToQString(lf));
}

void TCustomMemo::ApplyReadOnly() {
    QWidget* w = Widget();
    // Unlike the line edit, the memo always applies read-only straight to its widget.
    if (auto* plain = dynamic_cast<QPlainTextEdit*>(w)) plain->setReadOnly(m_readOnly);
    else static_cast<QTextEdit*>(w)->setReadOnly(m_readOnly);
}

void TCustomMemo::SetScrollBars(TScrollStyle value) {
    m_scrollBars = value;
    ApplyScrollBars();
}

void TCustomMemo::SetWordWrap(bool value) {
    m_wordWrap = value;
    ApplyScrollBars();
}

void TCustomMemo::ApplyScrollBars() {
    ApplyScrollBarsTo(Editor(), m_scrollBars, m_wordWrap);
}

int TCustomMemo::SelStart() {
    return TextCursor().selectionStart();
}

void TCustomMemo::SetSelStart(int value) {
    QTextCursor cursor = TextCursor();
    // characterCount includes the closing paragraph mark, so the last position is count - 1; an
    // empty document allows only 0.
    cursor.setPosition(std::clamp(value, 0, Document()->characterCount() - 1));
    SetTextCursor(cursor);
}

int TCustomMemo::SelLength() {
    QTextCursor cursor = TextCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void TCustomMemo::SetSelLength(int value) {
    QTextCursor cursor = TextCursor();
    int start = cursor.selectionStart();
    cursor.setPosition(start);
    // Anchors at the current start and extends by value; a negative value selects backwards,
    // stopping at 0.
    cursor.setPosition(std::clamp(start + value, 0, Document()->characterCount() - 1), QTextCursor::KeepAnchor);
    SetTextCursor(cursor);
}

std::string TCustomMemo::SelText() {
    // The toolkit separates paragraphs in a selection with U+2029; these become plain line feeds,
    // without the CR that GetText adds.
    return FromQString(TextCursor().selectedText().replace(QChar::ParagraphSeparator, '\n'));
}

void TCustomMemo::SetSelText(const std::string& text) {
    QTextCursor cursor = TextCursor();
    cursor.insertText(ToQString(text));
    SetTextCursor(cursor);
}

void TCustomMemo::SelectAll() {
    QTextCursor cursor = TextCursor();
    cursor.select(QTextCursor::Document);
    SetTextCursor(cursor);
}

void TCustomMemo::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CM_WANTSPECIALKEY:
        // Claims Return while editable, so Enter goes into the text and is not taken as a dialog
        // key.
        message.Result = message.WParam == static_cast<WPARAM>(VK_RETURN) && !m_readOnly;
        return;
    case EM_GETLINECOUNT: message.Result = Document()->blockCount(); return;
    case EM_LINEINDEX: {
        // A negative line (such as -1) means the caret's line; a line past the end gives -1.
        int line = static_cast<int>(static_cast<LPARAM>(message.WParam));
        if (line < 0) line = TextCursor().blockNumber();
        QTextBlock block = Document()->findBlockByNumber(line);
        message.Result = block.isValid() ? block.position() : -1;
        return;
    }
    case EM_LINEFROMCHAR: {
        int pos = static_cast<int>(static_cast<LPARAM>(message.WParam));
        // A negative position means the caret's position.
        if (pos < 0) pos = TextCursor().position();
        message.Result = Document()->findBlock(pos).blockNumber();
        return;
    }
    case EM_SETSEL: {
        QTextCursor cursor = TextCursor();
        int last = Document()->characterCount() - 1;
        int from = static_cast<int>(static_cast<LPARAM>(message.WParam));
        int to = static_cast<int>(message.LParam);
        // A negative start clears the selection. Otherwise an end that is negative or past the
        // text is moved to the end: on "hello" (last position 5), from 2 to -1 selects positions 2
        // to 5.
        if (from < 0) {
            cursor.clearSelection();
        } else {
            if (to < 0 || to > last) to = last;
            cursor.setPosition(std::min(from, last));
            cursor.setPosition(to, QTextCursor::KeepAnchor);
        }
        SetTextCursor(cursor);
        return;
    }
    case EM_GETSEL: {
        QTextCursor cursor = TextCursor();
        // Start and end are packed into the low and high words, each cut to 16 bits.
        message.Result = win::MAKELONG(static_cast<win::WORD>(cursor.selectionStart()),
                                       static_cast<win::WORD>(cursor.selectionEnd()));
        return;
    }
    default: TCustomEdit::Dispatch(message); return;
    }
}

// --- Buttons ----------------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* owner) : TWidgetControl(owner) {
    SetTabStop(true);
    // The widget decides what a click is (mouse or keyboard) and reports it.
    m_controlStyle = csSetCaption | csDoubleClicks;
}

QAbstractButton* TButtonControl::Button() {
    return static_cast<QAbstractButton*>(Widget());
}

std::string TButtonControl::GetText() const {
    return FromQString(const_cast<TButtonControl*>(this)->Button()->text());
}

void TButtonControl::RealSetText(const std::string& text) {
    Button()->setText(ToQString(text));  // '&' marks the accelerator in Qt as here
}

TButton::TButton(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 75, 25);
}

QWidget* TButton::CreateWidget(const TCreateParams&) {
    auto* button = new QPushButton();
    // Stops the toolkit making a focused button the default by itself; SetActive decides the
    // default instead.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, [this] { Click(); });
    return button;
}

void TButton::SetDefault(bool value) {
    m_default = value;
    TCustomForm* form = ParentForm();
    // With a focused control, the default is worked out again through the same message a focus
    // change sends; otherwise the flag is applied directly.
    if (form && form->ActiveControl()) {
        // The focus decides which button Enter presses.
        form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
    } else {
        SetActive(value);
    }
}

void TButton::SetActive(bool value) {
    // m_active decides whether Enter clicks this button; setDefault gives it the default look.
    m_active = value;
    static_cast<QPushButton*>(Widget())->setDefault(value);
}

void TButton::Click() {
    // The modal result is set before the click handlers run, so a handler can still change it.
    if (TCustomForm* form = ParentForm()) form->SetModalResult(m_modalResult);
    TButtonControl::Click();
}

void TButton::Dispatch(TMessage& message) {
    if (message.Msg == CM_FOCUSCHANGED) {
        // A focused button is the default while it has the focus: Enter presses the
        // button that the focus mark is on, Cancel too.
        auto* focused = reinterpret_cast<TControl*>(message.LParam);
        // Example: when focus moves to another button this one stops being the default; when focus
        // moves to an edit, the button whose Default is set becomes the default again. The message
        // then also reaches the base class.
        SetActive(dynamic_cast<TButton*>(focused) ? focused == this : m_default);
    }
    if (message.Msg == CM_DIALOGKEY) {
        // Enter clicks the active button and Escape clicks a Cancel button, in either case only
        // while enabled and showing.
        bool enter = message.WParam == static_cast<WPARAM>(VK_RETURN) && m_active;
        bool escape = message.WParam == static_cast<WPARAM>(VK_ESCAPE) && m_cancel;
        if ((enter || escape) && Enabled() && Showing()) {
            Click();
            message.Result = 1;
        }
        return;
    }
    if (message.Msg == CM_DIALOGCHAR) {
        if (Enabled() && Showing() && IsAccel(static_cast<char>(message.WParam), Caption())) {
            Click();
            message.Result = 1;
        }
        return;
    }
    TButtonControl::Dispatch(message);
}

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 97, 17);
}

QWidget* TCheckBox::CreateWidget(const TCreateParams&) {
    auto* box = new QCheckBox();
    // stateChanged also fires for states set from code, so SetState clicks the box as well.
    QObject::connect(box, &QCheckBox::stateChanged, [this] { Click(); });
    return box;
}

TCheckBoxState TCheckBox::State() {
    switch (static_cast<QCheckBox*>(Widget())->checkState()) {
    case Qt::Checked: return cbChecked;
    case Qt::PartiallyChecked: return cbGrayed;
    default: return cbUnchecked;
    }
}

void TCheckBox::SetState(TCheckBoxState state) {
    // Indexed by TCheckBoxState in the order unchecked, checked, grayed, the order the
    // registration lists.
    static const Qt::CheckState kStates[] = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};
    static_cast<QCheckBox*>(Widget())->setCheckState(kStates[state]);
}

void TCheckBox::SetAllowGrayed(bool value) {
    m_allowGrayed = value;
    // Tristate lets the user cycle through the grayed state too.
    static_cast<QCheckBox*>(Widget())->setTristate(value);
}

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 113, 17);
    // A group of buttons is one tab stop, on its checked button; the arrow keys move
    // within the group.
    SetTabStop(false);
}

QWidget* TRadioButton::CreateWidget(const TCreateParams&) {
    auto* button = new QRadioButton();
    QObject::connect(button, &QRadioButton::toggled, [this](bool on) {
        // The checked button becomes the group's tab stop; only becoming checked counts as a
        // click.
        SetTabStop(on);
        if (on) Click();
    });
    return button;
}

bool TRadioButton::Checked() {
    return Button()->isChecked();
}

void TRadioButton::SetChecked(bool value) {
    // The toolkit refuses to uncheck the checked button of an exclusive group; the class
    // library lets a program leave every button of a group unchecked.
    bool exclusive = Button()->autoExclusive();
    // Exclusivity is turned off only to uncheck, then restored to its earlier value.
    if (!value) Button()->setAutoExclusive(false);
    Button()->setChecked(value);
    Button()->setAutoExclusive(exclusive);
}

// --- TCustomGroupBox --------------------------------------------------------------

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner) {
    m_controlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
    SetBounds(0, 0, 185, 105);
    SetColor(clBtnFace);
    SetParentColor(true);
}

void TCustomGroupBox::AlignControls(TControl* control, TRect& rect) {
    TCanvas canvas;
    canvas.Font()->Assign(Font());
    // Room for the caption and a 2-pixel inset: with text 13 high, (0,0,185,105) becomes
    // (2,15,183,103).
    rect.Top += canvas.TextHeight("0");
    InflateRect(rect, -2, -2);
    TCustomControl::AlignControls(control, rect);
}

void TCustomGroupBox::Paint() {
    TCanvas* canvas = Canvas();
    canvas->Font()->Assign(Font());
    int h = canvas->TextHeight("0");
    // The frame starts at half the text height, so its top line runs through the caption.
    TRect frame = Rect(0, h / 2, Width(), Height());
    canvas->DrawEdge(frame, EDGE_ETCHED, BF_RECT);
    if (Caption().empty()) return;
    TRect text = Rect(8, 0, 0, h);
    // Measures the caption from x 8, widens it 2 pixels each side and fills that with the box's
    // colour to clear the frame line, then draws the text without a background.
    canvas->DrawText(Caption(), text, DT_SINGLELINE | DT_CALCRECT);
    InflateRect(text, 2, 0);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(text);
    InflateRect(text, -2, 0);
    canvas->Brush()->SetStyle(bsClear);
    canvas->DrawText(Caption(), text, DT_SINGLELINE);
}

// --- TCustomComboBox --------------------------------------------------------------

TCustomComboBox::TCustomComboBox(TComponent* owner) : TWidgetControl(owner) {
    SetBounds(0, 0, 145, 21);
    SetTabStop(true);
    m_controlStyle = csSetCaption | csDoubleClicks;
    // The strings reach the widget through this getter each time it is needed.
    m_items = MakeComboStrings([this] { return Combo(); });
}

TCustomComboBox::~TCustomComboBox() = default;

QWidget* TCustomComboBox::CreateWidget(const TCreateParams&) {
    auto* combo = new QComboBox();
    // Only csDropDownList makes the text uneditable.
    combo->setEditable(m_style != csDropDownList);
    // activated fires for the user's choices, not for an index set from code.
    QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), [this] {
        if (OnChange) OnChange(this);
    });
    QObject::connect(combo, &QComboBox::editTextChanged, [this, combo] {
        // Text changes while the combo lacks the focus, such as those made from code, raise no
        // OnChange.
        if (combo->hasFocus() && OnChange) OnChange(this);
    });
    return combo;
}

QComboBox* TCustomComboBox::Combo() {
    return static_cast<QComboBox*>(Widget());
}

TStrings* TCustomComboBox::Items() const {
    return m_items.get();
}

int TCustomComboBox::ItemIndex() {
    return Combo()->currentIndex();
}

void TCustomComboBox::SetItemIndex(int index) {
    Combo()->setCurrentIndex(index);
}

void TCustomComboBox::SetStyle(TComboBoxStyle style) {
    m_style = style;
    Combo()->setEditable(style != csDropDownList);
}

std::string TCustomComboBox::GetText() const {
    return FromQString(const_cast<TCustomComboBox*>(this)->Combo()->currentText());
}

void TCustomComboBox::RealSetText(const std::string& text) {
    QComboBox* combo = Combo();
    if (combo->isEditable()) combo->setEditText(ToQString(text));
    else combo->setCurrentIndex(combo->findText(ToQString(text)));
}

// --- TCustomListBox ---------------------------------------------------------------

TCustomListBox::TCustomListBox(TComponent* owner) : TWidgetControl(owner) {
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    // The strings reach the list widget through this getter each time it is needed.
    m_items = MakeListWidgetStrings([this] { return List(); });
}

TCustomListBox::~TCustomListBox() = default;

QWidget* TCustomListBox::CreateWidget(const TCreateParams&) {
    return new QListWidget();
}

QListWidget* TCustomListBox::List() {
    return static_cast<QListWidget*>(Widget());
}

TStrings* TCustomListBox::Items() const {
    return m_items.get();
}

int TCustomListBox::ItemIndex() {
    return List()->currentRow();
}

void TCustomListBox::SetItemIndex(int index) {
    List()->setCurrentRow(index);
}

void TCustomListBox::SetMultiSelect(bool value) {
    m_multiSelect = value;
    List()->setSelectionMode(value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool TCustomListBox::Selected(int index) {
    QListWidgetItem* item = List()->item(index);
    // An index with no item, negative or past the end, throws EListError.
    if (!item) throw EListError(Format("List index out of bounds (%d)", index));
    return item->isSelected();
}

void TCustomListBox::SetSelected(int index, bool value) {
    QListWidgetItem* item = List()->item(index);
    if (!item) throw EListError(Format("List index out of bounds (%d)", index));
    item->setSelected(value);
}

int TCustomListBox::SelCount() {
    // Without MultiSelect the count is -1 rather than the number of selected rows.
    return m_multiSelect ? static_cast<int>(List()->selectedItems().size()) : -1;
}

// --- Registration -----------------------------------------------------------------

void RegisterStdCtrlsClasses() {
    // Enum names are listed in the same order as the values, the order that TLabel::TextFormat's
    // table also uses.
    std::vector<std::string> alignments{"taLeftJustify", "taRightJustify", "taCenter"};
    TClassRegistrar<TLabel>("TLabel", "TGraphicControl").Creatable()
        .Enum("Alignment", "TAlignment", alignments, &TLabel::Alignment, &TLabel::SetAlignment)
        .Bool("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize)
        .Component<TWinControl>("FocusControl", "TWinControl", &TLabel::FocusControl, &TLabel::SetFocusControl)
        .Enum("Layout", "TTextLayout", {"tlTop", "tlCenter", "tlBottom"}, &TLabel::Layout, &TLabel::SetLayout)
        .Bool("ShowAccelChar", &TLabel::ShowAccelChar, &TLabel::SetShowAccelChar)
        .Bool("Transparent", &TLabel::Transparent, &TLabel::SetTransparent)
        .Bool("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap);
    // Registered without Creatable so that its descendants can name it as their parent class.
    TClassRegistrar<TWidgetControl>("TWidgetControl", "TWinControl");
    TClassRegistrar<TCustomEdit>("TCustomEdit", "TWidgetControl")
        .Bool("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect)
        .Integer("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength)
        .Char("PasswordChar", &TCustomEdit::PasswordChar, &TCustomEdit::SetPasswordChar)
        .Bool("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly)
        .Event("OnChange", &TCustomEdit::OnChange);
    TClassRegistrar<TEdit>("TEdit", "TCustomEdit").Creatable();
    std::vector<std::string> scrolls{"ssNone", "ssHorizontal", "ssVertical", "ssBoth"};
    TClassRegistrar<TCustomMemo>("TCustomMemo", "TCustomEdit")
        .Object("Lines", "TStrings", &TCustomMemo::Lines)
        .Enum("ScrollBars", "TScrollStyle", scrolls, &TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars)
        .Bool("WordWrap", &TCustomMemo::WordWrap, &TCustomMemo::SetWordWrap);
    TClassRegistrar<TMemo>("TMemo", "TCustomMemo").Creatable();
    TClassRegistrar<TButtonControl>("TButtonControl", "TWidgetControl");
    TClassRegistrar<TButton>("TButton", "TButtonControl").Creatable()
        .Bool("Cancel", &TButton::Cancel, &TButton::SetCancel)
        .Bool("Default", &TButton::Default, &TButton::SetDefault)
        .Integer("ModalResult", &TButton::ModalResult, &TButton::SetModalResult, "TModalResult");
    TClassRegistrar<TCheckBox>("TCheckBox", "TButtonControl").Creatable()
        .Bool("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed)
        .Bool("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked)
        .Enum("State", "TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"}, &TCheckBox::State,
              &TCheckBox::SetState);
    TClassRegistrar<TRadioButton>("TRadioButton", "TButtonControl").Creatable()
        .Bool("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked);
    TClassRegistrar<TCustomGroupBox>("TCustomGroupBox", "TCustomControl");
    TClassRegistrar<TGroupBox>("TGroupBox", "TCustomGroupBox").Creatable();
    TClassRegistrar<TCustomComboBox>("TCustomComboBox", "TWidgetControl")
        .Object("Items", "TStrings", &TCustomComboBox::Items)
        .Integer("ItemIndex", &TCustomComboBox::ItemIndex, &TCustomComboBox::SetItemIndex)
        .Enum("Style", "TComboBoxStyle", {"csDropDown", "csSimple", "csDropDownList"}, &TCustomComboBox::Style,
              &TCustomComboBox::SetStyle)
        .Event("OnChange", &TCustomComboBox::OnChange);
    TClassRegistrar<TComboBox>("TComboBox", "TCustomComboBox").Creatable();
    TClassRegistrar<TCustomListBox>("TCustomListBox", "TWidgetControl")
        .Object("Items", "TStrings", &TCustomListBox::Items)
        .Integer("ItemIndex", &TCustomListBox::ItemIndex, &TCustomListBox::SetItemIndex)
        .Bool("MultiSelect", &TCustomListBox::MultiSelect, &TCustomListBox::SetMultiSelect);
    TClassRegistrar<TListBox>("TListBox", "TCustomListBox").Creatable();
}
