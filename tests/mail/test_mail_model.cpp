// The message model: header reading, address parsing, the derived content type,
// validation, and the line and temporary-file streams.
#include <gtest/gtest.h>

#include <filesystem>

#include "MailTestSupport.h"
#include "mail/msmsg.h"
#include "mail/mspars.h"
#include "mail/msutils.h"

namespace {

// Each string becomes one raw header line, so continuation lines are added as entries of their
// own.
TmxHeaders HeadersOf(std::initializer_list<const char*> lines) {
    TmxHeaders headers;
    for (const char* line : lines) headers.Add(line);
    return headers;
}

TEST(TmxHeaders, GetHeaderReadsValuesAndContinuations) {
    TmxHeaders headers = HeadersOf({"Subject:Hi", "X-Long: first part", "  second part", "\tthird",
                                    "Content-Type: text/plain; name=\"=?x?Q?a?=\"", "To: someone"});
    EXPECT_EQ(headers.GetHeader("Subject"), "Hi");
    // Names match without regard to case, and a trailing colon on the requested name is accepted.
    EXPECT_EQ(headers.GetHeader("subject:"), "Hi");
    // Continuation lines, led by a space or a tab, are joined to their header by a single space:
    // "first part", "second part" and "third" give the value shown.
    EXPECT_EQ(headers.GetHeader("X-Long"), "first part second part third");
    // An encoded word inside a parameter comes back as stored, not decoded.
    EXPECT_EQ(headers.GetHeader("Content-Type"), "text/plain; name=\"=?x?Q?a?=\"");
    EXPECT_EQ(headers.GetHeader("Missing"), "");
    EXPECT_EQ(TmxHeaders().GetHeader("To"), "");
}

TEST(TmxHeaders, GetHeaderListSplitsOutsideQuotes) {
    TmxHeaders headers = HeadersOf({"To: a@example.com, \"Doe, John\" <john@example.com>",
                                    "To-Do: not an address", "Cc: x@example.com,", " y@example.com"});
    TStringList list;
    // Commas inside quotes do not split, and "To-Do" is not taken for "To" even though it starts
    // with it.
    headers.GetHeaderList("TO", list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Strings(0), "a@example.com");
    EXPECT_EQ(list.Strings(1), "\"Doe, John\" <john@example.com>");
    // The same list is reused, and its count of 2 here shows the call replaces what it held. The
    // trailing comma before the continuation line yields no empty item.
    headers.GetHeaderList("CC", list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Strings(1), "y@example.com");
}

TEST(TmxHeaders, DeleteHeaderTakesItsContinuationLines) {
    TmxHeaders headers = HeadersOf({"A: 1", "Subject: x", " y", "B: 2"});
    // The name matches without regard to case, and the continuation " y" goes with it, so four
    // entries become two and B is left at index 1.
    headers.DeleteHeader("subject");
    ASSERT_EQ(headers.Count(), 2);
    EXPECT_EQ(headers.Strings(1), "B: 2");
}

TEST(ParseAddress, FormsOfAnAddress) {
    struct Case {
        const char* text;
        const char* name;
        const char* address;
    } cases[] = {
        {"John Doe <john@example.com>", "John Doe", "john@example.com"},
        {"john@example.com (John Doe)", "John Doe", "john@example.com"},
        {"\"Doe, John\" <john@example.com>", "Doe, John", "john@example.com"},
        {"john@example.com", "", "john@example.com"},
        {"<john@example.com>", "", "john@example.com"},
        {"x>y@d.e", "", "x>y@d.e"},  // without "<" a ">" is part of the address
        {"x>y@d.e (X)", "X", "x>y@d.e"},
        {"\"Doe <Jr>\" <john@example.com>", "Doe <Jr>", "john@example.com"},
    };
    for (const Case& c : cases) {
        TmxMailAddress address;
        ParseAddress(c.text, address);
        EXPECT_EQ(address.Name(), c.name) << c.text;
        EXPECT_EQ(address.Address(), c.address) << c.text;
    }
    TmxMailAddress address;
    // An unclosed "<", a "<" with nothing after it, and a ">" before the "<" all fail with the
    // same message.
    for (const char* bad : {"John <john@example.com", "john>@x <", "a>b <j@d.e>"}) {
        try {
            ParseAddress(bad, address);
            FAIL() << bad;
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), "Unable to parse email address");
        }
    }
}

TEST(Parameters, ExtractParameterAndMediaType) {
    // Quotes around a value are dropped and a value ends at the next semicolon; an absent
    // parameter gives an empty string.
    EXPECT_EQ(ExtractParameter("boundary", "multipart/mixed; boundary=\"a b\"; x=1"), "a b");
    EXPECT_EQ(ExtractParameter("charset", "text/plain; charset=us-ascii; format=flowed"), "us-ascii");
    EXPECT_EQ(ExtractParameter("name", "text/plain"), "");
    EXPECT_EQ(MediaType("text/plain; charset=x"), "text/plain");
    // Parameters and leading blanks are both dropped from the media type.
    EXPECT_EQ(MediaType(" image/png"), "image/png");
}

TEST(ContentTypeOfFile, ComesFromTheSystemTable) {
    // The extension matches without regard to case and a backslash path is accepted; an unknown or
    // missing extension falls back to octet-stream.
    EXPECT_EQ(ContentTypeOfFile("C:\\docs\\report.PDF"), "application/pdf");
    EXPECT_EQ(ContentTypeOfFile("notes.txt"), "text/plain");
    EXPECT_EQ(ContentTypeOfFile("data.nosuchextension"), "application/octet-stream");
    EXPECT_EQ(ContentTypeOfFile("noextension"), "application/octet-stream");
}

TEST(TmxAttItem, FileNameChoosesTypeAndEncoding) {
    struct Case {
        const char* name;
        int encoding;
    } cases[] = {{"a.txt", 2}, {"a.html", 2}, {"a.eml", 0}, {"a.png", 1}, {"a.zzz", 1}};
    // The html and txt files share one encoding, the png and the unknown extension share another,
    // and the eml file takes a third.
    for (const Case& c : cases) {
        TmxAttItem item;
        item.SetFileName(c.name);
        EXPECT_EQ(item.Encoding(), c.encoding) << c.name;
    }
}

struct MessageFixture : ::testing::Test {
    TmxMessage message{nullptr};
    // Adds an attachment named like a file and returns it so a test can fill its data.
    TmxAttItem* Attach(const std::string& name) {
        auto* item = new TmxAttItem;
        item->SetFileName(name);
        message.Attachments().Add(item);
        return item;
    }
};

TEST_F(MessageFixture, ContentTypeFollowsBodyAndAttachments) {
    // No body and no attachment gives text/plain. A lone png attachment lends the message its own
    // type, and a second attachment makes it multipart/mixed.
    EXPECT_EQ(message.ContentType(), "text/plain");
    Attach("photo.png");
    EXPECT_EQ(message.ContentType(), "image/png");
    Attach("x.nosuchextension");
    EXPECT_EQ(message.ContentType(), "multipart/mixed");
    message.Attachments().Clear();
    // A pair named _alt.htm and _alt.txt makes the message multipart/alternative instead.
    Attach("_alt.htm");
    Attach("_alt.txt");
    EXPECT_EQ(message.ContentType(), "multipart/alternative");
    message.Attachments().Clear();
    // A lone _htmbody.htm gives text/html, but once body text is added the message is mixed again.
    Attach("_htmbody.htm");
    EXPECT_EQ(message.ContentType(), "text/html");
    message.Body().Add("text");
    EXPECT_EQ(message.ContentType(), "multipart/mixed");
    // UU encoding drops the content type whatever the parts are.
    message.SetEncoding(TMsgEncoding::meUU);
    EXPECT_EQ(message.ContentType(), "");
}

TEST_F(MessageFixture, ValidationNeedsSenderAndARecipient) {
    try {
        // The sender is checked first, so an empty message reports the sender rather than the
        // recipients.
        message.Validate();
        FAIL();
    } catch (const EMessageError& error) {
        EXPECT_EQ(error.Message(), "The address of sender is required");
    }
    message.Sender().SetAddress("me@example.com");
    // AddAddress takes the address first, so this entry has a name and an empty address, which
    // does not count as a recipient.
    message.BCC().AddAddress("", "nameless");
    try {
        message.Validate();
        FAIL();
    } catch (const EMessageError& error) {
        EXPECT_EQ(error.Message(), "At least one Recipient, CC or BCC must be entered");
    }
    // A BCC entry with an address and no name is enough.
    message.BCC().AddAddress("you@example.com", "");
    EXPECT_NO_THROW(message.Validate());
}

TEST_F(MessageFixture, ParseHeadersReadsPriorityReceiptAndLists) {
    struct Case {
        const char* priority;
        TPriority expected;
    } cases[] = {{"1", TPriority::ptHigh}, {"3", TPriority::ptNormal}, {"5", TPriority::ptLow}};
    // X-Priority values 1, 3 and 5 map to high, normal and low.
    for (const Case& c : cases) {
        TmxMessage parsed(nullptr);
        TmxHeaders headers = HeadersOf({"From: A <a@example.com>", "To: b@example.com", "Subject: s"});
        headers.Add(std::string("X-Priority: ") + c.priority);
        // The Return-receipt-to header alone turns ReturnReceipt on.
        headers.Add("Return-receipt-to: <a@example.com>");
        parsed.ParseHeaders(headers);
        EXPECT_EQ(parsed.Priority(), c.expected) << c.priority;
        EXPECT_TRUE(parsed.ReturnReceipt());
        EXPECT_EQ(parsed.Sender().Name(), "A");
        EXPECT_EQ(parsed.Recipients().Count(), 1);
        EXPECT_EQ(parsed.Subject(), "s");
    }
}

TEST_F(MessageFixture, ArticleNeedsNewsgroupAndSubject) {
    TmxArticle article(nullptr);
    article.Sender().SetAddress("me@example.com");
    try {
        // Articles check the newsgroup before the subject.
        article.Validate();
        FAIL();
    } catch (const EMessageError& error) {
        EXPECT_EQ(error.Message(), "Newsgroup header is required");
    }
    article.SetNewsGroups("comp.test");
    try {
        article.Validate();
        FAIL();
    } catch (const EMessageError& error) {
        EXPECT_EQ(error.Message(), "Subject header is required");
    }
    article.SetSubject("hello");
    TMemoryStream stream;
    article.SaveToStream(stream);
    TmxArticle back(nullptr);
    // Saving leaves the position at the end, so the stream is rewound before loading.
    stream.SetPosition(0);
    back.LoadFromStream(stream);
    EXPECT_EQ(back.NewsGroups(), "comp.test");
    EXPECT_EQ(back.Subject(), "hello");
}

TEST_F(MessageFixture, AssignCopiesEverything) {
    message.Sender().SetAddress("me@example.com");
    message.CC().AddAddress("c@example.com", "C");
    message.SetPriority(TPriority::ptHigh);
    message.Body().Add("x");
    WriteString(Attach("a.png")->Data(), "png");
    TmxMessage copy(nullptr);
    // Assign copies the lists, the priority and the attachment bytes; Clear then empties the CC
    // list and the attachments of the copy.
    copy.Assign(&message);
    EXPECT_EQ(copy.Sender().Address(), "me@example.com");
    EXPECT_EQ(copy.CC().Items(0)->Name(), "C");
    EXPECT_EQ(copy.Priority(), TPriority::ptHigh);
    EXPECT_EQ(MemoryText(copy.Attachments().Items(0)->Data()), "png");
    copy.Clear();
    EXPECT_EQ(copy.CC().Count(), 0);
    EXPECT_EQ(copy.Attachments().Count(), 0);
}

TEST_F(MessageFixture, AddFileOfAMissingFileRaises) {
    EXPECT_THROW(message.Attachments().AddFile("/no/such/file.bin"), EFOpenError);
}

// Rewinds the stream and collects lines until EndOfData; the last line read then holds kEndMarker
// and is not collected.
std::vector<std::string> AllLines(TLineStream& stream) {
    std::vector<std::string> lines;
    stream.Reset();
    for (std::string line;;) {
        stream.NextLine(line);
        if (stream.EndOfData()) {
            EXPECT_EQ(line, TLineStream::kEndMarker);
            return lines;
        }
        lines.push_back(line);
    }
}

TEST(TLineStream, LinesAcrossBlocks) {
    // block - 2 characters plus CR LF fill exactly kBlockSize bytes. With block - 1 characters,
    // the CR is the last byte of a block and the LF the first of the next, and the pair must still
    // read as one break rather than an extra empty line. A line of 3 * block + 5 characters needs
    // the buffer to grow past one block.
    const std::size_t block = TLineStream::kBlockSize;
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"last line without break", "a\r\nb", {"a", "b"}},
        {"mixed breaks", "a\rb\nc\r\n\r\nd", {"a", "b", "c", "", "d"}},
        {"line ends at the block edge", std::string(block - 2, 'x') + "\r\nnext", {std::string(block - 2, 'x'), "next"}},
        {"CR LF split by the block edge", std::string(block - 1, 'y') + "\r\nz", {std::string(block - 1, 'y'), "z"}},
        {"line longer than a block", std::string(3 * block + 5, 'q') + "\nend", {std::string(3 * block + 5, 'q'), "end"}},
        {"CR LF split by the edge of a grown block", std::string(2 * block - 1, 'r') + "\r\nz",
         {std::string(2 * block - 1, 'r'), "z"}},
        {"long line after short ones", "a\n" + std::string(2 * block, 's') + "\nb", {"a", std::string(2 * block, 's'), "b"}},
        {"empty", "", {}},
    };
    // An empty stream yields no lines, only the end marker checked inside AllLines.
    for (const Case& c : cases) {
        TLineStream stream;
        WriteString(stream, c.text);
        EXPECT_EQ(AllLines(stream), c.lines) << c.what;
    }
}

TEST(TTempFileStream, MakesAFileAndDeletesIt) {
    std::string name;
    {
        TTempFileStream stream;
        name = stream.FileName();
        // rfind with position 0 tests that the file name starts with "ms".
        EXPECT_EQ(std::filesystem::path(name).filename().string().rfind("ms", 0), 0u);
        WriteString(stream, "some text");
        // 9 is the length of "some text".
        EXPECT_EQ(stream.Size(), 9);
        EXPECT_TRUE(std::filesystem::exists(name));
    }
    // Leaving the scope destroyed the stream, which deleted its file.
    EXPECT_FALSE(std::filesystem::exists(name));
}

TEST(SaveLinesToFile, WritesCrLfLines) {
    ScratchFolder folder;
    TStringList list;
    list.Add("one");
    list.Add("two");
    SaveLinesToFile(list, folder.File("out.txt"));
    // The last line gets a CR LF too.
    EXPECT_EQ(ReadFileBytes(folder.File("out.txt")), "one\r\ntwo\r\n");
}

}  // namespace
