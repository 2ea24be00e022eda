/*
 * Turns a kind and an access into positions of a rights string and decides by one character:
 * reading a file needs 'r' at position 7 in the home folder and at 9 elsewhere, so "------r-r-"
 * grants both.
 */
#include "server/AccessRights.h"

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
    // Reached only for a value outside TAccessMode.
    return false;
}

bool HasRight(const std::string& Rights, int Position, char Letter) {
    return Position >= 1 && static_cast<std::size_t>(Position) <= Rights.size() &&
           Rights[static_cast<std::size_t>(Position) - 1] == Letter;
}

std::string RightsText(const std::string& Letters, const std::function<bool(int Position)>& Granted) {
    // Letters "rwx" with positions 1 and 3 granted give "r-x".
    std::string rights(Letters.size(), '-');
    for (std::size_t i = 0; i < Letters.size(); ++i)
        if (Granted(static_cast<int>(i) + 1)) rights[i] = Letters[i];
    return rights;
}

bool DecideAccess(const std::string& Rights, bool HomeKnown, TRightsPlace Where, TAccessKind Kind,
                  TAccessMode Access) {
    TRightPositions at;
    if (!RightPositions(Kind, Access, at)) return false;
    switch (Where) {
    case rpHome: return HomeKnown && HasRight(Rights, at.Home, at.Letter);
    case rpOther: return HasRight(Rights, at.Other, at.Letter);
    // rpNone grants nothing, whatever the rights.
    case rpNone: break;
    }
    return false;
}
