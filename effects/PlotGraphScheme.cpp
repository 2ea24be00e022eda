// TPlotGraph: the colour scheme. The file is read once at the start of each drawing, so
// an edit of it shows at the next drawing, and nothing in it can end a drawing half
// done: every entry that cannot be used keeps its built-in colour.
#include <charconv>

#include "effects/PlotGraph.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/ProgramFolder.h"
#include "ui/FileUtils.h"
#include "ui/SysUtils.h"

namespace {

// The POSIX path of the entry of Folder called FileName in any case, or "" when there is
// none. Size gets the entry's size.
std::string FindIgnoringCase(const std::string& Folder, const std::string& FileName, long long& Size) {
    if (Folder.empty()) return std::string();
    const std::string wanted = win::AnsiUpperCase(FileName);
    TSearchRec entry;
    for (int result = FindFirst(IncludeTrailingBackslash(win::ToWindowsPath(Folder)) + "*", 0, entry); result == 0;
         result = FindNext(entry)) {
        if (win::AnsiUpperCase(entry.Name) == wanted) {
            Size = entry.Size;
            return win::WithoutTrailingSlash(Folder) + "/" + entry.Name;
        }
    }
    return std::string();
}

// A key that is the decimal text of an index, as the lookup by index writes it.
bool KeyIndex(const std::string& Key, int& Index) {
    const char* end = Key.data() + Key.size();
    auto [last, error] = std::from_chars(Key.data(), end, Index);
    return error == std::errc() && last == end && IntToStr(Index) == Key;
}

}  // namespace

std::string DefaultSchemeColorName(int Index) {
    switch (Index) {
    case ciValueBox:
    case ciBackground: return "clWhite";
    case ciFrame: return "clBlack";
    case 1: return "clLime";
    case 2: return "clBlue";
    case 3: return "clRed";
    case 4: return "clGreen";
    case 5: return "clMaroon";
    case 6: return "clOlive";
    case 7: return "clSilver";
    case 8: return "clTeal";
    case 9: return "clBlack";
    case 10: return "clAqua";
    default: return Index > 10 ? "$00888888" : "clBlack";
    }
}

TGraphColorScheme TGraphColorScheme::Load(const std::string& FileName, int Number) {
    for (const std::string& folder : {win::ProgramFolder(), win::ConfigurationFolder()}) {
        long long size = 0;
        std::string path = FindIgnoringCase(folder, FileName, size);
        if (path.empty()) continue;
        return size <= kGraphMaxSchemeFileSize ? LoadFile(path, Number) : TGraphColorScheme();
    }
    return TGraphColorScheme();
}

TGraphColorScheme TGraphColorScheme::LoadFile(const std::string& PosixPath, int Number) {
    TGraphColorScheme scheme;
    const win::IniDocument file(PosixPath);
    const std::string section = "Scheme" + IntToStr(Number);
    for (const std::string& key : file.Keys(section)) {
        int index = 0;
        std::string value;
        if (!KeyIndex(key, index) || scheme.m_colors.count(index) || !file.Find(section, key, &value)) continue;
        try {
            scheme.m_colors[index] = StringToColor(value);
        } catch (const EConvertError&) {
            // Not a colour: the index keeps its built-in one.
        }
    }
    return scheme;
}

TColor TGraphColorScheme::Color(int Index) const {
    auto found = m_colors.find(Index);
    return found != m_colors.end() ? found->second : StringToColor(DefaultSchemeColorName(Index));
}
