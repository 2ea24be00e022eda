/*
 * Maps a file extension to a media type using the system MIME table, which is read once into a map
 * on the first lookup under std::call_once.
 */
#include "platform/MimeTable.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

namespace win {

namespace {

const char* const kMimeTablePath = "/etc/mime.types";

// Lower-cases each byte, so extensions match without regard to case.
std::string Folded(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Extension (folded, without its dot) to media type; the first line naming an
// extension wins, as in the table's own reading rules.
std::unordered_map<std::string, std::string> ReadTable() {
    std::unordered_map<std::string, std::string> table;
    // A missing or unreadable file leaves the table empty, and every lookup then gives "".
    std::ifstream file(kMimeTablePath);
    std::string line;
    while (std::getline(file, line)) {
        std::size_t hash = line.find('#');
        // Text from '#' on is a comment.
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string type, extension;
        // Blank lines are skipped; a type with no extensions adds nothing.
        if (!(words >> type)) continue;
        while (words >> extension) table.emplace(Folded(extension), type);
    }
    return table;
}

}  // namespace

std::string ContentTypeOfExtension(const std::string& extension) {
    static std::once_flag once;
    static std::unordered_map<std::string, std::string> table;
    std::call_once(once, [] { table = ReadTable(); });
    std::string key = Folded(extension);
    // Only one leading dot is dropped: ".HTML" and "html" both look up "html", and "." alone gives
    // "".
    if (!key.empty() && key[0] == '.') key.erase(0, 1);
    if (key.empty()) return std::string();
    auto it = table.find(key);
    return it == table.end() ? std::string() : it->second;
}

}  // namespace win
