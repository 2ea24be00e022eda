// The placement of a top-level window as the windowing API reports and applies it: its
// normal (restored) rectangle, whether it is shown minimised or maximised, and the
// positions it takes when minimised and maximised, read from and applied to the form's
// toolkit window. The two positions are kept with the window; the toolkit itself places
// minimised and maximised windows where the desktop wants them.
#pragma once

#include "ui/Forms.h"

// showCmd values.
constexpr win::UINT SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3,
                    SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWMINNOACTIVE = 7, SW_SHOWNA = 8,
                    SW_RESTORE = 9;
// flags values.
constexpr win::UINT WPF_SETMINPOSITION = 1, WPF_RESTORETOMAXIMIZED = 2;

// The size the windowing API gives its record, which callers put in length.
constexpr win::UINT kWindowPlacementLength = 44;

struct WINDOWPLACEMENT {
    win::UINT length = kWindowPlacementLength;
    win::UINT flags = 0;
    win::UINT showCmd = SW_SHOWNORMAL;
    TPoint ptMinPosition{-1, -1};
    TPoint ptMaxPosition{-1, -1};
    TRect rcNormalPosition;
};

// The form's placement: showCmd is SW_SHOWMINIMIZED or SW_SHOWMAXIMIZED for a form in
// that state, SW_SHOWNORMAL otherwise (also while hidden).
bool GetWindowPlacement(TCustomForm* form, WINDOWPLACEMENT* placement);
// Gives the form the normal rectangle (and keeps flags and positions); SW_HIDE leaves
// its state and visibility alone, the minimised, maximised and normal commands set the
// state. False for a placement of another length.
bool SetWindowPlacement(TCustomForm* form, const WINDOWPLACEMENT* placement);

// Asks the form's window (its procedure and hooks) for its tracking limits with
// WM_GETMINMAXINFO, as the window system does before sizing a window, and holds the
// toolkit window to the minimum and maximum tracking sizes it answers.
void UpdateTrackingLimits(TCustomForm* form);

// Whether any part of r lies on one of the screens of the desktop.
bool RectOnAnyScreen(const TRect& r);
