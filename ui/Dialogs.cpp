#include "ui/Dialogs.h"

#include <cstdio>
#include <utility>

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
    std::fprintf(stderr, "%s\n", message.c_str());
}

TShowMessageHandler SetShowMessageHandler(TShowMessageHandler handler) {
    return std::exchange(CurrentHandler(), std::move(handler));
}
