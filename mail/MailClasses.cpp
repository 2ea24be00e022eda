/*
 * Declares the mail library's classes to the property registry in three groups: sockets and
 * dial-up, messages and their lists, and ciphers. Each registrar names the class and its parent,
 * then its published properties with getter and setter. Creatable marks the classes a stored form
 * may construct. RegisterMailClasses registers the standard classes first and runs only once.
 */
#include "mail/MailClasses.h"

#include "mail/Rc5unit.h"
#include "mail/blRasCmp.h"
#include "mail/msmsg.h"
#include "mail/mssmtp.h"
#include "ui/StoredForms.h"
#include "ui/TypInfo.h"

namespace {

void RegisterSocketClasses() {
    // TblRas comes ahead of TblSocket, whose RAS property names TblRas as its component type.
    TClassRegistrar<TblRas>("TblRas", "TComponent")
        .Creatable()
        .String("Service", &TblRas::Service, &TblRas::SetService)
        .Bool("ForceService", &TblRas::ForceService, &TblRas::SetForceService).Default(true)
        .Bool("MinimizeAtConnect", &TblRas::MinimizeAtConnect, &TblRas::SetMinimizeAtConnect).Default(false)
        .String("Password", &TblRas::Password, &TblRas::SetPassword)
        .String("UserName", &TblRas::UserName, &TblRas::SetUserName)
        .Bool("RemovePassword", &TblRas::RemovePassword, &TblRas::SetRemovePassword).Default(true)
        .Integer("TimeOut", &TblRas::TimeOut, &TblRas::SetTimeOut).Default(120)
        .Event("OnStatusChange", &TblRas::OnStatusChange)
        .Event("OnDisconnected", &TblRas::OnDisconnected);
    TClassRegistrar<TblSocket>("TblSocket", "TComponent")
        .Creatable()
        .Bool("WinsockLoaded", &TblSocket::WinsockLoaded, &TblSocket::SetWinsockLoaded).Default(false)
        .Component<TblRas>("RAS", "TblRas", &TblSocket::RAS, &TblSocket::SetRAS);
    // TmxMailBase is registered without Creatable. It carries the server, port, timeout and
    // connection events that TmxSMTP inherits by naming it as parent.
    TClassRegistrar<TmxMailBase>("TmxMailBase", "TblSocket")
        .String("Server", &TmxMailBase::Server, &TmxMailBase::SetServer)
        .Integer("DefaultPort", &TmxMailBase::DefaultPort, &TmxMailBase::SetDefaultPort, "Word")
        .Integer("TimeOut", &TmxMailBase::TimeOut, &TmxMailBase::SetTimeOut).Default(60)
        .Event<TNotifyEvent>("OnOpen", &TmxMailBase::OnOpen)
        .Event<TNotifyEvent>("OnClosing", &TmxMailBase::OnClosing)
        .Event<TNotifyEvent>("OnClosed", &TmxMailBase::OnClosed)
        .Event<TNotifyEvent>("OnCancel", &TmxMailBase::OnCancel)
        .Event<TmxErrorEvent>("OnError", &TmxMailBase::OnError);
    // DefaultPort is registered again here, with TmxSMTP's own getter and setter.
    TClassRegistrar<TmxSMTP>("TmxSMTP", "TmxMailBase")
        .Creatable()
        .Component<TmxMessage>("MailMessage", "TmxMessage", &TmxSMTP::MailMessage, &TmxSMTP::SetMailMessage)
        .Integer("DefaultPort", &TmxSMTP::DefaultPort, &TmxSMTP::SetDefaultPort, "Word")
        .Event<TmxProgressEvent>("OnProgress", &TmxSMTP::OnProgress)
        .Event("OnPrepare", &TmxSMTP::OnPrepare)
        .Event("OnSending", &TmxSMTP::OnSending)
        .Event("OnMailSent", &TmxSMTP::OnMailSent)
        .Event("OnAddressRejected", &TmxSMTP::OnAddressRejected);
}

void RegisterMessageClasses() {
    TClassRegistrar<TmxMailAddress>("TmxMailAddress", "TPersistent")
        .String("Name", &TmxMailAddress::Name, &TmxMailAddress::SetName)
        .String("Address", &TmxMailAddress::Address, &TmxMailAddress::SetAddress);
    // The lists go through Defined entries rather than plain properties: ReadItems and WriteItems
    // move the items, with HasItems as the third callback.
    TClassRegistrar<TmxAddressList>("TmxAddressList", "TPersistent")
        .Defined("Items", &TmxAddressList::ReadItems, &TmxAddressList::WriteItems, &TmxAddressList::HasItems);
    TClassRegistrar<TmxAttList>("TmxAttList", "TPersistent")
        .Defined("Items", &TmxAttList::ReadItems, &TmxAttList::WriteItems, &TmxAttList::HasItems);
    // Sender, Headers, Body and Attachments are held objects. Each lambda returns the address of
    // the one inside the message, so the registry works on it in place.
    TClassRegistrar<TmxCustomMessage>("TmxCustomMessage", "TComponent")
        .Object("Sender", "TmxMailAddress", [](TmxCustomMessage* m) { return &m->Sender(); })
        .String("Subject", &TmxCustomMessage::Subject, &TmxCustomMessage::SetSubject)
        .Object("Headers", "TmxHeaders", [](TmxCustomMessage* m) { return &m->Headers(); })
        .Object("Body", "TStrings", [](TmxCustomMessage* m) { return &m->Body(); })
        .Object("Attachments", "TmxAttList", [](TmxCustomMessage* m) { return &m->Attachments(); })
        .Enum("Encoding", "TMsgEncoding", {"meMIME", "meUU"}, &TmxCustomMessage::Encoding,
              &TmxCustomMessage::SetEncoding)
        .Default(static_cast<int>(TMsgEncoding::meMIME))
        .Enum("CharSet", "TCharSet", {"csUSASCII", "csISO8859"}, &TmxCustomMessage::CharSet,
              &TmxCustomMessage::SetCharSet)
        .Default(static_cast<int>(TCharSet::csUSASCII))
        .String("ContentType", &TmxCustomMessage::ContentType, &TmxCustomMessage::SetContentType)
        .Integer("Tag", &TmxCustomMessage::Tag, &TmxCustomMessage::SetTag).Default(0);
    // TmxMessage adds address lists, receipt and priority to the shared message properties, while
    // TmxArticle below adds newsgroups instead.
    TClassRegistrar<TmxMessage>("TmxMessage", "TmxCustomMessage")
        .Creatable()
        .Object("Recipients", "TmxAddressList", [](TmxMessage* m) { return &m->Recipients(); })
        .Object("CC", "TmxAddressList", [](TmxMessage* m) { return &m->CC(); })
        .Object("BCC", "TmxAddressList", [](TmxMessage* m) { return &m->BCC(); })
        .Bool("ReturnReceipt", &TmxMessage::ReturnReceipt, &TmxMessage::SetReturnReceipt)
        .Enum("Priority", "TPriority", {"ptLow", "ptNormal", "ptHigh"}, &TmxMessage::Priority,
              &TmxMessage::SetPriority)
        .Default(static_cast<int>(TPriority::ptNormal));
    TClassRegistrar<TmxArticle>("TmxArticle", "TmxCustomMessage")
        .Creatable()
        .String("NewsGroups", &TmxArticle::NewsGroups, &TmxArticle::SetNewsGroups);
}

void RegisterCipherClasses() {
    // TCrypto is registered without Creatable because its block methods and SetupKey are pure
    // virtual, so forms create TRC5.
    TClassRegistrar<TCrypto>("TCrypto", "TComponent")
        .WriteOnlyString("Key", &TCrypto::SetKey)
        .Enum("InputType", "TSourceType", {"SourceFile", "SourceByteArray", "SourceString"}, &TCrypto::InputType,
              &TCrypto::SetInputType)
        .String("InputFilePath", &TCrypto::InputFilePath, &TCrypto::SetInputFilePath)
        .String("OutputFilePath", &TCrypto::OutputFilePath, &TCrypto::SetOutputFilePath)
        .String("InputString", &TCrypto::InputString, &TCrypto::SetInputString)
        .Integer("InputLength", &TCrypto::InputLength, &TCrypto::SetInputLength, "Word")
        .Enum("CipherMode", "TCipherMode", {"ECBMode", "CBCMode", "CFBMode"}, &TCrypto::CipherMode,
              &TCrypto::SetCipherMode)
        .String("IVector", &TCrypto::IVector, &TCrypto::SetIVector);
    TClassRegistrar<TRC5>("TRC5", "TCrypto")
        .Creatable()
        .Integer("Rounds", &TRC5::Rounds, &TRC5::SetRounds, "Byte")
        .Default(8);
}

}  // namespace

// The static flag makes later calls return at once. The standard classes go first, and the mail
// classes name some of them, such as TComponent and TPersistent, as parents.
void RegisterMailClasses() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterStandardClasses();
    RegisterSocketClasses();
    RegisterMessageClasses();
    RegisterCipherClasses();
}
