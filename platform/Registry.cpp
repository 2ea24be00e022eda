/*
 * Keeps registry values in one INI file per root key, in the configuration folder. Each key path
 * becomes a section and each value becomes an entry in it. Every call reads the file afresh, and a
 * call that changes something saves it. Sections are matched to key paths without regard to case.
 */
#include "platform/Registry.h"

#include <algorithm>

#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"

namespace win {

namespace {

// Only these four roots have a file; any other root makes every call fail or return nothing.
const char* RootName(HKEY root) {
    switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    default: return nullptr;
    }
}

// "\Software\\Vantor\" -> "Software\Vantor": the form the file's sections keep.
std::string Normalized(const std::string& key) {
    std::string result;
    for (char c : key) {
        if (c == '/') c = '\\';
        if (c == '\\' && (result.empty() || result.back() == '\\')) continue;
        result += c;
    }
    if (!result.empty() && result.back() == '\\') result.pop_back();
    return result;
}

// Whether section is a key somewhere below key.
bool IsBelow(const std::string& section, const std::string& key) {
    // The '\' after the key keeps "Software\VantorX" from counting as below "Software\Vantor".
    const std::string prefix = AnsiUpperCase(key) + "\\";
    const std::string upper = AnsiUpperCase(section);
    // The size test leaves out the key itself, so only keys strictly below it match.
    return upper.size() > prefix.size() && upper.compare(0, prefix.size(), prefix) == 0;
}

// Whether section is key itself or a key below it.
bool IsWithin(const std::string& section, const std::string& key) {
    return AnsiUpperCase(section) == AnsiUpperCase(key) || IsBelow(section, key);
}

}  // namespace

std::string RegistryFile(HKEY root) {
    const char* name = RootName(root);
    // For example, HKEY_CURRENT_USER is kept in "HKEY_CURRENT_USER.reg" in the configuration
    // folder.
    return name ? ConfigurationFolder() + "/" + name + ".reg" : std::string();
}

bool RegQueryString(HKEY root, const std::string& key, const std::string& name, std::string& value) {
    const std::string file = RegistryFile(root);
    return !file.empty() && IniDocument(file).Find(Normalized(key), name, &value);
}

bool RegSetString(HKEY root, const std::string& key, const std::string& name, const std::string& value) {
    const std::string file = RegistryFile(root);
    const std::string path = Normalized(key);
    // A value cannot be set on the root itself (empty key). The folder is made first so that Save
    // has somewhere to write.
    if (file.empty() || path.empty() || !MakeConfigurationFolder()) return false;
    IniDocument document(file);
    return document.Set(path, name, value) && document.Save();
}

bool RegDeleteValue(HKEY root, const std::string& key, const std::string& name) {
    const std::string file = RegistryFile(root);
    if (file.empty()) return false;
    IniDocument document(file);
    // A value that was not there counts as success and nothing is written; false comes only from
    // an unknown root or a failed save.
    return !document.DeleteKey(Normalized(key), name) || document.Save();
}

bool RegDeleteTree(HKEY root, const std::string& key) {
    const std::string file = RegistryFile(root);
    const std::string path = Normalized(key);
    if (file.empty() || path.empty()) return false;
    IniDocument document(file);
    bool changed = false;
    for (const std::string& section : document.SectionNames())
        if (IsWithin(section, path)) changed = document.DeleteSection(section) || changed;
    // The file is written only when some section went.
    return !changed || document.Save();
}

bool RegKeyExists(HKEY root, const std::string& key) {
    const std::string file = RegistryFile(root);
    const std::string path = Normalized(key);
    if (file.empty()) return false;
    for (const std::string& section : IniDocument(file).SectionNames())
        if (path.empty() || IsWithin(section, path)) return true;
    return false;
}

std::vector<std::string> RegValueNames(HKEY root, const std::string& key) {
    const std::string file = RegistryFile(root);
    if (file.empty()) return {};
    return IniDocument(file).Keys(Normalized(key));
}

std::vector<std::string> RegSubKeyNames(HKEY root, const std::string& key) {
    const std::string file = RegistryFile(root);
    const std::string path = Normalized(key);
    std::vector<std::string> names;
    if (file.empty()) return names;
    // Cuts the key and its '\' from the front of each section below it.
    const std::size_t skip = path.empty() ? 0 : path.size() + 1;
    for (const std::string& section : IniDocument(file).SectionNames()) {
        if (!path.empty() && !IsBelow(section, path)) continue;
        const std::string rest = section.substr(skip);
        // Only the first step after the key is a subkey. Under "Software", the sections
        // "Software\Vantor\Ftp" and "software\vantor" both give "Vantor", listed once in its first
        // spelling.
        const std::string name = rest.substr(0, rest.find('\\'));
        const bool known = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
            return AnsiUpperCase(n) == AnsiUpperCase(name);
        });
        if (!name.empty() && !known) names.push_back(name);
    }
    return names;
}

}  // namespace win
