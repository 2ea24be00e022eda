#include "platform/CodePage.h"

#include <gtest/gtest.h>

using namespace win;

namespace {

TEST(CodePageTest, UpperCaseFollowsTheWindowsLocale) {
    EXPECT_EQ(AnsiUpperCase("abc\xE9\xFE\xFF\x9A\xDF\xF7"), "ABC\xC9\xDE\x9F\x8A\xDF\xF7");
    EXPECT_EQ(AnsiLowerCase("ABC\xC9\xDE\x9F\x8A\xD7"), "abc\xE9\xFE\xFF\x9A\xD7");
}

TEST(CodePageTest, Utf8RoundTripAndUnmappableCharacters) {
    const std::string ansi = "Caf\xE9 \x80 \xB7 \x9C";
    const std::string utf8 = Utf8FromAnsi(ansi);
    EXPECT_EQ(utf8, "Caf\xC3\xA9 \xE2\x82\xAC \xC2\xB7 \xC5\x93");
    EXPECT_EQ(AnsiFromUtf8(utf8), ansi);
    EXPECT_EQ(AnsiFromUtf8("\xE4\xB8\xAD"), "?");      // a character the code page lacks
    EXPECT_EQ(AnsiFromUtf8("a\xC3"), "a?");            // cut short
    EXPECT_EQ(AnsiFromUtf8("\xC0\xAF").find('/'), std::string::npos);  // overlong '/'
    EXPECT_EQ(AnsiFromUtf8("\xC0\x80").find('\0'), std::string::npos);  // overlong NUL
    EXPECT_EQ(AnsiFromUtf8("\xED\xA0\x80").substr(0, 1), "?");         // a surrogate
}

// What clients send is shown as sent when it is well-formed UTF-8; anything else is read
// as code page 1252, so no byte is lost or taken for a character it is not.
TEST(CodePageTest, WellFormedUtf8IsKeptAndAnythingElseReadAsTheCodePage) {
    struct Case {
        const char* text;
        bool utf8;
    };
    const Case cases[] = {
        {"", true},
        {"plain.txt", true},
        {"\xC3\xBCn\xC3\xAF" "code\xE2\x80\x93\xE2\x98\x83.txt", true},  // a name with letters, a dash and a snowman
        {"\xF0\x9F\x98\x80", true},                                       // past the first plane
        {"caf\xE9", false},                                               // code page 1252
        {"a\xC3", false},                                                 // cut short
        {"\xC3(", false},                                                 // no continuation
        {"\x80", false},                                                  // a stray continuation
        {"\xC0\xAF", false},                                              // overlong '/'
        {"\xED\xA0\x80", false},                                          // a surrogate
        {"\xF4\x90\x80\x80", false},                                      // past U+10FFFF
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsUtf8(c.text), c.utf8) << c.text;
        EXPECT_EQ(Utf8FromUtf8OrAnsi(c.text), c.utf8 ? std::string(c.text) : Utf8FromAnsi(c.text)) << c.text;
    }
}

}  // namespace
