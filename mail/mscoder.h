// Turning a message into mail text and back. An encoder writes the header block and a
// plain, quoted-printable, MIME multipart (attachments in base64 or quoted-printable)
// or UU body; a decoder reads those forms and turns a parse error into a readable
// message that carries the text it received as an attachment ("original.eml").
// Encoder and decoder live for one SaveToStream or LoadFromStream call.
//
// The text is written as it is; the SMTP client dot-stuffs it on the wire.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mail/msmsg.h"
#include "mail/msutils.h"

class EMessageParserError : public Exception {
public:
    using Exception::Exception;
};

class TmxCustomEncoder {
public:
    explicit TmxCustomEncoder(TmxCustomMessage& message);
    virtual ~TmxCustomEncoder() = default;

    void SetStream(TStream* stream) { m_stream = stream; }
    // Writes the whole message at position 0 of the stream.
    void Encode();

protected:
    virtual void WriteHeaders() = 0;
    void WriteLine(const std::string& line);
    // The headers every kind writes after its own: the message's other header lines
    // (generated ones removed), the subject and the MIME version.
    void WriteCommonHeaders();
    // name <address>, the name quoted when it holds a character that has a meaning
    // in an address header.
    static std::string FormatAddress(const TmxMailAddress& address);

    TmxCustomMessage& m_message;

private:
    std::string NewBoundary(const std::string& differentFrom = std::string());
    void WritePlainContentHeaders();
    void WriteBodyText();
    void WritePlainBody();
    void WriteHtmlRtfBody(const std::string& contentType);
    void WriteSinglePartBody();
    void WriteMultipartBody(bool alternative);
    void WriteUUBody();
    void WriteAttachmentData(TmxAttItem& item);

    TStream* m_stream = nullptr;
    std::vector<std::string> m_bodyLines;
    bool m_longLines = false;
};

class TmxMessageEncoder : public TmxCustomEncoder {
public:
    using TmxCustomEncoder::TmxCustomEncoder;

protected:
    void WriteHeaders() override;

private:
    void WriteAddressHeader(const std::string& tag, const TmxAddressList& list);
};

class TmxArticleEncoder : public TmxCustomEncoder {
public:
    using TmxCustomEncoder::TmxCustomEncoder;

protected:
    void WriteHeaders() override;
};

class TmxCustomDecoder {
public:
    // Copies the whole input.
    explicit TmxCustomDecoder(TStream& input);
    virtual ~TmxCustomDecoder() = default;

    void SetMessage(TmxCustomMessage* message) { m_message = message; }
    void Decode();

protected:
    // Hands the message headers to the message; again is true when the same message
    // is parsed a second time (a UU block found in what looked like MIME text).
    virtual void ParseHeaders(bool again) = 0;

    TmxHeaders m_headers;
    TmxCustomMessage* m_message = nullptr;

private:
    void ReadHeaders(TmxHeaders& headers);
    bool NextLine(std::string& line);
    bool SkipToLine(const std::string& wanted, bool prefix);
    void PlainDecode();
    void ReadUUAttachments(std::string beginLine);
    void MimeDecode();
    void MultipartDecode();
    // True when the first part ended the message.
    bool ReadFirstPart(bool& partIsAttachment);
    void ReadOtherParts(bool haveHeaders);
    // The nested alternative part is over: back to the outer boundary. True when
    // another part of the outer message follows.
    bool LeaveAlternative();
    void ReadSinglePartAttachment();
    void ReadSinglePartText();
    int EncodingOf(const std::string& transferEncoding, bool& uuLines) const;
    std::string NewAttachmentName(bool alternative) const;
    void AddErrorReport(const std::string& message);

    TLineStream m_lines;
    std::string m_input;
    TmxHeaders m_partHeaders;
    std::string m_boundary;
    std::string m_outerBoundary;
    bool m_inAlternative = false;
    bool m_alternativeMessage = false;
    // The line that the last SkipToLine stopped at.
    std::string m_lastLine;
};

class TmxMessageDecoder : public TmxCustomDecoder {
public:
    using TmxCustomDecoder::TmxCustomDecoder;

protected:
    void ParseHeaders(bool again) override;
};

class TmxArticleDecoder : public TmxCustomDecoder {
public:
    using TmxCustomDecoder::TmxCustomDecoder;

protected:
    void ParseHeaders(bool again) override;
};
