#include "mail/mspars.h"

#include "mail/MailStreams.h"
#include "mail/msmsgcls.h"
#include "platform/MimeTable.h"

std::string StripQuotes(const std::string& text) {
    std::string result = Trim(text);
    std::size_t first = result.find_first_not_of('"');
    if (first == std::string::npos) return std::string();
    std::size_t last = result.find_last_not_of('"');
    return result.substr(first, last - first + 1);
}

namespace {
// The first c outside double quotes.
std::size_t FindUnquoted(const std::string& text, char c) {
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"' && (i == 0 || text[i - 1] != '\\')) quoted = !quoted;
        else if (text[i] == c && !quoted) return i;
    }
    return std::string::npos;
}
}  // namespace

void ParseAddress(const std::string& text, TmxMailAddress& address) {
    // Brackets are looked for outside double quotes only, where a plain search takes
    // the first anywhere: a quoted display name may hold "<", ">" or "(", and reading
    // those as the address's would take part of the name for the address.
    std::size_t open = FindUnquoted(text, '<');
    if (open != std::string::npos) {
        // The first ">" closes the address; one before the "<" leaves none.
        std::size_t close = FindUnquoted(text, '>');
        if (close == std::string::npos || close < open) throw Exception("Unable to parse email address");
        address.SetAddress(StripQuotes(text.substr(open + 1, close - open - 1)));
        address.SetName(StripQuotes(text.substr(0, open) + text.substr(close + 1)));
        return;
    }
    // Without a "<" a ">" is an ordinary character of the address.
    std::size_t paren = FindUnquoted(text, '(');
    if (paren != std::string::npos) {
        address.SetAddress(StripQuotes(text.substr(0, paren)));
        std::string name = text.substr(paren + 1);
        if (!name.empty()) name.pop_back();
        address.SetName(StripQuotes(name));
        return;
    }
    address.SetAddress(StripQuotes(text));
    address.SetName("");
}

std::string ExtractParameter(const std::string& name, const std::string& value) {
    std::size_t at = LowerCase(value).find(LowerCase(name));
    if (at == std::string::npos || name.empty()) return std::string();
    std::string rest = Trim(value.substr(std::min(value.size(), at + name.size() + 1)));
    std::string result;
    if (!rest.empty() && rest[0] == '"') {
        std::size_t close = rest.find('"', 1);
        result = rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
        result = rest.substr(0, rest.find_first_of(" \t;"));
    }
    if (!result.empty() && result.back() == ';') result.pop_back();
    return Trim(result);
}

std::string MediaType(const std::string& value) {
    std::string text = Trim(value);
    return Trim(text.substr(0, text.find_first_of(" ;")));
}

std::string ExtractFileName(const std::string& path) {
    std::size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ContentTypeOfFile(const std::string& fileName) {
    std::string name = ExtractFileName(fileName);
    std::size_t dot = name.rfind('.');
    std::string type = dot == std::string::npos ? std::string() : win::ContentTypeOfExtension(name.substr(dot));
    return type.empty() ? "application/octet-stream" : type;
}

void SaveLinesToFile(const TStringList& list, const std::string& fileName) {
    TFileStream file(fileName, fmCreate);
    WriteString(file, list.Text());
}
