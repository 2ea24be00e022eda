// INI files in the manner of the private-profile calls: "[Section]" lines and
// "Key=Value" lines, section and key names matched without regard to case, values
// trimmed. Every write rewrites the file at once, atomically: a new file takes the old
// one's place, so a reader or a crash never sees one cut short. File names are
// drive-letter paths; a bare name without any folder lives in the configuration folder
// (ConfigurationFolder(), the stand-in for the Windows folder), made on the first write.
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

// The POSIX path of a profile file name: a bare name in the configuration folder.
std::string ProfilePath(const std::string& fileName);

// One INI file in memory, by POSIX path: read whole when made (a missing file is empty),
// changed in memory, written back whole by Save. The profile calls and the registry's
// files are built on it.
class IniDocument {
public:
    explicit IniDocument(std::string posixPath);

    bool Find(const std::string& section, const std::string& key, std::string* value) const;
    // False (and nothing changed) when a name or the value holds a line break.
    bool Set(const std::string& section, const std::string& key, const std::string& value);
    // True when the key was there.
    bool DeleteKey(const std::string& section, const std::string& key);
    bool DeleteSection(const std::string& section);
    std::vector<std::string> SectionNames() const;
    std::vector<std::string> Keys(const std::string& section) const;
    // Writes the file through a new one that then takes its place; false when it cannot
    // be written (the old file is left as it was).
    bool Save() const;

private:
    struct Line {
        std::string text;      // the line as it stands in the file
        bool isSection = false;
        std::string section;   // for a "[...]" line: its name
        std::string key;       // for a "key=value" line: its key
        std::string value;
    };

    int FindSection(const std::string& section) const;
    std::size_t SectionEnd(int header) const;
    int FindKey(const std::string& section, const std::string& key) const;

    std::string m_path;
    std::vector<Line> m_lines;
};

}  // namespace win
