#include "platform/IniFile.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/CodePage.h"
#include "platform/Paths.h"

namespace win {

namespace {

struct IniLine {
    std::string text;      // the line as it stands in the file
    bool isSection = false;
    std::string section;   // for a "[...]" line: its name
    std::string key;       // for a "key=value" line: its key
    std::string value;
};

std::string Trimmed(const std::string& s) {
    std::size_t first = 0, last = s.size();
    while (first < last && static_cast<unsigned char>(s[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(s[last - 1]) <= ' ') --last;
    return s.substr(first, last - first);
}

bool SameName(const std::string& a, const std::string& b) {
    return AnsiUpperCase(Trimmed(a)) == AnsiUpperCase(Trimmed(b));
}

std::vector<IniLine> ReadLines(const std::string& fileName) {
    std::vector<IniLine> lines;
    std::ifstream in(ToPosixPath(fileName), std::ios::binary);
    std::string text;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        IniLine line;
        line.text = text;
        std::string t = Trimmed(text);
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            line.isSection = true;
            line.section = Trimmed(t.substr(1, t.size() - 2));
        } else if (!t.empty() && t[0] != ';') {
            std::size_t equals = t.find('=');
            if (equals != std::string::npos) {
                line.key = Trimmed(t.substr(0, equals));
                line.value = Trimmed(t.substr(equals + 1));
            }
        }
        lines.push_back(line);
    }
    return lines;
}

// Written to a new file that then takes the old one's place, so a failure half-way
// never leaves a settings file cut short.
bool WriteLines(const std::vector<IniLine>& lines, const std::string& fileName) {
    std::ostringstream out;
    for (const IniLine& line : lines) out << line.text << "\r\n";
    const std::string path = ToPosixPath(fileName);
    const std::string temporary = path + ".new";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) return false;
        file << out.str();
        if (!file.flush()) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// A line break inside a name or value would write lines of its own into the file.
bool FitsOnOneLine(const std::string& text) {
    return text.find_first_of("\r\n") == std::string::npos;
}

// The index of section's header line, or -1.
int FindSection(const std::vector<IniLine>& lines, const std::string& section) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].isSection && SameName(lines[i].section, section)) return static_cast<int>(i);
    return -1;
}

// One past the last line of the section that starts at header.
std::size_t SectionEnd(const std::vector<IniLine>& lines, int header) {
    std::size_t i = static_cast<std::size_t>(header) + 1;
    while (i < lines.size() && !lines[i].isSection) ++i;
    return i;
}

int FindKey(const std::vector<IniLine>& lines, const std::string& section, const std::string& key) {
    int header = FindSection(lines, section);
    if (header < 0) return -1;
    std::size_t end = SectionEnd(lines, header);
    for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i)
        if (!lines[i].key.empty() && SameName(lines[i].key, key)) return static_cast<int>(i);
    return -1;
}

}  // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                     const std::string& defaultValue, const std::string& fileName) {
    std::vector<IniLine> lines = ReadLines(fileName);
    int index = FindKey(lines, section, key);
    return index < 0 ? defaultValue : lines[static_cast<std::size_t>(index)].value;
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& fileName) {
    std::vector<IniLine> lines = ReadLines(fileName);
    int index = FindKey(lines, section, key);
    if (index < 0) return defaultValue;
    return static_cast<int>(std::strtol(lines[static_cast<std::size_t>(index)].value.c_str(), nullptr, 10));
}

bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& fileName) {
    if (!FitsOnOneLine(section) || !FitsOnOneLine(key) || !FitsOnOneLine(value)) return false;
    std::vector<IniLine> lines = ReadLines(fileName);
    IniLine entry;
    entry.text = key + "=" + value;
    entry.key = key;
    entry.value = value;
    int index = FindKey(lines, section, key);
    if (index >= 0) {
        // The key keeps the spelling it has in the file.
        IniLine& existing = lines[static_cast<std::size_t>(index)];
        existing.text = existing.key + "=" + value;
        existing.value = value;
    } else {
        int header = FindSection(lines, section);
        if (header < 0) {
            if (!lines.empty() && !Trimmed(lines.back().text).empty()) lines.push_back(IniLine{});
            IniLine heading;
            heading.text = "[" + section + "]";
            heading.isSection = true;
            heading.section = section;
            lines.push_back(heading);
            lines.push_back(entry);
        } else {
            // After the section's last key, before the blank lines that end it.
            std::size_t at = SectionEnd(lines, header);
            while (at > static_cast<std::size_t>(header) + 1 && Trimmed(lines[at - 1].text).empty()) --at;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
        }
    }
    return WriteLines(lines, fileName);
}

bool DeletePrivateProfileKey(const std::string& section, const std::string& key,
                             const std::string& fileName) {
    std::vector<IniLine> lines = ReadLines(fileName);
    int index = FindKey(lines, section, key);
    if (index < 0) return true;
    lines.erase(lines.begin() + index);
    return WriteLines(lines, fileName);
}

bool DeletePrivateProfileSection(const std::string& section, const std::string& fileName) {
    std::vector<IniLine> lines = ReadLines(fileName);
    int header = FindSection(lines, section);
    if (header < 0) return true;
    lines.erase(lines.begin() + header, lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(lines, header)));
    return WriteLines(lines, fileName);
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::string& fileName) {
    std::vector<std::string> names;
    for (const IniLine& line : ReadLines(fileName))
        if (line.isSection) names.push_back(line.section);
    return names;
}

std::vector<std::string> GetPrivateProfileSectionKeys(const std::string& section,
                                                      const std::string& fileName) {
    std::vector<std::string> keys;
    std::vector<IniLine> lines = ReadLines(fileName);
    int header = FindSection(lines, section);
    if (header < 0) return keys;
    std::size_t end = SectionEnd(lines, header);
    for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i)
        if (!lines[i].key.empty()) keys.push_back(lines[i].key);
    return keys;
}

}  // namespace win
