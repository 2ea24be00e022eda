#include "engine/WSockbuf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Unsent(const TBuffer& b) {
    int length = 0;
    const char* data = b.Peek(length);
    return data ? std::string(data, static_cast<std::size_t>(length)) : std::string();
}

TEST(TBufferTest, WritesWhatFitsAndSendsFromTheFront) {
    TBuffer b(8);
    EXPECT_EQ(b.Write("abcdef", 6), 6);
    EXPECT_EQ(b.Write("ghijkl", 6), 2);  // only two bytes of room left
    EXPECT_EQ(b.Write("x", 1), 0);
    EXPECT_EQ(Unsent(b), "abcdefgh");
    EXPECT_EQ(b.Remove(3), 3);
    EXPECT_EQ(Unsent(b), "defgh");
    EXPECT_EQ(b.Remove(100), 5);  // never more than is unsent
    EXPECT_EQ(b.WrCount(), 0);    // all sent: the chunk starts over
    EXPECT_EQ(b.RdCount(), 0);
    int length = -1;
    EXPECT_EQ(b.Peek(length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(b.Write("z", 1), 1);
}

TEST(TBufferTest, SizeDefaultsAndResizingKeepsData) {
    EXPECT_EQ(TBuffer(0).BufSize(), 1514);
    EXPECT_EQ(TBuffer(-5).BufSize(), 1514);
    TBuffer b(4);
    b.Write("abcd", 4);
    b.SetBufSize(16);
    EXPECT_EQ(b.BufSize(), 16);
    EXPECT_EQ(Unsent(b), "abcd");
    EXPECT_EQ(b.Write("efgh", 4), 4);
    // Shrinking below what is written keeps every written byte.
    b.SetBufSize(2);
    EXPECT_EQ(Unsent(b), "abcdefgh");
}

}  // namespace
