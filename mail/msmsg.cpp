/*
 * Implements the mail message and news article components. The shared base derives the content
 * type the encoder writes from the encoding, the body and the attachment names. It also checks the
 * sender, clears and copies its state, and reads attachment data from files once loading is done.
 * Saving and loading hand the whole message to an encoder or decoder built for that one call. Each
 * derived Assign copies its own fields first and then calls the base Assign for the shared ones.
 */
#include "mail/msmsg.h"

#include "mail/MailStrings.h"
#include "mail/mscoder.h"
#include "mail/mspars.h"

namespace {
// Prefix test on the lower-cased bare file name: "C:\mail\_ALT.HTM" becomes "_alt.htm", which
// starts with "_alt.", so it counts; "x_alt.htm" does not.
bool HasAltPrefix(const TmxAttItem& item) {
    return LowerCase(ExtractFileName(item.FileName())).rfind("_alt.", 0) == 0;
}
}  // namespace

TmxCustomMessage::TmxCustomMessage(TComponent* owner) : TComponent(owner) {}

void TmxCustomMessage::SetAttachments(TmxAttList& attachments) {
    m_attachments.Clear();
    // Release empties the given list and the message takes over each item; the type stored here is
    // only a first value, since ContentType() derives it again from the body and attachments.
    for (auto& item : attachments.Release()) m_attachments.Add(item.release());
    m_contentType = m_attachments.Count() == 0 ? "text/plain" : "multipart/mixed";
}

// Cases are tried in order and the result is also stored in m_contentType, so a UU call leaves it
// empty and a later MIME call with a body and no attachments falls back to text/plain; otherwise
// such a message keeps what SetContentType set, e.g. "text/html".
std::string TmxCustomMessage::ContentType() {
    int count = m_attachments.Count();
    if (m_encoding == TMsgEncoding::meUU) {
        m_contentType.clear();
        return m_contentType;
    }
    // Starts false for an empty list, so no attachments never gives multipart/alternative; a
    // single attachment not named _alt.* makes the set mixed.
    bool allAlt = count > 0;
    for (int i = 0; i < count; ++i) allAlt = allAlt && HasAltPrefix(*m_attachments.Items(i));
    if (allAlt) {
        m_contentType = "multipart/alternative";
    } else if (count == 1 && m_body.Count() == 0 &&
               LowerCase(ExtractFileName(m_attachments.Items(0)->FileName())) == "_rtfbody.rtf") {
        // When one attachment named _rtfbody.rtf (or _htmbody.htm below) is the whole content, the
        // message takes that text type itself.
        m_contentType = "text/rtf";
    } else if (count == 1 && m_body.Count() == 0 &&
               LowerCase(ExtractFileName(m_attachments.Items(0)->FileName())) == "_htmbody.htm") {
        m_contentType = "text/html";
    } else if (m_body.Count() == 0) {
        // No body: a single attachment lends its own type, none gives text/plain, two or more give
        // multipart/mixed.
        m_contentType = count == 1 ? m_attachments.Items(0)->ContentType()
                        : count == 0 ? "text/plain" : "multipart/mixed";
    } else if (count > 0) {
        m_contentType = "multipart/mixed";
    } else if (m_contentType.empty()) {
        m_contentType = "text/plain";
    }
    return m_contentType;
}

void TmxCustomMessage::Validate() {
    if (m_sender.Address().empty()) throw EMessageError(LoadMailString(sSenderRequired));
}

// Back to the defaults, except that the content type becomes empty rather than text/plain and the
// tag is kept; ContentType() refills the type on its next call.
void TmxCustomMessage::Clear() {
    m_body.Clear();
    m_attachments.Clear();
    m_sender.Clear();
    m_headers.Clear();
    m_subject.clear();
    m_contentType.clear();
    m_encoding = TMsgEncoding::meMIME;
    m_charSet = TCharSet::csUSASCII;
}

void TmxCustomMessage::Assign(const TPersistent* source) {
    auto* other = dynamic_cast<const TmxCustomMessage*>(source);
    if (!other) {
        TComponent::Assign(source);
        return;
    }
    if (other == this) return;
    m_sender.Assign(&other->m_sender);
    m_subject = other->m_subject;
    m_encoding = other->m_encoding;
    m_charSet = other->m_charSet;
    m_headers.Assign(&other->m_headers);
    m_body.Assign(&other->m_body);
    m_attachments.Assign(&other->m_attachments);
    // Taken through the other's ContentType(), which derives the type from its current body and
    // attachments and stores it there too, instead of copying its field as it stands.
    m_contentType = const_cast<TmxCustomMessage*>(other)->ContentType();
    m_tag = other->m_tag;
}

void TmxCustomMessage::Loaded() {
    TComponent::Loaded();
    // At design time the files are not read, so the stored names stay without data.
    if (IsDesigning()) return;
    try {
        for (int i = 0; i < m_attachments.Count(); ++i) {
            TmxAttItem* item = m_attachments.Items(i);
            item->Data().LoadFromFile(item->FileName());
        }
    } catch (...) {
        // A message that keeps an attachment it could not read would send it empty.
        m_attachments.Clear();
        // Rethrown after clearing so that whoever loads the component still sees the read error.
        throw;
    }
}

TmxMessage::TmxMessage(TComponent* owner) : TmxCustomMessage(owner) {}

void TmxMessage::Validate() {
    TmxCustomMessage::Validate();
    // One non-empty address in To, CC or BCC is enough; lists that are empty or hold only blank
    // addresses raise the error.
    for (const TmxAddressList* list : {&m_recipients, &m_cc, &m_bcc})
        for (int i = 0; i < list->Count(); ++i)
            if (!list->Items(i)->Address().empty()) return;
    throw EMessageError(LoadMailString(sRecipientRequired));
}

void TmxMessage::SaveToStream(TStream& stream) {
    // The encoder is built around this message for this call only and writes the full text into
    // stream.
    TmxMessageEncoder encoder(*this);
    encoder.SetStream(&stream);
    encoder.Encode();
}

void TmxMessage::LoadFromStream(TStream& stream) {
    TmxMessageDecoder decoder(stream);
    decoder.SetMessage(this);
    decoder.Decode();
}

// Priority and return receipt keep their values.
void TmxMessage::Clear() {
    TmxCustomMessage::Clear();
    m_recipients.Clear();
    m_cc.Clear();
    m_bcc.Clear();
}

void TmxMessage::ParseHeaders(const TmxHeaders& headers) {
    ParseAddress(headers.GetHeader("FROM"), Sender());
    TStringList items;
    // The address lists are appended to, not cleared first; items is reused because GetHeaderList
    // clears it on each call.
    auto parseList = [&](const char* name, TmxAddressList& list) {
        headers.GetHeaderList(name, items);
        for (int i = 0; i < items.Count(); ++i) {
            // Held by unique_ptr until the list takes it, so a throw from ParseAddress does not
            // leak it.
            auto address = std::make_unique<TmxMailAddress>();
            ParseAddress(items.Strings(i), *address);
            list.Add(address.release());
        }
    };
    parseList("TO", m_recipients);
    parseList("CC", m_cc);
    parseList("BCC", m_bcc);
    std::string subject = headers.GetHeader("Subject");
    // An absent or empty Subject leaves the current subject.
    if (!subject.empty()) SetSubject(subject);
    std::string priority = headers.GetHeader("X-Priority");
    // Exact match only: "1" is high, "5" is low, and anything else ("3", "1 (Highest)" or no
    // header) is normal.
    m_priority = priority == "1" ? TPriority::ptHigh : priority == "5" ? TPriority::ptLow : TPriority::ptNormal;
    // Only ever set here; a missing header does not clear a receipt request already set.
    if (!headers.GetHeader("Return-receipt-to").empty()) m_returnReceipt = true;
    // The raw header lines are kept as well, continuation lines included.
    Headers().Assign(&headers);
}

void TmxMessage::Assign(const TPersistent* source) {
    if (auto* other = dynamic_cast<const TmxMessage*>(source)) {
        m_recipients.Assign(&other->m_recipients);
        m_cc.Assign(&other->m_cc);
        m_bcc.Assign(&other->m_bcc);
        m_priority = other->m_priority;
        m_returnReceipt = other->m_returnReceipt;
    } else if (auto* article = dynamic_cast<const TmxArticle*>(source)) {
        // From an article only the header lines carry over; the base Assign then copies the fields
        // both kinds share.
        Headers().Assign(&article->Headers());
    }
    TmxCustomMessage::Assign(source);
}

TmxArticle::TmxArticle(TComponent* owner) : TmxCustomMessage(owner) {}

void TmxArticle::Validate() {
    TmxCustomMessage::Validate();
    // Checks stop at the first failure: sender, then newsgroups, then subject.
    if (m_newsGroups.empty()) throw EMessageError(LoadMailString(sNewsgroupRequired));
    if (Subject().empty()) throw EMessageError(LoadMailString(sSubjectRequired));
}

void TmxArticle::SaveToStream(TStream& stream) {
    TmxArticleEncoder encoder(*this);
    encoder.SetStream(&stream);
    encoder.Encode();
}

void TmxArticle::LoadFromStream(TStream& stream) {
    TmxArticleDecoder decoder(stream);
    decoder.SetMessage(this);
    decoder.Decode();
}

void TmxArticle::Clear() {
    // Path and message ID are left as they were.
    m_newsGroups.clear();
    TmxCustomMessage::Clear();
}

void TmxArticle::ParseHeaders(const TmxHeaders& headers) {
    ParseAddress(headers.GetHeader("FROM"), Sender());
    // Unlike the subject, path, newsgroups and message ID are overwritten even when the header is
    // missing, becoming empty.
    m_path = headers.GetHeader("PATH");
    m_newsGroups = headers.GetHeader("NEWSGROUPS");
    m_messageID = headers.GetHeader("MESSAGE-ID");
    std::string subject = headers.GetHeader("Subject");
    if (!subject.empty()) SetSubject(subject);
    Headers().Assign(&headers);
}

void TmxArticle::Assign(const TPersistent* source) {
    // Only the newsgroups are copied; path and message ID stay as they were.
    if (auto* other = dynamic_cast<const TmxArticle*>(source)) m_newsGroups = other->m_newsGroups;
    TmxCustomMessage::Assign(source);
}
