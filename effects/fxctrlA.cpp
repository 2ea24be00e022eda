/*
 * Implements the image controls' setters and painting. A change of layout style or QuickDraw
 * repaints through Redraw. An image can show another image's bitmap through Control; free
 * notifications let the freeing of that image drop the link. Paint first resizes for sbAutosize,
 * then paints the bevel and draws the current bitmap into the bevel's inner rectangle. The
 * bitmap's flags come from the transparency mode and a per-style layout table.
 */
#include "effects/fxctrlA.h"

// --- TFxBaseImage ------------------------------------------------------------------

void TFxBaseImage::SetQuickDraw(bool Value) {
    if (Value == m_quickDraw) return;
    m_quickDraw = Value;
    Redraw();
}

void TFxBaseImage::SetStyle(TFxBitmapStyle Value) {
    if (Value == m_style) return;
    m_style = Value;
    Redraw();
}

// --- TFxCustomNImage ---------------------------------------------------------------

TFxCustomNImage::TFxCustomNImage(TComponent* Owner)
    : TFxBaseImage(Owner),
      m_bitmap([this](TObject* Sender) { ObjectChanged(Sender); }),
      m_transparentStyle([this](TObject* Sender) { ObjectChanged(Sender); }) {}

void TFxCustomNImage::SetControl(TFxCustomNImage* Value) {
    // Rejecting the image itself keeps CurrentBitmap from reading its own link.
    if (Value == m_control || Value == this) return;
    // The old link's free notification is removed before the new one is asked for.
    if (m_control) RemoveFreeNotification(m_control);
    m_control = Value;
    if (Value) FreeNotification(Value);
    Redraw();
}

TBitmap* TFxCustomNImage::CurrentBitmap() const {
    return m_control ? m_control->Bitmap() : m_bitmap.get();
}

bool TFxCustomNImage::IsEmptyPaint() const {
    // The bitmap actually shown is tested, so a linked image whose bitmap is empty counts as
    // empty.
    return CurrentBitmap()->Empty();
}

void TFxCustomNImage::Notification(TComponent* Component, TOperation Operation) {
    TFxBaseImage::Notification(Component, Operation);
    // When the linked image is freed, the link is dropped and the image's own bitmap shows from
    // then on.
    if (Operation == TOperation::opRemove && Component == m_control) {
        m_control = nullptr;
        Redraw();
    }
}

bool TFxCustomNImage::AutoSizeStep() {
    if (Style() != sbAutosize) return false;
    const TBitmap* bitmap = CurrentBitmap();
    const int border = 2 * BevelExt();
    // An empty bitmap counts as 20 x 20. For example, a 32 x 16 bitmap with BevelExt 2 gives a
    // border of 4 and bounds of 36 x 20.
    const int width = (bitmap->Empty() ? 20 : bitmap->Width()) + border;
    const int height = (bitmap->Empty() ? 20 : bitmap->Height()) + border;
    // Returning false once the size matches keeps the resize from repeating on the next paint.
    if (width == Width() && height == Height()) return false;
    SetBounds(Left(), Top(), width, height);
    return true;
}

void TFxCustomNImage::Paint() {
    if (IsLoading() || AutoSizeStep()) return;  // a new painting follows the new size
    TBitmap* bitmap = CurrentBitmap();
    if (!Transparent()) {
        // An opaque image fills its background first; a transparent one with no bitmap and no
        // bevel falls back to the base painting.
        FillBackground();
    } else if (bitmap->Empty() && BevelExt() == 0) {
        TFxBaseImage::Paint();
        return;
    }
    // A bitmap that cannot be drawn leaves the control as far painted as it got.
    try {
        TCanvas* canvas = Canvas();
        const TRect inner = Bevel()->PaintBevel(canvas, ClientRect(), Transparent());
        if (bitmap->Empty()) return;
        unsigned flags = 0;
        TColor transparentColor = 0;
        // tpRestoreBack keys on the bitmap's own transparent colour, the two colour modes on the
        // style's Color, and tpNone sets no transparency flag.
        switch (TransparentStyle()->Mode()) {
        case tpNone: break;
        case tpRestoreBack:
            flags = dbTransparent;
            transparentColor = bitmap->TransparentColor();
            break;
        case tpTransparentColor:
            flags = dbBrushCopy;
            transparentColor = TransparentStyle()->Color();
            break;
        case tpRBTranspColor:
            flags = dbTransparent;
            transparentColor = TransparentStyle()->Color();
            break;
        }
        // One entry per TFxBitmapStyle, in the enum's order, so Style() indexes it directly.
        static const unsigned kLayout[] = {dbClip,
                                           dbCenter | dbClip,
                                           dbStretch,
                                           dbTile | dbClip,
                                           dbKeepAspect | dbStretch,
                                           dbKeepHeight | dbStretch | dbClip,
                                           dbKeepWidth | dbStretch | dbClip,
                                           dbClip};
        flags |= kLayout[Style()];
        // Without a bevel's border the clip bit is turned round: the layouts that clip
        // inside a bevel draw unclipped, the stretched ones clip.
        if (BevelExt() == 0) flags ^= dbClip;
        // For example, with no bevel sbCenter loses its dbClip and draws unclipped, while
        // sbStretch gains dbClip.
        DrawBitmapFlags(canvas, inner, bitmap, transparentColor, flags);
    } catch (const Exception&) {
    }
}
