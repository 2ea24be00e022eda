// What the GUI tests share: the offscreen platform, a bounded pump of the one loop, and
// synthetic input delivered to a control's widget as the toolkit would deliver it.
#pragma once

#include <functional>

#include "ui/Controls.h"

// Pumps the application's loop until done() or timeoutMs passes; returns done().
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
void ClickWidget(TWinControl* control, int x, int y);
void PressKey(TWinControl* control, int qtKey, const char* text);
