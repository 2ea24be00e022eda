/*
 * Keeps an INI file as a list of lines, each holding its text as read plus the section, key and
 * value parsed from it, so a rewrite leaves comments, blank lines and other entries exactly as
 * they were. The constructor parses the whole file; FindSection, SectionEnd and FindKey locate
 * lines by trimmed, upper-cased names; Set, DeleteKey and DeleteSection edit the list; Save writes
 * every line back through a temporary and a rename. Each profile call builds a fresh document from
 * ProfilePath, so nothing is cached and every write reads the file again first.
 */
#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "platform/ProgramFolder.h"

namespace win {

namespace {

// Strips every byte at or below a space, control characters included, from both ends; an all-blank
// string gives "".
std::string Trimmed(const std::string& s) {
    std::size_t first = 0, last = s.size();
    while (first < last && static_cast<unsigned char>(s[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(s[last - 1]) <= ' ') --last;
    return s.substr(first, last - first);
}

// Names compare after trimming and AnsiUpperCase, so " port " matches "PORT".
bool SameName(const std::string& a, const std::string& b) {
    return AnsiUpperCase(Trimmed(a)) == AnsiUpperCase(Trimmed(b));
}

// A line break inside a name or value would write lines of its own into the file.
bool FitsOnOneLine(const std::string& text) {
    return text.find_first_of("\r\n") == std::string::npos;
}

// Bare means no backslash, slash or colon: "ftp.ini" is bare, "C:ftp.ini" and "sub\ftp.ini" are
// not.
bool IsBareName(const std::string& fileName) {
    return fileName.find_first_of("\\/:") == std::string::npos;
}

// Everything written, then on the medium, or false.
bool WriteAll(int fd, const std::string& data) {
    // Loops because write may take fewer bytes than asked; a failed write returns false at once,
    // and Save then removes the partial temporary.
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return ::fsync(fd) == 0;
}

}  // namespace

std::string ProfilePath(const std::string& fileName) {
    // A bare name is joined to ConfigurationFolder() with '/'; anything else goes through
    // ToPosixPath.
    if (IsBareName(fileName)) return ConfigurationFolder() + "/" + fileName;
    return ToPosixPath(fileName);
}

// --- IniDocument ------------------------------------------------------------------

IniDocument::IniDocument(std::string posixPath) : m_path(std::move(posixPath)) {
    // A file that cannot be opened leaves the stream failed, so the loop reads nothing and the
    // document starts empty.
    std::ifstream in(m_path, std::ios::binary);
    std::string text;
    while (std::getline(in, text)) {
        // Drops the '\r' of a CRLF ending so that text, key and value never carry it.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        Line line;
        line.text = text;
        std::string t = Trimmed(text);
        // "[ Users ]" gives section "Users"; "[]" is a header with an empty name.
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
        m_lines.push_back(line);
    }
}

// The first matching header wins; the keys of a later duplicate section are never searched.
int IniDocument::FindSection(const std::string& section) const {
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].isSection && SameName(m_lines[i].section, section)) return static_cast<int>(i);
    return -1;
}

// Returns the index of the next header, or m_lines.size() for the last section: header 2 with the
// next header at 5 gives 5.
std::size_t IniDocument::SectionEnd(int header) const {
    std::size_t i = static_cast<std::size_t>(header) + 1;
    while (i < m_lines.size() && !m_lines[i].isSection) ++i;
    return i;
}

// Only the lines between the header and the next one are searched; the first matching key wins.
int IniDocument::FindKey(const std::string& section, const std::string& key) const {
    int header = FindSection(section);
    if (header < 0) return -1;
    std::size_t end = SectionEnd(header);
    for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i)
        if (!m_lines[i].key.empty() && SameName(m_lines[i].key, key)) return static_cast<int>(i);
    return -1;
}

bool IniDocument::Find(const std::string& section, const std::string& key, std::string* value) const {
    int index = FindKey(section, key);
    if (index < 0) return false;
    if (value) *value = m_lines[static_cast<std::size_t>(index)].value;
    return true;
}

bool IniDocument::Set(const std::string& section, const std::string& key, const std::string& value) {
    // All three are checked before anything changes, so a refused Set leaves the document as it
    // was.
    if (!FitsOnOneLine(section) || !FitsOnOneLine(key) || !FitsOnOneLine(value)) return false;
    int index = FindKey(section, key);
    if (index >= 0) {
        // The key keeps the spelling it has in the file.
        Line& existing = m_lines[static_cast<std::size_t>(index)];
        // The line is rebuilt from the trimmed key, so any indentation or spacing around '=' it
        // had is not kept.
        existing.text = existing.key + "=" + value;
        existing.value = value;
        return true;
    }
    Line entry;
    entry.text = key + "=" + value;
    entry.key = key;
    entry.value = value;
    int header = FindSection(section);
    if (header < 0) {
        // A blank line separates the new section, except in an empty document or after a line that
        // is blank already.
        if (!m_lines.empty() && !Trimmed(m_lines.back().text).empty()) m_lines.push_back(Line{});
        Line heading;
        heading.text = "[" + section + "]";
        heading.isSection = true;
        heading.section = section;
        m_lines.push_back(heading);
        m_lines.push_back(entry);
        return true;
    }
    // After the section's last key, before the blank lines that end it.
    std::size_t at = SectionEnd(header);
    while (at > static_cast<std::size_t>(header) + 1 && Trimmed(m_lines[at - 1].text).empty()) --at;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
    return true;
}

bool IniDocument::DeleteKey(const std::string& section, const std::string& key) {
    int index = FindKey(section, key);
    if (index < 0) return false;
    // Only the first matching key goes; a duplicate further down stays.
    m_lines.erase(m_lines.begin() + index);
    return true;
}

bool IniDocument::DeleteSection(const std::string& section) {
    int header = FindSection(section);
    if (header < 0) return false;
    // Removes the header through the line before the next header, comments and blank lines
    // included.
    m_lines.erase(m_lines.begin() + header, m_lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
    return true;
}

// In file order; a repeated header gives its name twice.
std::vector<std::string> IniDocument::SectionNames() const {
    std::vector<std::string> names;
    for (const Line& line : m_lines)
        if (line.isSection) names.push_back(line.section);
    return names;
}

std::vector<std::string> IniDocument::Keys(const std::string& section) const {
    std::vector<std::string> keys;
    int header = FindSection(section);
    if (header < 0) return keys;
    std::size_t end = SectionEnd(header);
    for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i)
        if (!m_lines[i].key.empty()) keys.push_back(m_lines[i].key);
    return keys;
}

bool IniDocument::Save() const {
    std::ostringstream out;
    // Every line, the last too, ends with CRLF, so a file read with LF endings is written back
    // with CRLF.
    for (const Line& line : m_lines) out << line.text << "\r\n";
    // A temporary of a name of its own in the same folder, so that two writers never
    // share one and the rename stays within one file system.
    std::string temporary = m_path + ".XXXXXX";
    // mkstemp replaces the six X's in the string itself and creates the file with mode 0600.
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    bool written = WriteAll(fd, out.str());
    struct stat existing;
    // The temporary takes the existing file's permission bits; a file that did not exist gets
    // 0644.
    if (written && ::stat(m_path.c_str(), &existing) == 0) ::fchmod(fd, existing.st_mode & 07777);
    else if (written) ::fchmod(fd, 0644);
    // The close result counts as well as the writes.
    written = ::close(fd) == 0 && written;
    // The rename puts the new file in m_path's place in one step; on any failure the temporary is
    // removed and the old file stays.
    if (!written || std::rename(temporary.c_str(), m_path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// --- The profile calls ------------------------------------------------------------

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                     const std::string& defaultValue, const std::string& fileName) {
    std::string value;
    return IniDocument(ProfilePath(fileName)).Find(section, key, &value) ? value : defaultValue;
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& fileName) {
    std::string value;
    if (!IniDocument(ProfilePath(fileName)).Find(section, key, &value)) return defaultValue;
    // Base 10: "12abc" gives 12, "abc" gives 0.
    return static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
}

bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& fileName) {
    // The configuration folder is made only for a bare name; any other path's folder must exist
    // already.
    if (IsBareName(fileName) && !MakeConfigurationFolder()) return false;
    IniDocument document(ProfilePath(fileName));
    return document.Set(section, key, value) && document.Save();
}

bool DeletePrivateProfileKey(const std::string& section, const std::string& key,
                             const std::string& fileName) {
    IniDocument document(ProfilePath(fileName));
    // A key that is absent counts as success with nothing written; Save runs only when a line was
    // removed.
    return !document.DeleteKey(section, key) || document.Save();
}

bool DeletePrivateProfileSection(const std::string& section, const std::string& fileName) {
    IniDocument document(ProfilePath(fileName));
    return !document.DeleteSection(section) || document.Save();
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::string& fileName) {
    return IniDocument(ProfilePath(fileName)).SectionNames();
}

std::vector<std::string> GetPrivateProfileSectionKeys(const std::string& section,
                                                      const std::string& fileName) {
    return IniDocument(ProfilePath(fileName)).Keys(section);
}

}  // namespace win
