// The extended controls' own cursors, registered with the screen under fixed numbers:
// a pointing hand and a hand that holds something being dragged. No control selects
// them by itself; a stored form or a program can.
#pragma once

#include "ui/Controls.h"

constexpr TCursor crHand = 14000;
constexpr TCursor crDragHand = 14001;

// Draws the two cursors and registers them with Screen, once.
void RegisterExCursors();
