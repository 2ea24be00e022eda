// TToolbarButtonX: states, the hover tracking shared by all buttons (one hover button,
// one 125 ms timer), groups, the drop-down menu and the painting; and TToolbarSepX.
#include "toolbars/DockBars.h"

#include "ui/CaptureLoop.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/Menus.h"

namespace {

// Interval of the shared hover timer; each tick asks the hover button whether the cursor is still
// over it, which catches leaving even when no mouse message arrives.
constexpr int kHoverIntervalMs = 125;
// Width of the arrow strip at the right edge of a combo button; the width change, the main-part
// hit test and the painting all use it.
constexpr int kComboArrowWidth = 11;

// The checkerboard of face and highlight that fills a stuck-down button, made on first
// need and made again when either colour changes.
struct TPatternBitmap {
    // Built lazily by Get and reset by DropIfColorsChanged or by the last Release, so the next Get
    // rebuilds it.
    std::unique_ptr<TBitmap> Bitmap;
    // The RGB values the bitmap was made with, kept so DropIfColorsChanged can tell whether the
    // system colours really changed.
    TColor Face = 0, Highlight = 0;

    TBitmap* Get() {
        if (Bitmap) return Bitmap.get();
        Face = ColorToRGB(clBtnFace);
        Highlight = ColorToRGB(clBtnHighlight);
        Bitmap = MakeCheckerBitmap(clBtnFace, clBtnHighlight);
        return Bitmap.get();
    }
    // Resets the bitmap only when one exists and either colour differs from the recorded one; the
    // next Get then rebuilds it with the new colours.
    void DropIfColorsChanged() {
        if (Bitmap && (Face != ColorToRGB(clBtnFace) || Highlight != ColorToRGB(clBtnHighlight))) Bitmap.reset();
    }
};

}  // namespace

// What the buttons share: the hover button, its timer and the hook that makes it leave
// when the application is deactivated; set up by the first button, torn down with the last.
struct TButtonUnit {
    // Count of live buttons; each constructor calls Acquire and each destructor calls Release, so
    // the shared timer and hook exist exactly while Users is above zero.
    int Users = 0;
    std::unique_ptr<TTimer> HoverTimer;
    // At most one button is hot-tracked at a time; MouseMove sets it, and MouseLeft and the
    // destructor clear it when it is themselves.
    TToolbarButtonX* HoverButton = nullptr;
    int MainHookId = 0;
    TPatternBitmap Pattern;

    // Function-local static, created on first use and shared by every button.
    static TButtonUnit& Get() {
        static TButtonUnit unit;
        return unit;
    }
    void Acquire() {
        // Only the call that takes Users from 0 to 1 creates the timer and hook; later calls only
        // count.
        if (Users++ > 0) return;
        HoverTimer = std::make_unique<TTimer>(nullptr);
        HoverTimer->SetEnabled(false);
        HoverTimer->SetInterval(kHoverIntervalMs);
        // The tick only lets the hover button leave (HoverTick never enters), so a hot button
        // cools off once the cursor has moved elsewhere.
        HoverTimer->OnTimer = [this](TObject*) {
            if (HoverButton) HoverButton->HoverTick();
        };
        // On CM_DEACTIVATE the hover button leaves, so no button stays hot while the application
        // is inactive; the hook returns false for every message.
        MainHookId = Application->HookMainWindow([this](TMessage& message) {
            if (message.Msg == CM_DEACTIVATE && HoverButton) HoverButton->MouseLeft();
            return false;
        });
    }
    void Release() {
        // Only the call that brings Users to 0 tears down; the pattern bitmap is dropped too and
        // is rebuilt on the next paint that needs it.
        if (--Users > 0) return;
        Application->UnhookMainWindow(MainHookId);
        HoverTimer.reset();
        Pattern.Bitmap.reset();
        HoverButton = nullptr;
    }
};

// Keeps, in queue order, every pending message that is not a mouse press on Button; DropMenu
// reposts these after the menu closes.
std::vector<win::MSG> MouseMessagesToRepost(const std::vector<win::MSG>& Pending, const TControl* Button) {
    std::vector<win::MSG> repost;
    for (const win::MSG& msg : Pending)
        if (!IsMousePressOn(msg, Button)) repost.push_back(msg);
    return repost;
}

// --- TToolbarSepX -----------------------------------------------------------------

TToolbarSepX::TToolbarSepX(TComponent* Owner) : TGraphicControl(Owner) {
    // A separator neither captures the mouse nor paints its whole rectangle, so the toolbar shows
    // through it.
    m_controlStyle &= ~(csCaptureMouse | csOpaque);
    SetBounds(0, 0, 6, 6);
}

// Null is accepted so the separator can be taken off its parent; any parent other than a TToolbarX
// throws.
void TToolbarSepX::SetParent(TWinControl* Parent) {
    if (Parent && !dynamic_cast<TToolbarX*>(Parent))
        throw EInvalidOperation("TToolbarSepX can only be placed on a TToolbarX");
    TGraphicControl::SetParent(Parent);
}

void TToolbarSepX::SetBlank(bool Value) {
    if (Value == m_blank) return;
    m_blank = Value;
    Invalidate();
}

void TToolbarSepX::SetSizeHorz(int Value) {
    SetSize(m_sizeHorz, Value);
}

void TToolbarSepX::SetSizeVert(int Value) {
    SetSize(m_sizeVert, Value);
}

// Size is m_sizeHorz or m_sizeVert; values are clamped to at least 1 (0 becomes 1), and a real
// change makes the parent toolbar re-arrange with its current wrap width and dock.
void TToolbarSepX::SetSize(int& Size, int Value) {
    Value = std::max(1, Value);
    if (Value == Size) return;
    Size = Value;
    if (auto* bar = dynamic_cast<TToolbarX*>(Parent())) bar->ArrangeControls(true, true, bar->WrapWidth(), bar->DockedTo());
}

void TToolbarSepX::CMHitTest(TMessage& Message) {
    // A press on a separator is a press on the toolbar at that point (it drags it).
    Message.Result = 0;
}

// Draws an etched line of shadow then highlight through the middle: horizontal in doLeftRight
// orientation, vertical otherwise; e.g. height 6 gives shadow at y 2 and highlight at y 3.
void TToolbarSepX::Paint() {
    auto* bar = dynamic_cast<TToolbarX*>(Parent());
    if (!bar || m_blank) return;
    TCanvas* canvas = Canvas();
    int width = Width(), height = Height();
    auto line = [canvas](TColor color, int x1, int y1, int x2, int y2) {
        canvas->Pen()->SetColor(color);
        canvas->MoveTo(x1, y1);
        canvas->LineTo(x2, y2);
    };
    if (DockOrientationOf(bar->DockedTo()) == doLeftRight) {
        line(clBtnShadow, 0, height / 2 - 1, width, height / 2 - 1);
        line(clBtnHighlight, 0, height / 2, width, height / 2);
    } else {
        line(clBtnShadow, width / 2 - 1, 0, width / 2 - 1, height);
        line(clBtnHighlight, width / 2, 0, width / 2, height);
    }
}

// --- TToolbarButtonX: life and properties -------------------------------------------

TToolbarButtonX::TToolbarButtonX(TComponent* Owner) : TGraphicControl(Owner) {
    // Assigns the style outright rather than adding to the inherited flags.
    m_controlStyle = csCaptureMouse | csOpaque | csDoubleClicks;
    SetParentColor(true);
    SetBounds(0, 0, 23, 22);
    m_glyph.OnChange = [this](TObject*) { Redraw(); };
    // Registers this button with the shared unit; the destructor balances it with Release.
    TButtonUnit::Get().Acquire();
}

TToolbarButtonX::~TToolbarButtonX() {
    TButtonUnit& unit = TButtonUnit::Get();
    // Clearing the hover pointer here keeps the timer and the deactivate hook from ever calling a
    // destroyed button.
    if (unit.HoverButton == this) {
        unit.HoverTimer->SetEnabled(false);
        unit.HoverButton = nullptr;
    }
    unit.Release();
}

void TToolbarButtonX::Redraw() {
    Invalidate();
}

void TToolbarButtonX::Loaded() {
    TGraphicControl::Loaded();
    // After streaming, the glyph is built for the up or disabled look to match the loaded Enabled
    // value.
    m_glyph.CreateButtonGlyph(Enabled() ? TButtonStateX::bsUp : TButtonStateX::bsDisabled);
}

void TToolbarButtonX::Notification(TComponent* Component, TOperation Operation) {
    TGraphicControl::Notification(Component, Operation);
    // When the drop-down menu is freed elsewhere, the pointer is dropped so the button never uses
    // a dead menu.
    if (Operation == TOperation::opRemove && Component == m_dropdownMenu) {
        m_dropdownMenu = nullptr;
        Redraw();
    }
}

// Sends CM_BUTTONPRESSED, carrying the group index and this button, to every control on the
// parent; group 0 means no group and sends nothing. Receivers handle it in Dispatch.
void TToolbarButtonX::BroadcastGroup() {
    if (m_groupIndex == 0 || !Parent()) return;
    TMessage message{CM_BUTTONPRESSED, static_cast<WPARAM>(m_groupIndex), reinterpret_cast<LPARAM>(this), 0};
    Parent()->Broadcast(message);
}

void TToolbarButtonX::SetAllowAllUp(bool Value) {
    if (Value == m_allowAllUp) return;
    m_allowAllUp = Value;
    // Siblings in the group copy the sender's AllowAllUp on receipt, so the setting spreads to the
    // whole group.
    BroadcastGroup();
}

void TToolbarButtonX::SetGroupIndex(int Value) {
    if (Value == m_groupIndex) return;
    m_groupIndex = Value;
    BroadcastGroup();
}

void TToolbarButtonX::SetDown(bool Value) {
    // Buttons outside a group can never stay down. A down button whose group forbids all-up cannot
    // be raised here; it only goes up when a sibling goes down.
    if (m_groupIndex == 0) Value = false;
    if (Value == m_down || (m_down && !m_allowAllUp)) return;
    m_down = Value;
    m_state = Value ? TButtonStateX::bsExclusive : TButtonStateX::bsUp;
    Redraw();
    // Only going down is announced, which makes any down sibling in the group go up.
    if (Value) BroadcastGroup();
}

void TToolbarButtonX::SetDisplayMode(TButtonDisplayMode Value) {
    if (Value == m_displayMode) return;
    m_displayMode = Value;
    Redraw();
}

void TToolbarButtonX::SetDropdownArrow(bool Value) {
    if (Value == m_dropdownArrow) return;
    m_dropdownArrow = Value;
    Redraw();
}

void TToolbarButtonX::SetDropdownCombo(bool Value) {
    if (Value == m_dropdownCombo) return;
    m_dropdownCombo = Value;
    // The arrow part is added to the button's width, or taken off it again.
    if (!IsLoading()) SetWidth(Value ? Width() + kComboArrowWidth : std::max(1, Width() - kComboArrowWidth));
    Redraw();
}

void TToolbarButtonX::SetDropdownMenu(TPopupMenu* Value) {
    if (Value == m_dropdownMenu) return;
    // Moves the free-notification from the old menu to the new one, so Notification clears the
    // pointer if the menu is destroyed.
    if (m_dropdownMenu) RemoveFreeNotification(m_dropdownMenu);
    m_dropdownMenu = Value;
    if (Value) FreeNotification(Value);
    Redraw();
}

void TToolbarButtonX::SetFlat(bool Value) {
    if (Value == m_flat) return;
    m_flat = Value;
    // Re-applies the opacity rule, since csOpaque depends on both Flat and Opaque.
    SetOpaque(m_opaque);
    Redraw();
}

void TToolbarButtonX::SetOpaque(bool Value) {
    m_opaque = Value;
    // A non-flat button is always opaque; a flat one only when Opaque is set, otherwise the parent
    // shows through.
    if (m_opaque || !m_flat) m_controlStyle |= csOpaque;
    else m_controlStyle &= ~csOpaque;
    Redraw();
}

void TToolbarButtonX::SetGlyph(const TBitmap* Value) {
    m_glyph.SetGlyph(Value);
}

void TToolbarButtonX::SetLayout(TButtonLayout Value) {
    if (Value == m_layout) return;
    m_layout = Value;
    Redraw();
}

void TToolbarButtonX::SetMargin(int Value) {
    // -1 is the lowest margin accepted; smaller values are ignored.
    if (Value == m_margin || Value < -1) return;
    m_margin = Value;
    Redraw();
}

void TToolbarButtonX::SetNumGlyphs(int Value) {
    m_glyph.SetNumGlyphs(Value);
}

void TToolbarButtonX::SetOldDisabledStyle(bool Value) {
    m_glyph.SetOldDisabledStyle(Value);
}

void TToolbarButtonX::SetSpacing(int Value) {
    if (Value == m_spacing) return;
    m_spacing = Value;
    Redraw();
}

void TToolbarButtonX::SetWordWrap(bool Value) {
    if (Value == m_wordWrap) return;
    m_wordWrap = Value;
    Redraw();
}

// --- Hover tracking ---------------------------------------------------------------

void TToolbarButtonX::MouseEntered() {
    // Ignored when disabled or already inside; only an up button turns hot, so down and exclusive
    // looks are kept.
    if (!Enabled() || m_mouseInControl) return;
    m_mouseInControl = true;
    if (m_state == TButtonStateX::bsUp) m_state = TButtonStateX::bsHot;
    Redraw();
    if (OnMouseEnter) OnMouseEnter(this);
}

void TToolbarButtonX::MouseLeft() {
    // While a press is being tracked the button does not leave. Hot goes back to up, and down does
    // too unless a Click is running, which keeps its pressed look until EndClick.
    if (!Enabled() || !m_mouseInControl || m_dragging) return;
    if (m_state == TButtonStateX::bsHot || (m_state == TButtonStateX::bsDown && !m_inClick))
        m_state = TButtonStateX::bsUp;
    m_mouseInControl = false;
    Redraw();
    TButtonUnit& unit = TButtonUnit::Get();
    if (unit.HoverButton == this) {
        unit.HoverTimer->SetEnabled(false);
        unit.HoverButton = nullptr;
    }
    if (OnMouseExit) OnMouseExit(this);
}

// Enters or leaves according to whether the control under the cursor is this button.
void TToolbarButtonX::UpdateTracking() {
    if (!Enabled()) return;
    if (::FindDragTarget(GetCursorPos(), true) == this) MouseEntered();
    else MouseLeft();
}

void TToolbarButtonX::HoverTick() {
    if (::FindDragTarget(GetCursorPos(), true) != this) MouseLeft();
}

// --- Mouse ------------------------------------------------------------------------

bool TToolbarButtonX::InsideMainPart(int X, int Y) const {
    // For a combo button with a menu the arrow strip is excluded, e.g. width 34 leaves a main part
    // 23 wide.
    int width = Width() - (IsDropdownComboWithMenu() ? kComboArrowWidth : 0);
    return PtInRect(Rect(0, 0, width, Height()), TPoint{X, Y});
}

void TToolbarButtonX::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (!Enabled()) return;
    // Right and middle presses only make the button hot.
    if (Button != mbLeft) {
        MouseEntered();
        return;
    }
    MouseEntered();
    // A combo button counts as arrow-pressed only with a menu and X in the last 11 pixels (width
    // 34: X from 23); a plain button with any menu counts every left press as an arrow press.
    m_arrowPressed = m_dropdownCombo ? m_dropdownMenu && X >= Width() - kComboArrowWidth : m_dropdownMenu != nullptr;
    // An already-down button keeps its exclusive look; with all-up allowed it is only redrawn.
    if (!m_down) {
        m_state = TButtonStateX::bsDown;
        Redraw();
    } else if (m_allowAllUp) {
        Redraw();
    }
    // A press on a menu's arrow opens the menu at once; anything else waits for the release.
    if (m_arrowPressed) {
        // The guard clears m_arrowPressed when Click returns or throws, so the next paint and the
        // next press start from false.
        struct TArrowReleased {
            bool& Pressed;
            ~TArrowReleased() { Pressed = false; }
        } released{m_arrowPressed};
        Click();
    } else {
        // Other presses are tracked: MouseMove updates the look and MouseUp decides on the click.
        m_dragging = true;
    }
}

void TToolbarButtonX::MouseMove(TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    TButtonUnit& unit = TButtonUnit::Get();
    // The cursor is over this button and another one holds the hover, so that one leaves first.
    // This button takes the hover only when the application is active and its form is the active
    // one or no form is active.
    if (unit.HoverButton != this && ::FindDragTarget(ClientToScreen(TPoint{X, Y}), true) == this) {
        if (unit.HoverButton) unit.HoverButton->MouseLeft();
        TCustomForm* form = ParentForm();
        if (Application->Active() && (!Screen->ActiveForm() || Screen->ActiveForm() == form)) {
            unit.HoverButton = this;
            unit.HoverTimer->SetEnabled(true);
            MouseEntered();
        }
    }
    if (!m_dragging) return;
    // While tracking, a down button stays exclusive; otherwise it looks pressed over the main part
    // and up elsewhere, so dragging off and back toggles the look.
    TButtonStateX state = m_down ? TButtonStateX::bsExclusive
                          : InsideMainPart(X, Y) ? TButtonStateX::bsDown
                                                 : TButtonStateX::bsUp;
    if (state != m_state) {
        m_state = state;
        Redraw();
    }
}

void TToolbarButtonX::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    // A right release also ends tracking of a left press and makes the button leave.
    if (Button == mbRight && Enabled()) {
        m_dragging = false;
        MouseLeft();
        return;
    }
    if (Button != mbLeft || !m_dragging) return;
    m_dragging = false;
    bool inside = InsideMainPart(X, Y);
    // A release inside a grouped button toggles it through SetDown, which refuses to raise it when
    // all-up is forbidden; a release outside restores the exclusive look of a down button.
    if (m_groupIndex != 0) {
        if (inside) SetDown(!m_down);
        else if (m_down) m_state = TButtonStateX::bsExclusive;
    }
    // Outside the main part there is no click, only a fresh check of the hover.
    if (inside) Click();
    else UpdateTracking();
}

void TToolbarButtonX::DblClick() {
    // Double clicks reach the base class only while the button is down.
    if (m_down) TGraphicControl::DblClick();
}

// m_inClick keeps MouseLeft from resetting the pressed look; MouseLeft drops the hover before the
// handler or menu runs. Without a menu, or for a combo's main part, the plain click runs;
// otherwise the menu drops. EndClick runs on both paths and exceptions are rethrown.
void TToolbarButtonX::Click() {
    m_inClick = true;
    if (m_state == TButtonStateX::bsUp || m_state == TButtonStateX::bsHot) {
        m_state = TButtonStateX::bsDown;
        Redraw();
    }
    MouseLeft();
    try {
        if (!m_dropdownMenu || (m_dropdownCombo && !m_arrowPressed)) TGraphicControl::Click();
        else DropMenu();
    } catch (...) {
        EndClick();
        throw;
    }
    EndClick();
}

void TToolbarButtonX::EndClick() {
    m_inClick = false;
    if (m_state == TButtonStateX::bsDown) m_state = TButtonStateX::bsUp;
    // The click handler may have started destroying the button, in which case no redraw or
    // tracking is done.
    if (IsDestroying()) return;
    Redraw();
    UpdateTracking();
}

void TToolbarButtonX::DropMenu() {
    // Mouse capture is released before the menu opens.
    SetMouseCapture(false);
    TPopupMenu* menu = m_dropdownMenu;
    TPopupAlignment alignment = menu->Alignment();
    // The menu's own alignment is put back however this method exits.
    struct TRestore {
        TPopupMenu* Menu;
        TPopupAlignment Alignment;
        ~TRestore() { Menu->SetAlignment(Alignment); }
    } restore{menu, alignment};
    menu->SetAlignment(paLeft);
    auto* bar = dynamic_cast<TToolbarX*>(Parent());
    TDockX* dock = bar ? bar->DockedTo() : nullptr;
    // Below the left edge by default; docked left, beside the top-right corner; docked right, at
    // the top-left with right alignment.
    TPoint at = ClientToScreen(TPoint{0, Height()});
    if (dock && dock->Position() == dpLeft) {
        at = ClientToScreen(TPoint{Width(), 0});
    } else if (dock && dock->Position() == dpRight) {
        at = ClientToScreen(TPoint{0, 0});
        menu->SetAlignment(paRight);
    }
    menu->SetPopupComponent(this);
    {
        // A press on this button while its menu is up only closes the menu.
        TMessageFilterScope filter([this](win::MSG& msg) { return IsMousePressOn(msg, this); });
        menu->Popup(at.X, at.Y);
    }
    // The mouse presses left in the queue go on, but not those on this button, which
    // would open the menu again.
    std::vector<win::MSG> pending;
    win::MSG msg;
    // Takes every queued mouse-button message out of the queue; a WM_QUIT is posted again and
    // stops the collecting.
    while (win::PeekMessage(&msg, 0, win::WM_LBUTTONDOWN, win::WM_MBUTTONDBLCLK, win::PM_REMOVE)) {
        if (msg.message == win::WM_QUIT) {
            win::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        pending.push_back(msg);
    }
    for (const win::MSG& again : MouseMessagesToRepost(pending, this))
        win::PostMessage(again.hwnd, again.message, again.wParam, again.lParam);
}

// --- Messages and painting ----------------------------------------------------------

void TToolbarButtonX::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_BUTTONPRESSED: {
        // The sender travels in LParam; messages for another group, with no sender or from this
        // button itself are ignored.
        auto* sender = reinterpret_cast<TToolbarButtonX*>(Message.LParam);
        if (static_cast<int>(Message.WParam) != m_groupIndex || !sender || sender == this) break;
        // A down sender forces this button up, keeping at most one button down per group, and its
        // AllowAllUp is copied.
        if (sender->Down() && m_down) {
            m_down = false;
            m_state = TButtonStateX::bsUp;
            Redraw();
        }
        m_allowAllUp = sender->AllowAllUp();
        break;
    }
    case CM_DIALOGCHAR:
        // A matching accelerator in the caption clicks the button; Result 1 marks it handled and
        // the early return skips the base dispatch.
        if (IsAccel(static_cast<char>(Message.WParam), Caption()) && Enabled() && Visible()) {
            Click();
            Message.Result = 1;
            return;
        }
        break;
    case CM_ENABLEDCHANGED:
        // The glyph is rebuilt for the new enabled state and hover is re-checked, since a disabled
        // button neither enters nor leaves.
        m_glyph.CreateButtonGlyph(Enabled() ? TButtonStateX::bsUp : TButtonStateX::bsDisabled);
        UpdateTracking();
        Redraw();
        break;
    case CM_SYSCOLORCHANGE:
        // The shared pattern is dropped only if the system colours actually differ; the glyph is
        // rebuilt for the current state.
        TButtonUnit::Get().Pattern.DropIfColorsChanged();
        m_glyph.Invalidate();
        m_glyph.CreateButtonGlyph(m_state);
        break;
    case CM_MOUSELEAVE: MouseLeft(); break;
    default: break;
    }
    TGraphicControl::Dispatch(Message);
}

void TToolbarButtonX::Paint() {
    // Opaque buttons are drawn into a bitmap filled with Color and copied in one step; transparent
    // flat ones draw directly so the parent shows through.
    if (m_opaque || !m_flat) {
        // Painted off screen, so that the button appears at once.
        TBitmap buffer;
        buffer.SetSize(Width(), Height());
        TCanvas* canvas = buffer.Canvas();
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(Rect(0, 0, Width(), Height()));
        canvas->Font()->Assign(Font());
        PaintButton(canvas);
        Canvas()->Draw(0, 0, &buffer);
        return;
    }
    PaintButton(Canvas());
}

void TToolbarButtonX::PaintButton(TCanvas* Canvas) {
    using S = TButtonStateX;
    // Painting also fixes the state: disabled forces bsDisabled and ends tracking; after
    // re-enabling, a down grouped button becomes exclusive and any other becomes up.
    if (!Enabled()) {
        m_state = S::bsDisabled;
        m_dragging = false;
    } else if (m_state == S::bsDisabled) {
        m_state = m_down && m_groupIndex != 0 ? S::bsExclusive : S::bsUp;
    }
    bool pushed = m_state == S::bsDown || m_state == S::bsExclusive;
    bool combo = IsDropdownComboWithMenu();
    // Non-flat buttons always have edges; flat ones only when pushed or hovered while enabled.
    bool edges = !m_flat || pushed || (m_mouseInControl && m_state != S::bsDisabled);
    auto drawEdge = [&](TRect r, bool down) {
        if (!m_flat) Canvas->DrawEdge(r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT | BF_MIDDLE);
        else Canvas->DrawEdge(r, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    };
    TRect main = Rect(0, 0, Width(), Height());
    // With the arrow pressed on a combo, only the arrow strip is sunk and the main part stays
    // raised.
    bool mainPushed = pushed && !(combo && m_arrowPressed);
    if (combo) {
        if (edges) drawEdge(Rect(Width() - kComboArrowWidth, 0, Width() - 2, Height()), pushed && m_arrowPressed);
        main.Right -= kComboArrowWidth;
    }
    if (edges) drawEdge(main, mainPushed);
    TRect content = main;
    // Content is inset 1 pixel for flat buttons and 2 otherwise, and shifted by 1,1 when the main
    // part is pushed.
    InflateRect(content, m_flat ? -1 : -2, m_flat ? -1 : -2);
    TPoint offset = mainPushed ? TPoint{1, 1} : TPoint{0, 0};
    // Exclusive buttons get the checkerboard fill, except flat ones under the cursor.
    if (m_state == S::bsExclusive && !(m_flat && m_mouseInControl)) {
        Canvas->Brush()->SetBitmap(TButtonUnit::Get().Pattern.Get());
        Canvas->FillRect(content);
        Canvas->Brush()->SetBitmap(nullptr);
    }
    // The glyph draws its own arrow only for a non-combo button with both the arrow flag and a
    // menu.
    m_glyph.Draw(Canvas, content, offset, Caption(), m_layout, m_margin, m_spacing,
                 m_dropdownArrow && m_dropdownMenu && !m_dropdownCombo, m_state, m_displayMode, m_wordWrap);
    // Combo buttons draw their arrow separately, vertically centred near the right edge and greyed
    // when disabled.
    if (combo) TButtonGlyph::DrawArrow(Canvas, Width() - 13, Height() / 2 - 1, m_state == S::bsDisabled, Font()->Color());
}

