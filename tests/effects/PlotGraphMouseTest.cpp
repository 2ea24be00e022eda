// The graph and the mouse: the value box (which point and series a press finds, and
// never a series beyond those drawn), presses where no point can be found, dragging the
// legend edge, retitling by a press above or below the plot, and the graph on a stored
// form with its click bound by name.
#include "tests/effects/PlotGraphTestSupport.h"
#include "ui/Dialogs.h"
#include "ui/StoredForms.h"

namespace {

class MouseTest : public GraphTest {
protected:
    // Presses at (X, Y) with the recorder on, and returns the texts written.
    std::vector<std::string> Press(int X, int Y) {
        Recorder.Clear();
        TCanvas* canvas = Graph->Picture()->Bitmap()->Canvas();
        canvas->SetObserver(&Recorder);
        Graph->Perform(win::WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(TPoint{X, Y}));
        canvas->SetObserver(nullptr);
        std::vector<std::string> texts;
        for (const std::string& call : Recorder.Only({"TextOut"}))
            texts.push_back(call.substr(call.find('\'') + 1, call.size() - call.find('\'') - 2));
        return texts;
    }
    void Release(int X, int Y) { Graph->Perform(win::WM_LBUTTONUP, 0, PointToLParam(TPoint{X, Y})); }
    int PlotY() const { return Graph->Data().TopMargin + 100; }
    void NameSeries() {
        Data().SeriesLegends[0] = "Sent";
        Data().SeriesLegends[1] = "Received";
    }
};

using Lines = std::vector<std::string>;

TEST_F(MouseTest, LinesShowEveryValueOfThePointUnderTheMouse) {
    UseWeek(gtLinesAndMarkers);
    Graph->DrawGraph();
    const QImage before = Graph->Picture()->Bitmap()->ToQImage().copy();
    // Round((245 - 45) / 100) = point 2, and no bar was pressed before.
    EXPECT_EQ(Press(245, PlotY()), (Lines{"2", "-", "1 : 25.000", "2 : 0.000"}));
    EXPECT_TRUE(Graph->InfoShown());
    EXPECT_NE(Graph->Picture()->Bitmap()->ToQImage(), before);
    Release(245, PlotY());
    EXPECT_FALSE(Graph->InfoShown());
    // The next drawing took the box away.
    EXPECT_EQ(Graph->Picture()->Bitmap()->ToQImage(), before);
}

TEST_F(MouseTest, BarsShowTheOneValueUnderTheMouse) {
    UseWeek(gtBars);
    NameSeries();
    // Bars of 40 pixels: series 1 of point 3 from 295, series 2 from 335.
    EXPECT_EQ(Press(310, PlotY()), (Lines{"3", "Sent", "5.000"}));
    Release(310, PlotY());
    EXPECT_EQ(Press(350, PlotY()), (Lines{"3", "Received", "15.000"}));
    EXPECT_EQ(Graph->InfoSeries(), 2);
}

TEST_F(MouseTest, NoSeriesBeyondThoseDrawn) {
    UseWeek(gtBars);
    NameSeries();
    // Right of the last bar of point 3 the series works out as 3, within the five grid
    // intervals but beyond the two series: the box lists the point instead.
    EXPECT_EQ(Press(390, PlotY()), (Lines{"3", "-", "1 : 5.000", "2 : 15.000"}));
    EXPECT_EQ(Graph->InfoSeries(), 0);
}

TEST_F(MouseTest, LinesKeepTheSeriesOfABarPressedBefore) {
    UseWeek(gtBars);
    NameSeries();
    Press(350, PlotY());
    Release(350, PlotY());
    Data().GraphType = gtLinesAndMarkers;
    EXPECT_EQ(Press(245, PlotY()), (Lines{"2", "Received", "0.000"}));
    Release(245, PlotY());
    // Fewer series now: the kept one is beyond them.
    Graph->ClearGraph();
    Graph->SetValue(1, 2, 8);
    Graph->AutoScale();
    EXPECT_EQ(Press(245, PlotY()), (Lines{"2", "-", "1 : 8.000"}));
}

TEST_F(MouseTest, NowhereToFindAPoint) {
    struct Case {
        const char* Name;
        int Type;
        int PlotWidth;  // 0: as fixed
        bool Empty;
    };
    const Case cases[] = {
        {"empty graph", gtLinesAndMarkers, 0, true},
        {"empty bars", gtBars, 0, true},
        {"plot narrower than its margin", gtLinesAndMarkers, 40, false},
        {"columns of no width", gtBars, 46, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        UseWeek(c.Type);
        if (c.Empty) {
            Graph->ClearGraph();
            Graph->AutoScale();
            Data().GraphType = c.Type;
        }
        if (c.PlotWidth) Data().PlotWidth = c.PlotWidth;
        EXPECT_EQ(Press(60, PlotY()), (Lines{"No values here!"}));
        EXPECT_EQ(Graph->InfoPoint(), 0);
        Release(60, PlotY());
    }
}

TEST_F(MouseTest, OnePointAndEqualValues) {
    UseFixedGeometry();
    Graph->ClearGraph();
    Graph->SetValue(1, 1, 4);
    Graph->SetValue(2, 1, 4);
    Graph->AutoScale();
    // One point: columns of Round(400 / 2) = 200, the point at 245.
    EXPECT_EQ(Press(245, PlotY()), (Lines{"1", "-", "1 : 4.000", "2 : 4.000"}));
}

TEST_F(MouseTest, LargeAndFractionalValuesInTheBox) {
    UseWeek(gtLinesAndMarkers);
    Graph->SetValue(1, 2, 12345678901.0);
    Graph->SetValue(2, 2, 1234.56789);
    EXPECT_EQ(Press(245, PlotY()), (Lines{"2", "-", "1 : 12345678901.000", "2 : 1234.568"}));
}

TEST_F(MouseTest, DraggingTheLegendEdge) {
    UseWeek(gtLinesAndMarkers);
    // The plot ends at 45 + 445 = 490; the edge is grabbed from 486 to 499.
    Press(492, PlotY());
    EXPECT_TRUE(Graph->LegendDragging());
    EXPECT_FALSE(Graph->InfoShown());
    EXPECT_EQ(Screen->Cursor(), crSizeWE);
    Release(462, PlotY());
    EXPECT_FALSE(Graph->LegendDragging());
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(Graph->LegendWidth(), 180);
    EXPECT_EQ(Data().PlotWidth, 415);
    Press(500, PlotY());
    EXPECT_FALSE(Graph->LegendDragging());
    EXPECT_FALSE(Graph->InfoShown());
}

TEST_F(MouseTest, PieAndHorizontalBarsShowNoBox) {
    for (int type : {gtPie, gtHorizontal}) {
        UseWeek(type);
        EXPECT_TRUE(Press(245, PlotY()).empty()) << type;
        EXPECT_FALSE(Graph->InfoShown());
        Release(245, PlotY());
        Press(Data().LeftMargin + Data().PlotWidth + 2, PlotY());
        EXPECT_TRUE(Graph->LegendDragging()) << type;
        Release(Data().LeftMargin + Data().PlotWidth + 2, PlotY());
    }
}

TEST_F(MouseTest, WithoutMouseInfoAPressShowsNothing) {
    UseWeek(gtBars);
    Graph->SetMouseInfo(false);
    EXPECT_TRUE(Press(310, PlotY()).empty());
    Press(492, PlotY());
    EXPECT_FALSE(Graph->LegendDragging());
}

class AnsweringService : public TDialogService {
public:
    std::vector<std::string> Asked;
    std::string Answer;
    bool Ok = true;
    bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override {
        Asked.push_back(Caption + "|" + Prompt + "|" + Value);
        if (Ok) Value = Answer;
        return Ok;
    }
};

TEST_F(MouseTest, PressesAboveAndBelowThePlotRetitleIt) {
    auto owned = std::make_unique<AnsweringService>();
    AnsweringService* service = owned.get();
    std::unique_ptr<TDialogService> old = SetDialogService(std::move(owned));
    UseWeek(gtLinesAndMarkers);
    Graph->SetHeader("Week");
    service->Answer = std::string(80, 'h');
    Press(100, Data().TopMargin - 5);
    EXPECT_EQ(Data().Header, std::string(70, 'h'));
    service->Answer = "Days";
    Press(100, Data().TopMargin + Data().PlotHeight + 5);
    EXPECT_EQ(Data().XAxisHeader, "Days");
    service->Ok = false;
    Press(100, 2);
    EXPECT_EQ(Data().Header, std::string(70, 'h'));
    EXPECT_EQ(service->Asked, (Lines{"PlotGraph|Week->|Week", "PlotGraph|X-AXIS->|X-AXIS",
                                     "PlotGraph|" + std::string(70, 'h') + "->|" + std::string(70, 'h')}));
    Graph->SetMouseEdit(false);
    Press(100, 2);
    EXPECT_EQ(service->Asked.size(), 3u);
    SetDialogService(std::move(old));
}

const char kStatisticsForm[] = R"(
StatisticsForm : TStatisticsForm {
  ClientWidth = 420
  ClientHeight = 300
  PlotGraph1 : TPlotGraph { Left = 0 Top = 0 Width = 420 Height = 260 AutoUpdateGraph = True ThickLineWidth = 1
    OnClick -> PlotGraph1Click }
}
)";

class TStatisticsForm : public TForm {
public:
    TPlotGraph* PlotGraph1 = nullptr;
    int Clicks = 0;
    explicit TStatisticsForm(TComponent* Owner, const std::string& Text = kStatisticsForm) : TForm(Owner) {
        RegisterHandler("PlotGraph1Click", &TStatisticsForm::PlotGraph1Click);
        BindField("PlotGraph1", PlotGraph1);
        ReadStoredForm(Text);
    }
    void PlotGraph1Click(TObject*) { ++Clicks; }
};

TEST_F(MouseTest, StoredFormMakesTheGraphAndBindsItsClick) {
    TStatisticsForm form(nullptr);
    ASSERT_NE(form.PlotGraph1, nullptr);
    EXPECT_TRUE(form.PlotGraph1->AutoUpdateGraph());
    EXPECT_EQ(form.PlotGraph1->ThickLineWidth(), 1);
    EXPECT_EQ(form.PlotGraph1->DefaultGraphType(), gtLinesAndMarkers);
    EXPECT_EQ(form.PlotGraph1->Width(), 420);
    form.PlotGraph1->Perform(win::WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(TPoint{200, 120}));
    form.PlotGraph1->Perform(win::WM_LBUTTONUP, 0, PointToLParam(TPoint{200, 120}));
    EXPECT_EQ(form.Clicks, 1);
    // A count of grid intervals that the scaling cannot use still loads.
    for (int stored : {0, -3}) {
        TStatisticsForm loaded(nullptr, "F : TStatisticsForm { PlotGraph1 : TPlotGraph { DefaultYLegends = " +
                                            std::to_string(stored) + " } }");
        ASSERT_NE(loaded.PlotGraph1, nullptr);
        EXPECT_EQ(loaded.PlotGraph1->DefaultYLegends(), stored);
        loaded.PlotGraph1->AutoScale();
    }
}

}  // namespace
