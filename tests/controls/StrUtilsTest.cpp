/*
 * Tests the string helpers and the integer max/min pair. NextToken reads items from a 1-based
 * position and moves that position past the delimiter it stops at. CountWords, NthWord and
 * WordStart treat every character of the second string as a separator. ReplaceSubstring replaces
 * matches from left to right, with no overlap.
 */
#include <gtest/gtest.h>

#include "controls/MaxMin.h"
#include "controls/StrUtils.h"

TEST(StrUtilsTest, NextTokenWalksDelimitedItems) {
    // The position is 1-based: reading "a" from "a;b" leaves it at 3, just past the ';'.
    size_t position = 1;
    EXPECT_EQ(NextToken("a;b", position, ";"), "a");
    EXPECT_EQ(position, 3u);
    EXPECT_EQ(NextToken("a;b", position, ";"), "b");
    EXPECT_EQ(position, 4u);
    // At length + 1 there is nothing left, so the token is empty and the position stays where it
    // was.
    EXPECT_EQ(NextToken("a;b", position, ";"), "");
    EXPECT_EQ(position, 4u);

    position = 1;
    // A leading delimiter yields an empty first token, and the position moves just past that
    // delimiter.
    EXPECT_EQ(NextToken(";x", position, ";"), "");
    EXPECT_EQ(position, 2u);
}

TEST(StrUtilsTest, WordsBetweenDelimiters) {
    const std::string text = " 10, 20 ,30";
    EXPECT_EQ(CountWords(text, " ,"), 3u);
    EXPECT_EQ(NthWord(2, text, " ,"), "20");
    EXPECT_EQ(NthWord(4, text, " ,"), "");
    // Starts are 1-based: " 10, 20 ,30" has "10" at 2 and "30" at 10, with runs of separators
    // skipped.
    EXPECT_EQ(WordStart(1, text, " ,"), 2u);
    EXPECT_EQ(WordStart(3, text, " ,"), 10u);
    EXPECT_EQ(CountWords("", " ,"), 0u);
    EXPECT_EQ(CountWords(",,,", " ,"), 0u);
}

TEST(StrUtilsTest, ReplaceSubstringLeftToRightWithoutOverlap) {
    struct Case { const char *text, *find, *replacement, *expected; };
    // "aaa" with "aa" gives "ba", because scanning resumes after each match. An empty find changes
    // nothing, and a replacement is never searched again.
    for (const Case& c : {Case{"1,5", ",", ".", "1.5"}, Case{"aaa", "aa", "b", "ba"},
                          Case{"abc", "x", "y", "abc"}, Case{"abc", "", "y", "abc"},
                          Case{"a.b.c", ".", "..", "a..b..c"}})
        EXPECT_EQ(ReplaceSubstring(c.text, c.find, c.replacement), c.expected) << c.text;
}

TEST(MaxMinTest, LargerAndSmaller) {
    EXPECT_EQ(LargerInt(-3, 2), 2);
    EXPECT_EQ(SmallerInt(-3, 2), -3);
}
