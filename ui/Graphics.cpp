/*
 * Maps the class library's colours, fonts, pens, brushes and images onto Qt. TColor values convert
 * to and from identifiers, strings and QColor, with system colours resolved through a fixed table;
 * system metrics and non-client fonts are mostly fixed values. TFont, TPen and TBrush store
 * attributes and fire OnChange only on a real change, and TFont builds the QFont used for drawing.
 * TBitmap and TIcon each hold a QImage and load and save BMP or ICO bytes; TPicture owns one of
 * them and forwards its changes. RegisterGraphicsClasses publishes the properties and the TColor
 * identifiers to the type-info system.
 */
#include "ui/Graphics.h"

#include <QBuffer>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QScreen>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "ui/TypInfo.h"

// --- Colours ----------------------------------------------------------------------

namespace {

// The fixed system colour table (a classic grey desktop), indexed by COLOR_*.
constexpr TColor kSysColors[] = {
    RGB(212, 208, 200), RGB(58, 110, 165), RGB(10, 36, 106),   RGB(128, 128, 128),
    RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),      RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
    RGB(128, 128, 128), RGB(10, 36, 106),  RGB(255, 255, 255), RGB(212, 208, 200),
    RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),      RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),   RGB(212, 208, 200), RGB(0, 0, 0),
    RGB(255, 255, 225), RGB(181, 181, 181), RGB(0, 0, 128),    RGB(166, 202, 240),
    RGB(192, 192, 192)};

// Pairs a colour value with its identifier; both ColorToIdent and IdentToColor scan the table
// below linearly.
struct ColorName {
    TColor color;
    const char* name;
};

constexpr ColorName kColorNames[] = {
    {clBlack, "clBlack"},       {clMaroon, "clMaroon"},   {clGreen, "clGreen"},
    {clOlive, "clOlive"},       {clNavy, "clNavy"},       {clPurple, "clPurple"},
    {clTeal, "clTeal"},         {clGray, "clGray"},       {clSilver, "clSilver"},
    {clRed, "clRed"},           {clLime, "clLime"},       {clYellow, "clYellow"},
    {clBlue, "clBlue"},         {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"},
    {clWhite, "clWhite"},       {clNone, "clNone"},       {clDefault, "clDefault"},
    {clScrollBar, "clScrollBar"}, {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"}, {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"}, {clWindow, "clWindow"}, {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"}, {clWindowText, "clWindowText"}, {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"}, {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"}, {clBtnFace, "clBtnFace"}, {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"}, {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"}, {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"}, {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"}};

}  // namespace

// An index outside the table yields clBlack rather than reading past the end.
TColor GetSysColor(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kSysColors))) return clBlack;
    return kSysColors[index];
}

TColor ColorToRGB(TColor color) {
    // A colour with all the clSystemColor bits set carries a system colour index in its low byte,
    // which is looked up in the table. Any other colour has its top byte masked off and is
    // returned as plain RGB.
    if ((color & clSystemColor) == clSystemColor) return GetSysColor(color & 0xFF);
    return color & 0x00FFFFFF;
}

// Compares values exactly and takes the first match; on no match ident is left untouched and false
// is returned.
bool ColorToIdent(TColor color, std::string& ident) {
    for (const ColorName& entry : kColorNames)
        if (entry.color == color) {
            ident = entry.name;
            return true;
        }
    return false;
}

bool IdentToColor(const std::string& ident, TColor& color) {
    // Both sides are upper-cased, so "clred" and "CLRED" both find clRed.
    std::string wanted = UpperCase(ident);
    for (const ColorName& entry : kColorNames)
        if (UpperCase(entry.name) == wanted) {
            color = entry.color;
            return true;
        }
    return false;
}

std::string ColorToString(TColor color) {
    std::string ident;
    if (ColorToIdent(color, ident)) return ident;
    // A colour without a name is written as "$" and eight hex digits: RGB(1, 2, 3) gives
    // "$00030201".
    return Format("$%.8X", static_cast<unsigned>(color));
}

TColor StringToColor(const std::string& text) {
    // Surrounding spaces are trimmed and identifiers are tried first. The error message quotes the
    // untrimmed text.
    std::string t = Trim(text);
    TColor color;
    if (IdentToColor(t, color)) return color;
    if (!TryStrToInt(t, color)) throw EConvertError("'" + text + "' is not a valid colour");
    return color;
}

QColor ToQColor(TColor color) {
    // System colours are resolved first, so QColor always receives a real RGB value.
    TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor FromQColor(const QColor& color) {
    // The alpha channel of the QColor is dropped.
    return RGB(color.red(), color.green(), color.blue());
}

int GetSystemMetrics(int index) {
    QScreen* screen = QGuiApplication::primaryScreen();
    switch (index) {
    // Screen sizes come from the primary screen, with 1024 x 768 used when there is none.
    case SM_CXSCREEN: case SM_CXFULLSCREEN: return screen ? screen->geometry().width() : 1024;
    case SM_CYSCREEN: return screen ? screen->geometry().height() : 768;
    // The full-screen height is the screen height less the 19-pixel caption height returned for
    // SM_CYCAPTION.
    case SM_CYFULLSCREEN: return (screen ? screen->geometry().height() : 768) - 19;
    case SM_CXVSCROLL: case SM_CYHSCROLL: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CYSMCAPTION: return 15;
    case SM_CXSMSIZE: case SM_CYSMSIZE: return 12;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG: case SM_CYDRAG: return 4;
    // An unknown index reports 0.
    default: return 0;
    }
}

bool GetNonClientMetrics(NONCLIENTMETRICS& metrics) {
    // Builds a font of the fixed face with the given height and weight; only these three fields
    // are assigned.
    auto font = [](int height, int weight) {
        LOGFONT f;
        f.lfHeight = height;
        f.lfWeight = weight;
        f.lfFaceName = "MS Sans Serif";
        return f;
    };
    // Captions use weight 700, the bold threshold that AssignLogFont tests with weight > 500, and
    // every font is 11 pixels high; the function never fails.
    metrics.lfCaptionFont = font(-11, 700);
    metrics.lfSmCaptionFont = font(-11, 700);
    metrics.lfMenuFont = font(-11, 400);
    metrics.lfStatusFont = font(-11, 400);
    metrics.lfMessageFont = font(-11, 400);
    return true;
}

// --- Drawing objects --------------------------------------------------------------

void TGraphicsObject::Changed() {
    // All the setters below call this only after a value has actually changed.
    if (OnChange) OnChange(this);
}

TFont::TFont() = default;

void TFont::SetName(const std::string& name) {
    // An empty name is ignored, so a font always keeps some face name.
    if (name == m_name || name.empty()) return;
    m_name = name;
    Changed();
}

void TFont::SetHeight(int height) {
    if (height == m_height) return;
    m_height = height;
    Changed();
}

int TFont::Size() const {
    // Converts the pixel height to points at 96 pixels per inch: height -16 gives Size 12.
    return -MulDiv(m_height, 72, 96);
}

void TFont::SetSize(int size) {
    // Size 12 becomes Height -16, the negative form meaning a character height in pixels.
    SetHeight(-MulDiv(size, 96, 72));
}

void TFont::SetColor(TColor color) {
    if (color == m_color) return;
    m_color = color;
    Changed();
}

void TFont::SetStyle(TFontStyles style) {
    if (style == m_style) return;
    m_style = style;
    Changed();
}

void TFont::SetPitch(TFontPitch pitch) {
    if (pitch == m_pitch) return;
    m_pitch = pitch;
    Changed();
}

void TFont::SetCharset(int charset) {
    if (charset == m_charset) return;
    m_charset = charset;
    Changed();
}

void TFont::SetEscapement(int escapement) {
    if (escapement == m_escapement) return;
    m_escapement = escapement;
    Changed();
}

namespace {

// Faces of the system's windows mapped to installed metric-compatible faces.
std::string MappedFace(const std::string& name, TFontPitch pitch) {
    // Compared case-insensitively. Known system faces map to a Liberation face, an unknown
    // fixed-pitch face falls back to Liberation Mono, and any other name passes through unchanged.
    std::string upper = UpperCase(name);
    if (upper == "ARIAL" || upper == "MS SANS SERIF" || upper == "MS SHELL DLG" || upper == "TAHOMA" ||
        upper == "VERDANA" || upper == "SYSTEM" || upper == "SMALL FONTS")
        return "Liberation Sans";
    if (upper == "COURIER NEW" || upper == "COURIER" || upper == "FIXEDSYS" || upper == "TERMINAL" ||
        upper == "LUCIDA CONSOLE")
        return "Liberation Mono";
    if (upper == "TIMES NEW ROMAN" || upper == "MS SERIF" || upper == "TIMES") return "Liberation Serif";
    if (pitch == fpFixed) return "Liberation Mono";
    return name;
}

}  // namespace

QFont TFont::ToQFont() const {
    QFont font(QString::fromStdString(MappedFace(m_name, m_pitch)));
    // Text is drawn without antialiasing and with full hinting.
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    // The style is a bit set indexed by the fs* enumerators, so each flag tests bit 1 <<
    // enumerator.
    font.setBold(m_style & (1u << fsBold));
    font.setItalic(m_style & (1u << fsItalic));
    font.setUnderline(m_style & (1u << fsUnderline));
    font.setStrikeOut(m_style & (1u << fsStrikeOut));
    if (m_height < 0) {
        // A negative height is the character height in pixels and is used directly.
        font.setPixelSize(-m_height);
    } else if (m_height > 0) {
        // A cell height includes the internal leading: scale by the face's em share.
        font.setPixelSize(100);
        QFontMetrics metrics(font);
        int cell = metrics.ascent() + metrics.descent();
        font.setPixelSize(std::max(1, m_height * 100 / std::max(1, cell)));
    } else {
        // A zero height falls back to 11 pixels.
        font.setPixelSize(11);
    }
    return font;
}

void TFont::AssignLogFont(const LOGFONT& font) {
    // Only the face, height, italic and bold flags are taken. Colour, charset and escapement keep
    // their values, underline and strike-out are cleared, and a single Changed covers all the
    // fields.
    m_name = font.lfFaceName;
    // A positive height is taken as a point size.
    if (font.lfHeight <= 0) m_height = font.lfHeight;
    else m_height = -MulDiv(font.lfHeight, 96, 72);
    m_style = 0;
    if (font.lfItalic) m_style |= 1u << fsItalic;
    // Any weight above 500 counts as bold.
    if (font.lfWeight > 500) m_style |= 1u << fsBold;
    m_pitch = fpDefault;
    Changed();
}

bool TFont::IsTrueType() const {
    // Faces in this list are reported as not TrueType; any other name, including an unknown one,
    // counts as TrueType.
    std::string upper = UpperCase(m_name);
    return !(upper == "MS SANS SERIF" || upper == "MS SERIF" || upper == "COURIER" || upper == "SYSTEM" ||
             upper == "FIXEDSYS" || upper == "TERMINAL" || upper == "SMALL FONTS");
}

void TFont::Assign(const TPersistent* source) {
    // Copies every field directly and fires one Changed, instead of one notification per setter.
    // Any other source goes to the base class.
    if (auto* font = dynamic_cast<const TFont*>(source)) {
        m_name = font->m_name;
        m_height = font->m_height;
        m_color = font->m_color;
        m_style = font->m_style;
        m_pitch = font->m_pitch;
        m_charset = font->m_charset;
        m_escapement = font->m_escapement;
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

void TPen::SetColor(TColor color) {
    if (color == m_color) return;
    m_color = color;
    Changed();
}

void TPen::SetWidth(int width) {
    // A negative width is ignored.
    if (width == m_width || width < 0) return;
    m_width = width;
    Changed();
}

void TPen::SetStyle(TPenStyle style) {
    if (style == m_style) return;
    m_style = style;
    Changed();
}

void TPen::SetMode(TPenMode mode) {
    if (mode == m_mode) return;
    m_mode = mode;
    Changed();
}

void TPen::Assign(const TPersistent* source) {
    if (auto* pen = dynamic_cast<const TPen*>(source)) {
        m_color = pen->m_color;
        m_width = pen->m_width;
        m_style = pen->m_style;
        m_mode = pen->m_mode;
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

TBrush::TBrush() = default;
TBrush::~TBrush() = default;

void TBrush::SetColor(TColor color) {
    // On a clear brush even the same colour passes, because setting a colour switches the style
    // back to solid and must notify.
    if (color == m_color && m_style != bsClear) return;
    m_color = color;
    if (m_style == bsClear) m_style = bsSolid;  // a colour makes a clear brush solid again
    Changed();
}

void TBrush::SetStyle(TBrushStyle style) {
    if (style == m_style) return;
    m_style = style;
    Changed();
}

void TBrush::SetBitmap(const TBitmap* bitmap) {
    // The brush keeps its own copy of the bitmap, so the caller's bitmap may be destroyed
    // afterwards; null removes the pattern.
    if (bitmap) {
        m_bitmap = std::make_unique<TBitmap>();
        m_bitmap->Assign(bitmap);
    } else {
        m_bitmap.reset();
    }
    Changed();
}

void TBrush::Assign(const TPersistent* source) {
    if (auto* brush = dynamic_cast<const TBrush*>(source)) {
        m_color = brush->m_color;
        m_style = brush->m_style;
        // The source's bitmap is deep-copied, so the two brushes never share one.
        if (brush->m_bitmap) {
            m_bitmap = std::make_unique<TBitmap>();
            m_bitmap->Assign(brush->m_bitmap.get());
        } else {
            m_bitmap.reset();
        }
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

// --- Images -----------------------------------------------------------------------

namespace {

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The whole file is read as binary; a file that cannot be opened throws EInvalidGraphic.
    if (!in) throw EInvalidGraphic("Cannot open file \"" + path + "\"");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    // Any existing file is truncated. Failing to open it or to write every byte throws.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw EInvalidGraphic("Cannot create file \"" + path + "\"");
}

// Decodes from memory in the given format; undecodable bytes yield a null QImage, which the
// callers check.
QImage DecodeImage(const std::string& bytes, const char* format) {
    QByteArray data(bytes.data(), static_cast<int>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    return reader.read();
}

std::string EncodeImage(const QImage& image, const char* format) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A failed encode throws with Qt's own error text.
    if (!writer.write(image)) throw EInvalidGraphic("Cannot write the image: " + writer.errorString().toStdString());
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
    // Compares case-insensitively: "PHOTO.BMP" ends with ".bmp".
    return text.size() >= suffix.size() && UpperCase(text.substr(text.size() - suffix.size())) == UpperCase(suffix);
}

}  // namespace

void TGraphic::LoadFromFile(const std::string& path) {
    // Reads the whole file and then hands the bytes to the subclass's decoder.
    LoadFromBytes(ReadFileBytes(path));
}

void TGraphic::SaveToFile(const std::string& path) const {
    WriteFileBytes(path, SaveToBytes());
}

void TGraphic::SetTransparent(bool transparent) {
    if (transparent == m_transparent) return;
    m_transparent = transparent;
    Changed();
}

void TGraphic::Changed() {
    if (OnChange) OnChange(this);
}

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int width, int height) {
    // Negative sizes are clamped to zero, and a zero width or height leaves a null image.
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == Width() && height == Height()) return;
    QImage resized;
    if (width > 0 && height > 0) {
        // The new image starts white and the old content is copied in at the top left. Going from
        // 8x8 to 16x4 keeps the top four rows and leaves the right half white.
        resized = QImage(width, height, QImage::Format_RGB32);
        resized.fill(Qt::white);
        if (!m_image.isNull()) {
            QPainter painter(&resized);
            painter.drawImage(0, 0, m_image);
        }
    }
    m_image = resized;
    // The canvas is re-attached because m_image now refers to a different image.
    if (m_canvas) m_canvas->Attach(m_image.isNull() ? nullptr : &m_image);
    Changed();
}

void TBitmap::SetMonochrome(bool monochrome) {
    if (monochrome == m_monochrome) return;
    m_monochrome = monochrome;
    // Only switching on alters pixels; switching off later does not restore the lost colours.
    if (monochrome && !m_image.isNull()) {
        // Pixels brighter than mid-grey turn white, the rest black, as a depth change does.
        for (int y = 0; y < m_image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(y));
            for (int x = 0; x < m_image.width(); ++x)
                line[x] = qGray(line[x]) >= 128 ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
    if (m_canvas) m_canvas->SetMonochrome(monochrome);
    Changed();
}

TCanvas* TBitmap::Canvas() {
    // The canvas is created on first request with the bitmap's monochrome flag. Its changes are
    // reported as the bitmap's own, and it is attached only when an image exists.
    if (!m_canvas) {
        m_canvas = std::make_unique<TCanvas>();
        m_canvas->SetMonochrome(m_monochrome);
        m_canvas->OnChange = [this](TObject*) { Changed(); };
        if (!m_image.isNull()) m_canvas->Attach(&m_image);
    }
    return m_canvas.get();
}

TColor TBitmap::TransparentColor() const {
    // An explicit colour in fixed mode wins. Otherwise the colour comes from the image's
    // bottom-left pixel, or is clDefault when there is no image.
    if (m_transparentMode == tmFixed && m_transparentColor != clDefault) return m_transparentColor;
    if (m_image.isNull()) return clDefault;
    // The bottom-left pixel, flagged as the class library flags a computed colour.
    return FromQColor(m_image.pixelColor(0, m_image.height() - 1)) | 0x02000000;
}

void TBitmap::SetTransparentColor(TColor color) {
    if (color == m_transparentColor) return;
    m_transparentColor = color;
    // clDefault switches to automatic mode; any other colour switches to fixed.
    m_transparentMode = color == clDefault ? tmAuto : tmFixed;
    Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode mode) {
    if (mode == m_transparentMode) return;
    // Fixing the mode freezes the current colour, which may be the computed bottom-left pixel,
    // with the flag bits above RGB stripped.
    if (mode == tmAuto) SetTransparentColor(clDefault);
    else SetTransparentColor(TransparentColor() & 0xFFFFFF);
}

void TBitmap::SetQImage(const QImage& image) {
    // Every image is stored as 32-bit RGB, so any alpha in the source is not kept.
    m_image = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
    if (m_canvas) m_canvas->Attach(m_image.isNull() ? nullptr : &m_image);
    Changed();
}

void TBitmap::LoadFromBytes(const std::string& bytes) {
    // Only BMP data is accepted; anything else throws.
    QImage image = DecodeImage(bytes, "bmp");
    if (image.isNull()) throw EInvalidGraphic("Bitmap image is not valid");
    // The 1-bit depth is read before SetQImage converts the image to 32 bits. m_monochrome is
    // cleared first so that SetMonochrome(true) is not an early no-op and really thresholds the
    // pixels.
    bool mono = image.depth() == 1;
    m_monochrome = false;
    SetQImage(image);
    if (mono) SetMonochrome(true);
}

std::string TBitmap::SaveToBytes() const {
    if (m_image.isNull()) throw EInvalidGraphic("Cannot save an empty bitmap");
    // A monochrome bitmap is saved at 1 bit per pixel, any other bitmap as 24-bit RGB.
    if (m_monochrome) return EncodeImage(m_image.convertToFormat(QImage::Format_Mono), "bmp");
    return EncodeImage(m_image.convertToFormat(QImage::Format_RGB888), "bmp");
}

void TBitmap::Draw(TCanvas* canvas, const TRect& r) const {
    if (m_image.isNull()) return;
    // Canvas() creates the canvas lazily and is not const, hence the const_cast for the blit
    // source.
    TBitmap* self = const_cast<TBitmap*>(this);
    if (Transparent()) {
        // A transparent bitmap goes through BrushCopy with its key colour, stripped of the flag
        // bits above RGB.
        canvas->BrushCopy(r, this, Rect(0, 0, Width(), Height()), TransparentColor() & 0xFFFFFF);
        return;
    }
    canvas->StretchBlt(r, self->Canvas(), Rect(0, 0, Width(), Height()), canvas->CopyMode());
}

void TBitmap::Assign(const TPersistent* source) {
    if (auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
        // Fields are copied first so that the single Changed fired by SetQImage reports the
        // finished state.
        m_monochrome = bitmap->m_monochrome;
        m_transparentColor = bitmap->m_transparentColor;
        m_transparentMode = bitmap->m_transparentMode;
        SetTransparent(bitmap->Transparent());
        if (m_canvas) m_canvas->SetMonochrome(m_monochrome);
        SetQImage(bitmap->m_image);
        return;
    }
    if (auto* icon = dynamic_cast<const TIcon*>(source)) {
        // An icon is flattened onto clBtnFace, because a bitmap stores no alpha.
        QImage image(icon->Width(), icon->Height(), QImage::Format_RGB32);
        image.fill(ToQColor(clBtnFace));
        QPainter painter(&image);
        painter.drawImage(0, 0, icon->ToQImage());
        painter.end();
        SetQImage(image);
        return;
    }
    if (!source) {
        SetQImage(QImage());
        return;
    }
    TGraphic::Assign(source);
}

// Draws an 8x8 check pattern: row y starts at column y % 2, so every pixel whose x + y is even
// gets Color2 and the rest keep Color1.
std::unique_ptr<TBitmap> MakeCheckerBitmap(TColor Color1, TColor Color2) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(8, 8);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush()->SetColor(Color1);
    canvas->FillRect(Rect(0, 0, 8, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = y % 2; x < 8; x += 2) canvas->SetPixels(x, y, Color2);
    return bitmap;
}

void TIcon::LoadFromBytes(const std::string& bytes) {
    QByteArray data(bytes.data(), static_cast<int>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    QImage best;
    // A file may hold several sizes; the largest is kept.
    for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
        if (i > 0 && !reader.jumpToImage(i)) break;
        QImage image = reader.read();
        if (!image.isNull() && (best.isNull() || image.width() > best.width())) best = image;
    }
    if (best.isNull()) throw EInvalidGraphic("Icon image is not valid");
    SetQImage(best);
}

std::string TIcon::SaveToBytes() const {
    if (m_image.isNull()) throw EInvalidGraphic("Cannot save an empty icon");
    // The ARGB image is encoded as ICO unchanged.
    return EncodeImage(m_image, "ico");
}

void TIcon::SetQImage(const QImage& image) {
    // Icons keep 32-bit ARGB so that transparency survives, unlike bitmaps.
    m_image = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
    Changed();
}

void TIcon::AssignFromBitmap(const TBitmap* bitmap) {
    QImage image = bitmap->ToQImage().convertToFormat(QImage::Format_ARGB32);
    // Pixels matching the bitmap's transparent colour in RGB, ignoring alpha, are set to 0, which
    // is fully transparent.
    QRgb key = ToQColor(bitmap->TransparentColor() & 0xFFFFFF).rgb() & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
    SetQImage(image);
}

void TIcon::Draw(TCanvas* canvas, const TRect& r) const {
    // Nothing is drawn when the canvas has no image to paint on.
    if (m_image.isNull() || !canvas->Image()) return;
    // Icons keep their own transparency: drawn over the surface, not blitted.
    QPainter painter(canvas->Image());
    TPoint org = canvas->ViewportOrg();
    TRect clip = canvas->ClipRect();
    // The clip and the target are both shifted by the viewport origin so that they land in the
    // image's own coordinates.
    OffsetRect(clip, org.X, org.Y);
    painter.setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()));
    painter.drawImage(QRect(r.Left + org.X, r.Top + org.Y, r.Width(), r.Height()), m_image);
}

void TIcon::Assign(const TPersistent* source) {
    if (auto* icon = dynamic_cast<const TIcon*>(source)) {
        SetQImage(icon->m_image);
        return;
    }
    if (!source) {
        SetQImage(QImage());
        return;
    }
    TGraphic::Assign(source);
}

namespace {

constexpr int kCursorSize = 32;

// A hand outline: the pointing finger up from (x, 2); Closed folds the finger into the
// palm, as a hand that grips.
std::vector<TPoint> HandOutline(bool closed) {
    // The closed hand lowers the fingertip from y 1 to y 10.
    const int fingerTop = closed ? 10 : 1;
    return {{10, fingerTop}, {13, fingerTop}, {13, 12}, {16, 11}, {19, 12}, {22, 13}, {25, 15},
            {25, 24}, {22, 29}, {12, 29}, {5, 20}, {5, 16}, {8, 17}, {10, 19}};
}

}  // namespace

TPoint DrawHandCursor(TIcon* icon, bool closed) {
    constexpr TColor kTransparent = clFuchsia;
    // The hand is drawn on a 32 x 32 bitmap filled with fuchsia; fuchsia is then made the fixed
    // transparent colour, so AssignFromBitmap clears the background.
    TBitmap picture;
    picture.SetSize(kCursorSize, kCursorSize);
    TCanvas* canvas = picture.Canvas();
    canvas->Brush()->SetColor(kTransparent);
    canvas->FillRect(Rect(0, 0, kCursorSize, kCursorSize));
    canvas->Brush()->SetColor(clWhite);
    canvas->Pen()->SetColor(clBlack);
    canvas->Polygon(HandOutline(closed));
    // The knuckles between the fingers.
    for (int x : {16, 19, 22}) {
        canvas->MoveTo(x, 12);
        canvas->LineTo(x, 18);
    }
    picture.SetTransparentMode(tmFixed);
    picture.SetTransparentColor(kTransparent);
    icon->AssignFromBitmap(&picture);
    // Returns the hotspot: the fingertip at (11, 1) for the open hand, the palm at (15, 15) for
    // the closed one.
    return closed ? Point(15, 15) : Point(11, 1);
}

void LoadSystemIcon(TIcon* icon, int id) {
    // Only IDI_APPLICATION has a picture; every other id gives an empty icon.
    if (id != IDI_APPLICATION) {
        icon->SetQImage(QImage());
        return;
    }
    // A blank program window: a frame with a blue title bar on a white client area.
    QImage image(32, 32, QImage::Format_ARGB32);
    // The pixels outside the window frame stay fully transparent.
    image.fill(0);
    QPainter painter(&image);
    painter.fillRect(2, 4, 28, 24, QColor(0, 0, 0));
    painter.fillRect(3, 5, 26, 22, QColor(255, 255, 255));
    painter.fillRect(3, 5, 26, 5, QColor(0, 0, 128));
    painter.fillRect(24, 6, 4, 3, QColor(192, 192, 192));
    painter.end();
    icon->SetQImage(image);
}

namespace {

std::map<std::string, std::string>& IconResources() {
    // A function-local static, so the map exists from its first use; its keys are upper-cased
    // names.
    static std::map<std::string, std::string> resources;
    return resources;
}

}  // namespace

void RegisterIconResource(const std::string& name, const std::string& icoBytes) {
    // Names are case-insensitive, and registering a name again replaces the bytes.
    IconResources()[UpperCase(name)] = icoBytes;
}

void LoadIconResource(TIcon* icon, std::uintptr_t instance, const std::string& name) {
    if (instance == 0) {
        int id = 0;
        // With instance 0 a name such as "#32512" is read as a numeric id; any other name passes
        // id 0.
        LoadSystemIcon(icon, name.size() > 1 && name[0] == '#' && TryStrToInt(name.substr(1), id) ? id : 0);
        return;
    }
    auto found = IconResources().find(UpperCase(name));
    // An unregistered name leaves the icon empty instead of throwing.
    if (found == IconResources().end()) icon->SetQImage(QImage());
    else icon->LoadFromBytes(found->second);
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Take(std::unique_ptr<TGraphic> graphic) {
    m_graphic = std::move(graphic);
    // The picture owns the graphic and reports the graphic's changes as its own; it notifies once
    // even when the graphic is null.
    if (m_graphic) m_graphic->OnChange = [this](TObject*) {
            if (OnChange) OnChange(this);
        };
    if (OnChange) OnChange(this);
}

void TPicture::SetGraphic(const TGraphic* graphic) {
    if (!graphic) {
        Take(nullptr);
        return;
    }
    std::unique_ptr<TGraphic> copy;
    // An icon is copied as a TIcon; every other graphic is copied into a new TBitmap through
    // Assign.
    if (dynamic_cast<const TIcon*>(graphic)) copy = std::make_unique<TIcon>();
    else copy = std::make_unique<TBitmap>();
    copy->Assign(graphic);
    Take(std::move(copy));
}

TBitmap* TPicture::Bitmap() {
    // Any current graphic that is not a bitmap, an icon included, is discarded and replaced by an
    // empty bitmap.
    if (!dynamic_cast<TBitmap*>(m_graphic.get())) Take(std::make_unique<TBitmap>());
    return static_cast<TBitmap*>(m_graphic.get());
}

TIcon* TPicture::Icon() {
    if (!dynamic_cast<TIcon*>(m_graphic.get())) Take(std::make_unique<TIcon>());
    return static_cast<TIcon*>(m_graphic.get());
}

void TPicture::LoadFromFile(const std::string& path) {
    std::unique_ptr<TGraphic> graphic;
    // The type is chosen by extension, case-insensitively, and the graphic is loaded before Take,
    // so a failing load leaves the current graphic in place.
    if (EndsWithNoCase(path, ".ico")) graphic = std::make_unique<TIcon>();
    else if (EndsWithNoCase(path, ".bmp")) graphic = std::make_unique<TBitmap>();
    else throw EInvalidGraphic("Unknown picture file extension (" + path + ")");
    graphic->LoadFromFile(path);
    Take(std::move(graphic));
}

void TPicture::SaveToFile(const std::string& path) const {
    // An empty picture writes nothing.
    if (m_graphic) m_graphic->SaveToFile(path);
}

std::string TPicture::Data() const {
    if (!m_graphic || m_graphic->Empty()) return std::string();
    std::string name = dynamic_cast<const TIcon*>(m_graphic.get()) ? "TIcon" : "TBitmap";
    // The layout is one length byte, the class name, then the saved bytes: a bitmap starts with
    // byte 7 and "TBitmap". An empty picture gives an empty string.
    return std::string(1, static_cast<char>(name.size())) + name + m_graphic->SaveToBytes();
}

void TPicture::SetData(const std::string& data) {
    if (data.empty()) {
        Take(nullptr);
        return;
    }
    // The length byte is read unsigned, and the length is checked before the name is cut out.
    std::size_t length = static_cast<unsigned char>(data[0]);
    if (data.size() < 1 + length) throw EInvalidGraphic("Picture data is not valid");
    std::string name = data.substr(1, length);
    std::unique_ptr<TGraphic> graphic;
    if (name == "TIcon") graphic = std::make_unique<TIcon>();
    else if (name == "TBitmap") graphic = std::make_unique<TBitmap>();
    else throw EInvalidGraphic("Unknown picture class " + name);
    // The graphic is loaded before Take, so bad data throws and leaves the current graphic in
    // place.
    graphic->LoadFromBytes(data.substr(1 + length));
    Take(std::move(graphic));
}

void TPicture::Assign(const TPersistent* source) {
    if (auto* picture = dynamic_cast<const TPicture*>(source)) {
        // Copies the other picture's graphic, or clears this picture when the other one is empty.
        SetGraphic(picture->m_graphic.get());
        return;
    }
    if (auto* graphic = dynamic_cast<const TGraphic*>(source)) {
        SetGraphic(graphic);
        return;
    }
    if (!source) {
        SetGraphic(nullptr);
        return;
    }
    TPersistent::Assign(source);
}

// --- Registration -----------------------------------------------------------------

void RegisterGraphicsClasses() {
    RegisterIntegerIdents(
        "TColor",
        [](long long v, std::string& ident) {
            // Any value converts, to a name or hex, so this direction always succeeds.
            ident = ColorToString(static_cast<TColor>(v));  // a name, or "$00BBGGRR"
            return true;
        },
        [](const std::string& ident, long long& v) {
            TColor color;
            // Only colour names are accepted in this direction; hex text is left to the caller.
            if (!IdentToColor(ident, color)) return false;
            v = color;
            return true;
        });
    TClassRegistrar<TGraphicsObject>("TGraphicsObject", "TPersistent");
    TClassRegistrar<TFont>("TFont", "TGraphicsObject")
        .Integer("Charset", &TFont::Charset, &TFont::SetCharset, "TFontCharset")
        .Color("Color", &TFont::Color, &TFont::SetColor)
        .Integer("Height", &TFont::Height, &TFont::SetHeight)
        .String("Name", &TFont::Name, &TFont::SetName)
        .Enum("Pitch", "TFontPitch", {"fpDefault", "fpVariable", "fpFixed"}, &TFont::Pitch, &TFont::SetPitch)
        .Integer("Size", &TFont::Size, &TFont::SetSize)
        .Set("Style", "TFontStyles", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}, &TFont::Style,
             &TFont::SetStyle);
    TClassRegistrar<TPen>("TPen", "TGraphicsObject")
        .Color("Color", &TPen::Color, &TPen::SetColor)
        .Enum("Mode", "TPenMode",
              {"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy", "pmMergePenNot", "pmMaskPenNot",
               "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge", "pmMask", "pmNotMask", "pmXor",
               "pmNotXor"},
              &TPen::Mode, &TPen::SetMode)
        .Enum("Style", "TPenStyle",
              {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"},
              &TPen::Style, &TPen::SetStyle)
        .Integer("Width", &TPen::Width, &TPen::SetWidth);
    TClassRegistrar<TBrush>("TBrush", "TGraphicsObject")
        .Color("Color", &TBrush::Color, &TBrush::SetColor)
        .Enum("Style", "TBrushStyle",
              {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal", "bsCross",
               "bsDiagCross"},
              &TBrush::Style, &TBrush::SetStyle);
    // The picture streams through Data, which carries the class name and the image bytes.
    TClassRegistrar<TPicture>("TPicture", "TPersistent").Binary("Data", &TPicture::Data, &TPicture::SetData);
    TClassRegistrar<TGraphic>("TGraphic", "TPersistent");
    TClassRegistrar<TBitmap>("TBitmap", "TGraphic")
        .Binary("Data", &TBitmap::SaveToBytes, &TBitmap::LoadFromBytes);
    TClassRegistrar<TIcon>("TIcon", "TGraphic").Binary("Data", &TIcon::SaveToBytes, &TIcon::LoadFromBytes);
}
