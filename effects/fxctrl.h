// The base of the effect controls: TFxBaseGraphicControl is a windowless control that
// is transparent by default, tells when its bounds changed, repaints cheaply when one of
// its effect objects changes and reports the mouse coming and going; TFxGraphicControl
// adds a bevel. A control owns its effect objects and clears their callbacks before it
// frees them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "effects/fxobjs.h"
#include "ui/Controls.h"

// What changed in SetBounds, as bits of TFxBoundsChange.
using TFxBoundsChange = unsigned;
constexpr TFxBoundsChange bcSize = 1u << 0;
constexpr TFxBoundsChange bcPosition = 1u << 1;

using TFxBoundsChangedEvent = std::function<void(TObject* Sender, TFxBoundsChange Change)>;

class TFxBaseGraphicControl : public TGraphicControl {
public:
    explicit TFxBaseGraphicControl(TComponent* Owner);

    const std::string& About() const { return m_about; }
    void SetAbout(const std::string& Value);
    bool Transparent() const { return m_transparent; }
    // A transparent control leaves what lies beneath it visible: it is not opaque.
    void SetTransparent(bool Value);

    void SetBounds(int Left, int Top, int Width, int Height) override;
    // Invalidates a transparent control (what lies beneath must paint first); paints an
    // opaque one at once.
    void Redraw();
    // The palette of what the control shows; none unless a control says otherwise.
    virtual HPALETTE GetPalette() const { return nullptr; }

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseExit;
    TFxBoundsChangedEvent OnBoundsChanged;

protected:
    using TGraphicControl::BoundsChanged;
    virtual void BoundsChanged(TFxBoundsChange Change);
    // An owned effect object changed (Sender is the object).
    virtual void ObjectChanged(TObject* Sender);
    // Nothing to paint: only a design-time frame shows.
    virtual bool IsEmptyPaint() const { return true; }
    virtual void DoMouseEnter();
    virtual void DoMouseExit();
    // The client rectangle in Color, without a pen.
    void FillBackground();
    // Whether the control can be painted now, on its parent's painted surface.
    bool CanPaintAtOnce() const;
    // A dashed frame at design time, so that an empty control can be seen.
    void Paint() override;
    void CMMouseEnter(TMessage& Message) override;
    void CMMouseLeave(TMessage& Message) override;

    // Set while a control paints, so that painting never re-enters.
    bool m_painting = false;
    // Raises the painting flag for its lifetime.
    class TPainting {
    public:
        explicit TPainting(bool& Flag) : m_flag(Flag) { Flag = true; }
        ~TPainting() { m_flag = false; }
        TPainting(const TPainting&) = delete;
        TPainting& operator=(const TPainting&) = delete;

    private:
        bool& m_flag;
    };

private:
    std::string m_about;
    bool m_transparent = true;
};

class TFxGraphicControl : public TFxBaseGraphicControl {
public:
    explicit TFxGraphicControl(TComponent* Owner);

    TFxBevel* Bevel() const { return m_bevel.get(); }
    void SetBevel(const TFxBevel* Value) { m_bevel->Assign(Value); }
    int BevelExt() const { return m_bevel->BevelExt(); }

protected:
    void Paint() override;

private:
    TFxOwned<TFxBevel> m_bevel;
};
