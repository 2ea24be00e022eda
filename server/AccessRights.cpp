#include "server/AccessRights.h"

#include "platform/PathRules.h"
#include "server/FieldUtils.h"
#include "ui/SysUtils.h"

bool RightPositions(TAccessKind Kind, TAccessMode Access, TRightPositions& Positions) {
    if (Kind == akDirectory) {
        switch (Access) {
        case amRead: Positions = {1, 4, 'r'}; return true;
        case amWrite: Positions = {2, 5, 'w'}; return true;
        case amExecute: return false;
        }
    }
    switch (Access) {
    case amRead: Positions = {7, 9, 'r'}; return true;
    case amWrite: Positions = {8, 10, 'w'}; return true;
    case amExecute: Positions = {3, 6, 'x'}; return true;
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

namespace {

// Whether RealPath (a real path already) lies in the real path of a folder of List.
bool InVirtualFolders(const std::string& List, const std::string& RealPath) {
    const int count = CountDelimitedFields(List, '|');
    for (int i = 1; i <= count; ++i) {
        const std::string folder = Trim(GetDelimitedField(i, List, '|'));
        if (!folder.empty() && win::PosixPathWithin(RealPath, win::RealPath(folder))) return true;
    }
    return false;
}

}  // namespace

bool IsInVirtualFolders(const std::string& List, const std::string& Path) {
    return InVirtualFolders(List, win::RealPath(Path));
}

bool DecideAccess(const std::string& Rights, bool HomeKnown, const std::string& Home,
                  const std::string& VirtualFolders, const std::string& Path, TAccessKind Kind, TAccessMode Access) {
    TRightPositions at;
    if (!RightPositions(Kind, Access, at)) return false;
    const bool other = HasRight(Rights, at.Other, at.Letter);
    const bool home = HasRight(Rights, at.Home, at.Letter);
    if (!other && !home) return false;
    const std::string real = win::RealPath(Path);
    if (other && InVirtualFolders(VirtualFolders, real)) return true;
    return home && HomeKnown && !Home.empty() && win::PosixPathWithin(real, win::RealPath(Home));
}
