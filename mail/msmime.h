// The line coders of mail text: base64 (RFC 2045), quoted-printable, and the encoded
// words of header values (RFC 2047). Lines are of any length.
#pragma once

#include <string>
#include <vector>

#include "mail/MailStreams.h"
#include "ui/Classes.h"

// Decodes one line of base64 (surrounding blanks ignored); a character outside the
// alphabet raises EInOutError "Invalid Character". A last group of two or three
// characters gives its one or two bytes.
std::string DecodeBase64Line(const std::string& text);
// Encodes bytes as one line, padded with "=" to a multiple of four characters.
std::string EncodeBase64Line(const std::string& bytes);

// Replaces the encoded words of a header value by their text (the charset is dropped).
// Blank space between two adjacent encoded words goes; blank space between a word and
// plain text stays; an underscore is a blank only inside a Q-encoded word.
std::string DecodeEncodedWords(const std::string& value);
// Decodes one line of quoted-printable text and returns its first line.
std::string DecodeQuotedPrintableWord(const std::string& text);

// Quoted-printable text between a stream of bytes and a list of lines.
class TQuotedPrintable {
public:
    TQuotedPrintable(TStream& stream, TStringList& lines) : m_stream(stream), m_lines(lines) {}

    // Reads the stream from its position into lines (added to the list). Hard line
    // breaks (CR LF, LF CR, CR, LF) end paragraphs; a paragraph is cut into lines of
    // 65 characters before escapes, at a blank where one falls, with soft breaks.
    // Data that does not end with a line break ends with a soft break, so that the
    // reader adds none.
    void Encode();
    // Writes the lines into the stream, each hard line break as CR LF; without
    // lastLineBreak the last line gets none (the lines are a MIME part whose final line
    // break belongs to the boundary after it).
    void Decode(bool lastLineBreak = true);

private:
    void EncodeParagraph(const std::string& paragraph);

    TStream& m_stream;
    TStringList& m_lines;
};

// The quoted-printable form of bytes, as lines (soft breaks included).
std::vector<std::string> EncodeQuotedPrintable(const std::string& bytes);
// The bytes of quoted-printable lines (see TQuotedPrintable::Decode).
std::string DecodeQuotedPrintable(const std::vector<std::string>& lines, bool lastLineBreak = true);
