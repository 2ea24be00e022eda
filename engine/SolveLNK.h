// Resolution of shell shortcuts (".lnk" files), for downloads, listings and changes of
// folder that follow them. Failures raise the class library's base Exception.
#pragma once

#include <functional>
#include <string>

// The path one shortcut file points to. A file that cannot be read or is no well
// formed shortcut raises "CO: Read error!". A shortcut without a file-system target
// gives an empty Target.
void ResolveShortcut(const std::string& LinkPath, std::string& Target);

// Path itself unless its extension is ".lnk" (any case); otherwise the first target
// down the chain of shortcuts that is not itself a shortcut (empty when a shortcut has
// no file-system target). A chain that comes back to a shortcut already followed raises
// "Shortcut loop at %s", and one longer than kMaxShortcutChain raises
// "Too many nested shortcuts at %s" (the shortcut where it stopped).
// Confine, when given, sees every non-empty target before it is followed or returned,
// and what it returns is taken in its place; it raises to refuse a target.
std::string ResolveShortcutChain(const std::string& Path,
                                 const std::function<std::string(const std::string&)>& Confine = nullptr);
