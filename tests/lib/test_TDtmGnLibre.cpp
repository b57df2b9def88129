/*
 * Checks a library's date arithmetic, day counts, rounding, number and text formatting,
 * validation, and the settings it reads from an ini file. The tests share one const library
 * object, and the stopwatch test, which needs changing state, builds its own. Many of them are
 * tables: a row holds the inputs and the expected result, and a loop or a parameterised suite
 * passes the rows through the same call and names the row that fails. The expected numbers fix
 * edge behaviour as well as plain cases, so changing one means that users of the library get a
 * different result.
 */
#include "lib/TDtmGnLibre.h"

#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "tests/platform/fixtures/ScopedEnv.h"
#include "tests/platform/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

using plat::TDateTime;
using plat::Variant;

namespace {

TDateTime D(int y, int m, int d)
{
    return plat::EncodeDate(y, m, d);
}

// A time is a fraction of a day, so D(...) + T(...) is one moment, and T(...) alone is a moment
// whose date part is zero.
TDateTime T(int h, int n, int s, int ms = 0)
{
    return plat::EncodeTime(h, n, s, ms);
}

// Moments are compared as text down to the millisecond, because sums of day fractions can differ
// in the last bits of a floating-point value.
std::string iso(TDateTime value)
{
    return plat::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", value);
}

// Only E and types derived from it are caught. Another exception type leaves the function and
// fails the test, and an action that does not throw gives a text that matches no expected message.
template <class E>
std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const E& e) {
        return e.what();
    }
    return "(no error)";
}

// Being const, it accepts only const methods, so one test cannot leave state behind in it for the
// next through an ordinary call.
const TDtmGnLibre lib;

// ---- Dates -------------------------------------------------------------------

TEST(TDtmGnLibreDates, LeapRuleAcceptsEveryFourthYear)
{
    // 1900 and 2100 are common years in the Gregorian calendar, but here divisibility by four is
    // enough. The month-end and EncodeDateC cases below depend on the same rule.
    for (uint16_t year : {1900, 2000, 2024, 2100})
        EXPECT_TRUE(lib.EsBisiesto(year)) << year;
    for (uint16_t year : {2023, 2025, 2026})
        EXPECT_FALSE(lib.EsBisiesto(year)) << year;
}

TEST(TDtmGnLibreDates, PartsAndYearAndMonthEnds)
{
    // The 13:30 makes the comparisons below also prove that the computed dates are whole days,
    // since a leftover half day would break the equality.
    const TDateTime value = D(2024, 2, 17) + T(13, 30, 0);
    EXPECT_EQ(lib.Year(value), 2024);
    EXPECT_EQ(lib.Month(value), 2);
    EXPECT_EQ(lib.Day(value), 17);
    EXPECT_EQ(lib.EneroPrimero(value), D(2024, 1, 1));
    EXPECT_EQ(lib.DiciembreUltimo(value), D(2024, 12, 31));
    EXPECT_EQ(lib.PrimerDiaDelMes(value), D(2024, 2, 1)) << "time of day dropped";
    EXPECT_EQ(lib.UltimoDiaDelMes(value), D(2024, 2, 29));
    EXPECT_EQ(lib.UltimoDiaDelMes(D(2023, 2, 3)), D(2023, 2, 28));
    // December needs its own check because the month after it lies in another year. A date that is
    // already the last of its month is returned as it is.
    EXPECT_EQ(lib.UltimoDiaDelMes(D(2024, 12, 31)), D(2024, 12, 31));
    EXPECT_EQ(lib.UltimoDiaDelMes(D(2024, 4, 30)), D(2024, 4, 30));
}

struct EncodeCase {
    const char* name;
    // Signed, because a month may be zero or negative and then counts back into earlier years.
    int16_t year, month, day;
    const char* expected;  // yyyy-mm-dd, or nullptr for the invalid-date error
};

// GoogleTest calls this to show the parameter in its output. Without it the row would be printed
// as raw bytes, pointers included.
void PrintTo(const EncodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class EncodeDateCTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeDateCTest, NormalisesTheMonthAndClampsTheDay)
{
    const EncodeCase& c = GetParam();
    // A null expected value stands for the error, so this branch must return before the comparison
    // below, which would otherwise read a null C string.
    if (!c.expected) {
        EXPECT_THROW(lib.EncodeDateC(c.year, c.month, c.day), plat::EConvertError);
        return;
    }
    EXPECT_EQ(plat::FormatDateTime("yyyy-mm-dd", lib.EncodeDateC(c.year, c.month, c.day)), c.expected);
}

// Month 0 is December of the year before, so -13 is thirteen months earlier still: 2024 gives
// November 2022. Month 14 of 2024 becomes February 2025, and only then is day 31 cut to 28.
// February 1900 and 2100 raise because the four-year rule grants them a 29th that the real
// calendar lacks. Days 0 and 32 raise in any case and are not clamped, so clamping covers only
// days up to 31.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeDateCTest,
    ::testing::Values(EncodeCase{"MonthZeroIsDecemberBefore", 2024, 0, 15, "2023-12-15"},
                      EncodeCase{"Month14ClampsToFebruary", 2024, 14, 31, "2025-02-28"},
                      EncodeCase{"Month13IsJanuaryAfter", 2024, 13, 1, "2025-01-01"},
                      EncodeCase{"MinusThirteenIsNovemberTwoYearsBack", 2024, -13, 10, "2022-11-10"},
                      EncodeCase{"Month25", 2024, 25, 5, "2026-01-05"},
                      EncodeCase{"LeapFebruary31", 2024, 2, 31, "2024-02-29"},
                      EncodeCase{"CommonFebruary30", 2023, 2, 30, "2023-02-28"},
                      EncodeCase{"April31", 2024, 4, 31, "2024-04-30"},
                      EncodeCase{"November31", 2024, 11, 31, "2024-11-30"},
                      EncodeCase{"March31Untouched", 2024, 3, 31, "2024-03-31"},
                      EncodeCase{"February2100DoesNotExist", 2100, 2, 30, nullptr},
                      EncodeCase{"February1900DoesNotExist", 1900, 2, 29, nullptr},
                      EncodeCase{"DayZero", 2024, 5, 0, nullptr},
                      EncodeCase{"Day32", 2024, 5, 32, nullptr}),
    [](const auto& row) { return std::string(row.param.name); });

struct AddCase {
    const char* name;
    int16_t amount;
    // D is days, S weeks, M months, and A or Y years; the rows with m, y and d show that lower
    // case works too.
    char unit;
    TDateTime start;
    // Moves the start by one day before the amount is added. January 30 becomes January 31, and
    // one month later is February 29; adding the day last would give March 1.
    bool plusOneDay;
    const char* expected;  // yyyy-mm-dd hh:nn:ss.zzz
};

void PrintTo(const AddCase& c, std::ostream* os)
{
    *os << c.name;
}

class SumaAFechaTest : public ::testing::TestWithParam<AddCase> {};

TEST_P(SumaAFechaTest, ShiftsByTheUnit)
{
    const AddCase& c = GetParam();
    EXPECT_EQ(iso(lib.SumaAFecha(c.amount, c.unit, c.start, c.plusOneDay)), c.expected);
    // With calendar A the commercial variant must match the plain one on the same row, so a change
    // to either shows up here.
    EXPECT_EQ(iso(lib.SumaAFechaComerc(c.amount, c.unit, c.start, c.plusOneDay, 'A')), c.expected)
        << "the actual calendar adds the same way";
}

// A month or year shift keeps the day number and cuts it to the length of the target month: March
// 31 less one month is February 29, 2024. Fourteen months back from March 2024 crosses two year
// ends' worth of counting and lands in January 2023. A year shift returns midnight, while a day
// shift keeps 10:00. Minus two weeks from March 1, 2024 is fourteen days, through February 29, to
// February 16.
INSTANTIATE_TEST_SUITE_P(
    Cases, SumaAFechaTest,
    ::testing::Values(
        AddCase{"January31PlusMonth", 1, 'M', D(2023, 1, 31), false, "2023-02-28 00:00:00.000"},
        AddCase{"January31PlusMonthLeap", 1, 'm', D(2024, 1, 31), false, "2024-02-29 00:00:00.000"},
        AddCase{"March31PlusMonth", 1, 'M', D(2024, 3, 31), false, "2024-04-30 00:00:00.000"},
        AddCase{"March31MinusMonth", -1, 'M', D(2024, 3, 31), false, "2024-02-29 00:00:00.000"},
        AddCase{"MinusFourteenMonths", -14, 'M', D(2024, 3, 15), false, "2023-01-15 00:00:00.000"},
        AddCase{"February29PlusYear", 1, 'A', D(2024, 2, 29), false, "2025-02-28 00:00:00.000"},
        AddCase{"YearLetterY", -2, 'y', D(2024, 5, 1), false, "2022-05-01 00:00:00.000"},
        AddCase{"YearDropsTime", 1, 'A', D(2024, 5, 1) + T(10, 0, 0), false, "2025-05-01 00:00:00.000"},
        AddCase{"DaysKeepTime", 10, 'd', D(2024, 1, 25) + T(10, 0, 0), false, "2024-02-04 10:00:00.000"},
        AddCase{"Weeks", -2, 'S', D(2024, 3, 1), false, "2024-02-16 00:00:00.000"},
        AddCase{"PlusOneDayFirst", 1, 'M', D(2024, 1, 30), true, "2024-02-29 00:00:00.000"},
        AddCase{"PlusOneDayWithZeroDays", 0, 'D', D(2024, 12, 31), true, "2025-01-01 00:00:00.000"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(TDtmGnLibreDates, UnknownDateUnitRaisesNamingSumaAFecha)
{
    const char* expected = "Unidad de Tiempo inválida para la función SumaAFecha";
    EXPECT_EQ(messageOf<plat::Exception>([] { lib.SumaAFecha(1, 'X', D(2024, 1, 1), false); }), expected);
    // H is a valid unit for SumaATiempo but not for dates. The commercial variant reports the same
    // text, which names SumaAFecha and not itself.
    EXPECT_EQ(messageOf<plat::Exception>([] { lib.SumaAFechaComerc(1, 'H', D(2024, 1, 1), false, 'C'); }), expected);
}

// Under calendar C the days are first added as usual, then one more day is added for a 31st met
// between the start and that first result, both ends included.
TEST(TDtmGnLibreDates, CommercialDayAdditionSkipsEveryThirtyFirstWalkedOver)
{
    struct Case {
        const char* name;
        int16_t amount;
        char unit;
        TDateTime start;
        bool plusOneDay;
        // Only upper-case C selects the commercial calendar; the row with c is counted like the
        // actual one.
        char calendar;
        TDateTime expected;
    };
    // January 25 plus 10 is February 4, and the 31st on the way makes it February 5. March 25 plus
    // 6 lands on the 31st itself, which counts, giving April 1. July 1 plus 60 is August 30, and
    // July 31 adds one, giving August 31; that new 31st adds nothing, because the walk ends at the
    // first result. Going back from February 5 to January 26 also passes a 31st but is left alone.
    const Case cases[] = {
        {"passes January 31 once", 10, 'D', D(2024, 1, 25), false, 'C', D(2024, 2, 5)},
        {"actual calendar", 10, 'D', D(2024, 1, 25), false, 'A', D(2024, 2, 4)},
        {"lower-case c is not commercial", 10, 'D', D(2024, 1, 25), false, 'c', D(2024, 2, 4)},
        {"lower-case unit", 10, 'd', D(2024, 1, 25), false, 'C', D(2024, 2, 5)},
        {"lands on a 31st", 6, 'D', D(2024, 3, 25), false, 'C', D(2024, 4, 1)},
        {"the added days are not walked again", 60, 'D', D(2024, 7, 1), false, 'C', D(2024, 8, 31)},
        {"starting on a 31st counts it", 0, 'D', D(2024, 1, 31), false, 'C', D(2024, 2, 1)},
        {"the adjusted start is walked", 0, 'D', D(2024, 1, 30), true, 'C', D(2024, 2, 1)},
        {"negative amounts add nothing", -10, 'D', D(2024, 2, 5), false, 'C', D(2024, 1, 26)},
        {"months are not affected", 1, 'M', D(2024, 1, 31), false, 'C', D(2024, 2, 29)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(iso(lib.SumaAFechaComerc(c.amount, c.unit, c.start, c.plusOneDay, c.calendar)), iso(c.expected));
    }
}

TEST(TDtmGnLibreDates, TimeAdditionCarriesAndDropsTheDate)
{
    struct Case {
        const char* name;
        int16_t amount;
        // The letters differ from those for dates: M is minutes here and months there, S is
        // seconds here and weeks there, and l is milliseconds.
        char unit;
        TDateTime start;
        TDateTime expected;
    };
    // Overflow moves up one part at a time: 59.600 seconds plus 1500 ms is 61.100, which becomes
    // one more minute and 1.100 seconds. An unknown unit returns the start unchanged, where
    // SumaAFecha raises.
    const Case cases[] = {
        {"90 minutes", 90, 'M', T(10, 45, 0), T(12, 15, 0)},
        {"unknown unit", 5, 'X', T(10, 45, 0), T(10, 45, 0)},
        {"milliseconds carry", 1500, 'l', T(10, 0, 59, 600), T(10, 1, 1, 100)},
        {"seconds carry into hours", 3600, 'S', T(10, 30, 0), T(11, 30, 0)},
        {"hours", 3, 'h', T(20, 59, 59, 999), T(23, 59, 59, 999)},
        {"negative within range", -30, 'M', T(10, 45, 0), T(10, 15, 0)},
        {"date part dropped", 1, 'H', D(2024, 5, 1) + T(8, 0, 0), T(9, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(iso(lib.SumaATiempo(c.amount, c.unit, c.start)), iso(c.expected));
    }
}

TEST(TDtmGnLibreDates, TimeAdditionPastMidnightOrBelowZeroIsAnInvalidTime)
{
    // Hour 10 plus 14 is 24, which is refused and not carried into a next day. In the second call
    // 45 - 50 is -5, which as an unsigned 16-bit number is 65531, so no valid time can come out.
    // By contrast, 45 - 30 stays at 15 and works.
    EXPECT_THROW(lib.SumaATiempo(14, 'H', T(10, 0, 0)), plat::EConvertError);
    // The 16-bit unsigned minutes wrap around below zero.
    EXPECT_THROW(lib.SumaATiempo(-50, 'M', T(10, 45, 0)), plat::EConvertError);
}

TEST(TDtmGnLibreDates, MonthEndMovesOfTheCommercialCalendar)
{
    struct Case {
        uint16_t year, month, day;
        // The two calls treat February differently. The first turns the last day of the month into
        // 30 even in February, while the second only turns a 31st into 30 and leaves February 28
        // or 29 alone.
        uint16_t limit, start;  // after ValidarLimFecCalCom, after ValidarLimFecCalComInic
    };
    // February 28 becomes 30 in 2023, where it ends the month, but stays 28 in 2024. It also stays
    // in 1900, because the four-year rule expects one more day there.
    const Case cases[] = {
        {2024, 1, 31, 30, 30}, {2024, 4, 30, 30, 30}, {2024, 4, 29, 29, 29}, {2023, 2, 28, 30, 28},
        {2024, 2, 28, 28, 28}, {2024, 2, 29, 30, 29}, {1900, 2, 28, 28, 28},  // 1900 "has" a 29th
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
        // The library takes these by reference and overwrites them, so the row is copied to keep
        // its values for the comparisons.
        uint16_t y = c.year, m = c.month, d = c.day;
        lib.ValidarLimFecCalCom(y, m, d);
        EXPECT_EQ(d, c.limit);
        EXPECT_EQ(y, c.year);
        EXPECT_EQ(m, c.month);
        // The first call may have changed d, so it is set back; otherwise the second call would
        // start from an adjusted day.
        d = c.day;
        lib.ValidarLimFecCalComInic(y, m, d);
        EXPECT_EQ(d, c.start);
    }
}

// ---- Day counts --------------------------------------------------------------

struct CountCase {
    const char* name;
    TDateTime start, end;
    // Only the first character is read, and it must be upper case: "Comercial" counts as C, while
    // "c" and an empty text give 0 and no error.
    const char* calendar;
    // Results are 16 bits wide, so a long span wraps to a negative number. The two columns are
    // separate because the functions disagree in some rows.
    int16_t diasEntre, consol;
};

void PrintTo(const CountCase& c, std::ostream* os)
{
    *os << c.name;
}

class DayCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(DayCountTest, CountsUnderEachCalendar)
{
    const CountCase& c = GetParam();
    EXPECT_EQ(lib.DiasEntre(c.start, c.end, c.calendar), c.diasEntre);
    EXPECT_EQ(lib.DiasEntreConsol(c.start, c.end, c.calendar), c.consol);
}

// Both end days count: January 1 to 10 is 9 + 1 = 10. Backwards, DiasEntre uses the absolute
// difference, 9 + 1, and DiasEntreConsol the signed one, -9 + 1 = -8. January 1 18:00 to January 3
// 06:00 is 1.5 days, cut to 1, so 2. The century has 36525 days, and 36526 - 65536 = -29010.
// Commercial months have 30 days: from February 29 to March 31, read as 30, is 30 + 1 + 1 = 32,
// and a century is 36001 - 65536 = -29535.
INSTANTIATE_TEST_SUITE_P(
    Cases, DayCountTest,
    ::testing::Values(
        CountCase{"ActualForward", D(2024, 1, 1), D(2024, 1, 10), "A", 10, 10},
        CountCase{"ActualBackwardOnlyConsolIsSigned", D(2024, 1, 10), D(2024, 1, 1), "A", 10, -8},
        CountCase{"ActualSameDay", D(2024, 1, 1), D(2024, 1, 1), "A", 1, 1},
        CountCase{"ActualTimeOfDayTruncated", D(2024, 1, 1) + T(18, 0, 0), D(2024, 1, 3) + T(6, 0, 0), "A", 2, 2},
        CountCase{"ActualSixteenBitResult", D(1950, 1, 1), D(2050, 1, 1), "A", -29010, -29010},
        CountCase{"CommercialFebruaryToFebruary", D(2023, 2, 28), D(2024, 2, 28), "C", 360, 362},
        CountCase{"CommercialFebruaryStartNotMoved", D(2024, 2, 28), D(2024, 2, 28), "C", 1, 1},
        CountCase{"CommercialJanuary", D(2024, 1, 1), D(2024, 1, 31), "C", 30, 30},
        CountCase{"CommercialLeapFebruary", D(2024, 2, 1), D(2024, 2, 29), "C", 30, 30},
        CountCase{"CommercialCommonFebruary", D(2023, 2, 1), D(2023, 2, 28), "C", 30, 30},
        CountCase{"CommercialFebruary29StartStays", D(2024, 2, 29), D(2024, 3, 31), "C", 32, 32},
        CountCase{"CommercialStart31", D(2024, 3, 31), D(2024, 4, 30), "C", 31, 31},
        CountCase{"CommercialYear", D(2024, 1, 1), D(2024, 12, 31), "C", 360, 360},
        CountCase{"CommercialBackward", D(2024, 3, 15), D(2024, 3, 1), "C", -13, -13},
        CountCase{"CommercialOnlyFirstLetter", D(2024, 1, 1), D(2024, 1, 31), "Comercial", 30, 30},
        CountCase{"CommercialSixteenBitResult", D(1950, 1, 1), D(2050, 1, 1), "C", -29535, -29535},
        CountCase{"LowerCaseIsUnknown", D(2024, 1, 1), D(2024, 1, 31), "c", 0, 0},
        CountCase{"UnknownCalendar", D(2024, 1, 1), D(2024, 1, 31), "X", 0, 0},
        CountCase{"EmptyCalendar", D(2024, 1, 1), D(2024, 1, 31), "", 0, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(TDtmGnLibreTimes, ElapsedTextTruncatesEachPart)
{
    const TDateTime start = D(2024, 3, 1);
    // The 900 ms are cut off and not rounded, so 4.9 seconds shows as 4.
    EXPECT_EQ(lib.TimeEllapsed(start, start + 1 + T(2, 3, 4, 900)), "1D:2H:3M:4S.");
    EXPECT_EQ(lib.TimeEllapsed(0, T(1, 5, 12)), "0D:1H:5M:12S.");
    EXPECT_EQ(lib.TimeEllapsed(start, start), "0D:0H:0M:0S.");
    // Days are the largest part, so 40 days stay 40 and are not turned into months.
    EXPECT_EQ(lib.TimeEllapsed(start, start + 40), "40D:0H:0M:0S.");
}

TEST(TDtmGnLibreTimes, StopwatchSlotsRunIndependently)
{
    // Starting a stopwatch changes the object, so this test cannot use the shared const one.
    TDtmGnLibre own;
    const TDateTime before = plat::Now();
    const TDateTime started = own.Cronometro(7, 'I');
    EXPECT_GE(started, before);

    const TDateTime span = own.Cronometro(7, 'R');
    EXPECT_GE(span, 0);
    EXPECT_LT(span, 1.0 / plat::SecsPerDay) << "well under a second";
    // Slot 8 was not started by the call on slot 7. Measured from zero, its elapsed time is the
    // current moment itself, a count of tens of thousands of days and not a short span.
    EXPECT_GT(own.GetTiempoCronometro(8), before - 1) << "an unstarted slot counts from zero";

    own.IniciarCronometro(255);
    EXPECT_LT(own.GetTiempoCronometro(255), 1.0 / plat::SecsPerDay);
    EXPECT_EQ(messageOf<plat::Exception>([&] { own.Cronometro(1, 'i'); }),
              "Accion inválida para la función Cronometro");
}

// ---- Rounding ----------------------------------------------------------------

TEST(TDtmGnLibreRounding, PowerOfTenRoundsHalfUpAndCutsNegativesTowardZero)
{
    struct Case {
        long double value;
        // The power of ten to round to: 2 rounds to hundreds, 0 to units and -2 to hundredths.
        int16_t power;
        long double expected;
    };
    // 1250 is 12.5 hundreds, which goes up to 13 and gives 1300. Negative values lose their
    // fraction: -1290 is -12.9 hundreds, cut to -12, which gives -1200 and not -1300.
    const Case cases[] = {
        {1234.5L, 2, 1200}, {1250, 2, 1300},  {2.5L, 0, 3},    {-2.5L, 0, -2},
        {-2.7L, 0, -2},     {0.4L, 0, 0},     {-1290, 2, -1200}, {7, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<double>(c.value)) + " at " + std::to_string(c.power));
        EXPECT_EQ(lib.RedondearFloat(c.value, c.power), c.expected);
    }
    // A hundredth has no exact binary form, so negative powers are checked within a tolerance,
    // while the whole-number results above must match exactly.
    EXPECT_NEAR(static_cast<double>(lib.RedondearFloat(3.14159L, -2)), 3.14, 1e-12);
    EXPECT_NEAR(static_cast<double>(lib.RedondearFloat(2.71828L, -3)), 2.718, 1e-12);
    EXPECT_NEAR(static_cast<double>(lib.RedondearFloat(2.71868L, -3)), 2.719, 1e-12);
}

struct MultipleCase {
    const char* name;
    long double value;
    // Signed, and its sign matters: what decides whether rounding happens is the quotient of value
    // and multiple, not the value alone.
    int32_t multiple;
    TTipoRedondeo mode;
    long double expected;
};

void PrintTo(const MultipleCase& c, std::ostream* os)
{
    *os << c.name;
}

class RedondearValorTest : public ::testing::TestWithParam<MultipleCase> {};

TEST_P(RedondearValorTest, RoundsToTheMultiple)
{
    const MultipleCase& c = GetParam();
    // An unrounded quotient such as -12.34 comes back through a double.
    EXPECT_DOUBLE_EQ(static_cast<double>(lib.RedondearValor(c.value, c.multiple, c.mode)),
                     static_cast<double>(c.expected));
}

// The value is divided by the multiple, the quotient rounded, and the product returned: 1234 / 100
// = 12.34 gives 12 or 13 by mode, and 1249 / 50 = 24.98 gives 25, so 1250. A negative quotient is
// not rounded in any of these rows, so -1234 by 100 and 1234 by -100 come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, RedondearValorTest,
    ::testing::Values(MultipleCase{"NormalDown", 1234, 100, TTipoRedondeo::trNormal, 1200},
                      MultipleCase{"Up", 1234, 100, TTipoRedondeo::trPorArriba, 1300},
                      MultipleCase{"Down", 1234, 100, TTipoRedondeo::trPorAbajo, 1200},
                      MultipleCase{"NormalHalfGoesUp", 1250, 100, TTipoRedondeo::trNormal, 1300},
                      MultipleCase{"ExactMultipleUnchanged", 1200, 100, TTipoRedondeo::trPorArriba, 1200},
                      MultipleCase{"NegativeUnrounded", -1250, 100, TTipoRedondeo::trNormal, -1250},
                      MultipleCase{"NegativeUnroundedUp", -1234, 100, TTipoRedondeo::trPorArriba, -1234},
                      MultipleCase{"NegativeMultiple", 1234, -100, TTipoRedondeo::trPorAbajo, 1234},
                      MultipleCase{"Fifty", 1249, 50, TTipoRedondeo::trNormal, 1250},
                      MultipleCase{"UnitHalf", 0.5L, 1, TTipoRedondeo::trNormal, 1}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(TDtmGnLibreRounding, ZeroMultipleIsADivisionByZero)
{
    // A floating-point division by zero normally gives infinity and no exception, so this error
    // has to be raised deliberately.
    EXPECT_EQ(messageOf<plat::EZeroDivide>([] { lib.RedondearValor(10, 0, TTipoRedondeo::trNormal); }),
              "División por cero");
}

TEST(TDtmGnLibreRounding, RedondearVenezReadsTheRemainderToATenthOfACent)
{
    struct Case {
        const char* name;
        long double value;
        long double expected;
    };
    // The part below a cent is first read to a tenth, and five tenths raise the cent. For 1.2346
    // it is 0.46 of a cent, read as 0.5, so 1.24; for 1.2344 it is 0.44, read as 0.4, so 1.23. The
    // double nearest to 2.005 lies slightly below it, and this reading still raises it. Negative
    // values differ: -1.2346 stays at -1.23, while -1.236 goes to -1.24.
    const Case cases[] = {
        {"1.2346 raised", 1.2346L, 1.24L},
        {"1.2344 kept", 1.2344L, 1.23L},
        {"1.2355 raised", 1.2355L, 1.24L},
        {"double 1.2355 raised", static_cast<long double>(1.2355), 1.24L},
        {"double 2.005 raised", static_cast<long double>(2.005), 2.01L},
        {"raised to the next unit", 1.996L, 2.0L},
        {"whole number", 5, 5},
        {"negative half away from zero", -1.236L, -1.24L},
        {"negative kept", -1.2346L, -1.23L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Exact equality on purpose: the result must be the same long double as the literal, with
        // no trailing error.
        EXPECT_EQ(lib.RedondearVenez(c.value), c.expected);
    }
}

// ---- Formatting (es-CO session: "," decimal mark) ------------------------

TEST(TDtmGnLibreFormat, FormatearFloatRoundsThroughTheText)
{
    // The value is formatted and the text parsed back, so the formatter decides the rounding.
    // Halves go away from zero: -2.5 gives -3 here, but -2 in RedondearFloat.
    EXPECT_EQ(lib.FormatearFloat("0.00", 1.235L), 1.24L);
    EXPECT_EQ(lib.FormatearFloat("0", 2.5L), 3);
    EXPECT_EQ(lib.FormatearFloat("0", -2.5L), -3);
    // Grouped text does not parse back.
    EXPECT_THROW(lib.FormatearFloat("#,##0.00", 1234.5L), plat::EConvertError);
}

TEST(TDtmGnLibreFormat, FormatFloatDefFallsBackOnTheDefault)
{
    EXPECT_EQ(lib.FormatFloatDef("0.00", Variant(1234.567), 0), "1234,57");
    // Text is parsed with the session's comma, so "12,5" is twelve and a half before it is
    // formatted again.
    EXPECT_EQ(lib.FormatFloatDef("0.00", Variant("12,5"), 0), "12,50");
    // The default is formatted like any other value, so 1 comes back as "1,00" and not as a bare
    // 1.
    EXPECT_EQ(lib.FormatFloatDef("0.00", Variant("abc"), 1), "1,00");
    EXPECT_EQ(lib.FormatFloatDef("0.00", Variant::Null(), 2.5L), "2,50");
}

TEST(TDtmGnLibreFormat, FStFormatearFlotanteUsesAPoint)
{
    EXPECT_EQ(lib.FStFormatearFlotante(1234.5L), "1234.5");
    EXPECT_EQ(lib.FStFormatearFlotante(-2.25L), "-2.25");
    EXPECT_EQ(lib.FStFormatearFlotante(42), "42");
    // Very small values switch to exponent form, with no padding zeros in the exponent.
    EXPECT_EQ(lib.FStFormatearFlotante(1.5e-5L), "1.5E-5");

    // Here the session already uses a point and has the comma as thousands mark. The result must
    // still have its point, so the function may not assume that the session's mark is a comma.
    plat::FormatSettings pointed;
    pointed.decimalSeparator = '.';
    pointed.thousandSeparator = ',';
    const plat::FormatSettingsScope scope(pointed);
    EXPECT_EQ(lib.FStFormatearFlotante(0.5L), "0.5");
}

TEST(TDtmGnLibreFormat, FormatearFechaLowerCasesTheFormat)
{
    const TDateTime value = D(2024, 3, 15) + T(8, 30, 0);
    EXPECT_EQ(lib.FormatearFecha(value, "DD/MM/YYYY"), "15/03/2024");
    EXPECT_EQ(lib.FormatearFecha(value, "YYYYMMDD"), "20240315");
    // Three month letters give the session's short month name, here in lower case.
    EXPECT_EQ(lib.FormatearFecha(value, "YYYY-MMM-DD"), "2024-mar-15");
    // Minutes are written NN, because MM stands for the month.
    EXPECT_EQ(lib.FormatearFecha(value, "HH:NN"), "08:30");
}

TEST(TDtmGnLibreFormat, FormatearNumeroJoinsRoundedPartsAndPadsOnlyZero)
{
    struct Case {
        const char* name;
        long double value;
        const char* separator;
        int16_t decimals;
        const char* expected;
    };
    // The integer and decimal parts become text separately and are then joined. 1234.25 gives 1234
    // and 25, while 5.5 has its integer part rounded to 6 and joined to 5, so "65" without a
    // separator.
    const Case cases[] = {
        {"small decimal part not padded", 5.07L, ",", 2, "5,7"},
        {"zero decimal part padded", 5, ",", 2, "5,00"},
        {"two decimals", 1234.25L, ".", 2, "1234.25"},
        {"integer part rounded", 5.5L, "", 1, "65"},
        {"no separator", 3.25L, "", 2, "325"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lib.FormatearNumero(c.value, c.separator, c.decimals), c.expected);
    }
}

// ---- Text --------------------------------------------------------------------

TEST(TDtmGnLibreText, CorregirLongitudPadsOrCutsToTheLength)
{
    struct Case {
        const char* name;
        int16_t length;
        const char* text;
        char truncation, fill, justification;
        const char* expected;
    };
    // The truncation letter counts only for text that is too long and the justification letter
    // only for text that is too short, so X is harmless when it is not consulted and gives an
    // empty result when it is. Length is in characters: "Año" has three, though it takes four
    // bytes in UTF-8.
    const Case cases[] = {
        {"right justified with zeros", 5, "42", 'X', '0', 'D', "00042"},
        {"left justified", 5, "42", 'X', '*', 'I', "42***"},
        {"keep the last", 3, "ABCDE", 'I', ' ', 'X', "CDE"},
        {"keep the first", 3, "ABCDE", 'D', ' ', 'X', "ABC"},
        {"unknown truncation", 3, "ABCDE", 'X', ' ', 'D', ""},
        {"unknown justification", 5, "42", 'D', '0', 'X', ""},
        {"same length untouched", 2, "42", 'X', '0', 'X', "42"},
        {"characters, not bytes", 3, "Año", 'X', '0', 'X', "Año"},
        {"cuts whole characters", 2, "Año", 'D', ' ', 'D', "Añ"},
        {"negative length", -1, "ABC", 'D', ' ', 'D', ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lib.CorregirLongitud(c.length, c.text, c.truncation, c.fill, c.justification), c.expected);
    }
}

TEST(TDtmGnLibreText, MonthNamesFullOrShort)
{
    EXPECT_EQ(lib.NombreMes(1, 'C'), "ENERO");
    EXPECT_EQ(lib.NombreMes(9, 'C'), "SEPTIEMBRE");
    EXPECT_EQ(lib.NombreMes(9, 'X'), "SEP");
    EXPECT_EQ(lib.NombreMes(12, 'c'), "DIC") << "only upper-case C asks for the full name";
    // A month outside 1 to 12 gives an empty text and no error.
    EXPECT_EQ(lib.NombreMes(13, 'C'), "");
    EXPECT_EQ(lib.NombreMes(0, 'C'), "");
}

TEST(TDtmGnLibreText, SepararPalabrasSplitsOnSpacesOnly)
{
    using W = TArrayPalabras;
    // Runs of spaces, and spaces at either end, produce no empty words.
    EXPECT_EQ(lib.SepararPalabras("  uno   dos  "), (W{"uno", "dos"}));
    EXPECT_EQ(lib.SepararPalabras(""), W{});
    // A tab does not separate words, so "a\tb" stays one word, but the line break at the end of
    // "c" is trimmed away.
    EXPECT_EQ(lib.SepararPalabras("a\tb c\n"), (W{"a\tb", "c"})) << "a word is trimmed at its ends only";
    EXPECT_EQ(lib.SepararPalabras("\tuno"), (W{"uno"}));
}

// ---- Validation --------------------------------------------------------------

TEST(TDtmGnLibreValidation, EsFechaAndEsNumero)
{
    EXPECT_TRUE(lib.EsFecha(Variant::FromDate(D(2024, 3, 15))));
    EXPECT_TRUE(lib.EsFecha(Variant("15/03/2024")));
    // Dates are day numbers with a fraction, so a plain number is accepted as one.
    EXPECT_TRUE(lib.EsFecha(Variant(45000.5)));
    // Text must name a real day in the session's day-first order; February 31 is refused and not
    // moved to the end of the month.
    EXPECT_FALSE(lib.EsFecha(Variant("31/02/2024")));
    EXPECT_FALSE(lib.EsFecha(Variant("abc")));
    EXPECT_FALSE(lib.EsFecha(Variant::Null()));

    EXPECT_TRUE(lib.EsNumero(Variant(int32_t{12})));
    EXPECT_TRUE(lib.EsNumero(Variant("12,5")));
    // Empty and Null are different: an unset Variant counts as a number, while Null, below, does
    // not.
    EXPECT_TRUE(lib.EsNumero(Variant())) << "Empty reads as 0";
    EXPECT_FALSE(lib.EsNumero(Variant("12.5"))) << "not the session's decimal mark";
    EXPECT_FALSE(lib.EsNumero(Variant("abc")));
    EXPECT_FALSE(lib.EsNumero(Variant::Null()));
    EXPECT_FALSE(lib.EsNumero(plat::VarArrayOf({1, 2})));
}

TEST(TDtmGnLibreValidation, IntersecRangNum)
{
    struct Case {
        const char* name;
        int32_t l1, r1, l2, r2;
        // No value means that the ranges do not meet, which the library reports as two Nulls.
        std::optional<std::pair<int32_t, int32_t>> expected;
    };
    // The result runs from the larger left end to the smaller right end: 3..8 with 1..5 gives
    // 3..5. For 1..5 with 6..9 that would be 6..5, so there is none. Ends are inclusive, so 1..5
    // and 5..9 share 5.
    const Case cases[] = {
        {"apart", 1, 5, 6, 9, std::nullopt},
        {"touching", 1, 5, 5, 9, std::pair{5, 5}},
        {"inside", 1, 10, 3, 7, std::pair{3, 7}},
        {"overlapping", 3, 8, 1, 5, std::pair{3, 5}},
        {"apart reversed", 6, 9, 1, 5, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TArrayVar result = lib.IntersecRangNum(Variant(c.l1), Variant(c.r1), Variant(c.l2), Variant(c.r2));
        if (!c.expected) {
            EXPECT_TRUE(result[0].IsNull());
            EXPECT_TRUE(result[1].IsNull());
            continue;
        }
        EXPECT_EQ(result[0].AsInteger(), c.expected->first);
        EXPECT_EQ(result[1].AsInteger(), c.expected->second);
    }
    // Integers and fractions are compared by value: the larger of 1.5 and 2 is 2, and the smaller
    // of 4 and 3.5 is 3.5.
    const TArrayVar mixed = lib.IntersecRangNum(Variant(1.5), Variant(int32_t{4}), Variant(int32_t{2}), Variant(3.5));
    EXPECT_EQ(mixed[0].AsDouble(), 2);
    EXPECT_EQ(mixed[1].AsDouble(), 3.5);
}

// ---- Workstation settings ----------------------------------------------------

class TDtmGnLibreSettings : public ::testing::Test {
protected:
    // Declared before env, so it is destroyed after it and the folder outlasts the object that
    // holds a path into it.
    TempFolder dir;
    ScopedEnv env;
    // Only the path is set; the file does not exist until a test writes it, which is how the "no
    // file" checks work.
    void SetUp() override { env.Set("VARUNO_TEXTOS_INI", dir / "Textos.ini"); }
};

TEST_F(TDtmGnLibreSettings, FechaServidorNeedsAConfiguredFormat)
{
    const char* missing = "No se ha configurado un formato para fecha de servidor";
    EXPECT_EQ(messageOf<plat::Exception>([] { lib.FechaServidor(D(2024, 3, 15)); }), missing) << "no file";
    dir.Write("Textos.ini", "[FormatoFechaServidor]\nFormato=  \n");
    EXPECT_EQ(messageOf<plat::Exception>([] { lib.FechaServidor(D(2024, 3, 15)); }), missing) << "blank";

    // Section and key are written in a different case from the one above and must still be found.
    // The same library object also has to see the new file, so an earlier failure may not be
    // remembered.
    dir.Write("Textos.ini", "[formatofechaservidor]\nFORMATO=yyyy-mm-dd\n");
    EXPECT_EQ(lib.FechaServidor(D(2024, 3, 15)), "2024-03-15");
}

TEST_F(TDtmGnLibreSettings, VersionMSSQLDefaultsTo65)
{
    EXPECT_EQ(lib.VersionMSSQL(), 65) << "no file";
    // Only the first element names the pair type, which fixes it for the others. Text that is not
    // a number, or is blank, gives 65, while spaces around a number are ignored.
    for (const auto& [text, expected] : {std::pair{"80", 80}, {"abc", 65}, {"", 65}, {" 90 ", 90}}) {
        SCOPED_TRACE(text);
        dir.Write("Textos.ini", std::string("[VERSION]\nMSSQL=") + text + "\n");
        EXPECT_EQ(lib.VersionMSSQL(), expected);
    }
}

}  // namespace
