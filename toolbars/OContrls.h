// TOfficeLabel: a windowless label with a small LED to the left of its text. The LED
// is off, lights up while the mouse is over the label and looks pressed while a button
// is held on it, in one of three shapes; a dotted frame marks the text while pressed.
// The label's own Enabled (independent of the inherited one) switches all of it off.
#pragma once

#include <memory>
#include <string>

#include "ui/Controls.h"

enum TLEDType { RoundLED, TriLEDDown, TriLEDUp };

// The program's LED bitmaps ("OFFRND", "ONRND", "DOWNRND", "OFF3DWN", ... "DOWN3UP"),
// drawn on a $00FFFF background that is meant to be transparent; false for other names.
bool LoadLEDBitmap(TBitmap* Bitmap, const std::string& Name);

class TOfficeLabel : public TGraphicControl {
public:
    explicit TOfficeLabel(TComponent* AOwner);
    ~TOfficeLabel() override;

    bool Enabled() const { return m_labelEnabled; }
    // Clears the hot, pressed and frame-erasing states.
    void SetEnabled(bool Value) override;
    // Always copies and repaints.
    void SetFont(const TFont* Value);
    TColor LabelColor() const { return m_labelColor; }
    void SetLabelColor(TColor Value);
    TLEDType LEDType() const { return m_ledType; }
    void SetLEDType(TLEDType Value);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool Value);
    bool Hot() const { return m_hot; }
    bool Pressed() const { return m_pressed; }
    // The name of the LED image showing now.
    std::string LEDImageName() const;

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

    void Click() override;

protected:
    void Paint() override;
    void WndProc(TMessage& Message) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void CMMouseEnter(TMessage& Message) override;
    void CMMouseLeave(TMessage& Message) override;
    void CMTextChanged(TMessage& Message) override;

private:
    // Loads the named image into the LED bitmap, unless it holds that one already.
    void ShowLED(const std::string& Name);

    std::unique_ptr<TBitmap> m_led;
    std::string m_ledName;  // the image in m_led
    bool m_labelEnabled = true;
    TColor m_labelColor = static_cast<TColor>(0xC0C0C0);
    TLEDType m_ledType = RoundLED;
    bool m_transparent = true;
    bool m_hot = false;
    bool m_pressed = false;
    bool m_eraseFrame = false;
};

void RegisterOContrlsClasses();
