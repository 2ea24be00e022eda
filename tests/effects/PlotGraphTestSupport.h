// What the graph's tests share. The fixture puts a graph on a form with the program
// folder and the configuration folder in a fresh temporary folder, so that no scheme
// file of the machine takes part, and gives the graph a geometry whose pixels can be
// worked out by hand. The recorder writes down every call drawn on the graph's picture.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effects/PlotGraph.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "ui/Forms.h"

// Each call as one line: "Rectangle 95 132 135 172 brush=clLime pen=clBlack",
// "LineTo 245 72 pen=clLime/1", "LineTo 45 72 pen=clBlack/1/dot", "MoveTo 145 132",
// "SetPixels 345 152 clLime", "TextOut 12 30 'Header'".
class TCallRecorder : public TCanvasObserver {
public:
    std::vector<std::string> Calls;
    void CanvasCall(const TCanvas& Canvas, const TCanvasCall& Call) override;
    void Clear() { Calls.clear(); }
    // The calls of these names, in order.
    std::vector<std::string> Only(std::initializer_list<std::string> Names) const;
    // The texts written by TextOut at this y, in order.
    std::vector<std::string> TextsAt(int Y) const;
    // The calls after the last TextOut of Text (all when there is none).
    std::vector<std::string> After(const std::string& Text) const;
};

class GraphTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TGraphData& Data() { return Graph->Data(); }
    // A 640 x 360 picture, the plot 445 x 240 (after one drawing has fitted the top
    // margin to the header font), so that 3 points have columns of 100 pixels starting
    // at Px(n) = 100 n + 45, and YLegends 5 gives grid intervals of 40 pixels.
    void UseFixedGeometry();
    // The data set of most drawing tests: series 1 is 10, 25, 5 and series 2 is 5, 0, 15
    // at points 1-3; scaled by AutoScale (counts, averages), then given type Type with
    // YStep 10 and YLegends 5 (so a value v is 4 v pixels high) and the x-axis header
    // "X-AXIS", which is the frame's last text.
    void UseWeek(int Type);
    // Draws with the recorder on; returns the calls after the frame (the data).
    std::vector<std::string> RecordDrawing();
    // The y of the value 0 in the fixed geometry with YLegends 5 and YOffset 0.
    int BaseY() const { return 200 + Graph->Data().TopMargin; }
    TColor PictureColor(int X, int Y) { return Graph->Picture()->Bitmap()->Canvas()->Pixels(X, Y); }

    testing_support::TempFolder Temp;
    std::unique_ptr<TForm> Form;
    TPlotGraph* Graph = nullptr;
    TCallRecorder Recorder;

private:
    std::optional<testing_support::ScopedEnvironment> m_home, m_config;
};
