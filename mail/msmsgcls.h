// The parts of a mail message in memory: an address, a list of addresses, an
// attachment (its bytes with file name, content type and transfer encoding), the list
// of attachments, and the header lines as they stand in the text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mail/MailStreams.h"
#include "ui/Classes.h"
#include "ui/TypInfo.h"

class TmxMailAddress : public TPersistent {
public:
    TmxMailAddress() = default;
    TmxMailAddress(const std::string& address, const std::string& name) : m_name(name), m_address(address) {}

    const std::string& Name() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    const std::string& Address() const { return m_address; }
    void SetAddress(const std::string& address) { m_address = address; }

    void Assign(const TPersistent* source) override;
    void Clear();
    // Shows the address dialog modally; OK takes what it holds, Cancel changes nothing.
    void Edit();

private:
    std::string m_name;
    std::string m_address;
};

// Owns its entries.
class TmxAddressList : public TPersistent {
public:
    TmxMailAddress* Items(int index) const { return m_items.at(static_cast<std::size_t>(index)).get(); }
    int Count() const { return static_cast<int>(m_items.size()); }
    // Takes ownership.
    void Add(TmxMailAddress* address);
    // Note the order: the address first, then the name.
    void AddAddress(const std::string& address, const std::string& name);
    void Clear() { m_items.clear(); }
    void Assign(const TPersistent* source) override;

    // The stored form's "Items": the name and the address of every entry, in one list.
    // Reading replaces what the list held.
    void ReadItems(TValueReader& reader);
    void WriteItems(TValueWriter& writer) const;
    bool HasItems() const { return !m_items.empty(); }

private:
    std::vector<std::unique_ptr<TmxMailAddress>> m_items;
};

// Transfer encodings of an attachment, also the index of their header names.
constexpr int kEncoding7Bit = 0;
constexpr int kEncodingBase64 = 1;
constexpr int kEncodingQuotedPrintable = 2;
extern const char* const kEncodingNames[3];

class TmxAttItem : public TPersistent {
public:
    TMemoryStream& Data() { return m_data; }
    const TMemoryStream& Data() const { return m_data; }
    const std::string& FileName() const { return m_fileName; }
    // Stores the name and, for a non-empty one, takes the content type of its extension
    // and the encoding that suits it (quoted-printable for plain, rich and HTML text,
    // 7bit for a mail message, base64 for the rest).
    void SetFileName(const std::string& fileName);
    const std::string& ContentType() const { return m_contentType; }
    void SetContentType(const std::string& type) { m_contentType = type; }
    int Encoding() const { return m_encoding; }
    void SetEncoding(int encoding) { m_encoding = encoding; }

    void Assign(const TPersistent* source) override;

private:
    TMemoryStream m_data;
    std::string m_fileName;
    std::string m_contentType;
    int m_encoding = kEncoding7Bit;
};

// Owns its items.
class TmxAttList : public TPersistent {
public:
    TmxAttItem* Items(int index) const { return m_items.at(static_cast<std::size_t>(index)).get(); }
    int Count() const { return static_cast<int>(m_items.size()); }
    // Takes ownership.
    void Add(TmxAttItem* item);
    // A new item with the file's name, type and whole content; raises the stream's
    // error when the file cannot be read.
    void AddFile(const std::string& fileName);
    void Clear() { m_items.clear(); }
    void Assign(const TPersistent* source) override;
    // Hands every item over to the caller (the list is left empty).
    std::vector<std::unique_ptr<TmxAttItem>> Release();

    // The stored form's "Items": file name, content type and encoding of every item,
    // in one list; the data stays in the files. Reading replaces what the list held;
    // the message reads the data once it is loaded.
    void ReadItems(TValueReader& reader);
    void WriteItems(TValueWriter& writer) const;
    bool HasItems() const { return !m_items.empty(); }

private:
    std::vector<std::unique_ptr<TmxAttItem>> m_items;
};

// The header lines, continuation lines included, one entry per line.
class TmxHeaders : public TStringList {
public:
    // The value of the first header called name (a ":" is added unless present),
    // continuation lines joined by one blank, encoded words decoded (except in
    // Content-Type and X-UIDL); "" when there is no such header.
    std::string GetHeader(const std::string& name) const;
    // Every value of the headers called name, split at commas outside double quotes,
    // each piece trimmed and decoded; list is cleared first.
    void GetHeaderList(const std::string& name, TStringList& list) const;
    // Deletes the first header called name with its continuation lines.
    void DeleteHeader(const std::string& name);

private:
    // Index of the first line that is the header name (a ":" added unless present), or -1.
    int FindHeader(const std::string& name) const;
};

// True when line begins with a blank or a tab: it continues the header above it.
bool IsContinuationLine(const std::string& line);
