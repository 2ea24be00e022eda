// The graph's colour scheme: the built-in colours, where "COMPASS.INI" is found (program
// folder first, any case of its name), and the fallbacks when it is damaged; no scheme
// file can stop a drawing.
#include <chrono>
#include <filesystem>

#include "tests/effects/PlotGraphTestSupport.h"

namespace {

TEST(GraphScheme, BuiltInColours) {
    const std::pair<int, TColor> expected[] = {{-2, clWhite}, {-1, clWhite}, {0, clBlack}, {1, clLime},
                                               {2, clBlue},   {3, clRed},    {4, clGreen}, {5, clMaroon},
                                               {6, clOlive},  {7, clSilver}, {8, clTeal},  {9, clBlack},
                                               {10, clAqua},  {11, 0x888888}, {100, 0x888888}};
    const TGraphColorScheme scheme;
    for (auto [index, colour] : expected) EXPECT_EQ(scheme.Color(index), colour) << index;
    EXPECT_EQ(DefaultSchemeColorName(11), "$00888888");
}

TEST_F(GraphTest, SchemeFileIsFoundInTheProgramFolderThenTheConfigurationFolder) {
    struct Placement {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Files;  // path under the temporary folder, text
        TColor Colour1;
    };
    const std::string fuchsia = "[Scheme1]\n1=clFuchsia\n", hex = "[Scheme1]\n1=$00123456\n";
    const Placement placements[] = {
        {"none", {}, clLime},
        {"program folder", {{"program/COMPASS.INI", fuchsia}}, clFuchsia},
        {"any case", {{"program/compass.ini", fuchsia}}, clFuchsia},
        {"configuration folder", {{"config/vantor/Compass.Ini", hex}}, 0x123456},
        {"program folder first", {{"program/COMPASS.INI", fuchsia}, {"config/vantor/COMPASS.INI", hex}}, clFuchsia},
        {"a folder of that name is no file", {{"program/COMPASS.INI/", ""}, {"config/vantor/COMPASS.INI", hex}}, 0x123456},
        {"another name", {{"program/COMPASS.INI.bak", fuchsia}}, clLime},
    };
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.Name);
        for (const auto& [path, text] : p.Files) {
            if (path.back() == '/') std::filesystem::create_directory(Temp.Posix(path));
            else Temp.WriteFile(path, text);
        }
        EXPECT_EQ(TGraphColorScheme::Load("COMPASS.INI", 1).Color(1), p.Colour1);
        EXPECT_EQ(TGraphColorScheme::Load("COMPASS.INI", 1).Color(2), clBlue);
        for (const auto& [path, text] : p.Files) std::filesystem::remove(Temp.Posix(path));
    }
}

TEST_F(GraphTest, DamagedSchemeFallsBackEntryByEntry) {
    std::string garbage;
    unsigned seed = 12345;
    for (int i = 0; i < 4000; ++i) {
        seed = seed * 1103515245u + 12345u;
        garbage += static_cast<char>(seed >> 16);
    }
    struct Damage {
        const char* Name;
        std::string Text;
        int Scheme;
        std::vector<std::pair<int, TColor>> Colours;
    };
    const Damage cases[] = {
        {"bad values",
         "[Scheme1]\n1=clNoSuchColour\n2=$ZZ\n3=\n4=clYellow\n5=12abc\n6=clRed junk\n",
         1,
         {{1, clLime}, {2, clBlue}, {3, clRed}, {4, clYellow}, {5, clMaroon}, {6, clOlive}}},
        {"missing section", "[Scheme2]\n1=clYellow\n", 1, {{1, clLime}, {-1, clWhite}}},
        {"other scheme", "[Scheme2]\n1=clYellow\n", 2, {{1, clYellow}, {2, clBlue}}},
        {"names in any case", "[scheme1]\n-1=CLNAVY\n", 1, {{-1, clNavy}}},
        {"first of two keys", "[Scheme1]\n1=clRed\n1=clNavy\n01=clYellow\n", 1, {{1, clRed}}},
        {"binary garbage", garbage, 1, {{0, clBlack}, {1, clLime}, {10, clAqua}}},
        {"garbage around a section", garbage + "\n[Scheme1]\n7=clNavy\n" + garbage, 1, {{7, clNavy}}},
        {"too large to be a scheme", "[Scheme1]\n1=clYellow\n" + std::string(70000, ';'), 1, {{1, clLime}}},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.Name);
        Temp.WriteFile("program/COMPASS.INI", d.Text);
        const TGraphColorScheme scheme = TGraphColorScheme::Load("COMPASS.INI", d.Scheme);
        for (auto [index, colour] : d.Colours) EXPECT_EQ(scheme.Color(index), colour) << index;
        // Nor does it stop a drawing of any type.
        Graph->SetColorScheme(d.Scheme);
        for (int type = gtBars; type <= gtHorizontal; ++type) {
            UseWeek(type);
            EXPECT_NO_THROW(Graph->DrawGraph()) << type;
        }
    }
}

TEST_F(GraphTest, DrawingTakesTheSchemeAsTheFileIsNow) {
    UseWeek(gtBars);
    Graph->DrawGraph();
    const int b = BaseY();
    EXPECT_EQ(PictureColor(215, b - 50), clLime);
    EXPECT_EQ(PictureColor(600, 340), clWhite);
    Temp.WriteFile("program/COMPASS.INI", "[Scheme3]\n1=clFuchsia\n-1=$00C0FFFF\n");
    Graph->SetColorScheme(3);
    Graph->DrawGraph();
    EXPECT_EQ(PictureColor(215, b - 50), clFuchsia);
    EXPECT_EQ(PictureColor(600, 340), static_cast<TColor>(0xC0FFFF));
    EXPECT_EQ(PictureColor(355, b - 30), clBlue);
}

// Every drawing looks whether the scheme file or its place changed, and reads it again
// only then.
TEST_F(GraphTest, TheSchemeIsReadAgainWhenTheFileOrItsPlaceChanges) {
    namespace fs = std::filesystem;
    UseWeek(gtBars);
    const int b = BaseY();
    const std::string program = "program/COMPASS.INI", config = "config/vantor/compass.ini";
    // Written an hour ago: long enough for any file system's times to tell a later change.
    const fs::file_time_type anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    auto settle = [&] {
        for (const std::string& path : {program, config, std::string("program"), std::string("config/vantor")})
            if (fs::exists(Temp.Posix(path))) fs::last_write_time(Temp.Posix(path), anHourAgo);
    };
    Temp.WriteFile(program, "[Scheme1]\n1=clPurple\n");
    settle();
    Graph->DrawGraph();
    EXPECT_EQ(PictureColor(215, b - 50), clPurple);

    // Nothing tells of a change (the same time and size): the colours read stay.
    Temp.WriteFile(program, "[Scheme1]\n1=clYellow\n");
    settle();
    Graph->DrawGraph();
    EXPECT_EQ(PictureColor(215, b - 50), clPurple);
    // A new time alone tells of it.
    fs::last_write_time(Temp.Posix(program), anHourAgo + std::chrono::minutes(30));
    Graph->DrawGraph();
    EXPECT_EQ(PictureColor(215, b - 50), clYellow);
    // An edit shows at the next drawing.
    Temp.WriteFile(program, "[Scheme1]\n1=clNavy\n");
    Graph->DrawGraph();
    EXPECT_EQ(PictureColor(215, b - 50), clNavy);

    // So does another place: the program folder's file gone, the configuration folder's.
    fs::remove(Temp.Posix(program));
    Temp.WriteFile(config, "[Scheme1]\n1=clMaroon\n[Scheme2]\n1=clOlive\n");
    Graph->DrawGraph();
    EXPECT_EQ(PictureColor(215, b - 50), clMaroon);
    // And another scheme of the same file.
    settle();
    Graph->DrawGraph();
    Graph->SetColorScheme(2);
    Graph->DrawGraph();
    EXPECT_EQ(PictureColor(215, b - 50), clOlive);
    // A file that comes first now, the one read as it was.
    settle();
    Graph->DrawGraph();
    Temp.WriteFile(program, "[Scheme2]\n1=clGreen\n");
    Graph->DrawGraph();
    EXPECT_EQ(PictureColor(215, b - 50), clGreen);
}

}  // namespace
