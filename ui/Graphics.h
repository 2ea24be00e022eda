// Colours, the system colour and metric table, the drawing objects (pen, brush, font),
// the canvas with the windowing API's drawing rules, and the images (bitmap, icon,
// picture). A canvas draws on a QImage it does not own: a bitmap's own image, or a
// window's backing image while the window paints. Drawing objects are owned by their
// canvas or control and report changes through OnChange.
#pragma once

#include <QColor>
#include <QImage>
#include <QRegion>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ui/Classes.h"
#include "ui/Types.h"

class QFont;
class QPainter;

// --- Colours ----------------------------------------------------------------------

// 0x00BBGGRR, or clSystemColor | index for a colour of the system table.
using TColor = std::int32_t;

constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr int COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2,
              COLOR_INACTIVECAPTION = 3, COLOR_MENU = 4, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6,
              COLOR_MENUTEXT = 7, COLOR_WINDOWTEXT = 8, COLOR_CAPTIONTEXT = 9, COLOR_ACTIVEBORDER = 10,
              COLOR_INACTIVEBORDER = 11, COLOR_APPWORKSPACE = 12, COLOR_HIGHLIGHT = 13,
              COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17,
              COLOR_BTNTEXT = 18, COLOR_INACTIVECAPTIONTEXT = 19, COLOR_BTNHIGHLIGHT = 20,
              COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22, COLOR_INFOTEXT = 23, COLOR_INFOBK = 24,
              COLOR_HOTLIGHT = 26, COLOR_GRADIENTACTIVECAPTION = 27, COLOR_GRADIENTINACTIVECAPTION = 28;

constexpr TColor clScrollBar = clSystemColor | COLOR_SCROLLBAR;
constexpr TColor clBackground = clSystemColor | COLOR_BACKGROUND;
constexpr TColor clActiveCaption = clSystemColor | COLOR_ACTIVECAPTION;
constexpr TColor clInactiveCaption = clSystemColor | COLOR_INACTIVECAPTION;
constexpr TColor clMenu = clSystemColor | COLOR_MENU;
constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
constexpr TColor clWindowFrame = clSystemColor | COLOR_WINDOWFRAME;
constexpr TColor clMenuText = clSystemColor | COLOR_MENUTEXT;
constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
constexpr TColor clCaptionText = clSystemColor | COLOR_CAPTIONTEXT;
constexpr TColor clActiveBorder = clSystemColor | COLOR_ACTIVEBORDER;
constexpr TColor clInactiveBorder = clSystemColor | COLOR_INACTIVEBORDER;
constexpr TColor clAppWorkSpace = clSystemColor | COLOR_APPWORKSPACE;
constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
constexpr TColor clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT;
constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;
constexpr TColor clGrayText = clSystemColor | COLOR_GRAYTEXT;
constexpr TColor clBtnText = clSystemColor | COLOR_BTNTEXT;
constexpr TColor clInactiveCaptionText = clSystemColor | COLOR_INACTIVECAPTIONTEXT;
constexpr TColor clBtnHighlight = clSystemColor | COLOR_BTNHIGHLIGHT;
constexpr TColor cl3DDkShadow = clSystemColor | COLOR_3DDKSHADOW;
constexpr TColor cl3DLight = clSystemColor | COLOR_3DLIGHT;
constexpr TColor clInfoText = clSystemColor | COLOR_INFOTEXT;
constexpr TColor clInfoBk = clSystemColor | COLOR_INFOBK;

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clLtGray = 0xC0C0C0,
                 clDkGray = 0x808080, clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor RGB(int r, int g, int b) {
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(TColor c) { return c & 0xFF; }
constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }

// The platform colour of a system colour (its table entry) or of a plain colour.
TColor ColorToRGB(TColor color);
TColor GetSysColor(int index);
// "clRed", "clBtnFace" or "$00BBGGRR"; and back (names ignore case; "$" hex or decimal).
std::string ColorToString(TColor color);
TColor StringToColor(const std::string& text);  // EConvertError on bad text
bool ColorToIdent(TColor color, std::string& ident);
bool IdentToColor(const std::string& ident, TColor& color);
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

// System metrics, from one fixed table; the screen's size comes from the screen.
constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4,
              SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CXDLGFRAME = 7, SM_CYDLGFRAME = 8, SM_CXICON = 11,
              SM_CYICON = 12, SM_CXCURSOR = 13, SM_CYCURSOR = 14, SM_CYMENU = 15, SM_CXFULLSCREEN = 16,
              SM_CYFULLSCREEN = 17, SM_CXMIN = 28, SM_CYMIN = 29, SM_CXSIZE = 30, SM_CYSIZE = 31,
              SM_CXFRAME = 32, SM_CYFRAME = 33, SM_CXDOUBLECLK = 36, SM_CYDOUBLECLK = 37,
              SM_CXEDGE = 45, SM_CYEDGE = 46, SM_CXSMICON = 49, SM_CYSMICON = 50, SM_CYSMCAPTION = 51,
              SM_CXSMSIZE = 52, SM_CYSMSIZE = 53, SM_CXDRAG = 68, SM_CYDRAG = 69;
int GetSystemMetrics(int index);

// The window system's fonts (SPI_GETNONCLIENTMETRICS), as fixed as the metrics. A
// height of 0 or less is a character height in pixels, a positive one a cell height.
struct LOGFONT {
    int lfHeight = 0;
    int lfWeight = 400;
    bool lfItalic = false;
    std::string lfFaceName;
};
struct NONCLIENTMETRICS {
    LOGFONT lfCaptionFont;
    LOGFONT lfSmCaptionFont;
    LOGFONT lfMenuFont;
    LOGFONT lfStatusFont;
    LOGFONT lfMessageFont;
};
bool GetNonClientMetrics(NONCLIENTMETRICS& metrics);

// --- Drawing objects --------------------------------------------------------------

// Base of pen, brush and font: a change notice to whoever owns the object.
class TGraphicsObject : public TPersistent {
public:
    TNotifyEvent OnChange;

protected:
    void Changed();
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = unsigned;  // bits 1 << TFontStyle
enum TFontPitch { fpDefault, fpVariable, fpFixed };

class TFont : public TGraphicsObject {
public:
    TFont();
    const std::string& Name() const { return m_name; }
    void SetName(const std::string& name);
    // Height in pixels: negative is the character height, positive the cell height.
    int Height() const { return m_height; }
    void SetHeight(int height);
    // Size in points at 96 pixels per inch.
    int Size() const;
    void SetSize(int size);
    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    TFontStyles Style() const { return m_style; }
    void SetStyle(TFontStyles style);
    TFontPitch Pitch() const { return m_pitch; }
    void SetPitch(TFontPitch pitch);
    int Charset() const { return m_charset; }
    void SetCharset(int charset);
    // Angle of the text line in tenths of a degree, counter-clockwise (a rotated font).
    int Escapement() const { return m_escapement; }
    void SetEscapement(int escapement);

    // The toolkit font: the face mapped to an installed metric-compatible one.
    QFont ToQFont() const;
    // Raster faces of old count as not TrueType.
    bool IsTrueType() const;

    void Assign(const TPersistent* source) override;
    // Face, height (a positive one as a point size), bold (weight above 500) and italic
    // of a logical font; other styles cleared, default pitch.
    void AssignLogFont(const LOGFONT& font);

private:
    std::string m_name = "MS Sans Serif";
    int m_height = -11;
    TColor m_color = clWindowText;
    TFontStyles m_style = 0;
    TFontPitch m_pitch = fpDefault;
    int m_charset = 1;
    int m_escapement = 0;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
    pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
    pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};

class TPen : public TGraphicsObject {
public:
    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    int Width() const { return m_width; }
    void SetWidth(int width);
    TPenStyle Style() const { return m_style; }
    void SetStyle(TPenStyle style);
    TPenMode Mode() const { return m_mode; }
    void SetMode(TPenMode mode);
    void Assign(const TPersistent* source) override;

private:
    TColor m_color = clBlack;
    int m_width = 1;
    TPenStyle m_style = psSolid;
    TPenMode m_mode = pmCopy;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBitmap;

class TBrush : public TGraphicsObject {
public:
    TBrush();
    ~TBrush() override;
    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    TBrushStyle Style() const { return m_style; }
    void SetStyle(TBrushStyle style);
    // A pattern bitmap (copied; 8 by 8 is usual); nullptr clears it.
    TBitmap* Bitmap() const { return m_bitmap.get(); }
    void SetBitmap(const TBitmap* bitmap);
    void Assign(const TPersistent* source) override;

private:
    TColor m_color = clWhite;
    TBrushStyle m_style = bsSolid;
    std::unique_ptr<TBitmap> m_bitmap;
};

// --- Canvas -----------------------------------------------------------------------

// DrawText formats.
constexpr unsigned DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4,
                   DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40,
                   DT_NOCLIP = 0x100, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800,
                   DT_END_ELLIPSIS = 0x8000;
// DrawEdge edges and flags.
constexpr unsigned BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4,
                   BDR_SUNKENINNER = 0x8, EDGE_RAISED = 0x5, EDGE_SUNKEN = 0xA, EDGE_ETCHED = 0x6,
                   EDGE_BUMP = 0x9;
constexpr unsigned BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8, BF_RECT = 0xF,
                   BF_MIDDLE = 0x800, BF_SOFT = 0x1000, BF_ADJUST = 0x2000, BF_FLAT = 0x4000,
                   BF_MONO = 0x8000;
// DrawFrameControl.
constexpr unsigned DFC_CAPTION = 1, DFC_BUTTON = 4;
constexpr unsigned DFCS_CAPTIONCLOSE = 0x0, DFCS_CAPTIONMIN = 0x1, DFCS_CAPTIONMAX = 0x2,
                   DFCS_CAPTIONRESTORE = 0x3, DFCS_CAPTIONHELP = 0x4, DFCS_BUTTONPUSH = 0x10, DFCS_INACTIVE = 0x100,
                   DFCS_PUSHED = 0x200, DFCS_CHECKED = 0x400, DFCS_FLAT = 0x4000;
// Raster operations of BitBlt/CopyRect: the ternary code in bits 16-23 decides.
constexpr std::uint32_t SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6,
                        SRCINVERT = 0x00660046, SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008,
                        NOTSRCERASE = 0x001100A6, MERGECOPY = 0x00C000CA, MERGEPAINT = 0x00BB0226,
                        PATCOPY = 0x00F00021, PATPAINT = 0x00FB0A09, PATINVERT = 0x005A0049,
                        DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;
// SetBkMode.
constexpr int TRANSPARENT = 1, OPAQUE = 2;

class TCanvas;

// A drawing call as an observer of the canvas sees it, before the call draws: its name
// ("LineTo", "Rectangle", "TextOut", ...), its integer arguments in order (the points of
// Polyline and Polygon flattened, x then y) and its text. The pen, brush and font in
// force are the canvas's own at that moment.
struct TCanvasCall {
    const char* Name = "";
    std::vector<int> Args;
    std::string Text;
};

// Told of every drawing call made on a canvas from outside (the calls that the canvas
// makes for itself, such as a frame's four fills, are not told). Tests record the
// sequence of calls through it; without an observer a call costs one pointer test more.
class TCanvasObserver {
public:
    virtual ~TCanvasObserver() = default;
    virtual void CanvasCall(const TCanvas& canvas, const TCanvasCall& call) = 0;
};

struct TTextMetric {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    bool TrueType = true;
};

class TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // The surface drawn on, not owned; nullptr detaches. origin is where the canvas's
    // (0, 0) lies on the image; clip is in image coordinates (empty = the whole image).
    void Attach(QImage* image, TPoint origin = TPoint{}, const QRegion& clip = QRegion());
    QImage* Image() const { return m_image; }
    bool HandleAllocated() const { return m_image != nullptr; }

    TPen* Pen() const { return m_pen.get(); }
    TBrush* Brush() const { return m_brush.get(); }
    TFont* Font() const { return m_font.get(); }
    void SetFont(const TFont* font) { m_font->Assign(font); }
    TPoint PenPos() const { return m_penPos; }
    void SetPenPos(TPoint p) { m_penPos = p; }
    std::uint32_t CopyMode() const { return m_copyMode; }
    void SetCopyMode(std::uint32_t mode) { m_copyMode = mode; }

    // The device-context state the windowing API keeps beside the objects; the
    // canvas sets them from Font.Color and Brush (colour, style) whenever those change.
    void SetTextColor(TColor color) { m_textColor = color; }
    void SetBkColor(TColor color) { m_bkColor = color; }
    void SetBkMode(int mode) { m_bkMode = mode; }
    TColor TextColor() const { return m_textColor; }
    TColor BkColor() const { return m_bkColor; }
    int BkMode() const { return m_bkMode; }
    int TextCharacterExtra() const { return m_charExtra; }
    void SetTextCharacterExtra(int extra) { m_charExtra = extra; }

    // Clipping and origin, in logical coordinates.
    TRect ClipRect() const;
    void IntersectClipRect(const TRect& r);
    void ExcludeClipRect(const TRect& r);
    void SetClipRect(const TRect& r);  // replaces any clipping by r
    void ResetClip();
    TPoint ViewportOrg() const { return m_origin; }
    void SetViewportOrg(TPoint origin) { m_origin = origin; }
    void OffsetViewportOrg(int dx, int dy);
    // Saves and restores the state above (colours, modes, clip, origin, objects).
    int SaveDC();
    void RestoreDC(int saved);

    // The observer stays through Attach; nullptr removes it. Not owned.
    void SetObserver(TCanvasObserver* observer) { m_observer = observer; }
    TCanvasObserver* Observer() const { return m_observer; }

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Polyline(const std::vector<TPoint>& points);
    void Polygon(const std::vector<TPoint>& points);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
    void Ellipse(int x1, int y1, int x2, int y2);
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    void FillRect(const TRect& r);
    void FrameRect(const TRect& r);
    void DrawFocusRect(const TRect& r);
    // Fills the area of colour `color` around (x, y) (surface fill) with the brush.
    void FloodFill(int x, int y, TColor color);
    TColor Pixels(int x, int y) const;
    void SetPixels(int x, int y, TColor color);

    void TextOut(int x, int y, const std::string& text);
    void TextRect(const TRect& r, int x, int y, const std::string& text);
    // ETO_OPAQUE fills r with the background colour, ETO_CLIPPED clips to it.
    static constexpr unsigned ETO_OPAQUE = 2, ETO_CLIPPED = 4;
    void ExtTextOut(int x, int y, unsigned options, const TRect* r, const std::string& text);
    int TextWidth(const std::string& text) const;
    int TextHeight(const std::string& text) const;
    TSize TextExtent(const std::string& text) const;
    TTextMetric TextMetrics() const;
    // Returns the height of the text; with DT_CALCRECT only measures, into r.
    int DrawText(const std::string& text, TRect& r, unsigned format);
    void DrawEdge(TRect& r, unsigned edge, unsigned flags);
    void DrawFrameControl(const TRect& r, unsigned type, unsigned state);

    void Draw(int x, int y, const class TGraphic* graphic);
    void StretchDraw(const TRect& r, const class TGraphic* graphic);
    // Copies source's rectangle into dest with CopyMode (stretching when sizes differ).
    void CopyRect(const TRect& dest, const TCanvas* source, const TRect& sourceRect);
    void BitBlt(int x, int y, int width, int height, const TCanvas* source, int sx, int sy, std::uint32_t rop);
    void StretchBlt(const TRect& dest, const TCanvas* source, const TRect& sourceRect, std::uint32_t rop);
    // Copies source's rectangle, replacing its pixels of `color` by this canvas's brush.
    void BrushCopy(const TRect& dest, const TBitmap* source, const TRect& sourceRect, TColor color);

    // Whether the surface keeps only black and white (a monochrome bitmap's canvas).
    bool Monochrome() const { return m_monochrome; }
    void SetMonochrome(bool monochrome) { m_monochrome = monochrome; }

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

private:
    friend class TCanvasPainter;
    struct State;
    class TObservedCall;
    QRegion DeviceClip() const;
    bool BeginDraw();
    void Changed();
    std::uint32_t BrushPixel(int deviceX, int deviceY) const;
    void PlotPixel(int deviceX, int deviceY, std::uint32_t rgb, TPenMode mode);
    void ThinLine(TPoint from, TPoint to, bool drawLast);
    void StrokeWidePath(const class QPainterPath& path);
    void FillShape(const class QPainterPath& path, bool outline);
    // The device box of a shape drawn within the corners: one pixel in from the right and
    // bottom for the pen's line, one more when the shape has no outline.
    class QRectF ShapeBox(int x1, int y1, int x2, int y2, bool outlined) const;
    void ArcPath(int kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    std::uint32_t MapColor(TColor color) const;

    QImage* m_image = nullptr;
    QRegion m_baseClip;
    std::unique_ptr<QRegion> m_clip;  // logical clip in device coordinates, when set
    TPoint m_origin;
    TPoint m_attachOrigin;
    std::unique_ptr<TPen> m_pen;
    std::unique_ptr<TBrush> m_brush;
    std::unique_ptr<TFont> m_font;
    TPoint m_penPos;
    std::uint32_t m_copyMode = SRCCOPY;
    TColor m_textColor = clBlack;
    TColor m_bkColor = clWhite;
    int m_bkMode = OPAQUE;
    int m_charExtra = 0;
    bool m_monochrome = false;
    std::vector<State> m_saved;
    TCanvasObserver* m_observer = nullptr;
};

// Tells the observer of one call and holds it back until the call returns, so that the
// calls the canvas makes for itself are not told.
class TCanvas::TObservedCall {
public:
    TObservedCall(TCanvas* canvas, const char* name, std::initializer_list<int> args,
                  const std::string* text = nullptr)
        : m_canvas(canvas), m_observer(canvas->m_observer) {
        if (!m_observer) return;
        m_observer->CanvasCall(*canvas, TCanvasCall{name, args, text ? *text : std::string()});
        canvas->m_observer = nullptr;
    }
    TObservedCall(TCanvas* canvas, const char* name, const std::vector<TPoint>& points)
        : m_canvas(canvas), m_observer(canvas->m_observer) {
        if (!m_observer) return;
        TCanvasCall call{name, {}, {}};
        for (const TPoint& p : points) call.Args.insert(call.Args.end(), {p.X, p.Y});
        m_observer->CanvasCall(*canvas, call);
        canvas->m_observer = nullptr;
    }
    ~TObservedCall() {
        if (m_observer) m_canvas->m_observer = m_observer;
    }
    TObservedCall(const TObservedCall&) = delete;
    TObservedCall& operator=(const TObservedCall&) = delete;

private:
    TCanvas* m_canvas;
    TCanvasObserver* m_observer;
};

// --- Images -----------------------------------------------------------------------

class TGraphic : public TPersistent {
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const = 0;
    virtual void LoadFromFile(const std::string& path);
    virtual void SaveToFile(const std::string& path) const;
    // The file's bytes; EInvalidGraphic when they are not of this format.
    virtual void LoadFromBytes(const std::string& bytes) = 0;
    virtual std::string SaveToBytes() const = 0;
    // Paints onto a canvas's surface, stretched to r.
    virtual void Draw(TCanvas* canvas, const TRect& r) const = 0;
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool transparent);

    TNotifyEvent OnChange;

protected:
    void Changed();

private:
    bool m_transparent = false;
};

class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

enum TTransparentMode { tmAuto, tmFixed };

// A device-independent bitmap in memory (32 bits a pixel), or monochrome (black and
// white only); BMP files in and out.
class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    int Width() const override { return m_image.width(); }
    int Height() const override { return m_image.height(); }
    bool Empty() const override { return m_image.isNull(); }
    void SetWidth(int width) { SetSize(width, Height()); }
    void SetHeight(int height) { SetSize(Width(), height); }
    // Keeps the pixels that still fit; new ones are white.
    void SetSize(int width, int height);
    bool Monochrome() const { return m_monochrome; }
    void SetMonochrome(bool monochrome);
    TCanvas* Canvas();
    // tmAuto: the bottom-left pixel's colour; tmFixed: the colour set.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor color);
    TTransparentMode TransparentMode() const { return m_transparentMode; }
    void SetTransparentMode(TTransparentMode mode);

    void LoadFromBytes(const std::string& bytes) override;
    std::string SaveToBytes() const override;
    void Draw(TCanvas* canvas, const TRect& r) const override;
    void Assign(const TPersistent* source) override;

    const QImage& ToQImage() const { return m_image; }
    void SetQImage(const QImage& image);
    // Tells the owner that the pixels changed (drawing through Canvas does it itself).
    void Modified() { Changed(); }

private:
    QImage m_image;
    std::unique_ptr<TCanvas> m_canvas;
    bool m_monochrome = false;
    TColor m_transparentColor = clDefault;
    TTransparentMode m_transparentMode = tmAuto;
};

// An 8 × 8 pattern of Color1 in which the pixels whose column and row have the same
// parity are Color2: the checkered brush of a button held down. The caller owns it.
std::unique_ptr<TBitmap> MakeCheckerBitmap(TColor Color1, TColor Color2);

// An icon: one image with its transparency; ".ico" files in and out (the largest
// image of a file is taken).
class TIcon : public TGraphic {
public:
    int Width() const override { return m_image.width(); }
    int Height() const override { return m_image.height(); }
    bool Empty() const override { return m_image.isNull(); }
    void LoadFromBytes(const std::string& bytes) override;
    std::string SaveToBytes() const override;
    void Draw(TCanvas* canvas, const TRect& r) const override;
    void Assign(const TPersistent* source) override;
    const QImage& ToQImage() const { return m_image; }
    void SetQImage(const QImage& image);
    // The bitmap with its transparent colour left out.
    void AssignFromBitmap(const TBitmap* bitmap);

private:
    QImage m_image;  // ARGB
};

// The window system's own icons (LoadIcon with no instance), drawn for this project.
constexpr int IDI_APPLICATION = 32512;
void LoadSystemIcon(TIcon* icon, int id);

// A 32 x 32 cursor picture of a white hand outlined in black, drawn for this project:
// pointing up with its finger, or closed as a hand that grips. Returns the hot spot: the
// finger's tip, or the middle of the closed hand.
TPoint DrawHandCursor(TIcon* icon, bool closed);

// The program's icon resources: icons (".ico" bytes) that the program registers under a
// name at start-up, found as LoadIcon finds them. Registering a name again replaces it.
void RegisterIconResource(const std::string& name, const std::string& icoBytes);
// LoadIcon: with no instance (0) the window system's icon whose number the name gives
// ("#32512"); with any other the program's icon of that name, the case ignored. The icon
// is left empty when there is no such resource.
void LoadIconResource(TIcon* icon, std::uintptr_t instance, const std::string& name);

// Holds a bitmap or an icon, chosen by the file's extension (".bmp", ".ico").
class TPicture : public TPersistent {
public:
    TPicture();
    ~TPicture() override;
    TGraphic* Graphic() const { return m_graphic.get(); }
    void SetGraphic(const TGraphic* graphic);
    TBitmap* Bitmap();  // makes the picture a bitmap when it is not one
    TIcon* Icon();
    int Width() const { return m_graphic ? m_graphic->Width() : 0; }
    int Height() const { return m_graphic ? m_graphic->Height() : 0; }
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;
    // Stored forms keep the picture as its class name and bytes.
    std::string Data() const;
    void SetData(const std::string& data);
    void Assign(const TPersistent* source) override;

    TNotifyEvent OnChange;

private:
    void Take(std::unique_ptr<TGraphic> graphic);
    std::unique_ptr<TGraphic> m_graphic;
};

// Registers the graphics classes and the colour identifiers with the property registry.
void RegisterGraphicsClasses();
