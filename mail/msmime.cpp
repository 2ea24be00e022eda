/*
 * Base64 lines, quoted-printable text and encoded words in header values are converted here. The
 * base64 pair works one line at a time, its decoder throwing EInOutError on a character outside
 * the alphabet. Quoted-printable goes through TQuotedPrintable, which the two free wrappers build
 * over a memory stream and a string list: Encode reads the whole stream, splits it into paragraphs
 * at line breaks and cuts each into lines, and Decode joins soft-broken lines, unescapes them and
 * writes each paragraph back with CR LF. Both directions reject a paragraph longer than
 * kMaxQuotedPrintableParagraph.
 */
#include "mail/msmime.h"

#include <algorithm>
#include <cctype>

#include "mail/MailHost.h"
#include "mail/MailLimits.h"

namespace {

// Index 0 to 63 gives the character; Base64Value is its inverse.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    // -1 for any character outside the alphabet, which the caller turns into an error.
    return -1;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Characters of a paragraph cut into one quoted-printable line.
constexpr std::size_t kLineCut = 65;

std::string Escape(unsigned char c) {
    // Upper nibble then lower, so 0x3D gives "=3D".
    static const char hex[] = "0123456789ABCDEF";
    return std::string{'=', hex[c >> 4], hex[c & 15]};
}

// Decodes "=XX" escapes of one line (the soft break already removed); an "=" without
// two hexadecimal digits stays.
std::string UnescapeLine(const std::string& line) {
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Needs two characters after the "=": "a=3Db" gives "a=b", while "=G1" or a final "=4"
        // stays as written.
        if (line[i] == '=' && i + 2 < line.size()) {
            int high = HexValue(line[i + 1]);
            int low = HexValue(line[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += line[i];
    }
    return out;
}

}  // namespace

std::string DecodeBase64Line(const std::string& text) {
    MailProcessMessages();
    // Trimmed first; trailing "=" are counted, decoded as zero bits and their bytes cut at the
    // end: "QQ==" gives 0x41, 0x10, 0x00 and, after two are cut, "A".
    std::string line = Trim(text);
    std::size_t pads = 0;
    while (pads < line.size() && line[line.size() - 1 - pads] == '=') ++pads;
    std::string out;
    out.reserve(line.size() / 4 * 3 + 2);
    unsigned value = 0;
    int filled = 0;
    for (char c : line) {
        int v = c == '=' ? 0 : Base64Value(c);
        if (v < 0) throw EInOutError("Invalid Character");
        value = (value << 6) | static_cast<unsigned>(v);
        if (++filled == 4) {
            out += static_cast<char>((value >> 16) & 0xFF);
            out += static_cast<char>((value >> 8) & 0xFF);
            out += static_cast<char>(value & 0xFF);
            value = 0;
            filled = 0;
        }
    }
    // A short last group (a line that lost its padding) still gives its bytes.
    if (filled >= 2) {
        // "QQ" alone: two values shifted up by twelve bits give the same "A".
        value <<= 6 * (4 - filled);
        out += static_cast<char>((value >> 16) & 0xFF);
        if (filled == 3) out += static_cast<char>((value >> 8) & 0xFF);
    }
    // std::min keeps a line of only "=" from cutting more bytes than it produced.
    out.resize(out.size() - std::min(out.size(), pads));
    return out;
}

std::string EncodeBase64Line(const std::string& bytes) {
    MailProcessMessages();
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    // Each three bytes give four characters, missing bytes shown as "=": "A" gives "QQ==".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
}

namespace {

// One encoded word "=?charset?X?text?=" starting at start; false when there is none.
bool ParseEncodedWord(const std::string& value, std::size_t start, std::size_t& end,
                      std::string& decoded) {
    // start + 2 skips the "=?"; the charset is located but not used, so the decoded bytes are not
    // converted.
    std::size_t charsetEnd = value.find('?', start + 2);
    if (charsetEnd == std::string::npos || charsetEnd + 2 >= value.size() ||
        value[charsetEnd + 2] != '?')
        return false;
    // The kind letter may be either case.
    char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(value[charsetEnd + 1])));
    std::size_t textStart = charsetEnd + 3;
    std::size_t close = value.find("?=", textStart);
    if (close == std::string::npos) return false;
    std::string text = value.substr(textStart, close - textStart);
    try {
        if (kind == 'B') {
            decoded = DecodeBase64Line(text);
        } else if (kind == 'Q') {
            // Underscores become blanks before unescaping, so an escaped "=5F" still yields an
            // underscore.
            for (char& c : text)
                if (c == '_') c = ' ';
            decoded = UnescapeLine(text);
        } else {
            return false;
        }
    } catch (const EInOutError&) {
        return false;  // not a word after all: the text stays as it is
    }
    end = close + 2;
    return true;
}

}  // namespace

// "=?x?Q?a?= =?x?Q?b?=" gives "ab", the blank between the two words dropped.
std::string DecodeEncodedWords(const std::string& value) {
    std::string out;
    std::size_t pos = 0;
    bool afterWord = false;
    while (pos < value.size()) {
        std::size_t start = value.find("=?", pos);
        std::size_t end = 0;
        std::string decoded;
        if (start == std::string::npos || !ParseEncodedWord(value, start, end, decoded)) {
            // Text that fails as a word is copied through its "=?", and the search resumes after
            // it, so "a=?b" comes out unchanged.
            std::size_t stop = start == std::string::npos ? value.size() : start + 2;
            out += value.substr(pos, stop - pos);
            pos = stop;
            afterWord = false;
            continue;
        }
        std::string between = value.substr(pos, start - pos);
        // Blank space that only separates two encoded words is not part of the text.
        if (!(afterWord && Trim(between).empty())) out += between;
        out += decoded;
        pos = end;
        afterWord = true;
    }
    return out;
}

std::string DecodeQuotedPrintableWord(const std::string& text) {
    // Decodes one line and keeps only the text before the first line break the decoding produced.
    std::string decoded = DecodeQuotedPrintable({text});
    std::size_t lineEnd = decoded.find_first_of("\r\n");
    return lineEnd == std::string::npos ? decoded : decoded.substr(0, lineEnd);
}

void TQuotedPrintable::EncodeParagraph(const std::string& paragraph) {
    std::size_t pos = 0;
    // A soft line gets its trailing "=" after escaping; control bytes (tab included), "=" and
    // bytes from 128 up are always escaped.
    auto emit = [this](const std::string& raw, bool soft) {
        std::string line;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(raw[i]);
            bool last = i + 1 == raw.size();
            // A blank at the end of a hard line would be dropped by the reader, so it
            // is escaped there; elsewhere blanks stay as they are.
            if (c < 32 || c == '=' || c >= 128 || (c == ' ' && last && !soft))
                line += Escape(c);
            else
                line += static_cast<char>(c);
        }
        if (soft) line += '=';
        m_lines.Add(line);
    };
    // Each pass needs 65 or more characters left; with no blank, the cut falls at 65. A
    // 70-character paragraph without blanks gives a 65-character soft line and a 5-character hard
    // one.
    while (paragraph.size() - pos >= kLineCut) {
        // The last blank among characters 2 to 66 opens the next line.
        std::size_t cut = std::string::npos;
        std::size_t limit = std::min(paragraph.size(), pos + kLineCut + 1);
        for (std::size_t i = limit; i > pos + 1; --i)
            if (paragraph[i - 1] == ' ') {
                cut = i - 1;
                break;
            }
        // A paragraph that ends right at the cut gets its soft break and an empty last
        // line, as the cut rule gives it.
        if (cut == std::string::npos) cut = pos + kLineCut;
        emit(paragraph.substr(pos, cut - pos), true);
        pos = cut;
    }
    emit(paragraph.substr(pos), false);
}

void TQuotedPrintable::Encode() {
    std::string data;
    char buffer[65536];
    // The whole stream is read in 64 KiB blocks before any encoding.
    for (std::size_t got; (got = m_stream.Read(buffer, sizeof buffer)) > 0;) data.append(buffer, got);
    std::string paragraph;
    std::size_t i = 0;
    while (i < data.size()) {
        char c = data[i];
        // Each break ends a paragraph, so "a\r\n\r\nb" gives "a", "" and "b".
        if (c == '\r' || c == '\n') {
            EncodeParagraph(paragraph);
            paragraph.clear();
            MailProcessMessages();
            // CR LF and LF CR are one break each.
            if (i + 1 < data.size() && (data[i + 1] == '\r' || data[i + 1] == '\n') && data[i + 1] != c) ++i;
            ++i;
            continue;
        }
        if (paragraph.size() == kMaxQuotedPrintableParagraph) throw Exception("Paragraph is too large");
        paragraph += c;
        ++i;
    }
    // Data that does not end in a break gets a soft "=" on its last line, so decoding adds no
    // break: "ab" encodes as "ab=" and "ab\r\n" as "ab".
    if (!paragraph.empty()) {
        EncodeParagraph(paragraph);
        m_lines.SetStrings(m_lines.Count() - 1, m_lines.Strings(m_lines.Count() - 1) + "=");
    }
}

void TQuotedPrintable::Decode(bool lastLineBreak) {
    std::string paragraph;
    for (int i = 0; i < m_lines.Count(); ++i) {
        const std::string& line = m_lines.Strings(i);
        // A trailing "=" marks a soft break: {"ab=", "cd"} decodes to "abcd\r\n".
        const bool softBreak = !line.empty() && line.back() == '=';
        paragraph += UnescapeLine(softBreak ? line.substr(0, line.size() - 1) : line);
        // The writer's bound: what it writes is read back.
        if (paragraph.size() > kMaxQuotedPrintableParagraph) throw Exception("Paragraph is too large");
        if (softBreak) continue;
        bool last = i + 1 == m_lines.Count();
        // A paragraph ending in byte 0x1A gets no break, and with lastLineBreak false neither does
        // the last line.
        if ((paragraph.empty() || paragraph.back() != '\x1A') && (lastLineBreak || !last)) paragraph += "\r\n";
        WriteString(m_stream, paragraph);
        paragraph.clear();
        MailProcessMessages();
    }
    // Text of a final soft line is written without a break.
    if (!paragraph.empty()) WriteString(m_stream, paragraph);
}

std::vector<std::string> EncodeQuotedPrintable(const std::string& bytes) {
    TMemoryStream stream;
    WriteString(stream, bytes);
    stream.SetPosition(0);
    TStringList lines;
    TQuotedPrintable(stream, lines).Encode();
    std::vector<std::string> out;
    for (int i = 0; i < lines.Count(); ++i) out.push_back(lines.Strings(i));
    return out;
}

std::string DecodeQuotedPrintable(const std::vector<std::string>& lines, bool lastLineBreak) {
    TStringList list;
    for (const std::string& line : lines) list.Add(line);
    TMemoryStream stream;
    TQuotedPrintable(stream, list).Decode(lastLineBreak);
    return MemoryText(stream);
}
