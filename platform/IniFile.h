// INI files in the manner of the private-profile calls: "[Section]" lines and
// "Key=Value" lines, section and key names matched without regard to case, values
// trimmed. Every write rewrites the file at once. File names are drive-letter paths.
#pragma once

#include <string>
#include <vector>

namespace win {

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                     const std::string& defaultValue, const std::string& fileName);
// A value that does not start with a decimal number gives 0, as the windowing API does.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& fileName);
// Creates the file and the section when needed. False when the file cannot be written
// or a name or the value holds a line break.
bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& fileName);
bool DeletePrivateProfileKey(const std::string& section, const std::string& key,
                             const std::string& fileName);
bool DeletePrivateProfileSection(const std::string& section, const std::string& fileName);
std::vector<std::string> GetPrivateProfileSectionNames(const std::string& fileName);
std::vector<std::string> GetPrivateProfileSectionKeys(const std::string& section,
                                                      const std::string& fileName);

}  // namespace win
