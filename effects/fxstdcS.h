// The effect label: a windowless label with its text in nine alignments, auto-sized to
// the text with its 3D or rotated effect, an accelerator character that moves the
// focus to another control, and a bevel. TFxBaseLabel holds the label's settings;
// TFxCustomLabel adds the bevel and the text effect (FontFx) and paints.
#pragma once

#include <memory>

#include "effects/fxctrl.h"

class TFxBaseLabel : public TFxBaseGraphicControl {
public:
    explicit TFxBaseLabel(TComponent* Owner);

    bool ShowAccelChar() const { return m_showAccelChar; }
    void SetShowAccelChar(bool Value);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool Value);
    bool MultiLine() const { return m_multiLine; }
    void SetMultiLine(bool Value);
    TFxAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TFxAlignment Value);
    // The control that the accelerator focuses (not owned; cleared when it goes).
    TWinControl* FocusControl() const { return m_focusControl; }
    void SetFocusControl(TWinControl* Value);

protected:
    // Fits the bounds to the text (TFxCustomLabel); nothing here.
    virtual void AdjustSize() {}
    using TFxBaseGraphicControl::FontChanged;
    // The font (or the text effect) changed; Sender is the one that did.
    virtual void FontChanged(TObject* Sender);
    void ObjectChanged(TObject* Sender) override;
    bool IsEmptyPaint() const override;
    void Dispatch(TMessage& Message) override;
    void Loaded() override;
    void Notification(TComponent* Component, TOperation Operation) override;

private:
    bool m_showAccelChar = true;
    bool m_autoSize = true;
    bool m_multiLine = false;
    TFxAlignment m_alignment = agTopLeft;
    TWinControl* m_focusControl = nullptr;
};

class TFxCustomLabel : public TFxBaseLabel {
public:
    explicit TFxCustomLabel(TComponent* Owner);

    TFxBevel* Bevel() const { return m_bevel.get(); }
    void SetBevel(const TFxBevel* Value) { m_bevel->Assign(Value); }
    TFxEffectCaption* FontFx() const { return m_fontFx.get(); }
    void SetFontFx(const TFxEffectCaption* Value) { m_fontFx->Assign(Value); }

protected:
    void AdjustSize() override;
    void FontChanged(TObject* Sender) override;
    bool IsEmptyPaint() const override;
    void Paint() override;
    // The DrawText format of the label's text: its alignment, tabs expanded, words
    // broken, the accelerator shown or not. Unless the label sizes itself, Rect moves
    // to where a rotated or a multi-line vertically aligned text goes.
    unsigned TextFormat(TRect& Rect) const;

private:
    TFxOwned<TFxBevel> m_bevel;
    TFxOwned<TFxEffectCaption> m_fontFx;
};
