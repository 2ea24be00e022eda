// The class library's simple message box, without a toolkit. ShowMessage hands the
// text to the installed handler: the GUI installs one that shows a box, tests install
// one that records the texts, and with none installed the text goes to standard error,
// so a headless server never blocks on a box that nobody can close.
#pragma once

#include <functional>
#include <string>

using TShowMessageHandler = std::function<void(const std::string& message)>;

void ShowMessage(const std::string& message);

// Installs the handler that ShowMessage uses from now on (an empty one restores the
// standard-error default) and returns the one it replaces, so a caller can put it back.
TShowMessageHandler SetShowMessageHandler(TShowMessageHandler handler);
