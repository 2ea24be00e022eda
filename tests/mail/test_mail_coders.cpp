// The line coders and the message decoder against texts written by Python's own
// coders (base64, quopri, binascii UU, the email package), made at test time, and the
// encoder's output read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "MailTestSupport.h"
#include "mail/mscoder.h"
#include "mail/msmime.h"
#include "mail/mspars.h"
#include "mail/msuucode.h"

namespace {

struct PythonFixtures : ::testing::Test {
    static ScratchFolder* folder;

    static void SetUpTestSuite() {
        folder = new ScratchFolder;
        std::string command = "python3 " + std::string(MAIL_TEST_DIR) + "/make_fixtures.py " + folder->Path();
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static std::string Fixture(const std::string& name) { return ReadFileBytes(folder->File(name)); }
};
ScratchFolder* PythonFixtures::folder = nullptr;

std::vector<std::string> Lines(const std::string& text) {
    return SplitLines(text);
}

// Each bare LF becomes CR LF, and an LF already preceded by CR is left alone. For example,
// "a\nb\r\n" becomes "a\r\nb\r\n": after 'a' a CR is inserted, while after "b\r" the last
// character is already CR.
std::string Crlf(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '\n' && (out.empty() || out.back() != '\r')) out += '\r';
        out += c;
    }
    return out;
}

TEST_F(PythonFixtures, Base64LinesDecodeToTheData) {
    std::string decoded;
    for (const std::string& line : Lines(Fixture("base64.txt"))) decoded += DecodeBase64Line(line);
    EXPECT_EQ(decoded, Fixture("data.bin"));
}

TEST_F(PythonFixtures, QuotedPrintableDecodesToTheData) {
    std::string raw = Fixture("qp.raw");
    // The decoder returns CR LF line ends, so the raw fixture is compared only after Crlf.
    EXPECT_EQ(DecodeQuotedPrintable(Lines(Fixture("qp.txt"))), Crlf(raw));
}

TEST_F(PythonFixtures, PlainMailWithUUBlockGivesTextAndOneAttachment) {
    TmxMessage message(nullptr);
    TMemoryStream input;
    WriteString(input, Fixture("uu.eml"));
    message.LoadFromStream(input);
    // A message without MIME headers but with a UU begin block is classed as UU. The text before
    // the block stays the first body line.
    EXPECT_EQ(message.Encoding(), TMsgEncoding::meUU);
    ASSERT_GE(message.Body().Count(), 1);
    EXPECT_EQ(message.Body().Strings(0), "Text before the file.");
    ASSERT_EQ(message.Attachments().Count(), 1);
    EXPECT_EQ(message.Attachments().Items(0)->FileName(), "data.bin");
    EXPECT_EQ(MemoryText(message.Attachments().Items(0)->Data()), Fixture("data.bin"));
}

TEST_F(PythonFixtures, MimeMailGivesHeadersBodyAndEveryAttachment) {
    TmxMessage message(nullptr);
    TMemoryStream input;
    WriteString(input, Fixture("mime.eml"));
    message.LoadFromStream(input);
    EXPECT_EQ(message.Sender().Name(), "Sender Name");
    EXPECT_EQ(message.Sender().Address(), "sender@example.com");
    ASSERT_EQ(message.Recipients().Count(), 2);
    // The comma inside the quoted display name stays part of the name instead of splitting it into
    // two recipients.
    EXPECT_EQ(message.Recipients().Items(1)->Name(), "Two, Second");
    EXPECT_EQ(message.Recipients().Items(1)->Address(), "two@example.com");
    EXPECT_EQ(message.Subject(), "Caf\xC3\xA9 au lait");
    // The body runs up to the boundary line, the empty line in front of it included.
    ASSERT_EQ(message.Body().Count(), 3);
    EXPECT_EQ(message.Body().Strings(1), "Second line.");
    EXPECT_EQ(message.Body().Strings(2), "");
    ASSERT_EQ(message.Attachments().Count(), 2);
    EXPECT_EQ(message.Attachments().Items(0)->FileName(), "data.bin");
    EXPECT_EQ(MemoryText(message.Attachments().Items(0)->Data()), Fixture("data.bin"));
    EXPECT_EQ(message.Attachments().Items(1)->FileName(), "notes.txt");
    EXPECT_EQ(MemoryText(message.Attachments().Items(1)->Data()), Fixture("notes.txt"));
}

// The cases cover every length remainder modulo 3: one leftover byte gives two "=" pads, two
// leftover bytes give one, and whole triples give none.
TEST(Base64, EncodesAndDecodesEveryPadding) {
    struct Case {
        const char* bytes;
        const char* text;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeBase64Line(c.bytes), c.text);
        EXPECT_EQ(DecodeBase64Line(c.text), c.bytes);
    }
    // The decoder accepts a line whose padding is missing, but a character outside the base64
    // alphabet throws EInOutError.
    EXPECT_EQ(DecodeBase64Line("Zm8"), "fo");  // padding lost on the way
    EXPECT_THROW(DecodeBase64Line("Zm9v!A=="), EInOutError);
}

TEST(Base64, LinesLongerThanAShortStringDecodeWhole) {
    std::string data(3000, '\0');
    // Because 7 is odd, i * 7 cut to a char runs through all 256 byte values. The 3000 bytes
    // encode to one 4000-character line.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    EXPECT_EQ(DecodeBase64Line(EncodeBase64Line(data)), data);
}

// The cases cover Q words with "_" as a blank and =XX escapes, B words, and adjacent encoded words
// joined without the blank between them. An underscore outside a word stays, and an unterminated
// "=?" is left as it is.
TEST(EncodedWords, DecodeByKindAndKeepTheTextAround) {
    struct Case {
        const char* value;
        const char* text;
    } cases[] = {
        {"=?iso-8859-1?Q?Caf=E9_au_lait?=", "Caf\xE9 au lait"},
        {"=?utf-8?B?SGVsbG8=?= world", "Hello world"},
        {"=?utf-8?q?a?= =?utf-8?q?b?=", "ab"},
        {"snake_case stays", "snake_case stays"},
        {"price =?broken", "price =?broken"},
        {"x =?utf-8?Q?=3D?= y_z", "x = y_z"},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeEncodedWords(c.value), c.text) << c.value;
}

TEST(QuotedPrintable, LongLinesAreCutWithSoftBreaksAndReadBack) {
    std::string text;
    // Sixty "wordN " groups give 410 characters of one paragraph. It ends in "=end" and a high
    // byte, then CR LF, so the "=" sign and the 8-bit byte both need escaping.
    for (int i = 0; i < 60; ++i) text += "word" + std::to_string(i) + " ";
    text += "=end\xE9\r\nsecond line with blank at end \r\n";
    std::vector<std::string> lines = EncodeQuotedPrintable(text);
    ASSERT_GT(lines.size(), 3u);
    // The last two lines are the end of the first paragraph and the second paragraph, and neither
    // carries a soft break.
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 66u) << lines[i];
        EXPECT_EQ(lines[i].back(), '=') << lines[i];
    }
    // The trailing blank before the line break is written as =20 so it is not lost as trailing
    // white space.
    EXPECT_EQ(lines.back(), "second line with blank at end=20");
    EXPECT_EQ(DecodeQuotedPrintable(lines), text);
}

TEST(QuotedPrintable, DataWithoutFinalBreakComesBackWithout) {
    EXPECT_EQ(DecodeQuotedPrintable(EncodeQuotedPrintable("no break at the end")), "no break at the end");
    // A valid escape such as =3D decodes, while "=ZZ", which is not hex, is kept as written.
    EXPECT_EQ(DecodeQuotedPrintableWord("a=3Db=ZZ"), "a=b=ZZ");
}

// A paragraph of 65 characters or more is cut after 65 (no blank to cut at), each cut
// line with its soft break; one that ends right at the cut ends with an empty line.
TEST(QuotedPrintable, ParagraphsAreCutAfterSixtyFiveCharacters) {
    const std::string a65(65, 'a');
    const struct {
        std::size_t length;
        std::vector<std::string> lines;
    } cases[] = {
        {64, {std::string(64, 'a')}},
        {65, {a65 + "=", ""}},
        {66, {a65 + "=", "a"}},
        {130, {a65 + "=", a65 + "=", ""}},
    };
    for (const auto& c : cases) {
        // Every text ends in CR LF. With exactly 65 characters, the cut after 65 leaves only that
        // break, which becomes the empty last line.
        const std::string text = std::string(c.length, 'a') + "\r\n";
        EXPECT_EQ(EncodeQuotedPrintable(text), c.lines) << c.length;
        EXPECT_EQ(DecodeQuotedPrintable(c.lines), text) << c.length;
    }
}

// Paragraphs are bounded both ways: the writer takes 24,576 bytes and refuses one more,
// and so does the reader.
TEST(QuotedPrintable, ATooLargeParagraphIsRefused) {
    // Returns true only if the call throws an Exception whose message is exactly the paragraph
    // error. Returning normally or another message gives false, and other exception types
    // propagate.
    auto refused = [](const std::function<void()>& code) {
        try {
            code();
        } catch (const Exception& error) {
            return error.Message() == "Paragraph is too large";
        }
        return false;
    };
    // Two paragraphs of 24,576 bytes each pass, which shows the bound applies to each paragraph
    // and not to the whole text.
    EXPECT_FALSE(refused([] { EncodeQuotedPrintable(std::string(24576, 'a') + "\r\n" + std::string(24576, 'b')); }));
    EXPECT_TRUE(refused([] { EncodeQuotedPrintable(std::string(24577, 'a') + "\r\n"); }));
    // A paragraph over the bound is refused even when a short one comes first.
    EXPECT_TRUE(refused([] { EncodeQuotedPrintable("short\r\n" + std::string(24577, 'a')); }));
    EXPECT_FALSE(refused([] { DecodeQuotedPrintable({std::string(24576, 'a')}); }));
    // The reader refuses one line of 24,577 bytes, one over its bound.
    EXPECT_TRUE(refused([] { DecodeQuotedPrintable({std::string(24577, 'a')}); }));
    // Soft breaks join lines into one paragraph.
    EXPECT_TRUE(refused([] { DecodeQuotedPrintable(std::vector<std::string>(400, std::string(64, 'a') + "=")); }));
}

// "#0V%T" is the UU line for "Cat". Lower-case letters fall outside the UU alphabet, so they
// throw. "begin" matches in any case, but it needs a mode and a name after it. A quoted name keeps
// its blanks, an unterminated quote gives an empty name, and words after the name are ignored.
TEST(UU, LinesAndBeginLines) {
    std::string data = "Cat";
    EXPECT_EQ(EncodeUULine(data), "#0V%T");
    EXPECT_EQ(DecodeUULine("#0V%T"), data);
    EXPECT_EQ(DecodeUULine(EncodeUULine("ab")), "ab");
    EXPECT_THROW(DecodeUULine("#0v%t"), EInOutError);
    EXPECT_TRUE(IsBeginLine("begin 644 file.txt"));
    EXPECT_TRUE(IsBeginLine("BEGIN 600 \"my file.txt\""));
    EXPECT_FALSE(IsBeginLine("beginning of text"));
    EXPECT_FALSE(IsBeginLine("begin"));
    EXPECT_EQ(FileNameOfBeginLine("begin 644 file.txt"), "file.txt");
    EXPECT_EQ(FileNameOfBeginLine("begin 600 \"my file.txt\""), "my file.txt");
    EXPECT_EQ(FileNameOfBeginLine("begin 600 \"open"), "");
    EXPECT_EQ(FileNameOfBeginLine("begin 0644 x.bin trailing"), "x.bin");
}

// A composed message read back by the decoder, through each body form.
struct RoundTrip : ::testing::Test {
    // out is the message composed by each test, in is the same message read back, and text is the
    // raw written form for searching.
    TmxMessage out{nullptr};
    TmxMessage in{nullptr};
    std::string text;

    RoundTrip() {
        out.Sender().SetAddress("a@example.com");
        out.Sender().SetName("Mr. A");
        out.Recipients().AddAddress("b@example.com", "B");
    }
    // Writes the data into the new item's Data stream and appends the item to out's attachments.
    TmxAttItem* Attach(const std::string& name, const std::string& data) {
        auto* item = new TmxAttItem;
        item->SetFileName(name);
        WriteString(item->Data(), data);
        out.Attachments().Add(item);
        return item;
    }
    // The stream is rewound after writing so that in reads what out wrote from its first byte.
    void Run() {
        TMemoryStream stream;
        out.SaveToStream(stream);
        text = MemoryText(stream);
        stream.SetPosition(0);
        in.LoadFromStream(stream);
    }
};

TEST_F(RoundTrip, MixedMessageKeepsBodyAndAttachments) {
    out.Body().Add("Body line");
    // A body line holding only "." must come back as ".", along with the line after it.
    out.Body().Add(".");
    out.Body().Add("after the dot");
    std::string binary;
    // Byte values 0 to 250, zero included, repeat to fill 1000 bytes.
    for (int i = 0; i < 1000; ++i) binary += static_cast<char>(i % 251);
    Attach("blob.bin", binary);
    Attach("notes.txt", "one\r\ntwo = 2\r\n");
    Run();
    // The writer pads the From header after the colon and quotes the display name.
    EXPECT_NE(text.find("From:     \"Mr. A\" <a@example.com>\r\n"), std::string::npos);
    EXPECT_EQ(in.Sender().Name(), "Mr. A");
    // The body text is read up to the boundary, with the empty line in front of it.
    ASSERT_EQ(in.Body().Count(), 4);
    EXPECT_EQ(in.Body().Strings(0), "Body line");
    EXPECT_EQ(in.Body().Strings(1), ".");
    EXPECT_EQ(in.Body().Strings(3), "");
    ASSERT_EQ(in.Attachments().Count(), 2);
    EXPECT_EQ(MemoryText(in.Attachments().Items(0)->Data()), binary);
    EXPECT_EQ(in.Attachments().Items(1)->FileName(), "notes.txt");
    EXPECT_EQ(MemoryText(in.Attachments().Items(1)->Data()), "one\r\ntwo = 2\r\n");
}

TEST_F(RoundTrip, FiftySevenByteAttachmentIsOneFullBase64Line) {
    // 57 bytes are exactly 19 triples and encode to 76 characters, one full base64 line. The
    // search checks that this line is followed straight by the empty line and not by an extra
    // empty encoded line.
    Attach("a.bin", std::string(57, 'x'));
    Attach("b.bin", "y");
    out.Body().Add("b");
    Run();
    std::string line = EncodeBase64Line(std::string(57, 'x'));
    EXPECT_EQ(line.size(), 76u);
    EXPECT_NE(text.find("\r\n" + line + "\r\n\r\n"), std::string::npos);
    EXPECT_EQ(MemoryText(in.Attachments().Items(0)->Data()), std::string(57, 'x'));
}

TEST_F(RoundTrip, NestedAlternativeHasItsOwnBoundaryAndClosesBeforeTheNext) {
    out.Body().Add("plain text");
    // An attachment named "_alt.htm" is written as the HTML alternative in a nested
    // multipart/alternative. The search text has two blanks after the colon because that is how
    // the writer puts that header.
    Attach("_alt.htm", "<p>html</p>\r\n");
    Attach("report.bin", "data");
    Run();
    std::string outer = ExtractParameter("boundary", text.substr(text.find("Content-Type: multipart/mixed")));
    std::size_t nestedAt = text.find("Content-Type:  multipart/alternative");
    ASSERT_NE(nestedAt, std::string::npos);
    std::string inner = ExtractParameter("boundary", text.substr(nestedAt));
    EXPECT_NE(inner, outer);
    // The inner closing boundary must come before the next outer part, here the one naming
    // report.bin.
    EXPECT_LT(text.find("--" + inner + "--"), text.find("name=\"report.bin\""));
    EXPECT_NE(text.find("--" + outer + "--"), std::string::npos);
    ASSERT_EQ(in.Attachments().Count(), 2);
    EXPECT_EQ(in.Body().Strings(0), "plain text");
    EXPECT_EQ(in.Attachments().Items(1)->FileName(), "report.bin");
    EXPECT_EQ(MemoryText(in.Attachments().Items(1)->Data()), "data");
}

// A 300-character body line is too long to send as it is, so the body goes quoted-printable. Every
// written line then fits in 76 characters, and reading joins them back into one line.
TEST_F(RoundTrip, LongBodyLineGoesAsQuotedPrintable) {
    out.Body().Add(std::string(300, 'x'));
    Run();
    EXPECT_NE(text.find("Content-Transfer-Encoding: quoted-printable"), std::string::npos);
    for (const std::string& line : SplitLines(text)) EXPECT_LE(line.size(), 76u);
    ASSERT_EQ(in.Body().Count(), 1);
    EXPECT_EQ(in.Body().Strings(0), std::string(300, 'x'));
}

// Every attachment ends with the line of its last read, a zero-length one ("`") when the
// data fills its last line, then the grave accent line and "end".
TEST_F(RoundTrip, UUAttachmentsEndWithTheLineOfTheirLastRead) {
    const struct {
        std::size_t size;
        const char* ending;
    } cases[] = {
        {0, "begin 600 f.bin\r\n`\r\n`\r\nend\r\n"},
        {44, "\r\n`\r\nend\r\n"},
        {45, "\r\n`\r\n`\r\nend\r\n"},
        {90, "\r\n`\r\n`\r\nend\r\n"},
        {91, "\r\n!`0\r\n`\r\nend\r\n"},
    };
    // A UU line holds up to 45 bytes. With 44 bytes, one short line is followed by the grave
    // accent line. With 45 or 90 bytes, the last line is full, so a zero-length line comes before
    // it. With 91 bytes, one byte is left after two full lines and goes on a short line of its
    // own.
    for (const auto& c : cases) {
        TmxMessage message(nullptr);
        message.SetEncoding(TMsgEncoding::meUU);
        auto* item = new TmxAttItem;
        item->SetFileName("f.bin");
        WriteString(item->Data(), std::string(c.size, '\x01'));
        message.Attachments().Add(item);
        TMemoryStream stream;
        message.SaveToStream(stream);
        std::string written = MemoryText(stream);
        // Checked first so that substr is never asked for more than was written.
        ASSERT_GE(written.size(), std::strlen(c.ending)) << c.size;
        EXPECT_EQ(written.substr(written.size() - std::strlen(c.ending)), c.ending) << c.size;
        TmxMessage back(nullptr);
        stream.SetPosition(0);
        back.LoadFromStream(stream);
        ASSERT_EQ(back.Attachments().Count(), 1) << c.size;
        EXPECT_EQ(MemoryText(back.Attachments().Items(0)->Data()), std::string(c.size, '\x01')) << c.size;
    }
}

// For an HTML body the writer replaces out's own body lines with their quoted-printable form, so
// "=" becomes "=3D" there. The reader decodes them back to the plain line.
TEST_F(RoundTrip, AnHtmlBodyIsReplacedByTheLinesItIsSentAs) {
    out.SetContentType("text/html");
    out.Body().Add("<p>1 + 1 = 2</p>");
    Run();
    EXPECT_NE(text.find("Content-Type: text/html\r\nContent-Transfer-Encoding: quoted-printable\r\n"),
              std::string::npos);
    ASSERT_GE(out.Body().Count(), 1);
    EXPECT_EQ(out.Body().Strings(0), "<p>1 + 1 =3D 2</p>");
    EXPECT_NE(text.find("\r\n<p>1 + 1 =3D 2</p>\r\n"), std::string::npos);
    ASSERT_GE(in.Body().Count(), 1);
    EXPECT_EQ(in.Body().Strings(0), "<p>1 + 1 = 2</p>");
}

// A message whose only body is its "_htmbody.htm" or "_rtfbody.rtf" attachment is sent
// as that text, and read back as the body.
TEST(Encoder, ABodyGivenAsItsOnlyAttachmentIsSentAsThatText) {
    // The mixed-case "_RtfBody.rtf" and the "C:\mail\" prefix show that only the file-name part is
    // matched, and without regard to case.
    const struct {
        const char* name;
        const char* type;
        std::string text;
    } cases[] = {
        {"_htmbody.htm", "text/html", "<html><body><p>Caf\xe9 = 1</p>\r\n<p>two</p></body></html>\r\n"},
        {"_RtfBody.rtf", "text/rtf", "{\\rtf1 Caf\\'e9 = 1\\par}\r\n"},
    };
    for (const auto& c : cases) {
        TmxMessage out(nullptr);
        out.Sender().SetAddress("a@example.com");
        out.Recipients().AddAddress("b@example.com", "");
        auto* item = new TmxAttItem;
        item->SetFileName(std::string("C:\\mail\\") + c.name);
        WriteString(item->Data(), c.text);
        out.Attachments().Add(item);
        TMemoryStream stream;
        out.SaveToStream(stream);
        const std::string text = MemoryText(stream);
        EXPECT_NE(text.find(std::string("\r\nContent-Type: ") + c.type + "\r\n"), std::string::npos) << text;

        TmxMessage in(nullptr);
        stream.SetPosition(0);
        in.LoadFromStream(stream);
        EXPECT_EQ(in.ContentType(), c.type) << c.name;
        EXPECT_EQ(in.Body().Text(), c.text) << c.name;
        // The text comes back as the body with the given content type, and no attachment is left.
        EXPECT_EQ(in.Attachments().Count(), 0) << c.name;
    }
}

// The reader takes back every body paragraph that the writer takes, in a message of
// its body alone and in one with an attachment; a longer one in a received message is
// the decoder's error report, with the message attached, not a failure of the call.
TEST(Decoder, ABodyParagraphIsReadBackUpToTheWritersBound) {
    for (bool attached : {false, true}) {
        for (std::size_t size : {24575, 24576}) {
            SCOPED_TRACE(std::to_string(size) + (attached ? " with an attachment" : ""));
            TmxMessage out(nullptr);
            out.Sender().SetAddress("a@example.com");
            // Sizes 24,575 and 24,576 sit at and just below the writer's bound. The closing "y"
            // shows any cut or lost last character.
            const std::string paragraph = std::string(size - 1, 'x') + "y";
            out.Body().Add(paragraph);
            out.Body().Add("next");
            if (attached) {
                auto* item = new TmxAttItem;
                item->SetFileName("a.bin");
                WriteString(item->Data(), "data");
                out.Attachments().Add(item);
            }
            TMemoryStream stream;
            out.SaveToStream(stream);
            TmxMessage in(nullptr);
            stream.SetPosition(0);
            in.LoadFromStream(stream);
            ASSERT_GE(in.Body().Count(), 2);
            EXPECT_EQ(in.Body().Strings(0), paragraph);
            EXPECT_EQ(in.Body().Strings(1), "next");
            EXPECT_EQ(in.Attachments().Count(), attached ? 1 : 0);
        }
    }
    std::string text = "Mime-Version: 1.0\r\nContent-Type: text/plain\r\n"
                       "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    // 384 soft-broken lines of 64 characters join to 24,576, and the final "x" makes 24,577, one
    // over the reader's bound.
    for (int i = 0; i < 384; ++i) text += std::string(64, 'x') + "=\r\n";
    text += "x\r\n";
    TmxMessage received(nullptr);
    TMemoryStream input;
    WriteString(input, text);
    input.SetPosition(0);
    // The oversize paragraph does not throw. It turns into a three-line body whose second line is
    // the error text, and the received text is attached unchanged as original.eml.
    ASSERT_NO_THROW(received.LoadFromStream(input));
    ASSERT_EQ(received.Body().Count(), 3);
    EXPECT_EQ(received.Body().Strings(1), "Paragraph is too large");
    ASSERT_EQ(received.Attachments().Count(), 1);
    EXPECT_EQ(received.Attachments().Items(0)->FileName(), "original.eml");
    EXPECT_EQ(MemoryText(received.Attachments().Items(0)->Data()), text);
}

TEST_F(RoundTrip, UUMessageKeepsItsAttachment) {
    out.SetEncoding(TMsgEncoding::meUU);
    out.Body().Add("see the file");
    // The data ends with "end", so the reader must not take those bytes for the block's end line.
    Attach("f.bin", std::string(90, '\x01') + "end");
    Run();
    // A UU message is written without MIME headers.
    EXPECT_EQ(text.find("Mime-Version"), std::string::npos);
    EXPECT_EQ(in.Encoding(), TMsgEncoding::meUU);
    ASSERT_EQ(in.Attachments().Count(), 1);
    EXPECT_EQ(MemoryText(in.Attachments().Items(0)->Data()), std::string(90, '\x01') + "end");
}

// Recipients count 3 because "B" from the fixture's constructor comes first. The BCC address
// appears nowhere in the written text.
TEST_F(RoundTrip, BccIsNeverWrittenAndNamesWithSpecialsAreQuoted) {
    out.Recipients().AddAddress("c@example.com", "Doe, Jane");
    out.Recipients().AddAddress("d@example.com", "x<@;y");
    out.BCC().AddAddress("secret@example.com", "");
    Run();
    EXPECT_EQ(text.find("secret@example.com"), std::string::npos);
    // Further recipients go on continuation lines indented by ten blanks, and a name with a comma
    // is quoted.
    EXPECT_NE(text.find("          \"Doe, Jane\" <c@example.com>,\r\n"), std::string::npos);
    ASSERT_EQ(in.Recipients().Count(), 3);
    EXPECT_EQ(in.Recipients().Items(1)->Name(), "Doe, Jane");
    EXPECT_EQ(in.Recipients().Items(2)->Address(), "d@example.com");
}

// Mail that says it is MIME text but carries a UU block is read again as plain mail; the
// message keeps every header it came with.
TEST(Decoder, MimeTextWithAUUBlockKeepsItsHeaders) {
    TmxMessage message(nullptr);
    TMemoryStream input;
    WriteString(input,
                "From: a@example.com\r\nTo: b@example.com\r\nMime-Version: 1.0\r\n"
                "Content-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n\r\n"
                "Text before the file.\r\nbegin 644 cat.txt\r\n#0V%T\r\n`\r\nend\r\n");
    input.SetPosition(0);
    message.LoadFromStream(input);
    EXPECT_EQ(message.Encoding(), TMsgEncoding::meUU);
    ASSERT_EQ(message.Attachments().Count(), 1);
    EXPECT_EQ(message.Attachments().Items(0)->FileName(), "cat.txt");
    EXPECT_EQ(MemoryText(message.Attachments().Items(0)->Data()), "Cat");
    ASSERT_EQ(message.Recipients().Count(), 1) << "the headers are parsed once more, not added twice";
    EXPECT_EQ(message.Headers().GetHeader("Mime-Version"), "1.0");
    EXPECT_EQ(message.Headers().GetHeader("Content-Type"), "text/plain");
    EXPECT_EQ(message.Headers().GetHeader("Content-Transfer-Encoding"), "7bit");
}

// Broken messages end as a readable report with the received text attached.
TEST(Decoder, BrokenMultipartBecomesErrorReport) {
    // report marks the cases that must turn into the error report. A missing closing boundary is
    // still accepted, and its base64 part "AAEC" decodes to the bytes 0, 1 and 2.
    struct Case {
        const char* name;
        const char* text;
        bool report;
    } cases[] = {
        {"no boundary line", "Mime-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\nno parts\r\n", true},
        {"text runs to the end", "Mime-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\n\r\ntext\r\n", true},
        {"no closing boundary", "Mime-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\n\r\ntext\r\n--b1\r\nContent-Type: application/octet-stream; name=\"x.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\nAAEC\r\n", false},
        {"bad base64", "Mime-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\n\r\ntext\r\n--b1\r\nContent-Type: application/octet-stream; name=\"x.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n!!!!\r\n--b1--\r\n", true},
    };
    for (const Case& c : cases) {
        TmxMessage message(nullptr);
        TMemoryStream input;
        WriteString(input, c.text);
        message.LoadFromStream(input);
        const TmxAttList& attachments = message.Attachments();
        if (c.report) {
            ASSERT_EQ(attachments.Count(), 1) << c.name;
            EXPECT_EQ(attachments.Items(0)->FileName(), "original.eml") << c.name;
            EXPECT_EQ(attachments.Items(0)->ContentType(), "message/rfc822") << c.name;
            EXPECT_EQ(MemoryText(attachments.Items(0)->Data()), c.text) << c.name;
            // The report body contains the fixed error sentence, found here with IndexOf.
            EXPECT_NE(message.Body().IndexOf("The following error has been occured while processing the message:"), -1)
                << c.name;
        } else {
            ASSERT_EQ(attachments.Count(), 1) << c.name;
            EXPECT_EQ(attachments.Items(0)->FileName(), "x.bin") << c.name;
            EXPECT_EQ(MemoryText(attachments.Items(0)->Data()), std::string("\x00\x01\x02", 3)) << c.name;
        }
    }
}

// Writes the text into a memory stream, rewinds it and loads the message from it.
void Decode(TmxMessage& message, const std::string& text) {
    TMemoryStream input;
    WriteString(input, text);
    input.SetPosition(0);
    message.LoadFromStream(input);
}

// A first part that is not base64 is the body text, even when it names a file.
TEST(Decoder, TheFirstPartIsTheBodyUnlessItIsBase64) {
    TmxMessage message(nullptr);
    Decode(message,
        "Mime-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
        "--b1\r\nContent-Type: text/plain; name=\"notes.txt\"\r\nContent-Transfer-Encoding: 7bit\r\n"
        "Content-Disposition: attachment; filename=\"notes.txt\"\r\n\r\nnote\r\n"
        "--b1\r\nContent-Type: application/octet-stream; name=\"x.bin\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\nAAEC\r\n--b1--\r\n");
    // The first part is plain 7bit text, so it becomes the body even though it names a file and is
    // marked as an attachment. Only the base64 part becomes an attachment.
    ASSERT_EQ(message.Body().Count(), 1);
    EXPECT_EQ(message.Body().Strings(0), "note");
    ASSERT_EQ(message.Attachments().Count(), 1);
    EXPECT_EQ(message.Attachments().Items(0)->FileName(), "x.bin");
}

// After the parts of a nested alternative, the outer message's next part is read; also
// when the alternative holds nothing but its text.
TEST(Decoder, ANestedAlternativeOfTextOnlyIsFollowedByTheOuterParts) {
    TmxMessage message(nullptr);
    Decode(message,
        "Mime-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
        "--b1\r\nContent-Type: multipart/alternative; boundary=\"b2\"\r\n\r\n"
        "--b2\r\nContent-Type: text/plain\r\n\r\nplain\r\n--b2--\r\n"
        "--b1\r\nContent-Type: application/octet-stream; name=\"x.bin\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\nAAEC\r\n--b1--\r\n");
    // The alternative holds only its plain text, which becomes the body, and the outer "--b1" part
    // after "--b2--" is still read.
    ASSERT_EQ(message.Body().Count(), 1);
    EXPECT_EQ(message.Body().Strings(0), "plain");
    ASSERT_EQ(message.Attachments().Count(), 1);
    EXPECT_EQ(message.Attachments().Items(0)->FileName(), "x.bin");
    EXPECT_EQ(MemoryText(message.Attachments().Items(0)->Data()), std::string("\x00\x01\x02", 3));
}

TEST(Decoder, ANestedAlternativeIsFollowedByTheOuterParts) {
    TmxMessage message(nullptr);
    Decode(message,
        "Mime-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\npreamble\r\n"
        "--b1\r\nContent-Type: multipart/alternative; boundary=\"b2\"\r\n\r\n"
        "--b2\r\nContent-Type: text/plain\r\n\r\nplain\r\n"
        "--b2\r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n--b2--\r\n\r\n"
        "--b1\r\nContent-Type: application/octet-stream; name=\"x.bin\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\nAAEC\r\n"
        "--b1\r\nContent-Type: text/plain; name=\"y.txt\"\r\n\r\nwhy\r\n--b1--\r\n");
    // The preamble is not taken as body. The HTML alternative becomes the first attachment,
    // "_alt.0" of type text/html, ahead of the outer parts in their order.
    ASSERT_EQ(message.Body().Count(), 1);
    EXPECT_EQ(message.Body().Strings(0), "plain");
    ASSERT_EQ(message.Attachments().Count(), 3);
    EXPECT_EQ(message.Attachments().Items(0)->FileName(), "_alt.0");
    EXPECT_EQ(message.Attachments().Items(0)->ContentType(), "text/html");
    EXPECT_EQ(MemoryText(message.Attachments().Items(0)->Data()), "<p>html</p>");
    EXPECT_EQ(message.Attachments().Items(1)->FileName(), "x.bin");
    EXPECT_EQ(message.Attachments().Items(2)->FileName(), "y.txt");
    EXPECT_EQ(MemoryText(message.Attachments().Items(2)->Data()), "why");
}

}  // namespace
