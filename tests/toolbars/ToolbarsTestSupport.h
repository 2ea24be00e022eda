// What the layer's tests and gallery pages share: the layer's classes registered for
// stored forms, a small image list to show on tabs, a shown form at a known place with a
// dock on each edge, toolbars filled with fixed-size boxes, and mouse and key messages
// posted to a window as a script for the modal loops to take in turn.
#pragma once

#include "toolbars/DockBars.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/ImgList.h"

void RegisterToolbarsTestClasses();
// Three 16 x 16 images: a red disc, a green square, a blue triangle.
void FillSampleImages(TCustomImageList* Images);

struct TDockFixture {
    TForm* Form = nullptr;
    TDockX* Top = nullptr;
    TDockX* Bottom = nullptr;
    TDockX* Left = nullptr;
    TDockX* Right = nullptr;

    TDockFixture();
    ~TDockFixture();
    TDockFixture(const TDockFixture&) = delete;
    TDockFixture& operator=(const TDockFixture&) = delete;

    // A toolbar docked in dock (or floating for none) holding boxes of the given widths,
    // each 22 high.
    TToolbarX* AddToolbar(TDockX* Dock, std::initializer_list<int> BoxWidths, int DockPos = 0, int DockRow = 0);
};

TPaintBox* AddBox(TToolbarX* Bar, int Width, int Height);
TToolbarSepX* AddSeparator(TToolbarX* Bar);

// Posts a mouse message to a window, its point given in the window's client coordinates.
void PostMouse(TWinControl* Window, win::UINT Msg, TPoint Client, win::WPARAM Keys = 0);
// Posts a mouse message for the screen point (the loops map it back).
void PostMouseAt(TWinControl* Window, win::UINT Msg, TPoint Screen, win::WPARAM Keys = 0);
void PostKey(TWinControl* Window, win::UINT Msg, int Key);
// The screen point of a control's client point.
TPoint ScreenOf(const TControl* Control, TPoint Client);
// Throws away whatever is still queued (a test's leftovers must not reach the next).
void DrainQueue();
