/*
 * Implements the shared drawing and window helpers. Transparent drawing goes through a one-bit
 * mask made from the source's transparent colour. DrawBitmapTransparent settles sizes and that
 * colour, and TransparentStretchBlt then mixes the mask, its inverse and a copy of the destination
 * in an off-screen bitmap before one final copy. MakeDisabledBitmap uses the same mask to paint
 * two offset layers. The window helpers read the global Screen.
 */
#include "controls/ExUtils.h"

#include "platform/Messages.h"
#include "ui/Forms.h"

namespace {

constexpr TColor kPaletteRelative = 0x02000000;
// Brush where the mask (source) is black, destination where it is white, once the mask's
// black is mapped to all ones by a white text colour.
constexpr std::uint32_t kPaintBrushThroughMask = 0x00E20746;

// Makes an off-screen bitmap of the given size; Monochrome gives the one-bit masks used below.
std::unique_ptr<TBitmap> NewBitmap(int Width, int Height, bool Monochrome) {
    auto bitmap = std::make_unique<TBitmap>();
    if (Monochrome) bitmap->SetMonochrome(true);
    bitmap->SetSize(Width, Height);
    return bitmap;
}

// A mono-to-colour blit maps black to the text colour and white to the background one.
void SetMonoColours(TCanvas* Canvas, TColor Black, TColor White) {
    Canvas->SetTextColor(Black);
    Canvas->SetBkColor(White);
}

// Keeps a bitmap's canvas from reporting changes while it is only read from.
class TChangeSuspension {
public:
    // The handler is moved out and cleared, and the destructor moves it back; copying is deleted
    // so it is restored exactly once.
    explicit TChangeSuspension(TCanvas* Canvas) : m_canvas(Canvas), m_saved(std::move(Canvas->OnChange)) {
        Canvas->OnChange = nullptr;
    }
    ~TChangeSuspension() { m_canvas->OnChange = std::move(m_saved); }
    TChangeSuspension(const TChangeSuspension&) = delete;
    TChangeSuspension& operator=(const TChangeSuspension&) = delete;

private:
    TCanvas* m_canvas;
    TNotifyEvent m_saved;
};

}  // namespace

TColor PaletteColor(TColor Color) {
    // ColorToRGB first turns system colour constants into a plain RGB value, so the flag is set on
    // that value.
    return ColorToRGB(Color) | kPaletteRelative;
}

void PaintParentBackground(TControl* Control, TCanvas* Canvas) {
    TWinControl* parent = Control->Parent();
    // Without a parent nothing is painted and the canvas is left as it was.
    if (!parent) return;
    // The parent paints itself and then its windowless children in z order into its
    // window's surface, so when a control paints, what lies under it is already there.
    QImage* surface = parent->HandleAllocated() ? parent->BackingImage() : nullptr;
    // Without a backing image the control's area is just filled with the parent's colour.
    if (!surface) {
        Canvas->Brush()->SetColor(parent->Color());
        Canvas->FillRect(Rect(0, 0, Control->Width(), Control->Height()));
        return;
    }
    TCanvas parentCanvas;
    parentCanvas.Attach(surface, parent->ClientOrigin());
    // The clip is the parent's client area in the control's coordinates: a control at Left 10 in a
    // 100-wide parent clips x to -10..90. SaveDC and RestoreDC give the caller its own clip back.
    const int saved = Canvas->SaveDC();
    Canvas->IntersectClipRect(Rect(-Control->Left(), -Control->Top(), parent->ClientWidth() - Control->Left(),
                                   parent->ClientHeight() - Control->Top()));
    Canvas->BitBlt(0, 0, Control->Width(), Control->Height(), &parentCanvas, Control->Left(), Control->Top(),
                   SRCCOPY);
    Canvas->RestoreDC(saved);
}

void TransparentStretchBlt(TCanvas* Dest, const TRect& DestRect, const TCanvas* Source, const TRect& SourceRect,
                           TColor TransparentColor) {
    const int width = RectWidth(DestRect), height = RectHeight(DestRect);
    const int sourceWidth = RectWidth(SourceRect), sourceHeight = RectHeight(SourceRect);
    // An empty rectangle on either side draws nothing.
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return;

    // The copy and both masks are at source size, the work bitmap at destination size, so
    // stretching happens only when the masks meet the work bitmap.
    auto sourceCopy = NewBitmap(sourceWidth, sourceHeight, false);
    auto mask = NewBitmap(sourceWidth, sourceHeight, true);
    auto inverseMask = NewBitmap(sourceWidth, sourceHeight, true);
    auto work = NewBitmap(width, height, false);
    TCanvas* copyCanvas = sourceCopy->Canvas();
    TCanvas* workCanvas = work->Canvas();
    // Black text and white background make mono-to-colour copies plain black and white.
    SetMonoColours(copyCanvas, clBlack, clWhite);
    SetMonoColours(workCanvas, clBlack, clWhite);

    copyCanvas->BitBlt(0, 0, sourceWidth, sourceHeight, Source, SourceRect.Left, SourceRect.Top, SRCCOPY);
    // Pixels of the copy's background colour become white in the mask.
    const TColor background = copyCanvas->BkColor();
    copyCanvas->SetBkColor(PaletteColor(TransparentColor));
    mask->Canvas()->BitBlt(0, 0, sourceWidth, sourceHeight, copyCanvas, 0, 0, SRCCOPY);
    copyCanvas->SetBkColor(background);
    // The inverse mask is black at transparent pixels and white at the shapes.
    inverseMask->Canvas()->BitBlt(0, 0, sourceWidth, sourceHeight, mask->Canvas(), 0, 0, NOTSRCCOPY);

    // The work bitmap starts as the destination. ANDing the mask blacks out the shapes and keeps
    // the destination where it is transparent.
    workCanvas->BitBlt(0, 0, width, height, Dest, DestRect.Left, DestRect.Top, SRCCOPY);
    workCanvas->StretchBlt(Rect(0, 0, width, height), mask->Canvas(), Rect(0, 0, sourceWidth, sourceHeight), SRCAND);
    // Only the private copy is changed here: ANDing the inverse mask blacks its transparent
    // pixels, so the following OR adds just the shapes.
    copyCanvas->BitBlt(0, 0, sourceWidth, sourceHeight, inverseMask->Canvas(), 0, 0, SRCAND);
    workCanvas->StretchBlt(Rect(0, 0, width, height), copyCanvas, Rect(0, 0, sourceWidth, sourceHeight), SRCPAINT);
    // Dest is written once, with the finished result.
    Dest->BitBlt(DestRect.Left, DestRect.Top, width, height, workCanvas, 0, 0, SRCCOPY);
}

void DrawBitmapTransparent(TCanvas* Dest, TBitmap* Bitmap, TColor TransparentColor, int SourceX, int SourceY,
                           int SourceWidth, int SourceHeight, int DestX, int DestY, int DestWidth,
                           int DestHeight) {
    // A null or empty bitmap draws nothing.
    if (!Bitmap || Bitmap->Empty()) return;
    if (DestWidth < 1) DestWidth = Bitmap->Width();
    if (DestHeight < 1) DestHeight = Bitmap->Height();
    // A source width or height below 1 also resets SourceX and SourceY to 0, so the whole bitmap
    // is taken.
    if (SourceWidth < 1 || SourceHeight < 1) {
        SourceX = SourceY = 0;
        SourceWidth = Bitmap->Width();
        SourceHeight = Bitmap->Height();
    }
    const TRect destRect = Bounds(DestX, DestY, DestWidth, DestHeight);
    const TRect sourceRect = Bounds(SourceX, SourceY, SourceWidth, SourceHeight);
    TCanvas* source = Bitmap->Canvas();
    // The source canvas stays quiet while it is read, including the Pixels read below.
    TChangeSuspension suspended(source);
    // clNone makes a plain stretched copy in Dest's own copy mode.
    if (TransparentColor == clNone) {
        Dest->StretchBlt(destRect, source, sourceRect, Dest->CopyMode());
        return;
    }
    TColor transparent;
    // A monochrome bitmap always loses white. clDefault reads the bottom-left pixel, so a 16 × 16
    // bitmap reads (0, 15).
    if (Bitmap->Monochrome()) transparent = clWhite;
    else if (TransparentColor == clDefault) transparent = source->Pixels(0, Bitmap->Height() - 1);
    else transparent = ColorToRGB(TransparentColor);
    TransparentStretchBlt(Dest, destRect, source, sourceRect, transparent);
}

void DrawBitmapAt(TCanvas* Dest, int X, int Y, TBitmap* Bitmap, TColor TransparentColor) {
    if (!Bitmap) return;
    // Passing the full size on both sides leaves none of the defaults above to apply.
    DrawBitmapTransparent(Dest, Bitmap, TransparentColor, 0, 0, Bitmap->Width(), Bitmap->Height(), X, Y,
                          Bitmap->Width(), Bitmap->Height());
}

std::unique_ptr<TBitmap> MakeDisabledBitmap(TBitmap* Bitmap, TColor TransparentColor) {
    // Bitmap is used at once, so it must not be null.
    const int width = Bitmap->Width(), height = Bitmap->Height();
    // A monochrome glyph becomes colour first, its white as the background.
    TBitmap* colour = Bitmap;
    std::unique_ptr<TBitmap> converted;
    // converted owns the colour copy of a monochrome glyph; colour points at it or at Bitmap
    // itself.
    if (Bitmap->Monochrome()) {
        converted = NewBitmap(width, height, false);
        SetMonoColours(converted->Canvas(), clBlack, clWhite);
        converted->Canvas()->BitBlt(0, 0, width, height, Bitmap->Canvas(), 0, 0, SRCCOPY);
        colour = converted.get();
    }
    // The mask: the transparent colour white, the shapes black.
    auto mask = NewBitmap(width, height, true);
    TCanvas* colourCanvas = colour->Canvas();
    {
        // The background colour changes only for the mask copy, with change reports held back.
        TChangeSuspension suspended(colourCanvas);
        const TColor background = colourCanvas->BkColor();
        colourCanvas->SetBkColor(ColorToRGB(TransparentColor));
        mask->Canvas()->BitBlt(0, 0, width, height, colourCanvas, 0, 0, SRCCOPY);
        colourCanvas->SetBkColor(background);
    }

    // The highlight layer is drawn first, one pixel down and right, and the shadow layer is drawn
    // over it. The highlight then shows only where the shifted shape sticks out.
    auto result = NewBitmap(width, height, false);
    TCanvas* canvas = result->Canvas();
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(Rect(0, 0, width, height));
    const struct {
        TColor brush;
        int offset;
    } kLayers[] = {{clBtnHighlight, 1}, {clBtnShadow, 0}};
    for (const auto& layer : kLayers) {
        canvas->Brush()->SetColor(layer.brush);
        SetMonoColours(canvas, clWhite, clBlack);  // the mask's black (a shape) takes the brush
        canvas->BitBlt(layer.offset, layer.offset, width, height, mask->Canvas(), 0, 0, kPaintBrushThroughMask);
    }
    return result;
}

std::unique_ptr<TBitmap> MakeCheckerBitmap(TColor Color1, TColor Color2) {
    auto bitmap = NewBitmap(8, 8, false);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush()->SetColor(Color1);
    canvas->FillRect(Rect(0, 0, 8, 8));
    // Row 0 sets columns 0, 2, 4 and 6 to Color2 and row 1 sets columns 1, 3, 5 and 7, which gives
    // 32 pixels of each colour.
    for (int y = 0; y < 8; ++y)
        for (int x = y % 2; x < 8; x += 2) canvas->SetPixels(x, y, Color2);
    return bitmap;
}

void DiscardMessage(win::HWND Window, win::UINT Msg) {
    win::MSG message;
    // With nothing pending nothing happens; a removed quit request is posted again so the message
    // loop still ends.
    if (win::PeekMessage(&message, Window, Msg, Msg, win::PM_REMOVE) && message.message == win::WM_QUIT)
        win::PostQuitMessage(static_cast<int>(message.wParam));
}

// Example on a 1024-wide screen: Left 980 and width 100 give Right 1080, so Left becomes 924 and
// Right 1024. A width of 1200 gives Left -176, then 0, with Right 1200.
void FitRectToScreen(TRect& R) {
    EnsureApplication();
    const int width = RectWidth(R), height = RectHeight(R);
    const int screenWidth = Screen->Width(), screenHeight = Screen->Height();
    if (R.Right > screenWidth) R.Left = screenWidth - width;
    if (R.Left < 0) R.Left = 0;
    R.Right = R.Left + width;
    if (R.Bottom > screenHeight) R.Top = screenHeight - height;
    if (R.Top < 0) R.Top = 0;
    R.Bottom = R.Top + height;
}

void CenterWindowOnScreen(TWinControl* Window) {
    if (!Window) return;
    // The top-left corner is halved in integers, and fitting then moves any window larger than the
    // screen to 0.
    TRect r = Bounds((Screen->Width() - Window->Width()) / 2, (Screen->Height() - Window->Height()) / 2,
                     Window->Width(), Window->Height());
    FitRectToScreen(r);
    Window->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

bool BringWindowForward(win::HWND Window, bool Restore) {
    // A handle that is no longer a window gives false.
    if (!win::IsWindow(Window)) return false;
    TWinControl* control = FindControl(Window);
    // A window without a face (a message window) has nothing to raise and cannot refuse.
    if (!control) return !Restore;
    if (!control->Enabled()) return false;
    // Only forms are raised; another windowed control is only focused.
    auto* form = dynamic_cast<TCustomForm*>(control);
    if (form) form->BringToFront();
    if (!Restore) return true;
    if (!control->Showing()) return false;
    // A maximised form is not restored, so it keeps that state.
    if (!form || form->WindowState() != wsMaximized) win::SendMessage(Window, win::WM_SYSCOMMAND, SC_RESTORE, 0);
    // The focus goes to a form's active control, or to a control that is not a form; none, or one
    // that cannot take focus, gives false.
    TWinControl* focus = form ? form->ActiveControl() : control;
    if (!focus || !focus->CanFocus()) return false;
    focus->SetFocus();
    // The result comes from the focus itself, in case SetFocus did not take.
    return focus->Focused();
}

std::string ShortenText(const std::string& Text, TCanvas* Canvas, int MaxWidth) {
    std::string result = Text;
    const int length = static_cast<int>(Text.size());
    // Each step keeps one more character less, and the loop stops at the first fit. A 10-character
    // text keeps 8 characters and "..." at step 1 and only "..." at step 9.
    for (int i = 1; i <= length - 1 && Canvas->TextWidth(result) > MaxWidth; ++i)
        result = Text.substr(0, static_cast<std::size_t>(length - i - 1)) + "...";
    return result;
}

bool IsForegroundThreadWindow() {
    // Without a Screen there are no forms, so false.
    if (!Screen) return false;
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (Screen->Forms(i)->Active()) return true;
    return false;
}

bool IsMouseOverControl(TControl* Control) {
    TWinControl* parent = Control->Parent();
    // A disabled or parentless control never counts as hovered.
    if (!Control->Enabled() || !parent) return false;
    const TPoint p = parent->ScreenToClient(GetCursorPos());
    return parent->ControlAtPos(p, true) == Control && IsForegroundThreadWindow();
}
