/*
 * Draws a progress gauge and keeps its bounds and progress consistent. Each setter stores a
 * changed value and calls Invalidate, so Paint redraws from the stored state. The range setters
 * drag the other bound and the progress along with them, and SetProgress clamps into the range, so
 * MinValue <= Progress <= MaxValue holds after any setter call. Paint frames the face, draws the
 * chosen kind from PercentDone and then writes the percentage over it. RegisterGaugesClasses
 * publishes the properties by name to the type-info system.
 */
#include "ui/Gauges.h"

#include <cmath>

#include "ui/TypInfo.h"

TGauge::TGauge(TComponent* owner) : TGraphicControl(owner) {
    // Paint fills the whole client area, so the control is marked opaque.
    m_controlStyle |= csOpaque;
    SetBounds(0, 0, 100, 100);
}

void TGauge::SetKind(TGaugeKind value) {
    // Each setter returns early on an unchanged value, so only a real change triggers a repaint.
    if (value == m_kind) return;
    m_kind = value;
    Invalidate();
}

void TGauge::SetForeColor(TColor value) {
    if (value == m_foreColor) return;
    m_foreColor = value;
    Invalidate();
}

void TGauge::SetBackColor(TColor value) {
    if (value == m_backColor) return;
    m_backColor = value;
    Invalidate();
}

void TGauge::SetMinValue(int value) {
    if (value == m_minValue) return;
    m_minValue = value;
    // Raising the minimum past the maximum or the progress pulls them up too: minimum 50 with
    // maximum 30 and progress 10 leaves all three at 50.
    if (m_maxValue < value) m_maxValue = value;
    if (m_progress < value) m_progress = value;
    Invalidate();
}

void TGauge::SetMaxValue(int value) {
    if (value == m_maxValue) return;
    m_maxValue = value;
    // Lowering the maximum below the minimum or the progress pulls them down with it, mirroring
    // SetMinValue.
    if (m_minValue > value) m_minValue = value;
    if (m_progress > value) m_progress = value;
    Invalidate();
}

void TGauge::SetProgress(int value) {
    // The value is clamped before the comparison: with range 0..100, 150 becomes 100 and does
    // nothing if Progress is already 100.
    value = std::max(m_minValue, std::min(value, m_maxValue));
    if (value == m_progress) return;
    m_progress = value;
    Invalidate();
}

void TGauge::SetShowText(bool value) {
    if (value == m_showText) return;
    m_showText = value;
    Invalidate();
}

int TGauge::PercentDone() const {
    // The range and the product by 100 are worked out in 64 bits, so they cannot overflow int.
    // With range 0..200 and progress 50, the result is 50 * 100 / 200 = 25.
    long long range = static_cast<long long>(m_maxValue) - m_minValue;
    // Covers a range with equal minimum and maximum, where the division would be by zero.
    if (range <= 0) return 0;
    return static_cast<int>((static_cast<long long>(m_progress) - m_minValue) * 100 / range);
}

void TGauge::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    // A single black frame round the face.
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBlack);
    c->FrameRect(r);
    InflateRect(r, -1, -1);
    // The pie and needle kinds draw their own shape in BackColor, so the face around that shape
    // takes the control's Color; the other kinds fill the whole face with BackColor.
    c->Brush()->SetColor(m_kind == gkNeedle || m_kind == gkPie ? Color() : m_backColor);
    c->FillRect(r);
    int percent = PercentDone();
    c->Pen()->SetColor(m_foreColor);
    c->Pen()->SetWidth(1);
    switch (m_kind) {
    case gkText: break;
    case gkHorizontalBar:
        c->Brush()->SetColor(m_foreColor);
        // Integer division truncates the bar: a face 98 pixels wide at 33% gives 98 * 33 / 100 =
        // 32 pixels.
        c->FillRect(Rect(r.Left, r.Top, r.Left + r.Width() * percent / 100, r.Bottom));
        break;
    case gkVerticalBar:
        c->Brush()->SetColor(m_foreColor);
        // The vertical bar grows upward from the bottom edge.
        c->FillRect(Rect(r.Left, r.Bottom - r.Height() * percent / 100, r.Right, r.Bottom));
        break;
    case gkPie: {
        c->Brush()->SetColor(m_backColor);
        c->Pen()->SetColor(clBlack);
        c->Ellipse(r);
        if (percent > 0) {
            // The angle is measured clockwise from the top. 25% gives pi/2, so the point below
            // lands at (cx + width, cy), to the right of the centre.
            double angle = 2 * M_PI * percent / 100.0;
            int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
            c->Brush()->SetColor(m_foreColor);
            // At 100% the slice would start and end at the top, so the whole ellipse is filled
            // instead.
            if (percent >= 100) {
                c->Ellipse(r);
            } else {
                // The point lies on the ray at the angle, scaled by the full width and height. The
                // slice is bounded by this ray and the ray to the top of the face at (cx, r.Top).
                int x = cx + static_cast<int>(std::lround(std::sin(angle) * r.Width()));
                int y = cy - static_cast<int>(std::lround(std::cos(angle) * r.Height()));
                c->Pie(r.Left, r.Top, r.Right, r.Bottom, x, y, cx, r.Top);
            }
        }
        break;
    }
    case gkNeedle: {
        // A half dial standing on the bottom edge; the needle sweeps from left to right.
        TRect dial = Rect(r.Left, r.Top, r.Right, r.Bottom + r.Height());
        int cx = (dial.Left + dial.Right) / 2, cy = r.Bottom;
        c->Brush()->SetColor(m_backColor);
        c->Pen()->SetColor(clBlack);
        c->Pie(dial.Left, dial.Top, dial.Right, dial.Bottom, dial.Right, cy, dial.Left, cy);
        // At 0% the angle is pi and the needle points left; at 50% it points straight up; at 100%
        // it points right.
        double angle = M_PI * (1.0 - percent / 100.0);
        // The needle stops 2 pixels short of the dial's horizontal radius (half the width) and of
        // its vertical radius (the face height).
        int x = cx + static_cast<int>(std::lround(std::cos(angle) * (r.Width() / 2 - 2)));
        int y = cy - static_cast<int>(std::lround(std::sin(angle) * (r.Height() - 2)));
        c->Pen()->SetColor(m_foreColor);
        c->MoveTo(cx, cy - 1);
        c->LineTo(x, y);
        break;
    }
    }
    if (!m_showText) return;
    std::string text = IntToStr(percent) + "%";
    c->Font()->Assign(Font());
    c->SetBkMode(TRANSPARENT);
    TRect area = ClientRect();
    // For the needle, the text goes in a strip one text height plus 2 pixels tall along the bottom
    // edge; every other kind centres the text in the whole client area.
    if (m_kind == gkNeedle) area.Top = area.Bottom - c->TextHeight(text) - 2;
    c->DrawText(text, area, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
}

void RegisterGaugesClasses() {
    // SetProgress clamps to the range in force at the moment of the call, so when properties are
    // set one at a time, MinValue and MaxValue must be set before Progress.
    TClassRegistrar<TGauge>("TGauge", "TGraphicControl")
        .Creatable()
        .Color("BackColor", &TGauge::BackColor, &TGauge::SetBackColor)
        .Color("ForeColor", &TGauge::ForeColor, &TGauge::SetForeColor)
        .Enum("Kind", "TGaugeKind", {"gkText", "gkHorizontalBar", "gkVerticalBar", "gkPie", "gkNeedle"}, &TGauge::Kind,
              &TGauge::SetKind)
        .Integer("MaxValue", &TGauge::MaxValue, &TGauge::SetMaxValue)
        .Integer("MinValue", &TGauge::MinValue, &TGauge::SetMinValue)
        .Integer("Progress", &TGauge::Progress, &TGauge::SetProgress)
        .Bool("ShowText", &TGauge::ShowText, &TGauge::SetShowText);
}
