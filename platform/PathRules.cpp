/*
 * Spells, compares and resolves paths. The spelling helpers work on Windows-style text with either
 * separator, drive letters and UNC prefixes. The comparisons are purely textual, after separators
 * are collapsed and dot steps removed. The real-path helpers convert to POSIX with ToPosixPath,
 * walk the file system one step at a time following links, and compare the results at step
 * boundaries.
 */
#include "platform/PathRules.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <deque>
#include <vector>

#include "platform/Paths.h"
#include "platform/PlatformLimits.h"

namespace win {

namespace {

char UpperCased(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The steps of a POSIX path, empty ones and "." left out.
std::deque<std::string> StepsOf(const std::string& path) {
    std::deque<std::string> steps;
    std::size_t start = 0;
    // Example: "/a//./b/" gives a, b. The loop runs once past the last separator, so the final
    // step is kept.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string step = path.substr(start, end - start);
        if (!step.empty() && step != ".") steps.push_back(std::move(step));
        start = end + 1;
    }
    return steps;
}

// The text of the link at path; false when it cannot be read.
bool ReadLinkText(const std::string& path, std::string& text) {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
    // A link text that fills the whole buffer may be cut short, so it counts as unreadable, as an
    // empty one does.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return false;
    text.assign(buffer, static_cast<std::size_t>(length));
    return true;
}

}  // namespace

// --- Spelling ----------------------------------------------------------------------------

bool IsPathSeparator(char c) {
    return c == '\\' || c == '/';
}

bool HasDriveLetter(const std::string& Path) {
    return Path.size() >= 2 && Path[1] == ':' && std::isalpha(static_cast<unsigned char>(Path[0]));
}

bool IsUncPath(const std::string& Path) {
    return Path.size() >= 2 && IsPathSeparator(Path[0]) && IsPathSeparator(Path[1]);
}

std::string ExtractFileDrive(const std::string& Path) {
    // "C:x" gives "C:".
    if (HasDriveLetter(Path)) return Path.substr(0, 2);
    if (!IsUncPath(Path)) return std::string();
    const auto separatorFrom = [&Path](std::size_t from) {
        for (std::size_t i = from; i < Path.size(); ++i)
            if (IsPathSeparator(Path[i])) return i;
        return std::string::npos;
    };
    // Example: "\\server\share\dir" gives "\\server\share"; "\\server" and "\\server\share" give
    // the whole path.
    const std::size_t server = separatorFrom(2);
    if (server == std::string::npos) return Path;
    const std::size_t share = separatorFrom(server + 1);
    return share == std::string::npos ? Path : Path.substr(0, share);
}

std::string BackSlashes(std::string Path) {
    for (char& c : Path)
        if (c == '/') c = '\\';
    return Path;
}

std::string ForwardSlashes(std::string Path) {
    for (char& c : Path)
        if (c == '\\') c = '/';
    return Path;
}

std::string WithOneSeparatorKind(const std::string& Path) {
    std::string result;
    result.reserve(Path.size());
    for (char c : Path) {
        if (!IsPathSeparator(c)) result += c;
        else if (result.empty() || result.back() != '\\') result += '\\';
    }
    return result;
}

std::string WithoutTrailingSeparators(std::string Path) {
    // Roots are kept: "C:\dir\\" gives "C:\dir", while "C:\" and "\" stay as they are.
    while (Path.size() > 1 && IsPathSeparator(Path.back()) && !(Path.size() == 3 && HasDriveLetter(Path)))
        Path.pop_back();
    return Path;
}

std::string WithoutDotSteps(const std::string& Path) {
    // Each step with the separator in front of it, so the path keeps its own separators.
    struct Step {
        char separator;
        std::string name;
    };
    const std::size_t start = HasDriveLetter(Path) ? 2 : 0;
    std::vector<Step> pieces{{0, std::string()}};
    for (std::size_t i = start; i < Path.size(); ++i) {
        if (IsPathSeparator(Path[i])) pieces.push_back({Path[i], std::string()});
        else pieces.back().name += Path[i];
    }
    bool changed = false;
    for (const Step& piece : pieces) changed = changed || piece.name == "." || piece.name == "..";
    // A path with no dot step comes back unchanged, separators and all.
    if (!changed) return Path;

    // The first piece is empty for a path from the root; its separator comes with the next.
    const char leading = pieces.size() > 1 && pieces[0].name.empty() ? pieces[1].separator : 0;
    std::vector<Step> kept;
    for (const Step& piece : pieces) {
        if (piece.name == "..") {
            // A ".." with nothing left to remove is dropped: "\..\a" gives "\a", and "..\x" gives
            // "x".
            if (!kept.empty()) kept.pop_back();
        } else if (!piece.name.empty() && piece.name != ".") {
            kept.push_back(piece);
        }
    }
    const Step& last = pieces.back();
    // A path ending in a separator or a dot step names a folder and keeps a trailing separator:
    // "a\b\.." gives "a\".
    const bool folder = last.name.empty() || last.name == "." || last.name == "..";
    std::string result = Path.substr(0, start);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const char separator = i == 0 ? leading : kept[i].separator;
        if (separator) result += separator;
        result += kept[i].name;
    }
    // A rooted path with every step removed leaves the root: "\a\.." gives "\".
    if (kept.empty() && leading) result += leading;
    else if (folder && !kept.empty()) result += last.separator ? last.separator : '\\';
    return result;
}

// --- Comparison --------------------------------------------------------------------------

bool PathBelow(const std::string& Path, const std::string& Folder, std::string& Rest) {
    std::string folder = WithOneSeparatorKind(Folder);
    if (folder.empty()) return false;
    // A root ("\", "C:\") keeps nothing but its drive: every path from it continues it.
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    const std::string path = WithOneSeparatorKind(Path);
    if (path.size() < folder.size()) return false;
    const bool driveLetter = HasDriveLetter(folder);
    for (std::size_t i = 0; i < folder.size(); ++i) {
        // Only the drive letter is compared without regard to case; the rest must match exactly.
        const bool same = i == 0 && driveLetter ? UpperCased(path[i]) == UpperCased(folder[i]) : path[i] == folder[i];
        if (!same) return false;
    }
    // The match must end at a step boundary: "C:\data2" is not below "C:\data".
    if (path.size() > folder.size() && path[folder.size()] != '\\') return false;
    // An empty folder here came from a root of separators only, which holds every path that starts
    // with a separator.
    if (folder.empty() && (path.empty() || path[0] != '\\')) return false;
    // Rest starts with the separator, or is empty when the path is the folder itself: "c:/Data/x"
    // below "C:\Data\" leaves "\x".
    Rest = path.substr(folder.size());
    return true;
}

bool PathWithin(const std::string& Path, const std::string& Folder) {
    std::string rest;
    // Textual only: neither links nor the file system are consulted.
    return PathBelow(WithoutDotSteps(Path), WithoutDotSteps(Folder), rest);
}

bool SameFolder(const std::string& A, const std::string& B) {
    // True when both name the same folder up to separators, trailing separators, dot steps and
    // drive-letter case.
    return PathWithin(A, B) && PathWithin(B, A);
}

// --- Real paths --------------------------------------------------------------------------

namespace {

// The walk the kernel makes, one step at a time from the root: a link's text takes its
// place among the steps still to come (from the root again when it is absolute), and
// ".." goes up from where the walk really is, not from where the text says.
std::string WalkedRealPath(const std::string& Path) {
    const std::string posix = ToPosixPath(Path);
    // Only a path that is absolute after conversion can be walked; anything else gives "".
    if (posix.empty() || posix[0] != '/') return std::string();
    std::deque<std::string> steps = StepsOf(posix);
    std::string reached;  // "" is the root
    bool missing = false;
    int links = 0;
    while (!steps.empty()) {
        const std::string step = std::move(steps.front());
        steps.pop_front();
        if (step == "..") {
            // At the root, ".." stays at the root; from "/a/b" it goes to "/a".
            reached.erase(reached.empty() ? 0 : reached.rfind('/'));
            continue;
        }
        const std::string next = reached + "/" + step;
        struct stat status;
        // Once a step is missing, later steps are appended as text without lstat, so a path to
        // something not yet made still resolves.
        if (missing || ::lstat(next.c_str(), &status) != 0) {
            missing = true;
            reached = next;
            continue;
        }
        if (!S_ISLNK(status.st_mode)) {
            reached = next;
            continue;
        }
        std::string text;
        // Following more than kMaxLinksFollowed links, as a loop of links would, gives "".
        if (++links > kMaxLinksFollowed || !ReadLinkText(next, text)) return std::string();
        std::deque<std::string> target = StepsOf(text);
        steps.insert(steps.begin(), target.begin(), target.end());
        // Relative link text continues from the folder holding the link, which is still what
        // reached holds.
        if (text[0] == '/') reached.clear();
    }
    return reached.empty() ? std::string("/") : reached;
}

}  // namespace

std::string RealPath(const std::string& Path) {
    return WalkedRealPath(Path);
}

bool PosixPathWithin(const std::string& Path, const std::string& Folder) {
    if (Folder.empty() || Path.empty()) return false;
    if (Folder == "/") return Path[0] == '/';
    // "/a/bc" is not within "/a/b", and "/" holds every absolute path.
    return Path.compare(0, Folder.size(), Folder) == 0 && (Path.size() == Folder.size() || Path[Folder.size()] == '/');
}

bool RealPathWithin(const std::string& Path, const std::string& Folder) {
    // A path that cannot be resolved gives "", and so lies within nothing.
    return !Folder.empty() && PosixPathWithin(RealPath(Path), RealPath(Folder));
}

}  // namespace win
