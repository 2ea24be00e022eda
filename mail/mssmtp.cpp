/*
 * Sends one message over SMTP. Send connects; Open requires a server, and Login reads the greeting
 * and says HELO. SendMessage then gives MAIL FROM, a RCPT TO for every recipient, copy and blind
 * copy, and DATA. Disconnect ends the session. The message is saved to one temporary file and
 * dot-stuffed into a second, which is what gets streamed. Each reply is judged only by its
 * hundreds digit.
 */
#include "mail/mssmtp.h"

#include "mail/MailHost.h"
#include "mail/MailStrings.h"

TmxSMTP::TmxSMTP(TComponent* owner) : TmxMailBase(owner) {
    SetDefaultPort(25);
    SetServiceName("smtp");
}

void TmxSMTP::SetMailMessage(TmxMessage* message) {
    if (m_mailMessage == message) return;
    if (m_mailMessage) RemoveFreeNotification(m_mailMessage);
    m_mailMessage = message;
    if (m_mailMessage) FreeNotification(m_mailMessage);
}

void TmxSMTP::Notification(TComponent* component, TOperation operation) {
    TmxMailBase::Notification(component, operation);
    // Clearing the pointer here makes a later SendMessage raise sMailMessageRequired instead of
    // reaching a freed message.
    if (operation == TOperation::opRemove && component == m_mailMessage) m_mailMessage = nullptr;
}

void TmxSMTP::Open() {
    if (Server().empty()) SocketError(sServerRequired);
    ResetState();
    TmxMailBase::Open();
}

void TmxSMTP::RequireReply(int expectedClass) {
    // The class is the code divided by 100: 250 gives 2, and 354, the reply DATA expects, gives 3.
    if (ReadReply() / 100 == expectedClass) return;
    // A connection closed before any reply leaves no line to show.
    throw EServerError(LastReply().empty() ? LoadMailString(sInvalidReply) : LastReply());
}

void TmxSMTP::Login() {
    ConnectSocket();
    RequireReply(2);
    SendLine("HELO " + LocalName());
    // A server that refuses HELO with the local name gets a bare HELO, and that second reply must
    // be of class 2.
    if (ReadReply() / 100 != 2) {
        SendLine("HELO");
        RequireReply(2);
    }
}

void TmxSMTP::Logout() {
    MailProcessMessages();
    SendLine("QUIT");
    RequireReply(2);
}

void TmxSMTP::SendRecipient(const std::string& address) {
    SendLine("RCPT TO:<" + address + ">");
    if (ReadReply() / 100 == 2) return;
    bool proceed = false;
    // The handler may set proceed to skip the rejected address and go on; left false, the reply is
    // raised.
    if (OnAddressRejected) OnAddressRejected(this, address, LastReply(), proceed);
    if (!proceed) throw EServerError(LastReply().empty() ? LoadMailString(sInvalidReply) : LastReply());
}

void TmxSMTP::SendMessage() {
    if (!m_mailMessage) SocketError(sMailMessageRequired);
    m_mailMessage->Validate();
    TTempFileStream composed;
    if (OnPrepare) OnPrepare(this);
    m_mailMessage->SaveToStream(composed);
    TTempFileStream wire;
    DotStuff(composed, wire);
    if (OnSending) OnSending(this);
    const std::string& from = m_mailMessage->Sender().Address();
    // An empty sender address sends no MAIL FROM at all.
    if (!from.empty()) {
        SendLine("MAIL FROM:<" + from + ">");
        RequireReply(2);
    }
    for (const TmxAddressList* list : {&m_mailMessage->Recipients(), &m_mailMessage->CC(), &m_mailMessage->BCC()})
        for (int i = 0; i < list->Count(); ++i) SendRecipient(list->Items(i)->Address());
    SendLine("DATA");
    RequireReply(3);
    SendStream(wire);
    // The empty line, then "." alone, ends the text; the dot-stuffed copy keeps a "." line within
    // the message from ending it early.
    SendLine("");
    SendLine(".");
    RequireReply(2);
    if (OnMailSent) OnMailSent(this);
}

void TmxSMTP::Send() {
    try {
        Connect();
        SendMessage();
    } catch (...) {
        // The error of connecting or sending is the one to report: a failure while
        // shutting the connection down after it is dropped, and the socket closed
        // quietly.
        try {
            Disconnect();
        } catch (...) {
            try {
                Close();
            } catch (...) {
            }
        }
        throw;
    }
    Disconnect();
}

void DotStuff(TStream& source, TStream& destination) {
    source.SetPosition(0);
    std::string out;
    char buffer[65536];
    bool lineStart = true;
    for (std::size_t got; (got = source.Read(buffer, sizeof buffer)) > 0;) {
        out.clear();
        for (std::size_t i = 0; i < got; ++i) {
            char c = buffer[i];
            // lineStart survives from one buffer to the next, so "a\n" at the end of a read
            // followed by ".b" still becomes "a\n..b".
            if (lineStart && c == '.') out += '.';
            out += c;
            lineStart = c == '\n';
        }
        WriteString(destination, out);
    }
    // Rewound so that SendStream reads the stuffed copy from its start.
    destination.SetPosition(0);
}
