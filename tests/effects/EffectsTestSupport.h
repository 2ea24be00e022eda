// What the effect tests share: the offscreen platform, a form to place controls on, and
// the pixels of what was painted.
#pragma once

#include <QImage>
#include <memory>

#include "ui/Forms.h"

// A form of the given client size, the effect classes registered.
std::unique_ptr<TForm> MakeTestForm(int Width = 200, int Height = 120);
// The control as its parent paints it now (the form is shown offscreen first).
QImage Render(TControl* Control);
TColor PixelAt(const QImage& Image, int X, int Y);
// A bitmap filled with Color.
std::unique_ptr<TBitmap> SolidBitmap(int Width, int Height, TColor Color);
