/*
 * Holds stateless helpers: rectangle fitting and rotated bounds, the minimum and maximum of lists,
 * and path strings that gain or lose a trailing backslash or resolve a prefix to a Windows, system
 * or program folder.
 */
#include "effects/fxutils.h"

#include <algorithm>
#include <cmath>

#include "platform/Paths.h"
#include "platform/ProgramFolder.h"
#include "platform/SystemInfo.h"
#include "ui/FileUtils.h"

namespace {
constexpr long double kPi = 3.141592653589793238462643383279502884L;
}

TRect FitRectKeepAspect(const TRect& Source, const TRect& Target) {
    int sw, sh, tw, th;
    RectSize(Source, sw, sh);
    RectSize(Target, tw, th);
    // An empty source has no aspect to keep.
    if (sw <= 0 || sh <= 0) return Bounds(Target.Left, Target.Top, 0, 0);
    // The smaller ratio fits both sides: a 200x100 source in a 100x100 target scales by 0.5 to
    // 100x50. The result sits at the target's top-left and is not centred.
    const long double scale = std::min(static_cast<long double>(tw) / sw, static_cast<long double>(th) / sh);
    return Bounds(Target.Left, Target.Top, static_cast<int>(std::trunc(sw * scale)),
                  static_cast<int>(std::trunc(sh * scale)));
}

void RectSize(const TRect& Rect, int& Width, int& Height) {
    Width = Rect.Width();
    Height = Rect.Height();
}

void RotatedRectBounds(TRect& Rect, int Angle) {
    if (Angle == 0) return;
    // Half sizes are rounded down, so an odd side loses a pixel once the rectangle is turned.
    const int hw = Rect.Width() / 2, hh = Rect.Height() / 2;
    const int cx = Rect.Left + hw, cy = Rect.Top + hh;
    const long double a = Angle * kPi / 180;
    const long double c = std::cos(a), s = std::sin(a);
    // The four corners are turned around the middle. A 100x20 rectangle at 90 degrees gives dx
    // values of 10 and -10 and dy values of 50, so its bounds are 20x100.
    const long long dx1 = Round(hw * c + hh * s), dx2 = Round(hw * c - hh * s);
    const long long dy1 = Round(hw * s - hh * c), dy2 = Round(hw * s + hh * c);
    const long long xs[] = {cx - dx1, cx + dx1, cx - dx2, cx + dx2};
    const long long ys[] = {cy + dy1, cy - dy1, cy + dy2, cy - dy2};
    const long long left = *std::min_element(xs, xs + 4), right = *std::max_element(xs, xs + 4);
    const long long top = *std::min_element(ys, ys + 4), bottom = *std::max_element(ys, ys + 4);
    // Only the size is kept; the box is placed at the origin.
    Rect = ::Rect(0, 0, static_cast<int>(right - left), static_cast<int>(bottom - top));
}

int MaxIntValue(const std::vector<int>& Values) {
    // An empty list gives 0, the same as MinIntValue and MinExtValue below.
    return Values.empty() ? 0 : *std::max_element(Values.begin(), Values.end());
}

int MinIntValue(const std::vector<int>& Values) {
    return Values.empty() ? 0 : *std::min_element(Values.begin(), Values.end());
}

long double MinExtValue(const std::vector<long double>& Values) {
    return Values.empty() ? 0 : *std::min_element(Values.begin(), Values.end());
}

bool IsBlank(const std::string& Text) {
    // Only spaces count as blank, so an empty string is blank and a tab is not.
    return Text.find_first_not_of(' ') == std::string::npos;
}

std::string AddBackslash(const std::string& Text) {
    // A blank path becomes a lone backslash.
    if (IsBlank(Text)) return "\\";
    return Text.back() == '\\' ? Text : Text + "\\";
}

std::string RemoveBackslash(const std::string& Text) {
    // Only one trailing backslash is taken off, and a blank text comes back unchanged.
    if (IsBlank(Text) || Text.back() != '\\') return Text;
    return Text.substr(0, Text.size() - 1);
}

std::string ProgramDirectory() {
    return ExtractFilePath(win::ToWindowsPath(win::ProgramFile()));
}

std::string WindowsDirectory() {
    return win::GetWindowsDirectory();
}

std::string SystemDirectory() {
    return win::GetSystemDirectory();
}

std::string GetPrefixPath(TFxPathPrefix Prefix, bool WithBackslash) {
    std::string path;
    switch (Prefix) {
    case ppWindows: path = WindowsDirectory(); break;
    case ppSystem: path = SystemDirectory(); break;
    case ppProgram: path = ProgramDirectory(); break;
    // A fixed prefix gives an empty path, with no backslash added even when WithBackslash is set.
    case ppFixed: return std::string();
    }
    return WithBackslash ? AddBackslash(path) : RemoveBackslash(path);
}
