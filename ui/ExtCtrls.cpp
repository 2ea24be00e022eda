/*
 * TTimer registers a hidden window class once and makes one window per timer, storing the timer's
 * pointer in that window's user data so the static window procedure can reach it. UpdateTimer
 * rebuilds timer id 1 from Enabled, Interval and the loading state, and each setter and Loaded
 * goes through it. TCustomPanel paints from the outside in: frame, outer bevel, border width,
 * inner bevel. AlignControls takes the same total inset off the area left for aligned children.
 * TImage repaints whenever its picture changes. RegisterExtCtrlsClasses publishes the properties
 * under their text names.
 */
#include "ui/ExtCtrls.h"

#include "ui/Forms.h"
#include "ui/TypInfo.h"

// --- TTimer -----------------------------------------------------------------------

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
    EnsureApplication();
    // The class is registered by the first timer only; later timers reuse it.
    if (!win::GetClassInfo(win::GetModuleInstance(), "TTimerWindow", nullptr)) {
        win::WNDCLASS windowClass;
        windowClass.lpfnWndProc = &TTimer::TimerWndProc;
        windowClass.lpszClassName = "TTimerWindow";
        win::RegisterClass(windowClass);
    }
    m_window = win::CreateWindowEx(0, "TTimerWindow", "", win::WS_POPUP, 0, 0, 0, 0, 0, win::GetModuleInstance());
    // The destructor clears this pointer before destroying the window, so a message arriving
    // meanwhile finds null and is ignored.
    win::SetWindowLongPtr(m_window, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
    UpdateTimer();
}

TTimer::~TTimer() {
    win::SetWindowLongPtr(m_window, win::GWLP_USERDATA, 0);
    win::DestroyWindow(m_window);  // kills its timer too
}

win::LRESULT TTimer::TimerWndProc(win::HWND window, win::UINT msg, win::WPARAM, win::LPARAM) {
    auto* timer = reinterpret_cast<TTimer*>(win::GetWindowLongPtr(window, win::GWLP_USERDATA));
    // Only WM_TIMER reaches Timer; an exception from it goes to Application->HandleException
    // instead of leaving the window procedure.
    if (timer && msg == win::WM_TIMER) {
        try {
            timer->Timer();
        } catch (...) {
            Application->HandleException(timer);
        }
    }
    return 0;
}

void TTimer::UpdateTimer() {
    // Killing first restarts the countdown on every change. With Enabled false, Interval 0 or
    // while loading, no timer runs until a later call such as Loaded.
    win::KillTimer(m_window, 1);
    if (m_enabled && m_interval && !IsLoading()) win::SetTimer(m_window, 1, m_interval, nullptr);
}

void TTimer::SetEnabled(bool enabled) {
    // An unchanged value returns early, so the running countdown is not restarted.
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned interval) {
    if (interval == m_interval) return;
    m_interval = interval;
    UpdateTimer();
}

void TTimer::Timer() {
    if (OnTimer) OnTimer(this);
}

void TTimer::Loaded() {
    TComponent::Loaded();
    UpdateTimer();
}

// Disabled at once, so it never ticks at the inherited 1000 ms before Start.
TRepeatTimer::TRepeatTimer(TComponent* owner, TNotifyEvent onRepeat) : TTimer(owner) {
    SetEnabled(false);
    OnTimer = std::move(onRepeat);
}

// Disabling first restarts the countdown even when firstPause equals the current interval, where
// SetInterval alone would return early. Example: Start(400, 50) waits 400 ms, then ticks every 50
// ms.
void TRepeatTimer::Start(unsigned firstPause, unsigned repeatInterval) {
    SetEnabled(false);
    SetInterval(firstPause);
    m_repeatInterval = repeatInterval;
    SetEnabled(true);
}

void TRepeatTimer::Timer() {
    // Set before OnTimer runs, so an action that calls Start or Stop keeps its own settings. On
    // later ticks the value is unchanged, and the running timer is not restarted.
    SetInterval(m_repeatInterval);
    try {
        TTimer::Timer();
    } catch (...) {
        // Rethrown after stopping, so TimerWndProc still reports the error.
        Stop();
        throw;
    }
}

// --- TCustomPanel -----------------------------------------------------------------

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
    m_controlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csOpaque | csDoubleClicks;
    SetBounds(0, 0, 185, 41);
    SetColor(clBtnFace);
}

void TCustomPanel::SetAlignment(TAlignment value) {
    if (value == m_alignment) return;
    m_alignment = value;
    Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut value) {
    if (value == m_bevelInner) return;
    m_bevelInner = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut value) {
    if (value == m_bevelOuter) return;
    m_bevelOuter = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelWidth(int value) {
    if (value == m_bevelWidth) return;
    m_bevelWidth = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBorderWidth(int value) {
    if (value == m_borderWidth) return;
    m_borderWidth = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBorderStyle(TBorderStyle value) {
    if (value == m_borderStyle) return;
    m_borderStyle = value;
    Realign();
    Invalidate();
}

// Example: BorderWidth 2, a single border, a raised outer bevel and no inner bevel give 2 + 1 + 1
// = 4, taken off each side.
void TCustomPanel::AlignControls(TControl* control, TRect& rect) {
    // Aligned children stay inside the bevels and the border.
    int inset = m_borderWidth + (m_borderStyle == bsSingleBorder ? 1 : 0);
    if (m_bevelOuter != bvNone) inset += m_bevelWidth;
    if (m_bevelInner != bvNone) inset += m_bevelWidth;
    InflateRect(rect, -inset, -inset);
    TCustomControl::AlignControls(control, rect);
}

void TCustomPanel::Paint() {
    TCanvas* canvas = Canvas();
    TRect r = ClientRect();
    if (m_borderStyle == bsSingleBorder) {
        canvas->Brush()->SetColor(clWindowFrame);
        canvas->FrameRect(r);
        InflateRect(r, -1, -1);
    }
    // Each pass shrinks r by one pixel, bvSpace through FrameRect and InflateRect and the other
    // cuts through BF_ADJUST, so the insets match AlignControls.
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone) return;
        for (int i = 0; i < m_bevelWidth; ++i) {
            if (cut == bvSpace) {
                canvas->Brush()->SetColor(Color());
                canvas->FrameRect(r);
                InflateRect(r, -1, -1);
                continue;
            }
            canvas->DrawEdge(r, cut == bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        }
    };
    bevel(m_bevelOuter);
    // The border width is drawn in the panel's own colour between the two bevels.
    if (m_borderWidth > 0) {
        canvas->Brush()->SetColor(Color());
        for (int i = 0; i < m_borderWidth; ++i) {
            canvas->FrameRect(r);
            InflateRect(r, -1, -1);
        }
    }
    bevel(m_bevelInner);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(r);
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->Assign(Font());
    // Indexed by TAlignment, whose order (left, right, centre) the table follows.
    static const unsigned kAlign[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    canvas->DrawText(Caption(), r, DT_SINGLELINE | DT_VCENTER | kAlign[m_alignment]);
}

// --- TImage -----------------------------------------------------------------------

TImage::TImage(TComponent* owner) : TGraphicControl(owner), m_picture(std::make_unique<TPicture>()) {
    m_controlStyle |= csReplicatable;
    SetBounds(0, 0, 105, 105);
    m_picture->OnChange = [this](TObject*) { PictureChanged(); };
}

TImage::~TImage() = default;

void TImage::PictureChanged() {
    // An empty picture keeps the current bounds.
    if (m_autoSize && m_picture->Width() > 0 && m_picture->Height() > 0)
        SetBounds(Left(), Top(), m_picture->Width(), m_picture->Height());
    Invalidate();
}

void TImage::SetStretch(bool value) {
    if (value == m_stretch) return;
    m_stretch = value;
    Invalidate();
}

void TImage::SetCenter(bool value) {
    if (value == m_center) return;
    m_center = value;
    Invalidate();
}

void TImage::SetTransparent(bool value) {
    if (value == m_transparent) return;
    m_transparent = value;
    // The graphic is also given the flag at each Paint, so a graphic assigned later follows it
    // too.
    if (m_picture->Graphic()) m_picture->Graphic()->SetTransparent(value);
    Invalidate();
}

// There is no equality check, so setting AutoSize again refits the control to the current picture.
void TImage::SetAutoSize(bool value) {
    m_autoSize = value;
    PictureChanged();
}

void TImage::Paint() {
    TGraphic* graphic = m_picture->Graphic();
    if (!graphic || graphic->Empty()) return;
    graphic->SetTransparent(m_transparent);
    TRect r;
    // Stretch wins over Center. Centering a 45-pixel-wide graphic in a 105-pixel-wide control puts
    // it at (105 - 45) / 2 = 30; a graphic larger than the control gets a negative offset.
    if (m_stretch) r = ClientRect();
    else if (m_center)
        r = Bounds((Width() - graphic->Width()) / 2, (Height() - graphic->Height()) / 2, graphic->Width(),
                   graphic->Height());
    else r = Bounds(0, 0, graphic->Width(), graphic->Height());
    // StretchDraw is used in each case; the target rectangle has the graphic's own size unless
    // Stretch is set.
    Canvas()->StretchDraw(r, graphic);
}

// --- TPaintBox ---------------------------------------------------------------------

TPaintBox::TPaintBox(TComponent* owner) : TGraphicControl(owner) {
    m_controlStyle |= csReplicatable;
    SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint() {
    if (OnPaint) OnPaint(this);
}

void RegisterExtCtrlsClasses() {
    // The text names tie stored properties to the accessors; Interval is published with the type
    // name Cardinal.
    TClassRegistrar<TTimer>("TTimer", "TComponent").Creatable()
        .Bool("Enabled", &TTimer::Enabled, &TTimer::SetEnabled)
        .Integer("Interval", &TTimer::Interval, &TTimer::SetInterval, "Cardinal")
        .Event("OnTimer", &TTimer::OnTimer);
    // The order follows TBevelCut, since the names map onto its values by position.
    std::vector<std::string> cuts{"bvNone", "bvLowered", "bvRaised", "bvSpace"};
    // BorderStyle's names bsNone and bsSingle map by position onto bsNoBorder and bsSingleBorder.
    TClassRegistrar<TCustomPanel>("TCustomPanel", "TCustomControl")
        .Enum("Alignment", "TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}, &TCustomPanel::Alignment,
              &TCustomPanel::SetAlignment)
        .Enum("BevelInner", "TPanelBevel", cuts, &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner)
        .Enum("BevelOuter", "TPanelBevel", cuts, &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter)
        .Integer("BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth)
        .Integer("BorderWidth", &TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth)
        .Enum("BorderStyle", "TBorderStyle", {"bsNone", "bsSingle"}, &TCustomPanel::BorderStyle,
              &TCustomPanel::SetBorderStyle);
    // Only TPanel is creatable by name; TCustomPanel is registered just for its properties.
    TClassRegistrar<TPanel>("TPanel", "TCustomPanel").Creatable();
    TClassRegistrar<TPaintBox>("TPaintBox", "TGraphicControl").Creatable().Event("OnPaint", &TPaintBox::OnPaint);
    TClassRegistrar<TImage>("TImage", "TGraphicControl").Creatable()
        .Bool("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize)
        .Bool("Center", &TImage::Center, &TImage::SetCenter)
        .Object("Picture", "TPicture", &TImage::Picture)
        .Bool("Stretch", &TImage::Stretch, &TImage::SetStretch)
        .Bool("Transparent", &TImage::Transparent, &TImage::SetTransparent);
}
