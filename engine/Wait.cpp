/*
 * Runs a countdown whose caption holds the remaining seconds. Start reads the starting count from
 * the caption and enables the timer. Each Tick lowers the caption by one and repaints. At the end,
 * Tick disables the timer, records mrCancel and fires OnTimeout, while Stop ends early with mrOk.
 * WaitModal turns the application's message loop until the timer is off, refusing user input
 * meanwhile.
 */
#include "engine/Wait.h"

#include <cctype>

#include "ui/ExtCtrls.h"
#include "ui/TypInfo.h"

// The timer stays off until Start, and its ticks go to Tick. The starting caption 60 matches
// m_startCount's initial value.
TCustomWait::TCustomWait(TComponent* owner) : TCustomControl(owner), m_timer(new TTimer(this)) {
    m_timer->SetEnabled(false);
    m_timer->OnTimer = [this](TObject*) { Tick(); };
    SetText("60");
    SetBounds(Left(), Top(), 192, 32);
    Font()->SetName("Courier");
    Font()->SetPitch(fpFixed);
    Font()->SetSize(8);
}

TCustomWait::~TCustomWait() = default;

// Parsing by hand means a caption like "  12s" gives 12, "007" gives 7, and a blank or non-numeric
// caption gives 0 rather than failing.
int TCustomWait::CaptionNumber() const {
    std::string caption = Caption();
    std::size_t i = 0;
    while (i < caption.size() && caption[i] == ' ') ++i;
    long long n = 0;
    for (; i < caption.size() && std::isdigit(static_cast<unsigned char>(caption[i])); ++i) {
        n = n * 10 + (caption[i] - '0');
        if (n > 1000000000) break;  // a caption cannot ask for more than a lifetime of seconds
    }
    return static_cast<int>(n);
}

unsigned TCustomWait::Interval() const {
    return m_timer->Interval();
}

void TCustomWait::SetInterval(unsigned interval) {
    m_timer->SetInterval(interval);
}

bool TCustomWait::Running() const {
    return m_timer->Enabled();
}

// A caption without a leading number would start a zero-second run, so 15 seconds is used and
// shown instead.
void TCustomWait::Start() {
    m_startCount = CaptionNumber();
    if (m_startCount == 0) {
        m_startCount = 15;
        SetText("15");
    }
    m_timer->SetEnabled(true);
    if (OnWaitStart) OnWaitStart(this);
}

void TCustomWait::Stop() {
    m_modalResult = mrOk;
    m_timer->SetEnabled(false);
    SetText(IntToStr(m_startCount));
    if (OnWaitStop) OnWaitStop(this);
}

void TCustomWait::Restart() {
    SetText(IntToStr(m_startCount));
}

void TCustomWait::ShowCountdown(int seconds) {
    SetCaption(IntToStr(seconds));
    Show();
}

void TCustomWait::HideCountdown() {
    Hide();
}

void TCustomWait::ServeNextMessage() {
    Application->HandleMessage();
}

// With caption 2 this tick shows 1, and with caption 1 (or 0) the run ends. OnWait is called
// before the caption changes.
void TCustomWait::Tick() {
    int n = CaptionNumber();
    if (OnWait) OnWait(this, n - 1);
    if (n >= 2) {
        SetText(IntToStr(n - 1));
    } else {
        m_timer->SetEnabled(false);
        m_modalResult = mrCancel;
        SetText(IntToStr(m_startCount));
        if (OnTimeout) OnTimeout(this);
    }
    Repaint();
}

// The previous message handler is restored on both normal and exceptional exit, so an exception
// thrown from an event handler does not leave the input filter installed.
void TCustomWait::WaitModal() {
    TMessageEvent saved = Application->OnMessage;
    // Input is refused with a beep while waiting; everything else keeps flowing.
    Application->OnMessage = [](win::MSG& msg, bool& handled) {
        switch (msg.message) {
        case win::WM_KEYDOWN:
        case win::WM_SYSKEYDOWN:
        case win::WM_LBUTTONDOWN:
        case win::WM_LBUTTONDBLCLK:
        case win::WM_RBUTTONDOWN:
        case win::WM_RBUTTONDBLCLK:
            win::MessageBeep(0);
            handled = true;
            break;
        default: break;
        }
    };
    try {
        // This is cleared so that the result tells only how this wait ended: mrOk from Stop,
        // mrCancel from a timeout.
        m_modalResult = mrNone;
        Start();
        while (Running()) {
            if (OnWaiting) OnWaiting(this);
            // Waits for the next message instead of spinning; the timer's tick is one.
            Application->HandleMessage();
        }
    } catch (...) {
        Application->OnMessage = saved;
        throw;
    }
    Application->OnMessage = saved;
}

void TCustomWait::Paint() {
    TCanvas* canvas = Canvas();
    int n = CaptionNumber();
    // The bar is proportional to the remaining count. With a start of 60 and a width of 192, 30
    // seconds left gives 30 * 185 / 60 = 92 pixels. A zero start count gives no bar instead of a
    // division by zero.
    int bar = m_startCount ? n * (Width() - 7) / m_startCount : 0;
    canvas->Pen()->SetColor(clWhite);
    canvas->Brush()->SetColor(clWhite);
    canvas->Rectangle(0, 0, Width() - 1, Height() - 1);
    canvas->Pen()->SetColor(clHighlight);
    canvas->Brush()->SetColor(clHighlight);
    canvas->Rectangle(3, 3, bar + 3, Height() - 4);
    canvas->Font()->Assign(Font());
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextOut(4, Height() / 2 - 8, Caption());
}

void RegisterWaitClasses() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    TClassRegistrar<TCustomWait>("TCustomWait", "TCustomControl")
        .Integer("Interval", &TCustomWait::Interval, &TCustomWait::SetInterval, "Word")
        .Integer("ModalResult", &TCustomWait::ModalResult, &TCustomWait::SetModalResult, "TModalResult")
        .Event("OnTimeout", &TCustomWait::OnTimeout)
        .Event("OnWait", &TCustomWait::OnWait)
        .Event("OnWaiting", &TCustomWait::OnWaiting)
        .Event("OnWaitStart", &TCustomWait::OnWaitStart)
        .Event("OnWaitStop", &TCustomWait::OnWaitStop);
    TClassRegistrar<TWait>("TWait", "TCustomWait").Creatable();
}
