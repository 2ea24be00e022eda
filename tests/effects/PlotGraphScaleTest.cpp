// The graph's data and scaling: the worked examples of AutoScale (ties decided in
// extended precision, byte counts beyond 32 bits), what SetValue accepts, the averages,
// the saved scale, and the refusal of a scale without grid intervals.
#include <cmath>
#include <limits>

#include "tests/effects/PlotGraphTestSupport.h"
#include "ui/SysUtils.h"
#include "ui/TypInfo.h"

namespace {

struct ScaleCase {
    const char* Name;
    int DefaultYLegends;
    int DefaultGraphType;
    std::vector<std::tuple<int, int, double>> Values;  // series, point, value
    double YStep;
    int YLegends;
    int YOffset;
    int GraphType;
    int Points;
    int Series;
    bool HasNegative;
    std::vector<std::string> FirstLabels;
};

std::vector<std::tuple<int, int, double>> Span(int Series, int From, int To, double Value) {
    std::vector<std::tuple<int, int, double>> values;
    for (int p = From; p <= To; ++p) values.emplace_back(Series, p, Value);
    return values;
}

std::vector<std::tuple<int, int, double>> Join(std::vector<std::tuple<int, int, double>> a,
                                               const std::vector<std::tuple<int, int, double>>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(GraphTest, AutoScaleWorkedExamples) {
    const ScaleCase cases[] = {
        // Nothing but ClearGraph: Max 0, YStep 0 -> 1, YLegends Round(0 x 0) = 0 -> 1.
        {"empty", 5, 7, {}, 1.0, 1, 0, 7, 0, 0, false, {"0", "1"}},
        {"5 at points 1-30", 5, 7, Span(1, 1, 30, 5), 1.0, 5, 0, 7, 30, 1, false, {"0", "1", "2", "3"}},
        // Round(110 x 1.1 / 5) = Round(24.2) = 24; Round(10 / 24) = 0; lines.
        {"one negative", 5, 7, Join(Join(Span(1, 1, 9, 50), Span(1, 10, 10, 100)), Span(2, 3, 3, -10)), 24.0, 5, 0, 3,
         10, 2, true, {"0", "24", "48"}},
        // All negative: Round(5 x 1.1 / 5) = 1, five intervals below the zero line.
        {"all negative", 5, 1, Span(1, 1, 4, -5), 1.0, 5, 5, 3, 4, 1, true, {"-5", "-4", "-3"}},
        // Round(27.5 / 5) = Round(5.5) = 6, the even neighbour.
        {"tie 25", 5, 7, Span(1, 1, 1, 25), 6.0, 5, 0, 7, 1, 1, false, {"0", "6", "12"}},
        // 175 x 1.1 / 5 is 38.5 exactly in extended precision (ties to even: 38) but a
        // hair above it in doubles (39).
        {"tie 175", 5, 7, Span(1, 1, 2, 175), 38.0, 5, 0, 7, 2, 1, false, {"0", "38", "76"}},
        // Below half a step: YStep 1 and YLegends Round(Max x HighestSeries) = Round(0.4 x 3).
        {"small values", 5, 7, Join(Span(1, 1, 1, 0.4), Span(3, 2, 2, 0.2)), 1.0, 1, 0, 7, 2, 3, false, {"0"}},
        // Stacked bars scale by the sum of a column: Round(30 x 1.1 / 5) = Round(6.6) = 7.
        {"stacked", 5, 2, Join(Span(1, 1, 1, 10), Span(2, 1, 1, 20)), 7.0, 5, 0, 2, 1, 2, false, {"0", "7", "14"}},
        // Round(6 x 1.1 / 5) = 1 leaves 6 above the top line at 5: the step becomes
        // 6 / 5 rounded up.
        {"above the top", 5, 7, Span(1, 1, 3, 6), 2.0, 5, 0, 7, 3, 1, false, {"0", "2", "4"}},
        {"stacked above the top", 5, 2, Join(Span(1, 1, 2, 3), Span(2, 1, 2, 3)), 2.0, 5, 0, 2, 2, 2, false,
         {"0", "2", "4"}},
        // A busy hour's bytes: Round(3e10 x 1.1 / 5), far beyond 32 bits, in full.
        {"bytes", 5, 7, Join(Span(1, 1, 23, 1e9), Span(1, 24, 24, 3e10)), 6.6e9, 5, 0, 7, 24, 1, false,
         {"0", "6600000000", "13200000000", "19800000000"}},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Graph->SetDefaultYLegends(c.DefaultYLegends);
        Graph->SetDefaultGraphType(c.DefaultGraphType);
        Graph->ClearGraph();
        for (const auto& [series, point, value] : c.Values) Graph->SetValue(series, point, value);
        Graph->AutoScale();
        EXPECT_EQ(Data().YStep, c.YStep);
        EXPECT_EQ(Data().YLegends, c.YLegends);
        EXPECT_EQ(Data().YOffset, c.YOffset);
        EXPECT_EQ(Data().GraphType, c.GraphType);
        EXPECT_EQ(Data().Points, c.Points);
        EXPECT_EQ(Data().Series, c.Series);
        EXPECT_EQ(Graph->HasNegative(), c.HasNegative);
        for (std::size_t k = 0; k < c.FirstLabels.size(); ++k) EXPECT_EQ(Data().YLabels[k], c.FirstLabels[k]) << k;
    }
}

TEST_F(GraphTest, SetValueIgnoresWhatLiesOutsideTheBlock) {
    Graph->ClearGraph();
    for (auto [series, point] : {std::pair{0, 5}, {101, 1}, {1, 0}, {1, 101}, {-1, -1}}) Graph->SetValue(series, point, 7);
    Graph->SetValue(2, 2, std::numeric_limits<double>::quiet_NaN());
    Graph->SetValue(2, 3, std::numeric_limits<double>::infinity());
    for (int s = 1; s <= 100; ++s)
        for (int p = 1; p <= 100; ++p) ASSERT_EQ(Graph->Value(s, p), 0) << s << "," << p;
    Graph->SetValue(100, 100, 1e12);
    EXPECT_EQ(Graph->Value(100, 100), 1e12);
    EXPECT_EQ(Graph->Value(101, 100), 0);
}

TEST_F(GraphTest, NegativeFlagNeedsMinusOneOrLess) {
    Graph->ClearGraph();
    Graph->SetValue(1, 1, -0.5);
    EXPECT_FALSE(Graph->HasNegative());
    Graph->SetValue(1, 1, -1.0);
    EXPECT_TRUE(Graph->HasNegative());
    Graph->SetValue(1, 1, 3);  // SetValue never clears it; ClearGraph and AutoScale do
    EXPECT_TRUE(Graph->HasNegative());
    Graph->ClearGraph();
    EXPECT_FALSE(Graph->HasNegative());
}

TEST_F(GraphTest, ClearGraphEmptiesTheDataAndNumbersTheLabels) {
    Data().XLabels[4] = "Friday";
    Data().SeriesLegends[0] = "Sent";
    Graph->SetDefaultYLegends(7);
    Graph->ClearGraph();
    EXPECT_EQ(Data().Header, "");
    EXPECT_EQ(Data().SeriesLegends[0], "");
    EXPECT_EQ(Data().XLabels[4], "5");
    EXPECT_EQ(Data().XLabels[99], "100");
    EXPECT_EQ(Data().Series, 1);
    EXPECT_EQ(Data().Points, 0);
    EXPECT_EQ(Data().YLegends, 7);
    EXPECT_EQ(Data().YStep, 1.0);
    EXPECT_EQ(Graph->Value(1, 1), 0);
}

TEST_F(GraphTest, NewGraphShowsItsSample) {
    // Series 3 runs 97 down to 25, so Max 97: Round(97 x 1.1 / 5) = Round(21.34) = 21.
    EXPECT_EQ(Data().Header, "Header");
    EXPECT_EQ(Data().SeriesLegends[99], "Series Legend");
    EXPECT_EQ(Data().GraphType, gtLinesAndMarkers);
    EXPECT_EQ(Data().Points, 25);
    EXPECT_EQ(Data().Series, 4);
    EXPECT_EQ(Data().YStep, 21.0);
    EXPECT_DOUBLE_EQ(Graph->Value(1, 25), 25 * 3.65);
    EXPECT_EQ(Graph->Width(), 25);
    EXPECT_EQ(Graph->DefaultGraphType(), 7);
}

TEST_F(GraphTest, AveragesRunOverAllSeriesDividedByTheCount) {
    Graph->ClearGraph();
    Graph->SetValue(1, 1, 10);
    Graph->SetValue(3, 1, 20);
    Graph->SetValue(2, 2, 9);
    Graph->AutoScale();  // Series 3
    EXPECT_EQ(Data().PointAverage[0], 10.0);
    EXPECT_EQ(Data().PointAverage[1], 3.0);
    EXPECT_EQ(Data().PointAverage[2], 0.0);
    Graph->ClearGraph();
    Graph->AutoScale();  // Series 0: no division
    EXPECT_EQ(Data().PointAverage[0], 0.0);
}

TEST_F(GraphTest, HeaderIsCutToSeventyCharacters) {
    Graph->SetHeader(std::string(69, 'a') + "bcd");
    EXPECT_EQ(Data().Header, std::string(69, 'a') + "b");
}

// Every stored value loads; the scaling refuses only the division by 0, and the graph
// then keeps the picture it had. A negative count scales downwards without failing.
TEST_F(GraphTest, DefaultYLegendsBelowOneIsKept) {
    UseWeek(gtLines);
    Graph->DrawGraph();
    const TGraphData before = Data();
    Recorder.Clear();
    Graph->Picture()->Bitmap()->Canvas()->SetObserver(&Recorder);
    Graph->SetDefaultYLegends(0);
    EXPECT_EQ(Graph->DefaultYLegends(), 0);
    Graph->AutoScale();
    EXPECT_TRUE(Recorder.Calls.empty()) << "nothing drawn";
    EXPECT_EQ(Data().YStep, before.YStep);
    EXPECT_EQ(Data().GraphType, before.GraphType);
    Graph->SetDefaultYLegends(-3);
    EXPECT_EQ(Graph->DefaultYLegends(), -3);
    Graph->AutoScale();
    EXPECT_FALSE(Recorder.Calls.empty());
    EXPECT_EQ(Data().YStep, -9.0);  // Round(25 x 1.1 / -3)
    Graph->Picture()->Bitmap()->Canvas()->SetObserver(nullptr);
    Graph->SetDefaultYLegends(5);
    Graph->ClearGraph();
    Graph->SetValue(1, 1, 3);
    Graph->AutoScale();
    EXPECT_EQ(Data().YStep, 1.0);  // Round(3.3 / 5) = 1
}

TEST_F(GraphTest, PercentagesLeaveTheirScaleForRestoreScale) {
    UseWeek(gtPercentages);
    Data().YStep = 7;
    Data().YLegends = 6;
    Data().YOffset = 2;
    Graph->DrawGraph();
    EXPECT_EQ(Data().YStep, 10.0);
    EXPECT_EQ(Data().YLegends, 10);
    EXPECT_EQ(Data().YOffset, 0);
    EXPECT_EQ(Data().YLabels[10], "100");
    Graph->RestoreScale();
    EXPECT_EQ(Data().GraphType, gtLinesAndMarkers);
    EXPECT_EQ(Data().YStep, 7.0);
    EXPECT_EQ(Data().YLegends, 6);
    EXPECT_EQ(Data().YOffset, 2);
}

TEST_F(GraphTest, DrawingClampsTheCounts) {
    UseWeek(gtLines);
    Data().YLegends = 31;
    Data().Points = 150;
    Data().Series = -2;
    Data().YStep = 0;
    Graph->DrawGraph();
    EXPECT_EQ(Data().YLegends, 30);
    EXPECT_EQ(Data().Points, 100);
    EXPECT_EQ(Data().Series, 0);
    EXPECT_EQ(Data().YStep, 1.0);
    Data().YLegends = 0;
    Graph->DrawGraph();
    EXPECT_EQ(Data().YLegends, 1);
}

TEST_F(GraphTest, ResizeFitsThePlotToTheControl) {
    Graph->SetBounds(0, 0, 500, 300);
    Graph->ResizeGraph();
    const int top = Data().TopMargin;
    EXPECT_EQ(Graph->Picture()->Width(), 500);
    EXPECT_EQ(Graph->Picture()->Height(), 300);
    EXPECT_EQ(Data().PlotWidth, 282);  // Round(500 - 67.5 - 150) = Round(282.5)
    EXPECT_EQ(Data().PlotHeight, 300 - 2 * top);
    Graph->SetShowLegend(false);
    Graph->ResizeGraph();
    EXPECT_EQ(Data().PlotWidth, 478);  // Round(500 - 22.5) = Round(477.5) = 478
    Graph->SetBounds(0, 0, 30, 20);
    Graph->ResizeGraph();
    EXPECT_EQ(Data().PlotWidth, 10);
    EXPECT_EQ(Data().PlotHeight, 10);
}

// A graph made smaller or larger draws itself at its new size, the picture ResizeGraph
// would draw there: the old one would cut the title off or leave part of it bare.
TEST_F(GraphTest, AGraphWhoseSizeChangesDrawsItselfAtTheNewSize) {
    Graph->SetBounds(0, 0, 500, 300);
    Graph->ResizeGraph();
    Data().Header = "Connections last 30 minutes";
    const struct {
        int width, height;
    } sizes[] = {{320, 200}, {320, 260}, {640, 360}};
    for (const auto& size : sizes) {
        Graph->SetBounds(0, 0, size.width, size.height);
        const QImage drawn = Graph->Picture()->Bitmap()->ToQImage().copy();
        EXPECT_EQ(drawn.size(), QSize(size.width, size.height));
        Graph->ResizeGraph();
        EXPECT_EQ(drawn, Graph->Picture()->Bitmap()->ToQImage()) << size.width << " x " << size.height;
    }
}

// The refresh of the server's Statistics page, with every SetValue drawing at once on the
// scale of the graph before: bytes beyond 32 bits neither overflow nor stop a drawing.
TEST_F(GraphTest, StatisticsRefreshWithLargeByteCounts) {
    Graph->SetBounds(0, 0, 600, 300);
    Graph->SetAutoUpdateGraph(true);
    for (int refresh = 0; refresh < 2; ++refresh) {
        Graph->ClearGraph();
        Graph->SetThickLineWidth(1);
        Graph->SetShowLegend(false);
        Graph->ResizeGraph();
        Graph->RestoreScale();
        Graph->SetHeader("Bytes sent last 24 hours");
        for (int hour = 1; hour <= 24; ++hour) Graph->SetValue(1, hour, hour * 4.0e9);
        Graph->ResizeGraph();
        Graph->AutoScale();
    }
    EXPECT_EQ(Data().YStep, 21120000000.0);  // Round(96e9 x 1.1 / 5)
    EXPECT_EQ(Data().YLabels[5], "105600000000");
    EXPECT_EQ(Data().Points, 24);
}

}  // namespace

// A stored form leaves out the graph's settings at their defaults and writes the others.
TEST_F(GraphTest, StoredFormsHoldOnlyTheChangedSettings) {
    const char* unchanged[] = {"ColorScheme", "DefaultGraphType", "DefaultYLegends", "AutoUpdateGraph", "MouseEdit", "MouseInfo",
                               "ShowLegend", "LegendWidth", "AxisLineWidth", "HeaderFontSize", "LegendFontSize",
                               "AxisFontSize", "HeaderFontColor", "LegendFontColor", "AxisFontColor"};
    for (const char* name : unchanged) EXPECT_FALSE(IsStoredProp(Graph, *GetPropInfo(Graph, name))) << name;
    Graph->SetThickLineWidth(1);
    Graph->SetAutoUpdateGraph(true);
    Graph->SetDefaultGraphType(1);
    for (const char* name : {"ThickLineWidth", "AutoUpdateGraph", "DefaultGraphType"})
        EXPECT_TRUE(IsStoredProp(Graph, *GetPropInfo(Graph, name))) << name;
}
