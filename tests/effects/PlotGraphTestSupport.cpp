/*
 * Implements the graph fixture and the canvas call recorder. SetUp points VANTOR_HOME and
 * XDG_CONFIG_HOME into a fresh temporary folder before it makes the form and the graph, and
 * TearDown detaches the recorder, destroys the form, then restores both variables. UseWeek builds
 * on UseFixedGeometry. RecordDrawing attaches the recorder for a single DrawGraph and then keeps
 * only the calls after the frame's last text, "X-AXIS", so that just the data's calls remain.
 */
#include "tests/effects/PlotGraphTestSupport.h"

#include <filesystem>

#include "tests/effects/EffectsTestSupport.h"

namespace {

// Formats a pen as colour/width and adds "/dot" only for a dotted style, e.g. "clBlack/1/dot".
std::string PenText(const TPen* Pen) {
    std::string text = ColorToString(Pen->Color()) + "/" + std::to_string(Pen->Width());
    if (Pen->Style() == psDot) text += "/dot";
    return text;
}

}  // namespace

void TCallRecorder::CanvasCall(const TCanvas& Canvas, const TCanvasCall& Call) {
    std::string line = Call.Name;
    const std::string name = Call.Name;
    for (std::size_t i = 0; i < Call.Args.size(); ++i) {
        // The third argument of SetPixels is a colour, so it is written by name; every other
        // argument stays a number.
        if (name == "SetPixels" && i == 2) line += " " + ColorToString(Call.Args[i]);
        else line += " " + std::to_string(Call.Args[i]);
    }
    if (name == "TextOut") line += " '" + Call.Text + "'";
    if (name == "LineTo") line += " pen=" + PenText(Canvas.Pen());
    if (name == "Rectangle" || name == "Polygon" || name == "Pie")
        line += " brush=" + ColorToString(Canvas.Brush()->Color()) + " pen=" + ColorToString(Canvas.Pen()->Color());
    Calls.push_back(line);
}

std::vector<std::string> TCallRecorder::Only(std::initializer_list<std::string> Names) const {
    std::vector<std::string> found;
    for (const std::string& call : Calls)
        for (const std::string& name : Names)
            if (call.compare(0, name.size() + 1, name + " ") == 0) found.push_back(call);
    return found;
}

std::vector<std::string> TCallRecorder::TextsAt(int Y) const {
    std::vector<std::string> texts;
    for (const std::string& call : Calls) {
        int x = 0, y = 0, used = 0;
        // %n stores how far the scan got, up to and including the opening quote; used stays 0 when
        // the quote is missing. The text is what lies between that quote and the line's last
        // character, the closing quote.
        if (std::sscanf(call.c_str(), "TextOut %d %d '%n", &x, &y, &used) == 2 && used > 0 && y == Y)
            texts.push_back(call.substr(static_cast<std::size_t>(used), call.size() - used - 1));
    }
    return texts;
}

std::vector<std::string> TCallRecorder::After(const std::string& Text) const {
    const std::string tail = " '" + Text + "'";
    // Walks backwards, so the last TextOut of Text decides; the quoted text must end the line.
    for (std::size_t i = Calls.size(); i-- > 0;)
        if (Calls[i].compare(0, 8, "TextOut ") == 0 && Calls[i].size() >= tail.size() &&
            Calls[i].compare(Calls[i].size() - tail.size(), tail.size(), tail) == 0)
            return std::vector<std::string>(Calls.begin() + static_cast<std::ptrdiff_t>(i) + 1, Calls.end());
    return Calls;
}

void GraphTest::SetUp() {
    ASSERT_TRUE(Temp.Made());
    std::filesystem::create_directories(Temp.Posix("program"));
    std::filesystem::create_directories(Temp.Posix("config/vantor"));
    // The optionals hold the environment until TearDown resets them; they are set before the form
    // and graph are made.
    m_home.emplace("VANTOR_HOME", Temp.Posix("program"));
    m_config.emplace("XDG_CONFIG_HOME", Temp.Posix("config"));
    Form = MakeTestForm(660, 380);
    Graph = new TPlotGraph(Form.get());
    Graph->SetParent(Form.get());
}

void GraphTest::TearDown() {
    // The recorder is detached before the form is destroyed; the graph was made with the form as
    // its owner and is not deleted here.
    if (Graph) Graph->Picture()->Bitmap()->Canvas()->SetObserver(nullptr);
    Form.reset();
    m_home.reset();
    m_config.reset();
}

void GraphTest::UseFixedGeometry() {
    Graph->SetBounds(0, 0, 640, 360);
    Graph->ResizeGraph();
    // Set directly after the resize, these give the 100-pixel columns and 40-pixel grid the header
    // describes.
    Data().PlotWidth = 445;
    Data().PlotHeight = 240;
}

void GraphTest::UseWeek(int Type) {
    UseFixedGeometry();
    Graph->ClearGraph();
    // Row s-1 is series s and column p-1 is point p, because SetValue takes indices from 1.
    const double week[2][3] = {{10, 25, 5}, {5, 0, 15}};
    for (int s = 1; s <= 2; ++s)
        for (int p = 1; p <= 3; ++p) Graph->SetValue(s, p, week[s - 1][p - 1]);
    Graph->AutoScale();
    Data().GraphType = Type;
    Data().YStep = 10;
    Data().YLegends = 5;
    Data().YOffset = 0;
    Data().XAxisHeader = "X-AXIS";
}

std::vector<std::string> GraphTest::RecordDrawing() {
    Recorder.Clear();
    TCanvas* canvas = Graph->Picture()->Bitmap()->Canvas();
    canvas->SetObserver(&Recorder);
    Graph->DrawGraph();
    canvas->SetObserver(nullptr);
    // "X-AXIS" is only the frame's last text after UseWeek; without it, After returns every call.
    return Recorder.After("X-AXIS");
}
