// The registry: a tree of keys ("Software\Vantor\TFtpServerForm") holding named string
// values, kept in one file per root key in the configuration folder
// (ConfigurationFolder()/HKEY_CURRENT_USER.reg, ...). The file is an INI file whose
// sections are the full key paths; key and value names match without regard to case, as
// in the registry. Every change rewrites the root's file atomically (a new file takes
// the old one's place), so an interrupted write never loses the values written before.
// Numbers are kept as their decimal text. Only the loop's thread uses it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace win {

using HKEY = std::uintptr_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;

// The POSIX path of root's file; empty for a root that does not exist.
std::string RegistryFile(HKEY root);

// False when the value is absent (value unchanged).
bool RegQueryString(HKEY root, const std::string& key, const std::string& name, std::string& value);
// Creates the key (and the configuration folder) as needed; false when the file cannot
// be written or a name or the value holds a line break.
bool RegSetString(HKEY root, const std::string& key, const std::string& name, const std::string& value);
bool RegDeleteValue(HKEY root, const std::string& key, const std::string& name);
// Deletes the key with everything below it; true also when it was not there.
bool RegDeleteTree(HKEY root, const std::string& key);
// A key exists when it holds values or keys below it.
bool RegKeyExists(HKEY root, const std::string& key);
std::vector<std::string> RegValueNames(HKEY root, const std::string& key);
// The names of the keys directly below key.
std::vector<std::string> RegSubKeyNames(HKEY root, const std::string& key);

}  // namespace win
