#include "server/AccessRights.h"

#include <cctype>
#include <vector>

#include "server/FieldUtils.h"
#include "ui/SysUtils.h"

namespace {

// The file names of these disks differ by case; only the drive letter does not.
constexpr bool kFileNamesIgnoreCase = false;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDrive(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

// Whether text begins with prefix, as file names compare here.
bool StartsWithName(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i], b = prefix[i];
        const bool driveLetter = i == 0 && HasDrive(prefix);
        if (kFileNamesIgnoreCase || driveLetter) {
            a = static_cast<char>(std::toupper(static_cast<unsigned char>(a)));
            b = static_cast<char>(std::toupper(static_cast<unsigned char>(b)));
        }
        if (a != b) return false;
    }
    return true;
}

std::string WithoutTrailingSeparators(std::string folder) {
    while (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
    return folder;
}

}  // namespace

bool RightPositions(TAccessKind Kind, TAccessMode Access, TRightPositions& Positions) {
    if (Kind == akDirectory) {
        switch (Access) {
        case amRead: Positions = {1, 4, 'r', 1}; return true;
        case amWrite: Positions = {2, 5, 'w', 2}; return true;
        case amExecute: return false;
        }
    }
    switch (Access) {
    case amRead: Positions = {7, 9, 'r', 4}; return true;
    case amWrite: Positions = {8, 10, 'w', 5}; return true;
    case amExecute: Positions = {3, 6, 'x', 3}; return true;
    }
    return false;
}

bool HasRight(const std::string& Rights, int Position, char Letter) {
    return Position >= 1 && static_cast<std::size_t>(Position) <= Rights.size() &&
           Rights[static_cast<std::size_t>(Position) - 1] == Letter;
}

std::string RightsText(const std::string& Letters, const std::function<bool(int Position)>& Granted) {
    std::string rights(Letters.size(), '-');
    for (std::size_t i = 0; i < Letters.size(); ++i)
        if (Granted(static_cast<int>(i) + 1)) rights[i] = Letters[i];
    return rights;
}

std::string WithoutDotSegments(const std::string& Path) {
    // Each step with the separator in front of it, so the path keeps its own separators.
    struct Step {
        char separator;
        std::string name;
    };
    const std::size_t start = HasDrive(Path) ? 2 : 0;
    std::vector<Step> pieces{{0, std::string()}};
    for (std::size_t i = start; i < Path.size(); ++i) {
        if (IsSeparator(Path[i])) pieces.push_back({Path[i], std::string()});
        else pieces.back().name += Path[i];
    }
    bool changed = false;
    for (const Step& piece : pieces) changed = changed || piece.name == "." || piece.name == "..";
    if (!changed) return Path;

    // The first piece is empty for a path from the root; its separator comes with the next.
    const char leading = pieces.size() > 1 && pieces[0].name.empty() ? pieces[1].separator : 0;
    std::vector<Step> kept;
    for (const Step& piece : pieces) {
        if (piece.name == "..") {
            if (!kept.empty()) kept.pop_back();
        } else if (!piece.name.empty() && piece.name != ".") {
            kept.push_back(piece);
        }
    }
    // A path that ended in a separator, "." or ".." names a folder and keeps ending in one.
    const Step& last = pieces.back();
    const bool folder = last.name.empty() || last.name == "." || last.name == "..";
    std::string result = Path.substr(0, start);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const char separator = i == 0 ? leading : kept[i].separator;
        if (separator) result += separator;
        result += kept[i].name;
    }
    if (kept.empty() && leading) result += leading;
    else if (folder && !kept.empty()) result += last.separator ? last.separator : '\\';
    return result;
}

std::string WithOneSeparatorKind(const std::string& Path) {
    // The account files store folders with '\', while SITE paths carry '/' and a doubled
    // separator after the current folder.
    std::string result;
    result.reserve(Path.size());
    for (char c : Path) {
        if (!IsSeparator(c)) result += c;
        else if (result.empty() || result.back() != '\\') result += '\\';
    }
    return result;
}

bool PathWithin(const std::string& Path, const std::string& Folder) {
    const std::string folder = WithoutTrailingSeparators(WithOneSeparatorKind(WithoutDotSegments(Folder)));
    if (folder.empty()) return false;
    const std::string path = WithOneSeparatorKind(WithoutDotSegments(Path));
    if (!StartsWithName(path, folder)) return false;
    return path.size() == folder.size() || IsSeparator(path[folder.size()]);
}

bool SameFolder(const std::string& A, const std::string& B) {
    const std::string a = WithoutTrailingSeparators(WithOneSeparatorKind(A));
    const std::string b = WithoutTrailingSeparators(WithOneSeparatorKind(B));
    return a.size() == b.size() && StartsWithName(a, b);
}

bool IsInVirtualFolders(const std::string& List, const std::string& Path) {
    const int count = CountDelimitedFields(List, '|');
    for (int i = 1; i <= count; ++i) {
        const std::string folder = Trim(GetDelimitedField(i, List, '|'));
        if (!folder.empty() && PathWithin(Path, folder)) return true;
    }
    return false;
}

bool VirtualFolderGrants(const std::string& List, const std::string& FolderRights, const std::string& Path,
                         TAccessKind Kind, TAccessMode Access) {
    TRightPositions at;
    if (!RightPositions(Kind, Access, at)) return false;
    const int count = CountDelimitedFields(List, '|');
    for (int i = 1; i <= count; ++i) {
        const std::string folder = Trim(GetDelimitedField(i, List, '|'));
        const std::string rights = Trim(GetDelimitedField(i, FolderRights, '|'));
        if (!folder.empty() && PathWithin(Path, folder) && HasRight(rights, at.Folder, at.Letter)) return true;
    }
    return false;
}

bool DecideAccess(const std::string& Rights, bool HomeKnown, const std::string& Home,
                  const std::string& VirtualFolders, const std::string& VirtualFolderRights,
                  const std::string& Path, TAccessKind Kind, TAccessMode Access) {
    TRightPositions at;
    if (!RightPositions(Kind, Access, at)) return false;
    const bool other = HasRight(Rights, at.Other, at.Letter);
    const bool home = HasRight(Rights, at.Home, at.Letter);
    if (!other && !home) return false;
    if (other && VirtualFolderGrants(VirtualFolders, VirtualFolderRights, Path, Kind, Access)) return true;
    if (!HomeKnown || !PathWithin(Path, Home)) return false;
    return home;
}
