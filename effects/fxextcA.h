// The effect controls that the server's windows place: TFxFill, a panel filled with a
// bitmap, a brush or a gradient, with an optional caption; TFxLabelFill, a label whose
// letters are painted with a fill; TFxLight, an LED.
#pragma once

#include <memory>

#include "effects/fxctrl.h"
#include "effects/fxstdcS.h"

class TFxFill : public TFxGraphicControl {
public:
    explicit TFxFill(TComponent* Owner);

    TFxCaption* Caption() const { return m_caption.get(); }
    void SetCaption(const TFxCaption* Value) { m_caption->Assign(Value); }
    TFxFillObject* FillObject() const { return m_fillObject.get(); }
    void SetFillObject(const TFxFillObject* Value) { m_fillObject->Assign(Value); }
    HPALETTE GetPalette() const override { return m_fillObject->Palette(); }

protected:
    void ObjectChanged(TObject* Sender) override;
    bool IsEmptyPaint() const override;
    void Paint() override;

private:
    TFxOwned<TFxCaption> m_caption;
    TFxOwned<TFxFillObject> m_fillObject;
};

class TFxCustomLabelFill : public TFxCustomLabel {
public:
    explicit TFxCustomLabelFill(TComponent* Owner);

    // The colour behind a brush fill's hatch.
    TColor BrushBackColor() const { return m_brushBackColor; }
    void SetBrushBackColor(TColor Value);
    TFxFillObject* FillObject() const { return m_fillObject.get(); }
    void SetFillObject(const TFxFillObject* Value) { m_fillObject->Assign(Value); }

protected:
    void BoundsChanged(TFxBoundsChange Change) override;
    void ObjectChanged(TObject* Sender) override;
    void Paint() override;

private:
    TColor m_brushBackColor = clBtnFace;
    TFxOwned<TFxFillObject> m_fillObject;
    // The fill at the size of the text's rectangle, made at the first painting after
    // a change of the fill or of the size.
    std::unique_ptr<TBitmap> m_fillBitmap;
};

class TFxLabelFill : public TFxCustomLabelFill {
public:
    using TFxCustomLabelFill::TFxCustomLabelFill;
};

enum TFxLightStyle { ltRect, ltRound };

class TFxCustomLight : public TFxBaseGraphicControl {
public:
    explicit TFxCustomLight(TComponent* Owner);

    bool Active() const { return m_active; }
    // Shows the new state at once.
    void SetActive(bool Value);
    TFxSimpleBevel* Bevel() const { return m_bevel.get(); }
    void SetBevel(const TFxSimpleBevel* Value) { m_bevel->Assign(Value); }
    TFxLightColor LightColor() const { return m_lightColor; }
    void SetLightColor(TFxLightColor Value);
    TColor BrightColor() const { return m_brightColor; }
    TColor DarkColor() const { return m_darkColor; }
    TFxLightStyle Style() const { return m_style; }
    void SetStyle(TFxLightStyle Value);
    // A highlight arc on a round LED.
    bool DrawExtended() const { return m_drawExtended; }
    void SetDrawExtended(bool Value);
    const TFxPointList& Outline() const { return m_outline; }

protected:
    void BoundsChanged(TFxBoundsChange Change) override;
    void ObjectChanged(TObject* Sender) override;
    void Loaded() override;
    void Paint() override;
    // Paints the LED; without Erase only its body (the state changed).
    void PaintLight(bool Erase);

private:
    void BuildOutline();
    bool m_active = false;
    TFxOwned<TFxSimpleBevel> m_bevel;
    TFxLightColor m_lightColor = lcRed;
    TColor m_brightColor;
    TColor m_darkColor;
    TFxLightStyle m_style = ltRound;
    bool m_drawExtended = false;
    TFxPointList m_outline;
};

class TFxLight : public TFxCustomLight {
public:
    using TFxCustomLight::TFxCustomLight;
};
