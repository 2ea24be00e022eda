/*
 * Implements the settings stores. The base turns integers and booleans into strings and checks for
 * sections and values by listing names, so each store only supplies string reads and writes,
 * listing and deletion. TIniFile hands each of these to the profile calls on the named file, and
 * TRegIniFile to registry calls under the current user. Every write or delete that reports failure
 * raises EIniFileException naming FileName.
 */
#include "ui/IniFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

namespace {

// Raises when a write or delete reports failure, naming the file or registry key.
void Check(bool written, const std::string& fileName) {
    if (!written) throw EIniFileException("Unable to write to " + fileName);
}

// Replaces the list's contents, so an empty name list leaves the list empty.
void Fill(TStringList& list, const std::vector<std::string>& names) {
    list.Clear();
    for (const std::string& name : names) list.Add(name);
}

}  // namespace

// --- TCustomIniFile ---------------------------------------------------------------

int TCustomIniFile::ReadInteger(const std::string& section, const std::string& key, int defaultValue) const {
    std::string text = ReadString(section, key, "");
    // An empty or missing value gives the default without any parsing.
    if (text.empty()) return defaultValue;
    char* end = nullptr;
    // errno is cleared first, so an ERANGE can only come from this strtoll call.
    errno = 0;
    // A leading '$' marks hexadecimal, so "$1F" and "31" both read as 31.
    long long value = text[0] == '$' ? std::strtoll(text.c_str() + 1, &end, 16)
                                     : std::strtoll(text.c_str(), &end, 10);
    // A number too large for an integer is no integer value: cut to 32 bits it would
    // read as another number ("4294967317" as 21).
    const bool whole = end && *end == '\0' && end != text.c_str() && errno != ERANGE;
    // Trailing text, as in "12px", gives the default, and so does a value outside the int range.
    return whole && value >= INT_MIN && value <= INT_MAX ? static_cast<int>(value) : defaultValue;
}

bool TCustomIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const {
    // The default travels as 1 or 0, so a non-integer value gives it back. Any other integer, such
    // as 2 or -1, counts as true.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    // Written in decimal only; hexadecimal is only ever read.
    WriteString(section, key, std::to_string(value));
}

void TCustomIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

bool TCustomIniFile::SectionExists(const std::string& section) const {
    TStringList sections;
    // Existence is checked by listing every name, so each store only needs to list.
    ReadSections(sections);
    return sections.IndexOf(section) >= 0;
}

bool TCustomIniFile::ValueExists(const std::string& section, const std::string& key) const {
    TStringList keys;
    ReadSection(section, keys);
    return keys.IndexOf(key) >= 0;
}

// --- TIniFile ---------------------------------------------------------------------

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    // Each read goes to the file by its name; this object holds nothing but that name.
    return win::GetPrivateProfileString(section, key, defaultValue, FileName());
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    Check(win::WritePrivateProfileString(section, key, value, FileName()), FileName());
}

void TIniFile::ReadSection(const std::string& section, TStringList& keys) const {
    Fill(keys, win::GetPrivateProfileSectionKeys(section, FileName()));
}

void TIniFile::ReadSections(TStringList& sections) const {
    Fill(sections, win::GetPrivateProfileSectionNames(FileName()));
}

void TIniFile::EraseSection(const std::string& section) {
    Check(win::DeletePrivateProfileSection(section, FileName()), FileName());
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    Check(win::DeletePrivateProfileKey(section, key, FileName()), FileName());
}

// --- TRegIniFile ------------------------------------------------------------------

std::string TRegIniFile::SectionKey(const std::string& section) const {
    // An empty section means the root key itself, and "Options" gives FileName plus "\Options".
    return section.empty() ? FileName() : FileName() + "\\" + section;
}

std::string TRegIniFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue) const {
    std::string value;
    // A value that cannot be read as a string gives the default.
    return win::RegQueryString(win::HKEY_CURRENT_USER, SectionKey(section), key, value) ? value : defaultValue;
}

void TRegIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    Check(win::RegSetString(win::HKEY_CURRENT_USER, SectionKey(section), key, value), FileName());
}

void TRegIniFile::ReadSection(const std::string& section, TStringList& keys) const {
    Fill(keys, win::RegValueNames(win::HKEY_CURRENT_USER, SectionKey(section)));
}

void TRegIniFile::ReadSections(TStringList& sections) const {
    // Sections are the subkeys directly below the root key.
    Fill(sections, win::RegSubKeyNames(win::HKEY_CURRENT_USER, FileName()));
}

void TRegIniFile::EraseSection(const std::string& section) {
    Check(win::RegDeleteTree(win::HKEY_CURRENT_USER, SectionKey(section)), FileName());
}

void TRegIniFile::DeleteKey(const std::string& section, const std::string& key) {
    Check(win::RegDeleteValue(win::HKEY_CURRENT_USER, SectionKey(section), key), FileName());
}
