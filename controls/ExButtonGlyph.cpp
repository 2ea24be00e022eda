// TExButtonGlyph: the state images of a speed button's glyph and the layout and drawing
// of glyph, caption and drop-down mark.
#include <algorithm>

#include "controls/ExLimits.h"
#include "controls/ExSpeedButton.h"
#include "controls/ExUtils.h"

namespace {

// Room that the drop-down mark takes beside the caption, and beside a glyph.
constexpr int kMarkBesideText = 9;
constexpr int kMarkBesideGlyph = 6;
// A single glyph's disabled image is embossed from the pixels that are not this colour
// (pure blue), whatever the glyph's own transparent colour.
constexpr TColor kDisabledMaskColor = 0xFF0000;

}  // namespace

TExButtonGlyph::TExButtonGlyph() : m_original(std::make_unique<TBitmap>()) {
    // Every change to the original bitmap, Assign included, reaches GlyphChanged, which recounts
    // the images and clears the cache.
    m_original->OnChange = [this](TObject*) { GlyphChanged(); };
}

TExButtonGlyph::~TExButtonGlyph() {
    // Unhooked before the bitmap goes, so its destruction cannot call back into a half-destroyed
    // object.
    m_original->OnChange = nullptr;
}

void TExButtonGlyph::Invalidate() {
    m_images.clear();
    // -1 marks a state with no built image yet.
    std::fill(std::begin(m_indexes), std::end(m_indexes), -1);
}

void TExButtonGlyph::SetGlyph(const TBitmap* Value) {
    Invalidate();
    if (Value) m_original->Assign(Value);
    else m_original->Assign(std::make_unique<TBitmap>().get());
}

void TExButtonGlyph::GlyphChanged() {
    Invalidate();
    const int width = m_original->Width(), height = m_original->Height();
    if (height > 0) {
        m_transparentColor = m_original->TransparentColor() & ~0x02000000;
        // A strip of square images says how many it holds.
        if (width % height == 0) m_numGlyphs = width / height < 6 ? width / height : 1;
    }
    if (OnChange) OnChange(this);
}

void TExButtonGlyph::SetNumGlyphs(int Value) {
    if (Value == 0 || Value == m_numGlyphs) return;
    Invalidate();
    m_numGlyphs = Value;
}

int TExButtonGlyph::CreateButtonGlyph(TExButtonState State) {
    // With fewer than 3 images, the pressed state shares the up image and its cache entry.
    if (State == ebsDown && m_numGlyphs < 3) State = ebsUp;
    if (m_indexes[State] != -1) return m_indexes[State];
    if (m_original->Empty()) return -1;
    const int width = m_original->Width() / m_numGlyphs, height = m_original->Height();
    // More images than pixels of width gives no image.
    if (width <= 0) return -1;
    auto image = std::make_unique<TBitmap>();
    image->SetSize(width, height);
    TCanvas* canvas = image->Canvas();
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(Rect(0, 0, width, height));
    TColor transparent = m_transparentColor;
    auto copySlot = [&](int slot) {
        canvas->CopyRect(Rect(0, 0, width, height), m_original->Canvas(), Bounds(slot * width, 0, width, height));
    };
    switch (State) {
    case ebsDisabled:
        if (m_numGlyphs > 1) {
            copySlot(1);
        } else {
            // The embossed bitmap replaces the blank one, and its ground, the button face, becomes
            // the transparent colour.
            image = MakeDisabledBitmap(m_original.get(), kDisabledMaskColor);
            transparent = ColorToRGB(clBtnFace);
        }
        break;
    case ebsInactive:
        if (m_numGlyphs == 5) {
            copySlot(4);
            break;
        }
        // The first image in grey: what is not transparent takes its grey level.
        copySlot(0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                TColor c = canvas->Pixels(x, y);
                if (c == ColorToRGB(transparent)) continue;
                // Weighted grey level out of 256: pure red (255, 0, 0) gives 77 * 255 / 256 = 76.
                int grey = (GetRValue(c) * 77 + GetGValue(c) * 150 + GetBValue(c) * 29) / 256;
                canvas->SetPixels(x, y, RGB(grey, grey, grey));
            }
        break;
    // Copies the slot whose number equals the state's value when the strip has that many images,
    // otherwise the first image.
    default: copySlot(State < m_numGlyphs ? State : 0); break;
    }
    m_images.push_back(TStateImage{std::move(image), transparent});
    m_indexes[State] = static_cast<int>(m_images.size()) - 1;
    return m_indexes[State];
}

TSize TExButtonGlyph::DrawButtonGlyph(TCanvas* Canvas, const TPoint& At, TExButtonState State) {
    const int index = CreateButtonGlyph(State);
    // No image draws nothing and reports a zero size, which Draw uses when placing the mark.
    if (index < 0) return TSize{};
    TStateImage& image = m_images[static_cast<std::size_t>(index)];
    DrawBitmapAt(Canvas, At.X, At.Y, image.bitmap.get(), image.transparentColor);
    return TSize{image.bitmap->Width(), image.bitmap->Height()};
}

unsigned TExButtonGlyph::TextFormat() const {
    // The table is indexed by taLeftJustify, taRightJustify and taCenter in that order.
    static const unsigned kAlign[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    return (m_wordWrap ? DT_WORDBREAK : 0) | kAlign[m_alignment];
}

void TExButtonGlyph::DrawButtonText(TCanvas* Canvas, const std::string& Caption, TRect Bounds, TExButtonState State) {
    const std::string text = Caption.substr(0, kExMaxCaption);
    const unsigned format = TextFormat() | DT_VCENTER;
    // The caption is drawn without filling its background; the solid brush is restored afterwards.
    Canvas->Brush()->SetStyle(bsClear);
    if (State == ebsDisabled) {
        // Engraved: white one pixel down and right, grey in place.
        TRect shadow = Bounds;
        OffsetRect(shadow, 1, 1);
        Canvas->Font()->SetColor(clWhite);
        Canvas->DrawText(text, shadow, format);
        Canvas->Font()->SetColor(clGray);
    }
    Canvas->DrawText(text, Bounds, format);
    Canvas->Brush()->SetStyle(bsSolid);
}

std::string TExButtonGlyph::ShortenCaption(TCanvas* Canvas, const std::string& Caption, int Width) const {
    // Wrapped captions are cut only to the length limit; DT_WORDBREAK breaks them when drawn.
    if (m_wordWrap) return Caption.substr(0, kExMaxCaption);
    std::string result;
    std::size_t start = 0;
    // Each '\n'-separated line, with a trailing '\r' dropped, is shortened to Width on its own and
    // rejoined with "\r\n". An empty caption makes one empty line.
    while (start <= Caption.size()) {
        std::size_t end = Caption.find('\n', start);
        std::string line = Caption.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!result.empty()) result += "\r\n";
        result += ShortenText(line, Canvas, Width);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    while (!result.empty() && result.back() == ' ') result.pop_back();
    return result.substr(0, kExMaxCaption);
}

void TExButtonGlyph::DrawDropDownMark(TCanvas* Canvas, const TPoint& At, TExButtonState State) {
    auto mark = [Canvas](int x, int y, TColor colour) {
        // The rows are 7, 5, 3 and 1 pixels wide, starting one row above At.Y, each one pixel
        // further in.
        for (int i = 0; i < 7; ++i) Canvas->SetPixels(x + i, y - 1, colour);
        for (int i = 1; i < 6; ++i) Canvas->SetPixels(x + i, y, colour);
        for (int i = 2; i < 5; ++i) Canvas->SetPixels(x + i, y + 1, colour);
        Canvas->SetPixels(x + 3, y + 2, colour);
    };
    // Disabled: white one pixel down and right, then the shadow colour in place.
    if (State == ebsDisabled) {
        mark(At.X + 1, At.Y + 1, clWhite);
        mark(At.X, At.Y, clBtnShadow);
    } else {
        mark(At.X, At.Y, clBtnText);
    }
}

TRect TExButtonGlyph::Draw(TCanvas* Canvas, const TRect& Client, const TPoint& Offset, const std::string& Caption,
                           TButtonLayout Layout, int Margin, int Spacing, bool DropDownMark, TExButtonState State) {
    const int width = Client.Width(), height = Client.Height();
    const bool vertical = Layout == blGlyphTop || Layout == blGlyphBottom;
    int glyphWidth = 0, glyphHeight = 0;
    if (!m_original->Empty()) {
        glyphWidth = m_original->Width() / m_numGlyphs;
        glyphHeight = m_original->Height();
    }
    // The room for the caption.
    int roomWidth, roomHeight;
    if (vertical) {
        roomWidth = width - 2;
        // A Margin or Spacing of -1 means automatic, and takes no room here.
        roomHeight = height - glyphHeight - 2 - (Margin != -1 ? Margin : 0) - (Spacing != -1 ? Spacing : 0);
    } else {
        roomWidth = width - glyphWidth - 2 - (Margin != -1 ? Margin : 0) - (Spacing != -1 ? Spacing : 0) -
                    (DropDownMark ? kMarkBesideText : 0);
        roomHeight = height - 2;
    }
    roomWidth = std::max(0, roomWidth);
    roomHeight = std::max(0, roomHeight);
    const std::string text = ShortenCaption(Canvas, Caption, roomWidth);
    TRect measured = Rect(0, 0, roomWidth, 0);
    if (!text.empty()) Canvas->DrawText(text, measured, DT_CALCRECT | TextFormat());
    const int textWidth = text.empty() ? 0 : std::min(measured.Width(), roomWidth);
    const int textHeight = text.empty() ? 0 : std::min(measured.Height(), roomHeight);
    // The mark widens the caption's or the glyph's share of the layout.
    int layoutTextWidth = textWidth, layoutGlyphWidth = glyphWidth;
    if (DropDownMark) {
        // The mark follows the caption when there is no glyph or the glyph is on the left;
        // otherwise it follows the glyph.
        if (glyphWidth == 0 || Layout == blGlyphLeft) layoutTextWidth += kMarkBesideText;
        else layoutGlyphWidth += kMarkBesideGlyph;
    }
    TPoint glyphAt, textAt;
    if (vertical) {
        glyphAt.X = width / 2 - layoutGlyphWidth / 2;
        textAt.X = width / 2 - layoutTextWidth / 2;
    } else {
        glyphAt.Y = height / 2 - glyphHeight / 2;
        textAt.Y = height / 2 - textHeight / 2;
    }
    // Space between glyph and caption only when both are present.
    if (layoutTextWidth == 0 || layoutGlyphWidth == 0) Spacing = 0;
    const int length = vertical ? height : width;
    const int glyphLength = vertical ? glyphHeight : layoutGlyphWidth;
    const int textLength = vertical ? textHeight : layoutTextWidth;
    if (Margin == -1 && Spacing == -1) {
        // Automatic values split the free length evenly. Width 75, glyph 16 and caption 30 give
        // (75 - 46) / 3 = 9 each, so the glyph is at 9 and the caption at 9 + 16 + 9 = 34.
        Margin = Spacing = (length - (glyphLength + textLength)) / 3;
    } else if (Margin == -1) {
        Margin = (length - (glyphLength + Spacing + textLength)) / 2;
    } else if (Spacing == -1) {
        Spacing = (length - (Margin + glyphLength) - textLength) / 2;
    }
    int glyphPos, textPos;
    if (Layout == blGlyphLeft || Layout == blGlyphTop) {
        glyphPos = Margin;
        textPos = Margin + glyphLength + Spacing;
    } else {
        // Glyph at the far end, the caption placed before it.
        glyphPos = length - Margin - glyphLength;
        textPos = glyphPos - Spacing - textLength;
    }
    (vertical ? glyphAt.Y : glyphAt.X) = glyphPos;
    (vertical ? textAt.Y : textAt.X) = textPos;
    // Offset moves everything together, for instance for a pressed look.
    const TPoint origin{Client.Left + Offset.X, Client.Top + Offset.Y};
    glyphAt = TPoint{glyphAt.X + origin.X, glyphAt.Y + origin.Y};
    const TRect textBounds = Bounds(textAt.X + origin.X, textAt.Y + origin.Y, textWidth, textHeight);

    const TSize drawn = DrawButtonGlyph(Canvas, glyphAt, State);
    DrawButtonText(Canvas, text, textBounds, State);
    if (DropDownMark) {
        // The mark goes after the glyph only when one was actually drawn and it is not on the
        // left; otherwise it follows the caption's bounds.
        if (drawn.cx > 0 && Layout != blGlyphLeft)
            DrawDropDownMark(Canvas, TPoint{glyphAt.X + drawn.cx + 1, glyphAt.Y + glyphHeight / 2}, State);
        else
            DrawDropDownMark(Canvas, TPoint{textBounds.Right + 3, textBounds.Top + textHeight / 2}, State);
    }
    return textBounds;
}
