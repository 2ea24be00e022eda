/*
 * Draws the LED images in code and uses them in TOfficeLabel, a windowless label whose LED and
 * dotted frame follow the mouse. Mouse messages set the hot and pressed flags, and each change
 * repaints. Paint picks the LED image from those flags and reloads the bitmap only when the name
 * changes. The frame is drawn while hot and pressed. The eraseFrame flag, set by a leave or a
 * click, makes the next paint that finds the label not hot wipe the frame once.
 * RegisterOContrlsClasses publishes the label's properties and events for stored forms.
 */
#include "toolbars/OContrls.h"

#include "ui/TypInfo.h"

namespace {

// The colour the LED images keep for "nothing here".
constexpr TColor kLEDTransparent = 0x00FFFF;

// The lamp's colours: its face and its rim.
struct LampColors {
    TColor face;
    TColor rim;
};

// Any prefix but ON and DOWN gets the off colours, so OFF needs no case of its own.
LampColors LampOf(const std::string& prefix) {
    if (prefix == "ON") return {clLime, clGreen};
    if (prefix == "DOWN") return {clGreen, clBlack};
    return {clGray, clBlack};
}

// The LED images are named by state, then shape: "OFFRND", "DOWN3UP", ...
const char* LEDShapeName(TLEDType Type) {
    switch (Type) {
        case TriLEDDown: return "3DWN";
        case TriLEDUp: return "3UP";
        case RoundLED: break;
    }
    return "RND";
}

}  // namespace

bool LoadLEDBitmap(TBitmap* Bitmap, const std::string& Name) {
    std::string prefix, shape;
    // Only the nine names made of OFF, ON or DOWN followed by RND, 3DWN or 3UP match. For example,
    // "ON3UP" gives prefix "ON" and shape "3UP".
    for (const char* p : {"OFF", "ON", "DOWN"})
        if (Name.rfind(p, 0) == 0 && (Name == std::string(p) + "RND" || Name == std::string(p) + "3DWN" ||
                                       Name == std::string(p) + "3UP")) {
            prefix = p;
            shape = Name.substr(prefix.size());
        }
    if (prefix.empty()) return false;
    const bool round = shape == "RND";
    // Round images are 20 by 16 and triangles 20 by 11. The whole image is first filled with the
    // key colour, so the area outside the lamp stays unpainted when BrushCopy draws it.
    Bitmap->SetSize(20, round ? 16 : 11);
    TCanvas* c = Bitmap->Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(kLEDTransparent);
    c->FillRect(Rect(0, 0, 20, Bitmap->Height()));
    const LampColors lamp = LampOf(prefix);
    c->Pen()->SetColor(lamp.rim);
    c->Brush()->SetColor(lamp.face);
    if (round) {
        c->Ellipse(4, 2, 16, 14);
        // A glint on a lit lamp.
        if (prefix == "ON") c->SetPixels(8, 5, clWhite);
    } else if (shape == "3DWN") {
        // Points down: the top edge is at y 2 and the tip at (10, 9).
        c->Polygon({Point(4, 2), Point(16, 2), Point(10, 9)});
    } else {
        // Points up: the tip is at (10, 1) and the base at y 8, inside the 11-pixel height.
        c->Polygon({Point(10, 1), Point(16, 8), Point(4, 8)});
    }
    Bitmap->Modified();
    return true;
}

TOfficeLabel::TOfficeLabel(TComponent* AOwner) : TGraphicControl(AOwner), m_led(std::make_unique<TBitmap>()) {
    // Keeps the position and sets the default size of 100 by 17.
    SetBounds(Left(), Top(), 100, 17);
    // At run time the label paints all of itself.
    if (!IsDesigning()) m_controlStyle |= csOpaque;
    SetCaption("OfficeLabel");
    // A new label is neither hot nor pressed and has a round LED, so this loads OFFRND.
    ShowLED(LEDImageName());
}

TOfficeLabel::~TOfficeLabel() = default;

std::string TOfficeLabel::LEDImageName() const {
    // Not hot always gives OFF, whatever the pressed flag. Hot gives DOWN while pressed, otherwise
    // ON.
    const char* state = !m_hot ? "OFF" : m_pressed ? "DOWN" : "ON";
    return std::string(state) + LEDShapeName(m_ledType);
}

void TOfficeLabel::SetEnabled(bool Value) {
    if (Value == m_labelEnabled) return;
    m_labelEnabled = Value;
    // Clearing the mouse states keeps a label that is switched back on from showing an old lit LED
    // or frame.
    m_hot = m_pressed = m_eraseFrame = false;
    Repaint();
}

void TOfficeLabel::SetFont(const TFont* Value) {
    TGraphicControl::SetFont(Value);
    Repaint();
}

void TOfficeLabel::SetLabelColor(TColor Value) {
    if (Value == m_labelColor) return;
    m_labelColor = Value;
    Repaint();
}

void TOfficeLabel::SetLEDType(TLEDType Value) {
    if (Value == m_ledType) return;
    m_ledType = Value;
    // Shows the off image of the new shape at once. Paint replaces it if the label is hot.
    ShowLED(std::string("OFF") + LEDShapeName(Value));
    Repaint();
}

void TOfficeLabel::SetTransparent(bool Value) {
    if (Value == m_transparent) return;
    m_transparent = Value;
    Repaint();
}

void TOfficeLabel::CMTextChanged(TMessage& Message) {
    TGraphicControl::CMTextChanged(Message);
    Repaint();
}

void TOfficeLabel::ShowLED(const std::string& Name) {
    // The name check keeps Paint from redrawing the bitmap on every call.
    if (Name == m_ledName) return;
    LoadLEDBitmap(m_led.get(), Name);
    m_ledName = Name;
}

void TOfficeLabel::Paint() {
    TCanvas* c = Canvas();
    ShowLED(LEDImageName());
    const TRect led = Rect(0, 0, m_led->Width(), m_led->Height());
    const TRect client = ClientRect();
    // Transparent leaves the background as it is by using a clear brush. Otherwise the client area
    // is filled in LabelColor with no pen outline.
    if (m_transparent) {
        c->Brush()->SetColor(Color());
        c->Brush()->SetStyle(bsClear);
    } else {
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(m_labelColor);
        c->Pen()->SetStyle(psClear);
        c->FillRect(client);
        c->Pen()->SetStyle(psSolid);
    }
    c->Font()->Assign(Font());
    // Draws the LED at the top left and leaves its key-colour pixels unpainted.
    c->BrushCopy(led, m_led.get(), led, kLEDTransparent);
    // The text starts 5 pixels right of the LED and keeps 1 pixel clear above and below. A 20-wide
    // LED on a 100 by 17 label gives 25,1 to 100,16.
    TRect text = Rect(m_led->Width() + 5, 1, client.Right, client.Bottom - 1);
    if (!m_labelEnabled) c->Font()->SetColor(static_cast<TColor>(0x808080));
    TRect area = text;
    // Words wrap inside the rectangle, and & is drawn as is rather than as an accelerator.
    c->DrawText(Caption(), area, DT_NOPREFIX | DT_WORDBREAK);
    // The frame sits 3 pixels left of and 1 above the text. The rectangle above gives 22,0 to
    // 99,16.
    const TRect frame = Rect(text.Left - 3, text.Top - 1, text.Right - 1, text.Bottom);
    auto drawFrame = [&](TColor color, TPenMode mode) {
        c->Brush()->SetStyle(bsClear);
        c->Pen()->SetColor(color);
        c->Pen()->SetWidth(1);
        c->Pen()->SetStyle(psDot);
        c->Pen()->SetMode(mode);
        c->Rectangle(frame);
        c->Pen()->SetStyle(psSolid);
        c->Pen()->SetMode(pmCopy);
    };
    if (m_hot && m_pressed) {
        // Black in mask mode darkens the dots over whatever lies below them.
        drawFrame(clBlack, pmMask);
    } else if (!m_hot && m_eraseFrame) {
        // What the last press left behind goes.
        m_eraseFrame = false;
        // Redrawing the dots in the background colour covers the frame drawn while pressed.
        drawFrame(m_transparent ? Color() : m_labelColor, pmCopy);
    }
}

void TOfficeLabel::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case win::WM_LBUTTONDOWN:
    case win::WM_MBUTTONDOWN:
    case win::WM_RBUTTONDOWN:
        // Each button-down starts unpressed. MouseDown sets the flag again for an enabled label.
        m_pressed = false;
        // A disabled label gets no mouse-down and so no click.
        if (!m_labelEnabled) return;
        break;
    case win::WM_MOUSEMOVE:
        // The first move inside the client area while not hot lights the LED, as mouse-enter does.
        if (m_labelEnabled && !m_hot && PtInRect(ClientRect(), PointFromLParam(Message.LParam))) {
            m_hot = true;
            Repaint();
        }
        break;
    default: break;
    }
    TGraphicControl::WndProc(Message);
}

void TOfficeLabel::CMMouseEnter(TMessage& Message) {
    if (m_labelEnabled) {
        m_hot = true;
        Repaint();
        if (OnMouseEnter) OnMouseEnter(this);
    }
    TGraphicControl::CMMouseEnter(Message);
}

void TOfficeLabel::CMMouseLeave(TMessage& Message) {
    if (m_labelEnabled) {
        // Makes the next Paint wipe any frame left from a press.
        m_eraseFrame = true;
        m_hot = false;
        Repaint();
        if (OnMouseLeave) OnMouseLeave(this);
    }
    TGraphicControl::CMMouseLeave(Message);
}

void TOfficeLabel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Hot is set as well, so a press always shows the DOWN image.
    m_hot = true;
    m_pressed = true;
    Repaint();
    TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TOfficeLabel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Releasing clears pressed, so a label that is still hot shows ON again.
    m_pressed = false;
    Repaint();
    TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TOfficeLabel::Click() {
    // The frame drawn during the press is erased on the next paint that finds the label not hot.
    m_eraseFrame = true;
    TGraphicControl::Click();
}

void RegisterOContrlsClasses() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    // Publishes the label's own Enabled, LabelColor, LEDType, Transparent and both mouse events
    // for stored forms.
    TClassRegistrar<TOfficeLabel>("TOfficeLabel", "TGraphicControl")
        .Creatable()
        .Bool("Enabled", &TOfficeLabel::Enabled, &TOfficeLabel::SetEnabled)
        .Color("LabelColor", &TOfficeLabel::LabelColor, &TOfficeLabel::SetLabelColor)
        .Enum("LEDType", "TLEDType", {"RoundLED", "TriLEDDown", "TriLEDUp"}, &TOfficeLabel::LEDType,
              &TOfficeLabel::SetLEDType)
        .Bool("Transparent", &TOfficeLabel::Transparent, &TOfficeLabel::SetTransparent)
        .Event("OnMouseEnter", &TOfficeLabel::OnMouseEnter)
        .Event("OnMouseLeave", &TOfficeLabel::OnMouseLeave);
}
