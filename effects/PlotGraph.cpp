// TPlotGraph: the data, the scaling, the mouse and the value box. The scale is computed
// in extended (80-bit) precision: a value times 1.1 lands exactly on a tie there
// (175 x 1.1 / 5 = 38.5, which rounds to 38) where doubles land a hair above it (39), and
// a scale must not move by a step with the precision of the machine's doubles.
#include "effects/PlotGraph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/SysUtils.h"

namespace {

const char kNoValues[] = "No values here!";

// A value in the value box: fixed-point with three decimals, rounded to 7 significant
// digits while its whole part fits in them; a larger value (a day's byte count) shows
// every digit of its whole part.
std::string ValueText(double Value) {
    if (std::fabs(Value) < 1e7) Value = std::stod(Format("%.6e", Value));
    return Format("%.3f", Value + 0.0);
}

}  // namespace

TPlotGraph::TPlotGraph(TComponent* Owner)
    : TImage(Owner), m_data(std::make_unique<TGraphData>()), m_values(std::make_unique<TGraphValues>()) {
    SetBounds(Left(), Top(), 25, 25);
    ClearGraph();
    TGraphData& d = *m_data;
    d.Header = "Header";
    d.XAxisHeader = "x-axis header";
    d.YAxisHeader = "y-axis header";
    d.SeriesLegends.fill("Series Legend");
    // A sample, so that a new graph shows what it is.
    TGraphValues& v = *m_values;
    for (int i = 1; i <= 25; ++i) {
        v[0][i - 1] = i * 3.65;
        v[1][i - 1] = i * 0.5;
        v[2][i - 1] = 100 - 3 * i;
        v[3][i - 1] = (i % 3) * 13.2;
    }
    BuildYLabels();
    AutoScale();
}

TPlotGraph::~TPlotGraph() = default;

int TPlotGraph::RoundInt(long double Value) {
    if (std::isnan(Value)) return 0;
    return static_cast<int>(Round(std::clamp<long double>(Value, -kGraphMaxCoordinate, kGraphMaxCoordinate)));
}

double TPlotGraph::RoundReal(long double Value) {
    constexpr long double kLargest = std::numeric_limits<long long>::max();
    if (std::isnan(Value)) return 0;
    return static_cast<double>(Round(std::clamp(Value, -kLargest, kLargest)));
}

std::string TPlotGraph::Leading(const std::string& Text, int Count) {
    return Count > 0 ? Text.substr(0, static_cast<std::size_t>(Count)) : std::string();
}

double TPlotGraph::Value(int Series, int Point) const {
    if (Series < 1 || Series > kGraphMaxSeries || Point < 1 || Point > kGraphMaxPoints) return 0;
    return (*m_values)[Series - 1][Point - 1];
}

void TPlotGraph::ClearGraph() {
    TGraphData& d = *m_data;
    m_hasNegative = false;
    d.Header.clear();
    d.XAxisHeader.clear();
    d.YAxisHeader.clear();
    d.Series = 1;
    d.Points = 0;
    d.YLegends = m_defaultYLegends;
    d.XOffset = 0;
    d.YOffset = 0;
    d.YStep = 1.0;
    d.SeriesLegends.fill(std::string());
    d.PointAverage.fill(0);
    for (auto& series : *m_values) series.fill(0);
    for (int n = 1; n <= kGraphMaxPoints; ++n) d.XLabels[n - 1] = IntToStr(n);
}

void TPlotGraph::SetValue(int Series, int Point, double Value) {
    if (Series < 1 || Series > kGraphMaxSeries || Point < 1 || Point > kGraphMaxPoints || !std::isfinite(Value)) return;
    if (Value <= -1.0) m_hasNegative = true;
    (*m_values)[Series - 1][Point - 1] = Value;
    if (m_autoUpdateGraph) DrawGraph();
}

void TPlotGraph::SetHeader(const std::string& Text) {
    m_data->Header = Leading(Text, kGraphTextLength);
    if (m_autoUpdateGraph) DrawGraph();
}

void TPlotGraph::BuildYLabels() {
    TGraphData& d = *m_data;
    for (int k = 1; k <= kGraphYLabels; ++k)
        d.YLabels[k - 1] = Leading(Format("%.0f", RoundReal(static_cast<long double>(d.YStep) * (k - d.YOffset - 1)) + 0.0),
                                   kGraphTextLength);
}

void TPlotGraph::ComputeAverages() {
    TGraphData& d = *m_data;
    for (int p = 1; p <= kGraphMaxPoints; ++p) {
        long double sum = 0;
        for (int s = 1; s <= kGraphMaxSeries; ++s) sum += Value(s, p);
        d.PointAverage[p - 1] = d.Series != 0 ? static_cast<double>(sum / d.Series) : 0.0;
    }
}

void TPlotGraph::AutoScale() {
    // No grid interval to aim at: the scale cannot be had, and the graph stays as it was.
    if (m_defaultYLegends == 0) return;
    TGraphData& d = *m_data;
    d.GraphType = m_defaultGraphType;
    long double max = -99999999, min = 99999999, highestColumn = 0;
    int highestPoint = 0, highestSeries = 0;
    // Every cell takes part, an empty one as 0.
    for (int p = 1; p <= kGraphMaxPoints; ++p) {
        long double column = 0;
        for (int s = 1; s <= kGraphMaxSeries; ++s) {
            const long double v = Value(s, p);
            min = std::min(min, v);
            max = std::max(max, v);
            column += v;
            if (v != 0) {
                highestPoint = std::max(highestPoint, p);
                highestSeries = std::max(highestSeries, s);
            }
        }
        highestColumn = std::max(highestColumn, column);
    }
    // Stacked bars reach as high as the sum of their column.
    const long double highest = d.GraphType == gtStackedBars ? highestColumn : max;
    d.YStep = RoundReal(highest * 1.1L / m_defaultYLegends);
    m_hasNegative = false;
    if (min < 0) {
        m_hasNegative = true;
        d.YStep = RoundReal((max - min) * 1.1L / m_defaultYLegends);
        if (d.YStep == 0) d.YStep = 1.0;
        d.GraphType = gtLines;
        d.YOffset = RoundInt(-min / d.YStep);
    }
    if (d.YStep == 0) {
        d.YStep = 1.0;
        d.YLegends = RoundInt(max * highestSeries);
    }
    if (d.YLegends == 0) d.YLegends = 1;
    // A step rounded down can leave the highest value above the top grid line, where it
    // would be drawn into the title: the step grows until the grid holds it.
    if (!m_hasNegative && d.YStep > 0 && d.YLegends > 0 && highest > d.YStep * static_cast<long double>(d.YLegends))
        d.YStep = RoundReal(std::ceil(highest / d.YLegends));
    d.Series = highestSeries;
    d.Points = highestPoint;
    BuildYLabels();
    ComputeAverages();
    DrawGraph();
}

void TPlotGraph::ResizeGraph() {
    TGraphData& d = *m_data;
    TBitmap* bitmap = Picture()->Bitmap();
    bitmap->SetSize(Width(), Height());
    d.PlotHeight = bitmap->Height() - 2 * d.TopMargin;
    d.PlotWidth = m_showLegend ? RoundInt(bitmap->Width() - 1.5L * d.LeftMargin - m_legendWidth)
                               : RoundInt(bitmap->Width() - 0.5L * d.LeftMargin);
    d.PlotWidth = std::max(d.PlotWidth, kGraphMinPlotSize);
    d.PlotHeight = std::max(d.PlotHeight, kGraphMinPlotSize);
    Invalidate();
    DrawGraph();
}

void TPlotGraph::Resize() {
    TImage::Resize();
    // Nothing drawn yet (being made), or the stored form is still being read: the
    // drawing that follows takes the size.
    const TBitmap* bitmap = Picture()->Bitmap();
    if (IsLoading() || bitmap->Empty()) return;
    if (bitmap->Width() != Width() || bitmap->Height() != Height()) ResizeGraph();
}

void TPlotGraph::RestoreScale() {
    TGraphData& d = *m_data;
    d.YOffset = m_savedYOffset;
    d.YStep = m_savedYStep;
    d.YLegends = m_savedYLegends;
    d.GraphType = gtLinesAndMarkers;
    DrawGraph();
}

// --- Mouse ------------------------------------------------------------------------

void TPlotGraph::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TImage::MouseDown(Button, Shift, X, Y);
    const TGraphData& d = *m_data;
    if (m_mouseEdit) {
        if (Y < d.TopMargin) EditHeader();
        if (Y > d.TopMargin + d.PlotHeight) EditXAxisHeader();
    }
    if (!m_mouseInfo) return;
    m_legendDragging = false;
    m_dragStartX = X;
    if (Y <= d.TopMargin || Y >= d.TopMargin + d.PlotHeight || X <= d.LeftMargin) return;
    const int plotRight = d.LeftMargin + d.PlotWidth;
    if (X >= plotRight + 10) return;
    if (X > plotRight - 5) {
        m_legendDragging = true;
        if (Screen) Screen->SetCursor(crSizeWE);
        return;
    }
    if (d.GraphType == gtPie || d.GraphType == gtHorizontal) return;
    // A plot no wider than its margin has columns of no width, and no point is under the
    // mouse; the same for bars of no width.
    const int step = RoundInt((d.PlotWidth - d.LeftMargin) / (std::max(d.Points, 0) + 1.0L));
    m_infoPoint = step > 0 ? RoundInt(static_cast<long double>(X - d.LeftMargin) / step) : 0;
    if (d.GraphType == gtBars || d.GraphType == gtBarsAndAverage) {
        const long double h = d.Series == 1 ? 0.1L : 0.5L;
        const int barWidth = RoundInt(step / (d.Series + h));
        const long double offset = X + RoundInt(step * 0.5L) - d.LeftMargin - static_cast<long double>(step) * d.XOffset -
                                   static_cast<long double>(step) * m_infoPoint;
        m_infoSeries = barWidth != 0 ? RoundInt(offset / barWidth + h) : 0;
    } else if (d.GraphType == gtStackedBars || d.GraphType == gtLines || d.GraphType == gtPercentages) {
        m_infoSeries = 0;
    }
    if (m_infoPoint > std::min(d.Points, kGraphMaxPoints) || m_infoPoint < 0) m_infoPoint = 0;
    // Lines and markers keep the series of a bar clicked before; one beyond the series
    // drawn would show a value of no series.
    if (m_infoSeries > std::min(d.Series, kGraphMaxSeries) || m_infoSeries < 0) m_infoSeries = 0;
    ShowPointInfo(X, Y, m_infoPoint, m_infoSeries);
}

void TPlotGraph::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Screen) Screen->SetCursor(crDefault);
    TImage::MouseUp(Button, Shift, X, Y);
    if (m_legendDragging) {
        m_legendWidth += m_dragStartX - X;
        m_data->PlotWidth += X - m_dragStartX;
        DrawGraph();
    }
    if (m_infoShown) {
        DrawGraph();
        m_infoShown = false;
    }
    m_legendDragging = false;
}

void TPlotGraph::EditHeader() {
    std::string text = m_data->Header;
    if (InputQuery("PlotGraph", m_data->Header + "->", text)) m_data->Header = Leading(text, kGraphTextLength);
    DrawGraph();
}

void TPlotGraph::EditXAxisHeader() {
    std::string text = m_data->XAxisHeader;
    if (InputQuery("PlotGraph", m_data->XAxisHeader + "->", text)) m_data->XAxisHeader = Leading(text, kGraphTextLength);
    DrawGraph();
}

// Drawn straight onto the picture; the next drawing takes it away.
void TPlotGraph::ShowPointInfo(int X, int Y, int Point, int Series) {
    const TGraphData& d = *m_data;
    m_canvas = PictureCanvas();
    m_scheme.Refresh(m_schemeFileName, m_colorScheme);
    int width = m_canvas->TextWidth(kNoValues);
    const int line = RoundInt(m_canvas->TextHeight(kNoValues) * 1.07L);
    if (Point == 0) {
        FilledRect(ciFrame, X + 3, Y + 3, X + width + 8, Y + line + 3);
        FilledRect(ciBackground, X, Y, X + width + 5, Y + line);
        m_canvas->TextOut(X + 2, Y + 1, kNoValues);
    } else {
        std::vector<std::string> lines{d.XLabels[Point - 1]};
        int height = 0;
        if (Series != 0) {
            lines.push_back(d.SeriesLegends[Series - 1]);
            lines.push_back(ValueText(Value(Series, Point)));
            width = std::max({width, m_canvas->TextWidth(lines[0]), m_canvas->TextWidth(lines[1])});
            height = 3 * line;
        } else {
            const int count = std::clamp(d.Series, 0, kGraphMaxSeries);
            lines.push_back("-");
            for (int k = 1; k <= count; ++k) lines.push_back(IntToStr(k) + " : " + ValueText(Value(k, Point)));
            width = std::max(width, m_canvas->TextWidth(lines[0]));
            height = (count + 2) * line;
        }
        width += 25;
        height += 4;
        FilledRect(ciFrame, X + 3, Y + 3, X + width + 3, Y + height + 3);
        FilledRect(ciValueBox, X, Y, X + width, Y + height);
        for (std::size_t j = 0; j < lines.size(); ++j)
            m_canvas->TextOut(X + 2, Y + static_cast<int>(j) * line + 1, lines[j]);
    }
    m_infoShown = true;
}
