/*
 * Owns a hidden object window whose procedure passes each message to the stored handler; messages
 * the handler declines go to the default window procedure.
 */
#include "mail/MailWindow.h"

#include "platform/Messages.h"

namespace {
const char* const kClassName = "TMailWindow";
}

TMailWindow::TMailWindow(Handler handler) : m_handler(std::move(handler)) {
    m_handle = win::CreateObjectWindow(kClassName, &TMailWindow::WindowProc, this);
}

TMailWindow::~TMailWindow() {
    win::DestroyWindow(m_handle);
}

win::LRESULT TMailWindow::WindowProc(win::HWND window, win::UINT message, win::WPARAM wParam,
                                     win::LPARAM lParam) {
    auto* self = static_cast<TMailWindow*>(win::WindowObject(window));
    // Falls back to the default procedure when no object is attached to the window, no handler is
    // set, or the handler returns false.
    if (self && self->m_handler && self->m_handler(message, wParam, lParam)) return 0;
    return win::DefWindowProc(window, message, wParam, lParam);
}
