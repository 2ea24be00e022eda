/*
 * Routes the mail library's message pumping through two replaceable hooks, falling back to the
 * platform queue when a hook is empty.
 */
#include "mail/MailHost.h"

#include "platform/Messages.h"

namespace {

void PlatformProcessMessages() {
    win::MSG msg;
    while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
        // A quit request belongs to the program's own loop: put it back and stop here.
        if (msg.message == win::WM_QUIT) {
            win::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        win::DispatchMessage(&msg);
    }
}

// Function-local statics are built on first use, so each hook exists whenever a caller first
// reaches it.
std::function<void()>& ProcessHook() {
    static std::function<void()> hook;
    return hook;
}

std::function<void()>& WaitHook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

void MailProcessMessages() {
    if (ProcessHook()) ProcessHook()();
    else PlatformProcessMessages();
}

void MailWaitMessage() {
    if (WaitHook()) WaitHook()();
    else win::WaitMessage();
}

void SetMailMessagePump(std::function<void()> processMessages,
                        std::function<void()> waitMessage) {
    ProcessHook() = std::move(processMessages);
    WaitHook() = std::move(waitMessage);
}

