// The mail components in a stored form: read from text, written back, and used, the
// message sent to Python's SMTP server on loopback and the cipher run with the key
// settings the form holds.
#include <gtest/gtest.h>

#include "MailTestSupport.h"
#include "mail/MailClasses.h"
#include "mail/Rc5unit.h"
#include "mail/blRasCmp.h"
#include "mail/msmsg.h"
#include "mail/mssmtp.h"
#include "ui/StoredForms.h"

namespace {

// @PORT@ and @FOLDER@ are filled in by the test. Everything but the key is what the
// writer gives back.
const char kKeyLine[] = "    Key = \"stored secret\"\n";
const char kForm[] = R"(Mailer : TComponent {
  SMTP1 : TmxSMTP {
    WinsockLoaded = True
    RAS = RAS1
    Server = "127.0.0.1:@PORT@"
    DefaultPort = 25
    TimeOut = 15
    MailMessage = Message1
  }
  Message1 : TmxMessage {
    Sender.Name = "Mail Tester"
    Sender.Address = "tester@example.com"
    Subject = "Sent from a stored form"
    Headers = ("Organization: Vantor tests")
    Body = ("Hello from a stored form." "Second line")
    Attachments.Items = ("@FOLDER@/notes.txt" "text/plain" 2)
    ContentType = "multipart/mixed"
    Recipients.Items = ("Doe, John" "john@example.com" "" "ann@example.com")
    CC.Items = ("Carbon Copy" "cc@example.com")
    BCC.Items = ("" "hidden@example.com")
    ReturnReceipt = False
    Priority = ptHigh
  }
  Cipher1 : TRC5 {
    Key = "stored secret"
    InputType = SourceString
    InputString = "8 bytes!"
    InputLength = 0
    CipherMode = CBCMode
    IVector = "IV-12345"
    Rounds = 12
  }
  RAS1 : TblRas {
    TimeOut = 30
  }
}
)";

// Replaces every occurrence, searching again from the start after each replacement; text without
// the placeholder comes back unchanged.
std::string Filled(std::string text, const std::string& placeholder, const std::string& value) {
    for (std::size_t at; (at = text.find(placeholder)) != std::string::npos;) text.replace(at, placeholder.size(), value);
    return text;
}

std::string FormText(int port, const std::string& folder) {
    return Filled(Filled(kForm, "@PORT@", std::to_string(port)), "@FOLDER@", folder);
}

// Gives null both for an unknown name and for a component of another class, so one null check
// covers either case.
template <class T>
T* Find(TComponent& root, const char* name) {
    return dynamic_cast<T*>(root.FindComponent(name));
}

TEST(MailStoredForm, ReadWrittenBackAndUsed) {
    RegisterMailClasses();
    ScratchFolder folder;
    // The file must exist before the form is read, because reading loads the attachment. Its lone
    // dot line is one that SMTP's data phase would take as the end of the message unless it is
    // escaped.
    WriteFileBytes(folder.File("notes.txt"), "Stored forms\r\n.\r\nkeep their attachments\r\n");
    // The server starts before the text is built because its port goes into the form; it is handed
    // the same file, and the check on its report expects MATCH for notes.txt.
    PythonHelper server("smtp_sink.py", folder.File("notes.txt"));
    std::string text = FormText(server.Port(), folder.Path());

    TComponent root(nullptr);
    ReadComponentText(&root, text);
    auto* smtp = Find<TmxSMTP>(root, "SMTP1");
    auto* message = Find<TmxMessage>(root, "Message1");
    auto* cipher = Find<TRC5>(root, "Cipher1");
    ASSERT_TRUE(smtp && message && cipher);
    EXPECT_EQ(smtp->MailMessage(), message);
    EXPECT_EQ(smtp->RAS(), Find<TblRas>(root, "RAS1"));
    EXPECT_EQ(smtp->TimeOut(), 15);
    ASSERT_EQ(message->Attachments().Count(), 1);
    // The attachment's bytes were read from disk at load time, CR LF breaks included.
    EXPECT_EQ(MemoryText(message->Attachments().Items(0)->Data()), ReadFileBytes(folder.File("notes.txt")));

    // Written back: the same text, less the key, which is never written out.
    std::string expected = text;
    // sizeof counts the terminating null, so subtracting one erases exactly the key line and its
    // newline.
    expected.erase(expected.find(kKeyLine), sizeof kKeyLine - 1);
    EXPECT_EQ(WriteComponentText(&root), expected);

    smtp->Send();
    std::vector<std::string> report = server.Report();
    EXPECT_TRUE(Contains(report, "FROM tester@example.com"));
    // The BCC address must still get an RCPT command, as must both To entries and the CC one.
    for (const char* to : {"john@example.com", "ann@example.com", "cc@example.com", "hidden@example.com"})
        EXPECT_TRUE(Contains(report, std::string("RCPT ") + to)) << to;
    // A name holding a comma is quoted, an item with an empty name is written as the bare address,
    // and items are joined by a comma and a space.
    EXPECT_TRUE(Contains(report, "HEADER To: \"Doe, John\" <john@example.com>, ann@example.com"));
    EXPECT_TRUE(Contains(report, "HEADER Cc: Carbon Copy <cc@example.com>"));
    EXPECT_TRUE(Contains(report, "HEADER Subject: Sent from a stored form"));
    EXPECT_TRUE(Contains(report, "BODY Hello from a stored form."));
    EXPECT_TRUE(Contains(report, "BODY Second line"));
    EXPECT_TRUE(Contains(report, "ATTACHMENT notes.txt MATCH"));

    // The stored key, rounds, mode and vector: the one CBC block is the plain text
    // XOR the vector, enciphered.
    cipher->Encipher();
    // Builds the reference block: each of the 8 plain characters is XORed with the matching
    // character of the stored vector, which is also 8 long, so the loop never reads past it.
    std::string block = "8 bytes!";
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(block[i] ^ "IV-12345"[i]);
    // The oracle enciphers that block with 12 rounds and the stored key, the same settings the
    // form gave the cipher.
    EXPECT_EQ(ToHex(cipher->OutputData()), Rc5OracleHex(12, ToHex("stored secret"), ToHex(block)));
}

TEST(MailStoredForm, ReferencesReadByNameAreDroppedWhenTheirComponentGoes) {
    RegisterMailClasses();
    ScratchFolder folder;
    WriteFileBytes(folder.File("notes.txt"), "text");
    TComponent root(nullptr);
    // Port 25 is never dialled here; notes.txt is still written because the load fails without it.
    ReadComponentText(&root, FormText(25, folder.Path()));
    auto* smtp = Find<TmxSMTP>(root, "SMTP1");
    delete Find<TmxMessage>(root, "Message1");
    delete Find<TblRas>(root, "RAS1");
    // Deleting a component clears the references that were read by name, and the writer then
    // leaves those properties out.
    EXPECT_EQ(smtp->MailMessage(), nullptr);
    EXPECT_EQ(smtp->RAS(), nullptr);
    std::string written = WriteComponentText(&root);
    EXPECT_EQ(written.find("MailMessage ="), std::string::npos) << written;
    EXPECT_EQ(written.find("RAS ="), std::string::npos) << written;
}

TEST(MailStoredForm, ArticleReadAndWrittenBack) {
    RegisterMailClasses();
    const char text[] = R"(Root : TComponent {
  Article1 : TmxArticle {
    Sender.Address = "poster@example.com"
    Subject = "Stored article"
    Body = ("One line")
    Encoding = meUU
    CharSet = csISO8859
    Tag = 7
    NewsGroups = "comp.test"
  }
}
)";
    TComponent root(nullptr);
    ReadComponentText(&root, text);
    auto* article = Find<TmxArticle>(root, "Article1");
    ASSERT_NE(article, nullptr);
    EXPECT_EQ(article->NewsGroups(), "comp.test");
    EXPECT_EQ(article->Encoding(), TMsgEncoding::meUU);
    // Validation passes because the form sets both the newsgroup and the subject, which an article
    // requires.
    EXPECT_NO_THROW(article->Validate());
    // A UU message has no content type, so none is written.
    EXPECT_EQ(WriteComponentText(&root), text);
}

TEST(MailStoredForm, MissingAttachmentFailsTheLoadNamingFileAndLine) {
    RegisterMailClasses();
    ScratchFolder folder;
    TComponent root(nullptr);
    try {
        // No notes.txt was written into the folder, so loading Message1's attachment must throw.
        ReadComponentText(&root, FormText(25, folder.Path()));
        FAIL() << "a missing attachment must fail the load";
    } catch (const EReadError& error) {
        EXPECT_NE(error.Message().find("line 10: Message1: "), std::string::npos) << error.Message();
        EXPECT_NE(error.Message().find(folder.File("notes.txt")), std::string::npos) << error.Message();
    }
    // Nothing half-built is left to send: the message holds no empty attachment.
    auto* message = Find<TmxMessage>(root, "Message1");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->Attachments().Count(), 0);
    EXPECT_FALSE(message->IsLoading());
}

TEST(MailStoredForm, AddressAndAttachmentListsRejectMalformedItems) {
    RegisterMailClasses();
    struct Case {
        const char* property;
        const char* expected;
    } cases[] = {
        {"Recipients.Items = (\"only a name\")", "fewer values"},
        {"Recipients.Items = (\"name\" 7)", "a string expected"},
        {"Recipients.Items = \"name\"", "a list expected"},
        {"Recipients.Items = ((\"a\" \"b\"))", "a string expected"},
        {"Attachments.Items = (\"a.txt\" \"text/plain\" 9)", "Invalid attachment encoding 9"},
    };
    for (const Case& c : cases) {
        TComponent root(nullptr);
        std::string text = std::string("Root : TComponent {\n  M : TmxMessage {\n    ") + c.property + "\n  }\n}";
        try {
            ReadComponentText(&root, text);
            ADD_FAILURE() << c.property;
        } catch (const EReadError& error) {
            EXPECT_NE(error.Message().find("line 3"), std::string::npos) << error.Message();
            EXPECT_NE(error.Message().find(c.expected), std::string::npos) << error.Message();
        }
    }
    // Reading replaces what a list held.
    TComponent root(nullptr);
    auto* message = new TmxMessage(&root);
    message->SetName("M");
    message->Recipients().AddAddress("old@example.com", "Old");
    ReadComponentText(message, "M : TmxMessage { Recipients.Items = (\"New\" \"new@example.com\") }");
    // There is one item, not two: the old entry is gone, and the new one is read name first, then
    // address.
    ASSERT_EQ(message->Recipients().Count(), 1);
    EXPECT_EQ(message->Recipients().Items(0)->Name(), "New");
    EXPECT_EQ(message->Recipients().Items(0)->Address(), "new@example.com");
}

}  // namespace
