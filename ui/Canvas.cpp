// TCanvas: the windowing API's drawing rules on a QImage.
//
// Every shape is first rasterised without anti-aliasing into a coverage mask (fill
// pixels and outline pixels told apart), then each covered pixel inside the clip is
// combined with the surface by the pen's or brush's raster operation. So a pixel is
// touched once per call whatever the mode (an XOR shape drawn twice leaves nothing),
// and the exclusive right and bottom edges are decided here, not by the toolkit.
// Thin lines use our own stepping, which leaves out the last point as LineTo does.
// The cost is a mask allocation per shape: fine for controls, not for bulk imaging.
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <deque>

#include "ui/Graphics.h"
#include "ui/QtText.h"

// Snapshot that SaveDC pushes: its own copies of pen, brush and font, the text and background
// colours, background mode, character spacing, the extra clip (null when none is set), origin, pen
// position and copy mode.
struct TCanvas::State {
    std::unique_ptr<TPen> pen;
    std::unique_ptr<TBrush> brush;
    std::unique_ptr<TFont> font;
    TColor textColor, bkColor;
    int bkMode, charExtra;
    std::unique_ptr<QRegion> clip;
    TPoint origin, penPos;
    std::uint32_t copyMode;
};

namespace {

// Coverage-mask values: zero means uncovered, kPenMark pixels take the pen colour, and other
// nonzero marks take the brush at that pixel.
constexpr QRgb kFillMark = 0xFFFF0000u;
constexpr QRgb kPenMark = 0xFF0000FFu;
constexpr QRgb kPenGapMark = 0xFF00FF00u;

// Binary raster operation of pen colour p and destination d on 0xRRGGBB values; ~ sets the top
// byte, so callers mask the result with 0xFFFFFF, and an unknown mode gives p.
std::uint32_t Rop2(TPenMode mode, std::uint32_t p, std::uint32_t d) {
    switch (mode) {
    case pmBlack: return 0;
    case pmWhite: return 0xFFFFFF;
    case pmNop: return d;
    case pmNot: return ~d;
    case pmCopy: return p;
    case pmNotCopy: return ~p;
    case pmMergePenNot: return p | ~d;
    case pmMaskPenNot: return p & ~d;
    case pmMergeNotPen: return ~p | d;
    case pmMaskNotPen: return ~p & d;
    case pmMerge: return p | d;
    case pmNotMerge: return ~(p | d);
    case pmMask: return p & d;
    case pmNotMask: return ~(p & d);
    case pmXor: return p ^ d;
    case pmNotXor: return ~(p ^ d);
    }
    return p;
}

// The ternary raster operation: bit (P<<2 | S<<1 | D) of the code gives each result bit.
std::uint32_t Rop3(std::uint32_t rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    // The operation code is bits 16 to 23 of rop. For example 0xCC has bits 2, 3, 6 and 7 set,
    // exactly the indices with the S bit, so the result is s.
    unsigned code = (rop >> 16) & 0xFF;
    std::uint32_t result = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(code & (1u << i))) continue;
        // Each set bit adds the bitwise minterm for its P, S, D combination, so every bit position
        // of the result looks up the code's truth table on its own.
        result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return result & 0xFFFFFF;
}

std::uint32_t ToRgb24(QRgb pixel) {
    return pixel & 0xFFFFFF;
}

// 0x00BBGGRR to the image's 0xRRGGBB.
std::uint32_t ColorToPixel(TColor color) {
    // e.g. 0x000000FF (red in TColor order) becomes pixel 0xFF0000.
    TColor c = ColorToRGB(color);
    return static_cast<std::uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
}

TColor PixelToColor(std::uint32_t pixel) {
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

// Dash patterns of thin styled pens, in pixels on, off, on, off, ...
const std::vector<int>& DashPattern(TPenStyle style) {
    // An empty pattern means solid: ThinLine then treats every point as on.
    static const std::vector<int> solid;
    static const std::vector<int> dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3};
    switch (style) {
    case psDash: return dash;
    case psDot: return dot;
    case psDashDot: return dashDot;
    case psDashDotDot: return dashDotDot;
    default: return solid;
    }
}

QImage NewMask(const QRect& bounds) {
    QImage mask(bounds.size(), QImage::Format_ARGB32);
    mask.fill(0);
    return mask;
}

// Qt's ellipse angles are parametric; a radial point gives its direction from the centre.
double ParametricAngle(const QRectF& box, double x, double y) {
    // Radii are kept at least 0.5 so a zero-width or zero-height box does not divide by zero; y is
    // negated because Qt counts angles counter-clockwise with y pointing up. A point straight
    // above the centre gives atan2(1, 0), i.e. 90 degrees.
    double rx = std::max(box.width() / 2, 0.5), ry = std::max(box.height() / 2, 0.5);
    QPointF c = box.center();
    return std::atan2(-(y - c.y()) / ry, (x - c.x()) / rx) * 180.0 / M_PI;
}

}  // namespace

TCanvas::TCanvas()
    : m_pen(std::make_unique<TPen>()), m_brush(std::make_unique<TBrush>()), m_font(std::make_unique<TFont>()) {
    // The text colour follows the font's colour on every font change.
    m_font->OnChange = [this](TObject*) { m_textColor = m_font->Color(); };
    // As the class library selects a brush: a solid one sets an opaque background of
    // its colour; any other draws its gaps transparently.
    m_brush->OnChange = [this](TObject*) {
        bool solid = m_brush->Style() == bsSolid && !m_brush->Bitmap();
        // A non-solid brush sets the background to the inverse of its colour, e.g. black gives
        // 0xFFFFFF.
        m_bkColor = solid ? m_brush->Color() : (~ColorToRGB(m_brush->Color()) & 0xFFFFFF);
        m_bkMode = solid ? OPAQUE : TRANSPARENT;
    };
    // Set once here because the handler only runs on later changes.
    m_textColor = m_font->Color();
}

TCanvas::~TCanvas() = default;

// Switches to another surface: the extra clip is dropped and all saved states discarded, so a
// later RestoreDC with an index from before is ignored as out of range.
void TCanvas::Attach(QImage* image, TPoint origin, const QRegion& clip) {
    m_image = image;
    m_origin = origin;
    m_baseClip = clip;
    m_clip.reset();
    m_saved.clear();
}

void TCanvas::MoveTo(int x, int y) {
    TObservedCall observed(this, "MoveTo", {x, y});
    // Only the pen position moves; nothing is drawn, so neither BeginDraw nor Changed is called.
    m_penPos = TPoint{x, y};
}

void TCanvas::Changed() {
    if (OnChange) OnChange(this);
}

// Clip in device pixels: an empty base clip means the whole image, the base clip is cut to the
// image, and the extra clip narrows it further. Without an image the region is empty, so nothing
// is drawn.
QRegion TCanvas::DeviceClip() const {
    if (!m_image) return QRegion();
    QRegion region = m_baseClip.isEmpty() ? QRegion(m_image->rect()) : m_baseClip.intersected(m_image->rect());
    if (m_clip) region = region.intersected(*m_clip);
    return region;
}

// Every drawing call starts here. Other formats are converted to RGB32 because PlotPixel and the
// blits read scanlines as 32-bit QRgb values; OnChanging fires before any pixel changes, paired
// with Changed afterwards.
bool TCanvas::BeginDraw() {
    if (!m_image || m_image->isNull()) return false;
    if (m_image->format() != QImage::Format_RGB32 && m_image->format() != QImage::Format_ARGB32)
        *m_image = m_image->convertToFormat(QImage::Format_RGB32);
    if (OnChanging) OnChanging(this);
    return true;
}

TRect TCanvas::ClipRect() const {
    // Bounding box of the device clip in logical coordinates with exclusive right and bottom: a 5
    // by 5 clip at device (10, 10) with origin (10, 10) gives (0, 0, 5, 5).
    QRect r = DeviceClip().boundingRect();
    return TRect{r.left() - m_origin.X, r.top() - m_origin.Y, r.left() + r.width() - m_origin.X,
                 r.top() + r.height() - m_origin.Y};
}

void TCanvas::IntersectClipRect(const TRect& r) {
    // Logical to device by the origin; a negative width or height becomes 0, an empty rectangle,
    // so intersecting with it clips everything away.
    QRegion region(QRect(r.Left + m_origin.X, r.Top + m_origin.Y, std::max(0, r.Width()), std::max(0, r.Height())));
    m_clip = std::make_unique<QRegion>(m_clip ? m_clip->intersected(region) : region);
}

void TCanvas::ExcludeClipRect(const TRect& r) {
    QRegion region(QRect(r.Left + m_origin.X, r.Top + m_origin.Y, std::max(0, r.Width()), std::max(0, r.Height())));
    // Without an extra clip the subtraction starts from the whole device clip, so the result stays
    // within the image.
    QRegion base = m_clip ? *m_clip : DeviceClip();
    m_clip = std::make_unique<QRegion>(base.subtracted(region));
}

void TCanvas::SetClipRect(const TRect& r) {
    // Replaces the extra clip; DeviceClip still intersects it with the base clip and the image, so
    // it can narrow the drawing area but never widen it.
    m_clip = std::make_unique<QRegion>(
        QRect(r.Left + m_origin.X, r.Top + m_origin.Y, std::max(0, r.Width()), std::max(0, r.Height())));
}

void TCanvas::ResetClip() {
    m_clip.reset();
}

void TCanvas::OffsetViewportOrg(int dx, int dy) {
    // Later logical coordinates shift by dx, dy; a clip already set stays where it is, since it is
    // stored in device pixels.
    m_origin.X += dx;
    m_origin.Y += dy;
}

int TCanvas::SaveDC() {
    // Fresh pen, brush and font objects receive the current ones by Assign, so later changes to
    // the canvas's objects leave the snapshot alone. The returned depth is 1-based.
    State state{std::make_unique<TPen>(), std::make_unique<TBrush>(), std::make_unique<TFont>(), m_textColor, m_bkColor, m_bkMode, m_charExtra,
                m_clip ? std::make_unique<QRegion>(*m_clip) : nullptr, m_origin, m_penPos, m_copyMode};
    state.pen->Assign(m_pen.get());
    state.brush->Assign(m_brush.get());
    state.font->Assign(m_font.get());
    m_saved.push_back(std::move(state));
    return static_cast<int>(m_saved.size());
}

void TCanvas::RestoreDC(int saved) {
    // An index that is zero, negative or past the stack is ignored.
    if (saved <= 0 || saved > static_cast<int>(m_saved.size())) return;
    State& state = m_saved[static_cast<std::size_t>(saved - 1)];
    m_pen->Assign(state.pen.get());
    m_brush->Assign(state.brush.get());
    m_font->Assign(state.font.get());
    // The saved colours and background mode are set after the Assign calls, so they win over
    // anything the font's or brush's change handlers write.
    m_textColor = state.textColor;
    m_bkColor = state.bkColor;
    m_bkMode = state.bkMode;
    m_charExtra = state.charExtra;
    m_clip = std::move(state.clip);
    m_origin = state.origin;
    m_penPos = state.penPos;
    m_copyMode = state.copyMode;
    // Level saved and every level above it are discarded: with three saves, RestoreDC(2) restores
    // the second and leaves one on the stack.
    m_saved.resize(static_cast<std::size_t>(saved - 1));
}

std::uint32_t TCanvas::MapColor(TColor color) const {
    std::uint32_t pixel = ColorToPixel(color);
    // On a monochrome surface colours are thresholded at gray 128 to white or black.
    if (!m_monochrome) return pixel;
    return qGray(static_cast<QRgb>(pixel)) >= 128 ? 0xFFFFFF : 0;
}

// The brush's colour at a device pixel; bit 31 set means "leave the pixel" (a hatch's
// gaps over a transparent background).
std::uint32_t TCanvas::BrushPixel(int x, int y) const {
    constexpr std::uint32_t kLeave = 0x80000000u;
    if (TBitmap* pattern = m_brush->Bitmap(); pattern && !pattern->Empty()) {
        const QImage& image = pattern->ToQImage();
        // Patterns tile in device pixels; the double modulo keeps negative coordinates in range,
        // e.g. x = -1 on an 8-wide pattern reads column 7.
        int px = ((x % image.width()) + image.width()) % image.width();
        int py = ((y % image.height()) + image.height()) % image.height();
        std::uint32_t s = ToRgb24(image.pixel(px, py));
        // Monochrome pattern: set pixels take the background colour, clear ones the text colour.
        if (pattern->Monochrome()) s = s ? MapColor(m_bkColor) : MapColor(m_textColor);
        return s;
    }
    bool on = true;
    // Hatches repeat in 8 by 8 device-pixel cells; for example bsFDiagonal is on where hx == hy,
    // at (0,0), (1,1) and so on.
    int hx = x & 7, hy = y & 7;
    switch (m_brush->Style()) {
    case bsSolid: return MapColor(m_brush->Color());
    case bsClear: return kLeave;
    case bsHorizontal: on = hy == 7; break;
    case bsVertical: on = hx == 7; break;
    case bsFDiagonal: on = hx == hy; break;
    case bsBDiagonal: on = hx == 7 - hy; break;
    case bsCross: on = hx == 7 || hy == 7; break;
    case bsDiagCross: on = hx == hy || hx == 7 - hy; break;
    }
    if (on) return MapColor(m_brush->Color());
    // A hatch's gaps take the background colour when opaque; otherwise the pixel is left.
    return m_bkMode == OPAQUE ? MapColor(m_bkColor) : kLeave;
}

void TCanvas::PlotPixel(int x, int y, std::uint32_t rgb, TPenMode mode) {
    // No bounds or clip check: callers pass only pixels inside the image and the device clip. The
    // result is stored fully opaque and, on a monochrome surface, thresholded after the operation.
    auto* line = reinterpret_cast<QRgb*>(m_image->scanLine(y));
    std::uint32_t d = ToRgb24(line[x]);
    std::uint32_t result = Rop2(mode, rgb, d) & 0xFFFFFF;
    if (m_monochrome) result = qGray(static_cast<QRgb>(result)) >= 128 ? 0xFFFFFF : 0;
    line[x] = 0xFF000000u | result;
}

// Combines every marked pixel of mask (placed at bounds) with the surface.
namespace {
template <class F>
void ForEachMarked(const QImage& mask, const QRect& bounds, const QRegion& clip, F apply) {
    // QRegion's rectangles do not overlap, so each pixel is visited at most once; intersecting
    // with bounds keeps the mask index in range.
    for (const QRect& area : clip) {
        QRect r = area.intersected(bounds);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y - bounds.top()));
            for (int x = r.left(); x <= r.right(); ++x) {
                QRgb mark = line[x - bounds.left()];
                if (mark) apply(x, y, mark);
            }
        }
    }
}
}  // namespace

void TCanvas::FillShape(const QPainterPath& path, bool outline) {
    // Marks fill pixels, then the outline over them, so each pixel gets one operation.
    QRect bounds = path.controlPointRect().toAlignedRect().adjusted(-m_pen->Width() - 1, -m_pen->Width() - 1,
                                                                   m_pen->Width() + 2, m_pen->Width() + 2);
    bounds = bounds.intersected(m_image->rect());
    if (bounds.isEmpty()) return;
    QImage mask = NewMask(bounds);
    {
        QPainter p(&mask);
        p.translate(-bounds.left(), -bounds.top());
        p.setRenderHint(QPainter::Antialiasing, false);
        // The brush fills only when it draws something: a clear brush without a bitmap leaves the
        // interior unmarked.
        if (m_brush->Style() != bsClear || m_brush->Bitmap()) p.fillPath(path, QColor::fromRgba(kFillMark));
        if (outline) {
            int width = m_pen->Width();
            // Width 0 is Qt's one-pixel cosmetic pen with flat caps; wider pens get round caps and
            // joins.
            QPen pen(QColor::fromRgba(kPenMark), width <= 1 ? 0 : width, Qt::SolidLine,
                     width <= 1 ? Qt::FlatCap : Qt::RoundCap, Qt::RoundJoin);
            if (width <= 1 && m_pen->Style() != psSolid && m_pen->Style() != psInsideFrame) {
                pen.setDashPattern(QVector<qreal>(DashPattern(m_pen->Style()).begin(),
                                                  DashPattern(m_pen->Style()).end()));
            }
            // The stroke paints over fill marks, so an outline pixel gets only the pen's
            // operation.
            p.strokePath(path, pen);
        }
    }
    std::uint32_t penColor = MapColor(m_pen->Color());
    TPenMode mode = m_pen->Mode();
    ForEachMarked(mask, bounds, DeviceClip(), [&](int x, int y, QRgb mark) {
        if (mark == kPenMark) {
            PlotPixel(x, y, penColor, mode);
        } else {
            // Fill pixels use the brush but, like the outline, the pen's mode.
            std::uint32_t b = BrushPixel(x, y);
            if (!(b & 0x80000000u)) PlotPixel(x, y, b, mode);
        }
    });
}

void TCanvas::ThinLine(TPoint from, TPoint to, bool drawLast) {
    // Integer stepping along the major axis; the end point is left out unless asked.
    int dx = std::abs(to.X - from.X), dy = std::abs(to.Y - from.Y);
    int sx = from.X < to.X ? 1 : -1, sy = from.Y < to.Y ? 1 : -1;
    // Error term of the stepping: both axes may step at once, giving a diagonal move. From (0,0)
    // to (3,1) the points visited are (0,0), (1,0), (2,1), and (3,1) is left out.
    int err = dx - dy;
    int x = from.X + m_origin.X, y = from.Y + m_origin.Y;
    int endX = to.X + m_origin.X, endY = to.Y + m_origin.Y;
    QRegion clip = DeviceClip();
    const std::vector<int>& dashes = DashPattern(m_pen->Style());
    std::size_t dashIndex = 0;
    int dashLeft = dashes.empty() ? 0 : dashes[0];
    std::uint32_t penColor = MapColor(m_pen->Color());
    // Dash gaps are painted in the background colour only in OPAQUE mode.
    std::uint32_t gapColor = MapColor(m_bkColor);
    while (true) {
        bool last = x == endX && y == endY;
        if (last && !drawLast) break;
        bool on = dashes.empty() || dashIndex % 2 == 0;
        if (clip.contains(QPoint(x, y))) {
            if (on) PlotPixel(x, y, penColor, m_pen->Mode());
            else if (m_bkMode == OPAQUE) PlotPixel(x, y, gapColor, m_pen->Mode());
        }
        // The dash counter advances for every point, inside the clip or not, so the pattern keeps
        // its phase across clipped stretches.
        if (!dashes.empty() && --dashLeft == 0) {
            dashIndex = (dashIndex + 1) % dashes.size();
            dashLeft = dashes[dashIndex];
        }
        if (last) break;
        int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

void TCanvas::StrokeWidePath(const QPainterPath& path) {
    // A stroke must not fill its path: the brush's style and bitmap are saved, cleared for
    // FillShape, then put back. The bitmap is copied first, and the background colour and mode are
    // saved too, as the brush's change handler may rewrite them.
    TBrushStyle style = m_brush->Style();
    std::unique_ptr<TBitmap> pattern;
    if (m_brush->Bitmap()) {
        pattern = std::make_unique<TBitmap>();
        pattern->Assign(m_brush->Bitmap());
    }
    // A stroke fills nothing: hide the brush for the call.
    m_brush->SetBitmap(nullptr);
    TColor bk = m_bkColor;
    int bkMode = m_bkMode;
    m_brush->SetStyle(bsClear);
    FillShape(path, true);
    m_brush->SetStyle(style);
    m_brush->SetBitmap(pattern.get());
    m_bkColor = bk;
    m_bkMode = bkMode;
}

void TCanvas::LineTo(int x, int y) {
    TObservedCall observed(this, "LineTo", {x, y});
    if (!BeginDraw()) return;
    TPoint to{x, y};
    // A clear pen draws nothing, but the pen position still moves to the end point.
    if (m_pen->Style() != psClear) {
        if (m_pen->Width() <= 1) {
            // Thin lines leave out their end point, so successive LineTo calls plot each joint
            // once.
            ThinLine(m_penPos, to, false);
        } else {
            QPainterPath path;
            path.moveTo(m_penPos.X + m_origin.X, m_penPos.Y + m_origin.Y);
            path.lineTo(x + m_origin.X, y + m_origin.Y);
            StrokeWidePath(path);
        }
    }
    m_penPos = to;
    Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
    TObservedCall observed(this, "Polyline", points);
    // Fewer than two points draws nothing; unlike LineTo, the pen position is not moved.
    if (points.size() < 2 || !BeginDraw()) return;
    if (m_pen->Style() != psClear) {
        if (m_pen->Width() <= 1) {
            // Each segment leaves out its end point, which is the next segment's start, so joints
            // are plotted once and the final point not at all.
            for (std::size_t i = 1; i < points.size(); ++i) ThinLine(points[i - 1], points[i], false);
        } else {
            QPainterPath path;
            path.moveTo(points[0].X + m_origin.X, points[0].Y + m_origin.Y);
            for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i].X + m_origin.X, points[i].Y + m_origin.Y);
            StrokeWidePath(path);
        }
    }
    Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
    TObservedCall observed(this, "Polygon", points);
    if (points.size() < 2 || !BeginDraw()) return;
    QPolygonF polygon;
    for (const TPoint& p : points) polygon << QPointF(p.X + m_origin.X, p.Y + m_origin.Y);
    QPainterPath path;
    // Odd-even rule: areas enclosed an even number of times by a self-crossing outline stay
    // unfilled.
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(polygon);
    path.closeSubpath();
    FillShape(path, m_pen->Style() != psClear);
    Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    TObservedCall observed(this, "Rectangle", {x1, y1, x2, y2});
    if (!BeginDraw()) return;
    // Corners are normalised; right and bottom are exclusive, so the shape spans columns l to r -
    // 1.
    int l = std::min(x1, x2) + m_origin.X, r = std::max(x1, x2) + m_origin.X;
    int t = std::min(y1, y2) + m_origin.Y, b = std::max(y1, y2) + m_origin.Y;
    bool pen = m_pen->Style() != psClear;
    int w = std::max(1, m_pen->Width());
    QRect outer, inner;
    if (!pen) {
        // Without a pen the interior stops one pixel short on the right and bottom.
        outer = inner = QRect(QPoint(l, t), QPoint(r - 2, b - 2));
    } else if (m_pen->Style() == psInsideFrame) {
        outer = QRect(QPoint(l, t), QPoint(r - 1, b - 1));
        inner = outer.adjusted(w, w, -w, -w);
    } else {
        // Other pens straddle the edge: with w = 3, half = 1, the outline runs from l - 1 to r and
        // the interior from l + 2 to r - 3.
        int half = w / 2;
        outer = QRect(QPoint(l - half, t - half), QPoint(r - 1 + (w - 1 - half), b - 1 + (w - 1 - half)));
        inner = outer.adjusted(w, w, -w, -w);
    }
    QRect bounds = outer.intersected(m_image->rect());
    if (!bounds.isEmpty()) {
        QImage mask = NewMask(bounds);
        QPainter p(&mask);
        p.translate(-bounds.left(), -bounds.top());
        // The pen marks the whole outer rectangle first; the interior is then overwritten.
        if (pen) p.fillRect(outer, QColor::fromRgba(kPenMark));
        // A clear brush leaves the interior as it was: its pixels stay unmarked.
        bool filled = m_brush->Style() != bsClear || m_brush->Bitmap();
        // Source composition replaces the interior marks rather than blending, so a zero mark
        // unmarks pixels and a clear brush leaves them untouched.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(inner, QColor::fromRgba(filled ? kFillMark : 0));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (pen && w == 1 && m_pen->Style() != psSolid && m_pen->Style() != psInsideFrame) {
            // Styled outlines: the gaps are drawn with the background colour or left.
            p.fillRect(outer, QColor::fromRgba(0));
            if (m_brush->Style() != bsClear) p.fillRect(inner, QColor::fromRgba(kFillMark));
            p.end();
            // The styled frame is traced as thin lines in logical coordinates, since ThinLine adds
            // the origin back; each segment leaves out its end, the next one's start, so every
            // corner is plotted once.
            std::vector<TPoint> frame{{l - m_origin.X, t - m_origin.Y}, {r - 1 - m_origin.X, t - m_origin.Y},
                                      {r - 1 - m_origin.X, b - 1 - m_origin.Y}, {l - m_origin.X, b - 1 - m_origin.Y},
                                      {l - m_origin.X, t - m_origin.Y}};
            ForEachMarked(mask, bounds, DeviceClip(), [&](int x, int y, QRgb) {
                std::uint32_t c = BrushPixel(x, y);
                if (!(c & 0x80000000u)) PlotPixel(x, y, c, m_pen->Mode());
            });
            for (std::size_t i = 1; i < frame.size(); ++i) ThinLine(frame[i - 1], frame[i], false);
            Changed();
            return;
        }
        p.end();
        std::uint32_t penColor = MapColor(m_pen->Color());
        // Outline marks get the pen colour, interior marks the brush, both in the pen's mode.
        ForEachMarked(mask, bounds, DeviceClip(), [&](int x, int y, QRgb mark) {
            if (mark == kPenMark) {
                PlotPixel(x, y, penColor, m_pen->Mode());
            } else {
                std::uint32_t c = BrushPixel(x, y);
                if (!(c & 0x80000000u)) PlotPixel(x, y, c, m_pen->Mode());
            }
        });
    }
    Changed();
}

QRectF TCanvas::ShapeBox(int x1, int y1, int x2, int y2, bool outlined) const {
    // Shrinks width and height by 1 with an outline and 2 without, matching Rectangle's exclusive
    // edges: Ellipse(0, 0, 10, 10) with a pen gets a 9 by 9 box at the origin.
    const int shrink = outlined ? 1 : 2;
    return QRectF(std::min(x1, x2) + m_origin.X, std::min(y1, y2) + m_origin.Y, std::abs(x2 - x1) - shrink,
                  std::abs(y2 - y1) - shrink);
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
    TObservedCall observed(this, "RoundRect", {x1, y1, x2, y2, x3, y3});
    if (!BeginDraw()) return;
    bool pen = m_pen->Style() != psClear;
    QRectF box = ShapeBox(x1, y1, x2, y2, pen);
    QPainterPath path;
    // x3 and y3 are the corner ellipse's width and height; Qt wants radii, hence the halving.
    path.addRoundedRect(box, x3 / 2.0, y3 / 2.0);
    FillShape(path, pen);
    Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    TObservedCall observed(this, "Ellipse", {x1, y1, x2, y2});
    if (!BeginDraw()) return;
    bool pen = m_pen->Style() != psClear;
    QRectF box = ShapeBox(x1, y1, x2, y2, pen);
    QPainterPath path;
    path.addEllipse(box);
    FillShape(path, pen);
    Changed();
}

// kind 0 = arc, 1 = pie, 2 = chord. Counter-clockwise from the start radial to the end
// radial; coinciding radials make the full ellipse.
void TCanvas::ArcPath(int kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    if (!BeginDraw()) return;
    bool pen = m_pen->Style() != psClear;
    // An arc is only an outline, so it always takes the outlined box.
    QRectF box = ShapeBox(x1, y1, x2, y2, (pen || kind == 0));
    double start = ParametricAngle(box, x3 + m_origin.X, y3 + m_origin.Y);
    double end = ParametricAngle(box, x4 + m_origin.X, y4 + m_origin.Y);
    double sweep = end - start;
    while (sweep <= 1e-9) sweep += 360;  // equal angles: the whole ellipse
    QPainterPath path;
    // Pie: from the centre along the arc and back to the centre; chord: the arc closed by a
    // straight line.
    if (kind == 1) {
        path.moveTo(box.center());
        path.arcTo(box, start, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(box, start);
        path.arcTo(box, start, sweep);
        if (kind == 2) path.closeSubpath();
    }
    if (kind == 0) {
        // Arcs go through the wide-stroke path even for thin pens, where FillShape uses a cosmetic
        // pen.
        if (pen) StrokeWidePath(path);
    } else {
        FillShape(path, pen);
    }
    Changed();
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    TObservedCall observed(this, "Arc", {x1, y1, x2, y2, x3, y3, x4, y4});
    ArcPath(0, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    TObservedCall observed(this, "Pie", {x1, y1, x2, y2, x3, y3, x4, y4});
    ArcPath(1, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    TObservedCall observed(this, "Chord", {x1, y1, x2, y2, x3, y3, x4, y4});
    ArcPath(2, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvas::FillRect(const TRect& r) {
    TObservedCall observed(this, "FillRect", {r.Left, r.Top, r.Right, r.Bottom});
    if (!BeginDraw()) return;
    // Right and bottom are exclusive; an inverted rectangle gives an empty area, so nothing is
    // filled.
    QRect area(QPoint(r.Left + m_origin.X, r.Top + m_origin.Y), QPoint(r.Right - 1 + m_origin.X, r.Bottom - 1 + m_origin.Y));
    for (const QRect& c : DeviceClip()) {
        QRect part = c.intersected(area);
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x) {
                std::uint32_t b = BrushPixel(x, y);
                // Filling uses the brush alone and always copies, whatever the pen's mode.
                if (!(b & 0x80000000u)) PlotPixel(x, y, b, pmCopy);
            }
    }
    Changed();
}

void TCanvas::FrameRect(const TRect& r) {
    TObservedCall observed(this, "FrameRect", {r.Left, r.Top, r.Right, r.Bottom});
    // Four brush strips: full-width top and bottom rows, then the sides without the corners, so no
    // pixel is filled twice unless the rectangle is one pixel high.
    if (IsRectEmpty(r)) return;
    FillRect(Rect(r.Left, r.Top, r.Right, r.Top + 1));
    FillRect(Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom));
    FillRect(Rect(r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1));
    FillRect(Rect(r.Right - 1, r.Top + 1, r.Right, r.Bottom - 1));
}

void TCanvas::DrawFocusRect(const TRect& r) {
    TObservedCall observed(this, "DrawFocusRect", {r.Left, r.Top, r.Right, r.Bottom});
    // Every other pixel of the frame inverted, so drawing it twice removes it.
    if (!BeginDraw() || IsRectEmpty(r)) return;
    QRegion clip = DeviceClip();
    auto plot = [&](int x, int y) {
        int dx = x + m_origin.X, dy = y + m_origin.Y;
        // Parity is taken in logical coordinates, so the dotted pattern stays fixed relative to
        // the shape when the origin moves.
        if (((x + y) & 1) == 0 && clip.contains(QPoint(dx, dy))) PlotPixel(dx, dy, 0xFFFFFF, pmXor);
    };
    for (int x = r.Left; x < r.Right; ++x) {
        plot(x, r.Top);
        // A one-pixel-high rectangle has a single row, drawn only once so the XOR does not cancel
        // itself.
        if (r.Bottom - 1 != r.Top) plot(x, r.Bottom - 1);
    }
    for (int y = r.Top + 1; y < r.Bottom - 1; ++y) {
        plot(r.Left, y);
        if (r.Right - 1 != r.Left) plot(r.Right - 1, y);
    }
    Changed();
}

// Fills the 4-connected area of pixels equal to color around the start point, breadth first.
void TCanvas::FloodFill(int x, int y, TColor color) {
    TObservedCall observed(this, "FloodFill", {x, y, color});
    if (!BeginDraw()) return;
    QRegion clip = DeviceClip();
    int sx = x + m_origin.X, sy = y + m_origin.Y;
    if (!clip.contains(QPoint(sx, sy))) return;
    std::uint32_t target = MapColor(color);
    QImage visited(m_image->size(), QImage::Format_Mono);
    visited.fill(0);
    std::deque<QPoint> todo{QPoint(sx, sy)};
    while (!todo.empty()) {
        QPoint p = todo.front();
        todo.pop_front();
        // The clip is checked first; it lies within the image, so pixels off the image are
        // rejected before they are read. The visited mask stops loops even when the brush colour
        // equals the target.
        if (!clip.contains(p) || visited.pixelIndex(p) || ToRgb24(m_image->pixel(p)) != target) continue;
        visited.setPixel(p, 1);
        std::uint32_t b = BrushPixel(p.x(), p.y());
        if (!(b & 0x80000000u)) PlotPixel(p.x(), p.y(), b, pmCopy);
        todo.push_back(p + QPoint(1, 0));
        todo.push_back(p + QPoint(-1, 0));
        todo.push_back(p + QPoint(0, 1));
        todo.push_back(p + QPoint(0, -1));
    }
    Changed();
}

TColor TCanvas::Pixels(int x, int y) const {
    QPoint p(x + m_origin.X, y + m_origin.Y);
    // -1 is returned without an image or outside the clip.
    if (!m_image || !DeviceClip().contains(p)) return -1;
    return PixelToColor(ToRgb24(m_image->pixel(p)));
}

void TCanvas::SetPixels(int x, int y, TColor color) {
    TObservedCall observed(this, "SetPixels", {x, y, color});
    if (!BeginDraw()) return;
    QPoint p(x + m_origin.X, y + m_origin.Y);
    if (!DeviceClip().contains(p)) return;
    PlotPixel(p.x(), p.y(), MapColor(color), pmCopy);
    Changed();
}

void TCanvas::Draw(int x, int y, const TGraphic* graphic) {
    TObservedCall observed(this, "Draw", {x, y});
    // The graphic draws itself at its own size; StretchDraw draws it into r.
    if (graphic && !graphic->Empty()) graphic->Draw(this, Bounds(x, y, graphic->Width(), graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& r, const TGraphic* graphic) {
    TObservedCall observed(this, "StretchDraw", {r.Left, r.Top, r.Right, r.Bottom});
    if (graphic && !graphic->Empty()) graphic->Draw(this, r);
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas* source, const TRect& sourceRect) {
    TObservedCall observed(this, "CopyRect", {dest.Left, dest.Top, dest.Right, dest.Bottom, sourceRect.Left, sourceRect.Top, sourceRect.Right, sourceRect.Bottom});
    // The copy mode serves as the raster operation.
    StretchBlt(dest, source, sourceRect, m_copyMode);
}

void TCanvas::BitBlt(int x, int y, int width, int height, const TCanvas* source, int sx, int sy, std::uint32_t rop) {
    TObservedCall observed(this, "BitBlt", {x, y, width, height, sx, sy, static_cast<int>(rop)});
    StretchBlt(Bounds(x, y, width, height), source, Bounds(sx, sy, width, height), rop);
}

void TCanvas::StretchBlt(const TRect& dest, const TCanvas* source, const TRect& sourceRect, std::uint32_t rop) {
    TObservedCall observed(this, "StretchBlt", {dest.Left, dest.Top, dest.Right, dest.Bottom, sourceRect.Left, sourceRect.Top, sourceRect.Right, sourceRect.Bottom, static_cast<int>(rop)});
    if (!BeginDraw()) return;
    int w = dest.Width(), h = dest.Height(), sw = sourceRect.Width(), sh = sourceRect.Height();
    if (w == 0 || h == 0) return;
    // The op depends on the source exactly when some pair of code bits differing only in S differ,
    // i.e. bits 0/2, 1/3, 4/6, 5/7. 0xCC does; 0xF0, which depends only on P, does not.
    bool usesSource = (((rop >> 2) ^ rop) & 0x330000) != 0;
    const QImage* src = source ? source->m_image : nullptr;
    // An op that reads the source draws nothing without a source image or with a zero source size.
    if (usesSource && (!src || sw == 0 || sh == 0)) return;
    // Within one surface, source and destination may overlap (a scroll): read from a
    // copy, as the blit reads the source whole before it writes.
    QImage sourceCopy;
    if (usesSource && src == m_image) {
        sourceCopy = src->copy();
        src = &sourceCopy;
    }
    QRect area(QPoint(std::min(dest.Left, dest.Right) + m_origin.X, std::min(dest.Top, dest.Bottom) + m_origin.Y),
               QSize(std::abs(w), std::abs(h)));
    bool srcMono = source && source->m_monochrome;
    // Monochrome source onto colour: set bits become the background colour, clear bits the text
    // colour; colour onto monochrome: pixels equal to the source's background become white and all
    // others black.
    std::uint32_t fore = MapColor(m_textColor), back = MapColor(m_bkColor);
    std::uint32_t srcBack = source ? ColorToPixel(source->m_bkColor) : 0;
    for (const QRect& c : DeviceClip()) {
        QRect part = c.intersected(area);
        for (int y = part.top(); y <= part.bottom(); ++y) {
            for (int x = part.left(); x <= part.right(); ++x) {
                std::uint32_t s = 0;
                if (usesSource) {
                    // Nearest source pixel (colour-on-colour stretching); negative sizes mirror.
                    int ox = x - (dest.Left + m_origin.X), oy = y - (dest.Top + m_origin.Y);
                    if (w < 0) ox = -ox - 1;
                    if (h < 0) oy = -oy - 1;
                    // Nearest pixel by scaling: w = 4, sw = 8, ox = 3 reads source column 6; the
                    // 64-bit product keeps large sizes from overflowing.
                    int px = sourceRect.Left + static_cast<int>(static_cast<long long>(ox) * sw / std::abs(w)) + source->m_origin.X;
                    int py = sourceRect.Top + static_cast<int>(static_cast<long long>(oy) * sh / std::abs(h)) + source->m_origin.Y;
                    // Destination pixels whose source falls off the source image are left as they
                    // are.
                    if (px < 0 || py < 0 || px >= src->width() || py >= src->height()) continue;
                    s = ToRgb24(src->pixel(px, py));
                    if (srcMono && !m_monochrome) s = s ? back : fore;
                    else if (!srcMono && m_monochrome) s = s == srcBack ? 0xFFFFFF : 0;
                }
                std::uint32_t p = BrushPixel(x, y);
                // Where the brush would leave the pixel, the pattern input is the background
                // colour.
                if (p & 0x80000000u) p = MapColor(m_bkColor);
                auto* line = reinterpret_cast<QRgb*>(m_image->scanLine(y));
                std::uint32_t result = Rop3(rop, p, s, ToRgb24(line[x]));
                if (m_monochrome) result = qGray(static_cast<QRgb>(result)) >= 128 ? 0xFFFFFF : 0;
                line[x] = 0xFF000000u | result;
            }
        }
    }
    Changed();
}

void TCanvas::BrushCopy(const TRect& dest, const TBitmap* source, const TRect& sourceRect, TColor color) {
    TObservedCall observed(this, "BrushCopy", {dest.Left, dest.Top, dest.Right, dest.Bottom, sourceRect.Left, sourceRect.Top, sourceRect.Right, sourceRect.Bottom, color});
    // Copies a bitmap with nearest-pixel stretching, replacing pixels of the key colour by the
    // brush; no raster operation and no mirroring.
    if (!BeginDraw() || !source || source->Empty()) return;
    const QImage& src = source->ToQImage();
    int w = dest.Width(), h = dest.Height(), sw = sourceRect.Width(), sh = sourceRect.Height();
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
    std::uint32_t key = ColorToPixel(color);
    QRect area(dest.Left + m_origin.X, dest.Top + m_origin.Y, w, h);
    for (const QRect& c : DeviceClip()) {
        QRect part = c.intersected(area);
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x) {
                int px = sourceRect.Left + (x - area.left()) * sw / w;
                int py = sourceRect.Top + (y - area.top()) * sh / h;
                if (px < 0 || py < 0 || px >= src.width() || py >= src.height()) continue;
                std::uint32_t s = ToRgb24(src.pixel(px, py));
                if (s == key) {
                    s = BrushPixel(x, y);
                    // Where the brush would leave a key pixel, the destination keeps its own.
                    if (s & 0x80000000u) continue;
                }
                PlotPixel(x, y, s, pmCopy);
            }
    }
    Changed();
}
