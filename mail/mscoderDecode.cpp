// The decoder half of the message coders.
#include "mail/mscoder.h"

#include "mail/MailStrings.h"
#include "mail/msmime.h"
#include "mail/mspars.h"
#include "mail/msuucode.h"

namespace {

// A line without the blanks a transport may have added at its end.
std::string Bare(const std::string& line) {
    std::size_t end = line.find_last_not_of(" \t");
    return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

[[noreturn]] void ParserError(int id) {
    throw EMessageParserError(LoadMailString(id));
}

// The text of a body's quoted-printable lines. A paragraph too large to be read is an
// error of the message, reported as the others are (with the message attached).
std::string DecodeBodyText(const std::vector<std::string>& lines) {
    // DecodeQuotedPrintable throws a plain Exception for an oversized paragraph; rethrowing it as
    // EMessageParserError lets Decode report it instead of the load failing.
    try {
        return DecodeQuotedPrintable(lines);
    } catch (const Exception& error) {
        throw EMessageParserError(error.Message());
    }
}

// The bytes of a part's lines, the last one without the line break that belongs to
// the boundary.
std::string JoinPartLines(const std::vector<std::string>& lines) {
    // Lines joined by CR LF with no break after the last: {"a","b"} gives "a\r\nb".
    std::string data;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) data += "\r\n";
        data += lines[i];
    }
    return data;
}

// Base64 lines, or the UU lines between a begin line and "end", decoded into data.
void WriteBinaryLines(TStream& data, const std::vector<std::string>& lines, bool uuLines) {
    // Empty lines are skipped; in UU mode the begin, grave and "end" lines are skipped too, and
    // every other line is decoded as UU or base64 according to uuLines.
    for (const std::string& l : lines) {
        if (l.empty()) continue;
        if (!uuLines) WriteString(data, DecodeBase64Line(l));
        else if (!IsBeginLine(l) && l != kUUGraveLine && LowerCase(l) != "end")
            WriteString(data, DecodeUULine(l));
    }
}

}  // namespace

// The whole input is kept in m_input for an error report and copied into the line stream, rewound
// so reading starts at the first header.
TmxCustomDecoder::TmxCustomDecoder(TStream& input) : m_input(ReadAll(input)) {
    WriteString(m_lines, m_input);
    m_lines.Reset();
}

bool TmxCustomDecoder::NextLine(std::string& line) {
    // The line is read first and the end checked after it; a false result ends the decoder's
    // reading loops.
    m_lines.NextLine(line);
    return !m_lines.EndOfData();
}

void TmxCustomDecoder::ReadHeaders(TmxHeaders& headers) {
    // Cleared first; collects lines up to the first empty line, which is consumed and separates
    // the headers from what follows.
    headers.Clear();
    std::string line;
    while (NextLine(line) && !line.empty()) headers.Add(line);
}

// Skips to a line equal to wanted (or beginning with it); false at the end of the
// data. The line found is kept in m_lastLine.
bool TmxCustomDecoder::SkipToLine(const std::string& wanted, bool prefix) {
    std::string line;
    while (NextLine(line)) {
        std::string bare = Bare(line);
        // Comparison uses the bare line, so a boundary with trailing blanks still matches.
        if (prefix ? bare.rfind(wanted, 0) == 0 : bare == wanted) {
            m_lastLine = bare;
            return true;
        }
    }
    return false;
}

void TmxCustomDecoder::Decode() {
    // A message must be set first; headers go to the message before any body is read.
    if (!m_message) throw EMessageError(LoadMailString(sMailMessageRequired));
    ReadHeaders(m_headers);
    ParseHeaders(false);
    try {
        // MIME decoding runs only when the MIME-VERSION header, read through MediaType, is "1.0".
        // A parser error keeps what was decoded so far and adds the report; other exceptions leave
        // Decode.
        if (MediaType(m_headers.GetHeader("MIME-VERSION")) == "1.0") MimeDecode();
        else PlainDecode();
    } catch (const EMessageParserError& error) {
        AddErrorReport(error.Message());
    }
    TStringList& body = m_message->Body();
    if (body.Count() > 0 && body.Strings(body.Count() - 1) == ".") body.Delete(body.Count() - 1);
}

void TmxCustomDecoder::AddErrorReport(const std::string& message) {
    // The report lines follow whatever body text was decoded, and the whole raw input goes with
    // them as a 7bit message/rfc822 attachment named original.eml, rewound for reading.
    TStringList& body = m_message->Body();
    body.Add("The following error has been occured while processing the message:");
    body.Add(message);
    body.Add("The original message will be stored as an attachment");
    auto item = std::make_unique<TmxAttItem>();
    item->SetFileName("original.eml");
    item->SetContentType("message/rfc822");
    item->SetEncoding(kEncoding7Bit);
    WriteString(item->Data(), m_input);
    item->Data().SetPosition(0);
    m_message->Attachments().Add(item.release());
}

std::string TmxCustomDecoder::NewAttachmentName(bool alternative) const {
    // The number is the current attachment count: with two attachments already, "att.2" or
    // "_alt.2"; the encoder recognises the "_alt." prefix.
    return (alternative ? "_alt." : "att.") + std::to_string(m_message->Attachments().Count());
}

int TmxCustomDecoder::EncodingOf(const std::string& transferEncoding, bool& uuLines) const {
    // Trimmed and lowercased; any "x-uue" value reads as base64 with uuLines set, so
    // WriteBinaryLines takes the UU route, and anything not base64 or quoted-printable counts as
    // 7bit.
    std::string lower = LowerCase(Trim(transferEncoding));
    uuLines = lower.rfind("x-uue", 0) == 0;
    if (lower == "base64" || uuLines) return kEncodingBase64;
    if (lower == "quoted-printable") return kEncodingQuotedPrintable;
    return kEncoding7Bit;
}

void TmxCustomDecoder::PlainDecode() {
    // Body lines are kept until the first UU begin line; from there the message is marked UU and
    // the rest is read as UU blocks.
    std::string line;
    while (NextLine(line)) {
        if (IsBeginLine(line)) {
            m_message->SetEncoding(TMsgEncoding::meUU);
            ReadUUAttachments(line);
            return;
        }
        m_message->Body().Add(line);
    }
}

void TmxCustomDecoder::ReadUUAttachments(std::string beginLine) {
    // Each block runs to the grave line or "END" in any case, empty lines skipped, and a line that
    // fails to decode is a parser error. Text between blocks is discarded; the end of the data
    // stops the search.
    for (;;) {
        auto item = std::make_unique<TmxAttItem>();
        std::string name = FileNameOfBeginLine(beginLine);
        item->SetFileName(name.empty() ? NewAttachmentName(false) : name);
        std::string line;
        while (NextLine(line) && line != kUUGraveLine && UpperCase(line) != "END") {
            if (line.empty()) continue;
            try {
                WriteString(item->Data(), DecodeUULine(line));
            } catch (const EInOutError&) {
                ParserError(sAttachmentDecodeError);
            }
        }
        item->Data().SetPosition(0);
        m_message->Attachments().Add(item.release());
        bool another = false;
        while (!another && NextLine(line)) another = IsBeginLine(line);
        if (!another) return;
        beginLine = line;
    }
}

void TmxCustomDecoder::MimeDecode() {
    // For a message from the one mailer named in this X-Mailer check, Content-Type is dropped from
    // both header copies, so the body is read as single-part text.
    if (m_headers.GetHeader("X-Mailer") == "V Mailsystem R #0001") {
        m_headers.DeleteHeader("Content-Type");
        m_message->Headers().DeleteHeader("Content-Type");
    }
    std::string contentType = m_headers.GetHeader("Content-type");
    // The type is lowercased before the tests: any multipart type is multipart, another non-text
    // type a single attachment; text or no type is an attachment only when it carries a name
    // parameter other than the one exempt name.
    std::string lower = LowerCase(contentType);
    if (Contains(lower, "multipart/alternative")) {
        m_alternativeMessage = true;
        MultipartDecode();
    } else if (Contains(lower, "multipart")) {
        MultipartDecode();
    } else if (!lower.empty() && !Contains(lower, "text/")) {
        ReadSinglePartAttachment();
    } else {
        std::string name = ExtractParameter("name", lower);
        if (!name.empty() && name != "cc:mail") ReadSinglePartAttachment();
        else ReadSinglePartText();
    }
}

void TmxCustomDecoder::MultipartDecode() {
    // Boundary lines are the parameter prefixed with "--"; everything before the first is preamble
    // and skipped, and a message without one is a parser error.
    m_boundary = "--" + ExtractParameter("Boundary", m_headers.GetHeader("Content-type"));
    if (!SkipToLine(m_boundary, false)) ParserError(sNoBoundary);
    bool firstIsAttachment = false;
    if (ReadFirstPart(firstIsAttachment)) return;
    ReadOtherParts(firstIsAttachment);
}

bool TmxCustomDecoder::ReadFirstPart(bool& partIsAttachment) {
    ReadHeaders(m_partHeaders);
    std::string type = m_partHeaders.GetHeader("Content-Type");
    // A first part of type multipart/alternative switches to its inner boundary, keeping the outer
    // one for LeaveAlternative, and the inner first part is read instead.
    if (Contains(LowerCase(type), "multipart/alternative")) {
        m_inAlternative = true;
        m_outerBoundary = m_boundary;
        m_boundary = "--" + ExtractParameter("boundary", type);
        if (!SkipToLine(m_boundary, false)) ParserError(sNoBoundary);
        ReadHeaders(m_partHeaders);
        type = m_partHeaders.GetHeader("Content-Type");
    }
    std::string encoding = LowerCase(m_partHeaders.GetHeader("Content-Transfer-Encoding"));
    // A base64 first part is no body text: its headers stay in m_partHeaders and ReadOtherParts
    // reads it as the first attachment.
    if (encoding == "base64") {
        partIsAttachment = true;
        return false;
    }
    TStringList& body = m_message->Body();
    body.Clear();
    // A quoted-printable body marks the message ISO-8859-1, which the encoder's rules turn back
    // into quoted-printable.
    bool quoted = encoding == "quoted-printable";
    if (quoted) m_message->SetCharSet(TCharSet::csISO8859);
    // Every line up to the boundary is text, the empty one in front of it included.
    std::vector<std::string> lines;
    std::string line;
    bool closing = false;
    bool ended = true;
    while (NextLine(line)) {
        std::string bare = Bare(line);
        // Here the boundary must match the whole bare line, either "--b" or the closing "--b--".
        if (bare == m_boundary || bare == m_boundary + "--") {
            closing = bare != m_boundary;
            ended = false;
            break;
        }
        lines.push_back(line);
    }
    if (lines.empty()) lines.push_back("");
    if (quoted) {
        body.SetText(DecodeBodyText(lines));
    } else {
        for (const std::string& l : lines) body.Add(l);
    }
    // Outside a nested alternative, a closing boundary right after the first part ends the
    // message, which then takes that part's media type, e.g. text/html.
    if (closing) {
        // A nested alternative that held only its text: the outer message goes on.
        if (m_inAlternative) return !LeaveAlternative();
        m_message->SetContentType(MediaType(type));
        return true;
    }
    if (ended) ParserError(sNoBoundary);
    return false;
}

void TmxCustomDecoder::ReadOtherParts(bool haveHeaders) {
    for (;;) {
        // haveHeaders holds only on the first pass, when ReadFirstPart left a base64 part's
        // headers.
        if (!haveHeaders) ReadHeaders(m_partHeaders);
        haveHeaders = false;
        std::string type = m_partHeaders.GetHeader("Content-type");
        auto item = std::make_unique<TmxAttItem>();
        // The type defaults to text/plain; the file name comes from the Content-Type name, then
        // the Content-Disposition filename, then a generated "att." or "_alt." name.
        item->SetContentType(type.empty() ? "text/plain" : MediaType(type));
        item->SetFileName(ExtractParameter("name", type));
        bool uuLines = false;
        int encoding = EncodingOf(m_partHeaders.GetHeader("Content-Transfer-Encoding"), uuLines);
        item->SetEncoding(encoding);
        if (item->FileName().empty()) {
            item->SetFileName(ExtractParameter("filename", m_partHeaders.GetHeader("Content-Disposition")));
            item->SetEncoding(encoding);
            if (item->FileName().empty()) {
                std::string keptType = item->ContentType();
                item->SetFileName(NewAttachmentName(m_inAlternative || m_alternativeMessage));
                item->SetContentType(keptType);
                item->SetEncoding(encoding);
            }
        }
        std::vector<std::string> lines;
        std::string line;
        std::string endLine;
        bool ended = true;
        while (NextLine(line)) {
            // Any line beginning with the boundary ends the part, the closing "--b--" included.
            if (Bare(line).rfind(m_boundary, 0) == 0) {
                endLine = Bare(line);
                ended = false;
                break;
            }
            lines.push_back(line);
        }
        try {
            TMemoryStream& data = item->Data();
            if (encoding == kEncodingBase64) {
                WriteBinaryLines(data, lines, uuLines);
            } else if (encoding == kEncodingQuotedPrintable) {
                // No line break is added after the last line, as the break before a boundary
                // belongs to the boundary; JoinPartLines keeps the same rule for 7bit parts.
                WriteString(data, DecodeQuotedPrintable(lines, false));
            } else {
                WriteString(data, JoinPartLines(lines));
            }
            data.SetPosition(0);
        } catch (const EMessageParserError&) {
            throw;
        } catch (const Exception&) {
            ParserError(sAttachmentDecodeError);
        }
        m_message->Attachments().Add(item.release());
        // An ordinary boundary starts the next part; a closing one, or the end of the data, ends
        // this boundary's parts, and inside a nested alternative LeaveAlternative decides whether
        // outer parts follow.
        if (!ended && endLine != m_boundary + "--") continue;
        if (!m_inAlternative || !LeaveAlternative()) return;
    }
}

bool TmxCustomDecoder::LeaveAlternative() {
    m_inAlternative = false;
    m_boundary = m_outerBoundary;
    // Searches by prefix for the outer boundary after the inner closing; not finding it is a
    // parser error, and the result is false when the line found is the closing "--b--".
    if (!SkipToLine(m_boundary, true)) ParserError(sNoClosingBoundary);
    return m_lastLine != m_boundary + "--";
}

void TmxCustomDecoder::ReadSinglePartAttachment() {
    // The whole rest of the input is one attachment described by the message headers; a missing
    // Content-Type is a parser error.
    std::string type = m_headers.GetHeader("Content-type");
    if (type.empty()) ParserError(sContentTypeMissing);
    auto item = std::make_unique<TmxAttItem>();
    std::string media = MediaType(type);
    item->SetFileName(ExtractParameter("name", type));
    bool uuLines = false;
    int encoding = EncodingOf(m_headers.GetHeader("Content-Transfer-Encoding"), uuLines);
    if (item->FileName().empty())
        item->SetFileName(ExtractParameter("filename", m_headers.GetHeader("Content-Disposition")));
    if (item->FileName().empty()) item->SetFileName(NewAttachmentName(false));
    item->SetContentType(media);
    item->SetEncoding(encoding);
    std::vector<std::string> lines;
    std::string line;
    while (NextLine(line)) {
        // A lone "." ends base64 data; other encodings keep every line, 7bit ones each followed by
        // CR LF.
        if (encoding == kEncodingBase64 && line == ".") break;
        lines.push_back(line);
    }
    try {
        TMemoryStream& data = item->Data();
        if (encoding == kEncodingBase64) {
            WriteBinaryLines(data, lines, uuLines);
        } else if (encoding == kEncodingQuotedPrintable) {
            WriteString(data, DecodeQuotedPrintable(lines));
        } else {
            for (const std::string& l : lines) WriteString(data, l + "\r\n");
        }
        data.SetPosition(0);
    } catch (const EMessageParserError&) {
        throw;
    } catch (const Exception&) {
        ParserError(sAttachmentDecodeError);
    }
    m_message->Attachments().Add(item.release());
}

void TmxCustomDecoder::ReadSinglePartText() {
    std::string media = LowerCase(MediaType(m_headers.GetHeader("Content-Type")));
    // An html or rtf type is kept on the message so encoding writes it back as that type.
    if (media == "text/html" || media == "text/rtf") m_message->SetContentType(media);
    TStringList& body = m_message->Body();
    body.Clear();
    std::string encoding = LowerCase(Trim(m_headers.GetHeader("Content-Transfer-Encoding")));
    if (encoding == "quoted-printable") m_message->SetCharSet(TCharSet::csISO8859);
    std::vector<std::string> lines;
    std::string line;
    if (encoding == "base64") {
        std::string bytes;
        try {
            while (NextLine(line))
                if (!line.empty()) bytes += DecodeBase64Line(line);
        } catch (const EInOutError&) {
            ParserError(sAttachmentDecodeError);
        }
        body.SetText(bytes);
        return;
    }
    while (NextLine(line)) {
        if (IsBeginLine(line)) {
            // Plain mail with a UU block, labelled as MIME text: read it again as such.
            m_lines.Reset();
            body.Clear();
            // The message keeps its headers whole; only the decoder's copy loses the
            // MIME ones.
            ReadHeaders(m_headers);
            // With again set, the message decoder empties its address lists before they are parsed
            // a second time.
            ParseHeaders(true);
            for (const char* name : {"MIME-VERSION", "CONTENT-TYPE", "CONTENT-TRANSFER-ENCODING"})
                m_headers.DeleteHeader(name);
            PlainDecode();
            return;
        }
        lines.push_back(line);
    }
    if (encoding == "quoted-printable") body.SetText(DecodeBodyText(lines));
    else
        for (const std::string& l : lines) body.Add(l);
}

void TmxMessageDecoder::ParseHeaders(bool again) {
    // The message must be a TmxMessage; when again is set, To, CC and BCC are emptied so the
    // second parse of the same headers starts from empty lists.
    auto* message = dynamic_cast<TmxMessage*>(m_message);
    if (!message) throw EMessageError("A mail message decoder needs a TmxMessage");
    if (again) {
        message->Recipients().Clear();
        message->CC().Clear();
        message->BCC().Clear();
    }
    message->ParseHeaders(m_headers);
}

void TmxArticleDecoder::ParseHeaders(bool) {
    auto* article = dynamic_cast<TmxArticle*>(m_message);
    if (!article) throw EMessageError("An article decoder needs a TmxArticle");
    article->ParseHeaders(m_headers);
}
