// TExSpeedButton: a windowless toolbar button with a glyph of up to five images, a
// caption, an optional group (one button of a group down at a time), a flat look that
// lights up under the mouse, a drop-down menu shown on press and an auto-repeat of its
// click while held. TExButtonGlyph is its image cache and drawing engine: it keeps an
// image for each button state, made from the glyph on first need.
//
// The button owns its glyph object, its off-screen bitmap and its repeat timer; the
// checkered pattern of a button held down in a group is shared by all buttons.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/Buttons.h"
#include "ui/ExtCtrls.h"
#include "ui/Menus.h"

enum TButtonStyle { bsAutoDetect, bsWin31, bsNew };
enum TExDropDownMenuPos { dmpBottom, dmpRight };
// The state of a button and the index of its image: held down in a group is exclusive;
// inactive is a flat button without the mouse over it.
enum TExButtonState { ebsUp, ebsDisabled, ebsDown, ebsExclusive, ebsInactive };

class TExButtonGlyph : public TObject {
public:
    TExButtonGlyph();
    ~TExButtonGlyph() override;

    // The master bitmap: NumGlyphs images side by side. Setting it copies the image.
    TBitmap* Glyph() const { return m_original.get(); }
    void SetGlyph(const TBitmap* Value);
    int NumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int Value);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment Value) { m_alignment = Value; }
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool Value) { m_wordWrap = Value; }
    TColor TransparentColor() const { return m_transparentColor; }

    // Drops the state images (the glyph or the system colours changed).
    void Invalidate();
    // The image of a state, made on first need; -1 when there is no glyph.
    int CreateButtonGlyph(TExButtonState State);

    // Draws glyph, caption and drop-down mark laid out in Client, moved by Offset;
    // returns where the caption went.
    TRect Draw(TCanvas* Canvas, const TRect& Client, const TPoint& Offset, const std::string& Caption,
               TButtonLayout Layout, int Margin, int Spacing, bool DropDownMark, TExButtonState State);

    // Tells the owner that the glyph changed.
    TNotifyEvent OnChange;

private:
    struct TStateImage {
        std::unique_ptr<TBitmap> bitmap;
        TColor transparentColor;
    };
    void GlyphChanged();
    TSize DrawButtonGlyph(TCanvas* Canvas, const TPoint& At, TExButtonState State);
    void DrawButtonText(TCanvas* Canvas, const std::string& Caption, TRect Bounds, TExButtonState State);
    std::string ShortenCaption(TCanvas* Canvas, const std::string& Caption, int Width) const;
    void DrawDropDownMark(TCanvas* Canvas, const TPoint& At, TExButtonState State);
    unsigned TextFormat() const;

    std::unique_ptr<TBitmap> m_original;
    int m_numGlyphs = 1;
    TAlignment m_alignment = taCenter;
    bool m_wordWrap = false;
    TColor m_transparentColor = clFuchsia;
    std::vector<TStateImage> m_images;
    int m_indexes[5] = {-1, -1, -1, -1, -1};
};

class TExSpeedButton : public TGraphicControl {
public:
    explicit TExSpeedButton(TComponent* Owner);
    ~TExSpeedButton() override;

    TAlignment Alignment() const { return m_glyph->Alignment(); }
    void SetAlignment(TAlignment Value);
    bool AllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool Value);
    bool AllowTimer() const { return m_allowTimer; }
    void SetAllowTimer(bool Value);
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int Value);
    bool Down() const { return m_down; }
    void SetDown(bool Value);
    TPopupMenu* DropDownMenu() const { return m_dropDownMenu; }
    void SetDropDownMenu(TPopupMenu* Value);
    TExDropDownMenuPos MenuPosition() const { return m_menuPosition; }
    void SetMenuPosition(TExDropDownMenuPos Value) { m_menuPosition = Value; }
    bool Flat() const { return m_flat; }
    void SetFlat(bool Value);
    TBitmap* Glyph() const { return m_glyph->Glyph(); }
    void SetGlyph(const TBitmap* Value) { m_glyph->SetGlyph(Value); }
    bool GrayedInactive() const { return m_grayedInactive; }
    void SetGrayedInactive(bool Value);
    unsigned InitPause() const { return m_initPause; }
    void SetInitPause(unsigned Value) { m_initPause = Value; }
    TButtonLayout Layout() const { return m_layout; }
    void SetLayout(TButtonLayout Value);
    int Margin() const { return m_margin; }
    void SetMargin(int Value);
    bool MarkDropDown() const { return m_markDropDown; }
    void SetMarkDropDown(bool Value);
    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int Value) { m_modalResult = Value; }
    int NumGlyphs() const { return m_glyph->NumGlyphs(); }
    void SetNumGlyphs(int Value);
    unsigned RepeatInterval() const { return m_repeatInterval; }
    void SetRepeatInterval(unsigned Value) { m_repeatInterval = Value; }
    int Spacing() const { return m_spacing; }
    void SetSpacing(int Value);
    TButtonStyle Style() const { return m_style; }
    void SetStyle(TButtonStyle Value);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool Value);
    bool WordWrap() const { return m_glyph->WordWrap(); }
    void SetWordWrap(bool Value);

    TExButtonState State() const { return m_state; }
    bool MouseInControl() const { return m_mouseInside; }
    void Click() override;

protected:
    void Paint() override;
    void Loaded() override;
    void Notification(TComponent* Component, TOperation Operation) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DblClick() override;
    void Dispatch(TMessage& Message) override;
    // Draws the 3-D frame of the state and shrinks Rect to what lies inside it.
    void DrawButtonFrame(TCanvas* Canvas, TRect& Rect, bool Pressed);

private:
    void ReleaseLogic(TMouseButton Button, int X, int Y);
    void ButtonPressed(int Group, TExSpeedButton* Sender);
    void AnnounceToGroup();
    void UpdateTracking();
    void PrepareRestingImage();
    void TimerExpired(TObject* Sender);
    // Drops a left press or double click already queued for this button.
    void DiscardQueuedPress();
    void ShowDropDownMenu();

    std::unique_ptr<TExButtonGlyph> m_glyph;
    std::unique_ptr<TBitmap> m_buffer;  // painted off screen, then copied
    TExButtonState m_state = ebsUp;
    bool m_mouseInside = false;
    bool m_dragging = false;
    bool m_menuTracking = false;
    TRepeatTimer* m_repeatTimer = nullptr;  // owned; made on demand
    bool m_allowAllUp = false;
    bool m_allowTimer = false;
    int m_groupIndex = 0;
    bool m_down = false;
    TPopupMenu* m_dropDownMenu = nullptr;
    TExDropDownMenuPos m_menuPosition = dmpBottom;
    bool m_flat = false;
    bool m_grayedInactive = true;
    unsigned m_initPause = 500;
    TButtonLayout m_layout = blGlyphTop;
    int m_margin = -1;
    bool m_markDropDown = true;
    int m_modalResult = 0;
    unsigned m_repeatInterval = 100;
    int m_spacing = 1;
    TButtonStyle m_style = bsAutoDetect;
    bool m_transparent = false;
};

void RegisterExSpeedButtonClasses();
