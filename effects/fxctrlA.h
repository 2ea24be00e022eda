// The image controls: TFxBaseImage holds the layout style; TFxNImage shows a bitmap
// (its own, or the one of another image named in Control) with that layout, a bevel and
// a transparent colour.
#pragma once

#include <memory>

#include "effects/fxctrl.h"

enum TFxBitmapStyle { sbNone, sbCenter, sbStretch, sbTile, sbKeepAspRatio, sbKeepWidth, sbKeepHeight, sbAutosize };

class TFxBaseImage : public TFxGraphicControl {
public:
    explicit TFxBaseImage(TComponent* Owner) : TFxGraphicControl(Owner) {}

    // Kept for stored forms: on these 24-bit surfaces there is no palette to select.
    bool QuickDraw() const { return m_quickDraw; }
    void SetQuickDraw(bool Value);
    TFxBitmapStyle Style() const { return m_style; }
    void SetStyle(TFxBitmapStyle Value);

private:
    bool m_quickDraw = true;
    TFxBitmapStyle m_style = sbNone;
};

class TFxCustomNImage : public TFxBaseImage {
public:
    explicit TFxCustomNImage(TComponent* Owner);

    TBitmap* Bitmap() const { return m_bitmap.get(); }
    void SetBitmap(const TBitmap* Value) { m_bitmap->Assign(Value); }
    // Another image whose bitmap this one shows; itself is refused.
    TFxCustomNImage* Control() const { return m_control; }
    void SetControl(TFxCustomNImage* Value);
    TFxTransparent* TransparentStyle() const { return m_transparentStyle.get(); }
    void SetTransparentStyle(const TFxTransparent* Value) { m_transparentStyle->Assign(Value); }
    // The bitmap shown: Control's when there is one, else the own one.
    TBitmap* CurrentBitmap() const;
    HPALETTE GetPalette() const override { return nullptr; }

protected:
    bool IsEmptyPaint() const override;
    // For sbAutosize: takes the bitmap's size (and the bevel); true when it changed.
    virtual bool AutoSizeStep();
    void Notification(TComponent* Component, TOperation Operation) override;
    void Paint() override;

private:
    TFxOwned<TBitmap> m_bitmap;
    TFxCustomNImage* m_control = nullptr;
    TFxOwned<TFxTransparent> m_transparentStyle;
};

class TFxNImage : public TFxCustomNImage {
public:
    using TFxCustomNImage::TFxCustomNImage;
};
