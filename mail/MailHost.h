// How the mail library's waits keep the program alive: every wait loop and the coders
// pump the message queue through these two calls, so the program's other windows,
// timers and sockets go on while a line is awaited. By default they serve the platform
// queue; a GUI program switches them to its application's ProcessMessages.
#pragma once

#include <functional>

// Dispatches every message that is ready now, then returns.
void MailProcessMessages();
// Blocks until a message or a timer is ready (the caller then pumps again).
void MailWaitMessage();

// Replaces the two calls; an empty function restores the platform's own.
void SetMailMessagePump(std::function<void()> processMessages,
                        std::function<void()> waitMessage);
