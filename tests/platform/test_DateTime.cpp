/*
 * Checks the calendar arithmetic beneath TDateTime, a number whose whole part counts days from
 * 1899-12-30 and whose fraction is the time of day. The encode functions build such values and the
 * decode functions take them apart, so most tests run both and compare. The delicate ground is
 * before the base date, where the fraction carries the minus sign but still counts forward, and
 * the last half millisecond of a day, which rounds into the next one. Impossible parts raise
 * EConvertError, while numbers outside the calendar decode as zeros.
 */
#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

using namespace plat;

namespace {

// The checks are not fatal, so a wrong date shows year, month and day together.
void expectDate(TDateTime value, int year, int month, int day)
{
    const DateParts d = DecodeDate(value);
    EXPECT_EQ(d.year, year);
    EXPECT_EQ(d.month, month);
    EXPECT_EQ(d.day, day);
}

void expectTime(TDateTime value, int hour, int minute, int second, int msec)
{
    const TimeParts t = DecodeTime(value);
    EXPECT_EQ(t.hour, hour);
    EXPECT_EQ(t.minute, minute);
    EXPECT_EQ(t.second, second);
    EXPECT_EQ(t.msec, msec);
}

TEST(DateTimeTest, KnownDayNumbers)
{
    // Runs both ways around day 0, at both ends of the calendar, and at 25569, the start of Unix
    // time used further down.
    const struct {
        int year, month, day;
        TDateTime value;
    } cases[] = {{1899, 12, 30, 0},     {1899, 12, 31, 1},     {1900, 1, 1, 2},
                 {1899, 12, 29, -1},    {2024, 3, 5, 45356},   {2000, 2, 29, 36585},
                 {1, 1, 1, -693593},    {9999, 12, 31, 2958465}, {1970, 1, 1, 25569}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.value);
        expectDate(c.value, c.year, c.month, c.day);
    }
}

TEST(DateTimeTest, EveryDayFromYearOneToNineThousandNineHundredNinetyNine)
{
    // Walks the calendar: consecutive dates have consecutive numbers and
    // decode back to themselves.
    TDateTime expected = EncodeDate(1, 1, 1);
    int failures = 0;
    // The failure count is tested just when a new year starts, so a year that goes wrong still
    // reports its remaining days before the walk stops.
    for (int y = 1; y <= 9999 && failures < 5; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= DaysInMonth(y, m); ++d, ++expected) {
                TDateTime value = 0;
                const DateParts back = DecodeDate(expected);
                if (!TryEncodeDate(y, m, d, value) || value != expected || back.year != y || back.month != m ||
                    back.day != d) {
                    ADD_FAILURE() << y << "-" << m << "-" << d << " encodes as " << value << ", expected "
                                  << expected;
                    ++failures;
                }
            }
    // The loop leaves expected one past the last day, hence the minus 1. It also proves that the
    // walk was not cut short.
    EXPECT_EQ(expected - 1, EncodeDate(9999, 12, 31));
}

TEST(DateTimeTest, TimeRoundTrip)
{
    for (int h = 0; h < 24; ++h)
        for (int n = 0; n < 60; n += 7)
            for (int ms : {0, 1, 499, 500, 999}) {
                const TDateTime t = EncodeTime(h, n, 59, ms);
                expectTime(t, h, n, 59, ms);
                // Plain addition works because the day number is positive.
                expectTime(EncodeDate(2024, 3, 5) + t, h, n, 59, ms);
                // 1800 lies before the base date, where adding would go the wrong way: -2 + 0.25
                // is -1.75, which reads as day -1 at 18:00. CombineDateTime gives the fraction the
                // sign of the day.
                expectTime(CombineDateTime(EncodeDate(1800, 1, 1), t), h, n, 59, ms);
            }
}

TEST(DateTimeTest, NegativeDatesCountTheTimeForward)
{
    expectDate(-1.25, 1899, 12, 29);
    expectTime(-1.25, 6, 0, 0, 0);
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
    // Day -2 at 18:00: the 0.75 is subtracted from -2, so a later hour gives a smaller number.
    EXPECT_EQ(EncodeDateTime(1899, 12, 28, 18, 0, 0, 0), -2.75);
    // The whole part of -0.25 is 0: the base day, at 06:00.
    expectDate(-0.25, 1899, 12, 30);
    // The same moment as +0.25, so two different numbers can stand for one time on the base day.
    expectTime(-0.25, 6, 0, 0, 0);
    EXPECT_EQ(DateOf(-1.25), -1);
    // TimeOf drops the sign, so its result can be combined with another day.
    EXPECT_EQ(TimeOf(-1.25), 0.25);
    EXPECT_EQ(DateOf(45356.75), 45356);
    EXPECT_EQ(TimeOf(45356.75), 0.75);
}

TEST(DateTimeTest, MillisecondRoundingMovesToTheNextCalendarDay)
{
    const TDateTime almost = (MSecsPerDay - 0.4) / MSecsPerDay;  // 23:59:59.9996
    const TDateTime justBefore = (MSecsPerDay - 0.6) / MSecsPerDay;  // 23:59:59.9994
    expectDate(EncodeDate(2024, 3, 5) + almost, 2024, 3, 6);
    expectTime(EncodeDate(2024, 3, 5) + almost, 0, 0, 0, 0);
    // The carry has to go through the calendar, here across the end of a year.
    expectDate(EncodeDate(2024, 12, 31) + almost, 2025, 1, 1);
    expectTime(EncodeDate(2024, 3, 5) + justBefore, 23, 59, 59, 999);
    expectDate(EncodeDate(2024, 3, 5) + justBefore, 2024, 3, 5);
    // Before the base date the next day is the day number above, not the
    // nearest whole number below.
    const TDateTime negative = CombineDateTime(EncodeDate(1899, 12, 28), almost);
    expectDate(negative, 1899, 12, 29);
    expectTime(negative, 0, 0, 0, 0);
    // The value is about -2.999999995. Rounding the number itself would give -3, a day too early,
    // whereas the moment is the end of day -2 and so belongs to day -1.
    EXPECT_EQ(DateOf(negative), -1);
    EXPECT_EQ(DayOfWeek(negative), 6);
}

TEST(DateTimeTest, InvalidDatesAndTimesRaise)
{
    // 2100 is divisible by 100 but not by 400, so it has no 29 February.
    const struct {
        int year, month, day;
    } dates[] = {{2023, 2, 29}, {2100, 2, 29}, {0, 1, 1}, {10000, 1, 1}, {2024, 13, 1},
                 {2024, 0, 1},  {2024, 4, 31}, {2024, 1, 0}, {-5, 1, 1}};
    for (const auto& d : dates) {
        SCOPED_TRACE(testing::Message() << d.year << "-" << d.month << "-" << d.day);
        // An arbitrary mark that a refused date must leave in place.
        TDateTime out = 7;
        EXPECT_FALSE(TryEncodeDate(d.year, d.month, d.day, out));
        EXPECT_EQ(out, 7);
        try {
            EncodeDate(d.year, d.month, d.day);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), "Argumento inválido para codificar fecha");
        }
    }
    const struct {
        int hour, minute, second, msec;
    } times[] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}, {0, 0, 0, -1}};
    for (const auto& t : times) {
        SCOPED_TRACE(testing::Message() << t.hour << ":" << t.minute << ":" << t.second << "." << t.msec);
        try {
            EncodeTime(t.hour, t.minute, t.second, t.msec);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), "Argumento inválido para codificar hora");
        }
    }
    EXPECT_THROW(EncodeDateTime(2024, 2, 30, 0, 0, 0, 0), EConvertError);
}

TEST(DateTimeTest, LeapYearsAndMonthLengths)
{
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(2100));
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2023, 2), 28);
    EXPECT_EQ(DaysInMonth(2023, 4), 30);
    // A month that doesn't exist has no days; this is an answer, not an error.
    EXPECT_EQ(DaysInMonth(2023, 13), 0);
}

TEST(DateTimeTest, DayOfWeek)
{
    EXPECT_EQ(DayOfWeek(0), 7) << "1899-12-30 was a Saturday";
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3);
    // The time must not push the value into the next day: the third at 0.99 is still a Sunday, day
    // 1.
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3) + 0.99), 1);
    EXPECT_EQ(DayOfWeek(-1), 6);
    EXPECT_EQ(DayOfWeek(-1.25), 6);
    // A week before the base day is a Saturday too. The C++ remainder of a negative number is zero
    // or negative, so the result must be brought back into 1 to 7.
    EXPECT_EQ(DayOfWeek(-7), 7);
    EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2) << "a Monday";
    // 0 lies outside 1 to 7 and marks a value that is no date.
    EXPECT_EQ(DayOfWeek(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(DateTimeTest, ValuesThatAreNoDateDecodeAsZeros)
{
    // -693594 is one day before the first of January of year 1, the lowest date.
    for (const TDateTime v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -1e300, 1e300, -693594.0}) {
        SCOPED_TRACE(v);
        expectDate(v, 0, 0, 0);
    }
    expectTime(std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 0);
}

TEST(DateTimeTest, UnixSeconds)
{
    EXPECT_EQ(UnixToDateTime(0), 25569);
    EXPECT_EQ(UnixToDateTime(43200), 25569.5);
    EXPECT_EQ(DateTimeToUnix(25569.5), 43200);
    // 1899-12-29 06:00 UTC, before the base date.
    const int64_t before = -2209161600LL - 18 * 3600;
    EXPECT_EQ(UnixToDateTime(before), -1.25);
    EXPECT_EQ(DateTimeToUnix(-1.25), before);
    // The outer values are the first second of year 1 and the last of 9999. Most seconds have no
    // exact binary fraction of a day, so the way back must round to the nearest second; cutting
    // off could lose one.
    for (const int64_t s : {int64_t{-62135596800}, int64_t{-1}, int64_t{1700000000}, int64_t{253402300799}}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(DateTimeToUnix(UnixToDateTime(s)), s);
    }
    // Unlike the decode functions this raises, since 0 would be a valid moment in 1970.
    EXPECT_THROW(DateTimeToUnix(std::numeric_limits<double>::quiet_NaN()), EConvertError);
}

TEST(DateTimeTest, NowFollowsTheClock)
{
    // Tests run with TZ=UTC, so local time is the system clock.
    const TDateTime clock = UnixToDateTime(std::time(nullptr));
    // Two seconds of slack, because the clocks are read one after the other and time() drops the
    // fraction.
    EXPECT_NEAR(Now(), clock, 2.0 / SecsPerDay);
    EXPECT_EQ(Today(), DateOf(Today()));
    // A day of slack in case midnight passes between the two readings.
    EXPECT_NEAR(Today(), DateOf(clock), 1.0);
}

}  // namespace
