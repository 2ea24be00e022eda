#include "ui/Hints.h"

#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/QtText.h"

std::string GetShortHint(const std::string& hint) {
    return hint.substr(0, hint.find('|'));
}

bool ControlShowsHint(const TControl* control) {
    while (control->ParentShowHint() && control->Parent()) control = control->Parent();
    return control->ShowHint();
}

THintTracker::THintTracker() : TComponent(nullptr), m_timer(std::make_unique<QTimer>()) {
    m_timer->setSingleShot(true);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
        try {
            ShowHint();
        } catch (...) {
            Application->HandleException(this);
        }
    });
}

THintTracker::~THintTracker() = default;

void THintTracker::MouseEntered(TControl* control) {
    SetHintControl(control);
}

void THintTracker::MouseLeft(TControl* control) {
    if (control == m_control) SetHintControl(control->Parent());
}

void THintTracker::Cancel() {
    m_timer->stop();
    HideHint();
    m_goneAt.invalidate();
}

bool THintTracker::Pending() const {
    return m_timer->isActive();
}

int THintTracker::PendingPause() const {
    return m_timer->interval();
}

bool THintTracker::Shown() const {
    // The toolkit takes a moment to take a hidden tip away, and hides one by itself.
    return m_shown && QToolTip::isVisible();
}

void THintTracker::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == m_control) {
        m_control = nullptr;
        Cancel();
    }
}

void THintTracker::SetHintControl(TControl* control) {
    if (control == m_control) return;
    // From one hint on to the next (also across a parent without one): the short pause.
    m_timer->stop();
    HideHint();
    bool following = m_goneAt.isValid() && m_goneAt.elapsed() < Application->HintPause();
    if (m_control) RemoveFreeNotification(m_control);
    m_control = control;
    if (!control) return;
    FreeNotification(control);
    if (!Application->ShowHint() || !ControlShowsHint(control) || GetShortHint(control->Hint()).empty()) return;
    m_timer->start(following ? Application->HintShortPause() : Application->HintPause());
}

void THintTracker::ShowHint() {
    if (!m_control || !m_control->Showing()) return;
    // The tooltip belongs to the control's window: over a windowless control, its
    // parent's, with the control's bounds as the area that keeps it up.
    TControl* windowed = m_control;
    while (windowed && !windowed->IsWindowed()) windowed = windowed->Parent();
    if (!windowed) return;
    QWidget* widget = static_cast<TWinControl*>(windowed)->Widget();
    TPoint origin = m_control->ClientOrigin();
    QRect area(origin.X, origin.Y, m_control->Width(), m_control->Height());
    if (windowed == m_control) area = widget->rect();
    TPoint cursor = GetCursorPos();
    // Below the cursor, as far down as the cursor's own height.
    QPoint at(cursor.X, cursor.Y + 20);
    QToolTip::showText(at, ToQString(GetShortHint(m_control->Hint())), widget, area, Application->HintHidePause());
    m_shown = true;
}

void THintTracker::HideHint() {
    if (!m_shown) return;
    QToolTip::hideText();
    m_shown = false;
    m_goneAt.start();
}
