// Docks and toolbars: a dock (TDockX) is a bar along one edge of a form that holds
// toolbars in rows; a toolbar (TToolbarX) lives in a dock or floats in a small tool
// window of its own above its form, lays its controls out in a line or in wrapped lines,
// and is dragged, sized and closed by the user. The unit also supplies the controls that
// go on a toolbar (TToolbarButtonX with its cached state images, TToolbarSepX) and a flat
// edit box (TEditX).
//
// Ownership: docks and toolbars must be owned by a form, which frees them; the toolbars
// are children of a dock or, floating, of a TFloatParent that the form owns too. A dock
// lists its visible toolbars but owns none. The sources are split by concern:
// DockBars.cpp (the dock), DockBarsToolbar.cpp (docking and layout), DockBarsFloating.cpp
// (the floating frame and the drag, sizing and close-box loops), DockBarsButton.cpp,
// DockBarsGlyph.cpp and DockBarsEdit.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/Buttons.h"
#include "ui/Controls.h"
#include "ui/ImgList.h"
#include "ui/StdCtrls.h"

class TDockX;
class TToolbarX;
class TPopupMenu;
class TCustomForm;

// --- Shared geometry --------------------------------------------------------------

enum TDockOrientation { doFloating, doTopBottom, doLeftRight };
enum TDockPosition { dpTop, dpBottom, dpLeft, dpRight };
enum TDockBoundLine { blTop, blBottom, blLeft, blRight };
using TDockBoundLines = unsigned;  // bits 1 << TDockBoundLine

// A row of a dock: the largest content of its toolbars (at least 8) and the thickness a
// docked toolbar of that content takes, across a horizontal and a vertical dock.
struct TRowSize {
    int MaxHeight = 0;
    int MaxWidth = 0;
    int HorzThickness = 0;
    int VertThickness = 0;
};

// A toolbar's margins in pixels. Cross margins lie across the line of controls, along
// margins at its ends; the drag handle widens the leading one.
struct TToolbarMargins {
    int CrossStart;
    int CrossEnd;
    int AlongStart;
    int AlongStartWithHandle;
    int AlongEnd;
};
extern const std::array<TToolbarMargins, 3> ToolbarMargins;  // by TDockOrientation

// doFloating for no dock.
TDockOrientation DockOrientationOf(const TDockX* dock);

// Raises a re-entrancy counter for the life of a scope: a counter raised is lowered
// again whatever ends the work it guards.
class TCounterScope {
public:
    explicit TCounterScope(int& Counter) : m_counter(Counter) { ++m_counter; }
    ~TCounterScope() { --m_counter; }
    TCounterScope(const TCounterScope&) = delete;
    TCounterScope& operator=(const TCounterScope&) = delete;

private:
    int& m_counter;
};

using TInsertRemoveEvent = std::function<void(TObject* Sender, bool Inserting, TToolbarX* Bar)>;

// --- The arrangement of a dock's rows, on plain records ------------------------------

// One toolbar of a dock as the arrangement sees it. Length is its size along the dock;
// Bounds, filled in, is where it goes in the dock's client area.
struct TDockSlot {
    int Row = 0;
    int Pos = 0;
    int Length = 0;
    int ContentHeight = 8;
    int ContentWidth = 8;
    int Index = 0;  // which toolbar: the slots come back sorted
    TRect Bounds;
};

// The sizes of rows 0 .. the highest row of the slots.
std::vector<TRowSize> DockRowSizes(const std::vector<TDockSlot>& Slots);
// Sorts the slots by row and position, numbers the rows from 0 without gaps (all in row 0
// with LimitToOneRow), keeps the toolbars of a row from overlapping and, where they fit,
// inside ClientLength, and places each across its row's full thickness. Returns the
// thickness of all rows.
int ArrangeDockSlots(std::vector<TDockSlot>& Slots, TDockOrientation Orientation, int ClientLength,
                     bool LimitToOneRow);
// The row for a toolbar dropped at Pos across the rows; Before: open a new row there.
int DockRowForDrop(const std::vector<TRowSize>& RowSizes, TDockOrientation Orientation, int Pos, bool& Before);

// --- The dock ---------------------------------------------------------------------

class TDockX : public TCustomControl {
public:
    explicit TDockX(TComponent* Owner);
    ~TDockX() override;

    bool AllowDrag() const { return m_allowDrag; }
    void SetAllowDrag(bool Value);
    TBitmap* Background() const { return m_background.get(); }
    void SetBackground(const TBitmap* Value) { m_background->Assign(Value); }
    bool BackgroundTransparent() const { return m_backgroundTransparent; }
    void SetBackgroundTransparent(bool Value);
    TDockBoundLines BoundLines() const { return m_boundLines; }
    void SetBoundLines(TDockBoundLines Value);
    bool FixAlign() const { return m_fixAlign; }
    void SetFixAlign(bool Value);
    bool LimitToOneRow() const { return m_limitToOneRow; }
    void SetLimitToOneRow(bool Value) { m_limitToOneRow = Value; }
    TDockPosition Position() const { return m_position; }
    void SetPosition(TDockPosition Value);

    TInsertRemoveEvent OnInsertRemoveBar;

    // Lays the toolbars out in rows and fits the dock's thickness to them.
    void ArrangeToolbars();
    // A toolbar entered (its parent or visibility changed) or left the dock.
    void UpdateDockList(bool Inserting, TToolbarX* Bar, bool BarVisible);
    // The visible toolbars in arrangement order.
    const std::vector<TToolbarX*>& DockList() const { return m_dockList; }
    int MaxDockRow() const;
    void ComputeRowSizes();
    // A copy of the row's sizes; past the last row, the toolbar's own (zeros without one).
    TRowSize RowSizeOf(int Row, const TToolbarX* Toolbar) const;
    void OpenRowAt(int Row);
    // The row a toolbar dropped at Pos (across the rows, in client coordinates) goes to;
    // Before says that a new row is to be opened there.
    int RowForDrop(int Pos, bool& Before) const;
    // Tiles the background over ClipRect with the tile grid starting at TileRect's corner.
    void TileBackground(TCanvas* Canvas, const TRect& ClipRect, const TRect& TileRect);
    // Where the dock's parent's client origin lies in the dock's client coordinates: the
    // origin of the tiles, so that the picture runs on across the dock and its toolbars.
    TPoint TileOrigin() const;

    void SetParent(TWinControl* Parent) override;
    void SetVisible(bool Value) override;
    TRect ClientRect() const override;
    // A toolbar sized from outside (not while it is placed) is arranged anew.
    void AlignControl(TControl* Control) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Loaded() override;
    void AlignControls(TControl* Control, TRect& Rect) override;
    void Paint() override;
    void Dispatch(TMessage& Message) override;
    void WMNCCalcSize(TMessage& Message) override;
    void WMNCPaint(TMessage& Message) override;
    void BoundsChanged(const TRect& Old) override;

private:
    friend class TToolbarX;
    void BackgroundChanged();
    void DropTransparentCopy() { m_transparentCopy.reset(); }
    std::vector<TDockSlot> Slots() const;
    void ResizeDockTo(int Thickness, bool AddNonClient);
    // 1 when the line is drawn on that side, else 0.
    int BoundLineWidth(TDockBoundLine Line) const;
    // The bound lines' pixels on each side (none on a window smaller than 2 by 2).
    QMargins BoundLineInset(int Width, int Height) const;

    bool m_allowDrag = true;
    std::unique_ptr<TBitmap> m_background;
    std::unique_ptr<TBitmap> m_transparentCopy;
    bool m_backgroundTransparent = false;
    TDockBoundLines m_boundLines = 0;
    bool m_fixAlign = false;
    bool m_limitToOneRow = false;
    TDockPosition m_position = dpTop;
    int m_arrangeLock = 0;
    bool m_arranging = false;
    std::vector<TToolbarX*> m_dockList;
    std::vector<TRowSize> m_rowSizes;
};

// --- The toolbar ------------------------------------------------------------------

// A floating toolbar's parent: a plain child window of the form.
class TFloatParent : public TWinControl {
public:
    using TWinControl::TWinControl;

protected:
    void CreateParams(TCreateParams& Params) override;
};

class TToolbarX : public TCustomControl {
public:
    explicit TToolbarX(TComponent* Owner);
    ~TToolbarX() override;

    bool CanDockLeftRight() const { return m_canDockLeftRight; }
    void SetCanDockLeftRight(bool Value) { m_canDockLeftRight = Value; }
    bool CloseButton() const { return m_closeButton; }
    void SetCloseButton(bool Value);
    TDockX* DefaultDock() const { return m_defaultDock; }
    void SetDefaultDock(TDockX* Value);
    TDockX* DockedTo() const;
    void SetDockedTo(TDockX* Value);
    int DockRow() const { return m_dockRow; }
    void SetDockRow(int Value);
    int DockPos() const { return m_dockPos; }
    void SetDockPos(int Value);
    TNotifyEvent OnClose;
    TNotifyEvent OnDockChanging;
    TNotifyEvent OnDockChanged;
    TNotifyEvent OnRecreating;
    TNotifyEvent OnRecreated;

    // The content (tallest and widest control, at least 8) and the docked thicknesses.
    int ContentWidth() const { return m_contentWidth; }
    int ContentHeight() const { return m_contentHeight; }
    int HorzThickness() const { return m_horzThickness; }
    int VertThickness() const { return m_vertThickness; }
    int WrapWidth() const { return m_wrapWidth; }
    const TRect& FloatingRect() const { return m_floatingRect; }
    // One entry per wrap at a separator: low 16 bits the y of the new line, bit 16 set
    // when that separator is blank.
    const std::vector<std::uint32_t>& LineSeparators() const { return m_lineSeparators; }
    bool ClosePushed() const { return m_closePushed; }

    // Lays the controls out for Target (a dock, or none for floating) and returns the
    // client size that takes; Moving places the controls, Resizing sizes the toolbar.
    TSize ArrangeControls(bool Moving, bool Resizing, int WrapWidth, TDockX* Target);
    void PlaceAt(int Left, int Top, int Width, int Height);
    TRect TrueBoundsRect() const;
    bool HiddenOffScreen() const { return m_hiddenOffScreen; }
    void SetHiddenOffScreen(bool Value);
    // Moves a floating toolbar onto the work area (OnlyWhenOff: only one wholly off it).
    void KeepOnWorkArea(bool OnlyWhenOff);

    // The floating window: frame width F, caption height C, and the window around a
    // content rectangle (F more on the left, right and bottom, F + C more at the top).
    static int FloatingFrameWidth();
    static int FloatingCaptionHeight();
    static TRect AddFloatingFrame(const TRect& Content);
    // The caption band and the close box, in window coordinates.
    TRect CaptionRect() const;
    TRect CloseBoxRect() const;

    // What the user does with the mouse (DockBarsFloating.cpp): drag from a point of the
    // client area, size from an edge (its hit-test code), hold the close box.
    void BeginMoving(int X, int Y, bool NoDock);
    void BeginSizing(int HitCode);
    void TrackCloseBox();

    void SetParent(TWinControl* Parent) override;
    void SetVisible(bool Value) override;
    void SetBounds(int Left, int Top, int Width, int Height) override;
    TRect ClientRect() const override;
    void AlignControl(TControl* Control) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Loaded() override;
    void AlignControls(TControl* Control, TRect& Rect) override;
    bool PopupShown() const override { return !m_hiddenOffScreen; }
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* Component, TOperation Operation) override;
    void BoundsChanged(const TRect& Old) override;
    void WMNCCalcSize(TMessage& Message) override;
    void WMNCHitTest(TMessage& Message) override;
    void WMNCPaint(TMessage& Message) override;

private:
    friend class TDockX;
    // A run of visible controls in layout order that ends with a separator (or the last
    // control), with the summed sizes of its controls that are not separators.
    struct TControlGroup {
        std::vector<TControl*> Controls;
        int Width = 0;
        int Height = 0;
    };
    struct TDragState;
    bool Floating() const { return m_floatParent && Parent() == m_floatParent; }
    std::vector<TControlGroup> BuildGroups() const;
    void UpdateContentSizes();
    void UpdateOrderList(TControl* Control, bool Inserting);
    void SortOrderList();
    void PaintDockedFrame(TCanvas* Canvas, TDockX* Dock);
    // A point of the screen in the floating window's coordinates (its frame's corner).
    TPoint ScreenToWindow(const TPoint& Screen) const;
    void CloseFloating();
    // The drag's parts (DockBarsFloating.cpp).
    void ComputeDragTarget(TDragState& Drag, TPoint Cursor) const;
    bool InDockArea(const TDragState& Drag, const TDockX* Dock, TPoint Cursor) const;
    TRect FrameFor(const TDragState& Drag, TSize Size, TPoint Cursor) const;
    void ApplyDrag(const TDragState& Drag);
    // Every size of the floating window that the controls can wrap into (sizing).
    std::vector<TSize> FloatingWindowSizes();

    TCustomForm* m_hostForm = nullptr;
    TFloatParent* m_floatParent = nullptr;
    bool m_canDockLeftRight = true;
    bool m_closeButton = true;
    TDockX* m_defaultDock = nullptr;
    int m_dockRow = 0;
    int m_dockPos = -1;
    int m_contentHeight = 8;
    int m_contentWidth = 8;
    int m_horzThickness = 0;
    int m_vertThickness = 0;
    int m_wrapWidth = 0;
    TRect m_floatingRect;
    bool m_hiddenOffScreen = true;
    int m_rememberedLeft = 0;
    int m_arrangeControlsLock = 0;
    int m_boundsLock = 0;
    int m_dockingCount = 0;
    std::vector<TControl*> m_orderList;
    std::vector<std::uint32_t> m_lineSeparators;
    bool m_closePushed = false;
};

// Shows or hides the floating toolbars of a form for its state: hidden off screen while
// the form is hidden or minimised, or show is false (the application inactive).
void ShowHideFloatingToolbars(TCustomForm* Form, bool Show);

// --- Controls for a toolbar -------------------------------------------------------

class TToolbarSepX : public TGraphicControl {
public:
    explicit TToolbarSepX(TComponent* Owner);

    bool Blank() const { return m_blank; }
    void SetBlank(bool Value);
    // Its length along a horizontal and along a vertical line (1 and more).
    int SizeHorz() const { return m_sizeHorz; }
    void SetSizeHorz(int Value);
    int SizeVert() const { return m_sizeVert; }
    void SetSizeVert(int Value);

    void SetParent(TWinControl* Parent) override;

protected:
    void Paint() override;
    void CMHitTest(TMessage& Message) override;

private:
    void SetSize(int& Size, int Value);
    bool m_blank = false;
    int m_sizeHorz = 6;
    int m_sizeVert = 6;
};

enum class TButtonStateX { bsUp, bsDisabled, bsDown, bsExclusive, bsHot };
enum TButtonDisplayMode { dmBoth, dmGlyphOnly, dmTextOnly };

// An image list of one image size whose slots are handed out and given back one by one.
class TGlyphList : public TCustomImageList {
public:
    TGlyphList(int Width, int Height);
    // Fills a free slot; AddMasked refuses an image smaller than the list's size.
    int Add(const TBitmap* Image, const TBitmap* Mask);
    int AddMasked(const TBitmap* Image, TColor MaskColor);
    void Delete(int Index);
    int UsedCount() const { return m_count; }

private:
    int AllocateIndex();
    std::vector<bool> m_used;
    int m_count = 0;
};

// The glyph lists of all buttons, one per image size in use.
class TGlyphCache {
public:
    TGlyphList* GetList(int Width, int Height);
    void ReturnList(TGlyphList* List);
    bool Empty() const { return m_lists.empty(); }

private:
    std::vector<std::unique_ptr<TGlyphList>> m_lists;
};

// A button's glyph strip and its state images, built on first use in the shared cache,
// and the layout of glyph, caption and drop-down arrow.
class TButtonGlyph {
public:
    TButtonGlyph();
    ~TButtonGlyph();
    TButtonGlyph(const TButtonGlyph&) = delete;
    TButtonGlyph& operator=(const TButtonGlyph&) = delete;

    TBitmap* Glyph() const { return m_original.get(); }
    void SetGlyph(const TBitmap* Value);
    int NumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int Value);
    bool OldDisabledStyle() const { return m_oldDisabledStyle; }
    void SetOldDisabledStyle(bool Value);
    TColor TransparentColor() const { return m_transparentColor; }
    // Frees the built state images (a new glyph, new system colours).
    void Invalidate();
    // The slot of the state's image in the glyph list, built when needed; -1 without one.
    int CreateButtonGlyph(TButtonStateX State);
    TGlyphList* GlyphList() const { return m_glyphList; }

    // Where glyph, caption and arrow go inside Client (shifted by Offset).
    struct TLayoutResult {
        TPoint GlyphPos;
        TRect TextBounds;
        TPoint ArrowPos;
    };
    TLayoutResult CalcButtonLayout(TCanvas* Canvas, const TRect& Client, const TPoint& Offset,
                                   const std::string& Caption, TButtonLayout Layout, int Margin, int Spacing,
                                   bool DropArrow, TButtonDisplayMode DisplayMode, bool WordWrap) const;
    // Lays out and draws; returns the caption's rectangle.
    TRect Draw(TCanvas* Canvas, const TRect& Client, const TPoint& Offset, const std::string& Caption,
               TButtonLayout Layout, int Margin, int Spacing, bool DropArrow, TButtonStateX State,
               TButtonDisplayMode DisplayMode, bool WordWrap);

    // The small drop-down triangle at (X, Y); a disabled one is embossed.
    static void DrawArrow(TCanvas* Canvas, int X, int Y, bool Disabled, TColor Color);

    TNotifyEvent OnChange;

private:
    TSize ImageSize() const;
    void GlyphChanged();
    void AddDisabledImage(int& Index, TBitmap* Image);
    std::unique_ptr<TBitmap> m_original;
    TGlyphList* m_glyphList = nullptr;
    std::array<int, 5> m_indexes;
    TColor m_transparentColor = clOlive;
    int m_numGlyphs = 1;
    bool m_oldDisabledStyle = false;
};

class TToolbarButtonX : public TGraphicControl {
public:
    explicit TToolbarButtonX(TComponent* Owner);
    ~TToolbarButtonX() override;

    bool AllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool Value);
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int Value);
    bool Down() const { return m_down; }
    void SetDown(bool Value);
    TButtonDisplayMode DisplayMode() const { return m_displayMode; }
    void SetDisplayMode(TButtonDisplayMode Value);
    bool DropdownArrow() const { return m_dropdownArrow; }
    void SetDropdownArrow(bool Value);
    bool DropdownCombo() const { return m_dropdownCombo; }
    void SetDropdownCombo(bool Value);
    TPopupMenu* DropdownMenu() const { return m_dropdownMenu; }
    void SetDropdownMenu(TPopupMenu* Value);
    bool Flat() const { return m_flat; }
    void SetFlat(bool Value);
    TBitmap* Glyph() const { return m_glyph.Glyph(); }
    void SetGlyph(const TBitmap* Value);
    TButtonLayout Layout() const { return m_layout; }
    void SetLayout(TButtonLayout Value);
    int Margin() const { return m_margin; }
    void SetMargin(int Value);
    int NumGlyphs() const { return m_glyph.NumGlyphs(); }
    void SetNumGlyphs(int Value);
    bool OldDisabledStyle() const { return m_glyph.OldDisabledStyle(); }
    void SetOldDisabledStyle(bool Value);
    bool Opaque() const { return m_opaque; }
    void SetOpaque(bool Value);
    int Spacing() const { return m_spacing; }
    void SetSpacing(int Value);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool Value);

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseExit;

    TButtonStateX State() const { return m_state; }
    bool MouseInControl() const { return m_mouseInControl; }
    void Click() override;

protected:
    void Paint() override;
    void Loaded() override;
    void DblClick() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* Component, TOperation Operation) override;

private:
    friend struct TButtonUnit;
    void MouseEntered();
    void MouseLeft();
    void UpdateTracking();
    void HoverTick();
    void Redraw();
    void BroadcastGroup();
    bool InsideMainPart(int X, int Y) const;
    bool IsDropdownComboWithMenu() const { return m_dropdownCombo && m_dropdownMenu; }
    void PaintButton(TCanvas* Canvas);
    void DropMenu();
    void EndClick();

    TButtonGlyph m_glyph;
    TButtonStateX m_state = TButtonStateX::bsUp;
    bool m_allowAllUp = false;
    int m_groupIndex = 0;
    bool m_down = false;
    TButtonDisplayMode m_displayMode = dmBoth;
    bool m_dropdownArrow = true;
    bool m_dropdownCombo = false;
    TPopupMenu* m_dropdownMenu = nullptr;
    bool m_flat = true;
    TButtonLayout m_layout = blGlyphLeft;
    int m_margin = -1;
    bool m_opaque = true;
    int m_spacing = 4;
    bool m_wordWrap = false;
    bool m_mouseInControl = false;
    bool m_dragging = false;
    bool m_inClick = false;
    bool m_arrowPressed = false;
};

// Of the mouse messages pending after a drop-down menu closed (each a queued message,
// oldest first), the ones to post again: all but presses and double clicks aimed at
// Button (on its parent's window, inside its bounds).
std::vector<win::MSG> MouseMessagesToRepost(const std::vector<win::MSG>& Pending, const TControl* Button);

// --- The flat edit ----------------------------------------------------------------

class TEditX : public TCustomEdit {
public:
    explicit TEditX(TComponent* Owner);
    bool MouseInControl() const { return m_mouseInControl; }

protected:
    void Loaded() override;
    void Dispatch(TMessage& Message) override;
    void WMNCCalcSize(TMessage& Message) override;
    void WMNCPaint(TMessage& Message) override;

private:
    void AdjustHeight();
    bool m_mouseInControl = false;
};

void RegisterDockBarsClasses();
