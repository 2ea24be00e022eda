// The statistics graph's page of the gallery: one fixed data set (three series over a
// week) drawn as every graph type, then the graph as the server's Statistics page shows
// it (legend off, thin lines, byte counts beyond 32 bits) and a data set with negative
// values. Rendered to OUTDIR/graph.png.
#include "effects/EffectsClasses.h"
#include "effects/PlotGraph.h"
#include "tests/ui/GalleryPages.h"
#include "ui/Forms.h"

namespace {

// Nine graphs of 404 x 244 in a 3 x 3 grid, at x 4, 412 and 820 and y 4, 252 and 500, with
// DefaultGraphType 1 to 9. Below them are two graphs of 608 x 248 at y 748.
const char kGraphs[] = R"(
Graphs : TGraphGalleryForm {
  Caption = "Statistics graph"
  ClientWidth = 1224
  ClientHeight = 1000
  Color = clBtnFace
  Graph1 : TPlotGraph { Left = 4 Top = 4 Width = 404 Height = 244 DefaultGraphType = 1 }
  Graph2 : TPlotGraph { Left = 412 Top = 4 Width = 404 Height = 244 DefaultGraphType = 2 }
  Graph3 : TPlotGraph { Left = 820 Top = 4 Width = 404 Height = 244 DefaultGraphType = 3 }
  Graph4 : TPlotGraph { Left = 4 Top = 252 Width = 404 Height = 244 DefaultGraphType = 4 }
  Graph5 : TPlotGraph { Left = 412 Top = 252 Width = 404 Height = 244 DefaultGraphType = 5 }
  Graph6 : TPlotGraph { Left = 820 Top = 252 Width = 404 Height = 244 DefaultGraphType = 6 }
  Graph7 : TPlotGraph { Left = 4 Top = 500 Width = 404 Height = 244 DefaultGraphType = 7 }
  Graph8 : TPlotGraph { Left = 412 Top = 500 Width = 404 Height = 244 DefaultGraphType = 8 }
  Graph9 : TPlotGraph { Left = 820 Top = 500 Width = 404 Height = 244 DefaultGraphType = 9 }
  Statistics : TPlotGraph { Left = 4 Top = 748 Width = 608 Height = 248 AutoUpdateGraph = True ThickLineWidth = 1 }
  Negative : TPlotGraph { Left = 616 Top = 748 Width = 608 Height = 248 }
}
)";

const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
// The rows are series and the columns are days. The indexes start at 0, while SetValue takes
// series and points from 1.
const double kWeek[3][7] = {{12, 18, 9, 22, 30, 6, 4}, {8, 10, 14, 9, 12, 3, 2}, {5, 7, 6, 11, 9, 8, 1}};
const char* const kSeries[] = {"Downloads", "Uploads", "Logins"};

class TGraphGalleryForm : public TForm {
public:
    // Graphs[i] is bound to the component named "Graph" + (i + 1).
    TPlotGraph* Graphs[9] = {};
    TPlotGraph* Statistics = nullptr;
    TPlotGraph* Negative = nullptr;

    explicit TGraphGalleryForm(TComponent* owner) : TForm(owner) {
        RegisterEffectsClasses();
        for (int i = 0; i < 9; ++i) BindField("Graph" + std::to_string(i + 1), Graphs[i]);
        BindField("Statistics", Statistics);
        BindField("Negative", Negative);
        ReadStoredForm(kGraphs);
        // The type passed matches each graph's DefaultGraphType in the text, and it also picks the
        // header.
        for (int i = 0; i < 9; ++i) ShowWeek(Graphs[i], i + 1);
        ShowBytesPerHour();
        ShowNegative();
    }

private:
    // kTypes is indexed with type - 1, so type must be 1..9. The legend width is set before
    // ResizeGraph. AutoScale comes last, so the scale is taken from all 21 values.
    static void ShowWeek(TPlotGraph* graph, int type) {
        static const char* const kTypes[] = {"Bars", "Stacked bars", "Lines", "Bars and average", "Percentages",
                                             "Pie of downloads", "Lines and markers", "Markers", "Deviation from average"};
        graph->ClearGraph();
        graph->SetLegendWidth(90);
        graph->ResizeGraph();
        graph->SetHeader(std::to_string(type) + ": " + kTypes[type - 1]);
        graph->Data().XAxisHeader = "Day";
        for (int s = 1; s <= 3; ++s) {
            graph->Data().SeriesLegends[s - 1] = kSeries[s - 1];
            for (int p = 1; p <= 7; ++p) graph->SetValue(s, p, kWeek[s - 1][p - 1]);
        }
        for (int p = 1; p <= 7; ++p) graph->Data().XLabels[p - 1] = kDays[p - 1];
        graph->AutoScale();
    }

    // As the Statistics page refreshes: bytes sent per hour, some hours beyond 4 GB.
    void ShowBytesPerHour() {
        Statistics->ClearGraph();
        Statistics->SetThickLineWidth(1);
        Statistics->SetShowLegend(false);
        Statistics->ResizeGraph();
        Statistics->RestoreScale();
        Statistics->SetHeader("Bytes sent last 24 hours");
        for (int hour = 1; hour <= 24; ++hour)
            Statistics->SetValue(1, hour, (hour % 7) * 1.3e9 + hour * 2.5e8);
        Statistics->ResizeGraph();
        Statistics->AutoScale();
    }

    // Series 1 rises from 45 to 100 and series 2 falls from -13 to -46 over 12 months, so the
    // scale has to span zero.
    void ShowNegative() {
        Negative->ClearGraph();
        Negative->ResizeGraph();
        Negative->SetHeader("Balance (negative values: lines)");
        Negative->Data().XAxisHeader = "Month";
        Negative->Data().SeriesLegends[0] = "In";
        Negative->Data().SeriesLegends[1] = "Out";
        for (int p = 1; p <= 12; ++p) {
            Negative->SetValue(1, p, 40 + 5 * p);
            Negative->SetValue(2, p, -10 - 3 * p);
        }
        Negative->AutoScale();
    }
};

// The form is built, saved to OutDir/graph.png and destroyed on return.
void RenderGraph(const std::string& OutDir) {
    TGraphGalleryForm form(nullptr);
    SaveGalleryPicture(&form, OutDir + "/graph.png");
}

// The page is registered under "graph" during static initialisation. The bool lets the call stand
// at namespace scope.
const bool kRegistered = RegisterGalleryPage("graph", &RenderGraph);

}  // namespace
