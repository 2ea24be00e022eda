// Forms, the application and the screen. A form is a top-level window with a caption,
// an active control, a modal loop and the close protocol (CloseQuery, OnClose,
// ModalResult); its components come from a stored form read when it is created.
// TApplication runs the one loop: Qt's event loop outside, the platform queue inside it
// (watched through its descriptor and pumped a batch at a time), so socket events,
// posted messages and timers keep flowing in every modal loop too.
//
// Application and Screen exist from the first control (or EnsureApplication) to the
// end of the program; the application owns the forms created through CreateForm.
#pragma once

#include <any>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/Controls.h"
#include "ui/Hints.h"

class QSocketNotifier;
class QMenuBar;
class TMainMenu;

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                       mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = unsigned;
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

// The buttons of a title bar, a set.
using TCaptionButtons = unsigned;
constexpr TCaptionButtons cbClose = 1, cbMinimize = 2, cbMaximize = 4, cbHelp = 8;

// The title bar of a window of the style, sized width by height, in window coordinates:
// inside the frame, SM_CYCAPTION high (SM_CYSMCAPTION for tool windows) less the line
// under it; empty for bsNone. An iconic window has the thin frame.
TRect FormCaptionArea(int width, int height, TFormBorderStyle style, bool iconic);
// The buttons that a title bar of the style carries for the border icons.
TCaptionButtons FormCaptionButtons(TFormBorderStyle style, TBorderIcons icons);
// The room of one caption button: SM_CXSMSIZE on tool windows, else SM_CXSIZE.
int FormCaptionButtonWidth(TFormBorderStyle style);
// The buttons of a title bar, from its right end: close, maximize, minimize, help, each
// buttonWidth - 2 wide in the bar less 2 pixels all round; absent ones are empty.
struct TCaptionButtonRects {
    TRect Close, Maximize, Minimize, Help;
};
TCaptionButtonRects FormCaptionButtonRects(const TRect& bar, TCaptionButtons buttons, int buttonWidth);
// What the buttons leave of the bar for the icon and the text (at least 2 pixels).
TRect FormCaptionTextArea(const TRect& bar, TCaptionButtons buttons, int buttonWidth);
// Draws the buttons of a title bar of a window in state; maximize and minimize are
// greyed when the border icons leave them out.
void DrawCaptionButtons(TCanvas* canvas, const TCaptionButtonRects& rects, TCaptionButtons buttons,
                        TWindowState state, TBorderIcons icons);
// The cursor over a part of a sizing frame (HTLEFT, HTTOPRIGHT, ...); crDefault elsewhere.
TCursor FrameSizingCursor(int hitCode);
class TCustomForm;
// The icon a title bar shows: the form's, else the program's, else the system's.
void FormTitleIcon(const TCustomForm* form, TIcon* icon);

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TCustomForm : public TWinControl {
public:
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;

    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    TBorderIcons BorderIcons() const { return m_borderIcons; }
    void SetBorderIcons(TBorderIcons icons);
    TWindowState WindowState() const { return m_windowState; }
    void SetWindowState(TWindowState state);
    TFormStyle FormStyle() const { return m_formStyle; }
    void SetFormStyle(TFormStyle style);
    TPosition Position() const { return m_position; }
    void SetPosition(TPosition position) { m_position = position; }
    bool KeyPreview() const { return m_keyPreview; }
    void SetKeyPreview(bool value) { m_keyPreview = value; }
    TIcon* Icon() const { return m_icon.get(); }
    TMainMenu* Menu() const { return m_menu; }
    void SetMenu(TMainMenu* menu);
    TWinControl* ActiveControl() const { return m_activeControl; }
    void SetActiveControl(TWinControl* control);
    TModalResult ModalResult() const { return m_modalResult; }
    void SetModalResult(TModalResult result) { m_modalResult = result; }
    bool Active() const { return m_active; }
    bool Modal() const { return m_modal; }
    TCanvas* Canvas();

    // The frame and the title bar drawn here rather than by the window system: the
    // window is frameless and its non-client area (WM_NCCALCSIZE, WM_NCHITTEST,
    // WM_NCPAINT, WM_NCACTIVATE, WM_SETCURSOR and the non-client mouse) runs as the
    // windowing API's default procedure runs it, so a component can paint the title
    // bar. Switching keeps the client size.
    bool DrawnFrame() const { return m_drawnFrame; }
    void SetDrawnFrame(bool value);

    void Show();
    // Shows the form and returns once the window system shows it painted (at most
    // kShowOnScreenTimeoutMs): for a window that must be seen while the program works
    // without turning its loop, as the splash does. Toolkit events only meanwhile: no
    // socket event or timer of the program's runs in it.
    void ShowOnScreen();
    void Hide() { SetVisible(false); }
    void Close();
    virtual bool CloseQuery();
    TModalResult ShowModal();
    // Frees the form once the message being handled has returned.
    void Release();
    void BringToFront();
    void FocusControl(TWinControl* control);
    // Moves the focus bookkeeping to control: CM_EXIT up the old chain, CM_ENTER down the new.
    void SetFocusedControl(TWinControl* control);

    void SetClientSize(int width, int height) override;
    void SetVisible(bool visible) override;
    bool Showing() const override;

    // Handlers that stored forms bind by name, and the fields they fill.
    template <class Form, class... Args>
    void RegisterHandler(const std::string& name, void (Form::*method)(Args...)) {
        Form* self = static_cast<Form*>(this);
        m_handlers[UpperCase(name)] =
            std::function<void(Args...)>([self, method](Args... args) { (self->*method)(args...); });
    }
    template <class T>
    void BindField(const std::string& name, T*& field) {
        m_fields[UpperCase(name)] = [&field, name](TComponent* c) {
            field = dynamic_cast<T*>(c);
            if (c && !field) throw EInvalidOperation("Stored component " + name + " has the wrong class");
        };
    }
    const std::any* FindHandler(const std::string& name) const;
    // The name of the handler that a stored form bound to an object's event ("" when
    // none), so that the form can be written back: a bound function has no name.
    void NoteBoundHandler(const TObject* object, const std::string& event, const std::string& handler);
    std::string BoundHandler(const TObject* object, const std::string& event) const;
    void SetField(const std::string& name, TComponent* component);
    // Reads the stored form (components, properties, bindings), then OnCreate.
    void ReadStoredForm(const std::string& text);

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnPaint;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    friend class TWinControl;

protected:
    void CreateParams(TCreateParams& params) override;
    void PaintWindow(TCanvas* canvas) override;
    void WMNCHitTest(TMessage& message) override;
    void WMNCPaint(TMessage& message) override;
    virtual void DoCreate();
    virtual void DoDestroy();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& action);
    virtual void Paint();
    void Dispatch(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;
    void WMNCCalcSize(TMessage& message) override;
    void CMDialogKey(TMessage& message) override;
    void RealSetText(const std::string& text) override;
    void BoundsChanged(const TRect& old) override;

private:
    // Gives the window, before a modal show, the program's window in use as its owner.
    void OwnedByActiveWindow();
    void RebuildMenuBar();
    void PlaceMenuBar();
    // The drawn frame's own messages (FormFrame.cpp); false when the message is not one.
    bool FrameMessage(TMessage& message);
    int FrameThickness() const;
    TRect CaptionArea() const;
    void PaintFrame(const NCPAINTREGION* region);
    TFormBorderStyle m_borderStyle = bsSizeable;
    TBorderIcons m_borderIcons = (1u << biSystemMenu) | (1u << biMinimize) | (1u << biMaximize);
    TWindowState m_windowState = wsNormal;
    TFormStyle m_formStyle = fsNormal;
    TPosition m_position = poDesigned;
    bool m_keyPreview = false;
    std::unique_ptr<TIcon> m_icon;
    TMainMenu* m_menu = nullptr;
    QMenuBar* m_menuBar = nullptr;  // owned by the widget
    TWinControl* m_activeControl = nullptr;
    TWinControl* m_focusedControl = nullptr;
    TModalResult m_modalResult = mrNone;
    bool m_modal = false;
    bool m_active = false;
    bool m_created = false;
    bool m_drawnFrame = false;
    bool m_frameActive = false;  // WM_NCACTIVATE's last word
    int m_framePressed = HTNOWHERE;  // the caption button held down
    bool m_frameCursor = false;  // a sizing cursor is showing
    std::unique_ptr<TControlCanvas> m_canvas;
    std::map<std::string, std::any> m_handlers;
    std::map<std::string, std::function<void(TComponent*)>> m_fields;
    std::map<std::pair<const TObject*, std::string>, std::string> m_boundHandlers;  // event upper-case
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};

using TMessageEvent = std::function<void(win::MSG& Msg, bool& Handled)>;
using TExceptionEvent = std::function<void(TObject* Sender, const Exception& E)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
// A hook on the application window's messages: true when it handled the message.
using TWindowHook = std::function<bool(TMessage& Message)>;

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    const std::string& Title() const { return m_title; }
    void SetTitle(const std::string& title) { m_title = title; }
    TCustomForm* MainForm() const { return m_mainForm; }
    // The application window: a message window for the application's own notices.
    win::HWND Handle() const { return m_handle; }
    bool Active() const { return m_active; }
    bool Terminated() const { return m_terminated; }
    // The hints of the controls under the mouse (Hints.h): whether they show, the pause
    // before the first, the pause between one and the next, how long one stays (ms).
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool value);
    int HintPause() const { return m_hintPause; }
    void SetHintPause(int value) { m_hintPause = value; }
    int HintShortPause() const { return m_hintShortPause; }
    void SetHintShortPause(int value) { m_hintShortPause = value; }
    int HintHidePause() const { return m_hintHidePause; }
    void SetHintHidePause(int value) { m_hintHidePause = value; }
    THintTracker* Hints() const { return m_hints.get(); }
    // While a window waits for the user (a modal form, a message box), the stay-on-top
    // forms step aside, hidden, so that none covers it; they come back when the last
    // such wait ends. Calls nest in pairs.
    void NormalizeTopMosts();
    void RestoreTopMosts();
    // Hides the hint that shows or waits.
    void CancelHint();

    // Creates a form owned by the application; the first becomes the main form.
    template <class Form>
    Form* CreateForm() {
        auto* form = new Form(this);
        if (!m_mainForm) m_mainForm = form;
        return form;
    }
    void SetMainForm(TCustomForm* form) { m_mainForm = form; }
    // Shows the main form and runs the loop until Terminate or the main form closes.
    void Run();
    // Handles the pending Qt events and platform messages (a batch at most), without
    // waiting.
    void ProcessMessages();
    // Handles the pending platform messages (a batch at most) and Qt events; with none
    // pending, runs OnIdle and waits for what comes next.
    void HandleMessage();
    // Ends the program's loop and every loop inside it, the modal forms' and the
    // toolkit's own (message boxes, menus), for good; later boxes do not wait.
    void Terminate();
    // Dispatches the pending platform messages, kMessagesPerBatch at most (UiLimits.h), so
    // that a stream of socket events cannot keep the toolkit from painting; returns
    // whether any was dispatched.
    bool PumpPlatformQueue();
    // Runs OnMessage over a message (from the queue or made from input); true = swallowed.
    bool FilterMessage(win::MSG& msg);
    // Shows the exception being handled through OnException or a message box.
    void HandleException(TObject* sender);
    void ShowException(const Exception& e);
    // Hooks run last-added first; the id removes exactly that hook, in any order.
    int HookMainWindow(TWindowHook hook);
    void UnhookMainWindow(int id);
    int MainWindowHookCount() const { return static_cast<int>(m_hooks.size()); }
    // The program's icon; empty unless set (windows then show the system's).
    TIcon* Icon() const { return m_icon.get(); }
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
    // Opens the program's help at a context: OnHelp answers it (there is no help file of
    // the application's own); false when nothing did.
    bool HelpContext(int context);

    std::function<bool(int context)> OnHelp;
    TMessageEvent OnMessage;
    TExceptionEvent OnException;
    TIdleEvent OnIdle;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;

private:
    static win::LRESULT AppWndProc(win::HWND window, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);
    void SetActive(bool active);
    void Idle();
    std::string m_title;
    TCustomForm* m_mainForm = nullptr;
    win::HWND m_handle = 0;
    bool m_active = false;
    bool m_terminated = false;
    bool m_showHint = true;
    int m_hintPause = 500;
    int m_hintShortPause = 50;
    int m_hintHidePause = 2500;
    std::unique_ptr<THintTracker> m_hints;
    int m_topMostLevel = 0;
    std::vector<TCustomForm*> m_topMostsAside;  // checked against Screen's forms on return
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct Hook {
        int id;
        TWindowHook hook;
    };
    std::vector<Hook> m_hooks;
    int m_nextHookId = 1;
    std::unique_ptr<TIcon> m_icon;
};

// A modal window's run, as the window system makes it: the mouse capture is released
// first (the press that opened the window never sees its release, and the capture would
// keep the window's buttons from the mouse and send every later click to the control
// that took it), and the stay-on-top forms stay aside for the life of this object.
class TModalScope {
public:
    TModalScope();
    ~TModalScope();
    TModalScope(const TModalScope&) = delete;
    TModalScope& operator=(const TModalScope&) = delete;
};

class TScreen : public TComponent {
public:
    TScreen();
    int FormCount() const { return static_cast<int>(m_forms.size()); }
    TCustomForm* Forms(int index) const { return m_forms.at(static_cast<std::size_t>(index)); }
    TCustomForm* ActiveForm() const { return m_activeForm; }
    TWinControl* ActiveControl() const;
    // The cursor over all of the program's windows (an hourglass while it works, a
    // no-entry sign while a drag is refused); crDefault gives each window its own again.
    TCursor Cursor() const { return m_cursor; }
    void SetCursor(TCursor cursor);
    // Cursors of the program's own beyond the standard ones, registered by number (a
    // copy of image is kept; nullptr removes it). Cursors gives nullptr for an unknown one.
    void SetCursors(TCursor index, const TIcon* image, TPoint hotSpot);
    const TIcon* Cursors(TCursor index, TPoint* hotSpot = nullptr) const;
    int Width() const;
    int Height() const;
    TRect WorkAreaRect() const;
    int PixelsPerInch() const { return 96; }

private:
    friend class TCustomForm;
    std::vector<TCustomForm*> m_forms;
    TCustomForm* m_activeForm = nullptr;
    TCursor m_cursor = crDefault;
    struct TCursorImage {
        std::unique_ptr<TIcon> image;
        TPoint hotSpot;
    };
    std::map<TCursor, TCursorImage> m_cursors;
};

extern TApplication* Application;
extern TScreen* Screen;

// Creates the toolkit's application (on the offscreen platform when there is no
// display), Application and Screen, once. Every control's constructor calls it.
void EnsureApplication();
// Whether windows are only painted into memory (no display).
bool IsHeadless();

void RegisterFormsClasses();
