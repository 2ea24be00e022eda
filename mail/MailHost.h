// What the mail library asks of the program around it, in one replaceable place.
// Every wait loop and the coders pump the message queue through the first two calls,
// so the program's other windows, timers and sockets go on while a line is awaited; by
// default they serve the platform queue, and a GUI program switches them to its
// application's ProcessMessages. Error boxes (the dial-up component's settings checks)
// go through the third; by default the text goes to standard error.
#pragma once

#include <functional>
#include <string>

// Dispatches every message that is ready now, then returns.
void MailProcessMessages();
// Blocks until a message or a timer is ready (the caller then pumps again).
void MailWaitMessage();

// Replaces the two calls; an empty function restores the platform's own.
void SetMailMessagePump(std::function<void()> processMessages,
                        std::function<void()> waitMessage);

// Shows text in an error message box with one OK button.
void MailShowError(const std::string& text);
// Replaces the error box; an empty function restores the default.
void SetMailErrorBox(std::function<void(const std::string& text)> showError);
