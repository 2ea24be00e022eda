/*
 * Switches Qt to the offscreen platform when this file's statics are initialised, and gives tests
 * a deadline-bound event pump plus synthetic mouse and key input. PumpUntil refers to g_offscreen
 * so that the setenv initialiser belongs to code the tests use. Input is sent straight to a
 * control's widget with QApplication::sendEvent, so it is handled before the call returns.
 */
#include "tests/ui/UiTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <chrono>
#include <cstdlib>

#include "ui/Forms.h"

namespace {

// Every GUI test runs without a display.
const bool g_offscreen = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return true;
}();

// Does nothing: only its timer message matters, waking HandleMessage.
void Heartbeat(win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {}

}  // namespace

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    (void)g_offscreen;
    EnsureApplication();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A heartbeat timer wakes the waiting loop so the deadline is seen.
    win::UINT_PTR beat = win::SetTimer(0, 0, 20, &Heartbeat);
    while (!done() && std::chrono::steady_clock::now() < deadline) Application->HandleMessage();
    // The timer is killed before returning so a later pump is not woken by it. Checking done()
    // again makes a timeout return false.
    win::KillTimer(0, beat);
    return done();
}

void ClickWidget(TWinControl* control, int x, int y) {
    QWidget* widget = control->Widget();
    QPointF local(x, y);
    QPointF global = widget->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The release carries NoButton as the held buttons, since none is down after it.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void PressKey(TWinControl* control, int qtKey, const char* text) {
    QWidget* widget = control->Widget();
    // The key's text is read as Latin-1.
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, QString::fromLatin1(text));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, QString::fromLatin1(text));
    QApplication::sendEvent(widget, &release);
}
