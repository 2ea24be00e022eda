// TSRichEdit: a rich edit that reports its own scrolling (OnVScroll, OnHScroll) and
// offers the line operations that a log needs: how many lines fit, putting the caret on
// a line and scrolling a line to the top. The activity log of the main window is one.
#pragma once

#include "ui/ComCtrls.h"

class TSRichEdit : public TRichEdit {
public:
    explicit TSRichEdit(TComponent* Owner);

    // Lines of the control's font that fit in its client height; -1 when not visible.
    int LinesPerPage();
    // Lines from the first visible one to the end, at most LinesPerPage; 0 when not visible.
    int VisibleLineCount();
    // The caret (with no selection) at the start of Line, clamped to the lines there are.
    void SetCaretLine(int Line);
    // Scrolls so that Line, clamped as SetCaretLine clamps it, is the first visible line.
    void SetTopLine(int Line);

    TNotifyEvent OnVScroll;
    TNotifyEvent OnHScroll;

protected:
    void Dispatch(TMessage& Message) override;

private:
    int ClampLine(int Line);
};

void RegisterTRECodeClasses();
