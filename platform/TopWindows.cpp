/*
 * Keeps a per-user folder with one entry per published window, named "<pid>-<window>" and holding
 * the class name and title on two lines. Publishing writes a ".new" file and renames it over the
 * entry, and withdrawing unlinks the entry. Finding scans every entry, deletes those whose process
 * no longer runs, and compares both lines exactly.
 */
#include "platform/TopWindows.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/RuntimeFolder.h"

namespace win {

namespace {

// Window 7 of process 4321 gives "4321-7"; the name never holds a '.', which lets the scan skip
// ".new" files.
std::string EntryName(HWND window) {
    return std::to_string(getpid()) + "-" + std::to_string(static_cast<unsigned long long>(window));
}

bool ProcessAlive(pid_t pid) {
    // Signal 0 only probes; EPERM means the process exists under another user, so it counts as
    // alive.
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

}  // namespace

std::string TopWindowsFolder() {
    return UserRuntimeFolder("vantor-windows");
}

bool PublishTopLevelWindow(HWND window, const std::string& className, const std::string& title) {
    const std::string folder = TopWindowsFolder();
    if (folder.empty()) return false;
    const std::string path = folder + "/" + EntryName(window);
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << className << '\n' << title << '\n';
        if (!out.flush()) return false;
    }
    // Renamed into place, so a reader never sees half an entry.
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

void WithdrawTopLevelWindow(HWND window) {
    const std::string folder = TopWindowsFolder();
    if (!folder.empty()) unlink((folder + "/" + EntryName(window)).c_str());
}

bool FindTopLevelWindow(const std::string& className, const std::string& title) {
    const std::string folder = TopWindowsFolder();
    if (folder.empty()) return false;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        const std::size_t dash = name.find('-');
        // Skips hidden names, names without a dash, and temporaries not yet renamed into place.
        if (name[0] == '.' || dash == std::string::npos || name.find('.') != std::string::npos) continue;
        const std::string path = folder + "/" + name;
        // A pid part that is not a number reads as 0, so such an entry is deleted too.
        if (!ProcessAlive(static_cast<pid_t>(std::atol(name.substr(0, dash).c_str())))) {
            unlink(path.c_str());  // left behind by a process that ended without withdrawing
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        std::string entryClass, entryTitle;
        if (std::getline(in, entryClass) && std::getline(in, entryTitle) && entryClass == className &&
            entryTitle == title) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

}  // namespace win
