/*
 * Asks a tab control's window for one tab's rectangle, reporting whether it answered.
 */
#include "toolbars/ComCtlX.h"

#include "ui/TabStrip.h"

bool TabCtrl_GetItemRect(TWinControl* TabControl, int Index, TRect& Rect) {
    return win::SendMessage(TabControl->Handle(), TCM_GETITEMRECT, static_cast<WPARAM>(Index),
                            reinterpret_cast<LPARAM>(&Rect)) != 0;
}
