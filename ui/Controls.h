// Controls: the visual components. TControl has bounds, a parent, visibility, text,
// colour and font, and a window procedure (WindowProc -> WndProc -> Dispatch -> the
// handler of each message, DefaultHandler for the rest). TWinControl owns a window: an
// entry in the platform's window table (so messages can be posted to it through the one
// queue) and one QWidget that the Qt bridge turns into window messages. TGraphicControl
// has no window: its parent paints it and routes the mouse to it.
//
// A parent holds its child controls in z order but does not own them; the owner
// component frees them. A control leaves its parent when freed.
#pragma once

#include <QMargins>
#include <QSize>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "ui/Classes.h"
#include "ui/Graphics.h"
#include "ui/Messages.h"

class QWidget;
class QEvent;
class TWinControl;
class TControlCanvas;
class TPopupMenu;
class TCustomForm;
class TWidgetBridge;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TMouseButton { mbLeft, mbRight, mbMiddle };

using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64;

using TCursor = int;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6,
                  crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11,
                  crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15, crHandPoint = -21,
                  crSizeAll = -22;

using TControlStyle = unsigned;
constexpr TControlStyle csAcceptsControls = 1u << 0, csCaptureMouse = 1u << 1, csDesignInteractive = 1u << 2,
                        csClickEvents = 1u << 3, csFramed = 1u << 4, csSetCaption = 1u << 5,
                        csOpaque = 1u << 6, csDoubleClicks = 1u << 7, csFixedWidth = 1u << 8,
                        csFixedHeight = 1u << 9, csNoDesignVisible = 1u << 10, csReplicatable = 1u << 11,
                        csNoStdEvents = 1u << 12;

using TControlState = unsigned;
constexpr TControlState csLButtonDown = 1u << 0, csClicked = 1u << 1, csFocusing = 1u << 2,
                        csCreating = 1u << 3, csCustomPaint = 1u << 4, csDestroyingHandle = 1u << 5,
                        csAlignmentNeeded = 1u << 6;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, win::WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TWndMethod = std::function<void(TMessage& Message)>;
// One link of a control's hook chain: it may handle the message, or pass it on with next.
using TMessageHook = std::function<void(TMessage& Message, const TWndMethod& next)>;

// Window styles that CreateParams can ask for.
constexpr win::DWORD WS_CHILD = 0x40000000u, WS_VISIBLE = 0x10000000u, WS_DISABLED = 0x08000000u,
                     WS_CAPTION = 0x00C00000u, WS_BORDER = 0x00800000u, WS_DLGFRAME = 0x00400000u,
                     WS_SYSMENU = 0x00080000u, WS_THICKFRAME = 0x00040000u, WS_MINIMIZEBOX = 0x00020000u,
                     WS_MAXIMIZEBOX = 0x00010000u, WS_CLIPCHILDREN = 0x02000000u,
                     WS_CLIPSIBLINGS = 0x04000000u;
constexpr win::DWORD WS_EX_DLGMODALFRAME = 0x1u, WS_EX_TOPMOST = 0x8u, WS_EX_CLIENTEDGE = 0x200u,
                     WS_EX_APPWINDOW = 0x40000u, WS_EX_NOACTIVATE = 0x08000000u;
constexpr win::DWORD CS_VREDRAW = 0x1u, CS_HREDRAW = 0x2u, CS_DBLCLKS = 0x8u;

struct TCreateParams {
    std::string Caption;
    win::DWORD Style = 0;
    win::DWORD ExStyle = 0;
    win::DWORD ClassStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    TWinControl* WndParent = nullptr;
    std::string WinClassName;
};

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    TWinControl* Parent() const { return m_parent; }
    virtual void SetParent(TWinControl* parent);

    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void SetLeft(int value) { SetBounds(value, m_top, m_width, m_height); }
    void SetTop(int value) { SetBounds(m_left, value, m_width, m_height); }
    void SetWidth(int value) { SetBounds(m_left, m_top, value, m_height); }
    void SetHeight(int value) { SetBounds(m_left, m_top, m_width, value); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return Bounds(m_left, m_top, m_width, m_height); }
    void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    virtual TRect ClientRect() const;
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }
    virtual void SetClientSize(int width, int height);
    void SetClientWidth(int value) { SetClientSize(value, ClientHeight()); }
    void SetClientHeight(int value) { SetClientSize(ClientWidth(), value); }
    // Client coordinates to screen and back (the screen is the top-level's parent space).
    TPoint ClientToScreen(const TPoint& p) const;
    TPoint ScreenToClient(const TPoint& p) const;
    // The client origin of this control in its window's widget (graphic controls: parent's).
    virtual TPoint ClientOrigin() const;

    TAlign Align() const { return m_align; }
    void SetAlign(TAlign align);
    bool Visible() const { return m_visible; }
    virtual void SetVisible(bool visible);
    // Makes the control visible, after telling its parents that it is to be seen (a
    // page control shows the page).
    void Show();
    void Hide() { SetVisible(false); }
    // Visible and every parent visible and showing.
    virtual bool Showing() const;
    bool Enabled() const { return m_enabled; }
    virtual void SetEnabled(bool enabled);
    std::string Caption() const { return Text(); }
    void SetCaption(const std::string& caption) { SetText(caption); }
    std::string Text() const { return GetText(); }
    void SetText(const std::string& text);
    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    bool ParentColor() const { return m_parentColor; }
    void SetParentColor(bool value);
    TFont* Font() const { return m_font.get(); }
    void SetFont(const TFont* font) { m_font->Assign(font); }
    bool ParentFont() const { return m_parentFont; }
    void SetParentFont(bool value);
    TCursor Cursor() const { return m_cursor; }
    void SetCursor(TCursor cursor);
    const std::string& Hint() const { return m_hint; }
    void SetHint(const std::string& hint) { m_hint = hint; }
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool value);
    bool ParentShowHint() const { return m_parentShowHint; }
    void SetParentShowHint(bool value);
    TPopupMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(TPopupMenu* menu);
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    TControlStyle ControlStyle() const { return m_controlStyle; }
    void SetControlStyle(TControlStyle style) { m_controlStyle = style; }
    TControlState ControlState() const { return m_controlState; }
    void SetControlState(TControlState state) { m_controlState = state; }
    bool MouseCapture() const;
    void SetMouseCapture(bool capture);

    // Messages: Perform goes straight to WindowProc; a windowed control's posted and
    // sent messages enter through its window procedure and the hook chain first.
    LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    TWndMethod WindowProc;
    virtual void WndProc(TMessage& message);
    virtual void Dispatch(TMessage& message);
    virtual void DefaultHandler(TMessage& message);
    // Hooks run last-added first, in front of WindowProc; RemoveMessageHook may be
    // called in any order, also from inside a hook.
    int AddMessageHook(TMessageHook hook);
    void RemoveMessageHook(int id);
    // The entry for messages from the window: the hook chain, then WindowProc.
    void MainWndProc(TMessage& message);

    virtual void Invalidate();
    virtual void Update();
    virtual void Repaint();
    void Refresh() { Repaint(); }
    void BringToFront();
    void SendToBack();
    virtual TCustomForm* ParentForm() const;
    bool IsWindowed() const;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnResize;

    virtual void Click();

protected:
    // Runs paint with canvas (made on first use) drawing on target's surface within its
    // clip, csCustomPaint set meanwhile; the canvas lets go of the surface afterwards,
    // whether paint returns or throws.
    void PaintThrough(std::unique_ptr<TControlCanvas>& canvas, TCanvas* target, const std::function<void()>& paint);
    virtual std::string GetText() const { return m_text; }
    virtual void RealSetText(const std::string& text) { m_text = text; }
    virtual void DblClick();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void Resize();
    virtual void Changed() {}
    // Called when a property that changes the look changes (font, colour, text).
    virtual void FontChanged();
    virtual void BoundsChanged(const TRect& old);
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    void SetParentComponentForLoad(TWinControl* parent) { m_parent = parent; }

    // Message handlers reached through Dispatch; each ends in DefaultHandler.
    virtual void WMMouse(TMessage& message);
    virtual void WMContextMenu(TMessage& message);
    virtual void CMTextChanged(TMessage& message);
    virtual void CMFontChanged(TMessage& message);
    virtual void CMColorChanged(TMessage& message);
    virtual void CMEnabledChanged(TMessage& message);
    virtual void CMVisibleChanged(TMessage& message);
    virtual void CMParentFontChanged(TMessage& message);
    virtual void CMParentColorChanged(TMessage& message);
    virtual void CMMouseEnter(TMessage& message);
    virtual void CMMouseLeave(TMessage& message);
    virtual void CMHitTest(TMessage& message);

    TControlStyle m_controlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
    TControlState m_controlState = 0;

private:
    friend class TWinControl;
    void ApplyParentFont();
    void ApplyParentColor();

    TWinControl* m_parent = nullptr;
    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    TAlign m_align = alNone;
    bool m_visible = true;
    bool m_enabled = true;
    std::string m_text;
    TColor m_color = clWindow;
    bool m_parentColor = false;
    std::unique_ptr<TFont> m_font;
    bool m_parentFont = true;
    bool m_fontFromParent = false;
    TCursor m_cursor = crDefault;
    std::string m_hint;
    bool m_showHint = false;
    bool m_parentShowHint = true;
    TPopupMenu* m_popupMenu = nullptr;
    int m_tag = 0;
    struct Hook {
        int id;
        TMessageHook hook;
    };
    std::vector<Hook> m_hooks;
    int m_nextHookId = 1;
};

// A canvas bound to a control: during painting it draws into the window's backing
// image clipped to what needs painting; outside painting it draws there directly and
// the window shows the result at once (drawing on a window outside WM_PAINT).
class TControlCanvas : public TCanvas {
public:
    explicit TControlCanvas(TControl* control) : m_control(control) {}
    TControl* Control() const { return m_control; }
    // Binds to the control's surface now (outside painting).
    void Bind();

private:
    TControl* m_control;
};

class TWinControl;

// GetWindowDC: a canvas on a window's whole surface, frame included, in window
// coordinates; what it draws shows at once, or at the end of the window's paint when it
// draws inside it (a frame's WM_NCPAINT). Not attached while the window has no surface
// yet.
class TWindowCanvas : public TCanvas {
public:
    explicit TWindowCanvas(TWinControl* window);
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(m_controls.size()); }
    TControl* Controls(int index) const { return m_controls.at(static_cast<std::size_t>(index)); }
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    // The topmost visible child at a client point; disabled ones too when asked.
    TControl* ControlAtPos(const TPoint& p, bool allowDisabled, bool allowWinControls = false) const;
    void Broadcast(TMessage& message);
    bool ContainsControl(const TControl* control) const;

    // The window: created on first need.
    win::HWND Handle();
    bool HandleAllocated() const { return m_handle != 0; }
    void HandleNeeded() { Handle(); }
    QWidget* Widget();
    // Destroys and creates the window again (hooks see WM_DESTROY and the new handle);
    // the widget and its state stay.
    void RecreateWnd();
    // SetWindowPos with SWP_FRAMECHANGED: asks WM_NCCALCSIZE again and repaints the
    // window, frame included.
    void FrameChanged();
    // A child (or a child's child) is to be seen; the default passes the news up.
    virtual void ShowControl(TControl* control);

    // Focus and tab order.
    virtual bool CanFocus() const;
    bool Focused() const;
    virtual void SetFocus();
    int TabOrder() const;
    void SetTabOrder(int order);
    bool TabStop() const { return m_tabStop; }
    void SetTabStop(bool value) { m_tabStop = value; }
    void GetTabOrderList(std::vector<TWinControl*>& list);
    TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop, bool checkParent);
    void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);

    // Alignment of the children.
    void DisableAlign() { ++m_alignLevel; }
    // A child's bounds or visibility changed (the class library's request for alignment);
    // the default realigns when the child is aligned.
    virtual void AlignControl(TControl* control);
    void EnableAlign();
    void Realign();
    TRect ClientRect() const override;
    TPoint ClientOrigin() const override;
    // The non-client inset that WM_NCCALCSIZE decided.
    QMargins NonClientInset() const { return m_inset; }
    // The least and the greatest size that the user may give a window of its own (a
    // window without a sizing border keeps the size the program gives it).
    void SetTrackingLimits(QSize minimum, QSize maximum);

    void SetBounds(int left, int top, int width, int height) override;
    void SetParent(TWinControl* parent) override;
    void SetVisible(bool visible) override;
    bool Showing() const override;
    void Invalidate() override;
    void InvalidateRect(const TRect& r);
    void Update() override;
    void SetEnabled(bool enabled) override;

    // The window's painted surface (custom-painted windows only).
    QImage* BackingImage() { return m_backing.get(); }
    // Painting of windowless children into a canvas bound to this window's surface.
    void PaintControls(const QRegion& area, TControl* first = nullptr);

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

protected:
    virtual void CreateParams(TCreateParams& params);
    // Makes the control's widget; the default is a custom-painted one.
    virtual QWidget* CreateWidget(const TCreateParams& params);
    virtual void CreateWnd();
    virtual void DestroyWnd();
    // Whether this window paints itself through WM_PAINT (false for wrapped Qt widgets).
    virtual bool CustomPainted() const { return true; }
    virtual void AlignControls(TControl* control, TRect& rect);
    virtual void PaintWindow(TCanvas* canvas);
    virtual bool DoKeyDown(win::WORD& key, TShiftState shift);
    virtual bool DoKeyPress(char& key);
    virtual void KeyDown(win::WORD& key, TShiftState shift);
    virtual void KeyUp(win::WORD& key, TShiftState shift);
    virtual void KeyPress(char& key);
    virtual void DoEnter();
    virtual void DoExit();
    void WndProc(TMessage& message) override;
    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;
    void FontChanged() override;
    void Notification(TComponent* component, TOperation operation) override;
    void Loaded() override;

    virtual void WMPaint(TMessage& message);
    virtual void WMEraseBkgnd(TMessage& message);
    virtual void WMNCCalcSize(TMessage& message);
    virtual void WMNCHitTest(TMessage& message);
    virtual void WMNCPaint(TMessage& message);
    virtual void WMSize(TMessage& message);
    virtual void WMSetFocus(TMessage& message);
    virtual void WMKillFocus(TMessage& message);
    virtual void WMKey(TMessage& message);
    virtual void CMEnter(TMessage& message);
    virtual void CMExit(TMessage& message);
    virtual void CMDialogKey(TMessage& message);
    virtual void CMDialogChar(TMessage& message);

    // The Qt event behind the message being handled, when there is one.
    QEvent* CurrentQtEvent() const { return m_qtEvent; }
    // Applies font, colour, enabled and text to a wrapped Qt widget.
    virtual void SyncWidget();
    // Size and position of the widget from the bounds and the parent's inset.
    void PlaceWidget();
    // Asks WM_NCCALCSIZE for the client area again (after a frame or menu change).
    void UpdateNonClient();
    // Whether a visible pop-up window above a parent is to be seen now (one parked out of
    // sight answers false); UpdatePopupShown shows or hides the window by the answer.
    virtual bool PopupShown() const { return true; }
    void UpdatePopupShown();

private:
    friend class TWidgetBridge;
    friend class TControl;
    friend class TControlCanvas;
    friend class TWindowCanvas;
    static win::LRESULT StdWndProc(win::HWND window, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);
    void PaintWindowNow();
    // A wrapped widget with a frame: Qt has painted it, the frame goes over its edges.
    void PaintNonClientOverWidget();
    void AlignChildren();
    // CreateWnd, refused while it runs for this control.
    void CreateHandle();
    // Takes the bounds of a window that the window system moved or sized.
    void FollowWidget();
    // Sends a message made from a Qt event; returns whether Qt should still see the event.
    bool SendFromQt(QEvent* event, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result = nullptr);

    std::vector<TControl*> m_controls;
    win::HWND m_handle = 0;
    QWidget* m_widget = nullptr;  // owned; deleted with the control
    std::unique_ptr<TWidgetBridge> m_bridge;
    std::unique_ptr<QImage> m_backing;
    QRegion m_invalid;
    QMargins m_inset;
    QEvent* m_qtEvent = nullptr;
    UINT m_qtMsg = 0;  // the message made from m_qtEvent
    bool m_passToQt = false;
    bool m_tabStop = false;
    int m_alignLevel = 0;
    bool m_aligning = false;
    bool m_painting = false;
    bool m_followingWidget = false;  // the bounds come from the widget: do not place it
    bool m_fixedSize = false;        // a window of its own without a sizing border
    QSize m_minTrackSize{0, 0};
    QSize m_maxTrackSize;  // the toolkit's greatest until set
    TControl* m_mouseControl = nullptr;  // the windowless child under the mouse
};

class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* owner);
    ~TGraphicControl() override;
    TCanvas* Canvas();

protected:
    virtual void Paint() {}
    void WndProc(TMessage& message) override;

private:
    friend class TWinControl;
    std::unique_ptr<TControlCanvas> m_canvas;
};

// A windowed control that paints itself through Paint on its Canvas.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* owner);
    ~TCustomControl() override;
    TCanvas* Canvas();

protected:
    virtual void Paint() {}
    void PaintWindow(TCanvas* canvas) override;

private:
    std::unique_ptr<TControlCanvas> m_canvas;
};

// The mouse capture: the control that gets every mouse message until released.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* control);
// The control that a window handle belongs to, or nullptr.
TWinControl* FindControl(win::HWND handle);
// A queued press or double click of any mouse button aimed at the windowless control:
// on its parent's window, at a point inside its bounds.
bool IsMousePressOn(const win::MSG& msg, const TControl* control);
TShiftState KeysToShiftState(WPARAM keys);
// The mouse cursor on the screen, and the control under a screen point: the topmost
// window there, or its windowless child at that point (disabled ones too when asked).
TPoint GetCursorPos();
TControl* FindDragTarget(const TPoint& screenPos, bool allowDisabled);
TShiftState KeyboardStateToShiftState();
// The toolkit's shape of a standard cursor; the arrow for crDefault and any other.
Qt::CursorShape ToQtCursorShape(TCursor cursor);
// SetCursor while the mouse is over window: its widget shows the cursor until another
// one is set.
void SetWindowCursor(TWinControl* window, TCursor cursor);

// Paints a control (and its children) offscreen into an image, or a PNG file.
QImage RenderControl(TControl* control);
void SaveControlToPng(TControl* control, const std::string& path);

void RegisterControlsClasses();
