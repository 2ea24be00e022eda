// TPlotGraph: the colour scheme. The file is looked at at the start of each drawing, so
// an edit of it shows at the next drawing, and read again only when it or its place
// changed; nothing in it can end a drawing half done: every entry that cannot be used
// keeps its built-in colour.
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

// The scheme file: the first file called FileName in any case in the program folder, else
// in the configuration folder; "" when neither has one. Size gets its size.
std::string FindSchemeFile(const std::string& FileName, long long& Size) {
    for (const std::string& folder : {win::ProgramFolder(), win::ConfigurationFolder()}) {
        std::string path = FindIgnoringCase(folder, FileName, Size);
        if (!path.empty()) return path;
    }
    return std::string();
}

// The scheme of the file found; the built-in colours for none, or for a file too large
// to be a scheme.
TGraphColorScheme SchemeOf(const std::string& PosixPath, long long Size, int Number) {
    return !PosixPath.empty() && Size <= kGraphMaxSchemeFileSize ? TGraphColorScheme::LoadFile(PosixPath, Number)
                                                                : TGraphColorScheme();
}

// File systems keep times coarsely (FAT to 2 seconds, others to a clock tick): a change
// this soon after the one before may leave the time as it was, so a source with a time
// this recent is read again at the next drawing.
constexpr std::uint64_t kTimeResolution = 2 * 10'000'000ull;  // in 100-nanosecond intervals

std::uint64_t Intervals(const win::FILETIME& Time) {
    return (static_cast<std::uint64_t>(Time.dwHighDateTime) << 32) | Time.dwLowDateTime;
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
    long long size = 0;
    const std::string path = FindSchemeFile(FileName, size);
    return SchemeOf(path, size, Number);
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

// --- TGraphSchemeFile ----------------------------------------------------------------

bool TGraphSchemeFile::TEntryStamp::operator==(const TEntryStamp& Other) const {
    return Path == Other.Path && Found == Other.Found && LastWrite == Other.LastWrite && Size == Other.Size;
}

bool TGraphSchemeFile::TSource::operator==(const TSource& Other) const {
    return FileName == Other.FileName && Number == Other.Number && ProgramFolder == Other.ProgramFolder &&
           ConfigurationFolder == Other.ConfigurationFolder && File == Other.File;
}

TGraphSchemeFile::TEntryStamp TGraphSchemeFile::Stamp(const std::string& PosixPath) {
    TEntryStamp stamp;
    stamp.Path = PosixPath;
    if (PosixPath.empty()) return stamp;
    TSearchRec entry;
    if (FindFirst(win::ToWindowsPath(win::WithoutTrailingSlash(PosixPath)), faDirectory, entry) != 0) return stamp;
    FindClose(entry);
    stamp.Found = true;
    stamp.LastWrite = Intervals(entry.FindData.ftLastWriteTime);
    stamp.Size = entry.Size;
    return stamp;
}

void TGraphSchemeFile::Refresh(const std::string& FileName, int Number) {
    win::FILETIME now;
    win::GetSystemTimeAsFileTime(&now);
    TSource source;
    source.FileName = FileName;
    source.Number = Number;
    source.ProgramFolder = Stamp(win::ProgramFolder());
    source.ConfigurationFolder = Stamp(win::ConfigurationFolder());
    source.File = Stamp(m_source.File.Path);
    if (m_settled && source == m_source) return;
    // Stamped before it is read: a change while reading shows as a change next time.
    long long size = 0;
    source.File = Stamp(FindSchemeFile(FileName, size));
    m_scheme = SchemeOf(source.File.Path, size, Number);
    m_source = source;
    const std::uint64_t settledBefore = Intervals(now) - kTimeResolution;
    m_settled = true;
    for (const TEntryStamp* stamp : {&source.ProgramFolder, &source.ConfigurationFolder, &source.File})
        if (stamp->Found && stamp->LastWrite > settledBefore) m_settled = false;
}
