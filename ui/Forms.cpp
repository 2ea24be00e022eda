#include "ui/Forms.h"

#include <QApplication>
#include <QCursor>
#include <QMenuBar>
#include <QScreen>
#include <QSocketNotifier>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/Console.h"
#include "platform/RuntimeFolder.h"
#include "ui/Dialogs.h"
#include "ui/Menus.h"
#include "ui/QtText.h"
#include "ui/StoredForms.h"
#include "ui/SystemStyle.h"
#include "ui/TypInfo.h"
#include "ui/UiLimits.h"

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

// The toolkit wants argc/argv that outlive it.
int g_argc = 1;
char g_programName[] = "vantor";
char* g_argv[] = {g_programName, nullptr};

QPalette SystemPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, ToQColor(clBtnFace));
    palette.setColor(QPalette::WindowText, ToQColor(clWindowText));
    palette.setColor(QPalette::Base, ToQColor(clWindow));
    palette.setColor(QPalette::AlternateBase, ToQColor(clBtnFace));
    palette.setColor(QPalette::Text, ToQColor(clWindowText));
    palette.setColor(QPalette::Button, ToQColor(clBtnFace));
    palette.setColor(QPalette::ButtonText, ToQColor(clBtnText));
    palette.setColor(QPalette::Highlight, ToQColor(clHighlight));
    palette.setColor(QPalette::HighlightedText, ToQColor(clHighlightText));
    palette.setColor(QPalette::Light, ToQColor(clBtnHighlight));
    palette.setColor(QPalette::Midlight, ToQColor(cl3DLight));
    palette.setColor(QPalette::Mid, ToQColor(clBtnShadow));
    palette.setColor(QPalette::Dark, ToQColor(clBtnShadow));
    palette.setColor(QPalette::Shadow, ToQColor(cl3DDkShadow));
    palette.setColor(QPalette::ToolTipBase, ToQColor(clInfoBk));
    palette.setColor(QPalette::ToolTipText, ToQColor(clInfoText));
    palette.setColor(QPalette::Disabled, QPalette::Text, ToQColor(clGrayText));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, ToQColor(clGrayText));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, ToQColor(clGrayText));
    return palette;
}

// The toolkit paints large images on the threads of its pool, which it starts when it
// needs them and ends when they idle. A thread's event loop takes a descriptor when the
// thread starts, and the toolkit ends the process when it finds none: so the pool's
// threads start now, all of them, and stay, rather than when clients (or transfers) may
// hold every descriptor the process may have. A few idle threads cost nothing else.
void StartToolkitThreads() {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    const int count = pool->maxThreadCount();
    // Each task waits until all have started, so each runs on a thread of its own.
    auto started = std::make_shared<QSemaphore>(0);
    auto release = std::make_shared<QSemaphore>(0);
    for (int i = 0; i < count; ++i)
        pool->start([started, release] {
            started->release();
            release->acquire();
        });
    started->acquire(count);
    release->release(count);
}

bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// The window systems the environment names, to be tried in turn, each with its
// variable as it stands ("DISPLAY=:77") for the one line that tells when none opens.
struct TDisplayChoice {
    std::string Platforms;
    std::string Named;
};

TDisplayChoice ChooseDisplay() {
    TDisplayChoice choice;
    auto name = [&choice](const char* variable) {
        if (!choice.Named.empty()) choice.Named += ", ";
        choice.Named += std::string(variable) + "=" + std::getenv(variable);
    };
    if (IsSet("QT_QPA_PLATFORM")) {
        choice.Platforms = std::getenv("QT_QPA_PLATFORM");
        name("QT_QPA_PLATFORM");
    } else {
        if (IsSet("WAYLAND_DISPLAY")) choice.Platforms = "wayland;";
        if (IsSet("DISPLAY")) choice.Platforms += "xcb;";
        if (!choice.Platforms.empty()) choice.Platforms.pop_back();
    }
    if (IsSet("WAYLAND_DISPLAY")) name("WAYLAND_DISPLAY");
    if (IsSet("DISPLAY")) name("DISPLAY");
    return choice;
}

// Holds back the toolkit's messages while it starts its window system. A display that
// cannot be opened (a stale variable over a remote shell) makes it complain in several
// lines before it falls back; the program then says so in one line of its own. When a
// display did open, what was held back is passed on as it would have been.
class THeldStartMessages {
public:
    THeldStartMessages() {
        s_held = &m_messages;
        m_previous = qInstallMessageHandler(&Hold);
    }
    ~THeldStartMessages() {
        qInstallMessageHandler(m_previous);
        s_held = nullptr;
    }
    void PassOn() const {
        for (const Message& message : m_messages) {
            const QMessageLogContext context(nullptr, 0, nullptr, message.Category.c_str());
            if (m_previous) m_previous(message.Type, context, message.Text);
        }
    }

private:
    struct Message {
        QtMsgType Type;
        std::string Category;
        QString Text;
    };
    static void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (s_held) s_held->push_back(Message{type, context.category ? context.category : "", text});
    }
    static inline std::vector<Message>* s_held = nullptr;
    std::vector<Message> m_messages;
    QtMessageHandler m_previous = nullptr;
};

// Starts the toolkit on the window system the environment names, or on none (offscreen)
// when there is none or it cannot be opened: a program without its windows still does
// its work, where the toolkit alone would end it (aborted) at once.
void StartToolkit() {
    const TDisplayChoice choice = ChooseDisplay();
    const bool wanted = !choice.Platforms.empty() && choice.Platforms != "offscreen";
    setenv("QT_QPA_PLATFORM", wanted ? (choice.Platforms + ";offscreen").c_str() : "offscreen", 1);
    THeldStartMessages held;
    new QApplication(g_argc, g_argv);  // lives as long as the process
    if (wanted && QGuiApplication::platformName() == "offscreen")
        win::WriteConsoleLine(win::TStandardStream::Error,
                              "Cannot open the display (" + choice.Named + "); running without one.");
    else
        held.PassOn();
}

}  // namespace

bool IsHeadless() {
    QString platform = QGuiApplication::platformName();
    return platform == "offscreen" || platform == "minimal";
}

void EnsureApplication() {
    if (Application) return;
    if (!QApplication::instance()) {
        win::ProvideRuntimeFolder();
        StartToolkit();
        QApplication::setStyle(new TSystemStyle());
        QApplication::setPalette(SystemPalette());
        TFont font;
        QApplication::setFont(font.ToQFont());
        StartToolkitThreads();
    }
    Application = new TApplication();
    Screen = new TScreen();
    RegisterStandardClasses();
    // From now on ShowMessage shows a box (or answers by itself headless).
    SetShowMessageHandler([](const std::string& text) {
        DialogService().MessageBox(text, Application->Title(), MB_OK);
    });
}

// --- TCustomForm ------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner), m_icon(std::make_unique<TIcon>()) {
    EnsureApplication();
    m_controlStyle |= csAcceptsControls;
    TControl::SetVisible(false);
    SetColor(clBtnFace);
    SetBounds(0, 0, 320, 240);
    Screen->m_forms.push_back(this);
}

TCustomForm::~TCustomForm() {
    if (m_created) DoDestroy();
    // The menu and its items may outlive this part of the form (they are freed with the
    // owned components): they must not call back into it.
    SetMenu(nullptr);
    if (Screen) {
        auto& forms = Screen->m_forms;
        forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
        if (Screen->m_activeForm == this) Screen->m_activeForm = nullptr;
    }
    if (Application && Application->MainForm() == this) Application->SetMainForm(nullptr);
}

void TCustomForm::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.Style &= ~(WS_CHILD | WS_VISIBLE);
    params.Style |= win::WS_POPUP | WS_CLIPCHILDREN;
    params.WndParent = nullptr;
    switch (m_borderStyle) {
    case bsNone: break;
    case bsSingle: case bsToolWindow: params.Style |= WS_CAPTION | WS_BORDER; break;
    case bsDialog:
        params.Style |= WS_CAPTION | WS_DLGFRAME;
        params.ExStyle |= WS_EX_DLGMODALFRAME;
        break;
    case bsSizeable: case bsSizeToolWin: params.Style |= WS_CAPTION | WS_THICKFRAME; break;
    }
    if (m_borderStyle == bsToolWindow || m_borderStyle == bsSizeToolWin) params.ExStyle |= win::WS_EX_TOOLWINDOW;
    // The title bar's buttons: of the border icons, those that the border style keeps (a
    // dialog border and a tool window have neither minimise nor maximise).
    const TCaptionButtons buttons = FormCaptionButtons(m_borderStyle, m_borderIcons);
    if (buttons & cbClose) params.Style |= WS_SYSMENU;
    if ((buttons & cbMinimize) && (m_borderIcons & (1u << biMinimize))) params.Style |= WS_MINIMIZEBOX;
    if ((buttons & cbMaximize) && (m_borderIcons & (1u << biMaximize))) params.Style |= WS_MAXIMIZEBOX;
    // A drawn frame is ours: the window system is asked for a bare window.
    if (m_drawnFrame) params.Style &= ~(WS_CAPTION | WS_THICKFRAME);
    if (m_formStyle == fsStayOnTop) params.ExStyle |= WS_EX_TOPMOST;
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style) {
    if (style == m_borderStyle) return;
    m_borderStyle = style;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons icons) {
    m_borderIcons = icons;
}

void TCustomForm::SetWindowState(TWindowState state) {
    if (state == m_windowState) return;
    m_windowState = state;
    if (!HandleAllocated() || !Showing()) return;
    switch (state) {
    case wsNormal: Widget()->showNormal(); break;
    case wsMinimized: Widget()->showMinimized(); break;
    case wsMaximized: Widget()->showMaximized(); break;
    }
}

void TCustomForm::SetFormStyle(TFormStyle style) {
    if (style == m_formStyle) return;
    m_formStyle = style;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomForm::RealSetText(const std::string& text) {
    TWinControl::RealSetText(text);
    if (HandleAllocated()) {
        win::SetWindowText(Handle(), text);
        Widget()->setWindowTitle(ToQString(text));
    }
}

void TCustomForm::SetClientSize(int width, int height) {
    Widget();  // the menu bar's inset is known once the window exists
    TWinControl::SetClientSize(width, height);
}

void TCustomForm::BoundsChanged(const TRect& old) {
    TWinControl::BoundsChanged(old);
    PlaceMenuBar();
}

void TCustomForm::PlaceMenuBar() {
    if (!m_menuBar) return;
    // Under the drawn title bar, inside the drawn frame.
    int frame = m_drawnFrame ? FrameThickness() : 0;
    int top = m_drawnFrame && m_borderStyle != bsNone ? CaptionArea().Bottom + 1 : 0;
    m_menuBar->setGeometry(frame, top, Width() - 2 * frame, m_menuBar->sizeHint().height());
}

TCanvas* TCustomForm::Canvas() {
    if (!m_canvas) m_canvas = std::make_unique<TControlCanvas>(this);
    if (!(m_controlState & csCustomPaint)) m_canvas->Bind();
    return m_canvas.get();
}

void TCustomForm::PaintWindow(TCanvas* canvas) {
    if (OnPaint) PaintThrough(m_canvas, canvas, [this] { Paint(); });
}

void TCustomForm::Paint() {
    if (OnPaint) OnPaint(this);
}

void TCustomForm::SetMenu(TMainMenu* menu) {
    if (menu == m_menu) return;
    if (m_menu) {
        RemoveFreeNotification(m_menu);
        m_menu->OnChange = nullptr;
    }
    m_menu = menu;
    if (menu) {
        FreeNotification(menu);
        menu->OnChange = [this](TObject*) {
            if (!IsDestroying()) RebuildMenuBar();
        };
    }
    RebuildMenuBar();
}

void TCustomForm::RebuildMenuBar() {
    QWidget* widget = Widget();
    if (!m_menu) {
        delete m_menuBar;
        m_menuBar = nullptr;
    } else {
        if (!m_menuBar) m_menuBar = new QMenuBar(widget);
        m_menu->FillMenuBar(m_menuBar);
        PlaceMenuBar();
        m_menuBar->show();
    }
    int clientHeight = ClientHeight();
    UpdateNonClient();
    // The menu takes its room from the window, not from the client area.
    if (ClientHeight() != clientHeight) TWinControl::SetClientSize(ClientWidth(), clientHeight);
}

void TCustomForm::WMNCCalcSize(TMessage& message) {
    auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(message.LParam);
    if (!params) return;
    if (m_drawnFrame && m_borderStyle != bsNone) {
        TRect& r = params->rgrc[0];
        int frame = FrameThickness();
        // The client starts under the title bar and the line that ends it.
        int caption = CaptionArea().Bottom + 1 - frame;
        r = Rect(r.Left + frame, r.Top + frame + caption, r.Right - frame, r.Bottom - frame);
    }
    if (m_menuBar) params->rgrc[0].Top += m_menuBar->sizeHint().height();
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation != TOperation::opRemove) return;
    if (component == m_menu) {
        m_menu = nullptr;
        if (!IsDestroying()) RebuildMenuBar();
    }
    if (component == m_activeControl) m_activeControl = nullptr;
    if (component == m_focusedControl) m_focusedControl = nullptr;
    for (auto it = m_boundHandlers.begin(); it != m_boundHandlers.end();)
        it = it->first.first == component ? m_boundHandlers.erase(it) : std::next(it);
}

void TCustomForm::SetActiveControl(TWinControl* control) {
    if (control == m_activeControl) return;
    if (control && (!ContainsControl(control) || control == this))
        throw EInvalidOperation("Invalid active control");
    m_activeControl = control;
    if (control) FreeNotification(control);
    if (control && Showing()) control->Widget()->setFocus(Qt::OtherFocusReason);
}

void TCustomForm::FocusControl(TWinControl* control) {
    if (!control->CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    SetActiveControl(control);
    control->Widget()->setFocus(Qt::OtherFocusReason);
    if (!Showing() || !Widget()->isActiveWindow()) SetFocusedControl(control);
}

void TCustomForm::SetFocusedControl(TWinControl* control) {
    if (control == m_focusedControl) return;
    if (control != this) {
        m_activeControl = control;
        FreeNotification(control);
    }
    TWinControl* old = m_focusedControl;
    m_focusedControl = control;
    if (control) FreeNotification(control);
    // CM_EXIT up from the old control to the common parent, CM_ENTER down to the new one.
    std::vector<TWinControl*> newChain;
    for (TControl* c = control; c; c = c->Parent()) newChain.push_back(static_cast<TWinControl*>(c));
    for (TWinControl* c = old; c; c = c->Parent()) {
        if (std::find(newChain.begin(), newChain.end(), c) != newChain.end()) break;
        c->Perform(CM_EXIT);
    }
    std::vector<TWinControl*> oldChain;
    for (TControl* c = old; c; c = c->Parent()) oldChain.push_back(static_cast<TWinControl*>(c));
    for (auto it = newChain.rbegin(); it != newChain.rend(); ++it)
        if (std::find(oldChain.begin(), oldChain.end(), *it) == oldChain.end()) (*it)->Perform(CM_ENTER);
    TMessage changed{CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control), 0};
    Broadcast(changed);
}

void TCustomForm::SetVisible(bool visible) {
    bool was = Visible();
    TWinControl::SetVisible(visible);
    QWidget* widget = Widget();
    if (visible) {
        if (m_position == poScreenCenter || m_position == poDesktopCenter)
            TControl::SetBounds((Screen->Width() - Width()) / 2, (Screen->Height() - Height()) / 2, Width(), Height());
        PlaceWidget();
        switch (m_windowState) {
        case wsMinimized: widget->showMinimized(); break;
        case wsMaximized: widget->showMaximized(); break;
        default: widget->show(); break;
        }
        if (!was) DoShow();
        if (m_activeControl && m_activeControl->CanFocus()) m_activeControl->Widget()->setFocus(Qt::OtherFocusReason);
    } else {
        widget->hide();
        if (was) DoHide();
    }
}

bool TCustomForm::Showing() const {
    return Visible();
}

void TCustomForm::Show() {
    SetVisible(true);
    BringToFront();
}

void TCustomForm::BringToFront() {
    if (!HandleAllocated()) return;
    // With no display there is no stacking order to change (and the offscreen platform
    // warns at every raise).
    if (!IsHeadless()) Widget()->raise();
    Widget()->activateWindow();
}

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::Close() {
    if (m_modal) {
        m_modalResult = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = m_formStyle == fsMDIChild ? caMinimize : caHide;
    DoClose(action);
    if (action == caNone) return;
    if (Application->MainForm() == this) {
        Application->Terminate();
        Hide();
        return;
    }
    if (action == caHide) Hide();
    else if (action == caMinimize) SetWindowState(wsMinimized);
    else Release();
}

void TCustomForm::DoClose(TCloseAction& action) {
    if (OnClose) OnClose(this, action);
}

void TCustomForm::ShowOnScreen() {
    Show();
    // A window painted before the window system maps it loses the picture: on the screen
    // it stays black until the loop turns again.
    QWindow* window = Widget()->windowHandle();
    QTimer limit;  // wakes the wait when the window system never answers
    limit.setSingleShot(true);
    limit.start(kShowOnScreenTimeoutMs);
    while (window && !window->isExposed() && limit.isActive())
        QApplication::processEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::WaitForMoreEvents);
    Repaint();
}

void TCustomForm::OwnedByActiveWindow() {
    // The window in use owns the modal one: the window manager keeps it above that window
    // and brings both back together.
    TCustomForm* owner = Screen->ActiveForm();
    if (!owner || owner == this || !owner->Showing()) owner = Application->MainForm();
    const bool usable = owner && owner != this && owner->Showing();
    Widget()->winId();  // the toolkit's window, made now to be given its owner
    Widget()->windowHandle()->setTransientParent(usable ? owner->Widget()->windowHandle() : nullptr);
}

TModalResult TCustomForm::ShowModal() {
    if (Visible() || !Enabled() || m_modal)
        throw EInvalidOperation("Cannot make a visible window modal");
    TModalScope modal;
    m_modal = true;
    m_modalResult = mrNone;
    Widget()->setWindowModality(Qt::ApplicationModal);
    OwnedByActiveWindow();
    Show();
    try {
        while (true) {
            Application->HandleMessage();
            // The program is ending: the form closes without asking, or the loop would
            // turn for ever against a refusing close query.
            if (Application->Terminated()) {
                m_modalResult = mrCancel;
                break;
            }
            if (m_modalResult == mrNone) continue;
            // The close protocol may keep the form open.
            if (!CloseQuery()) {
                m_modalResult = mrNone;
                continue;
            }
            TCloseAction action = caHide;
            DoClose(action);
            if (action == caNone) {
                m_modalResult = mrNone;
                continue;
            }
            break;
        }
    } catch (...) {
        m_modal = false;
        Widget()->setWindowModality(Qt::NonModal);
        Hide();
        throw;
    }
    m_modal = false;
    Hide();
    Widget()->setWindowModality(Qt::NonModal);
    return m_modalResult;
}

void TCustomForm::Release() {
    win::PostMessage(Handle(), CM_RELEASE, 0, 0);
}

void TCustomForm::Dispatch(TMessage& message) {
    if (m_drawnFrame && FrameMessage(message)) return;
    switch (message.Msg) {
    case CM_RELEASE: delete this; return;
    case win::WM_CLOSE: Close(); return;
    case win::WM_SYSCOMMAND:
        // The window menu's size commands, as the window system carries them out.
        switch (message.WParam & 0xFFF0) {
        case SC_MINIMIZE: SetWindowState(wsMinimized); return;
        case SC_MAXIMIZE: SetWindowState(wsMaximized); return;
        case SC_RESTORE: SetWindowState(wsNormal); return;
        default: TWinControl::Dispatch(message); return;
        }
    case win::WM_ACTIVATE:
        m_active = win::LOWORD(message.WParam) != WA_INACTIVE;
        if (m_active) {
            Screen->m_activeForm = this;
            if (OnActivate) OnActivate(this);
        } else if (OnDeactivate) {
            OnDeactivate(this);
        }
        TWinControl::Dispatch(message);
        return;
    default: TWinControl::Dispatch(message); return;
    }
}

void TCustomForm::CMDialogKey(TMessage& message) {
    // Ctrl+Tab is not the focus's: it goes on to the children (a page control turns pages).
    TShiftState shift = KeyboardStateToShiftState();
    if (message.WParam == static_cast<WPARAM>(VK_TAB) && !(shift & ssCtrl)) {
        // The keyboard is in use: from now on the focus shows its mark, as the platform
        // shows focus cues in a window once Tab has been pressed there.
        Widget()->setAttribute(Qt::WA_KeyboardFocusChange);
        bool backward = shift & ssShift;
        SelectNext(m_activeControl, !backward, true);
        message.Result = 1;
        return;
    }
    TWinControl::CMDialogKey(message);
}

void TCustomForm::DoCreate() {
    m_created = true;
    if (OnCreate) OnCreate(this);
}

void TCustomForm::DoDestroy() {
    if (OnDestroy) OnDestroy(this);
}

void TCustomForm::DoShow() {
    if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
    if (OnHide) OnHide(this);
}

void TCustomForm::NoteBoundHandler(const TObject* object, const std::string& event, const std::string& handler) {
    m_boundHandlers[{object, UpperCase(event)}] = handler;
}

std::string TCustomForm::BoundHandler(const TObject* object, const std::string& event) const {
    auto it = m_boundHandlers.find({object, UpperCase(event)});
    return it == m_boundHandlers.end() ? std::string() : it->second;
}

const std::any* TCustomForm::FindHandler(const std::string& name) const {
    auto it = m_handlers.find(UpperCase(name));
    return it == m_handlers.end() ? nullptr : &it->second;
}

void TCustomForm::SetField(const std::string& name, TComponent* component) {
    auto it = m_fields.find(UpperCase(name));
    if (it != m_fields.end()) it->second(component);
}

void TCustomForm::ReadStoredForm(const std::string& text) {
    ReadComponentText(this, text);
    DoCreate();
}

// --- TApplication -----------------------------------------------------------------

TApplication::TApplication()
    : TComponent(nullptr), m_hints(std::make_unique<THintTracker>()), m_icon(std::make_unique<TIcon>()) {
    win::WNDCLASS windowClass;
    windowClass.lpfnWndProc = &TApplication::AppWndProc;
    windowClass.lpszClassName = "TApplication";
    win::RegisterClass(windowClass);
    m_handle = win::CreateWindowEx(0, "TApplication", "", win::WS_POPUP, 0, 0, 0, 0, 0, win::GetModuleInstance());
    win::SetWindowLongPtr(m_handle, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
    // The platform queue's descriptor is readable while it has work (and until a look
    // finds none).
    m_notifier = std::make_unique<QSocketNotifier>(win::MessageLoopFd(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { PumpPlatformQueue(); });
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged,
                     [this](Qt::ApplicationState state) { SetActive(state == Qt::ApplicationActive); });
    win::SetMessageBeepObserver([](win::UINT) { QApplication::beep(); });
}

TApplication::~TApplication() {
    m_notifier.reset();
    if (m_handle) win::DestroyWindow(m_handle);
}

win::LRESULT TApplication::AppWndProc(win::HWND window, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    auto* app = reinterpret_cast<TApplication*>(win::GetWindowLongPtr(window, win::GWLP_USERDATA));
    if (!app) return 0;
    TMessage message{msg, wParam, lParam, 0};
    // A copy: a hook may remove hooks, itself among them, while the message runs.
    std::vector<Hook> hooks = app->m_hooks;
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
        if (it->hook(message)) return message.Result;
    // The application window stands for the program's button on the task bar: minimising
    // it minimises the main form.
    if (msg == win::WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MINIMIZE && app->m_mainForm)
        app->m_mainForm->SetWindowState(wsMinimized);
    if (msg == CM_ACTIVATE && app->OnActivate) app->OnActivate(app);
    if (msg == CM_DEACTIVATE && app->OnDeactivate) app->OnDeactivate(app);
    return message.Result;
}

void TApplication::SetShowHint(bool value) {
    m_showHint = value;
    if (!value) CancelHint();
}

void TApplication::CancelHint() {
    m_hints->Cancel();
}

void TApplication::NormalizeTopMosts() {
    if (m_topMostLevel++ > 0) return;
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* form = Screen->Forms(i);
        if (form->FormStyle() == fsStayOnTop && form->Visible() && !form->Modal()) m_topMostsAside.push_back(form);
    }
    for (TCustomForm* form : m_topMostsAside) form->Hide();
}

void TApplication::RestoreTopMosts() {
    if (m_topMostLevel == 0 || --m_topMostLevel > 0) return;
    std::vector<TCustomForm*> aside;
    aside.swap(m_topMostsAside);
    for (TCustomForm* form : aside)
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (Screen->Forms(i) == form) form->Show();
}

TModalScope::TModalScope() {
    SetCaptureControl(nullptr);
    Application->NormalizeTopMosts();
}

TModalScope::~TModalScope() {
    Application->RestoreTopMosts();
}

void TApplication::SetActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    win::SendMessage(m_handle, active ? CM_ACTIVATE : CM_DEACTIVATE, 0, 0);
}

int TApplication::HookMainWindow(TWindowHook hook) {
    int id = m_nextHookId++;
    m_hooks.push_back(Hook{id, std::move(hook)});
    return id;
}

void TApplication::UnhookMainWindow(int id) {
    m_hooks.erase(std::remove_if(m_hooks.begin(), m_hooks.end(), [id](const Hook& h) { return h.id == id; }),
                  m_hooks.end());
}

bool TApplication::FilterMessage(win::MSG& msg) {
    bool handled = false;
    if (OnMessage) OnMessage(msg, handled);
    return handled;
}

bool TApplication::PumpPlatformQueue() {
    // A batch at most (kMessagesPerBatch); the loop's descriptor stays readable for the rest.
    bool any = false;
    win::MSG msg;
    for (int taken = 0; taken < kMessagesPerBatch && win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE); ++taken) {
        any = true;
        if (msg.message == win::WM_QUIT) {
            m_terminated = true;
            return any;
        }
        if (FilterMessage(msg)) continue;
        try {
            win::DispatchMessage(&msg);
        } catch (...) {
            HandleException(this);
        }
    }
    return any;
}

void TApplication::ProcessMessages() {
    QApplication::sendPostedEvents();
    QApplication::processEvents(QEventLoop::AllEvents);
    PumpPlatformQueue();
}

void TApplication::HandleMessage() {
    if (PumpPlatformQueue()) {
        QApplication::processEvents(QEventLoop::AllEvents);  // without waiting
        return;
    }
    Idle();
    if (m_terminated) return;
    // Blocks until Qt has an event; the platform queue's descriptor is one of its sources.
    QApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
}

void TApplication::Idle() {
    bool done = true;
    if (OnIdle) OnIdle(this, done);
}

void TApplication::Run() {
    if (m_mainForm && !m_mainForm->Visible()) m_mainForm->Show();
    while (!m_terminated) HandleMessage();
}

void TApplication::Terminate() {
    m_terminated = true;
    win::PostQuitMessage(0);
    // The toolkit's own loops end too (a message box, a popup menu): the program is
    // ending, also when nobody is at the screen to close them.
    QCoreApplication::exit(0);
}

void TApplication::HandleException(TObject* sender) {
    try {
        throw;
    } catch (const Exception& e) {
        if (OnException) OnException(sender, e);
        else ShowException(e);
    } catch (const std::exception& e) {
        Exception wrapped(e.what());
        if (OnException) OnException(sender, wrapped);
        else ShowException(wrapped);
    } catch (...) {
        // Whatever was thrown, it must not leave the event loop and end the program.
        Exception wrapped("Unknown error");
        if (OnException) OnException(sender, wrapped);
        else ShowException(wrapped);
    }
}

bool TApplication::HelpContext(int context) {
    return OnHelp && OnHelp(context);
}

void TApplication::ShowException(const Exception& e) {
    std::string text = e.Message();
    if (!text.empty() && text.back() != '.') text += '.';
    MessageBox(text, m_title, MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    return DialogService().MessageBox(text, caption.empty() ? m_title : caption, flags);
}

// --- TScreen ----------------------------------------------------------------------

TScreen::TScreen() : TComponent(nullptr) {}

TWinControl* TScreen::ActiveControl() const {
    return m_activeForm ? m_activeForm->ActiveControl() : nullptr;
}

void TScreen::SetCursor(TCursor cursor) {
    if (cursor == m_cursor) return;
    // The screen's cursor is the one override of the program's windows: a new one takes
    // the place of the one before, crDefault takes it away.
    const bool overridden = m_cursor != crDefault;
    m_cursor = cursor;
    if (cursor == crDefault) QApplication::restoreOverrideCursor();
    else if (overridden) QApplication::changeOverrideCursor(QCursor(ToQtCursorShape(cursor)));
    else QApplication::setOverrideCursor(QCursor(ToQtCursorShape(cursor)));
}

void TScreen::SetCursors(TCursor index, const TIcon* image, TPoint hotSpot) {
    if (!image) {
        m_cursors.erase(index);
        return;
    }
    auto copy = std::make_unique<TIcon>();
    copy->Assign(image);
    m_cursors[index] = TCursorImage{std::move(copy), hotSpot};
}

const TIcon* TScreen::Cursors(TCursor index, TPoint* hotSpot) const {
    auto it = m_cursors.find(index);
    if (it == m_cursors.end()) return nullptr;
    if (hotSpot) *hotSpot = it->second.hotSpot;
    return it->second.image.get();
}

int TScreen::Width() const {
    return GetSystemMetrics(SM_CXSCREEN);
}

int TScreen::Height() const {
    return GetSystemMetrics(SM_CYSCREEN);
}

TRect TScreen::WorkAreaRect() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return Rect(0, 0, Width(), Height());
    QRect r = screen->availableGeometry();
    return Bounds(r.x(), r.y(), r.width(), r.height());
}

void RegisterFormsClasses() {
    TClassRegistrar<TCustomForm>("TCustomForm", "TWinControl")
        .Component<TWinControl>("ActiveControl", "TWinControl", &TCustomForm::ActiveControl,
                                &TCustomForm::SetActiveControl)
        .Set("BorderIcons", "TBorderIcons", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"},
             &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons)
        .Enum("BorderStyle", "TFormBorderStyle",
              {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"},
              &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle)
        .Integer("ClientHeight", &TControl::ClientHeight, &TControl::SetClientHeight)
        .Integer("ClientWidth", &TControl::ClientWidth, &TControl::SetClientWidth)
        .Enum("FormStyle", "TFormStyle", {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"},
              &TCustomForm::FormStyle, &TCustomForm::SetFormStyle)
        .Object("Icon", "TIcon", &TCustomForm::Icon)
        .Bool("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview)
        .Component<TMainMenu>("Menu", "TMainMenu", &TCustomForm::Menu, &TCustomForm::SetMenu)
        .Enum("Position", "TPosition",
              {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
               "poDesktopCenter"},
              &TCustomForm::Position, &TCustomForm::SetPosition)
        .Enum("WindowState", "TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"}, &TCustomForm::WindowState,
              &TCustomForm::SetWindowState)
        .Event("OnActivate", &TCustomForm::OnActivate)
        .Event("OnClose", &TCustomForm::OnClose)
        .Event("OnCloseQuery", &TCustomForm::OnCloseQuery)
        .Event("OnCreate", &TCustomForm::OnCreate)
        .Event("OnDeactivate", &TCustomForm::OnDeactivate)
        .Event("OnDestroy", &TCustomForm::OnDestroy)
        .Event("OnHide", &TCustomForm::OnHide)
        .Event("OnPaint", &TCustomForm::OnPaint)
        .Event("OnShow", &TCustomForm::OnShow);
    TClassRegistrar<TForm>("TForm", "TCustomForm").Creatable();
}
