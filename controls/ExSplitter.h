// TExSplitter: a thin panel between two aligned controls that the user drags to resize
// one of them. While the mouse is held it draws an inverted line across the form, kept
// TopLeftLimit and BottomRightLimit pixels from the parent's edges; OnPosChanging may
// hold the line where it is; the control is resized when the button is released. Esc,
// or losing the mouse capture, ends the drag with nothing resized.
//
// Which control is resized (the "kind" of split) follows the alignments of ControlFirst
// and ControlSecond; the splitter refers to both without owning them.
#pragma once

#include <functional>
#include <memory>

#include "ui/ExtCtrls.h"

class TDragOverlay;

using TSplitterMoveEvent = std::function<void(TObject* Sender, int X, int Y, bool& AllowChange)>;

class TExSplitter : public TCustomPanel {
public:
    explicit TExSplitter(TComponent* Owner);
    ~TExSplitter() override;

    TControl* ControlFirst() const { return m_controlFirst; }
    void SetControlFirst(TControl* Value);
    TControl* ControlSecond() const { return m_controlSecond; }
    void SetControlSecond(TControl* Value);
    // Hides the control's: a splitter that takes a side keeps a thin shape, and finds its
    // first control on that side when it has none.
    void SetAlign(TAlign Value);
    int TopLeftLimit() const { return m_topLeftLimit; }
    void SetTopLeftLimit(int Value) { m_topLeftLimit = Value; }
    int BottomRightLimit() const { return m_bottomRightLimit; }
    void SetBottomRightLimit(int Value) { m_bottomRightLimit = Value; }
    // Stored forms of old keep one limit for both edges; it is read, never written.
    void SetLimitOffset(int Value);
    bool Dragging() const { return m_dragging; }

    TNotifyEvent OnPosChanged;
    TSplitterMoveEvent OnPosChanging;

protected:
    void Loaded() override;
    void Notification(TComponent* Component, TOperation Operation) override;
    void WndProc(TMessage& Message) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    // 1, 2: a height changes (first, second control); 3, 4: a width; 0: no split.
    int SplitKind() const;
    TControl* ResizedControl(int Kind) const;
    void UpdateCursor();
    // Stops watching Former unless the splitter still refers to it otherwise.
    void ReleaseReference(TComponent* Former);
    void FindControlFirst();
    bool AllowChange(int X, int Y);
    TPoint Clamped(TPoint P) const;
    // The line's rectangle in the form's client coordinates, for a line position on screen.
    TRect LineRect(TPoint ScreenPos) const;
    void MoveLine(TPoint SplitterPos);
    TPoint LastLineInSplitter() const;
    void SetRefused(bool Refused);
    void StopDragging();
    void CancelDrag();
    void EndDrag(int X, int Y);
    void ResizeControl(TPoint P);
    void SplitterKeyDown(TObject* Sender, win::WORD& Key, TShiftState Shift);

    TControl* m_controlFirst = nullptr;
    TControl* m_controlSecond = nullptr;
    int m_topLeftLimit = 20;
    int m_bottomRightLimit = 20;
    // The drag.
    int m_kind = 0;
    bool m_dragging = false;
    bool m_releasing = false;
    TPoint m_grab;
    TPoint m_minPoint;
    TPoint m_maxPoint;
    TPoint m_lastLine;  // screen
    std::unique_ptr<TDragOverlay> m_overlay;
    bool m_refused = false;
    bool m_savedShowHint = true;
    TWinControl* m_keyControl = nullptr;
    TKeyEvent m_savedKeyDown;
};

void RegisterExSplitterClasses();
