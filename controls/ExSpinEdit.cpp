#include "controls/ExSpinEdit.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>

#include "controls/ButtonEdit.h"
#include "controls/ExUtils.h"
#include "platform/Messages.h"
#include "ui/Forms.h"
#include "ui/TypInfo.h"

namespace {

// The decimal separator that the C library's number conversions use.
char DecimalSeparator() {
    const char* point = std::localeconv()->decimal_point;
    return point && *point ? *point : '.';
}

// The whole text as a number of the given type; false when it is not one (or does not
// fit the type).
bool TextToNumber(const std::string& text, TValueType type, double& value) {
    const std::string trimmed = Trim(text);
    if (type == vtInteger) {
        long long number = 0;
        if (!TryStrToInt64(trimmed, number)) return false;
        value = static_cast<double>(number);
        return true;
    }
    if (trimmed.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(trimmed.c_str(), &end);
    return *end == '\0' && errno != ERANGE;
}

// Fixed notation with Decimals digits after the separator, but no more than 15
// significant digits in all: the digits past them are noise of the binary value.
std::string FixedText(double Value, int Decimals) {
    constexpr int kSignificantDigits = 15;
    const int whole = Value == 0 ? 1 : std::max(1, static_cast<int>(std::floor(std::log10(std::fabs(Value)))) + 1);
    if (whole > kSignificantDigits) {
        // The first 15 digits of the number, then zeros up to its separator.
        const std::string scientific = Format("%.*e", kSignificantDigits - 1, Value);
        const std::size_t e = scientific.find('e');
        std::string digits;
        for (char c : scientific.substr(0, e))
            if (c == '-' || (c >= '0' && c <= '9')) digits += c;
        const int exponent = std::atoi(scientific.c_str() + e + 1);
        return digits + std::string(static_cast<std::size_t>(exponent - (kSignificantDigits - 1)), '0');
    }
    return Format("%.*f", std::clamp(kSignificantDigits - whole, 0, Decimals), Value);
}

// The default arrows: a small black triangle pointing up or down, on a border of the
// colour that stands for transparent (the bottom-left pixel's).
std::unique_ptr<TBitmap> MakeArrowGlyph(bool up) {
    auto glyph = std::make_unique<TBitmap>();
    glyph->SetSize(7, 5);
    TCanvas* canvas = glyph->Canvas();
    canvas->Brush()->SetColor(clOlive);
    canvas->FillRect(Rect(0, 0, 7, 5));
    for (int row = 0; row < 3; ++row) {
        int y = up ? 1 + row : 3 - row;
        for (int x = 3 - row; x <= 3 + row; ++x) canvas->SetPixels(x, y, clBlack);
    }
    return glyph;
}

void DrawLine(TCanvas* canvas, TColor color, int x1, int y1, int x2, int y2) {
    canvas->Pen()->SetColor(color);
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
    canvas->SetPixels(x2, y2, color);  // LineTo leaves the end point out
}

}  // namespace

// --- TExSpinButton -----------------------------------------------------------------

TExSpinButton::TExSpinButton(TComponent* Owner) : TGraphicControl(Owner) {
    m_controlStyle = (m_controlStyle | csOpaque) & ~csDoubleClicks;
    SetBounds(0, 0, 20, 20);
    m_upGlyph = MakeArrowGlyph(true);
    m_downGlyph = MakeArrowGlyph(false);
    m_upGlyph->OnChange = [this](TObject*) { GlyphChanged(); };
    m_downGlyph->OnChange = [this](TObject*) { GlyphChanged(); };
}

TExSpinButton::~TExSpinButton() = default;

void TExSpinButton::SetUpGlyph(const TBitmap* Value) {
    if (Value) m_upGlyph->Assign(Value);
    else m_upGlyph->Assign(MakeArrowGlyph(true).get());
}

void TExSpinButton::SetDownGlyph(const TBitmap* Value) {
    if (Value) m_downGlyph->Assign(Value);
    else m_downGlyph->Assign(MakeArrowGlyph(false).get());
}

void TExSpinButton::GlyphChanged() {
    m_cachesStale = true;
    Invalidate();
}

TExSpinButton::THalf TExSpinButton::HalfAt(int X, int Y) const {
    if (Width() <= 0) return hTop;
    return Y > Height() - X * Height() / Width() ? hBottom : hTop;
}

void TExSpinButton::SetPressed(THalf Half) {
    if (Half == m_pressed) return;
    m_pressed = Half;
    Invalidate();
}

void TExSpinButton::FireClick(THalf Half) {
    if (Half == hTop && OnTopClick) OnTopClick(this);
    else if (Half == hBottom && OnBottomClick) OnBottomClick(this);
    // The handler may have taken the mouse (a message box): without the press going on,
    // nothing stays pressed.
    if (!m_dragging) SetPressed(hNone);
}

void TExSpinButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !Enabled() || m_pressed != hNone) return;
    m_pressHalf = HalfAt(X, Y);
    m_dragging = true;
    SetPressed(m_pressHalf);
    FireClick(m_pressHalf);
    if (!m_repeatTimer) m_repeatTimer = new TRepeatTimer(this, [this](TObject* sender) { TimerExpired(sender); });
    if (m_dragging) m_repeatTimer->Start(kInitRepeatPause, kRepeatPause);
    else m_repeatTimer->Stop();
}

void TExSpinButton::TimerExpired(TObject*) {
    if (m_pressed != hNone && MouseCapture()) FireClick(m_pressed);
}

void TExSpinButton::MouseMove(TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    if (!m_dragging) return;
    bool inside = PtInRect(ClientRect(), Point(X, Y));
    SetPressed(inside && HalfAt(X, Y) == m_pressHalf ? m_pressHalf : hNone);
}

void TExSpinButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft || !m_dragging) return;
    m_dragging = false;
    // Between presses the timer has nothing to repeat.
    if (m_repeatTimer) m_repeatTimer->Stop();
    if (PtInRect(ClientRect(), Point(X, Y))) {
        m_pressHalf = hNone;
        SetPressed(hNone);
    }
}

void TExSpinButton::Dispatch(TMessage& Message) {
    if (Message.Msg == CM_ENABLEDCHANGED) m_cachesStale = true;
    TGraphicControl::Dispatch(Message);
}

void TExSpinButton::Paint() {
    if (!Enabled() && !IsDesigning()) {
        m_dragging = false;
        m_pressed = m_pressHalf = hNone;
    }
    for (int i = 0; i < 3; ++i) {
        if (!m_caches[i]) m_caches[i] = std::make_unique<TBitmap>();
        TBitmap* cache = m_caches[i].get();
        if (m_cachesStale || cache->Width() != Width() || cache->Height() != Height()) {
            cache->SetSize(Width(), Height());
            DrawCache(cache, static_cast<THalf>(i));
        }
    }
    m_cachesStale = false;
    Canvas()->Draw(0, 0, m_caches[m_pressed].get());
}

void TExSpinButton::DrawCache(TBitmap* Cache, THalf Pressed) {
    const int w = Width(), h = Height();
    TCanvas* canvas = Cache->Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(Rect(0, 0, w, h));
    if (w < 4 || h < 4) return;
    // Each triangle is lit on its outer edges and shaded along the diagonal, or the
    // other way round when it is pressed.
    bool topDown = Pressed == hTop, bottomDown = Pressed == hBottom;
    TColor topLight = topDown ? clBtnShadow : clBtnHighlight, topDark = topDown ? clBtnHighlight : clBtnShadow;
    TColor bottomLight = bottomDown ? clBtnShadow : clBtnHighlight;
    TColor bottomDark = bottomDown ? clBtnHighlight : clBtnShadow;
    DrawLine(canvas, topLight, 1, 1, w - 3, 1);
    DrawLine(canvas, topLight, 1, 1, 1, h - 3);
    DrawLine(canvas, topDark, 2, h - 3, w - 3, 2);
    DrawLine(canvas, bottomLight, 2, h - 2, w - 2, 2);
    DrawLine(canvas, bottomDark, w - 2, 2, w - 2, h - 2);
    DrawLine(canvas, bottomDark, 2, h - 2, w - 2, h - 2);
    canvas->Brush()->SetStyle(bsClear);
    canvas->Pen()->SetColor(clWindowFrame);
    canvas->Rectangle(0, 0, w, h);
    DrawLine(canvas, clWindowFrame, 0, h - 1, w - 1, 0);
    // The arrows, their transparent colour left out; embossed grey when disabled.
    auto drawGlyph = [&](TBitmap* glyph, int centreX, int centreY) {
        const int x = centreX - glyph->Width() / 2, y = centreY - glyph->Height() / 2;
        if (Enabled()) {
            DrawBitmapAt(canvas, x, y, glyph, glyph->TransparentColor());
        } else {
            std::unique_ptr<TBitmap> disabled = MakeDisabledBitmap(glyph, glyph->TransparentColor());
            DrawBitmapAt(canvas, x, y, disabled.get(), clBtnFace);
        }
    };
    const int upShift = topDown ? 2 : 1;
    drawGlyph(m_upGlyph.get(), w / 4 + upShift, h / 4 + upShift);
    drawGlyph(m_downGlyph.get(), 3 * w / 4 - 1, 3 * h / 4 - 1);
    canvas->Brush()->SetStyle(bsSolid);
}

// --- TExSpinEdit -------------------------------------------------------------------

TExSpinEdit::TExSpinEdit(TComponent* Owner) : TCustomEdit(Owner) {
    SetTabStop(true);
    m_container = new TWinControl(this);
    m_container->SetBounds(0, 0, 17, 17);
    m_container->SetParent(this);
    m_button = new TExSpinButton(this);
    m_button->SetAlign(alClient);
    m_button->SetParent(m_container);
    // Through the virtual steps, so that a descendant's overrides apply.
    m_button->OnTopClick = [this](TObject*) { UpClick(); };
    m_button->OnBottomClick = [this](TObject*) { DownClick(); };
}

TExSpinEdit::~TExSpinEdit() = default;

void TExSpinEdit::CreateParams(TCreateParams& Params) {
    TCustomEdit::CreateParams(Params);
    static const win::DWORD kAlignStyles[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
    Params.Style |= WS_CLIPCHILDREN | kAlignStyles[m_alignment];
}

void TExSpinEdit::CreateWnd() {
    TCustomEdit::CreateWnd();
    // The text starts as "0" once there is an editor to hold it; setting it earlier
    // would make the window before the control has its parent.
    if (!m_textSet) {
        m_textSet = true;
        if (Text().empty()) SetText("0");
    }
    ResizeButton();
}

void TExSpinEdit::SetAlignment(TAlignment Value) {
    if (Value == m_alignment) return;
    m_alignment = Value;
    RecreateWnd();
}

void TExSpinEdit::SetDecimal(int Value) {
    if (Value == m_decimal) return;
    const double value = this->Value();
    m_decimal = Value;
    SetValue(value);
}

void TExSpinEdit::SetValueType(TValueType Value) {
    if (Value == m_valueType) return;
    const double value = this->Value();
    m_valueType = Value;
    SetValue(value);
}

double TExSpinEdit::Value() {
    double value = 0;
    if (TextToNumber(Text(), m_valueType, value)) return value;
    return m_valueType == vtInteger ? std::trunc(m_minValue) : m_minValue;
}

void TExSpinEdit::SetValue(double Value) {
    const double value = CheckValue(Value);
    if (m_valueType == vtFloat)
        SetText(FixedText(value, m_decimal));
    else
        SetText(Format("%.0f", std::nearbyint(value)));  // halves to the even neighbour
}

double TExSpinEdit::CheckValue(double Value) const {
    if (m_maxValue == m_minValue) return Value;
    if (Value < m_minValue) return m_minValue;
    if (Value > m_maxValue) return m_maxValue;
    return Value;
}

// Typed and pasted text is held to the valid characters only: a number out of the range
// is brought to it when the control is left.
bool TExSpinEdit::CanEditText(const std::string& Text) {
    const bool valid = std::all_of(Text.begin(), Text.end(), [this](char c) { return IsValidChar(c); });
    if (valid) return true;
    win::MessageBeep(0);
    return false;
}

bool TExSpinEdit::IsValidChar(char Key) {
    const unsigned char c = static_cast<unsigned char>(Key);
    if (!m_editorEnabled && (c == 8 || c >= 32)) return false;
    if (c < 32) return true;
    return (Key >= '0' && Key <= '9') || Key == '+' || Key == '-' ||
           (m_valueType == vtFloat && Key == DecimalSeparator());
}

void TExSpinEdit::Step(double Delta) {
    if (ReadOnly()) {
        win::MessageBeep(0);
        return;
    }
    const std::string before = Text();
    m_changing = true;
    try {
        SetValue(Value() + Delta);
    } catch (...) {
        m_changing = false;
        throw;
    }
    m_changing = false;
    if (UpperCase(Text()) != UpperCase(before)) {
        SetModified(true);
        Change();
    }
}

void TExSpinEdit::UpClick() { Step(m_increment); }
void TExSpinEdit::DownClick() { Step(-m_increment); }

void TExSpinEdit::Change() {
    if (!m_changing) TCustomEdit::Change();
}

void TExSpinEdit::KeyDown(win::WORD& Key, TShiftState Shift) {
    if (Key == VK_UP) UpClick();
    else if (Key == VK_DOWN) DownClick();
    TCustomEdit::KeyDown(Key, Shift);
}

void TExSpinEdit::KeyPress(char& Key) {
    if (!IsValidChar(Key)) {
        Key = 0;
        win::MessageBeep(0);
        return;
    }
    TCustomEdit::KeyPress(Key);
    ForwardDialogKey(this, Key);
}

void TExSpinEdit::DoExit() {
    // A number out of the range becomes its nearest bound; a text that is no number stays.
    const double value = Value();
    if (CheckValue(value) != value) SetValue(value);
    TCustomEdit::DoExit();
}

int TExSpinEdit::MinHeight() {
    const int height = FontCharHeight(Font());
    return height + std::min(height, kSystemFontHeight) / 4 + 4 * GetSystemMetrics(SM_CYBORDER) + 1;
}

void TExSpinEdit::ResizeButton() {
    if (!HandleAllocated()) return;
    if (Height() < MinHeight()) {
        SetHeight(MinHeight());  // comes back here through WM_SIZE
        return;
    }
    // A square as high as the inside of the frame.
    PlaceEditButton(this, m_container, Height() - 2 * GetSystemMetrics(SM_CYEDGE));
}

void TExSpinEdit::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case win::WM_SIZE:
    case CM_FONTCHANGED:
    case CM_ENABLEDCHANGED:
        TCustomEdit::Dispatch(Message);
        // The button keeps its place at the right end and the edit's Enabled.
        if (Message.Msg == CM_ENABLEDCHANGED) m_button->SetEnabled(Enabled());
        else ResizeButton();
        return;
    case win::WM_CUT:
    case win::WM_PASTE:
        // Only a text that the user may edit gives up or takes text.
        if (m_editorEnabled && !ReadOnly()) TCustomEdit::Dispatch(Message);
        return;
    case win::WM_MOUSEWHEEL: {
        if (!Enabled()) break;
        m_wheelRest += static_cast<short>(win::HIWORD(Message.WParam));
        for (; m_wheelRest >= kWheelDelta; m_wheelRest -= kWheelDelta) UpClick();
        for (; m_wheelRest <= -kWheelDelta; m_wheelRest += kWheelDelta) DownClick();
        Message.Result = 1;
        return;
    }
    default: break;
    }
    TCustomEdit::Dispatch(Message);
}

void RegisterExSpinEditClasses() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    TClassRegistrar<TExSpinButton>("TExSpinButton", "TGraphicControl")
        .Creatable()
        .Object("DownGlyph", "TBitmap", &TExSpinButton::DownGlyph)
        .Object("UpGlyph", "TBitmap", &TExSpinButton::UpGlyph)
        .Event("OnBottomClick", &TExSpinButton::OnBottomClick)
        .Event("OnTopClick", &TExSpinButton::OnTopClick);
    TClassRegistrar<TExSpinEdit>("TExSpinEdit", "TCustomEdit")
        .Creatable()
        .Enum("Alignment", "TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}, &TExSpinEdit::Alignment,
              &TExSpinEdit::SetAlignment)
        .Default(taLeftJustify)
        .Integer("Decimal", &TExSpinEdit::Decimal, &TExSpinEdit::SetDecimal)
        .Default(2)
        .Bool("EditorEnabled", &TExSpinEdit::EditorEnabled, &TExSpinEdit::SetEditorEnabled)
        .Default(true)
        .Float("Increment", &TExSpinEdit::Increment, &TExSpinEdit::SetIncrement)
        .Default(1)
        .Float("MaxValue", &TExSpinEdit::MaxValue, &TExSpinEdit::SetMaxValue)
        .Float("MinValue", &TExSpinEdit::MinValue, &TExSpinEdit::SetMinValue)
        .Enum("ValueType", "TValueType", {"vtInteger", "vtFloat"}, &TExSpinEdit::ValueType,
              &TExSpinEdit::SetValueType)
        .Default(vtInteger)
        .Float("Value", &TExSpinEdit::Value, &TExSpinEdit::SetValue);
}
