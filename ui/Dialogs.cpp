#include "ui/Dialogs.h"

#include <utility>

#include "platform/Console.h"

namespace {

TShowMessageHandler& CurrentHandler() {
    static TShowMessageHandler handler;
    return handler;
}

}  // namespace

void ShowMessage(const std::string& message) {
    // A copy, so that a handler that installs another one is not destroyed while it runs.
    TShowMessageHandler handler = CurrentHandler();
    if (handler) {
        handler(message);
        return;
    }
    win::WriteConsoleLine(win::TStandardStream::Error, message);
}

TShowMessageHandler SetShowMessageHandler(TShowMessageHandler handler) {
    return std::exchange(CurrentHandler(), std::move(handler));
}
