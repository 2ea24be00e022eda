// TCanvas: text output, DrawText's layout, and the 3-D edges and frame controls.
// Glyphs are rasterised without anti-aliasing into a mask and copied in the text colour,
// so text obeys the canvas's clip and monochrome surfaces like every other drawing.
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/Graphics.h"
#include "ui/QtText.h"

namespace {

struct Line {
    QString text;
    int underline = -1;  // index of the accelerator character, or -1
};

// Builds the Qt font used for both measuring and drawing; a non-zero charExtra becomes absolute
// letter spacing, so every width computed in this file already includes it.
QFont CanvasFont(const TFont* font, int charExtra) {
    QFont qfont = font->ToQFont();
    if (charExtra) qfont.setLetterSpacing(QFont::AbsoluteSpacing, charExtra);
    return qfont;
}

// Removes '&' prefixes: "&&" is one '&', "&x" underlines x.
Line StripPrefix(const QString& text, bool prefix) {
    Line line;
    if (!prefix) {
        line.text = text;
        return line;
    }
    for (int i = 0; i < text.size(); ++i) {
        // An '&' with a following character is dropped and that character kept; only the first
        // non-'&' one is recorded, as its index in the stripped text, so "a&b&c" gives "abc" with
        // index 1 underlined.
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&' && line.underline < 0) line.underline = line.text.size();
        } else if (text[i] == '&') {
            continue;
        }
        line.text += text[i];
    }
    return line;
}

QString ExpandTabs(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c == '\t') {
            // A tab pads with spaces to the next multiple of 8 of the output length and always
            // emits at least one, so "ab\t" becomes "ab" followed by six spaces.
            do out += ' ';
            while (out.size() % 8);
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

int TCanvas::TextWidth(const std::string& text) const {
    return TextExtent(text).cx;
}

int TCanvas::TextHeight(const std::string& text) const {
    return TextExtent(text).cy;
}

// Width is the advance of the whole string; height is the font's line height whatever the text, so
// an empty string measures zero wide but a full line high.
TSize TCanvas::TextExtent(const std::string& text) const {
    QFontMetrics metrics(CanvasFont(m_font.get(), m_charExtra));
    return TSize{metrics.horizontalAdvance(ToQString(text)), metrics.height()};
}

TTextMetric TCanvas::TextMetrics() const {
    QFont font = CanvasFont(m_font.get(), m_charExtra);
    QFontMetrics metrics(font);
    TTextMetric tm;
    tm.tmAscent = metrics.ascent();
    tm.tmDescent = metrics.descent();
    tm.tmHeight = metrics.height();
    // Internal leading is the line height minus the magnitude of the font's nominal height,
    // floored at zero.
    tm.tmInternalLeading = std::max(0, metrics.height() - std::abs(m_font->Height()));
    tm.tmExternalLeading = std::max(0, metrics.leading());
    tm.tmAveCharWidth = metrics.averageCharWidth();
    tm.tmMaxCharWidth = metrics.maxWidth();
    tm.TrueType = m_font->IsTrueType();
    return tm;
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    TObservedCall observed(this, "TextOut", {x, y}, &text);
    // No rect and no options are passed, so neither rect clipping nor rect filling applies here.
    ExtTextOut(x, y, 0, nullptr, text);
    // The pen moves to the end of the drawn text on the same y.
    m_penPos = TPoint{x + TextWidth(text), y};
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
    TObservedCall observed(this, "TextRect", {r.Left, r.Top, r.Right, r.Bottom, x, y}, &text);
    unsigned options = ETO_CLIPPED;
    // Text is always clipped to the rect; unless the brush is clear, the whole rect is also filled
    // with the background colour before the text.
    if (m_brush->Style() != bsClear) options |= ETO_OPAQUE;
    ExtTextOut(x, y, options, &r, text);
}

void TCanvas::ExtTextOut(int x, int y, unsigned options, const TRect* r, const std::string& text) {
    TObservedCall observed(this, "ExtTextOut", {x, y, static_cast<int>(options)}, &text);
    // When BeginDraw fails nothing is drawn and Changed is not signalled.
    if (!BeginDraw()) return;
    QFont font = CanvasFont(m_font.get(), m_charExtra);
    QFontMetrics metrics(font);
    QString qtext = ToQString(text);
    QRegion clip = DeviceClip();
    // The rect is shifted by the canvas origin into device coordinates before narrowing the device
    // clip.
    if (r && (options & ETO_CLIPPED))
        clip = clip.intersected(QRect(r->Left + m_origin.X, r->Top + m_origin.Y, r->Width(), r->Height()));
    // The opaque fill uses the device clip only, not the rect clip, and is applied pixel by pixel
    // in the mapped background colour.
    if (r && (options & ETO_OPAQUE)) {
        QRect area(r->Left + m_origin.X, r->Top + m_origin.Y, r->Width(), r->Height());
        std::uint32_t back = MapColor(m_bkColor);
        for (const QRect& c : DeviceClip().intersected(area))
            for (int py = c.top(); py <= c.bottom(); ++py)
                for (int px = c.left(); px <= c.right(); ++px) PlotPixel(px, py, back, pmCopy);
    }
    int width = metrics.horizontalAdvance(qtext);
    int height = metrics.height();
    // Escapement is in tenths of a degree, so 900 turns the text 90 degrees; the sign is flipped
    // because Qt's rotate turns clockwise on a downward y axis.
    double angle = m_font->Escapement() / 10.0;
    // The text cell, rotated about its top-left corner for an escapement.
    QTransform transform;
    transform.translate(x + m_origin.X, y + m_origin.Y);
    transform.rotate(-angle);
    // The rotated cell's box gets a two-pixel margin, then is clamped to the image so the mask
    // never exceeds it.
    QRect bounds = transform.mapRect(QRect(0, 0, width + 2, height)).adjusted(-2, -2, 2, 2);
    bounds = bounds.intersected(m_image->rect());
    // Empty text or a cell lying wholly off the image still signals Changed, covering any opaque
    // fill already done.
    if (bounds.isEmpty() || qtext.isEmpty()) {
        Changed();
        return;
    }
    QImage mask(bounds.size(), QImage::Format_ARGB32);
    mask.fill(0);
    {
        QPainter p(&mask);
        // The shift makes the corner of bounds the mask's origin; the text transform is then
        // combined on top of it.
        p.translate(-bounds.left(), -bounds.top());
        p.setTransform(transform, true);
        // In opaque background mode the cell behind the text is marked as background, unless the
        // ETO_OPAQUE fill has already painted the rect.
        if (m_bkMode == OPAQUE && !(r && (options & ETO_OPAQUE)))
            p.fillRect(QRect(0, 0, width, height), QColor::fromRgba(0xFF00FF00u));
        p.setFont(font);
        p.setPen(QColor::fromRgba(0xFFFF0000u));
        p.drawText(0, metrics.ascent(), qtext);
    }
    std::uint32_t fore = MapColor(m_textColor), back = MapColor(m_bkColor);
    for (const QRect& area : clip) {
        QRect part = area.intersected(bounds);
        for (int py = part.top(); py <= part.bottom(); ++py) {
            const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(py - bounds.top()));
            for (int px = part.left(); px <= part.right(); ++px) {
                QRgb mark = line[px - bounds.left()];
                // Mask pixels left untouched leave the canvas as it was, so in transparent mode
                // only glyph pixels change.
                if (!mark) continue;
                // Glyph pixels are the ones the pen reached; the rest of the cell is background.
                bool glyph = qRed(mark) > 0 && qAlpha(mark) > 0 && qRed(mark) >= qGreen(mark);
                PlotPixel(px, py, glyph ? fore : back, pmCopy);
            }
        }
    }
    Changed();
}

int TCanvas::DrawText(const std::string& text, TRect& r, unsigned format) {
    TObservedCall observed(this, "DrawText", {r.Left, r.Top, r.Right, r.Bottom, static_cast<int>(format)}, &text);
    QFont font = CanvasFont(m_font.get(), m_charExtra);
    QFontMetrics metrics(font);
    // Accelerator prefixes are processed unless DT_NOPREFIX is set.
    bool prefix = !(format & DT_NOPREFIX);
    int lineHeight = metrics.height();
    int maxWidth = r.Width();
    QString source = ToQString(text);
    if (format & DT_EXPANDTABS) source = ExpandTabs(source);

    // Break into lines: at CR/LF unless single-line, then at blanks to fit the width.
    QStringList paragraphs;
    // In single-line mode carriage returns vanish and line feeds become spaces, so "a\r\nb" draws
    // as "a b".
    if (format & DT_SINGLELINE) {
        QString flat = source;
        flat.remove('\r');
        flat.replace('\n', ' ');
        paragraphs << flat;
    } else {
        QString normal = source;
        // CRLF is folded first so it yields one break, then any lone CR also becomes LF;
        // "a\r\nb\rc" splits into three paragraphs.
        normal.replace("\r\n", "\n");
        normal.replace('\r', '\n');
        paragraphs = normal.split('\n');
    }
    std::vector<QString> rawLines;
    for (const QString& paragraph : paragraphs) {
        // Wrapping happens only with DT_WORDBREAK and without DT_SINGLELINE.
        if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
            rawLines.push_back(paragraph);
            continue;
        }
        QString current;
        const QStringList words = paragraph.split(' ');
        for (int i = 0; i < words.size(); ++i) {
            QString candidate = current.isEmpty() && i == 0 ? words[i] : current + ' ' + words[i];
            // A word starts a new line only when the current line is non-empty and the joined
            // text, measured after prefix stripping, exceeds the width; a single word wider than
            // the rect stays whole on its own line. With width 50 and words 30 wide, "aa bb" gives
            // "aa" and "bb".
            if (!current.isEmpty() && metrics.horizontalAdvance(StripPrefix(candidate, prefix).text) > maxWidth) {
                rawLines.push_back(current);
                current = words[i];
            } else {
                current = candidate;
            }
        }
        // The last line is pushed even when empty, so a blank paragraph still takes one line of
        // height.
        rawLines.push_back(current);
    }
    std::vector<Line> lines;
    int widest = 0;
    for (const QString& raw : rawLines) {
        Line line = StripPrefix(raw, prefix);
        if ((format & DT_END_ELLIPSIS) && metrics.horizontalAdvance(line.text) > maxWidth) {
            line.text = metrics.elidedText(line.text, Qt::ElideRight, maxWidth);
            // The underline is dropped after eliding because its index may no longer match the
            // shortened text.
            line.underline = -1;
        }
        widest = std::max(widest, metrics.horizontalAdvance(line.text));
        lines.push_back(line);
    }
    int total = lineHeight * static_cast<int>(lines.size());
    // DT_CALCRECT only resizes r to the widest line and the total height and draws nothing.
    if (format & DT_CALCRECT) {
        r.Right = r.Left + widest;
        r.Bottom = r.Top + total;
        return total;
    }

    int top = r.Top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) top = r.Top + (r.Height() - lineHeight) / 2;
        else if (format & DT_BOTTOM) top = r.Bottom - lineHeight;
    }
    // The clip change is bracketed by SaveDC and RestoreDC so the caller's clip survives.
    int saved = SaveDC();
    if (!(format & DT_NOCLIP)) IntersectClipRect(r);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        int width = metrics.horizontalAdvance(line.text);
        int x = r.Left;
        if (format & DT_CENTER) x = r.Left + (r.Width() - width) / 2;
        else if (format & DT_RIGHT) x = r.Right - width;
        int y = top + static_cast<int>(i) * lineHeight;
        std::string bytes = FromQString(line.text);
        // Each line goes through ExtTextOut without a rect, so its background fill follows only
        // the background mode.
        ExtTextOut(x, y, 0, nullptr, bytes);
        if (line.underline >= 0) {
            // The accelerator's underline: one pixel below the baseline, in the text colour.
            int ux = x + metrics.horizontalAdvance(line.text.left(line.underline));
            int uw = metrics.horizontalAdvance(line.text.mid(line.underline, 1));
            int uy = y + metrics.ascent() + 1;
            // Brush and background state are saved and restored around the fill so the caller sees
            // them unchanged.
            TColor brushColor = m_brush->Color();
            TBrushStyle brushStyle = m_brush->Style();
            TColor bk = m_bkColor;
            int bkMode = m_bkMode;
            m_brush->SetStyle(bsSolid);
            m_brush->SetColor(m_textColor);
            FillRect(Rect(ux, uy, ux + uw, uy + 1));
            m_brush->SetColor(brushColor);
            m_brush->SetStyle(brushStyle);
            m_bkColor = bk;
            m_bkMode = bkMode;
        }
    }
    RestoreDC(saved);
    // Returns the first line's offset from the rect top plus the text height, so the centred
    // example above returns 8 + 14 = 22.
    return (top - r.Top) + total;
}

void TCanvas::DrawEdge(TRect& r, unsigned edge, unsigned flags) {
    TObservedCall observed(this, "DrawEdge", {r.Left, r.Top, r.Right, r.Bottom, static_cast<int>(edge), static_cast<int>(flags)});
    // Outer ring first, then inner; each ring paints its left/top and right/bottom sides.
    auto side = [&](TRect& rect, TColor topLeft, TColor bottomRight) {
        TColor saved = m_brush->Color();
        TBrushStyle style = m_brush->Style();
        m_brush->SetStyle(bsSolid);  // edges are solid whatever brush is selected
        if (flags & BF_LEFT) {
            m_brush->SetColor(topLeft);
            FillRect(Rect(rect.Left, rect.Top, rect.Left + 1, rect.Bottom));
        }
        if (flags & BF_TOP) {
            m_brush->SetColor(topLeft);
            FillRect(Rect(rect.Left, rect.Top, rect.Right, rect.Top + 1));
        }
        if (flags & BF_RIGHT) {
            m_brush->SetColor(bottomRight);
            FillRect(Rect(rect.Right - 1, rect.Top, rect.Right, rect.Bottom));
        }
        if (flags & BF_BOTTOM) {
            m_brush->SetColor(bottomRight);
            FillRect(Rect(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom));
        }
        m_brush->SetColor(saved);
        m_brush->SetStyle(style);
        // Each painted side moves in by one pixel so the next ring, or the middle fill, sits
        // inside it.
        if (flags & BF_LEFT) ++rect.Left;
        if (flags & BF_TOP) ++rect.Top;
        if (flags & BF_RIGHT) --rect.Right;
        if (flags & BF_BOTTOM) --rect.Bottom;
    };
    TColor bk = m_bkColor;
    int bkMode = m_bkMode;
    TRect inner = r;
    bool soft = flags & BF_SOFT;
    // Flat and mono edges draw single-colour rings instead of the two-tone 3-D ones.
    if (flags & (BF_FLAT | BF_MONO)) {
        TColor c = (flags & BF_MONO) ? clWindowFrame : clBtnShadow;
        if (edge & 0x3) side(inner, c, c);
        if (edge & 0xC) side(inner, (flags & BF_MONO) ? clWindow : clBtnFace, (flags & BF_MONO) ? clWindow : clBtnFace);
    } else {
        // In each ring a raised bit wins over a sunken one when both are set.
        if (edge & BDR_RAISEDOUTER) side(inner, soft ? clBtnHighlight : cl3DLight, cl3DDkShadow);
        else if (edge & BDR_SUNKENOUTER) side(inner, soft ? cl3DDkShadow : clBtnShadow, clBtnHighlight);
        if (edge & BDR_RAISEDINNER) side(inner, soft ? cl3DLight : clBtnHighlight, clBtnShadow);
        else if (edge & BDR_SUNKENINNER) side(inner, soft ? clBtnShadow : cl3DDkShadow, cl3DLight);
    }
    // The middle fill covers only what remains inside the rings.
    if (flags & BF_MIDDLE) {
        TColor saved = m_brush->Color();
        TBrushStyle style = m_brush->Style();
        m_brush->SetStyle(bsSolid);
        m_brush->SetColor(clBtnFace);
        FillRect(inner);
        m_brush->SetColor(saved);
        m_brush->SetStyle(style);
    }
    m_bkColor = bk;
    m_bkMode = bkMode;
    // With BF_ADJUST the caller's rect is shrunk to the interior left after the rings.
    if (flags & BF_ADJUST) r = inner;
}

void TCanvas::DrawFrameControl(const TRect& r, unsigned type, unsigned state) {
    TObservedCall observed(this, "DrawFrameControl", {r.Left, r.Top, r.Right, r.Bottom, static_cast<int>(type), static_cast<int>(state)});
    TRect face = r;
    // A pushed control is sunken and a flat one overrides both with a single sunken outer ring;
    // face becomes the interior because BF_ADJUST is passed.
    unsigned edge = (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED;
    if (state & DFCS_FLAT) edge = BDR_SUNKENOUTER;
    DrawEdge(face, edge, BF_RECT | BF_MIDDLE | BF_ADJUST | BF_SOFT);
    // Only caption controls get a glyph on top of the edge.
    if (type != DFC_CAPTION) return;
    // The caption glyphs, drawn in the button-text colour (grey when inactive).
    TColor saved = m_brush->Color();
    TBrushStyle style = m_brush->Style();
    TColor bk = m_bkColor;
    int bkMode = m_bkMode;
    m_brush->SetStyle(bsSolid);
    m_brush->SetColor((state & DFCS_INACTIVE) ? clGrayText : clBtnText);
    int offset = (state & DFCS_PUSHED) ? 1 : 0;
    int w = face.Width(), h = face.Height();
    // The glyph square is 60% of the face's smaller side, at least 2; a 14x12 face gives size 7 at
    // 3 pixels in and 2 pixels down.
    int size = std::max(2, std::min(w, h) * 6 / 10);
    int left = face.Left + (w - size) / 2 + offset, top = face.Top + (h - size) / 2 + offset;
    switch (state & 0xF) {
    case DFCS_CAPTIONCLOSE: {
        // A cross of two-pixel strokes, one column wider than high, as tall as half the
        // button, within the face with room for the pushed shift.
        const int rows = std::max(1, std::min({std::min(r.Width(), r.Height()) / 2, w - 2, h - 1}));
        // With rows 5, row i paints two pixels at x0 + i and two at x0 + 4 - i, so the strokes
        // cross in the middle row.
        const int x0 = face.Left + (w - (rows + 1)) / 2 + offset, y0 = face.Top + (h - rows) / 2 + offset;
        for (int i = 0; i < rows; ++i) {
            FillRect(Rect(x0 + i, y0 + i, x0 + i + 2, y0 + i + 1));
            FillRect(Rect(x0 + rows - 1 - i, y0 + i, x0 + rows + 1 - i, y0 + i + 1));
        }
        break;
    }
    case DFCS_CAPTIONMIN:
        // Minimise is a two-pixel bar along the bottom of the glyph square.
        FillRect(Rect(left, top + size - 2, left + size, top + size));
        break;
    case DFCS_CAPTIONMAX:
        // Maximise is a window outline with a two-pixel title bar on top.
        FillRect(Rect(left, top, left + size, top + 2));
        FrameRect(Rect(left, top, left + size, top + size));
        break;
    case DFCS_CAPTIONRESTORE: {
        // Restore draws two overlapping windows two-thirds the glyph size, one at the top right
        // and one at the bottom left.
        int s = size * 2 / 3;
        FillRect(Rect(left + size - s, top, left + size, top + 2));
        FrameRect(Rect(left + size - s, top, left + size, top + s));
        FillRect(Rect(left, top + size - s, left + s, top + size - s + 2));
        FrameRect(Rect(left, top + size - s, left + s, top + size));
        break;
    }
    case DFCS_CAPTIONHELP: {
        // A question mark: an arc over a stem and a dot, two pixels thick.
        int cx = left + size / 2;
        FillRect(Rect(cx - 2, top, cx + 2, top + 2));
        FillRect(Rect(cx + 1, top + 1, cx + 3, top + size / 2));
        FillRect(Rect(cx - 3, top + 1, cx - 1, top + 3));
        FillRect(Rect(cx - 1, top + size / 2 - 1, cx + 1, top + size - 3));
        FillRect(Rect(cx - 1, top + size - 2, cx + 1, top + size));
        break;
    }
    // Any other caption state draws only the edge.
    default: break;
    }
    m_brush->SetColor(saved);
    m_brush->SetStyle(style);
    m_bkColor = bk;
    m_bkMode = bkMode;
}
