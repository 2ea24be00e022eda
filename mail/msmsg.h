// A mail message (TmxMessage: sender, recipients, copies, blind copies) and a news
// article (TmxArticle: newsgroups) as components: subject, header lines, body lines,
// attachments, the MIME or UU form and the character set. SaveToStream writes the
// message text through the encoder, LoadFromStream reads one through the decoder.
// A message owns its addresses, headers, body and attachments.
#pragma once

#include <string>

#include "mail/msmsgcls.h"
#include "ui/Classes.h"

class EMessageError : public Exception {
public:
    using Exception::Exception;
};

enum class TMsgEncoding { meMIME = 0, meUU = 1 };
enum class TCharSet { csUSASCII = 0, csISO8859 = 1 };
enum class TPriority { ptLow = 0, ptNormal = 1, ptHigh = 2 };

class TmxCustomMessage : public TComponent {
public:
    explicit TmxCustomMessage(TComponent* owner);

    TmxMailAddress& Sender() { return m_sender; }
    const TmxMailAddress& Sender() const { return m_sender; }
    void SetSender(const TmxMailAddress& sender) { m_sender.Assign(&sender); }
    const std::string& Subject() const { return m_subject; }
    void SetSubject(const std::string& subject) { m_subject = subject; }
    TmxHeaders& Headers() { return m_headers; }
    const TmxHeaders& Headers() const { return m_headers; }
    void SetHeaders(const TStringList& headers) { m_headers.Assign(&headers); }
    TStringList& Body() { return m_body; }
    const TStringList& Body() const { return m_body; }
    void SetBody(const TStringList& body) { m_body.Assign(&body); }
    TmxAttList& Attachments() { return m_attachments; }
    const TmxAttList& Attachments() const { return m_attachments; }
    // Takes the items of attachments over (the message then owns them; the list is
    // left empty).
    void SetAttachments(TmxAttList& attachments);
    TMsgEncoding Encoding() const { return m_encoding; }
    void SetEncoding(TMsgEncoding encoding) { m_encoding = encoding; }
    TCharSet CharSet() const { return m_charSet; }
    void SetCharSet(TCharSet charSet) { m_charSet = charSet; }
    // The content type the encoder writes, derived from the body and attachments.
    std::string ContentType();
    void SetContentType(const std::string& type) { m_contentType = LowerCase(type); }
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    virtual void Validate();
    virtual void SaveToStream(TStream& stream) = 0;
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void Clear();
    virtual void ParseHeaders(const TmxHeaders& headers) = 0;

    void Assign(const TPersistent* source) override;

protected:
    // Reads every attachment's data from its file once the stored properties are read;
    // a file that cannot be read raises the stream's error with its name, and the
    // message is left with no attachments at all.
    void Loaded() override;

private:
    TmxMailAddress m_sender;
    std::string m_subject;
    TmxHeaders m_headers;
    TStringList m_body;
    TmxAttList m_attachments;
    TMsgEncoding m_encoding = TMsgEncoding::meMIME;
    TCharSet m_charSet = TCharSet::csUSASCII;
    std::string m_contentType = "text/plain";
    int m_tag = 0;
};

class TmxMessage : public TmxCustomMessage {
public:
    explicit TmxMessage(TComponent* owner);

    TmxAddressList& Recipients() { return m_recipients; }
    const TmxAddressList& Recipients() const { return m_recipients; }
    TmxAddressList& CC() { return m_cc; }
    const TmxAddressList& CC() const { return m_cc; }
    TmxAddressList& BCC() { return m_bcc; }
    const TmxAddressList& BCC() const { return m_bcc; }
    bool ReturnReceipt() const { return m_returnReceipt; }
    void SetReturnReceipt(bool value) { m_returnReceipt = value; }
    TPriority Priority() const { return m_priority; }
    void SetPriority(TPriority priority) { m_priority = priority; }

    void Validate() override;
    void SaveToStream(TStream& stream) override;
    void LoadFromStream(TStream& stream) override;
    void Clear() override;
    void ParseHeaders(const TmxHeaders& headers) override;
    void Assign(const TPersistent* source) override;

private:
    TmxAddressList m_recipients;
    TmxAddressList m_cc;
    TmxAddressList m_bcc;
    bool m_returnReceipt = false;
    TPriority m_priority = TPriority::ptNormal;
};

class TmxArticle : public TmxCustomMessage {
public:
    explicit TmxArticle(TComponent* owner);

    const std::string& NewsGroups() const { return m_newsGroups; }
    void SetNewsGroups(const std::string& groups) { m_newsGroups = groups; }
    const std::string& Path() const { return m_path; }
    const std::string& MessageID() const { return m_messageID; }

    void Validate() override;
    void SaveToStream(TStream& stream) override;
    void LoadFromStream(TStream& stream) override;
    void Clear() override;
    void ParseHeaders(const TmxHeaders& headers) override;
    void Assign(const TPersistent* source) override;

private:
    std::string m_newsGroups;
    std::string m_path;
    std::string m_messageID;
};
