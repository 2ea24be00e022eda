/*
 * Finds which of a client's account folders holds a path, going by the text alone, and which path
 * lies beneath that folder. The deepest folder that holds the path wins. LeadsOut then checks that
 * result against the disk as it is now.
 */
#include "engine/ClientPaths.h"

#include "engine/FtpSrvC.h"
#include "platform/FileSystem.h"
#include "platform/PathRules.h"
#include "ui/SysUtils.h"

namespace {

// Takes Folder as Path's account folder when Path lies in it and it is deeper than the one
// found so far: a granted folder inside the home is its own folder, with its own rights.
void TakeDeeper(const std::string& Path, const std::string& Folder, const win::FolderRef& Handle,
                TAccountFolder Kind, std::size_t& Depth, TClientPath& Located) {
    std::string rest;
    if (!win::PathBelow(Path, Folder, rest)) return;
    // Depth is the length of the folder's part of Path. For "C:\ftp\pub\a.txt" under "C:\ftp",
    // rest is "\pub\a.txt" and depth is 6. Under a granted "C:\ftp\pub" depth is 10, so that
    // folder wins and Relative becomes "a.txt".
    const std::size_t depth = Path.size() - rest.size();
    // On equal depth the folder offered first keeps the path: the home before the granted folders,
    // and these in their order.
    if (Located.Kind != TAccountFolder::None && depth <= Depth) return;
    Depth = depth;
    Located.Kind = Handle ? Kind : TAccountFolder::None;
    Located.Folder = Handle;
    Located.Relative = rest.empty() ? rest : rest.substr(1);
}

}  // namespace

TClientPath LocateClientPath(const TFtpCtrlSocket* Client, const std::string& Path) {
    TClientPath located;
    located.Path = win::WithOneSeparatorKind(win::WithoutDotSteps(Path));
    std::size_t depth = 0;
    TakeDeeper(located.Path, Client->HomeFolder(), Client->HomeHandle(), TAccountFolder::Home, depth, located);
    const std::vector<TGrantedFolder>& granted = Client->GrantedFolders();
    for (std::size_t i = 0; i < granted.size(); ++i)
        TakeDeeper(located.Path, granted[i].Folder, Client->GrantedHandle(i), TAccountFolder::Granted, depth, located);
    if (located.Kind == TAccountFolder::None) {
        located.Folder.reset();
        located.Relative.clear();
    }
    return located;
}

TClientPath AccountPathOf(const TFtpCtrlSocket* Client, const std::string& Path) {
    TClientPath located = LocateClientPath(Client, Path);
    if (located.Kind == TAccountFolder::None) throw Exception("Cannot accept path outside home folder");
    return located;
}

// Only a refusal for access counts as leading out. Any other failure of the check, such as a
// missing entry, is left for the command to meet.
bool LeadsOut(const TClientPath& Located) {
    return Located.Folder && !win::IsEntryBeneath(*Located.Folder, Located.Relative) &&
           win::GetLastError() == win::ERROR_ACCESS_DENIED;
}

TClientPath ClientPathOf(TFtpCtrlSocket* Client, const std::string& Argument) {
    return AccountPathOf(Client, ClientFullPath(Client, Argument));
}
