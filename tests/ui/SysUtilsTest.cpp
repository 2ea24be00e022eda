/*
 * Tests the 32- and 64-bit integer parsers against one table, where each case says whether the
 * text fits each width and what value it gives. Try* functions report success and leave the
 * variable untouched on failure, *Def functions return the default instead, and StrToInt raises
 * EConvertError naming the text. Leading blanks, one sign and a $ hex prefix are accepted;
 * trailing blanks, inner spaces, other prefixes and embedded NULs are not.
 */
#include "ui/SysUtils.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

// Every form a number may take in a stored value, and what a damaged or hostile one
// (blank, a lone sign, trailing bytes, too many digits) gives.
TEST(SysUtilsTest, IntegersAreReadWholeAndWithinTheirType) {
    struct Case {
        std::string text;
        bool fits32;
        int value32;
        bool fits64;
        long long value64;
    };
    // Hex text up to 8 digits is taken as a 32-bit pattern, so "$80000005" is INT_MIN+5 and
    // "$FFFFFFFF" is -1 as int but positive as 64-bit. Likewise 16 F digits give -1 at 64 bits.
    const Case cases[] = {
        {"0", true, 0, true, 0},
        {"42", true, 42, true, 42},
        {"+7", true, 7, true, 7},
        {"-7", true, -7, true, -7},
        {"-0", true, 0, true, 0},
        {"  \t42", true, 42, true, 42},
        {"$1F", true, 31, true, 31},
        {"$ff", true, 255, true, 255},
        {"-$10", true, -16, true, -16},
        {"2147483647", true, INT_MAX, true, 2147483647LL},
        {"-2147483648", true, INT_MIN, true, -2147483648LL},
        {"2147483648", false, 0, true, 2147483648LL},
        {"-2147483649", false, 0, true, -2147483649LL},
        {"4294967317", false, 0, true, 4294967317LL},
        {"$7FFFFFFF", true, INT_MAX, true, 0x7FFFFFFFLL},
        {"$80000005", true, INT_MIN + 5, true, 0x80000005LL},
        {"$FFFFFFFF", true, -1, true, 0xFFFFFFFFLL},
        {"$100000000", false, 0, true, 0x100000000LL},
        {"9223372036854775807", false, 0, true, LLONG_MAX},
        {"-9223372036854775808", false, 0, true, LLONG_MIN},
        {"9223372036854775808", false, 0, false, 0},
        {"-9223372036854775809", false, 0, false, 0},
        {"$FFFFFFFFFFFFFFFF", false, 0, true, -1},
        {"$10000000000000000", false, 0, false, 0},
        {"184467440737095516150", false, 0, false, 0},
        {"", false, 0, false, 0},
        {"   ", false, 0, false, 0},
        {"-", false, 0, false, 0},
        {"+", false, 0, false, 0},
        {"$", false, 0, false, 0},
        {"-$", false, 0, false, 0},
        {"42 ", false, 0, false, 0},
        {"4 2", false, 0, false, 0},
        {"- 5", false, 0, false, 0},
        {"--5", false, 0, false, 0},
        {"$-5", false, 0, false, 0},
        {"$ 5", false, 0, false, 0},
        {"0x10", false, 0, false, 0},
        {"1e3", false, 0, false, 0},
        {"12abc", false, 0, false, 0},
        {"$1G", false, 0, false, 0},
        {std::string("5\0", 2), false, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        // The 99 sentinel shows whether a failed parse wrote to the variable.
        int value32 = 99;
        EXPECT_EQ(TryStrToInt(c.text, value32), c.fits32);
        EXPECT_EQ(value32, c.fits32 ? c.value32 : 99);  // a failure leaves the variable
        EXPECT_EQ(StrToIntDef(c.text, 99), c.fits32 ? c.value32 : 99);
        long long value64 = 99;
        EXPECT_EQ(TryStrToInt64(c.text, value64), c.fits64);
        EXPECT_EQ(value64, c.fits64 ? c.value64 : 99);
        EXPECT_EQ(StrToInt64Def(c.text, 99), c.fits64 ? c.value64 : 99);
    }
}

TEST(SysUtilsTest, AnIntegerThatCannotBeReadIsAConvertError) {
    EXPECT_EQ(StrToInt(" -12"), -12);
    EXPECT_EQ(StrToInt64("$100000000"), 0x100000000LL);
    try {
        StrToInt("4294967296");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        // The text is quoted inside the message; 4294967296 is 2^32, one past the unsigned 32-bit
        // range.
        EXPECT_EQ(e.Message(), "'4294967296' is not a valid integer value");
    }
    EXPECT_THROW(StrToInt64("abc"), EConvertError);
}

}  // namespace
