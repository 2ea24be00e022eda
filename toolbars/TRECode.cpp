/*
 * TSRichEdit adds line-based helpers to a rich edit, built on the edit control's line messages.
 * They count how many lines fit and how many show, and move the caret or the first visible line to
 * a clamped line number. It also raises OnVScroll and OnHScroll after the base class has handled a
 * scroll message.
 */
#include "toolbars/TRECode.h"

#include "ui/TypInfo.h"

TSRichEdit::TSRichEdit(TComponent* Owner) : TRichEdit(Owner) {}

int TSRichEdit::LinesPerPage() {
    if (!Visible()) return -1;
    TCanvas canvas;
    canvas.Font()->Assign(Font());
    // Uses the height of "Wg" in the control's font. A 200-pixel client with 16-pixel lines gives
    // 12 lines per page.
    const int height = canvas.TextHeight("Wg");
    return height > 0 ? ClientHeight() / height : 0;
}

int TSRichEdit::VisibleLineCount() {
    if (!Visible()) return 0;
    // Counts the lines from the first visible one to the end, capped at what fits.
    const int left = Lines()->Count() - static_cast<int>(Perform(EM_GETFIRSTVISIBLELINE));
    return std::min(left, LinesPerPage());
}

int TSRichEdit::ClampLine(int Line) {
    if (Line < 0) Line = 0;
    if (Line > Lines()->Count() - 1) Line = Lines()->Count() - 1;
    return Line;
}

void TSRichEdit::SetCaretLine(int Line) {
    Line = ClampLine(Line);
    SetSelLength(0);
    // The caret goes to the first character of the line, with nothing selected.
    SetSelStart(static_cast<int>(Perform(EM_LINEINDEX, static_cast<WPARAM>(Line))));
}

void TSRichEdit::SetTopLine(int Line) {
    Line = ClampLine(Line);
    const int first = static_cast<int>(Perform(EM_GETFIRSTVISIBLELINE));
    Perform(EM_LINESCROLL, 0, static_cast<LPARAM>(Line - first));
}

void TSRichEdit::Dispatch(TMessage& Message) {
    TRichEdit::Dispatch(Message);
    // The handlers run after the base class, so they see the new scroll position.
    if (Message.Msg == win::WM_VSCROLL && OnVScroll) OnVScroll(this);
    if (Message.Msg == win::WM_HSCROLL && OnHScroll) OnHScroll(this);
}

void RegisterTRECodeClasses() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    TClassRegistrar<TSRichEdit>("TSRichEdit", "TRichEdit")
        .Creatable()
        .Event("OnHScroll", &TSRichEdit::OnHScroll)
        .Event("OnVScroll", &TSRichEdit::OnVScroll);
}
