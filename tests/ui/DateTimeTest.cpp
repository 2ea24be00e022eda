/*
 * Checks the day-number calendar: a date encodes to a count of days with 30 December 1899 as day 0
 * and decodes back, the time of day is the fraction after it, and parts out of range raise
 * EConvertError. Both directions are checked on each date in one table.
 */
#include "ui/DateTime.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

TEST(DateTimeTest, DatesEncodeToDayNumbersAndBack) {
    struct Case {
        std::uint16_t year, month, day;
        double days;
    };
    // 1900-01-01 is day 2 and 1900-03-01 is day 61 (2 + 31 + 28), so February 1900 has no 29th;
    // dates before day 0 are negative, down to year 1 at -693593.
    const Case cases[] = {
        {1899, 12, 30, 0},     {1900, 1, 1, 2},       {1900, 3, 1, 61},   {2000, 2, 29, 36585},
        {2021, 3, 5, 44260},   {1, 1, 1, -693593},    {9999, 12, 31, 2958465},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.days) << c.year;
        std::uint16_t year, month, day;
        // The added 0.75 is 18:00 and must never move the decoded date, on either side of day 0.
        DecodeDate(c.days + 0.75, year, month, day);
        EXPECT_EQ(year, c.year);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(day, c.day);
    }
    EXPECT_THROW(EncodeDate(2001, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2000, 13, 1), EConvertError);
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    try {
        EncodeDate(2000, 0, 1);
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Invalid argument to date encode");
    }
}

TEST(DateTimeTest, TimesEncodeAndDecodeToTheMillisecond) {
    TDateTime when = EncodeDate(2021, 3, 5) + EncodeTime(9, 7, 30, 250);
    std::uint16_t hour, minute, second, msec;
    DecodeTime(when, hour, minute, second, msec);
    EXPECT_EQ((std::vector<int>{hour, minute, second, msec}), (std::vector<int>{9, 7, 30, 250}));
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 60, 0), EConvertError);

    // A hair before midnight rounds to the next day for both the date and the time.
    std::uint16_t year, month, day;
    // 86399.9996 seconds rounds to 86400.000 at millisecond precision, which is the next midnight.
    TDateTime late = EncodeDate(2021, 12, 31) + 86399.9996 / 86400.0;
    DecodeDate(late, year, month, day);
    DecodeTime(late, hour, minute, second, msec);
    EXPECT_EQ((std::vector<int>{year, month, day, hour, minute, second, msec}),
              (std::vector<int>{2022, 1, 1, 0, 0, 0, 0}));
}

TEST(DateTimeTest, TheClockGivesToday) {
    TDateTime today = Date();
    TDateTime now = Now();
    // Date() carries no time of day, so it equals its own floor.
    EXPECT_EQ(today, std::floor(today));
    EXPECT_GE(now, today);
    EXPECT_LT(now - today, 1.0 + 1e-6);  // the date may turn between the two calls
}

}  // namespace
