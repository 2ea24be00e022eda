// TPlotGraph: the statistics graph. A picture control that holds up to 100 series of up
// to 100 points, scales itself from them and draws them into its own picture as grouped
// bars, stacked bars, lines, markers, percentages, a pie or horizontal bars, with a
// value axis, a dotted grid, labels, legends and titles. Its colours come from an
// optional colour-scheme file, "COMPASS.INI"; the mouse retitles it, shows single values
// in a box and drags the width of the legend area.
//
// The control owns its data record and value block. Drawing happens when the program
// asks (AutoScale, ResizeGraph, RestoreScale, and every SetValue and SetHeader while
// AutoUpdateGraph is on), never at paint time: painting only shows the picture. GUI
// thread only. Units: PlotGraph.cpp (data, scaling, mouse, value box),
// PlotGraphDraw.cpp (the drawing), PlotGraphScheme.cpp (the colour scheme).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "effects/FxLimits.h"
#include "ui/ExtCtrls.h"

// Graph types, the values of GraphType and DefaultGraphType.
constexpr int gtBars = 1;               // grouped bars
constexpr int gtStackedBars = 2;
constexpr int gtLines = 3;
constexpr int gtBarsAndAverage = 4;     // grouped bars and the line of the point averages
constexpr int gtPercentages = 5;        // stacked shares of each point, 0 to 100
constexpr int gtPie = 6;                // series 1, one slice per point
constexpr int gtLinesAndMarkers = 7;
constexpr int gtMarkers = 8;
constexpr int gtHorizontal = 9;         // bars of each value's deviation from its point average

// Colour indices of the scheme: series (or pie slice) n is colour n.
constexpr int ciValueBox = -2;
constexpr int ciBackground = -1;        // also the legend boxes
constexpr int ciFrame = 0;              // frames, shadows, outlines and legend text

// The graph record. Arrays are indexed from 0 for point, series or grid line 1.
struct TGraphData {
    int GraphType = gtLinesAndMarkers;
    std::string Header;
    std::string XAxisHeader;
    std::string YAxisHeader;            // kept with the data; nothing draws it
    int Points = 0;                     // points drawn
    int YLegends = 0;                   // grid intervals on the value axis
    int Series = 0;                     // series drawn
    std::array<double, kGraphMaxPoints> PointAverage{};
    std::array<std::string, kGraphMaxPoints> XLabels;
    std::array<std::string, kGraphYLabels> YLabels;  // grid line texts, bottom first
    std::array<std::string, kGraphMaxSeries> SeriesLegends;
    double YStep = 1.0;                 // value of one grid interval
    int XOffset = 0;                    // points the value axis stands right of the margin
    int YOffset = 0;                    // grid intervals below the zero line
    int LeftMargin = kGraphLeftMargin;  // fitted to the widest value label at each drawing
    int TopMargin = 40;                 // the header font's height + 8 after a drawing
    int PlotWidth = 360;
    int PlotHeight = 250;
    int MarkerSize = 3;                 // half-diagonal of the diamond marker
};

// The values, series-major: [series - 1][point - 1]. 0 counts as no value.
using TGraphValues = std::array<std::array<double, kGraphMaxPoints>, kGraphMaxSeries>;

// The colour name that a scheme index has when the scheme file does not give one.
std::string DefaultSchemeColorName(int Index);

// One colour scheme: section "Scheme<Number>" of a scheme file, key = the colour index,
// value = a colour name ("clRed") or number ("$00888888"). Every index that the file
// leaves out, or gives a value that names no colour, has its built-in colour.
class TGraphColorScheme {
public:
    // The built-in colours only.
    TGraphColorScheme() = default;
    // The first file called FileName (its case ignored) in the program folder, else in
    // the configuration folder. Nothing that file holds can make this fail: a missing
    // file, a file too large to be a scheme or bytes that are no INI text leave the
    // built-in colours.
    static TGraphColorScheme Load(const std::string& FileName, int Number);
    // The scheme from the file at a POSIX path, whatever its size (the other fallbacks
    // as above).
    static TGraphColorScheme LoadFile(const std::string& PosixPath, int Number);

    TColor Color(int Index) const;

private:
    std::map<int, TColor> m_colors;  // the file's usable entries
};

// The colour scheme of a graph's drawings as Load gives it, read again only when what it
// was read from changed: the two folders searched (an entry added, removed or renamed
// changes a folder's last write time), the file found (its last write time and size),
// the name and the number. With AutoUpdateGraph every SetValue draws, and a listing of
// both folders and a parse each time would cost more than the drawing.
class TGraphSchemeFile {
public:
    // Makes the colours those that Load would give now.
    void Refresh(const std::string& FileName, int Number);
    TColor Color(int Index) const { return m_scheme.Color(Index); }

private:
    // A folder or file as last seen; a missing one is not Found.
    struct TEntryStamp {
        std::string Path;
        bool Found = false;
        std::uint64_t LastWrite = 0;  // 100-nanosecond intervals
        long long Size = 0;
        bool operator==(const TEntryStamp& Other) const;
    };
    struct TSource {
        std::string FileName;
        int Number = 0;
        TEntryStamp ProgramFolder, ConfigurationFolder, File;
        bool operator==(const TSource& Other) const;
    };
    static TEntryStamp Stamp(const std::string& PosixPath);

    TSource m_source;
    // False while a time of the source is too recent to tell a later change from it.
    bool m_settled = false;
    TGraphColorScheme m_scheme;
};

class TPlotGraph : public TImage {
public:
    explicit TPlotGraph(TComponent* Owner);
    ~TPlotGraph() override;

    // Empties the data (titles, legends, values, averages; the x labels become "1" to
    // "100"); draws nothing.
    void ClearGraph();
    // Stores one value; Series and Point count from 1. An index outside 1-100, or a value
    // that is no finite number, is ignored.
    void SetValue(int Series, int Point, double Value);
    void SetHeader(const std::string& Text);
    // Type, scale, counts, labels and averages from the data, then draws.
    void AutoScale();
    // Fits the picture and the plot to the control, then draws.
    void ResizeGraph();
    // Puts back the scale that the last drawing saved, with type 7, then draws.
    void RestoreScale();
    // Draws the whole graph into the picture.
    void DrawGraph();

    // The value at (Series, Point), 0 outside 1-100.
    double Value(int Series, int Point) const;
    // The record. Callers may set titles, labels and legends in it; a drawing holds the
    // counts and offsets within their ranges.
    TGraphData& Data() { return *m_data; }
    const TGraphData& Data() const { return *m_data; }
    bool HasNegative() const { return m_hasNegative; }
    bool LegendDragging() const { return m_legendDragging; }
    bool InfoShown() const { return m_infoShown; }
    int InfoPoint() const { return m_infoPoint; }
    int InfoSeries() const { return m_infoSeries; }

    // Published. No setter draws: a change shows at the next drawing.
    int ColorScheme() const { return m_colorScheme; }
    void SetColorScheme(int Value) { m_colorScheme = Value; }
    int DefaultGraphType() const { return m_defaultGraphType; }
    void SetDefaultGraphType(int Value) { m_defaultGraphType = Value; }
    int DefaultYLegends() const { return m_defaultYLegends; }
    // Any value is kept, so that every stored form loads; the scaling divides by it, and
    // AutoScale does nothing while it is 0.
    void SetDefaultYLegends(int Value) { m_defaultYLegends = Value; }
    bool AutoUpdateGraph() const { return m_autoUpdateGraph; }
    void SetAutoUpdateGraph(bool Value) { m_autoUpdateGraph = Value; }
    bool MouseEdit() const { return m_mouseEdit; }
    void SetMouseEdit(bool Value) { m_mouseEdit = Value; }
    bool MouseInfo() const { return m_mouseInfo; }
    void SetMouseInfo(bool Value) { m_mouseInfo = Value; }
    bool ShowLegend() const { return m_showLegend; }
    void SetShowLegend(bool Value) { m_showLegend = Value; }
    int LegendWidth() const { return m_legendWidth; }
    void SetLegendWidth(int Value) { m_legendWidth = Value; }
    int ThickLineWidth() const { return m_thickLineWidth; }
    void SetThickLineWidth(int Value) { m_thickLineWidth = Value; }
    int AxisLineWidth() const { return m_axisLineWidth; }
    void SetAxisLineWidth(int Value) { m_axisLineWidth = Value; }
    int HeaderFontSize() const { return m_headerFontSize; }
    void SetHeaderFontSize(int Value) { m_headerFontSize = Value; }
    int LegendFontSize() const { return m_legendFontSize; }
    void SetLegendFontSize(int Value) { m_legendFontSize = Value; }
    int AxisFontSize() const { return m_axisFontSize; }
    void SetAxisFontSize(int Value) { m_axisFontSize = Value; }
    TColor HeaderFontColor() const { return m_headerFontColor; }
    void SetHeaderFontColor(TColor Value) { m_headerFontColor = Value; }
    TColor LegendFontColor() const { return m_legendFontColor; }
    void SetLegendFontColor(TColor Value) { m_legendFontColor = Value; }
    TColor AxisFontColor() const { return m_axisFontColor; }
    void SetAxisFontColor(TColor Value) { m_axisFontColor = Value; }

protected:
    // A graph drawn at one size and then made larger or smaller draws itself again at the
    // new size (ResizeGraph): its picture would be cut off, or leave part of it bare.
    void Resize() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    // What one drawing derives from the record (all in pixels).
    struct TGeometry {
        int XStep = 0;   // width of one point column
        int YPix = 0;    // height of one grid interval
        int X0 = 0;      // x of the value axis
        int BaseY = 0;   // y of the value 0
        int AxisY = 0;   // y of the category axis
        int Gap = 0;     // between stacked columns
        int Px(int Point) const { return Point * XStep + X0; }
    };

    // Nearest integer, ties to even, held within +-kGraphMaxCoordinate, so that the sums
    // and products of a drawing never leave 32 bits whatever the values.
    static int RoundInt(long double Value);
    // Nearest whole number as a real, ties to even, for a scale or a label of any value
    // a 64-bit count can hold.
    static double RoundReal(long double Value);
    // The first Count characters of Text (none for a Count below 1).
    static std::string Leading(const std::string& Text, int Count);
    void ComputeAverages();
    void BuildYLabels();
    void EditHeader();
    void EditXAxisHeader();
    void ShowPointInfo(int X, int Y, int Point, int Series);

    // PlotGraphDraw.cpp. The canvas and the scheme are those of the drawing under way.
    TCanvas* PictureCanvas();
    void ClampCounts();
    void FitLeftMargin();
    int ValueHeight(double Value, const TGeometry& G) const;
    void SetPenColor(int Index);
    void SetBrushColor(int Index);
    void UseFont(const std::string& Name, int Size, TColor Color);
    void UseHeaderFont();
    void UseLegendFont();
    void UseAxisFont();
    void FilledRect(int Color, int X1, int Y1, int X2, int Y2);
    void ThickLineTo(int X, int Y);
    void AxisLineTo(int X, int Y);
    void EndLine(int X, int Y);
    void DottedLine(int X1, int Y1, int X2, int Y2);
    void TextAt(int X, int Y, const std::string& Text);
    void TextCentred(int X, int Y, const std::string& Text);
    void TextRightCentred(int X, int Y, const std::string& Text);
    void DrawDiamond(int X, int Y);
    void DrawLegendSwatch(int Color, int X, int Y, int W, int H);
    void ClearBackground();
    void DrawFrame(const TGeometry& G);
    void DrawXLabels(int Step, int Pix);
    void DrawHeader();
    void DrawXAxisHeader(int Pix);
    void DrawBars(const TGeometry& G);
    void DrawAverageLine(const TGeometry& G);
    void DrawStackedBars(const TGeometry& G);
    void DrawLines(const TGeometry& G);
    void DrawMarkers(const TGeometry& G);
    void DrawPercentages(const TGeometry& G);
    void DrawPieGraph();
    void DrawPieSlice(int X, int Y, long double Percent, int D);
    void DrawPieLegend();
    void DrawHorizontalGraph();

    std::unique_ptr<TGraphData> m_data;
    std::unique_ptr<TGraphValues> m_values;
    std::string m_headerFontName = "Arial";
    std::string m_legendFontName = "Arial";
    std::string m_axisFontName = "Arial";
    std::string m_schemeFileName = "COMPASS.INI";
    bool m_hasNegative = false;
    int m_savedYOffset = 0;
    double m_savedYStep = 1.0;
    int m_savedYLegends = 10;
    bool m_legendDragging = false;
    bool m_infoShown = false;
    int m_dragStartX = 0;             // x of the last press
    int m_infoPoint = 0;
    int m_infoSeries = 0;
    TCanvas* m_canvas = nullptr;      // while drawing
    TGraphSchemeFile m_scheme;        // refreshed at the start of each drawing

    int m_colorScheme = 1;
    int m_defaultGraphType = gtLinesAndMarkers;
    int m_defaultYLegends = 5;
    bool m_autoUpdateGraph = false;
    bool m_mouseEdit = true;
    bool m_mouseInfo = true;
    bool m_showLegend = true;
    int m_legendWidth = 150;
    int m_thickLineWidth = 3;
    int m_axisLineWidth = 3;
    int m_headerFontSize = 16;
    int m_legendFontSize = 7;
    int m_axisFontSize = 9;
    TColor m_headerFontColor = 0x800000;
    TColor m_legendFontColor = 0x800000;
    TColor m_axisFontColor = 0x800000;
};
