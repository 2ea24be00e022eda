/*
 * Implements the in-memory parts of a message: addresses, attachments, the lists that own them,
 * and lookup in the header lines. Each list holds its entries through unique_ptr, and Assign makes
 * a deep copy into fresh entries. ReadItems builds the new entries aside and swaps them in only
 * once the whole stored list has been read, so a failing read leaves the list as it was. Header
 * lookups match the name case-insensitively at the start of a line and join the continuation lines
 * that follow it.
 */
#include "mail/msmsgcls.h"

#include "mail/msaddred.h"
#include "mail/msmime.h"
#include "mail/mspars.h"

// Indexed by the kEncoding constants 0, 1 and 2.
const char* const kEncodingNames[3] = {"7bit", "Base64", "Quoted-Printable"};

void TmxMailAddress::Assign(const TPersistent* source) {
    if (const auto* other = dynamic_cast<const TmxMailAddress*>(source)) {
        m_name = other->m_name;
        m_address = other->m_address;
        return;
    }
    TPersistent::Assign(source);
}

void TmxMailAddress::Clear() {
    m_name.clear();
    m_address.clear();
}

void TmxMailAddress::Edit() {
    // The dialog is owned by Application, so the application must exist first.
    EnsureApplication();
    TMailAddressDlg dialog(Application);
    dialog.SetAddress(*this);
    if (dialog.ShowModal() == mrOk) Assign(&dialog.Address());
}

void TmxAddressList::Add(TmxMailAddress* address) {
    m_items.emplace_back(address);
}

void TmxAddressList::AddAddress(const std::string& address, const std::string& name) {
    m_items.push_back(std::make_unique<TmxMailAddress>(address, name));
}

void TmxAddressList::Assign(const TPersistent* source) {
    if (const auto* other = dynamic_cast<const TmxAddressList*>(source)) {
        // Without this, Clear() would empty the source before the loop copies it.
        if (other == this) return;
        Clear();
        for (const auto& item : other->m_items) AddAddress(item->Address(), item->Name());
        return;
    }
    TPersistent::Assign(source);
}

void TmxAddressList::ReadItems(TValueReader& reader) {
    // Entries are built in a separate list; if the reader throws midway, this list keeps its old
    // entries.
    TmxAddressList read;
    reader.ReadListBegin();
    while (!reader.EndOfList()) {
        // Read into a variable first: function arguments are evaluated in an unspecified order, so
        // two ReadString calls in one argument list could take the name and the address in either
        // order.
        std::string name = reader.ReadString();
        read.AddAddress(reader.ReadString(), name);
    }
    reader.ReadListEnd();
    // The swap hands the old entries to read, which frees them on return.
    m_items.swap(read.m_items);
}

void TmxAddressList::WriteItems(TValueWriter& writer) const {
    writer.WriteListBegin();
    for (const auto& item : m_items) {
        // Name before address, the order ReadItems expects.
        writer.WriteString(item->Name());
        writer.WriteString(item->Address());
    }
    writer.WriteListEnd();
}

void TmxAttItem::SetFileName(const std::string& fileName) {
    m_fileName = fileName;
    // An empty name keeps the previous content type and encoding.
    if (fileName.empty()) return;
    m_contentType = ContentTypeOfFile(fileName);
    // Compared upper-cased, so "Text/HTML" and "text/html" both choose quoted-printable.
    std::string type = UpperCase(m_contentType);
    if (type == "TEXT/PLAIN" || type == "TEXT/RTF" || type == "TEXT/HTML") m_encoding = kEncodingQuotedPrintable;
    else if (type == "MESSAGE/RFC822") m_encoding = kEncoding7Bit;
    else m_encoding = kEncodingBase64;
}

void TmxAttItem::Assign(const TPersistent* source) {
    if (const auto* other = dynamic_cast<const TmxAttItem*>(source)) {
        // Needed because clearing m_data first would wipe the data being copied.
        if (other == this) return;
        m_data.Clear();
        WriteString(m_data, MemoryText(other->m_data));
        // Rewound so that a later reader of the copy starts at its first byte.
        m_data.SetPosition(0);
        m_contentType = other->m_contentType;
        m_encoding = other->m_encoding;
        m_fileName = other->m_fileName;
        return;
    }
    TPersistent::Assign(source);
}

void TmxAttList::Add(TmxAttItem* item) {
    m_items.emplace_back(item);
}

void TmxAttList::AddFile(const std::string& fileName) {
    auto item = std::make_unique<TmxAttItem>();
    item->SetFileName(fileName);
    // If the file cannot be read, the exception leaves the function and unique_ptr frees the item,
    // so the list is unchanged.
    item->Data().LoadFromFile(fileName);
    m_items.push_back(std::move(item));
}

void TmxAttList::Assign(const TPersistent* source) {
    if (const auto* other = dynamic_cast<const TmxAttList*>(source)) {
        if (other == this) return;
        Clear();
        for (const auto& item : other->m_items) {
            auto copy = std::make_unique<TmxAttItem>();
            // Each item is copied in full, data included, through TmxAttItem::Assign.
            copy->Assign(item.get());
            m_items.push_back(std::move(copy));
        }
        return;
    }
    TPersistent::Assign(source);
}

void TmxAttList::ReadItems(TValueReader& reader) {
    std::vector<std::unique_ptr<TmxAttItem>> items;
    reader.ReadListBegin();
    while (!reader.EndOfList()) {
        auto item = std::make_unique<TmxAttItem>();
        // SetFileName derives a type and an encoding from the name; the stored type and encoding
        // read next overwrite them, so this call must come first.
        item->SetFileName(reader.ReadString());
        item->SetContentType(reader.ReadString());
        long long encoding = reader.ReadInteger();
        // The encoding names the transfer encoding the encoder writes: one of three.
        if (encoding < kEncoding7Bit || encoding > kEncodingQuotedPrintable)
            throw EConvertError(Format("Invalid attachment encoding %lld for %s", encoding, item->FileName().c_str()));
        // The cast keeps the value, which lies in 0..2; a stored 3 has already thrown, dropping
        // the whole read and leaving the list as it was.
        item->SetEncoding(static_cast<int>(encoding));
        items.push_back(std::move(item));
    }
    reader.ReadListEnd();
    m_items.swap(items);
}

void TmxAttList::WriteItems(TValueWriter& writer) const {
    writer.WriteListBegin();
    for (const auto& item : m_items) {
        writer.WriteString(item->FileName());
        writer.WriteString(item->ContentType());
        writer.WriteInteger(item->Encoding());
    }
    writer.WriteListEnd();
}

std::vector<std::unique_ptr<TmxAttItem>> TmxAttList::Release() {
    std::vector<std::unique_ptr<TmxAttItem>> items;
    // The swap leaves this list empty and moves ownership to the caller.
    items.swap(m_items);
    return items;
}

bool IsContinuationLine(const std::string& line) {
    return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

namespace {

std::string WithColon(const std::string& name) {
    // "To" becomes "To:", "To:" stays as it is, and an empty name becomes ":".
    return !name.empty() && name.back() == ':' ? name : name + ":";
}

bool StartsWithNoCase(const std::string& line, const std::string& prefix) {
    // Lines shorter than the prefix fail before any substring is taken.
    return line.size() >= prefix.size() && UpperCase(line.substr(0, prefix.size())) == UpperCase(prefix);
}

// The value of a header line: everything after the first ":".
std::string ValueOf(const std::string& line) {
    std::size_t colon = line.find(':');
    // A line with no colon yields an empty value.
    return colon == std::string::npos ? std::string() : line.substr(colon + 1);
}

// Splits at commas that stand outside double quotes.
std::vector<std::string> SplitOutsideQuotes(const std::string& value) {
    std::vector<std::string> pieces;
    std::string piece;
    bool quoted = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        // Inside quotes a backslash and the next character are copied as a pair, so an escaped
        // quote neither opens nor closes the quoted part.
        if (c == '\\' && quoted && i + 1 < value.size()) {
            piece += c;
            piece += value[++i];
            continue;
        }
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) {
            pieces.push_back(piece);
            piece.clear();
            continue;
        }
        piece += c;
    }
    // The last piece is always added: a@x, "B, C" <b@y> gives a@x and  "B, C" <b@y>; an empty
    // value gives one empty piece, which callers drop after trimming.
    pieces.push_back(piece);
    return pieces;
}

}  // namespace

int TmxHeaders::FindHeader(const std::string& name) const {
    std::string wanted = WithColon(name);
    // Prefix match with the colon attached, so "To" finds "to: x" but not "To-Do: x" nor "To : x".
    for (int i = 0; i < Count(); ++i)
        if (StartsWithNoCase(Strings(i), wanted)) return i;
    return -1;
}

std::string TmxHeaders::GetHeader(const std::string& name) const {
    int index = FindHeader(name);
    if (index < 0) return std::string();
    std::string value = Trim(ValueOf(Strings(index)));
    // Each continuation line is trimmed and joined with one blank: "Subject: Hello" followed by
    // "\tworld" gives "Hello world".
    for (int i = index + 1; i < Count() && IsContinuationLine(Strings(i)); ++i)
        value += " " + Trim(Strings(i));
    // Normalised so that both "Content-Type" and "content-type:" are recognised.
    std::string bare = UpperCase(WithColon(name));
    // These two values are returned without encoded-word decoding.
    if (bare == "CONTENT-TYPE:" || bare == "X-UIDL:") return value;
    return DecodeEncodedWords(value);
}

void TmxHeaders::GetHeaderList(const std::string& name, TStringList& list) const {
    list.Clear();
    std::string bare = name;
    // The colon is stripped because blanks may stand between the name and the colon here.
    if (!bare.empty() && bare.back() == ':') bare.pop_back();
    for (int i = 0; i < Count(); ++i) {
        const std::string& line = Strings(i);
        if (!StartsWithNoCase(line, bare)) continue;
        // The name must be the whole field name: "To" is not "To-Do".
        std::size_t after = line.find_first_not_of(" \t", bare.size());
        if (after == std::string::npos || line[after] != ':') {
            // A line that starts with the name but holds no colon at all ends the scan, keeping
            // the values gathered so far.
            if (line.find(':') == std::string::npos) return;
            continue;
        }
        std::string value = ValueOf(line);
        while (i + 1 < Count() && IsContinuationLine(Strings(i + 1))) value += " " + Trim(Strings(++i));
        // Every matching header adds its pieces, unlike GetHeader, which reads only the first.
        for (const std::string& piece : SplitOutsideQuotes(value)) {
            std::string item = Trim(piece);
            if (!item.empty()) list.Add(DecodeEncodedWords(item));
        }
    }
}

void TmxHeaders::DeleteHeader(const std::string& name) {
    int index = FindHeader(name);
    if (index < 0) return;
    // After each Delete the next line moves into index, so the loop removes the continuation lines
    // one by one.
    Delete(index);
    while (index < Count() && IsContinuationLine(Strings(index))) Delete(index);
}
