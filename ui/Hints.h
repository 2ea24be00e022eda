// THintTracker: the hint of the control under the mouse. After the application's pause
// the control's short hint shows in a tooltip, for windowed and windowless controls
// alike; moving to another control hides it, and a hint that comes within the pause after
// another went waits only the short pause. A press hides it until the mouse reaches
// another control.
//
// The application owns the one tracker; it holds the control weakly (free notification).
#pragma once

#include <QElapsedTimer>
#include <memory>
#include <string>

#include "ui/Classes.h"

class QTimer;
class TControl;

// "Short|Long" -> "Short"; a hint without '|' is its own short hint.
std::string GetShortHint(const std::string& hint);

class THintTracker : public TComponent {
public:
    THintTracker();
    ~THintTracker() override;

    // The mouse came onto a control, or left it (for its parent, which it is still over).
    void MouseEntered(TControl* control);
    void MouseLeft(TControl* control);
    // A press: the hint goes and does not come back on this control.
    void Cancel();

    TControl* HintControl() const { return m_control; }
    // Whether a hint waits to show, and for how long it waits (ms).
    bool Pending() const;
    int PendingPause() const;
    // Whether the tooltip shows a hint now.
    bool Shown() const;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void SetHintControl(TControl* control);
    void ShowHint();
    void HideHint();

    TControl* m_control = nullptr;
    std::unique_ptr<QTimer> m_timer;
    bool m_shown = false;  // this tracker put the tip up
    QElapsedTimer m_goneAt;  // since the last hint went; invalid after a press
};

// Whether a control shows its hint: its own ShowHint, or its parent's while it takes
// the parent's (ParentShowHint).
bool ControlShowsHint(const TControl* control);
