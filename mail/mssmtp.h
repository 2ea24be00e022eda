// TmxSMTP: sends one TmxMessage to an SMTP server in the classic dialogue (HELO, MAIL
// FROM, RCPT TO for every recipient, copy and blind copy, DATA, QUIT). The message is
// composed into a temporary file first and sent from there, dot-stuffed, with progress
// reports. The message component is referenced, not owned; it is forgotten when freed.
#pragma once

#include "mail/msmb.h"
#include "mail/msmsg.h"

class TmxSMTP : public TmxMailBase {
public:
    explicit TmxSMTP(TComponent* owner);

    TmxMessage* MailMessage() const { return m_mailMessage; }
    void SetMailMessage(TmxMessage* message);

    void Open() override;
    // Reads the greeting and says HELO with the local name (HELO alone when the server
    // refuses that).
    void Login() override;
    void Logout() override;

    // Sends MailMessage on a connected, logged-in session.
    void SendMessage();
    // Connects, sends MailMessage and disconnects; the connection is shut down also
    // when sending fails, and then the sending error is the one raised.
    void Send();

    TNotifyEvent OnPrepare;
    TNotifyEvent OnSending;
    TNotifyEvent OnMailSent;
    TmxAddressRejectedEvent OnAddressRejected;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    // A reply whose code div 100 is not expected raises EServerError(LastReply).
    void RequireReply(int expectedClass);
    void SendRecipient(const std::string& address);

    TmxMessage* m_mailMessage = nullptr;
};

// Copies source to destination doubling the "." that begins a line, as the mail
// transport requires of message text (a line of its own "." ends the text).
void DotStuff(TStream& source, TStream& destination);
