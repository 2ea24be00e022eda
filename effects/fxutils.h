// Small helpers of the effect library: rectangle geometry, extremes of number arrays,
// the blank-string test, trailing backslashes and the system's folders.
#pragma once

#include <string>
#include <vector>

#include "ui/Types.h"

// Where a folder of the effect library's settings and logs lies.
enum TFxPathPrefix { ppWindows, ppSystem, ppProgram, ppFixed };

// Source's size scaled by the smaller of the two ratios target/source (each side
// truncated), placed at Target's top-left. An empty source gives an empty rectangle
// there.
TRect FitRectKeepAspect(const TRect& Source, const TRect& Target);
void RectSize(const TRect& Rect, int& Width, int& Height);
// The bounding box of Rect turned by Angle degrees (counter-clockwise) about its
// centre, moved so that its top-left is (0, 0). Angle 0 leaves Rect as it is.
void RotatedRectBounds(TRect& Rect, int Angle);

// The largest and smallest elements; 0 for an empty array.
int MaxIntValue(const std::vector<int>& Values);
int MinIntValue(const std::vector<int>& Values);
long double MinExtValue(const std::vector<long double>& Values);

// True for the empty string and for a string of spaces only.
bool IsBlank(const std::string& Text);
// Appends "\" unless Text ends with one; a blank Text becomes "\".
std::string AddBackslash(const std::string& Text);
// Removes one trailing "\" from a text that is not blank.
std::string RemoveBackslash(const std::string& Text);

// The folder of the program file, with a trailing backslash.
std::string ProgramDirectory();
std::string WindowsDirectory();
std::string SystemDirectory();
// The folder that Prefix names, with or without its trailing backslash; ppFixed is the
// empty string either way.
std::string GetPrefixPath(TFxPathPrefix Prefix, bool WithBackslash);
