// Drawing and window routines shared by the extended controls: rectangle sizes,
// transparent bitmap copies, the embossed look of a disabled glyph, a control's parent
// painted under it, fitting and centring windows on the screen, shortened captions and
// the queue and focus helpers of the buttons and the tray icon. No state between calls.
#pragma once

#include <memory>
#include <string>

#include "platform/WinTypes.h"
#include "ui/Controls.h"
#include "ui/Graphics.h"

inline int RectWidth(const TRect& R) { return R.Width(); }
inline int RectHeight(const TRect& R) { return R.Height(); }

// The colour's RGB value with the palette-relative flag set.
TColor PaletteColor(TColor Color);

// Paints what lies under Control (its parent and the windowless controls below it) into
// Canvas, with Control's top-left corner at the canvas's (0, 0); for controls drawn
// transparently over their parent, into an off-screen bitmap as well as on screen.
void PaintParentBackground(TControl* Control, TCanvas* Canvas);

// Copies SourceRect of Source stretched into DestRect of Dest, leaving out the pixels of
// TransparentColor: the destination shows through there.
void TransparentStretchBlt(TCanvas* Dest, const TRect& DestRect, const TCanvas* Source, const TRect& SourceRect,
                           TColor TransparentColor);

// Draws the source rectangle of Bitmap into the destination rectangle of Dest without its
// TransparentColor: clNone copies every pixel, clDefault takes the bitmap's bottom-left
// pixel, a monochrome bitmap always leaves out white. A width or height below 1 takes the
// bitmap's own (destination) or the whole bitmap (source).
void DrawBitmapTransparent(TCanvas* Dest, TBitmap* Bitmap, TColor TransparentColor, int SourceX, int SourceY,
                           int SourceWidth, int SourceHeight, int DestX, int DestY, int DestWidth,
                           int DestHeight);
// The whole bitmap at its own size at (X, Y).
void DrawBitmapAt(TCanvas* Dest, int X, int Y, TBitmap* Bitmap, TColor TransparentColor);

// The embossed, greyed look of Bitmap for a disabled button: button face, with the
// shapes (everything but TransparentColor) in highlight one pixel down and right under
// the same shapes in shadow.
std::unique_ptr<TBitmap> MakeDisabledBitmap(TBitmap* Bitmap, TColor TransparentColor);
// An 8 × 8 pattern of Color1 in which the pixels whose column and row have the same
// parity are Color2.
std::unique_ptr<TBitmap> MakeCheckerBitmap(TColor Color1, TColor Color2);

// Removes at most one pending message Msg for Window from the queue; a quit request
// taken that way is posted again with its exit code.
void DiscardMessage(win::HWND Window, win::UINT Msg);

// Moves R, keeping its size, so that it ends within the screen's right and bottom edges
// and then starts at or after its left and top ones (a rectangle larger than the screen
// starts at 0).
void FitRectToScreen(TRect& R);
// Centres the top-level window on the screen, fitted to it, keeping its size.
void CenterWindowOnScreen(TWinControl* Window);
// Brings the window of handle Window forward; False when it is disabled. With Restore: a
// hidden window gives False, one not maximised is restored, and the result says whether
// it has the keyboard focus afterwards.
bool BringWindowForward(win::HWND Window, bool Restore);

// Text cut from the right and ended by "..." until it fits MaxWidth on Canvas (at most
// length - 1 steps); a text that fits comes back unchanged.
std::string ShortenText(const std::string& Text, TCanvas* Canvas, int MaxWidth);

// Whether the active window is one of this program's forms (the user works in it).
bool IsForegroundThreadWindow();
// Whether the mouse is over Control (enabled, and the topmost control of its parent at
// the cursor) while the program is in front: the hover state of a flat control.
bool IsMouseOverControl(TControl* Control);
