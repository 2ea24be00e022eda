#include "ui/Dialogs.h"

#include <mutex>
#include <utility>

#include "platform/Console.h"

namespace {

// The handler, read by whichever thread shows a text and set by the loop; the lock is
// held only to copy or swap it, never while it runs.
struct THandlerSlot {
    std::mutex mutex;
    TShowMessageHandler handler;
};

THandlerSlot& CurrentHandler() {
    static THandlerSlot slot;
    return slot;
}

}  // namespace

void ShowMessage(const std::string& message) {
    // A copy, so that a handler that installs another one is not destroyed while it runs.
    TShowMessageHandler handler;
    {
        THandlerSlot& slot = CurrentHandler();
        std::lock_guard<std::mutex> lock(slot.mutex);
        handler = slot.handler;
    }
    if (handler) {
        handler(message);
        return;
    }
    win::WriteConsoleLine(win::TStandardStream::Error, message);
}

TShowMessageHandler SetShowMessageHandler(TShowMessageHandler handler) {
    THandlerSlot& slot = CurrentHandler();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return std::exchange(slot.handler, std::move(handler));
}
