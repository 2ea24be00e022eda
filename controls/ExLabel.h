// TExLabel: a label that draws its text with a shadow, can show a focus rectangle while
// its FocusControl has the focus, moves the focus there by its accelerator key, and
// reports the mouse entering and leaving it. A disabled label shows grey text with a
// highlight shadow.
#pragma once

#include "ui/StdCtrls.h"

enum TShadowPosition { spLeftTop, spLeftBottom, spRightBottom, spRightTop };

class TExCustomLabel : public TLabel {
public:
    explicit TExCustomLabel(TComponent* Owner);

    TColor ShadowColor() const { return m_shadowColor; }
    void SetShadowColor(TColor Value);
    int ShadowSize() const { return m_shadowSize; }
    void SetShadowSize(int Value);
    TShadowPosition ShadowPos() const { return m_shadowPos; }
    void SetShadowPos(TShadowPosition Value);
    bool ShowFocus() const { return m_showFocus; }
    void SetShowFocus(bool Value);
    void SetFocusControl(TWinControl* Value);
    bool MouseInControl() const { return m_mouseInside; }

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    // Draws the text (shadow first) into Rect; with DT_CALCRECT only measures, into Rect.
    virtual void DoDrawText(TCanvas* Canvas, TRect& Rect, unsigned Flags);
    void Paint() override;
    void AdjustBounds() override;
    void Dispatch(TMessage& Message) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    void SetMouseInside(bool Inside);
    void UpdateTracking();

    TColor m_shadowColor = clBtnHighlight;
    int m_shadowSize = 1;
    TShadowPosition m_shadowPos = spLeftTop;
    bool m_showFocus = false;
    bool m_focused = false;
    bool m_mouseInside = false;
    bool m_pressed = false;
};

class TExLabel : public TExCustomLabel {
public:
    using TExCustomLabel::TExCustomLabel;
};

void RegisterExLabelClasses();
