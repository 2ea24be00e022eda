// What the one-line edits with a button inside their right end (the spin edit, the
// combo edits) share: their least height's measures, the place of the button's window
// and the text's room beside it, and Enter and Esc handed to the form.
#pragma once

#include "ui/StdCtrls.h"

// The character height (text metric height) of a font.
int FontCharHeight(const TFont* Font);
// The system font's character height at 96 pixels per inch.
constexpr int kSystemFontHeight = 16;

// Puts Container, Width wide, inside the edit's frame at its right end, as high as the
// frame's inside, and keeps the edit's text clear of it.
void PlaceEditButton(TCustomEdit* Edit, TWinControl* Container, int Width);

// Enter and Esc act on the form's default and cancel buttons (CM_DIALOGKEY to the
// parent form); other keys are not sent.
void SendDialogKey(TWinControl* Edit, char Key);
// SendDialogKey, then Enter goes no further (Key becomes 0) while Esc goes on.
void ForwardDialogKey(TWinControl* Edit, char& Key);
