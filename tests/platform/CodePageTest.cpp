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

}  // namespace
