#include "mail/MailWindow.h"

#include "platform/Messages.h"

namespace {
const char* const kClassName = "TMailWindow";
}

TMailWindow::TMailWindow(Handler handler) : m_handler(std::move(handler)) {
    win::WNDCLASS existing;
    if (!win::GetClassInfo(win::GetModuleInstance(), kClassName, &existing)) {
        win::WNDCLASS windowClass;
        windowClass.lpfnWndProc = &TMailWindow::WindowProc;
        windowClass.hInstance = win::GetModuleInstance();
        windowClass.lpszClassName = kClassName;
        win::RegisterClass(windowClass);
    }
    m_handle = win::CreateWindowEx(win::WS_EX_TOOLWINDOW, kClassName, "", win::WS_POPUP, 0, 0,
                                   0, 0, 0, win::GetModuleInstance());
    win::SetWindowLongPtr(m_handle, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
}

TMailWindow::~TMailWindow() {
    win::SetWindowLongPtr(m_handle, win::GWLP_USERDATA, 0);
    win::DestroyWindow(m_handle);
}

win::LRESULT TMailWindow::WindowProc(win::HWND window, win::UINT message, win::WPARAM wParam,
                                     win::LPARAM lParam) {
    auto* self = reinterpret_cast<TMailWindow*>(win::GetWindowLongPtr(window, win::GWLP_USERDATA));
    if (self && self->m_handler && self->m_handler(message, wParam, lParam)) return 0;
    return win::DefWindowProc(window, message, wParam, lParam);
}
