#include "ui/IniFiles.h"

#include <cstdlib>

#include "platform/CodePage.h"
#include "platform/IniFile.h"

namespace {

void Check(bool written, const std::string& fileName) {
    if (!written) throw EIniFileException("Unable to write to " + fileName);
}

}  // namespace

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    return win::GetPrivateProfileString(section, key, defaultValue, m_fileName);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int defaultValue) const {
    std::string text = ReadString(section, key, "");
    if (text.empty()) return defaultValue;
    // Decimal or "$" hexadecimal; anything else is the default.
    char* end = nullptr;
    long value = text[0] == '$' ? std::strtol(text.c_str() + 1, &end, 16)
                                : std::strtol(text.c_str(), &end, 10);
    return end && *end == '\0' && end != text.c_str() ? static_cast<int>(value) : defaultValue;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    Check(win::WritePrivateProfileString(section, key, value, m_fileName), m_fileName);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(const std::string& section) const {
    std::string wanted = win::AnsiUpperCase(section);
    for (const std::string& name : win::GetPrivateProfileSectionNames(m_fileName))
        if (win::AnsiUpperCase(name) == wanted) return true;
    return false;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    std::string wanted = win::AnsiUpperCase(key);
    for (const std::string& name : win::GetPrivateProfileSectionKeys(section, m_fileName))
        if (win::AnsiUpperCase(name) == wanted) return true;
    return false;
}

void TIniFile::ReadSection(const std::string& section, TStringList& keys) const {
    keys.Clear();
    for (const std::string& name : win::GetPrivateProfileSectionKeys(section, m_fileName)) keys.Add(name);
}

void TIniFile::ReadSections(TStringList& sections) const {
    sections.Clear();
    for (const std::string& name : win::GetPrivateProfileSectionNames(m_fileName)) sections.Add(name);
}

void TIniFile::EraseSection(const std::string& section) {
    Check(win::DeletePrivateProfileSection(section, m_fileName), m_fileName);
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    Check(win::DeletePrivateProfileKey(section, key, m_fileName), m_fileName);
}
