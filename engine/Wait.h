// The countdown wait control: a bar and a number of seconds that run down once per
// timer tick, and a modal wait that keeps the message loop running (socket events,
// timers) while it swallows the user's key presses and clicks with a beep. The
// blocking socket operations wait through one of these (as their TSocketWait).
//
// A control, so it stands on the GUI library: it is built as a library of its own
// (engine_wait), which the engine does not link; a host that gives its sockets a wait
// links it. The control owns its timer; whoever creates it (the socket's owner) owns
// it. The loop's thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/SocketWait.h"
#include "ui/Controls.h"
#include "ui/Forms.h"

class TTimer;

using TWaitEvent = std::function<void(TObject* Sender, int Count)>;

class TCustomWait : public TCustomControl, public TSocketWait {
public:
    explicit TCustomWait(TComponent* owner);
    ~TCustomWait() override;

    void Start() override;
    void Stop() override;
    void WaitModal() override;
    virtual void Restart();

    TModalResult ModalResult() const { return m_modalResult; }
    void SetModalResult(TModalResult result) { m_modalResult = result; }
    unsigned Interval() const;
    void SetInterval(unsigned interval);
    bool Running() const override;
    int StartCount() const { return m_startCount; }

    // The socket's side: the caption shows the seconds, the control shows or hides, and
    // a turn of the socket's own wait is a turn of the application's loop.
    void ShowCountdown(int seconds) override;
    void HideCountdown() override;
    void ServeNextMessage() override;

    TWaitEvent OnWait;
    TNotifyEvent OnWaiting;
    TNotifyEvent OnWaitStart;
    TNotifyEvent OnWaitStop;
    TNotifyEvent OnTimeout;

protected:
    void Paint() override;
    void Tick();

private:
    // The number the caption starts with: leading blanks skipped, digits up to the
    // first non-digit; none counts as 0.
    int CaptionNumber() const;

    TTimer* m_timer;  // owned as a component
    int m_startCount = 60;
    TModalResult m_modalResult = mrNone;
};

class TWait : public TCustomWait {
public:
    using TCustomWait::TCustomWait;
};

void RegisterWaitClasses();
