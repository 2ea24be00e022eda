// What the socket's blocking operations wait with when the socket does not serve the
// queue itself (MultiThreaded off): a countdown of seconds, shown while it runs, that
// keeps the application's loop going. The countdown wait control (engine/Wait.h) is
// one; it is a window, so it lives in a library of its own on the GUI library, and the
// engine knows it only through this: the socket and the server link no widget library.
//
// The socket refers to its wait and never owns it; the loop's thread only.
#pragma once

class TSocketWait {
public:
    // The countdown shows seconds (not started yet) and becomes visible; hidden again.
    virtual void ShowCountdown(int seconds) = 0;
    virtual void HideCountdown() = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // Starts the countdown and serves the application's loop until Stop or time-out.
    virtual void WaitModal() = 0;
    virtual bool Running() const = 0;
    // Waits for the application's next message and handles it (one turn of a wait that
    // the socket runs itself).
    virtual void ServeNextMessage() = 0;

protected:
    // Never freed through this: the wait's owner frees it.
    ~TSocketWait() = default;
};
