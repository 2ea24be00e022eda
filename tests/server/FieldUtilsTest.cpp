/*
 * Pins down, through table-driven cases, how the delimited-field helpers count, read and write
 * fields and how text replacement matches without regard to case; each failure message quotes the
 * input.
 */
#include "server/FieldUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(FieldUtilsTest, CountsFieldsAfterCuttingTheEnd) {
    struct Case {
        std::string text;
        int count;
    } cases[] = {{"", 0}, {"   ", 0}, {"\t\r\n", 0}, {"a", 1}, {"a|b|", 3}, {"a|b|  ", 3}, {"|", 2}};
    for (const Case& c : cases) EXPECT_EQ(CountDelimitedFields(c.text, '|'), c.count) << '"' << c.text << '"';
}

TEST(FieldUtilsTest, GetsFieldsAsTheyStand) {
    struct Case {
        int n;
        std::string text;
        std::string field;
    } cases[] = {
        {1, "a|b|c", "a"},     {2, "a|b|c", "b"},   {3, "a|b|c", "c   "},
        {4, "a|b|c", ""},      {0, "a|b|c", ""},    {2, "a|b  ", "b     "},
        {3, "a|b|", "   "},    {1, " x |y", " x "},
    };
    // The expected fields read the text as if three spaces followed it, so the last field gains
    // them. An n outside 1..count gives an empty string.
    for (const Case& c : cases)
        EXPECT_EQ(GetDelimitedField(c.n, c.text, '|'), c.field) << c.n << " of \"" << c.text << '"';
}

TEST(FieldUtilsTest, SetsFieldsAndPadsTheLineOut) {
    struct Case {
        int n;
        std::string text;
        std::string value;
        std::string result;
    } cases[] = {
        {2, "p|1|0", "2", "p|2|0   "},
        {3, "p|1|0", "5", "p|1|5"},
        {4, "a|b", "x", "a|b   ||x"},
        {2, "", "x", "|x"},
        {0, "a|b", "x", "a|b   "},
    };
    // Setting a middle field leaves that three-space tail on the line, and setting the last field
    // overwrites it. A field past the end is reached by adding empty fields.
    for (const Case& c : cases)
        EXPECT_EQ(SetDelimitedField(c.n, c.text, c.value, '|'), c.result) << c.n << " of \"" << c.text << '"';
}

TEST(FieldUtilsTest, AccountSeparatorIsTheMiddleDotByte) {
    std::string line = std::string("anna") + kRecordSeparator + "secret" + kRecordSeparator + "users";
    EXPECT_EQ(CountDelimitedFields(line, kRecordSeparator), 3);
    EXPECT_EQ(GetDelimitedField(2, line, kRecordSeparator), "secret");
}

TEST(FieldUtilsTest, ReplacesEveryMatchIgnoringCase) {
    EXPECT_EQ(ReplaceAllText("C:/a/B", "/", "\\"), "C:\\a\\B");
    EXPECT_EQ(ReplaceAllText("xAbx", "ab", "-"), "x-x");
    // An empty pattern leaves the text unchanged.
    EXPECT_EQ(ReplaceAllText("abc", "", "z"), "abc");
    // Code page letters match their other case: 0xFE (thorn) is found as 0xDE.
    EXPECT_EQ(ReplaceAllText("a\xFE" "b", "\xDE", "\xFD"), "a\xFD" "b");
    // A replacement can join the text around it into a new match, found on the next round.
    EXPECT_EQ(ReplaceAllText("aabb", "ab", "b"), "bb");
}

}  // namespace
