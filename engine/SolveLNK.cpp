#include "engine/SolveLNK.h"

#include <set>

#include "engine/FtpLimits.h"
#include "platform/ShellLink.h"
#include "ui/FileUtils.h"
#include "ui/SysUtils.h"

namespace {

bool IsShortcutName(const std::string& path) {
    return UpperCase(ExtractFileExt(path)) == ".LNK";
}

}  // namespace

// The shell's link object needs no creation or interface query here: the reader is our
// own, so of the three failures only the read error can happen.
void ResolveShortcut(const std::string& LinkPath, std::string& Target) {
    win::ShellLink link;
    if (!link.Load(LinkPath)) throw Exception("CO: Read error!");
    Target = link.Path();
}

// Two shortcuts that point at each other would be followed for ever, and a long chain
// costs one file read per step in every listing line, so the chain is bounded. Reaching
// the bound raises rather than returning the last shortcut: a download would otherwise
// send the shortcut file itself and a listing show it as the target.
std::string ResolveShortcutChain(const std::string& Path,
                                 const std::function<std::string(const std::string&)>& Confine) {
    std::string current = Path;
    std::set<std::string> followed;
    while (IsShortcutName(current)) {
        if (!followed.insert(current).second) throw Exception(Format("Shortcut loop at %s", current.c_str()));
        if (static_cast<int>(followed.size()) > kMaxShortcutChain)
            throw Exception(Format("Too many nested shortcuts at %s", current.c_str()));
        std::string target;
        ResolveShortcut(current, target);
        current = Confine && !target.empty() ? Confine(target) : target;
    }
    return current;
}
