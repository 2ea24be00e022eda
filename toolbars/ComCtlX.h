// The one common-control routine the tab controls need: a tab's rectangle, asked of a
// tab control's window.
#pragma once

#include "ui/Controls.h"

// TCM_GETITEMRECT: the rectangle of tab Index in the control's client coordinates;
// false when there is no such tab.
bool TabCtrl_GetItemRect(TWinControl* TabControl, int Index, TRect& Rect);
