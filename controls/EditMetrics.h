// The measures that the edits with a button inside them (spin edit, combo edit) take
// their least height from.
#pragma once

#include "ui/Graphics.h"

// The character height (text metric height) of a font.
int FontCharHeight(const TFont* Font);
// The system font's character height at 96 pixels per inch.
constexpr int kSystemFontHeight = 16;
