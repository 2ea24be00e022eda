// TControl, the windowless TGraphicControl, TCustomControl, the control canvas and the
// mouse capture. The windowed half (TWinControl and its Qt bridge) is in WinControl.cpp.
#include "ui/Controls.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>
#include <algorithm>

#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/TypInfo.h"

namespace {
// The one control that holds the mouse capture, shared by every control. GetCaptureControl and
// MouseCapture read it, SetCaptureControl changes it, and the destructor of the holding control
// clears it.
TControl* g_captureControl = nullptr;

// True for the down and double-click messages of the left, right and middle buttons, and false for
// ups, moves and everything else. WndProc uses it to cancel hints, and IsMousePressOn uses it to
// recognise presses.
bool IsButtonPress(UINT msg) {
    switch (msg) {
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
    case win::WM_RBUTTONDOWN:
    case win::WM_RBUTTONDBLCLK:
    case win::WM_MBUTTONDOWN:
    case win::WM_MBUTTONDBLCLK: return true;
    default: return false;
    }
}
}  // namespace

TControl* GetCaptureControl() {
    return g_captureControl;
}

void SetCaptureControl(TControl* control) {
    // Giving the capture to the control that already holds it does nothing: no notice is sent and
    // no grab is made.
    TControl* old = g_captureControl;
    if (old == control) return;
    g_captureControl = control;
    // The window that holds the capture grabs the toolkit's mouse too.
    if (old) {
        // The toolkit grab belongs to a window. That is the control itself when it is windowed, or
        // its parent for a windowless one.
        TWinControl* window = old->IsWindowed() ? static_cast<TWinControl*>(old) : old->Parent();
        if (window && window->HandleAllocated() && window->Widget() == QWidget::mouseGrabber())
            window->Widget()->releaseMouse();
        // The old holder is told only after g_captureControl already names the new one. A handler
        // that calls GetCaptureControl therefore sees the new holder, or nullptr.
        old->Perform(win::WM_CAPTURECHANGED, 0, 0);
    }
    if (control) {
        TWinControl* window = control->IsWindowed() ? static_cast<TWinControl*>(control) : control->Parent();
        // The grab is only taken while the widget is visible, but the capture is recorded either
        // way.
        if (window && window->Widget()->isVisible()) window->Widget()->grabMouse();
    }
}

// The handle is compared only when the parent already has one, so no window is made here. The
// point is in the parent's client space, like BoundsRect. For example, a child at Left 10, Top 20,
// 30x40 is hit by a press at (15,25) but not by one at (50,25).
bool IsMousePressOn(const win::MSG& msg, const TControl* control) {
    if (!IsButtonPress(msg.message)) return false;
    TWinControl* parent = control->Parent();
    return parent && parent->HandleAllocated() && msg.hwnd == parent->Handle() &&
           PtInRect(control->BoundsRect(), PointFromLParam(msg.lParam));
}

// The mouse wParam carries no Alt flag. WMMouse adds Alt by combining this result with
// KeyboardStateToShiftState.
TShiftState KeysToShiftState(WPARAM keys) {
    TShiftState shift = 0;
    if (keys & MK_SHIFT) shift |= ssShift;
    if (keys & MK_CONTROL) shift |= ssCtrl;
    if (keys & MK_LBUTTON) shift |= ssLeft;
    if (keys & MK_RBUTTON) shift |= ssRight;
    if (keys & MK_MBUTTON) shift |= ssMiddle;
    return shift;
}

TPoint GetCursorPos() {
    QPoint p = QCursor::pos();
    return TPoint{p.x(), p.y()};
}

// Reads the modifier keys as they are now, not as they were when the message was queued. Only
// Shift, Ctrl and Alt are reported.
TShiftState KeyboardStateToShiftState() {
    Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier) shift |= ssShift;
    if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
    if (modifiers & Qt::AltModifier) shift |= ssAlt;
    return shift;
}

// --- TControl ---------------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner), m_font(std::make_unique<TFont>()) {
    EnsureApplication();
    // By default WindowProc calls the virtual WndProc. Replacing it puts other code in front of
    // every Perform call.
    WindowProc = [this](TMessage& message) { WndProc(message); };
    // A font change that ApplyParentFont did not make counts as the user choosing a font, so
    // ParentFont is turned off. Either way, FontChanged runs and then CM_FONTCHANGED is performed.
    m_font->OnChange = [this](TObject*) {
        if (!m_fontFromParent) m_parentFont = false;
        FontChanged();
        Perform(CM_FONTCHANGED);
    };
}

TControl::~TControl() {
    // The capture is cleared directly, not through SetCaptureControl, so no WM_CAPTURECHANGED is
    // performed on an object that is being destroyed.
    if (g_captureControl == this) {
        g_captureControl = nullptr;
        // The parent's grab held the mouse for this control; no notice goes to a control
        // that is on its way out.
        if (m_parent && m_parent->HandleAllocated() && m_parent->Widget() == QWidget::mouseGrabber())
            m_parent->Widget()->releaseMouse();
    }
    // Drops the free notification on the menu, so the menu's later destruction does not reach this
    // control.
    SetPopupMenu(nullptr);
    if (m_parent) m_parent->RemoveControl(this);
}

// m_parent is never assigned here. Leaving the old parent and joining the new one both go through
// that parent's RemoveControl and InsertControl.
void TControl::SetParent(TWinControl* parent) {
    if (parent == m_parent) return;
    if (parent == this) throw EInvalidOperation("A control cannot have itself as its parent");
    if (m_parent) m_parent->RemoveControl(this);
    if (parent) parent->InsertControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    // Negative sizes become 0 before the comparison, so SetWidth(-5) on a control that is already
    // 0 wide changes nothing.
    width = std::max(0, width);
    height = std::max(0, height);
    if (left == m_left && top == m_top && width == m_width && height == m_height) return;
    TRect old = BoundsRect();
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    // The order is: invalidate, then let the parent align, then call Resize only if the size
    // changed. Moving from (0,0,50,20) to (10,0,50,20) invalidates and aligns but does not call
    // Resize.
    BoundsChanged(old);
    if (m_parent) m_parent->AlignControl(this);
    if (old.Width() != width || old.Height() != height) Resize();
}

// Both the old and the new rectangle are invalidated, so the area the control left and the area it
// now covers are both repainted. Hidden or parentless controls skip this.
void TControl::BoundsChanged(const TRect& old) {
    if (!m_parent || !m_visible) return;
    m_parent->InvalidateRect(old);
    m_parent->InvalidateRect(BoundsRect());
}

// A plain control's client area is its whole bounds placed at (0,0). TWinControl overrides this.
TRect TControl::ClientRect() const {
    return Rect(0, 0, m_width, m_height);
}

// Keeps the difference between the bounds and the client area. For example, a width of 100 with a
// client width of 96, asked for 200, becomes 100 + 200 - 96 = 204.
void TControl::SetClientSize(int width, int height) {
    TRect client = ClientRect();
    SetBounds(m_left, m_top, m_width + width - client.Width(), m_height + height - client.Height());
}

// Adds this control's Left/Top to the parent's client origin. A control without a parent has its
// origin at (0,0).
TPoint TControl::ClientOrigin() const {
    if (!m_parent) return TPoint{0, 0};
    TPoint origin = m_parent->ClientOrigin();
    return TPoint{origin.X + m_left, origin.Y + m_top};
}

// Adds the client origin to the point and maps the result through the widget's mapToGlobal.
// Without a window or widget, the offset point itself is returned as the screen point.
TPoint TControl::ClientToScreen(const TPoint& p) const {
    const TWinControl* window = IsWindowed() ? static_cast<const TWinControl*>(this) : m_parent;
    TPoint origin = ClientOrigin();
    if (!window || !window->m_widget) return TPoint{p.X + origin.X, p.Y + origin.Y};
    QPoint global = window->m_widget->mapToGlobal(QPoint(p.X + origin.X, p.Y + origin.Y));
    return TPoint{global.x(), global.y()};
}

// Because ClientToScreen is a pure offset, subtracting the screen position of client (0,0) inverts
// it.
TPoint TControl::ScreenToClient(const TPoint& p) const {
    TPoint zero = ClientToScreen(TPoint{0, 0});
    return TPoint{p.X - zero.X, p.Y - zero.Y};
}

void TControl::SetAlign(TAlign align) {
    if (align == m_align) return;
    m_align = align;
    // A change of alignment realigns every child of the parent, not just this one.
    if (m_parent) m_parent->Realign();
}

void TControl::SetVisible(bool visible) {
    if (visible == m_visible) return;
    m_visible = visible;
    // Invalidate() would do nothing once m_visible is false. So the bounds are invalidated on the
    // parent directly, which lets a control that was just hidden be erased.
    Perform(CM_VISIBLECHANGED, visible ? 1 : 0);
    if (m_parent) {
        m_parent->InvalidateRect(BoundsRect());
        m_parent->AlignControl(this);
    }
}

bool TControl::Showing() const {
    // Showing requires a parent, so a control without a parent is never showing.
    return m_visible && m_parent && m_parent->Showing();
}

void TControl::Show() {
    // The parents hear about it first, so a container such as a page can show itself before the
    // control becomes visible.
    if (m_parent) m_parent->ShowControl(this);
    SetVisible(true);
}

void TControl::SetEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    Perform(CM_ENABLEDCHANGED);
}

void TControl::SetText(const std::string& text) {
    // The comparison goes through the virtual GetText, so controls that keep their text elsewhere
    // are compared correctly. CM_TEXTCHANGED is performed only on a real change.
    if (GetText() == text) return;
    RealSetText(text);
    Perform(CM_TEXTCHANGED);
}

void TControl::SetColor(TColor color) {
    // Setting the same colour returns early and keeps ParentColor. Any different colour stops the
    // control following its parent.
    if (color == m_color) return;
    m_color = color;
    m_parentColor = false;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool value) {
    if (value == m_parentColor) return;
    m_parentColor = value;
    // Turning ParentColor on copies the parent's colour at once. Turning it off keeps the current
    // colour.
    if (value) ApplyParentColor();
}

void TControl::ApplyParentColor() {
    // m_color is set directly rather than through SetColor, so ParentColor stays on.
    // CM_COLORCHANGED is performed only when the colour actually differs.
    if (!m_parentColor || !m_parent || m_color == m_parent->Color()) return;
    m_color = m_parent->Color();
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentFont(bool value) {
    if (value == m_parentFont) return;
    m_parentFont = value;
    if (value) ApplyParentFont();
}

void TControl::ApplyParentFont() {
    if (!m_parentFont || !m_parent) return;
    // The flag tells the font's OnChange that this change comes from the parent, so ParentFont is
    // not switched off.
    m_fontFromParent = true;
    m_font->Assign(m_parent->Font());
    m_fontFromParent = false;
}

void TControl::SetCursor(TCursor cursor) {
    if (cursor == m_cursor) return;
    m_cursor = cursor;
    Perform(CM_CURSORCHANGED);
}

void TControl::SetShowHint(bool value) {
    // An explicit ShowHint stops the control following its parent.
    m_showHint = value;
    m_parentShowHint = false;
}

void TControl::SetParentShowHint(bool value) {
    m_parentShowHint = value;
    // The parent's value is copied only when turning the flag on while there is a parent.
    // Otherwise the current value stays.
    if (value && m_parent) m_showHint = m_parent->ShowHint();
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
    if (menu == m_popupMenu) return;
    if (m_popupMenu) RemoveFreeNotification(m_popupMenu);
    m_popupMenu = menu;
    // Registering for free notification makes the menu's destruction reach Notification, which
    // clears the pointer.
    if (menu) FreeNotification(menu);
}

void TControl::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // Clears the stored menu when it is freed, so it never dangles.
    if (operation == TOperation::opRemove && component == m_popupMenu) m_popupMenu = nullptr;
}

bool TControl::MouseCapture() const {
    return g_captureControl == this;
}

void TControl::SetMouseCapture(bool capture) {
    // Releasing does nothing when another control holds the capture, because MouseCapture() is
    // already false for this control.
    if (capture == MouseCapture()) return;
    SetCaptureControl(capture ? this : nullptr);
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Result starts at 0, and the message goes through WindowProc only, without the hook chain.
    TMessage message{msg, wParam, lParam, 0};
    WindowProc(message);
    return message.Result;
}

int TControl::AddMessageHook(TMessageHook hook) {
    // Ids start at 1 and only increase, so a stale id never matches a newer hook.
    int id = m_nextHookId++;
    m_hooks.push_back(Hook{id, std::move(hook)});
    return id;
}

void TControl::RemoveMessageHook(int id) {
    // An unknown id removes nothing.
    m_hooks.erase(std::remove_if(m_hooks.begin(), m_hooks.end(), [id](const Hook& h) { return h.id == id; }),
                  m_hooks.end());
}

void TControl::MainWndProc(TMessage& message) {
    // A copy of the chain: a hook may add or remove hooks while the message runs.
    std::vector<Hook> chain = m_hooks;
    // run(n) calls hook n-1 with a next that runs level n-1, and level 0 reaches WindowProc. For
    // hooks A then B, B runs first, its next reaches A, and A's next reaches WindowProc. A hook
    // that never calls next swallows the message. A hook removed during the message still runs if
    // the copied chain has not reached it yet.
    std::function<void(std::size_t, TMessage&)> run = [&](std::size_t level, TMessage& m) {
        if (level == 0) {
            WindowProc(m);
            return;
        }
        chain[level - 1].hook(m, [&run, level](TMessage& next) { run(level - 1, next); });
    };
    run(chain.size(), message);
}

void TControl::WndProc(TMessage& message) {
    // The hint manager hears of every enter and leave before the handlers do, and any button press
    // cancels a showing hint.
    if (message.Msg == CM_MOUSEENTER) Application->Hints()->MouseEntered(this);
    else if (message.Msg == CM_MOUSELEAVE) Application->Hints()->MouseLeft(this);
    if (message.Msg >= win::WM_MOUSEFIRST && message.Msg <= win::WM_MOUSELAST) {
        if (IsButtonPress(message.Msg)) Application->CancelHint();
        if (message.Msg == win::WM_LBUTTONDOWN || message.Msg == win::WM_LBUTTONDBLCLK) {
            // Only the left button captures, so a drag that leaves the control still delivers
            // moves and the release here. csClicked records that the press began on this control,
            // and WMMouse checks it on release.
            if (m_controlStyle & csCaptureMouse) SetMouseCapture(true);
            if (m_controlStyle & csClickEvents) m_controlState |= csClicked;
        } else if (message.Msg == win::WM_LBUTTONUP) {
            if (m_controlStyle & csCaptureMouse) SetMouseCapture(false);
        }
    }
    Dispatch(message);
}

void TControl::Dispatch(TMessage& message) {
    // The mouse messages go to WMMouse, and the CM notifications go to their own handlers.
    // Anything not listed, including other mouse messages such as the wheel, goes to
    // DefaultHandler.
    switch (message.Msg) {
    case win::WM_MOUSEMOVE:
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONUP:
    case win::WM_LBUTTONDBLCLK:
    case win::WM_RBUTTONDOWN:
    case win::WM_RBUTTONUP:
    case win::WM_RBUTTONDBLCLK:
    case win::WM_MBUTTONDOWN:
    case win::WM_MBUTTONUP:
    case win::WM_MBUTTONDBLCLK: WMMouse(message); break;
    case WM_CONTEXTMENU: WMContextMenu(message); break;
    case CM_TEXTCHANGED: CMTextChanged(message); break;
    case CM_FONTCHANGED: CMFontChanged(message); break;
    case CM_COLORCHANGED: CMColorChanged(message); break;
    case CM_ENABLEDCHANGED: CMEnabledChanged(message); break;
    case CM_VISIBLECHANGED: CMVisibleChanged(message); break;
    case CM_PARENTFONTCHANGED: CMParentFontChanged(message); break;
    case CM_PARENTCOLORCHANGED: CMParentColorChanged(message); break;
    case CM_MOUSEENTER: CMMouseEnter(message); break;
    case CM_MOUSELEAVE: CMMouseLeave(message); break;
    case CM_HITTEST: CMHitTest(message); break;
    default: DefaultHandler(message); break;
    }
}

// Messages that no handler takes end here with their Result unchanged, which is 0 when they came
// through Perform.
void TControl::DefaultHandler(TMessage&) {}

void TControl::WMMouse(TMessage& message) {
    // The button flags from wParam are combined with the live keyboard state, which supplies Alt.
    TShiftState shift = KeysToShiftState(message.WParam) | KeyboardStateToShiftState();
    int x = GetXParam(message.LParam), y = GetYParam(message.LParam);
    switch (message.Msg) {
    case win::WM_MOUSEMOVE: MouseMove(shift, x, y); break;
    case win::WM_LBUTTONDOWN: MouseDown(mbLeft, shift, x, y); break;
    case win::WM_LBUTTONDBLCLK:
        // On a double click, DblClick fires before MouseDown, and MouseDown carries ssDouble.
        if (m_controlStyle & csDoubleClicks) DblClick();
        MouseDown(mbLeft, shift | ssDouble, x, y);
        break;
    case win::WM_LBUTTONUP: {
        // The flag is read and cleared before MouseUp runs. Click then fires only when the release
        // lands inside the client area: on a 50x20 control, a release at (60,5) gives no Click.
        bool clicked = m_controlState & csClicked;
        m_controlState &= ~csClicked;
        MouseUp(mbLeft, shift, x, y);
        if (clicked && PtInRect(ClientRect(), TPoint{x, y})) Click();
        break;
    }
    case win::WM_RBUTTONDOWN: MouseDown(mbRight, shift, x, y); break;
    case win::WM_RBUTTONDBLCLK: MouseDown(mbRight, shift | ssDouble, x, y); break;
    case win::WM_RBUTTONUP: MouseUp(mbRight, shift, x, y); break;
    case win::WM_MBUTTONDOWN: MouseDown(mbMiddle, shift, x, y); break;
    case win::WM_MBUTTONDBLCLK: MouseDown(mbMiddle, shift | ssDouble, x, y); break;
    case win::WM_MBUTTONUP: MouseUp(mbMiddle, shift, x, y); break;
    default: break;
    }
    DefaultHandler(message);
}

void TControl::WMContextMenu(TMessage& message) {
    // A menu with AutoPopup shows at the point, and Result 1 marks the message as handled.
    if (m_popupMenu && m_popupMenu->AutoPopup()) {
        // From the keyboard (-1) the menu opens at the control's middle.
        TPoint p = message.LParam == static_cast<LPARAM>(-1) ? ClientToScreen(TPoint{Width() / 2, Height() / 2})
                                                             : PointFromLParam(message.LParam);
        m_popupMenu->SetPopupComponent(this);
        m_popupMenu->Popup(p.X, p.Y);
        message.Result = 1;
        return;
    }
    // Otherwise the parent decides, so the nearest ancestor with an auto-popup menu shows its
    // menu, and that result is returned here. Only a control without a parent reaches
    // DefaultHandler.
    if (m_parent) {
        message.Result = m_parent->Perform(WM_CONTEXTMENU, message.WParam, message.LParam);
        return;
    }
    DefaultHandler(message);
}

// Text, font, colour and enabled changes all repaint through Invalidate before DefaultHandler
// runs.
void TControl::CMTextChanged(TMessage& message) {
    Invalidate();
    DefaultHandler(message);
}

void TControl::CMFontChanged(TMessage& message) {
    Invalidate();
    DefaultHandler(message);
}

void TControl::CMColorChanged(TMessage& message) {
    Invalidate();
    DefaultHandler(message);
}

void TControl::CMEnabledChanged(TMessage& message) {
    Invalidate();
    DefaultHandler(message);
}

void TControl::CMVisibleChanged(TMessage& message) {
    DefaultHandler(message);
}

void TControl::CMParentFontChanged(TMessage& message) {
    // Takes the parent's font only while ParentFont is on, since ApplyParentFont checks the flag.
    ApplyParentFont();
    DefaultHandler(message);
}

void TControl::CMParentColorChanged(TMessage& message) {
    ApplyParentColor();
    DefaultHandler(message);
}

void TControl::CMMouseEnter(TMessage& message) {
    DefaultHandler(message);
}

void TControl::CMMouseLeave(TMessage& message) {
    DefaultHandler(message);
}

void TControl::CMHitTest(TMessage& message) {
    // Every point counts as client area, and this handler does not call DefaultHandler.
    message.Result = HTCLIENT;
}

void TControl::Click() {
    // These event methods call their handler only when one is set. Subclasses override them to act
    // before or instead of it.
    if (OnClick) OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

// SetBounds calls this only when the width or height changed.
void TControl::Resize() {
    if (OnResize) OnResize(this);
}

void TControl::FontChanged() {}

void TControl::Loaded() {
    // The parent's font and colour are applied after streaming, so the streamed ParentFont and
    // ParentColor flags decide whether they apply.
    TComponent::Loaded();
    ApplyParentFont();
    ApplyParentColor();
}

void TControl::Invalidate() {
    // A windowless control is repainted by invalidating its rectangle on the parent. Nothing
    // happens while it is hidden or has no parent.
    if (m_parent && m_visible) m_parent->InvalidateRect(BoundsRect());
}

void TControl::Update() {
    // Painting is the parent's job, so a pending repaint is flushed there.
    if (m_parent) m_parent->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

void TControl::BringToFront() {
    if (!m_parent) return;
    auto& list = m_parent->m_controls;
    // This relies on the control being in its parent's list. The end of the list is paired with
    // the widget's raise(), and the front with lower().
    list.erase(std::find(list.begin(), list.end(), this));
    list.push_back(this);
    if (IsWindowed() && static_cast<TWinControl*>(this)->m_widget) static_cast<TWinControl*>(this)->m_widget->raise();
    Invalidate();
}

void TControl::SendToBack() {
    if (!m_parent) return;
    auto& list = m_parent->m_controls;
    list.erase(std::find(list.begin(), list.end(), this));
    list.insert(list.begin(), this);
    if (IsWindowed() && static_cast<TWinControl*>(this)->m_widget) static_cast<TWinControl*>(this)->m_widget->lower();
    Invalidate();
}

TCustomForm* TControl::ParentForm() const {
    const TControl* control = this;
    while (control->m_parent) control = control->m_parent;
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(control));
}

bool TControl::IsWindowed() const {
    // Decided by the dynamic type, not by a stored flag.
    return dynamic_cast<const TWinControl*>(this) != nullptr;
}

// --- Canvases ---------------------------------------------------------------------

void TControlCanvas::Bind() {
    // The surface is the control's own window when it is windowed, or the parent's for a
    // windowless control. Without either, the canvas is detached.
    TWinControl* window = m_control->IsWindowed() ? static_cast<TWinControl*>(m_control) : m_control->Parent();
    if (!window) {
        Attach(nullptr);
        return;
    }
    window->Widget();
    QImage* image = window->BackingImage();
    TPoint origin = m_control->ClientOrigin();
    // When the canvas is already on the same image at the same origin, the current binding and
    // clip are kept.
    if (image && image == Image() && origin == ViewportOrg()) return;
    if (!image) {
        Attach(nullptr);
        return;
    }
    TRect client = m_control->ClientRect();
    // The clip is the client rectangle placed at the control's origin. A graphic control at
    // (10,20) that is 30x40 draws only within (10,20,30,40) of the image.
    Attach(image, origin, QRegion(origin.X, origin.Y, client.Width(), client.Height()));
    // Drawing outside painting asks the widget to repaint, so the result shows at once. This only
    // happens while the handle exists.
    OnChange = [window](TObject*) {
        if (window->HandleAllocated()) window->Widget()->update();
    };
}

// Attached to the whole image, with no origin offset or clip. When there is no backing image, the
// canvas stays unattached.
TWindowCanvas::TWindowCanvas(TWinControl* window) {
    window->Widget();
    QImage* image = window->BackingImage();
    if (!image) return;
    Attach(image);
    // Asking for a paint from inside one would paint again for ever.
    OnChange = [window](TObject*) {
        if (window->HandleAllocated() && !window->m_painting) window->Widget()->update();
    };
}

Qt::CursorShape ToQtCursorShape(TCursor cursor) {
    // crDefault, crArrow, crDrag and every other unlisted value fall back to the arrow.
    switch (cursor) {
    case crSizeWE: return Qt::SizeHorCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crCross: return Qt::CrossCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crNoDrop: return Qt::ForbiddenCursor;
    default: return Qt::ArrowCursor;
    }
}

void SetWindowCursor(TWinControl* window, TCursor cursor) {
    window->Widget()->setCursor(ToQtCursorShape(cursor));
}

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

TGraphicControl::~TGraphicControl() = default;

TCanvas* TGraphicControl::Canvas() {
    // The canvas is made on first use and rebound on every call. The exception is while
    // csCustomPaint is set, as during PaintThrough, so Paint keeps drawing on the paint target.
    if (!m_canvas) m_canvas = std::make_unique<TControlCanvas>(this);
    if (!(m_controlState & csCustomPaint)) m_canvas->Bind();
    return m_canvas.get();
}

void TGraphicControl::WndProc(TMessage& message) {
    // WM_PAINT goes straight to Paint and does not reach Dispatch. Every other message follows
    // TControl::WndProc.
    if (message.Msg == win::WM_PAINT) {
        Paint();
        return;
    }
    TControl::WndProc(message);
}

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {}

TCustomControl::~TCustomControl() = default;

TCanvas* TCustomControl::Canvas() {
    if (!m_canvas) m_canvas = std::make_unique<TControlCanvas>(this);
    if (!(m_controlState & csCustomPaint)) m_canvas->Bind();
    return m_canvas.get();
}

void TCustomControl::PaintWindow(TCanvas* canvas) {
    // Paint draws on m_canvas, which points at the target for the duration of the call.
    PaintThrough(m_canvas, canvas, [this] { Paint(); });
}

void TControl::PaintThrough(std::unique_ptr<TControlCanvas>& canvas, TCanvas* target,
                            const std::function<void()>& paint) {
    if (!canvas) canvas = std::make_unique<TControlCanvas>(this);
    // Attached with an empty region and then narrowed to the target's clip. csCustomPaint makes
    // Canvas() skip Bind, so Paint's calls to Canvas() keep this binding instead of rebinding to
    // the backing image.
    canvas->Attach(target->Image(), target->ViewportOrg(), QRegion());
    canvas->IntersectClipRect(target->ClipRect());
    m_controlState |= csCustomPaint;
    try {
        paint();
    } catch (...) {
        m_controlState &= ~csCustomPaint;
        canvas->Attach(nullptr);
        throw;
    }
    m_controlState &= ~csCustomPaint;
    canvas->Attach(nullptr);
}

void RegisterControlsClasses() {
    // Registers each streamed property with its getter and setter. The StoredWhen after Color,
    // Font and ShowHint leaves those properties out of the stream while the matching Parent flag
    // is on, because the value comes from the parent. The Align names are listed in TAlign order.
    TClassRegistrar<TControl>("TControl", "TComponent")
        .Integer("Left", &TControl::Left, &TControl::SetLeft)
        .Integer("Top", &TControl::Top, &TControl::SetTop)
        .Integer("Width", &TControl::Width, &TControl::SetWidth)
        .Integer("Height", &TControl::Height, &TControl::SetHeight)
        .Enum("Align", "TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"}, &TControl::Align,
              &TControl::SetAlign)
        .String("Caption", &TControl::Caption, &TControl::SetCaption)
        .Color("Color", &TControl::Color, &TControl::SetColor)
        .StoredWhen([](TControl* c) { return !c->ParentColor(); })
        .Integer("Cursor", &TControl::Cursor, &TControl::SetCursor, "TCursor")
        .Bool("Enabled", &TControl::Enabled, &TControl::SetEnabled)
        .Object("Font", "TFont", &TControl::Font)
        .StoredWhen([](TControl* c) { return !c->ParentFont(); })
        .String("Hint", &TControl::Hint, &TControl::SetHint)
        .Bool("ParentColor", &TControl::ParentColor, &TControl::SetParentColor)
        .Bool("ParentFont", &TControl::ParentFont, &TControl::SetParentFont)
        .Bool("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint)
        .Component<TPopupMenu>("PopupMenu", "TPopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu)
        .Bool("ShowHint", &TControl::ShowHint, &TControl::SetShowHint)
        .StoredWhen([](TControl* c) { return !c->ParentShowHint(); })
        .Integer("Tag", &TControl::Tag, &TControl::SetTag)
        .Bool("Visible", &TControl::Visible, &TControl::SetVisible)
        .Event("OnClick", &TControl::OnClick)
        .Event("OnDblClick", &TControl::OnDblClick)
        .Event("OnMouseDown", &TControl::OnMouseDown)
        .Event("OnMouseMove", &TControl::OnMouseMove)
        .Event("OnMouseUp", &TControl::OnMouseUp)
        .Event("OnResize", &TControl::OnResize);
    // Text is registered only for windowed controls, while Caption belongs to every control; both
    // go through SetText.
    TClassRegistrar<TWinControl>("TWinControl", "TControl")
        .Integer("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder, "TTabOrder")
        .Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
        .String("Text", &TControl::Text, &TControl::SetText)
        .Event("OnEnter", &TWinControl::OnEnter)
        .Event("OnExit", &TWinControl::OnExit)
        .Event("OnKeyDown", &TWinControl::OnKeyDown)
        .Event("OnKeyPress", &TWinControl::OnKeyPress)
        .Event("OnKeyUp", &TWinControl::OnKeyUp);
    // These two classes add no properties of their own and take theirs through the parent class
    // named here.
    TClassRegistrar<TGraphicControl>("TGraphicControl", "TControl");
    TClassRegistrar<TCustomControl>("TCustomControl", "TWinControl");
}
