// The class library's INI objects: TIniFile over the platform's profile calls (a file
// named without a folder lives in the configuration folder) and TRegIniFile over the
// registry (sections are the keys below its own). Both read and write strings,
// integers and booleans through one base, so that code storing settings need not know
// which one it has. Booleans are written as 1 and 0 and read as "any non-zero integer
// is true".
#pragma once

#include <string>

#include "ui/Classes.h"

class TCustomIniFile : public TObject {
public:
    explicit TCustomIniFile(std::string fileName) : m_fileName(std::move(fileName)) {}

    const std::string& FileName() const { return m_fileName; }

    virtual std::string ReadString(const std::string& section, const std::string& key,
                                   const std::string& defaultValue) const = 0;
    // Raise EIniFileException naming the file when the store cannot be written.
    virtual void WriteString(const std::string& section, const std::string& key, const std::string& value) = 0;
    virtual void ReadSection(const std::string& section, TStringList& keys) const = 0;
    virtual void ReadSections(TStringList& sections) const = 0;
    virtual void EraseSection(const std::string& section) = 0;
    virtual void DeleteKey(const std::string& section, const std::string& key) = 0;

    // Decimal or "$" hexadecimal that fits an int; anything else gives the default.
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;

private:
    std::string m_fileName;
};

class TIniFile : public TCustomIniFile {
public:
    using TCustomIniFile::TCustomIniFile;

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const override;
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    void ReadSection(const std::string& section, TStringList& keys) const override;
    void ReadSections(TStringList& sections) const override;
    void EraseSection(const std::string& section) override;
    void DeleteKey(const std::string& section, const std::string& key) override;
};

// The key FileName ("Software\Vantor") under the current user's root; each section is
// a key below it.
class TRegIniFile : public TCustomIniFile {
public:
    using TCustomIniFile::TCustomIniFile;

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const override;
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    void ReadSection(const std::string& section, TStringList& keys) const override;
    void ReadSections(TStringList& sections) const override;
    // The section's key with everything below it.
    void EraseSection(const std::string& section) override;
    void DeleteKey(const std::string& section, const std::string& key) override;

private:
    std::string SectionKey(const std::string& section) const;
};

class EIniFileException : public Exception {
public:
    using Exception::Exception;
};
