/*
 * Maps drive-letter paths to POSIX paths and back through a table of 26 drive roots, one per
 * letter from A to Z. ToPosixPath resolves the path's dot steps within its drive before it puts
 * the drive's root in front. ToWindowsPath picks the drive whose root holds the path most closely.
 * SetDriveRoot changes the table that both directions read.
 */
#include "platform/Paths.h"

#include <array>
#include <cctype>

#include "platform/PathRules.h"

namespace win {

namespace {

// Index 0 is A:. Only C: has a root ("/") until SetDriveRoot is called; an empty entry is a drive
// that does not exist.
std::array<std::string, 26>& DriveRoots() {
    static std::array<std::string, 26> roots = [] {
        std::array<std::string, 26> r;
        r['C' - 'A'] = "/";
        return r;
    }();
    return roots;
}

// Lower-case letters count as their capitals; any other character gives -1, which SetDriveRoot
// ignores and for which DriveRoot returns "".
int DriveIndex(char drive) {
    int upper = std::toupper(static_cast<unsigned char>(drive));
    return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

// Resolves "." and ".." in an absolute path as the drive sees them: ".." stops at the
// drive's root, so no path on a drive leads outside the folder the drive stands for.
std::string WithinDrive(const std::string& path) {
    return ForwardSlashes(WithOneSeparatorKind(WithoutDotSteps(path)));
}

}  // namespace

std::string WithoutTrailingSlash(std::string posixPath) {
    while (posixPath.size() > 1 && posixPath.back() == '/') posixPath.pop_back();
    return posixPath;
}

void SetDriveRoot(char drive, const std::string& posixRoot) {
    int index = DriveIndex(drive);
    if (index >= 0) DriveRoots()[static_cast<std::size_t>(index)] = WithoutTrailingSlash(posixRoot);
}

std::string DriveRoot(char drive) {
    int index = DriveIndex(drive);
    return index >= 0 ? DriveRoots()[static_cast<std::size_t>(index)] : std::string();
}

std::string ToPosixPath(const std::string& windowsPath) {
    std::string path = windowsPath;
    char drive = 'C';
    if (HasDriveLetter(path)) {
        drive = path[0];
        path = path.substr(2);
        // A drive-relative path is taken from the drive's root: "C:a" becomes "\a", and "C:" alone
        // becomes "\".
        if (path.empty() || (path[0] != '\\' && path[0] != '/')) path = "\\" + path;
    } else if (path.empty() || (path[0] != '\\' && path[0] != '/')) {
        return ForwardSlashes(path);
    }
    std::string root = DriveRoot(drive);
    if (root.empty()) return std::string();
    path = WithinDrive(path);
    // The resolved path always starts with '/', so a root "/srv" and "C:\ftp\a" give "/srv/ftp/a".
    return root == "/" ? path : root + path;
}

std::string ToWindowsPath(const std::string& posixPath) {
    if (posixPath.empty() || posixPath[0] != '/') return BackSlashes(posixPath);
    int best = -1;
    std::size_t bestLength = 0;
    for (int i = 0; i < 26; ++i) {
        const std::string& root = DriveRoots()[static_cast<std::size_t>(i)];
        if (root.empty()) continue;
        // The longest holding root wins: with C: at "/" and D: at "/srv", "/srv/x" goes to D:.
        if (PosixPathWithin(posixPath, root) && (best < 0 || root.size() > bestLength)) {
            best = i;
            bestLength = root.size();
        }
    }
    if (best < 0) return posixPath;
    // For the root "/" the whole path is kept, since cutting one character would drop its leading
    // '/'.
    std::string rest = DriveRoots()[static_cast<std::size_t>(best)] == "/" ? posixPath
                                                                           : posixPath.substr(bestLength);
    // A path that is the root itself ("/srv" for D:) gives "D:\".
    if (rest.empty()) rest = "/";
    return std::string(1, static_cast<char>('A' + best)) + ":" + BackSlashes(rest);
}

}  // namespace win
