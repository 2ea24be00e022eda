// Termination requests (SIGTERM, SIGINT) delivered through the message loop: the signal
// handler only writes a byte to a pipe that the loop watches, and the loop then calls
// the program's handler at a safe point, like any other event.
#pragma once

#include <functional>

namespace win {

// Installs the handlers for SIGTERM and SIGINT; onRequest runs from the loop once per
// batch of signals. Calling it again replaces onRequest.
void WatchTerminationSignals(std::function<void()> onRequest);

}  // namespace win
