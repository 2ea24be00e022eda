// The glyphs of toolbar buttons: the state images made from a button's strip (the
// disabled one embossed when the strip has none), kept in glyph lists shared by all
// buttons through one cache, and the layout of glyph, caption and drop-down arrow.
#include <climits>

#include "toolbars/DockBars.h"

namespace {

// The cache lives while any glyph does (and holds lists).
TGlyphCache* g_glyphCache = nullptr;
// Counts the live TButtonGlyph objects. The destructor deletes the shared cache only when this
// count falls to zero and the cache reports itself empty, so the cache outlives any single glyph.
int g_glyphCount = 0;

// The drop-down arrow's box as CalcButtonLayout reserves it. DrawArrow's triangle is drawn within
// that box, relative to the same top-left point.
constexpr int kArrowWidth = 9;
constexpr int kArrowHeight = 3;
// Used for the gap between glyph and caption when Spacing is -1, and for the side margins while
// measuring wrapped text.
constexpr int kDefaultSpacing = 4;

// A monochrome bitmap of the image's size, white where test says so, black elsewhere.
std::unique_ptr<TBitmap> MonochromeOf(const TBitmap* image, const std::function<bool(TColor)>& white) {
    // Pixels are read from a local copy, so the const image passed in is never drawn on.
    TBitmap source;
    source.Assign(image);
    auto mask = std::make_unique<TBitmap>();
    mask->SetSize(source.Width(), source.Height());
    TCanvas* out = mask->Canvas();
    TCanvas* in = source.Canvas();
    for (int y = 0; y < source.Height(); ++y)
        for (int x = 0; x < source.Width(); ++x) out->SetPixels(x, y, white(in->Pixels(x, y)) ? clWhite : clBlack);
    // The mask is turned monochrome only after every pixel has been set in colour.
    mask->SetMonochrome(true);
    return mask;
}

std::unique_ptr<TBitmap> MaskOf(const TBitmap* image, TColor transparent) {
    // Pixels are compared as RGB values, so a system colour passed in is resolved first; otherwise
    // it would never equal a pixel.
    TColor key = ColorToRGB(transparent);
    return MonochromeOf(image, [key](TColor c) { return c == key; });
}

}  // namespace

// --- TGlyphList -------------------------------------------------------------------

TGlyphList::TGlyphList(int Width, int Height) : TCustomImageList(nullptr) {
    SetWidth(Width);
    SetHeight(Height);
}

// Reuses the lowest slot that Delete has freed before growing the list. A new slot is filled with
// a blank image of the list's size, so m_used stays index-for-index with the image list's entries.
int TGlyphList::AllocateIndex() {
    for (std::size_t i = 0; i < m_used.size(); ++i)
        if (!m_used[i]) {
            m_used[i] = true;
            return static_cast<int>(i);
        }
    TBitmap blank;
    blank.SetSize(Width(), Height());
    TCustomImageList::Add(&blank, nullptr);
    m_used.push_back(true);
    return static_cast<int>(m_used.size()) - 1;
}

// Returns the slot index that later Draw and Delete calls use, and keeps m_count as the number of
// slots in use.
int TGlyphList::Add(const TBitmap* Image, const TBitmap* Mask) {
    // A slot takes a whole image: one too small (or none) cannot fill it.
    if (!Image || Image->Width() < Width() || Image->Height() < Height())
        throw EInvalidOperation("Unable to Replace Image");
    int index = AllocateIndex();
    try {
        Replace(index, Image, Mask);
    } catch (const Exception&) {
        // A failed Replace frees the slot again so that AllocateIndex can hand it out later; the
        // blank image stays in the list.
        m_used[static_cast<std::size_t>(index)] = false;
        throw EInvalidOperation("Unable to Replace Image");
    }
    ++m_count;
    return index;
}

// With clDefault, the mask is keyed on the bitmap's own transparent colour. The temporary mask
// lives until the end of the full expression, so it still exists while Add copies it.
int TGlyphList::AddMasked(const TBitmap* Image, TColor MaskColor) {
    if (Image->Width() < Width() || Image->Height() < Height()) throw EInvalidOperation("Invalid image size");
    TColor transparent = MaskColor == clDefault ? Image->TransparentColor() : MaskColor;
    return Add(Image, MaskOf(Image, transparent).get());
}

// Images are never removed, only marked free, so the indexes held by other glyphs stay valid. An
// index that is out of range or already free is ignored, which keeps m_count from dropping twice.
void TGlyphList::Delete(int Index) {
    if (Index < 0 || Index >= static_cast<int>(m_used.size()) || !m_used[static_cast<std::size_t>(Index)]) return;
    m_used[static_cast<std::size_t>(Index)] = false;
    --m_count;
}

// --- TGlyphCache ------------------------------------------------------------------

TGlyphList* TGlyphCache::GetList(int Width, int Height) {
    // One list per image size is shared by every glyph of that size. It is searched from the
    // newest list, and a list is created when none matches.
    for (auto it = m_lists.rbegin(); it != m_lists.rend(); ++it)
        if ((*it)->Width() == Width && (*it)->Height() == Height) return it->get();
    m_lists.push_back(std::make_unique<TGlyphList>(Width, Height));
    return m_lists.back().get();
}

void TGlyphCache::ReturnList(TGlyphList* List) {
    // A null list, or one that any glyph still has a slot in, is kept; otherwise erasing its
    // owning pointer destroys it.
    if (!List || List->UsedCount() > 0) return;
    m_lists.erase(std::remove_if(m_lists.begin(), m_lists.end(), [List](const auto& l) { return l.get() == List; }),
                  m_lists.end());
}

// --- TButtonGlyph: the images -------------------------------------------------------

TButtonGlyph::TButtonGlyph() : m_original(std::make_unique<TBitmap>()) {
    // -1 in a state's entry means no image has been made for that state yet.
    m_indexes.fill(-1);
    // Any change to the strip throws away the images made from it.
    m_original->OnChange = [this](TObject*) { GlyphChanged(); };
    ++g_glyphCount;
}

TButtonGlyph::~TButtonGlyph() {
    // Frees this glyph's slots and hands back its list before the count and the cache are checked.
    Invalidate();
    if (--g_glyphCount == 0 && g_glyphCache && g_glyphCache->Empty()) {
        delete g_glyphCache;
        g_glyphCache = nullptr;
    }
}

// Each state image made so far has its slot freed, and the list goes back to the cache, which
// drops it if no other glyph uses it. Clearing the pointer makes the next CreateButtonGlyph ask
// the cache again.
void TButtonGlyph::Invalidate() {
    for (int& index : m_indexes) {
        if (index >= 0 && m_glyphList) m_glyphList->Delete(index);
        index = -1;
    }
    if (m_glyphList && g_glyphCache) g_glyphCache->ReturnList(m_glyphList);
    m_glyphList = nullptr;
}

void TButtonGlyph::GlyphChanged() {
    Invalidate();
    // The transparent colour is taken from the new strip, then listeners hear of the change.
    m_transparentColor = m_original->TransparentColor();
    if (OnChange) OnChange(nullptr);
}

void TButtonGlyph::SetGlyph(const TBitmap* Value) {
    Invalidate();
    if (Value) m_original->Assign(Value);
    else m_original->SetSize(0, 0);
    // A strip of square images tells how many it holds; an empty one tells nothing.
    int width = m_original->Width(), height = m_original->Height();
    // A 64x16 strip gives 4 images. A 96x16 strip gives 6, which is not below 6, so it counts as
    // 1. A 50x16 strip is not a whole number of squares and leaves the previous count.
    if (width > 0 && height > 0 && width % height == 0) {
        int count = width / height;
        m_numGlyphs = count < 6 ? count : 1;
    }
    GlyphChanged();
}

void TButtonGlyph::SetNumGlyphs(int Value) {
    // For example, 0 becomes 1 and 9 becomes 5. An unchanged count keeps the images already made.
    Value = std::clamp(Value, 1, 5);
    if (Value == m_numGlyphs) return;
    Invalidate();
    m_numGlyphs = Value;
    if (OnChange) OnChange(nullptr);
}

void TButtonGlyph::SetOldDisabledStyle(bool Value) {
    if (Value == m_oldDisabledStyle) return;
    m_oldDisabledStyle = Value;
    Invalidate();
    if (OnChange) OnChange(nullptr);
}

// One image is the strip's width shared by the count: a 64x16 strip with 4 images gives 16x16. An
// empty strip gives 0x0, which CreateButtonGlyph treats as having no glyph.
TSize TButtonGlyph::ImageSize() const {
    if (m_original->Empty()) return TSize{};
    return TSize{m_original->Width() / m_numGlyphs, m_original->Height()};
}

int TButtonGlyph::CreateButtonGlyph(TButtonStateX State) {
    using S = TButtonStateX;
    // A state with no image in the strip falls back to the up image; with 2 images, state index 3
    // draws as up. Disabled is left alone because it has its own path below.
    if (State != S::bsDisabled && static_cast<int>(State) >= m_numGlyphs) State = S::bsUp;
    // A reference into m_indexes, so assigning it caches the index for the next call.
    int& slot = m_indexes[static_cast<std::size_t>(State)];
    if (slot >= 0) return slot;
    TSize image = ImageSize();
    // Returns -1 for an empty strip, and Draw then skips the glyph.
    if (image.cx <= 0 || image.cy <= 0) return -1;
    if (!g_glyphCache) g_glyphCache = new TGlyphCache();
    // One pixel more each way: room for the embossed copy of a disabled image.
    if (!m_glyphList) m_glyphList = g_glyphCache->GetList(image.cx + 1, image.cy + 1);

    // The extra row and column are filled with the transparent colour, so the mask leaves them
    // clear.
    TBitmap tmp;
    tmp.SetSize(image.cx + 1, image.cy + 1);
    TCanvas* canvas = tmp.Canvas();
    canvas->Brush()->SetColor(m_transparentColor);
    canvas->FillRect(Rect(0, 0, tmp.Width(), tmp.Height()));
    TRect target = Rect(0, 0, image.cx, image.cy);
    auto stripImage = [&](int index) { return Bounds(index * image.cx, 0, image.cx, image.cy); };
    if (State != S::bsDisabled) {
        canvas->CopyRect(target, m_original->Canvas(), stripImage(static_cast<int>(State)));
        // A fixed transparent colour is passed on. Otherwise clDefault lets AddMasked use the
        // temporary bitmap's own transparent colour.
        bool fixed = m_original->TransparentMode() == tmFixed;
        slot = m_glyphList->AddMasked(&tmp, fixed ? m_transparentColor : clDefault);
    } else if (m_numGlyphs > 1) {
        // The strip's own disabled image, in this system's face colours.
        canvas->CopyRect(target, m_original->Canvas(), stripImage(1));
        // The strip's second image is used as the disabled one. Its pure white and gray pixels are
        // swapped for the system highlight and shadow.
        TColor white = ColorToRGB(clWhite), gray = ColorToRGB(clGray);
        for (int y = 0; y < image.cy; ++y)
            for (int x = 0; x < image.cx; ++x) {
                TColor c = canvas->Pixels(x, y);
                if (c == white) canvas->SetPixels(x, y, clBtnHighlight);
                else if (c == gray) canvas->SetPixels(x, y, clBtnShadow);
            }
        // The mask is taken after recolouring, keyed on the strip's transparent colour.
        slot = m_glyphList->Add(&tmp, MaskOf(&tmp, m_transparentColor).get());
    } else {
        AddDisabledImage(slot, &tmp);
    }
    return slot;
}

void TButtonGlyph::AddDisabledImage(int& Index, TBitmap* Image) {
    // The glyph's outline embossed on button face: highlight one pixel down and right,
    // shadow on top.
    TSize image = ImageSize();
    TBitmap glyph;
    glyph.SetSize(image.cx, image.cy);
    // The embossed image is made from the strip's first image.
    glyph.Canvas()->CopyRect(Rect(0, 0, image.cx, image.cy), m_original->Canvas(), Rect(0, 0, image.cx, image.cy));
    TColor transparent = ColorToRGB(m_transparentColor), white = ColorToRGB(clWhite), silver = ColorToRGB(clSilver),
           black = ColorToRGB(clBlack);
    std::uint32_t rop;
    std::unique_ptr<TBitmap> mono;
    if (m_oldDisabledStyle) {
        // Its dark pixels are painted.
        mono = MonochromeOf(&glyph, [black](TColor c) { return c == black; });
        rop = 0x00E20746;
    } else {
        // All but the background colours are painted.
        mono = MonochromeOf(&glyph, [=](TColor c) { return c == transparent || c == white || c == silver; });
        rop = 0x00B8074A;
    }
    // The whole target, including its extra pixel each way, is filled with button face. The mono
    // image is then blitted with the raster operation chosen above, once per colour.
    TCanvas* canvas = Image->Canvas();
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(Rect(0, 0, Image->Width(), Image->Height()));
    for (auto [offset, color] : {std::pair{1, clBtnHighlight}, std::pair{0, clBtnShadow}}) {
        canvas->Brush()->SetColor(color);
        // Text and background colours are set before each blit because a monochrome source is
        // coloured through them.
        canvas->SetTextColor(clBlack);
        canvas->SetBkColor(clWhite);
        canvas->BitBlt(offset, offset, image.cx, image.cy, mono->Canvas(), 0, 0, rop);
    }
    // Button face is keyed out, so only the embossed highlight and shadow pixels draw.
    Index = m_glyphList->AddMasked(Image, clBtnFace);
}

// --- TButtonGlyph: layout and drawing -----------------------------------------------

TButtonGlyph::TLayoutResult TButtonGlyph::CalcButtonLayout(TCanvas* Canvas, const TRect& Client, const TPoint& Offset,
                                                           const std::string& Caption, TButtonLayout Layout,
                                                           int Margin, int Spacing, bool DropArrow,
                                                           TButtonDisplayMode DisplayMode, bool WordWrap) const {
    TSize client{Client.Width(), Client.Height()};
    TSize glyph = DisplayMode != dmTextOnly ? ImageSize() : TSize{};
    TSize arrow = DropArrow ? TSize{kArrowWidth, kArrowHeight} : TSize{};
    bool hasGlyph = glyph.cx > 0 && glyph.cy > 0;
    // Glyph-above or glyph-below layouts with no glyph fall back to glyph-left.
    if ((Layout == blGlyphTop || Layout == blGlyphBottom) && !hasGlyph) Layout = blGlyphLeft;
    bool horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;

    TSize text;
    if (DisplayMode != dmGlyphOnly && !Caption.empty()) {
        // The text is measured with DT_CALCRECT inside this width; a side-by-side layout leaves
        // room for the arrow. In a wrapped example with client width 80, arrow 9, glyph 16 and
        // automatic spacing and margin (4 each), the width is 80-9-16-4-8 = 43.
        TRect bounds = Rect(0, 0, client.cx - (horizontal ? arrow.cx : 0), 0);
        if (WordWrap) {
            int spacing = Spacing == -1 ? kDefaultSpacing : Spacing;
            int side = kDefaultSpacing;
            if (horizontal && hasGlyph) {
                bounds.Right -= glyph.cx + spacing;
                side = Margin == -1 ? spacing : Margin;
            }
            bounds.Right -= 2 * side;
        }
        Canvas->DrawText(Caption, bounds, DT_CALCRECT | (WordWrap ? DT_WORDBREAK : DT_SINGLELINE));
        text = TSize{bounds.Width(), bounds.Height()};
    }
    bool hasText = text.cx > 0 || text.cy > 0;

    // along is the client's length on the layout axis, and total is the content along it (the
    // arrow counts only side by side).
    int along = horizontal ? client.cx : client.cy;
    int total = horizontal ? glyph.cx + text.cx + arrow.cx : glyph.cy + text.cy;
    int margin = Margin, spacing = Spacing;
    // With only a glyph or only text there is no gap, so spacing 0 goes to the single-margin
    // branch.
    if (!hasText || !hasGlyph) spacing = 0;
    // -1 means automatic. With along 60 and total 30: both automatic gives margin = spacing = 10;
    // spacing 4 alone gives margin (60-4-30+1)/2 = 13; margin 2 alone gives spacing (60-2-30)/2 =
    // 14.
    if (margin == -1) {
        if (spacing == -1) margin = spacing = (along - total) / 3;
        else margin = (along - spacing - total + 1) / 2;
    } else if (spacing == -1) {
        spacing = (along - margin - total) / 2;
    }

    TPoint glyphPos, textPos, arrowPos;
    if (horizontal) {
        // Content is centred across the layout axis, and the +1 rounds odd leftovers toward the
        // far side: a 16-pixel glyph in 22 pixels sits at 3.
        glyphPos.Y = (client.cy - glyph.cy + 1) / 2;
        textPos.Y = (client.cy - text.cy + 1) / 2;
    } else {
        glyphPos.X = (client.cx - glyph.cx - arrow.cx + 1) / 2;
        textPos.X = (client.cx - text.cx + 1) / 2;
    }
    switch (Layout) {
    case blGlyphLeft:
        glyphPos.X = margin;
        textPos.X = glyphPos.X + glyph.cx + spacing;
        arrowPos.X = textPos.X + text.cx;
        break;
    case blGlyphRight:
        // Glyph on the right: the arrow takes the far edge, the glyph sits just before it and the
        // caption sits spacing further left.
        arrowPos.X = along - margin - arrow.cx;
        glyphPos.X = arrowPos.X - glyph.cx;
        textPos.X = glyphPos.X - spacing - text.cx;
        break;
    case blGlyphTop:
        glyphPos.Y = margin;
        textPos.Y = glyphPos.Y + glyph.cy + spacing;
        break;
    case blGlyphBottom:
        glyphPos.Y = along - margin - glyph.cy;
        textPos.Y = glyphPos.Y - spacing - text.cy;
        break;
    }
    // Above or below, the arrow follows the glyph's right edge, or the caption's when there is no
    // glyph. The glyph's centring already left room for it.
    if (!horizontal) arrowPos.X = hasGlyph ? glyphPos.X + glyph.cx : textPos.X + text.cx;
    // The arrow sits level with the middle of the glyph, or of the caption.
    arrowPos.Y = hasGlyph ? glyphPos.Y + (glyph.cy - arrow.cy) / 2 : textPos.Y + (text.cy - arrow.cy) / 2;

    // Positions so far are relative to the client's corner; they are moved by its origin and by
    // Offset, for example a pressed-button shift.
    int dx = Client.Left + Offset.X, dy = Client.Top + Offset.Y;
    TLayoutResult result;
    result.GlyphPos = TPoint{glyphPos.X + dx, glyphPos.Y + dy};
    result.TextBounds = Bounds(textPos.X + dx, textPos.Y + dy, text.cx, text.cy);
    result.ArrowPos = TPoint{arrowPos.X + dx, arrowPos.Y + dy};
    return result;
}

void TButtonGlyph::DrawArrow(TCanvas* Canvas, int X, int Y, bool Disabled, TColor Color) {
    // The filled triangle spans x from left+4 to left+8 on its top row and narrows to a point at
    // left+6, two rows down.
    auto triangle = [Canvas](int left, int top, TColor c) {
        Canvas->Pen()->SetColor(c);
        Canvas->Brush()->SetStyle(bsSolid);
        Canvas->Brush()->SetColor(c);
        Canvas->Polygon({TPoint{left + 4, top}, TPoint{left + 8, top}, TPoint{left + 6, top + 2}});
    };
    if (!Disabled) {
        triangle(X, Y, Color);
        return;
    }
    // Disabled arrows are embossed like glyphs: highlight one pixel down and right, shadow on top.
    // Color is ignored in that case.
    triangle(X + 1, Y + 1, clBtnHighlight);
    triangle(X, Y, clBtnShadow);
}

TRect TButtonGlyph::Draw(TCanvas* Canvas, const TRect& Client, const TPoint& Offset, const std::string& Caption,
                         TButtonLayout Layout, int Margin, int Spacing, bool DropArrow, TButtonStateX State,
                         TButtonDisplayMode DisplayMode, bool WordWrap) {
    // Layout first; then glyph, caption and arrow are drawn at the positions it returns, and its
    // text box is returned.
    TLayoutResult layout =
        CalcButtonLayout(Canvas, Client, Offset, Caption, Layout, Margin, Spacing, DropArrow, DisplayMode, WordWrap);
    if (DisplayMode != dmTextOnly) {
        int index = CreateButtonGlyph(State);
        // The image for the state is made and cached on first use. An index of -1, from an empty
        // strip, draws nothing.
        if (index >= 0) m_glyphList->Draw(Canvas, layout.GlyphPos.X, layout.GlyphPos.Y, index, true);
    }
    bool disabled = State == TButtonStateX::bsDisabled;
    // The font colour is saved so the disabled embossing can change it and put it back. The arrow
    // is drawn in the saved colour.
    TColor fontColor = Canvas->Font()->Color();
    if (DisplayMode != dmGlyphOnly && !Caption.empty()) {
        unsigned format = DT_CENTER | DT_VCENTER | (WordWrap ? DT_WORDBREAK : DT_SINGLELINE);
        Canvas->Brush()->SetStyle(bsClear);
        TRect r = layout.TextBounds;
        // A disabled caption is drawn twice: highlight offset by one pixel, then shadow in place.
        if (disabled) {
            OffsetRect(r, 1, 1);
            Canvas->Font()->SetColor(clBtnHighlight);
            Canvas->DrawText(Caption, r, format);
            OffsetRect(r, -1, -1);
            Canvas->Font()->SetColor(clBtnShadow);
        }
        Canvas->DrawText(Caption, r, format);
        Canvas->Font()->SetColor(fontColor);
    }
    if (DropArrow) DrawArrow(Canvas, layout.ArrowPos.X, layout.ArrowPos.Y, disabled, fontColor);
    return layout.TextBounds;
}
