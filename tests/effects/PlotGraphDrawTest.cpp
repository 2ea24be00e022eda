// The graph's drawing: each graph type as the calls it makes on the picture's canvas in
// the fixed geometry (columns of 100 pixels at Px(n) = 100 n + 45, a value v 4 v pixels
// high above BaseY), the frame's labels and grid, and the pixels of a few rendered
// graphs.
#include <algorithm>

#include "tests/effects/EffectsTestSupport.h"
#include "tests/effects/PlotGraphTestSupport.h"
#include "ui/Dialogs.h"

namespace {

std::string Call(const char* Name, std::initializer_list<int> Args, const std::string& Tail = "") {
    std::string line = Name;
    for (int a : Args) line += " " + std::to_string(a);
    return Tail.empty() ? line : line + " " + Tail;
}

bool HasTextAtX(const std::vector<std::string>& Calls, int X, const std::string& Text) {
    const std::string head = "TextOut " + std::to_string(X) + " ", tail = " '" + Text + "'";
    return std::any_of(Calls.begin(), Calls.end(), [&](const std::string& c) {
        return c.compare(0, head.size(), head) == 0 && c.size() > tail.size() &&
               c.compare(c.size() - tail.size(), tail.size(), tail) == 0;
    });
}

// x1 and x2 of each Rectangle.
std::vector<std::pair<int, int>> Spans(const std::vector<std::string>& Calls) {
    std::vector<std::pair<int, int>> spans;
    for (const std::string& c : Calls) {
        int x1, y1, x2, y2;
        if (std::sscanf(c.c_str(), "Rectangle %d %d %d %d", &x1, &y1, &x2, &y2) == 4) spans.emplace_back(x1, x2);
    }
    return spans;
}

// The value labels with their x: each is written just before its dotted grid line.
std::vector<std::pair<int, std::string>> ValueLabels(const std::vector<std::string>& Calls) {
    std::vector<std::pair<int, std::string>> labels;
    for (std::size_t i = 0; i + 2 < Calls.size(); ++i) {
        const std::string& c = Calls[i];
        int x = 0, y = 0;
        if (std::sscanf(c.c_str(), "TextOut %d %d", &x, &y) == 2 && Calls[i + 1].compare(0, 7, "MoveTo ") == 0 &&
            Calls[i + 2].find("/dot") != std::string::npos)
            labels.emplace_back(x, c.substr(c.find('\'') + 1, c.size() - c.find('\'') - 2));
    }
    return labels;
}

const std::string kLime = "brush=clLime pen=clBlack", kBlue = "brush=clBlue pen=clBlack";

TEST_F(GraphTest, GroupedBarsGoSeriesBySeries) {
    UseWeek(gtBars);
    const int b = BaseY();
    // Two series: bars Round(100 / 2.5) = 40 wide, from Px(n) - 50.
    const std::vector<std::string> expected{
        Call("Rectangle", {95, b - 40, 135, b}, kLime),  Call("Rectangle", {195, b - 100, 235, b}, kLime),
        Call("Rectangle", {295, b - 20, 335, b}, kLime), Call("Rectangle", {135, b - 20, 175, b}, kBlue),
        Call("Rectangle", {235, b, 275, b}, kBlue),      Call("Rectangle", {335, b - 60, 375, b}, kBlue)};
    EXPECT_EQ(RecordDrawing(), expected);
}

TEST_F(GraphTest, BarsWithTheAverageLine) {
    UseWeek(gtBarsAndAverage);
    const int b = BaseY();
    std::vector<std::string> calls = RecordDrawing();
    ASSERT_EQ(calls.size(), 9u);
    // Averages 7.5, 12.5 and 10, in black with the thick pen.
    const std::vector<std::string> line(calls.begin() + 6, calls.end());
    EXPECT_EQ(line, (std::vector<std::string>{Call("MoveTo", {145, b - 30}), Call("LineTo", {245, b - 50}, "pen=clBlack/3"),
                                              Call("LineTo", {345, b - 40}, "pen=clBlack/3")}));
}

TEST_F(GraphTest, StackedBarsGoPointByPoint) {
    UseWeek(gtStackedBars);
    const int b = BaseY();
    // Each column to Px(n + 1) - 50 less the gap of 3 of a plot wider than 200.
    const std::vector<std::string> expected{
        Call("Rectangle", {95, b - 40, 192, b}, kLime),        Call("Rectangle", {95, b - 60, 192, b - 40}, kBlue),
        Call("Rectangle", {195, b - 100, 292, b}, kLime),      Call("Rectangle", {195, b - 100, 292, b - 100}, kBlue),
        Call("Rectangle", {295, b - 20, 392, b}, kLime),       Call("Rectangle", {295, b - 80, 392, b - 20}, kBlue)};
    EXPECT_EQ(RecordDrawing(), expected);
}

TEST_F(GraphTest, ThinLinesEndOnTheirLastPoint) {
    UseWeek(gtLines);
    Graph->SetThickLineWidth(1);
    const int b = BaseY();
    const std::vector<std::string> expected{
        Call("MoveTo", {145, b - 40}),  Call("LineTo", {245, b - 100}, "pen=clLime/1"),
        Call("LineTo", {345, b - 20}, "pen=clLime/1"), Call("SetPixels", {345, b - 20}, "clLime"),
        Call("MoveTo", {145, b - 20}),  Call("LineTo", {245, b}, "pen=clBlue/1"),
        Call("LineTo", {345, b - 60}, "pen=clBlue/1"), Call("SetPixels", {345, b - 60}, "clBlue")};
    EXPECT_EQ(RecordDrawing(), expected);
    EXPECT_EQ(PictureColor(345, b - 20), clLime);
    EXPECT_EQ(PictureColor(345, b - 60), clBlue);
}

TEST_F(GraphTest, LinesAndMarkersPutADiamondOnEachPoint) {
    UseWeek(gtLinesAndMarkers);
    const int b = BaseY();
    const std::vector<std::string> calls = RecordDrawing();
    // Round caps of the 3-pixel pen cover the last points: no pixel set.
    EXPECT_TRUE(Recorder.Only({"SetPixels"}).empty());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Call("LineTo", {345, b - 20}, "pen=clLime/3")), 1);
    const std::vector<std::string> diamonds(calls.begin() + 6, calls.end());
    ASSERT_EQ(diamonds.size(), 6u);
    EXPECT_EQ(diamonds[0], Call("Polygon", {145, b - 43, 148, b - 40, 145, b - 37, 142, b - 40}, "brush=clWhite pen=clLime"));
    EXPECT_EQ(diamonds[5], Call("Polygon", {345, b - 63, 348, b - 60, 345, b - 57, 342, b - 60}, "brush=clWhite pen=clBlue"));
}

TEST_F(GraphTest, MarkersAlone) {
    UseWeek(gtMarkers);
    const std::vector<std::string> calls = RecordDrawing();
    EXPECT_EQ(calls.size(), 6u);
    EXPECT_EQ(Recorder.Only({"Polygon"}).size(), 6u);
}

TEST_F(GraphTest, PercentagesFillEachColumnToTheTop) {
    UseWeek(gtPercentages);
    Graph->SetValue(1, 2, 0);  // point 2 sums to 0
    const int top = Data().TopMargin;
    // YStep 10 and YLegends 10: grid intervals of Round(240 / 11) = 22 pixels.
    const int b = 220 + top;
    const std::vector<std::string> expected{
        Call("Rectangle", {95, b - 147, 192, b}, kLime),  Call("Rectangle", {95, top, 192, b - 147}, kBlue),
        Call("Rectangle", {195, b, 292, b}, kLime),        Call("Rectangle", {195, top, 292, b}, kBlue),
        Call("Rectangle", {295, b - 55, 392, b}, kLime),   Call("Rectangle", {295, top, 392, b - 55}, kBlue)};
    EXPECT_EQ(RecordDrawing(), expected);
    const std::vector<std::string> texts = Recorder.Only({"TextOut"});
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& c) { return c.find(" '100'") != std::string::npos; }));
}

TEST_F(GraphTest, PieSlicesRunCounterClockwiseFromTheTop) {
    UseFixedGeometry();
    Graph->ClearGraph();
    for (int p = 1; p <= 3; ++p) Graph->SetValue(1, p, p == 3 ? 2 : 1);
    Graph->AutoScale();
    Data().GraphType = gtPie;
    RecordDrawing();
    const int t = Data().TopMargin;
    // A disc of 240 moved right by Round(205 / 2) = 102 (ties to even); centre (266,
    // t + 119), radius Round(119.5) = 120. 100 % ends at the top, 50 % at the bottom,
    // 25 % at the left; the black shadow lies 2 pixels down and right.
    const std::vector<std::string> expected{
        Call("Pie", {149, t + 2, 389, t + 242, 268, t + 2, 268, t + 1}, "brush=clBlack pen=clBlack"),
        Call("Pie", {147, t, 387, t + 240, 266, t, 266, t - 1}, "brush=clRed pen=clBlack"),
        Call("Pie", {147, t, 387, t + 240, 266, t, 266, t + 239}, kBlue),
        Call("Pie", {147, t, 387, t + 240, 266, t, 146, t + 119}, kLime)};
    EXPECT_EQ(Recorder.Only({"Pie"}), expected);
    EXPECT_EQ(PictureColor(236, t + 60), clLime);    // upper left quarter
    EXPECT_EQ(PictureColor(236, t + 180), clBlue);   // lower left quarter
    EXPECT_EQ(PictureColor(320, t + 119), clRed);    // right half
}

TEST_F(GraphTest, PieSliceOfNothingDrawsNothing) {
    struct Case {
        double First, Second, Third;
        std::size_t Pies;
        TColor UpperLeft;
    };
    // A first point of 0 %, or of too small a share to reach the next pixel of the rim,
    // would be a pie from the top to the top again: the whole disc in colour 1.
    for (const Case& c : {Case{0, 3, 1, 3, clBlue}, Case{1, 10000, 0, 2, clBlue}}) {
        UseFixedGeometry();
        Graph->ClearGraph();
        Graph->SetValue(1, 1, c.First);
        Graph->SetValue(1, 2, c.Second);
        Graph->SetValue(1, 3, c.Third);
        Graph->AutoScale();
        Data().GraphType = gtPie;
        RecordDrawing();
        const int t = Data().TopMargin;
        EXPECT_EQ(Recorder.Only({"Pie"}).size(), c.Pies) << c.First;
        EXPECT_EQ(PictureColor(236, t + 60), c.UpperLeft) << c.First;
        EXPECT_NE(PictureColor(266, t + 119), clLime) << c.First;
    }
}

TEST_F(GraphTest, PieOfNothingShowsTheShadowOnly) {
    UseWeek(gtPie);
    Graph->ClearGraph();
    Data().GraphType = gtPie;
    RecordDrawing();
    EXPECT_EQ(Recorder.Only({"Pie"}).size(), 1u);
}

TEST_F(GraphTest, HorizontalBarsShowTheDeviationFromTheAverage) {
    UseWeek(gtHorizontal);
    // Columns of Round(400 / 6) = 67 pixels, the zero line at 45 + 2 x 67; averages 7.5,
    // 12.5 and 10, so 2.5 / 10 x 67 = 16.75 is 17 and -33.5 is -34 (ties to even).
    const std::vector<std::pair<int, int>> expected{{179, 196}, {179, 263}, {179, 145},
                                                    {179, 162}, {179, 95},  {179, 213}};
    EXPECT_EQ(Spans(RecordDrawing()), expected);
    EXPECT_EQ(Data().YOffset, 0);  // kept through the drawing
}

TEST_F(GraphTest, HorizontalBarsOfOneSeriesHaveNoLength) {
    UseWeek(gtHorizontal);
    Graph->ClearGraph();
    for (int p = 1; p <= 3; ++p) Graph->SetValue(1, p, 10.0 * p);
    Graph->AutoScale();
    Data().GraphType = gtHorizontal;
    Data().XAxisHeader = "X-AXIS";
    const std::vector<std::pair<int, int>> expected{{179, 179}, {179, 179}, {179, 179}};
    EXPECT_EQ(Spans(RecordDrawing()), expected);
}

TEST_F(GraphTest, ThirtyGridIntervalsDrawThirtyOneLabelledLines) {
    UseWeek(gtLines);
    Data().YLegends = 30;
    Data().YStep = 2;
    RecordDrawing();
    const std::vector<std::pair<int, std::string>> labels = ValueLabels(Recorder.Calls);
    ASSERT_EQ(labels.size(), 31u);
    EXPECT_EQ(labels.front().second, "0");
    EXPECT_EQ(labels[1].second, "2");
    EXPECT_EQ(labels.back().second, "60");
}

// A day's byte counts have ten digits: the margin grows until the widest label starts
// 3 pixels from the picture's edge, the plot giving up the room (the legend stays where
// it was); short labels bring the margin back.
TEST_F(GraphTest, ValueLabelsAreShownWhole) {
    const struct {
        double yStep;
        std::string widest;
        bool grown;
    } cases[] = {{10, "50", false}, {2e9, "10000000000", true}, {3, "15", false}};
    UseWeek(gtLines);
    const int legendLeft = Data().LeftMargin + Data().PlotWidth;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.widest);
        Data().YStep = c.yStep;
        RecordDrawing();
        const std::vector<std::pair<int, std::string>> labels = ValueLabels(Recorder.Calls);
        ASSERT_EQ(labels.size(), 6u);
        EXPECT_EQ(labels.back().second, c.widest);
        int leftmost = labels.front().first;
        for (const auto& label : labels) leftmost = std::min(leftmost, label.first);
        if (c.grown) {
            EXPECT_EQ(leftmost, 3);
            EXPECT_GT(Data().LeftMargin, 45);
        } else {
            EXPECT_GT(leftmost, 3);
            EXPECT_EQ(Data().LeftMargin, 45);
        }
        EXPECT_EQ(Data().LeftMargin + Data().PlotWidth, legendLeft);
        // The labels end 3 pixels left of the value axis, all alike.
        EXPECT_TRUE(HasTextAtX(Recorder.Calls, leftmost, c.widest));
    }
}

// The scale of stacked bars takes the sum of each column, so that the highest column
// ends under the top grid line and not in the title above it.
TEST_F(GraphTest, StackedBarsStayUnderTheTopGridLine) {
    const std::vector<std::vector<double>> columns[] = {
        {{10, 20}},          // a sum of 30 where the largest value is 20
        {{2, 4}, {1, 1}},    // a sum of 6: a step of Round(6.6 / 5) = 1 would reach 5 only
        {{10, 10}, {15}},    // the highest sum is not in the column of the largest value
    };
    for (const auto& data : columns) {
        UseFixedGeometry();
        Graph->SetDefaultGraphType(gtStackedBars);
        Graph->ClearGraph();
        for (std::size_t p = 0; p < data.size(); ++p)
            for (std::size_t s = 0; s < data[p].size(); ++s)
                Graph->SetValue(static_cast<int>(s) + 1, static_cast<int>(p) + 1, data[p][s]);
        Graph->AutoScale();
        Data().XAxisHeader = "X-AXIS";
        int highestTop = BaseY();
        for (const std::string& c : RecordDrawing()) {
            int x1, y1, x2, y2;
            if (std::sscanf(c.c_str(), "Rectangle %d %d %d %d", &x1, &y1, &x2, &y2) == 4)
                highestTop = std::min(highestTop, y1);
        }
        EXPECT_LT(highestTop, BaseY());
        EXPECT_GE(highestTop, Data().TopMargin) << "YStep " << Data().YStep;
    }
}

TEST_F(GraphTest, ManyPointsLabelOnlyEveryTenth) {
    for (int points : {30, 24}) {
        UseFixedGeometry();
        Graph->ClearGraph();
        for (int p = 1; p <= points; ++p) Graph->SetValue(1, p, 1);
        Graph->AutoScale();
        Data().YStep = 10;
        Data().YLegends = 5;
        RecordDrawing();
        std::vector<std::string> expected;
        if (points == 30) expected = {"10", "20", "30"};
        else
            for (int p = 1; p <= points; ++p) expected.push_back(std::to_string(p));
        // The category labels stand under the axis: BaseY + 2, written one lower.
        EXPECT_EQ(Recorder.TextsAt(BaseY() + 3), expected) << points;
    }
}

TEST_F(GraphTest, LongLabelsTurnTheAxisToNumbersWithAList) {
    UseWeek(gtLines);
    Data().XLabels[0] = "0123456789";
    RecordDrawing();
    EXPECT_EQ(Recorder.TextsAt(BaseY() + 3), (std::vector<std::string>{"1", "2", "3"}));
    // The list right of the plot, at LeftMargin + PlotWidth + 7.
    EXPECT_TRUE(HasTextAtX(Recorder.Calls, 497, "1.0123456789"));
    EXPECT_TRUE(HasTextAtX(Recorder.Calls, 497, "3.3"));
    Data().XLabels[0] = "012345678";
    RecordDrawing();
    EXPECT_EQ(Recorder.TextsAt(BaseY() + 3), (std::vector<std::string>{"012345678", "2", "3"}));
}

TEST_F(GraphTest, StackedGapIsOnePixelUpToAPlotOf200) {
    for (auto [width, right] : {std::pair{200, 102}, {201, 100}}) {
        UseWeek(gtStackedBars);
        Data().PlotWidth = width;
        // Columns of Round(155 / 4) or Round(156 / 4) = 39, half of it Round(19.5) = 20:
        // the first column ends at Px(2) - 20 - gap = 123 - 20 - gap.
        EXPECT_EQ(Spans(RecordDrawing()).front().second, right) << width;
    }
}

TEST_F(GraphTest, UnknownTypeDrawsTheFrameAndSaysSo) {
    std::vector<std::string> shown;
    TShowMessageHandler old = SetShowMessageHandler([&](const std::string& text) { shown.push_back(text); });
    for (int type : {0, 10}) {
        UseWeek(type);
        shown.clear();
        EXPECT_TRUE(RecordDrawing().empty()) << type;
        EXPECT_FALSE(Recorder.Only({"Rectangle"}).empty());  // background and legend boxes
        EXPECT_EQ(shown, std::vector<std::string>{"DefaultGraphType not supported"});
    }
    SetShowMessageHandler(old);
}

TEST_F(GraphTest, RenderedBarsOnTheForm) {
    UseWeek(gtBars);
    Graph->DrawGraph();
    const int b = BaseY();
    EXPECT_EQ(PictureColor(215, b - 50), clLime);
    EXPECT_EQ(PictureColor(355, b - 30), clBlue);
    EXPECT_EQ(PictureColor(45, b - 10), clBlack);   // the value axis, 3 pixels wide
    EXPECT_EQ(PictureColor(600, 340), clWhite);      // background
    // The control shows its picture.
    QImage shown = Render(Graph);
    EXPECT_EQ(PixelAt(shown, 215, b - 50), clLime);
    EXPECT_EQ(PixelAt(shown, 355, b - 30), clBlue);
}

}  // namespace
