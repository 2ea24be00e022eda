/*
 * Implements the speed button: setters store a value and repaint, or tell the group; a left press
 * shows the Down look, may pop the drop-down menu and starts the repeat timer; a release toggles
 * Down inside a group and fires Click. Buttons of a group agree through a CM_BUTTONPRESSED
 * broadcast to the parent's controls, handled in Dispatch and ButtonPressed. Paint draws
 * background, frame, checkered pattern and glyph into an off-screen bitmap and copies it at once.
 * The shared pattern bitmap lives while g_buttonCount, kept by constructor and destructor, is
 * above zero.
 */
#include "controls/ExSpeedButton.h"

#include "controls/ExUtils.h"
#include "ui/Forms.h"
#include "ui/TypInfo.h"

namespace {

// The checkered pattern of buttons held down in a group, shared while any button lives.
int g_buttonCount = 0;
// Made by Pattern() on first need and reset when the last button is destroyed.
std::unique_ptr<TBitmap> g_pattern;

TBitmap* Pattern() {
    // After the last button has gone, a later call makes the bitmap again.
    if (!g_pattern) g_pattern = MakeCheckerBitmap(clBtnFace, clWhite);
    return g_pattern.get();
}

// A one-pixel frame, light on the top and left, dark on the bottom and right; the
// rectangle shrinks to what lies inside it.
void Frame3D(TCanvas* canvas, TRect& r, TColor topLeft, TColor bottomRight) {
    canvas->Pen()->SetColor(topLeft);
    // Left edge from the bottom up, then the top edge, in the top-left colour.
    canvas->Polyline({{r.Left, r.Bottom - 1}, {r.Left, r.Top}, {r.Right - 1, r.Top}});
    canvas->Pen()->SetColor(bottomRight);
    // Right edge down, then the bottom edge, ending at Left - 1, one pixel past the left column.
    canvas->Polyline({{r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left - 1, r.Bottom - 1}});
    // For example 0,0,25,25 becomes 1,1,24,24.
    InflateRect(r, -1, -1);
}

}  // namespace

TExSpeedButton::TExSpeedButton(TComponent* Owner)
    : TGraphicControl(Owner), m_glyph(std::make_unique<TExButtonGlyph>()), m_buffer(std::make_unique<TBitmap>()) {
    // The button decides its clicks itself (groups, menus, repeats).
    m_controlStyle = csCaptureMouse | csOpaque | csDoubleClicks;
    SetBounds(0, 0, 25, 25);
    SetParentShowHint(false);
    SetShowHint(true);
    // Any glyph change repaints the button.
    m_glyph->OnChange = [this](TObject*) { Invalidate(); };
    // Counts the live buttons that share the pattern bitmap.
    ++g_buttonCount;
}

TExSpeedButton::~TExSpeedButton() {
    // The last button to go frees the shared pattern.
    if (--g_buttonCount == 0) g_pattern.reset();
}

// --- Properties --------------------------------------------------------------------

void TExSpeedButton::SetAlignment(TAlignment Value) {
    if (Value == Alignment()) return;
    m_glyph->SetAlignment(Value);
    Invalidate();
}

void TExSpeedButton::SetWordWrap(bool Value) {
    if (Value == WordWrap()) return;
    m_glyph->SetWordWrap(Value);
    Invalidate();
}

void TExSpeedButton::SetAllowAllUp(bool Value) {
    if (Value == m_allowAllUp) return;
    m_allowAllUp = Value;
    // The other buttons of the group copy AllowAllUp from this one in ButtonPressed.
    AnnounceToGroup();
}

void TExSpeedButton::SetAllowTimer(bool Value) {
    m_allowTimer = Value;
    // Turning the repeat off destroys the timer; the next press with AllowTimer makes a new one.
    if (!Value && m_repeatTimer) {
        delete m_repeatTimer;
        m_repeatTimer = nullptr;
    }
}

void TExSpeedButton::SetGroupIndex(int Value) {
    if (Value == m_groupIndex) return;
    m_groupIndex = Value;
    // Under the new index, a button that is down makes the other down buttons of that group come
    // up.
    AnnounceToGroup();
}

void TExSpeedButton::SetDown(bool Value) {
    // Outside a group (index 0) a button cannot stay down.
    if (m_groupIndex == 0) Value = false;
    // A group without AllowAllUp always keeps one button down.
    if (Value == m_down || (m_down && !m_allowAllUp)) return;
    m_down = Value;
    m_state = Value ? ebsExclusive : ebsUp;
    Invalidate();
    // Only going down is broadcast, so the group's other down button comes up.
    if (Value) AnnounceToGroup();
}

void TExSpeedButton::SetDropDownMenu(TPopupMenu* Value) {
    if (Value == m_dropDownMenu) return;
    // Registered for free notification so that Notification clears the pointer when the menu is
    // destroyed.
    if (m_dropDownMenu) RemoveFreeNotification(m_dropDownMenu);
    m_dropDownMenu = Value;
    if (Value) FreeNotification(Value);
    // The menu only shows in the drawing through the drop-down mark.
    if (m_markDropDown) Invalidate();
}

void TExSpeedButton::SetFlat(bool Value) {
    if (Value == m_flat) return;
    m_flat = Value;
    Invalidate();
}

void TExSpeedButton::SetGrayedInactive(bool Value) {
    if (Value == m_grayedInactive) return;
    m_grayedInactive = Value;
    Invalidate();
}

void TExSpeedButton::SetLayout(TButtonLayout Value) {
    if (Value == m_layout) return;
    m_layout = Value;
    Invalidate();
}

void TExSpeedButton::SetMargin(int Value) {
    // -1 is the smallest accepted value; anything lower is ignored.
    if (Value == m_margin || Value < -1) return;
    m_margin = Value;
    Invalidate();
}

void TExSpeedButton::SetMarkDropDown(bool Value) {
    if (Value == m_markDropDown) return;
    m_markDropDown = Value;
    Invalidate();
}

void TExSpeedButton::SetNumGlyphs(int Value) {
    // Held to 1..5: 0 becomes 1, 9 becomes 5.
    Value = std::min(std::max(Value, 1), 5);
    if (Value == NumGlyphs()) return;
    m_glyph->SetNumGlyphs(Value);
    Invalidate();
}

void TExSpeedButton::SetSpacing(int Value) {
    if (Value == m_spacing) return;
    m_spacing = Value;
    Invalidate();
}

void TExSpeedButton::SetStyle(TButtonStyle Value) {
    if (Value == m_style) return;
    m_style = Value;
    Invalidate();
}

void TExSpeedButton::SetTransparent(bool Value) {
    if (Value == m_transparent) return;
    m_transparent = Value;
    Invalidate();
}

void TExSpeedButton::Notification(TComponent* Component, TOperation Operation) {
    TGraphicControl::Notification(Component, Operation);
    if (Operation == TOperation::opRemove && Component == m_dropDownMenu) {
        m_dropDownMenu = nullptr;
        if (m_markDropDown) Invalidate();
    }
}

void TExSpeedButton::Loaded() {
    TGraphicControl::Loaded();
    // Once the stored properties are in, the resting image is built ahead of the first paint.
    PrepareRestingImage();
}

void TExSpeedButton::PrepareRestingImage() {
    // Disabled wins over flat; the image index returned is not used here.
    m_glyph->CreateButtonGlyph(!Enabled() ? ebsDisabled : m_flat ? ebsInactive : ebsUp);
}

// --- Groups ------------------------------------------------------------------------

void TExSpeedButton::AnnounceToGroup() {
    if (m_groupIndex == 0 || !Parent()) return;
    // The sender travels in LPARAM; Dispatch casts it back.
    TMessage message{CM_BUTTONPRESSED, static_cast<WPARAM>(m_groupIndex), reinterpret_cast<LPARAM>(this), 0};
    Parent()->Broadcast(message);
}

void TExSpeedButton::ButtonPressed(int Group, TExSpeedButton* Sender) {
    // Ignores other groups, its own broadcast, a sender that is not a speed button and a parent
    // without a window.
    if (Group != m_groupIndex || !Sender || Sender == this || !Parent() || !Parent()->HandleAllocated()) return;
    // Set directly rather than through SetDown, so this answer neither broadcasts again nor meets
    // the AllowAllUp rule.
    if (Sender->Down() && m_down) {
        // The other one went down: this one comes up, quietly.
        m_down = false;
        m_state = ebsUp;
        Invalidate();
    }
    // Each button of the group takes the sender's AllowAllUp, so the whole group shares one
    // setting.
    m_allowAllUp = Sender->AllowAllUp();
}

// --- Mouse -------------------------------------------------------------------------

void TExSpeedButton::Click() {
    // The form's ModalResult is set before the base Click runs the OnClick handler.
    if (TCustomForm* form = ParentForm()) form->SetModalResult(m_modalResult);
    TGraphicControl::Click();
}

void TExSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // A press that arrives while the drop-down menu is open is ignored.
    if (m_menuTracking) return;
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    // Any press, of any mouse button, marks the mouse as inside.
    if (Enabled() && !m_mouseInside) {
        m_mouseInside = true;
        Invalidate();
    }
    if (Button != mbLeft || (Shift & ssDouble) || !Enabled()) return;
    // A button already down in a group keeps its Exclusive look.
    if (!m_down) {
        m_state = ebsDown;
        Invalidate();
    }
    m_dragging = true;
    // While set, ReleaseLogic does not click; the catch clears it again if the menu throws.
    m_menuTracking = true;
    try {
        if (m_dropDownMenu && m_dropDownMenu->AutoPopup() && !IsDesigning()) {
            ShowDropDownMenu();
            // With m_menuTracking still set, this release restores the look and stops the timer
            // without a Click.
            MouseUp(mbLeft, Shift, X, Y);  // the menu took the press: it ends here
        }
        // A press already queued on this button, such as the one that closed the menu, is dropped
        // so it does not start another press.
        DiscardQueuedPress();
    } catch (...) {
        m_menuTracking = false;
        throw;
    }
    m_menuTracking = false;
    if (m_allowTimer) {
        if (!m_repeatTimer) m_repeatTimer = new TRepeatTimer(this, [this](TObject* sender) { TimerExpired(sender); });
        // Each press starts over: first InitPause, then RepeatInterval between clicks.
        m_repeatTimer->Start(m_initPause, m_repeatInterval);
    }
}

void TExSpeedButton::ShowDropDownMenu() {
    // The menu takes the mouse from here on.
    if (GetCaptureControl()) SetCaptureControl(nullptr);
    m_dropDownMenu->SetPopupComponent(this);
    // dmpBottom opens below the button at its left edge; dmpRight opens beside its right edge at
    // the top.
    const TPoint at = ClientToScreen(m_menuPosition == dmpBottom ? Point(-1, Height()) : Point(Width(), -1));
    m_dropDownMenu->Popup(at.X, at.Y);
}

void TExSpeedButton::DiscardQueuedPress() {
    if (!Parent() || !Parent()->HandleAllocated()) return;
    win::MSG queued;
    // PM_NOREMOVE only looks; the message is dropped only when it is a press on this button.
    if (win::PeekMessage(&queued, Parent()->Handle(), win::WM_LBUTTONDOWN, win::WM_LBUTTONDBLCLK, win::PM_NOREMOVE) &&
        IsMousePressOn(queued, this))
        DiscardMessage(queued.hwnd, queued.message);
}

void TExSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    // Only a left press that MouseDown accepted changes the look.
    if (!m_dragging) return;
    const bool inside = PtInRect(ClientRect(), Point(X, Y));
    // A group button that is down stays Exclusive; otherwise the pointer leaving the button during
    // a press turns Down into Up.
    const TExButtonState state = m_down ? ebsExclusive : inside ? ebsDown : ebsUp;
    if (state == m_state) return;
    m_state = state;
    Invalidate();
}

void TExSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    ReleaseLogic(Button, X, Y);
    if (m_repeatTimer) m_repeatTimer->Stop();
}

void TExSpeedButton::ReleaseLogic(TMouseButton Button, int X, int Y) {
    if (Button == mbLeft && m_dragging) {
        m_dragging = false;
        const bool inside = X >= 0 && X < ClientWidth() && Y >= 0 && Y <= ClientHeight();
        if (m_groupIndex != 0) {
            if (inside) {
                // SetDown's rules apply, so a down button without AllowAllUp stays down.
                SetDown(!m_down);
                if (m_down) Invalidate();
            } else {
                // Released outside: the look returns to what Down says, with no toggle.
                m_state = m_down ? ebsExclusive : ebsUp;
                Invalidate();
            }
        } else {
            // A button outside a group comes up and drops its hover flag; UpdateTracking below
            // checks the mouse again.
            m_state = ebsUp;
            m_mouseInside = false;
            Invalidate();
        }
        // A press on the drop-down menu never clicks the button.
        if (inside && !m_menuTracking) Click();
    }
    // Runs on every release, whichever mouse button it was.
    UpdateTracking();
}

void TExSpeedButton::TimerExpired(TObject*) {
    // Repeats only while the look is Down and the mouse is captured; dragging out turns the look
    // to Up and pauses the clicks.
    if (m_state == ebsDown && MouseCapture()) Click();
}

void TExSpeedButton::DblClick() {
    // Double clicks reach the base only for a button that is down.
    if (!m_menuTracking && m_down) TGraphicControl::DblClick();
}

void TExSpeedButton::UpdateTracking() {
    const bool inside = IsMouseOverControl(this);
    if (inside == m_mouseInside) return;
    m_mouseInside = inside;
    // Only the flat look differs with the mouse over it.
    if (m_flat) Invalidate();
}

void TExSpeedButton::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_BUTTONPRESSED:
        ButtonPressed(static_cast<int>(Message.WParam),
                      dynamic_cast<TExSpeedButton*>(reinterpret_cast<TControl*>(Message.LParam)));
        return;
    case CM_DIALOGCHAR:
        // The accelerator of the caption clicks the button; Result 1 marks the key as taken.
        if (Enabled() && IsAccel(static_cast<char>(Message.WParam), Caption())) {
            Click();
            Message.Result = 1;
            return;
        }
        break;
    case CM_ENABLEDCHANGED:
        PrepareRestingImage();
        UpdateTracking();
        break;
    case CM_VISIBLECHANGED:
        if (Visible()) UpdateTracking();
        break;
    case CM_SYSCOLORCHANGE:
        m_glyph->Invalidate();
        Invalidate();
        break;
    case CM_MOUSEENTER:
        // Entering counts only while a window of this thread is in the foreground.
        if (IsForegroundThreadWindow() && Enabled() && !m_mouseInside) {
            m_mouseInside = true;
            if (m_flat) Invalidate();
        }
        break;
    case CM_MOUSELEAVE:
        // Leaving during a press keeps the button lit until the release.
        if (Enabled() && m_mouseInside && !m_dragging) {
            m_mouseInside = false;
            if (m_flat) Invalidate();
        }
        break;
    case win::WM_RBUTTONDOWN:
    case win::WM_RBUTTONUP:
        // Right presses go to the base, then the hover flag is checked again.
        TGraphicControl::Dispatch(Message);
        UpdateTracking();
        return;
    default: break;
    }
    TGraphicControl::Dispatch(Message);
}

// --- Painting ----------------------------------------------------------------------

void TExSpeedButton::DrawButtonFrame(TCanvas* Canvas, TRect& Rect, bool Pressed) {
    // bsAutoDetect and bsNew both draw the new look; only bsWin31 draws the old.
    const bool newLook = m_style != bsWin31;  // every shell here draws the new look
    if (Pressed) {
        if (newLook && !m_flat) {
            Frame3D(Canvas, Rect, clWindowFrame, clBtnHighlight);
            Frame3D(Canvas, Rect, clBtnShadow, clBtnFace);
        } else if (!newLook && !m_flat) {
            // Old style pressed: a black frame, then a shadow line on the top and left edges that
            // reaches Rect.Right.
            Frame3D(Canvas, Rect, clWindowFrame, clWindowFrame);
            Canvas->Pen()->SetColor(clBtnShadow);
            Canvas->Polyline({{Rect.Left, Rect.Bottom - 1}, {Rect.Left, Rect.Top}, {Rect.Right, Rect.Top}});
            InflateRect(Rect, -1, -1);
        } else {
            // Flat and pressed: one sunken frame, in either style.
            Frame3D(Canvas, Rect, clWindowFrame, clBtnHighlight);
        }
    } else if (newLook) {
        if (m_flat) {
            Frame3D(Canvas, Rect, clBtnHighlight, clBtnShadow);
        } else {
            Frame3D(Canvas, Rect, clBtnHighlight, clWindowFrame);
            Frame3D(Canvas, Rect, clBtnFace, clBtnShadow);
        }
    } else if (m_flat) {
        Frame3D(Canvas, Rect, clBtnHighlight, clWindowFrame);
    } else {
        Frame3D(Canvas, Rect, clWindowFrame, clWindowFrame);
        Frame3D(Canvas, Rect, clBtnHighlight, clBtnShadow);
    }
    // For example, a raised new-look button of 0,0,25,25 ends at 3,3,22,22: two frames and this
    // inset.
    InflateRect(Rect, -1, -1);
}

void TExSpeedButton::Paint() {
    // Outside the designer a disabled button shows the disabled look, and any press in progress
    // ends.
    if (!Enabled() && !IsDesigning()) {
        m_state = ebsDisabled;
        m_dragging = false;
    } else if (m_state == ebsDisabled) {
        // Once enabled again, the look comes back from Down and GroupIndex.
        m_state = m_down && m_groupIndex != 0 ? ebsExclusive : ebsUp;
    }
    TExButtonState drawState = m_state;
    // A flat button without the mouse over it draws the inactive look.
    if (m_flat && !m_mouseInside && !IsDesigning()) drawState = ebsInactive;

    m_buffer->SetSize(Width(), Height());
    TCanvas* canvas = m_buffer->Canvas();
    canvas->Font()->Assign(Font());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clBtnFace);
    TRect r = ClientRect();
    canvas->FillRect(r);
    if (m_transparent) PaintParentBackground(this, canvas);

    const bool pressed = m_state == ebsDown || m_state == ebsExclusive;
    // Without a frame the rectangle still shrinks by 2, as much as a flat raised frame takes, so
    // the glyph keeps its place.
    if (drawState != ebsInactive || m_state == ebsExclusive) DrawButtonFrame(canvas, r, pressed);
    else InflateRect(r, -2, -2);
    if (m_state == ebsExclusive && !m_flat) {
        TRect pattern = r;
        // The pattern also covers the one-pixel inset left inside the frame.
        InflateRect(pattern, 1, 1);
        canvas->Brush()->SetBitmap(Pattern());
        canvas->FillRect(pattern);
        canvas->Brush()->SetBitmap(nullptr);
    }
    // The content of a pressed button moves one pixel right and down.
    const TPoint offset = pressed ? Point(1, 1) : Point(0, 0);
    // GrayedInactive gives the glyph the drawn look (inactive when not hovered); a disabled button
    // always draws the disabled image.
    const TExButtonState glyphState = m_state != ebsDisabled && m_grayedInactive ? drawState : m_state;
    m_glyph->Draw(canvas, r, offset, Caption(), m_layout, m_margin, m_spacing, m_markDropDown && m_dropDownMenu,
                  glyphState);
    // The finished picture reaches the screen in one copy.
    Canvas()->Draw(0, 0, m_buffer.get());
}

void RegisterExSpeedButtonClasses() {
    // Registration happens once, however often this is called.
    static bool registered = false;
    if (registered) return;
    registered = true;
    // The defaults given here match the member initialisers in the class.
    TClassRegistrar<TExSpeedButton>("TExSpeedButton", "TGraphicControl")
        .Creatable()
        .Enum("Alignment", "TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}, &TExSpeedButton::Alignment,
              &TExSpeedButton::SetAlignment)
        .Default(taCenter)
        .Bool("AllowAllUp", &TExSpeedButton::AllowAllUp, &TExSpeedButton::SetAllowAllUp)
        .Default(false)
        .Bool("AllowTimer", &TExSpeedButton::AllowTimer, &TExSpeedButton::SetAllowTimer)
        .Default(false)
        .Integer("GroupIndex", &TExSpeedButton::GroupIndex, &TExSpeedButton::SetGroupIndex)
        .Default(0)
        .Bool("Down", &TExSpeedButton::Down, &TExSpeedButton::SetDown)
        .Default(false)
        .Component<TPopupMenu>("DropDownMenu", "TPopupMenu", &TExSpeedButton::DropDownMenu,
                               &TExSpeedButton::SetDropDownMenu)
        .Enum("MenuPosition", "TExDropDownMenuPos", {"dmpBottom", "dmpRight"}, &TExSpeedButton::MenuPosition,
              &TExSpeedButton::SetMenuPosition)
        .Default(dmpBottom)
        .Bool("Flat", &TExSpeedButton::Flat, &TExSpeedButton::SetFlat)
        .Default(false)
        .Object("Glyph", "TBitmap", &TExSpeedButton::Glyph)
        .Bool("GrayedInactive", &TExSpeedButton::GrayedInactive, &TExSpeedButton::SetGrayedInactive)
        .Default(true)
        .Integer("InitPause", &TExSpeedButton::InitPause, &TExSpeedButton::SetInitPause)
        .Default(500)
        .Enum("Layout", "TButtonLayout", {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"},
              &TExSpeedButton::Layout, &TExSpeedButton::SetLayout)
        .Default(blGlyphTop)
        .Integer("Margin", &TExSpeedButton::Margin, &TExSpeedButton::SetMargin)
        .Default(-1)
        .Bool("MarkDropDown", &TExSpeedButton::MarkDropDown, &TExSpeedButton::SetMarkDropDown)
        .Default(true)
        .Integer("ModalResult", &TExSpeedButton::ModalResult, &TExSpeedButton::SetModalResult, "TModalResult")
        .Default(0)
        .Integer("NumGlyphs", &TExSpeedButton::NumGlyphs, &TExSpeedButton::SetNumGlyphs, "TExNumGlyphs")
        .Default(1)
        .Integer("RepeatInterval", &TExSpeedButton::RepeatInterval, &TExSpeedButton::SetRepeatInterval)
        .Default(100)
        .Integer("Spacing", &TExSpeedButton::Spacing, &TExSpeedButton::SetSpacing)
        .Default(1)
        .Enum("Style", "TButtonStyle", {"bsAutoDetect", "bsWin31", "bsNew"}, &TExSpeedButton::Style,
              &TExSpeedButton::SetStyle)
        .Default(bsAutoDetect)
        .Bool("Transparent", &TExSpeedButton::Transparent, &TExSpeedButton::SetTransparent)
        .Default(false)
        .Bool("WordWrap", &TExSpeedButton::WordWrap, &TExSpeedButton::SetWordWrap)
        .Default(false);
}
