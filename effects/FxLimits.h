// The bounds of the effect library: the ranges of its properties and the sizes of its
// fixed buffers, in one place. Setters keep values inside these ranges.
#pragma once

constexpr int kFxAboutLength = 10;         // the "About" text of components and controls
constexpr int kFxMaxBevelWidth = 50;       // TFxBevelWidth
constexpr int kFxMaxBorderWidth = 255;     // TFxBorderWidth
constexpr int kFxMinColorCount = 2;        // TFxColorCount: colours of a gradient
constexpr int kFxMaxColorCount = 236;
constexpr int kFxFullCircle = 360;         // TFxAngle 0..360, 360 kept as 0
constexpr int kFxMaxShadowDepth = 40;      // TFxShadowDepth
constexpr int kFxMaxPosition = 65535;      // PosX, PosY of a rotated caption (a word)
constexpr int kFxMaxDepth = 255;           // LightDepth, ShadowDepth (a byte)
constexpr int kFxMinTimerInterval = 50;    // TFxTimerInterval, milliseconds
constexpr int kFxMaxTimerInterval = 10000;
constexpr int kFxDefaultTimerInterval = 1000;
constexpr int kFxAppTimerInterval = 50;    // the application object's timer pool
constexpr int kFxMaxIniEntries = 255;      // MaxEntries (a byte)
constexpr int kFxMaxAlphaEntries = 26;     // MaxEntries while counting with letters
constexpr int kFxDefaultIniEntries = 16;
constexpr int kFxPatternSize = 8;          // the checker pattern bitmap, 8 x 8

// The statistics graph (PlotGraph.h).
constexpr int kGraphMaxSeries = 100;
constexpr int kGraphMaxPoints = 100;
constexpr int kGraphMaxYLegends = 30;      // grid intervals drawn
constexpr int kGraphYLabels = 31;          // texts of the grid lines
constexpr int kGraphTextLength = 70;       // titles and labels are cut to this
constexpr int kGraphMinPlotSize = 10;      // plot width and height after a resize
// The left margin of the plot, wider when a value label needs it.
constexpr int kGraphLeftMargin = 45;
// Between a value label and the picture's left edge.
constexpr int kGraphLabelIndent = 3;
// The value axis and the zero line stand at most this many columns or grid intervals
// off the plot, so that their pixel positions stay within 32 bits.
constexpr int kGraphMaxOffset = 1000;
// Pixel results are held within this, far beyond any picture.
constexpr int kGraphMaxCoordinate = 1 << 20;
// A colour-scheme file larger than this is taken as damaged and not read.
constexpr long long kGraphMaxSchemeFileSize = 64 * 1024;
