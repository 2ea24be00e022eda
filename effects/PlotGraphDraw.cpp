// TPlotGraph: the drawing. Every drawing starts from a cleared picture and sets each
// colour by its scheme index. Coordinates are integer pixels of the picture, x to the
// right and y downwards; the names of the derived quantities follow TGeometry.
#include <algorithm>
#include <cmath>

#include "effects/PlotGraph.h"
#include "ui/Dialogs.h"
#include "ui/SysUtils.h"

namespace {

// Half a turn; DrawPieSlice turns a percentage into an angle with it.
constexpr long double kPi = 3.141592653589793238462643383279502884L;
// Between a value label's right end and the value axis.
constexpr int kValueLabelGap = 3;

}  // namespace

// --- Primitives ----------------------------------------------------------------------

TCanvas* TPlotGraph::PictureCanvas() {
    // The bitmap gets the control's size only while it is empty; once it has a size, later
    // drawings reuse it at that size.
    TBitmap* bitmap = Picture()->Bitmap();
    if (bitmap->Empty()) bitmap->SetSize(Width(), Height());
    return bitmap->Canvas();
}

// Keeps the counts inside the ranges that the label and data arrays and the loops expect. There is
// at least one value legend, so YLegends + 1 bands always exist, and zero points or series simply
// draw nothing. A zero YStep becomes 1 because ValueHeight and the horizontal bars divide by it.
void TPlotGraph::ClampCounts() {
    TGraphData& d = *m_data;
    d.YLegends = std::clamp(d.YLegends, 1, kGraphMaxYLegends);
    d.Points = std::clamp(d.Points, 0, kGraphMaxPoints);
    d.Series = std::clamp(d.Series, 0, kGraphMaxSeries);
    d.XOffset = std::clamp(d.XOffset, -kGraphMaxOffset, kGraphMaxOffset);
    d.YOffset = std::clamp(d.YOffset, -kGraphMaxOffset, kGraphMaxOffset);
    if (d.YStep == 0) d.YStep = 1.0;
}

// The value labels stand right-aligned just left of the value axis: the margin grows to
// show the widest of them whole (a day's byte count has ten digits), and the plot gives
// up the room, as it does for the header's height. The pie and the horizontal bars show
// no value labels there.
void TPlotGraph::FitLeftMargin() {
    // The widths are measured in the canvas's current font, which DrawGraph sets to the axis font
    // just before. The margin starts from kGraphLeftMargin, so it can also shrink, and the plot
    // widens again. Example: LeftMargin 40, PlotWidth 400, indent 5 and a widest label of 60 give
    // a margin of 68 and a plot width of 372.
    TGraphData& d = *m_data;
    int margin = kGraphLeftMargin;
    if (d.GraphType != gtPie && d.GraphType != gtHorizontal)
        for (int k = 1; k <= d.YLegends + 1; ++k)
            margin = std::max(margin, kGraphLabelIndent + m_canvas->TextWidth(d.YLabels[k - 1]) + kValueLabelGap);
    d.PlotWidth = std::max(d.PlotWidth + d.LeftMargin - margin, kGraphMinPlotSize);
    d.LeftMargin = margin;
}

int TPlotGraph::ValueHeight(double Value, const TGeometry& G) const {
    // Value / YStep bands of YPix pixels each, rounded. Example: YStep 50, YPix 30 and Value 125
    // give 75. Negative values give negative heights, which reach below BaseY.
    return RoundInt(Value / static_cast<long double>(m_data->YStep) * G.YPix);
}

void TPlotGraph::SetPenColor(int Index) {
    m_canvas->Pen()->SetColor(m_scheme.Color(Index));
}

void TPlotGraph::SetBrushColor(int Index) {
    m_canvas->Brush()->SetColor(m_scheme.Color(Index));
}

// White is the text's background, whatever the scheme.
void TPlotGraph::UseFont(const std::string& Name, int Size, TColor Color) {
    // Every font change also resets the brush, so code that fills afterwards sets its own colour,
    // as FilledRect does.
    m_canvas->Brush()->SetColor(clWhite);
    TFont* font = m_canvas->Font();
    font->SetName(Name);
    font->SetSize(Size);
    font->SetColor(Color);
}

void TPlotGraph::UseHeaderFont() {
    UseFont(m_headerFontName, m_headerFontSize, m_headerFontColor);
}

void TPlotGraph::UseLegendFont() {
    UseFont(m_legendFontName, m_legendFontSize, m_legendFontColor);
}

void TPlotGraph::UseAxisFont() {
    UseFont(m_axisFontName, m_axisFontSize, m_axisFontColor);
}

// Outlined with the current pen and filled with scheme colour Color; the brush keeps that colour
// afterwards.
void TPlotGraph::FilledRect(int Color, int X1, int Y1, int X2, int Y2) {
    SetBrushColor(Color);
    m_canvas->Rectangle(X1, Y1, X2, Y2);
}

void TPlotGraph::ThickLineTo(int X, int Y) {
    // The pen goes back to width 1 afterwards, so only this segment is thick.
    m_canvas->Pen()->SetWidth(m_thickLineWidth);
    m_canvas->LineTo(X, Y);
    m_canvas->Pen()->SetWidth(1);
}

void TPlotGraph::AxisLineTo(int X, int Y) {
    m_canvas->Pen()->SetWidth(m_axisLineWidth);
    m_canvas->LineTo(X, Y);
    m_canvas->Pen()->SetWidth(1);
}

// A line stops short of its end point; a thin data line would leave out the series' last
// point, so it is set here. Wider pens end in a round cap that covers it.
void TPlotGraph::EndLine(int X, int Y) {
    if (m_thickLineWidth <= 1) m_canvas->SetPixels(X, Y, m_canvas->Pen()->Color());
}

void TPlotGraph::DottedLine(int X1, int Y1, int X2, int Y2) {
    // Leaves the pen position at the end point and the style solid again, so lines drawn after it
    // are not dotted.
    m_canvas->Pen()->SetStyle(psDot);
    m_canvas->MoveTo(X1, Y1);
    m_canvas->LineTo(X2, Y2);
    m_canvas->Pen()->SetStyle(psSolid);
}

void TPlotGraph::TextAt(int X, int Y, const std::string& Text) {
    // Top-left corner at X, Y, moved one pixel down.
    m_canvas->TextOut(X, Y + 1, Text);
}

void TPlotGraph::TextCentred(int X, int Y, const std::string& Text) {
    // X is the text's horizontal centre, so a 30-pixel-wide text starts at X - 15; it is also one
    // pixel down, like TextAt.
    m_canvas->TextOut(X - RoundInt(m_canvas->TextWidth(Text) * 0.5L), Y + 1, Text);
}

void TPlotGraph::TextRightCentred(int X, int Y, const std::string& Text) {
    // X is the right end and Y the vertical centre, so value labels and row numbers sit level with
    // their grid line or row.
    m_canvas->TextOut(X - m_canvas->TextWidth(Text), Y - RoundInt(m_canvas->TextHeight(Text) * 0.5L), Text);
}

void TPlotGraph::DrawDiamond(int X, int Y) {
    // A square turned by 45 degrees with its corners MarkerSize from the centre, outlined with the
    // pen and filled with the current brush.
    const int m = m_data->MarkerSize;
    m_canvas->Polygon({{X, Y - m}, {X + m, Y}, {X, Y + m}, {X - m, Y}});
}

void TPlotGraph::DrawLegendSwatch(int Color, int X, int Y, int W, int H) {
    FilledRect(Color, X, Y, X + W, Y + H);
    // The brush goes back to the box colour, so the entry text written next stands on the legend
    // box's background and not on the swatch colour.
    SetBrushColor(ciBackground);
}

void TPlotGraph::ClearBackground() {
    const TGraphData& d = *m_data;
    SetPenColor(ciBackground);
    // The area spans the plot plus three left margins and the legend width across, and five top
    // margins down, so the titles, labels and legend boxes around the plot are cleared too.
    FilledRect(ciBackground, 0, 0, 3 * d.LeftMargin + d.PlotWidth + m_legendWidth, 5 * d.TopMargin + d.PlotHeight);
    // Pen and brush are left in the frame colour for the axes and text that follow.
    SetBrushColor(ciFrame);
    SetPenColor(ciFrame);
}

// --- The graph ---------------------------------------------------------------------

void TPlotGraph::DrawGraph() {
    TGraphData& d = *m_data;
    m_canvas = PictureCanvas();
    // Canvas and colours come first, because every later step draws through m_canvas with scheme
    // colours.
    m_scheme.Refresh(m_schemeFileName, m_colorScheme);
    ClearBackground();
    ClampCounts();
    UseHeaderFont();
    // The top margin is the header's text height plus 8 pixels, and the plot height absorbs the
    // difference, so the plot's bottom stays in place. Example: TopMargin 30, PlotHeight 300 and a
    // 16-pixel header give TopMargin 24 and PlotHeight 306.
    const int topMargin = m_canvas->TextHeight("Mg") + 8;
    d.PlotHeight += d.TopMargin - topMargin;
    d.TopMargin = topMargin;
    // The labels are built from the clamped scale before the percentage type overwrites them.
    BuildYLabels();

    // What this drawing changes of the scale, RestoreScale puts back.
    m_savedYOffset = d.YOffset;
    // Stacked and percentage columns rise from zero, so their zero line is the lowest grid line.
    if (d.GraphType == gtStackedBars || d.GraphType == gtPercentages) d.YOffset = 0;
    m_savedYStep = d.YStep;
    m_savedYLegends = d.YLegends;
    // Percentages use a fixed scale of ten bands of 10, with eleven labels from 0 to 100.
    if (d.GraphType == gtPercentages) {
        d.YStep = 10;
        d.YLegends = 10;
        for (int k = 1; k <= 11; ++k) d.YLabels[k - 1] = IntToStr(10 * (k - 1));
    }

    // Set before FitLeftMargin, which measures the value labels in the current font.
    UseAxisFont();
    FitLeftMargin();
    TGeometry g;
    // Gap is the space left between neighbouring stacked columns.
    g.Gap = d.PlotWidth > 200 ? 3 : 1;
    // The width is cut into Points + 1 steps. Example: PlotWidth 500, LeftMargin 50 and 8 points
    // give XStep 50.
    g.XStep = RoundInt((d.PlotWidth - d.LeftMargin) / (d.Points + 1.0L));
    // The value range is cut into YLegends + 1 bands; PlotHeight 300 with 9 legends gives YPix 30.
    g.YPix = RoundInt(d.PlotHeight / (d.YLegends + 1.0L));
    // XOffset moves the value axis right by whole category steps.
    g.X0 = d.LeftMargin + d.XOffset * g.XStep;
    // The y of value zero lies YLegends - YOffset bands below the top margin. Example: YPix 30, 9
    // legends, YOffset 2 and TopMargin 24 give 234, and the lowest grid line at 294 lies YOffset
    // bands lower.
    g.BaseY = g.YPix * (d.YLegends - d.YOffset) + d.TopMargin;
    // With a negative offset, zero lies below the lowest grid line, so the category axis and the
    // bars' lower ends sit on that line instead.
    g.AxisY = d.YOffset < 0 ? d.YLegends * g.YPix + d.TopMargin : g.BaseY;
    DrawFrame(g);

    // The frame is drawn for every type; the pie and horizontal types clear it and draw their own
    // afterwards.
    switch (d.GraphType) {
    case gtBars: DrawBars(g); break;
    case gtBarsAndAverage:
        DrawBars(g);
        DrawAverageLine(g);
        break;
    case gtStackedBars: DrawStackedBars(g); break;
    case gtLines:
        DrawLines(g);
        // The line and marker types leave the last series' pen colour, so the frame colour is
        // restored for what is drawn next.
        SetPenColor(ciFrame);
        break;
    case gtLinesAndMarkers:
        DrawLines(g);
        DrawMarkers(g);
        SetPenColor(ciFrame);
        break;
    case gtMarkers:
        DrawMarkers(g);
        SetPenColor(ciFrame);
        break;
    case gtPercentages: DrawPercentages(g); break;
    case gtPie: DrawPieGraph(); break;
    case gtHorizontal: DrawHorizontalGraph(); break;
    default: ShowMessage("DefaultGraphType not supported"); break;
    }
}

// The value axis with its labels and dotted grid, the category axis, the labels and
// legends, and the titles.
void TPlotGraph::DrawFrame(const TGeometry& G) {
    const TGraphData& d = *m_data;
    // The value axis runs from the top margin down through all YLegends + 1 bands.
    m_canvas->MoveTo(G.X0, d.TopMargin);
    AxisLineTo(G.X0, d.TopMargin + (d.YLegends + 1) * G.YPix);
    // The grid starts at LeftMargin and not at the axis, so with an XOffset it also reaches left
    // of the axis.
    const int gridRight = d.LeftMargin + (d.Points + 1) * G.XStep;
    for (int k = 1; k <= d.YLegends + 1; ++k) {
        // Label k sits k - 1 - YOffset bands above zero: k = 1 falls on the lowest grid line and k
        // = YLegends + 1 on the top margin.
        const int y = G.BaseY - (k - d.YOffset - 1) * G.YPix;
        TextRightCentred(G.X0 - kValueLabelGap, y, d.YLabels[k - 1]);
        DottedLine(d.LeftMargin, y, gridRight, y);
    }
    m_canvas->MoveTo(d.LeftMargin, G.AxisY);
    AxisLineTo(gridRight, G.AxisY);
    // The category labels, header and axis header each set their own font.
    DrawXLabels(G.XStep, G.YPix);
    DrawHeader();
    DrawXAxisHeader(G.YPix);
}

// The category labels, and the legend boxes right of the plot: the numbered point list
// when the labels are too long for the axis, and the series list.
void TPlotGraph::DrawXLabels(int Step, int Pix) {
    const TGraphData& d = *m_data;
    UseLegendFont();
    // Counts how many digit widths fit in the legend, less three for the entry number when the
    // count is between 4 and 34. Example: a 120-pixel legend with 6-pixel digits gives 20, then
    // 17.
    int chars = RoundInt(m_legendWidth / static_cast<long double>(std::max(1, m_canvas->TextWidth("1"))));
    if (chars > 3 && chars < 35) chars -= 3;
    // When any shown label is over nine characters, and always for horizontal bars, the axis shows
    // numbers and the legend lists them with their labels.
    const bool numbered =
        d.GraphType == gtHorizontal ||
        std::any_of(d.XLabels.begin(), d.XLabels.begin() + d.Points, [](const std::string& label) { return label.size() > 9; });
    // The same height as AxisY plus 2, just under the category axis, or under the whole plot when
    // there are negative values.
    const int labelY = m_hasNegative ? d.PlotHeight + 3
                                     : (d.YOffset < 0 ? d.YLegends * Pix : Pix * (d.YLegends - d.YOffset)) + d.TopMargin + 2;
    const int legendLeft = d.LeftMargin + d.PlotWidth;
    int listBottom = 0;
    if (numbered) {
        if (d.GraphType == gtHorizontal) {
            for (int n = 1; n <= d.Points; ++n)
                TextRightCentred(d.LeftMargin - 2, d.TopMargin + (n - 1) * Step + Step / 2, IntToStr(n));
        } else if (d.Points >= 30) {
            for (int i = 1; i <= d.Points / 10; ++i) TextCentred(d.LeftMargin + i * 10 * Step, labelY, IntToStr(i * 10));
        } else {
            for (int n = 1; n <= d.Points; ++n) TextCentred(d.LeftMargin + n * Step, labelY, IntToStr(n));
        }
        UseLegendFont();
        const int line = RoundInt(m_canvas->TextHeight("Mg") * 1.1L);
        if (m_showLegend) {
            // Each legend box is a frame-coloured rectangle with a background-coloured one over
            // it, 3 pixels up and to the left, which leaves a shadow.
            FilledRect(ciFrame, legendLeft + 6, d.TopMargin + (d.Points - 1) * line + 11, legendLeft + m_legendWidth + 6,
                       d.TopMargin - line + 10);
            FilledRect(ciBackground, legendLeft + 3, d.TopMargin + (d.Points - 1) * line + 8,
                       legendLeft + m_legendWidth + 3, d.TopMargin - line + 7);
            for (int n = 1; n <= d.Points; ++n)
                TextAt(legendLeft + 7, d.TopMargin + (n - 2) * line + 7,
                       IntToStr(n) + "." + Leading(d.XLabels[n - 1], chars));
        }
        // This puts the series list below the point list.
        listBottom = d.Points * line + 12;
    } else {
        SetPenColor(ciFrame);
        if (d.Points >= 30) {
            for (int i = 1; i <= d.Points / 10; ++i)
                TextCentred(d.LeftMargin + i * 10 * Step, labelY, d.XLabels[i * 10 - 1]);
        } else {
            for (int n = 1; n <= d.Points; ++n) TextCentred(d.LeftMargin + n * Step, labelY, d.XLabels[n - 1]);
        }
    }
    // The series list is shown unless there is exactly one series.
    if (d.Series != 1 && m_showLegend) {
        UseLegendFont();
        const int line = RoundInt(m_canvas->TextHeight("Mg") * 1.1L);
        FilledRect(ciFrame, legendLeft + 6, d.TopMargin + d.Series * line + listBottom + 11, legendLeft + m_legendWidth + 6,
                   d.TopMargin + listBottom + 6);
        FilledRect(ciBackground, legendLeft + 3, d.TopMargin + d.Series * line + listBottom + 8,
                   legendLeft + m_legendWidth + 3, d.TopMargin + listBottom + 3);
        // The swatch is two digits wide, and swatch i has the colour series i is drawn in.
        const int swatch = m_canvas->TextWidth("12");
        for (int i = 1; i <= d.Series; ++i) {
            const int y = d.TopMargin + (i - 1) * line + listBottom + 7;
            DrawLegendSwatch(i, legendLeft + 7, y, swatch - 2, line - 2);
            // DrawLegendSwatch left the background brush; the text itself gets the frame colour.
            m_canvas->Font()->SetColor(m_scheme.Color(ciFrame));
            TextAt(swatch + legendLeft + 7, y, IntToStr(i) + "." + Leading(d.SeriesLegends[i - 1], chars));
        }
    }
}

void TPlotGraph::DrawHeader() {
    const TGraphData& d = *m_data;
    UseHeaderFont();
    // Centred over the plot with its bottom 2 pixels above the top margin; the axis font is left
    // set afterwards.
    TextCentred(d.LeftMargin + RoundInt(d.PlotWidth * 0.5L), d.TopMargin - m_canvas->TextHeight(d.Header) - 2, d.Header);
    UseAxisFont();
}

void TPlotGraph::DrawXAxisHeader(int Pix) {
    const TGraphData& d = *m_data;
    UseAxisFont();
    int below = 0;
    // The distance from the top margin down to the category axis as AxisY places it, or the whole
    // plot height. One more text height below that puts the title under the category labels.
    if (m_hasNegative || d.GraphType == gtHorizontal) below = d.PlotHeight;
    else if (d.YOffset < 0) below = RoundInt(static_cast<long double>(Pix) * d.YLegends);
    else below = RoundInt(static_cast<long double>(Pix) * (d.YLegends - d.YOffset));
    TextCentred(d.LeftMargin + RoundInt(d.PlotWidth * 0.5L), m_canvas->TextHeight(d.XAxisHeader) + d.TopMargin + below,
                d.XAxisHeader);
    UseAxisFont();
}

// --- The data by type --------------------------------------------------------------

void TPlotGraph::DrawBars(const TGeometry& G) {
    const TGraphData& d = *m_data;
    // A point's bars share one step and leave room over: Step / (Series + 0.5), or Step / 1.1 for
    // a single series. Example: XStep 50 with 3 series gives 14, a 42-pixel group.
    const int barWidth = RoundInt(G.XStep / (d.Series + (d.Series == 1 ? 0.1L : 0.5L)));
    const int half = RoundInt(G.XStep * 0.5L);
    // Series s is bar s of a group that starts half a step left of the point, and each bar runs
    // from its value down to the category axis.
    for (int s = 1; s <= d.Series; ++s)
        for (int n = 1; n <= d.Points; ++n)
            FilledRect(s, (s - 1) * barWidth + G.Px(n) - half, G.BaseY - ValueHeight(Value(s, n), G),
                       s * barWidth + G.Px(n) - half, G.AxisY);
}

void TPlotGraph::DrawAverageLine(const TGeometry& G) {
    const TGraphData& d = *m_data;
    SetPenColor(ciFrame);
    // The line goes through each point's average, in the frame colour with the thick pen.
    auto y = [&](int n) { return G.BaseY - ValueHeight(d.PointAverage[n - 1], G); };
    m_canvas->MoveTo(G.Px(1), y(1));
    for (int n = 2; n <= d.Points; ++n) ThickLineTo(G.Px(n), y(n));
    if (d.Points >= 1) EndLine(G.Px(d.Points), y(d.Points));
    SetPenColor(ciFrame);
}

void TPlotGraph::DrawStackedBars(const TGeometry& G) {
    const TGraphData& d = *m_data;
    const int half = RoundInt(G.XStep * 0.5L);
    for (int n = 1; n <= d.Points; ++n) {
        int stacked = 0;
        for (int s = 1; s <= d.Series; ++s) {
            const int h = ValueHeight(Value(s, n), G);
            // Each segment stands on the series below it. The column spans from half a step left
            // of this point to half a step left of the next, less Gap.
            FilledRect(s, G.Px(n) - half, G.BaseY - stacked - h, G.Px(n + 1) - half - G.Gap, G.BaseY - stacked);
            stacked += h;
        }
    }
}

void TPlotGraph::DrawLines(const TGeometry& G) {
    const TGraphData& d = *m_data;
    for (int s = 1; s <= d.Series; ++s) {
        auto y = [&](int n) { return G.BaseY - ValueHeight(Value(s, n), G); };
        SetPenColor(s);
        // One thick polyline per series in that series' colour; EndLine adds the last pixel that a
        // thin pen leaves out.
        m_canvas->MoveTo(G.Px(1), y(1));
        for (int n = 2; n <= d.Points; ++n) ThickLineTo(G.Px(n), y(n));
        if (d.Points >= 1) EndLine(G.Px(d.Points), y(d.Points));
    }
}

// Filled with the white brush that the titles' font set-up left.
void TPlotGraph::DrawMarkers(const TGeometry& G) {
    const TGraphData& d = *m_data;
    for (int s = 1; s <= d.Series; ++s)
        for (int n = 1; n <= d.Points; ++n) {
            // Each diamond is outlined in its series' colour at the point's value.
            SetPenColor(s);
            DrawDiamond(G.Px(n), G.BaseY - ValueHeight(Value(s, n), G));
        }
}

// Each column shows the shares of its point's series, the last one filling it to the top.
void TPlotGraph::DrawPercentages(const TGeometry& G) {
    const TGraphData& d = *m_data;
    const int half = RoundInt(G.XStep * 0.5L);
    for (int n = 1; n <= d.Points; ++n) {
        // The point's total over all series.
        long double total = 0;
        for (int s = 1; s <= d.Series; ++s) total += Value(s, n);
        int stacked = 0;
        for (int s = 1; s <= d.Series; ++s) {
            const int left = G.Px(n) - half, right = G.Px(n + 1) - half - G.Gap;
            if (s == d.Series) {
                // Filling the last series to the top means rounding of the shares below never
                // leaves a gap.
                FilledRect(s, left, d.TopMargin, right, G.BaseY - stacked);
                continue;
            }
            // With YStep 10, a share of p percent rises p / 10 bands, so 100 percent fills the ten
            // bands. A zero total makes every share zero, and the last series then fills the whole
            // column.
            const long double share = total != 0 ? Value(s, n) / total * 100 : 0;
            const int h = ValueHeight(static_cast<double>(share), G);
            FilledRect(s, left, G.BaseY - stacked - h, right, G.BaseY - stacked);
            stacked += h;
        }
    }
}

// --- The pie ------------------------------------------------------------------------

// Series 1: slice n shows the share of point n in colour n. Each pass paints the sector
// of points 1 to n over the larger one before it, on a black shadow disc.
void TPlotGraph::DrawPieGraph() {
    const TGraphData& d = *m_data;
    // The frame that DrawGraph drew is cleared again, because the pie has no axes.
    ClearBackground();
    DrawHeader();
    DrawPieLegend();
    // The diameter is the smaller side of the plot, centred across when the plot is wider.
    // Example: 500 by 300 gives diameter 300, shifted 100 to the right.
    int diameter = d.PlotHeight, shift = RoundInt((d.PlotWidth - d.PlotHeight) * 0.5L);
    if (d.PlotWidth < d.PlotHeight) {
        diameter = d.PlotWidth;
        shift = 0;
    }
    long double total = 0;
    // The total runs over all kGraphMaxPoints values of series 1, not only the shown points.
    for (int p = 1; p <= kGraphMaxPoints; ++p) total += Value(1, p);
    SetBrushColor(ciFrame);
    // The shadow is a full disc in the frame colour, 2 pixels right and down.
    DrawPieSlice(d.LeftMargin + shift + 2, d.TopMargin + 2, 100, diameter);
    if (total == 0) return;
    long double rest = total;
    // Before slice n - 1 is painted, rest drops by point n's value. Example: 3 points of 20, 30
    // and 50 with nothing beyond paint colour 3 over 100 percent, colour 2 over 50 and colour 1
    // over 20. That leaves slices of 20, 30 and 50.
    for (int n = std::min(d.Points + 1, kGraphMaxPoints); n > 1;) {
        rest -= Value(1, n);
        --n;
        SetBrushColor(n);
        DrawPieSlice(d.LeftMargin + shift, d.TopMargin, rest / total * 100, diameter);
    }
}

// The sector from the top of the circle counter-clockwise to Percent of the way round.
void TPlotGraph::DrawPieSlice(int X, int Y, long double Percent, int D) {
    // Centre and radius of the D by D square at X, Y; the arc starts at the circle's top, (cx, Y).
    const int cx = X + RoundInt((D - 1.01L) * 0.5L);
    const int cy = Y + RoundInt((D - 1.01L) * 0.5L);
    const int r = RoundInt((D - 1) * 0.5L);
    // Zero percent points straight up and angles grow counter-clockwise; y is flipped by
    // subtracting the sine. Example: 25 percent gives a half turn from the x axis, which ends at
    // the circle's left point.
    const long double angle = Percent * 0.01L * 2 * kPi + kPi / 2;
    const TPoint end{cx + RoundInt(r * std::cos(angle)), cy - RoundInt(r * std::sin(angle))};
    // Equal radials make the pie a whole disc: a slice of nothing, or one too thin to
    // reach the next pixel of the rim, would cover every other slice.
    if (Percent <= 0 || (Percent < 50 && end == TPoint{cx, cy - r})) return;
    m_canvas->Pie(X, Y, X + D, Y + D, cx, Y, end.X, end.Y);
}

void TPlotGraph::DrawPieLegend() {
    const TGraphData& d = *m_data;
    // Measured in the axis font that DrawHeader left, before the legend font is set; four digit
    // widths are kept back when there is room.
    int chars = RoundInt(m_legendWidth / static_cast<long double>(std::max(1, m_canvas->TextWidth("1"))));
    if (chars > 4) chars -= 4;
    UseLegendFont();
    // Lines are 1.2 text heights apart, and entry m sits m lines below the top margin.
    const int line = RoundInt(m_canvas->TextHeight("Mg") * 1.2L);
    if (!m_showLegend) return;
    const int legendLeft = d.LeftMargin + d.PlotWidth;
    FilledRect(ciFrame, legendLeft + 6, d.TopMargin + line * (d.Points + 1) + 10, legendLeft + m_legendWidth + 6,
               d.TopMargin + line + 10);
    FilledRect(ciBackground, legendLeft + 3, d.TopMargin + line * (d.Points + 1) + 7, legendLeft + m_legendWidth + 3,
               d.TopMargin + line + 7);
    const int swatch = m_canvas->TextWidth("12");
    for (int m = 1; m <= d.Points; ++m) {
        DrawLegendSwatch(m, legendLeft + 7, d.TopMargin + line * m + 9, swatch - 2, line - 4);
        m_canvas->Font()->SetColor(m_scheme.Color(ciFrame));
        TextAt(swatch + legendLeft + 7, line * m + d.TopMargin + 7, Leading(d.XLabels[m - 1], chars));
    }
}

// --- Horizontal bars ------------------------------------------------------------------

// One row per point; each series' bar runs from the zero line by its value's deviation
// from the point's average.
void TPlotGraph::DrawHorizontalGraph() {
    TGraphData& d = *m_data;
    ClearBackground();
    ClampCounts();
    // There is at least one row, because the row height divides by Points.
    if (d.Points == 0) d.Points = 1;
    // Rows share the height below the top margin, and value columns split the width past the left
    // margin into YLegends + 1.
    const int rowHeight = RoundInt((d.PlotHeight - d.TopMargin) / static_cast<long double>(d.Points));
    const int columnWidth = RoundInt((d.PlotWidth - d.LeftMargin) / (d.YLegends + 1.0L));
    const int keptYOffset = d.YOffset;
    // The zero line goes to the middle column and the labels are rebuilt for it; the offset is put
    // back at the end. Example: 9 legends give offset 4, zero at LeftMargin + 4 columns, and label
    // 1 at LeftMargin.
    d.YOffset = d.YLegends / 2;
    const int zeroX = d.LeftMargin + d.YOffset * columnWidth;
    BuildYLabels();

    UseAxisFont();
    const int rowsBottom = rowHeight * d.Points + d.TopMargin;
    for (int k = 1; k <= d.YLegends + 1; ++k) {
        const int x = zeroX + (k - d.YOffset - 1) * columnWidth;
        TextAt(x, rowsBottom + 2, d.YLabels[k - 1]);
        DottedLine(x, d.TopMargin, x, rowsBottom);
    }
    // The top and bottom lines run across to x = PlotWidth, and the zero line reaches one pixel
    // past the rows.
    const int bottom = rowsBottom + 1;
    m_canvas->MoveTo(d.LeftMargin, d.TopMargin);
    AxisLineTo(d.PlotWidth, d.TopMargin);
    m_canvas->MoveTo(d.LeftMargin, bottom);
    AxisLineTo(d.PlotWidth, bottom);
    m_canvas->MoveTo(zeroX, d.TopMargin);
    AxisLineTo(zeroX, bottom);
    // The row height serves as the step for the numbered row labels.
    DrawXLabels(rowHeight, columnWidth);
    DrawHeader();
    DrawXAxisHeader(columnWidth);

    // Bars share a row the way vertical bars share a step.
    const int barHeight = RoundInt(rowHeight / (d.Series + (d.Series == 1 ? 0.1L : 0.5L)));
    for (int s = 1; s <= d.Series; ++s)
        for (int n = 1; n <= d.Points; ++n) {
            // The length is the value's distance from the point's average, in columns, and it runs
            // left of zero when the value is below the average. Example: value 120, average 100,
            // YStep 10 and 40-pixel columns give 80 pixels to the right.
            const int length =
                RoundInt((Value(s, n) - static_cast<long double>(d.PointAverage[n - 1])) / d.YStep * columnWidth);
            const int rowTop = n * rowHeight + d.TopMargin - rowHeight;
            // Series s takes band s of the row, barHeight tall, counted from the row's top.
            FilledRect(s, zeroX, s * barHeight + rowTop, zeroX + length, (s - 1) * barHeight + rowTop);
        }
    d.YOffset = keptYOffset;
}
