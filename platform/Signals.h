// Termination requests (SIGTERM, SIGINT) delivered through the message loop: the signal
// handler only writes a byte to a pipe that the loop watches, and the loop then calls
// the program's handler at a safe point, like any other event. And the broken-pipe
// signal, which no program of this platform may die of.
#pragma once

#include <functional>

namespace win {

// Installs the handlers for SIGTERM and SIGINT; onRequest runs from the loop once per
// batch of signals. Calling it again replaces onRequest.
void WatchTerminationSignals(std::function<void()> onRequest);

// A write to a connection or pipe whose reader has gone fails with an error (the
// windowing sockets' reset) instead of ending the process. Sockets start-up and the
// console call it, so every program that sends is covered before its first write: a
// file sent into a socket cannot be told not to raise the signal. A handler the program
// installed itself is left as it is.
void IgnoreBrokenPipeSignal();

}  // namespace win
