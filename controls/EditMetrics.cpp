/*
 * Measures a font's character height for the button edits' least height.
 */
#include "controls/EditMetrics.h"

int FontCharHeight(const TFont* Font) {
    TCanvas canvas;
    canvas.SetFont(Font);
    return canvas.TextMetrics().tmHeight;
}
