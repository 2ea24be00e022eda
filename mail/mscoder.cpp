// The encoder half of the message coders.
#include "mail/mscoder.h"

#include <random>

#include "mail/MailStrings.h"
#include "mail/msmime.h"
#include "mail/mspars.h"
#include "mail/msuucode.h"

namespace {

// A body line this long or longer makes the body quoted-printable, so that no line
// on the wire comes near the line limit of mail transports.
constexpr std::size_t kLongLine = 256;
// Bytes per base64 line (76 characters).
constexpr std::size_t kBase64LineBytes = 57;

bool StartsWithAlt(const std::string& fileName) {
    // True when the lowercased file name begins with "_alt.", the prefix the decoder gives unnamed
    // alternative parts; such attachments are written inside a nested multipart/alternative.
    return LowerCase(ExtractFileName(fileName)).rfind("_alt.", 0) == 0;
}

std::string ReadChunk(TStream& stream, std::size_t count) {
    // The buffer is cut to the count Read returned, so a chunk shorter than count tells the caller
    // the stream is exhausted.
    std::string chunk(count, '\0');
    chunk.resize(stream.Read(&chunk[0], count));
    return chunk;
}

}  // namespace

TmxCustomEncoder::TmxCustomEncoder(TmxCustomMessage& message) : m_message(message) {
    const TStringList& body = message.Body();
    // Stops at the first body line of 256 characters or more; m_longLines then makes a us-ascii
    // body quoted-printable in both WritePlainContentHeaders and WriteBodyText.
    for (int i = 0; i < body.Count() && !m_longLines; ++i)
        m_longLines = body.Strings(i).size() >= kLongLine;
}

void TmxCustomEncoder::WriteLine(const std::string& line) {
    // Lines end in CR LF; SetStream must have been called first, as m_stream starts out null.
    WriteString(*m_stream, line);
    WriteString(*m_stream, "\r\n");
}

std::string TmxCustomEncoder::FormatAddress(const TmxMailAddress& address) {
    std::string name = address.Name();
    // A name already in double quotes is kept; otherwise one holding a listed special is quoted
    // with each quote and backslash escaped, so Smith, J. becomes "Smith, J." <address>.
    bool quoted = name.size() >= 2 && name.front() == '"' && name.back() == '"';
    if (!quoted && name.find_first_of("()<>[]:;@\\,.\"") != std::string::npos) {
        std::string escaped = "\"";
        for (char c : name) {
            if (c == '"' || c == '\\') escaped += '\\';
            escaped += c;
        }
        name = escaped + "\"";
    }
    return name + " <" + address.Address() + ">";
}

std::string TmxCustomEncoder::NewBoundary(const std::string& differentFrom) {
    // Seeded once and shared by every encoder; each boundary is eight characters from '0' to '8',
    // drawn again until it differs from differentFrom, so a nested boundary never equals its outer
    // one.
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> digit(0, 8);
    std::string boundary;
    do {
        boundary.clear();
        for (int i = 0; i < 8; ++i) boundary += static_cast<char>('0' + digit(generator));
    } while (boundary == differentFrom);
    return boundary;
}

void TmxCustomEncoder::WriteCommonHeaders() {
    TmxHeaders& headers = m_message.Headers();
    // The generated headers are deleted from the message's own list, which stays changed after
    // encoding, so the remaining lines are copied without writing any of them twice.
    for (const char* name : {"From", "To", "CC", "BCC", "Return-Receipt-To", "X-Priority", "Subject",
                             "Mime-Version", "Content-Type", "X-Encoding", "Content-Transfer-Encoding"})
        headers.DeleteHeader(name);
    for (int i = 0; i < headers.Count(); ++i) WriteLine(headers.Strings(i));
    if (!m_message.Subject().empty()) WriteLine("Subject:  " + m_message.Subject());
    if (m_message.Encoding() == TMsgEncoding::meMIME) WriteLine("Mime-Version: 1.0");
}

void TmxCustomEncoder::Encode() {
    m_stream->SetPosition(0);
    WriteHeaders();
    // A UU message has no MIME structure: body lines and begin/end blocks only.
    if (m_message.Encoding() == TMsgEncoding::meUU) {
        WriteUUBody();
        return;
    }
    std::string type = m_message.ContentType();
    // The checks run in order: a multipart type wins over attachments, which win over an html or
    // rtf type.
    if (type == "multipart/mixed") WriteMultipartBody(false);
    else if (type == "multipart/alternative") WriteMultipartBody(true);
    // Any other message with an attachment is that attachment: its data is the body, also
    // when it is the "_htmbody.htm" or "_rtfbody.rtf" that makes the type text/html or
    // text/rtf (the body text is then empty, and writing it would send nothing).
    else if (m_message.Attachments().Count() > 0) WriteSinglePartBody();
    else if (type == "text/html" || type == "text/rtf") WriteHtmlRtfBody(type);
    // A type of the user's own with nothing to attach: the body is all there is.
    else WritePlainBody();
}

void TmxCustomEncoder::WritePlainContentHeaders() {
    // ISO-8859-1 text is always quoted-printable, us-ascii only when a long line was found;
    // WriteBodyText makes the same choice from the same two values.
    if (m_message.CharSet() == TCharSet::csISO8859) {
        WriteLine("Content-Type: text/plain; charset=\"iso-8859-1\"");
        WriteLine("Content-Transfer-Encoding: quoted-printable");
    } else {
        WriteLine("Content-Type: text/plain; charset=\"us-ascii\"");
        WriteLine(m_longLines ? "Content-Transfer-Encoding: quoted-printable"
                              : "Content-Transfer-Encoding: 7bit");
    }
}

void TmxCustomEncoder::WriteBodyText() {
    const TStringList& body = m_message.Body();
    if (m_message.CharSet() == TCharSet::csISO8859 || m_longLines) {
        // Quoted-printable encodes the body as one text, so its lines are cut anew at 65
        // characters instead of following the body's own lines.
        for (const std::string& line : EncodeQuotedPrintable(body.Text())) WriteLine(line);
        return;
    }
    for (int i = 0; i < body.Count(); ++i) WriteLine(body.Strings(i));
}

void TmxCustomEncoder::WritePlainBody() {
    WritePlainContentHeaders();
    WriteLine("");
    WriteBodyText();
}

void TmxCustomEncoder::WriteHtmlRtfBody(const std::string& contentType) {
    std::string line = contentType == "text/html" ? "Content-Type: text/html" : "Content-Type: text/rtf";
    if (m_message.CharSet() == TCharSet::csISO8859) line += "; charset=\"iso-8859-1\"";
    WriteLine(line);
    WriteLine("Content-Transfer-Encoding: quoted-printable");
    WriteLine("");
    // Body becomes the encoded text it is sent as.
    TStringList& body = m_message.Body();
    std::vector<std::string> encoded = EncodeQuotedPrintable(body.Text());
    body.Clear();
    for (const std::string& text : encoded) {
        body.Add(text);
        WriteLine(text);
    }
}

void TmxCustomEncoder::WriteSinglePartBody() {
    TmxAttList& attachments = m_message.Attachments();
    // The first attachment is the whole body; "_htmbody.htm" and "_rtfbody.rtf" go out as bare
    // text/html or text/rtf only when they are the sole attachment, otherwise as a named
    // attachment with a disposition.
    TmxAttItem& item = *attachments.Items(0);
    std::string name = ExtractFileName(item.FileName());
    std::string lower = LowerCase(name);
    bool alone = attachments.Count() == 1;
    bool ordinary = false;
    if (alone && lower == "_htmbody.htm") {
        WriteLine("Content-Type: text/html");
    } else if (alone && lower == "_rtfbody.rtf") {
        WriteLine("Content-Type: text/rtf");
    } else {
        WriteLine("Content-Type: " + item.ContentType() + "; name=\"" + name + "\"");
        ordinary = true;
    }
    WriteLine(std::string("Content-Transfer-Encoding: ") + kEncodingNames[item.Encoding()]);
    if (ordinary) WriteLine("Content-Disposition: attachment; filename=\"" + name + "\"");
    WriteLine("");
    WriteAttachmentData(item);
}

void TmxCustomEncoder::WriteAttachmentData(TmxAttItem& item) {
    TMemoryStream& data = item.Data();
    // Rewound before and after, so the item's data is left at its start for any later reader.
    data.SetPosition(0);
    switch (item.Encoding()) {
        case kEncodingBase64:
            // 57 bytes make one 76-character line; a short chunk ends the loop, so 114 bytes give
            // two full lines and then an empty one from the empty last read.
            for (;;) {
                std::string chunk = ReadChunk(data, kBase64LineBytes);
                WriteLine(EncodeBase64Line(chunk));
                if (chunk.size() < kBase64LineBytes) break;
            }
            break;
        case kEncodingQuotedPrintable:
            for (const std::string& line : EncodeQuotedPrintable(MemoryText(data))) WriteLine(line);
            break;
        default:
            for (const std::string& line : SplitLines(MemoryText(data))) WriteLine(line);
            break;
    }
    data.SetPosition(0);
}

void TmxCustomEncoder::WriteMultipartBody(bool alternative) {
    TmxAttList& attachments = m_message.Attachments();
    // The first attachment is the html or rtf body only when the body text is empty and its file
    // is "_htmbody.htm" or "_rtfbody.rtf"; that part then gets no name or disposition.
    bool bodyEmpty = m_message.Body().Count() == 0;
    std::string first = attachments.Count() > 0 ? LowerCase(ExtractFileName(attachments.Items(0)->FileName())) : "";
    bool htm = attachments.Count() > 0 && bodyEmpty && first == "_htmbody.htm";
    bool rtf = attachments.Count() > 0 && bodyEmpty && first == "_rtfbody.rtf";

    std::string boundary = NewBoundary();
    WriteLine("Content-Type: " + m_message.ContentType() + "; boundary=\"" + boundary + "\"");
    WriteLine("");
    WriteLine(LoadMailString(sMultipartPreamble));
    WriteLine("");
    WriteLine("--" + boundary);

    // A multipart/mixed message whose first attachment is an "_alt." file nests a
    // multipart/alternative holding the body and the leading "_alt." attachments. With body "Hi",
    // "_alt.1" and "a.pdf": "--B1", the alternative header, "--B2", the text, "--B2", "_alt.1",
    // "--B2--", "--B1", "a.pdf" with its name, "--B1--".
    bool nested = attachments.Count() > 0 && StartsWithAlt(first);
    std::string outer;
    if (nested && !alternative) {
        outer = boundary;
        boundary = NewBoundary(outer);
        WriteLine("Content-Type:  multipart/alternative; boundary=\"" + boundary + "\"");
        WriteLine("Content-Transfer-Encoding: 7bit");
        WriteLine("");
        WriteLine("--" + boundary);
    }
    // The body text, when present, is the first part, with the same header and encoding rules as a
    // plain message.
    if (!bodyEmpty) {
        WritePlainContentHeaders();
        WriteLine("");
        WriteBodyText();
        WriteLine("");
        WriteLine("--" + boundary);
    }
    for (int i = 0; i < attachments.Count(); ++i) {
        TmxAttItem& item = *attachments.Items(i);
        std::string name = ExtractFileName(item.FileName());
        // Each later part opens with a blank line and the current boundary; only the first part
        // can be the body file.
        if (i > 0) {
            WriteLine("");
            WriteLine("--" + boundary);
            htm = rtf = false;
        }
        // Name and disposition go only to multipart/mixed parts outside a nested alternative that
        // are not the body file.
        bool plainItem = !alternative && !nested && !htm && !rtf;
        std::string typeLine = "Content-Type: " + item.ContentType();
        if (plainItem) typeLine += "; name=\"" + name + "\"";
        WriteLine(typeLine);
        WriteLine(std::string("Content-Transfer-Encoding: ") + kEncodingNames[item.Encoding()]);
        if (plainItem) WriteLine("Content-Disposition: attachment; filename=\"" + name + "\"");
        WriteLine("");
        WriteAttachmentData(item);
        WriteLine("");
        // The last part closes the current boundary; a nested alternative closes as soon as the
        // next attachment is not an "_alt." file, and the outer boundary takes over.
        if (i + 1 == attachments.Count()) {
            WriteLine("--" + boundary + "--");
        } else if (nested && !alternative && !StartsWithAlt(attachments.Items(i + 1)->FileName())) {
            nested = false;
            WriteLine("--" + boundary + "--");
            boundary = outer;
        }
    }
}

void TmxCustomEncoder::WriteUUBody() {
    // The empty line ends the headers; body lines go out unencoded, each attachment as a "begin
    // 600 name" block of UU lines, the grave line and "end".
    WriteLine("");
    const TStringList& body = m_message.Body();
    for (int i = 0; i < body.Count(); ++i) WriteLine(body.Strings(i));
    TmxAttList& attachments = m_message.Attachments();
    for (int i = 0; i < attachments.Count(); ++i) {
        TmxAttItem& item = *attachments.Items(i);
        WriteLine("");
        WriteLine("begin 600 " + ExtractFileName(item.FileName()));
        TMemoryStream& data = item.Data();
        data.SetPosition(0);
        for (;;) {
            std::string chunk = ReadChunk(data, kUULineBytes);
            WriteLine(EncodeUULine(chunk));
            if (chunk.size() < kUULineBytes) break;
        }
        data.SetPosition(0);
        WriteLine(kUUGraveLine);
        WriteLine("end");
    }
}

void TmxMessageEncoder::WriteAddressHeader(const std::string& tag, const TmxAddressList& list) {
    // An empty list writes no header. The tag gets its colon and is padded to ten columns, and
    // later addresses go on continuation lines of ten blanks, each but the last ending in a comma:
    // "To" with two gives "To:       a <x>," and then "          b <y>".
    if (list.Count() == 0) return;
    std::string head = !tag.empty() && tag.back() == ':' ? tag : tag + ":";
    if (head.size() < 10) head.resize(10, ' ');
    for (int i = 0; i < list.Count(); ++i) {
        std::string entry = FormatAddress(*list.Items(i));
        if (i + 1 < list.Count()) entry += ",";
        WriteLine((i == 0 ? head : std::string(10, ' ')) + entry);
    }
}

void TmxMessageEncoder::WriteHeaders() {
    // m_message must be a TmxMessage; only To and CC are written from the address lists. Low
    // priority writes 5, high writes 1, any other nothing.
    auto& message = static_cast<TmxMessage&>(m_message);
    WriteLine("From:     " + FormatAddress(message.Sender()));
    WriteAddressHeader("To", message.Recipients());
    WriteAddressHeader("CC", message.CC());
    if (message.ReturnReceipt()) WriteLine("Return-Receipt-To: <" + message.Sender().Address() + ">");
    if (message.Priority() == TPriority::ptLow) WriteLine("X-Priority: 5");
    if (message.Priority() == TPriority::ptHigh) WriteLine("X-Priority: 1");
    WriteCommonHeaders();
}

void TmxArticleEncoder::WriteHeaders() {
    auto& article = static_cast<TmxArticle&>(m_message);
    WriteLine("From:     " + FormatAddress(article.Sender()));
    WriteLine("Newsgroups: " + article.NewsGroups());
    WriteCommonHeaders();
}
