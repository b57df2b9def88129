/*
 * Checks how date-times turn into text under a format string and how typed text turns back into
 * date-times. Format letters, separators, names and the order of day, month and year come from a
 * FormatSettings, passed in or taken from the session. Each parser comes in two forms, a Try
 * function that returns false and one that raises EConvertError with a Spanish message, and the
 * tables of bad text run through both. Most checks are table rows, so a new case is usually a new
 * row whose name must be unique in its suite.
 */
#include "platform/DateFormat.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace plat;

namespace {

// Tuesday 2024-03-05 13:07:09.045.
const TDateTime kSample = EncodeDateTime(2024, 3, 5, 13, 7, 9, 45);

// ---- date-time to text ------------------------------------------------------

struct FormatCase {
    // Becomes the suffix of the test name, so it may hold just letters, digits and underscores.
    const char* name;
    const char* format;
    const char* expected;
};

class FormatDateTimeTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatDateTimeTest, Formats)
{
    // The settings are passed explicitly so that the expected names and separators don't depend on
    // the session.
    EXPECT_EQ(FormatDateTime(GetParam().format, kSample, FormatSettings::EsCo()), GetParam().expected)
        << "format " << GetParam().format;
}

// The letter m is read by context: right after an hour it means minutes, so hh:mm gives 13:07, but
// in hh dd mm the day comes between and it is the month, 03. Quoted text doesn't break that link.
// An am/pm mark changes just the hour nearest before it, so hh h:nn am/pm gives 13 1:07 pm.
const FormatCase kFormatCases[] = {
    {"Day", "d", "5"},
    {"DayPadded", "dd", "05"},
    {"ShortDayName", "ddd", "mar"},
    {"LongDayName", "dddd", "martes"},
    {"ShortDateFormat", "ddddd", "05/03/2024"},
    {"LongDateFormat", "dddddd", "martes, 5 de marzo de 2024"},
    {"Month", "m", "3"},
    {"MonthPadded", "mm", "03"},
    {"ShortMonthName", "mmm", "mar"},
    {"LongMonthName", "mmmm", "marzo"},
    {"TwoDigitYear", "yy", "24"},
    {"FourDigitYear", "yyyy", "2024"},
    {"Hour", "h", "13"},
    {"Minutes", "n:nn", "7:07"},
    {"Seconds", "s:ss", "9:09"},
    {"MillisecondsUnpadded", "z", "45"},
    {"MillisecondsPadded", "zzz", "045"},
    {"ShortTime", "t", "13:07"},
    {"LongTime", "tt", "13:07:09"},
    {"DateAndTime", "c", "05/03/2024 13:07:09"},
    {"EmptyActsAsC", "", "05/03/2024 13:07:09"},
    {"LettersInAnyCase", "YYYY-MM-DD", "2024-03-05"},
    {"MinutesAfterHour", "hh:mm", "13:07"},
    {"MinutesAfterHourAcrossQuotes", "hh 'h' mm", "13 h 07"},
    {"MonthWithoutHour", "mm/dd", "03/05"},
    {"MonthAfterOtherLetter", "hh dd mm", "13 05 03"},
    {"AmPmLowerCase", "h:mm am/pm", "1:07 pm"},
    {"AmPmUpperCase", "h:mm AM/PM", "1:07 PM"},
    {"AmPmLetter", "h:mm a/p", "1:07 p"},
    {"AmPmSessionStrings", "hh:nn ampm", "01:07 p. m."},
    {"AmPmOnlyForPrecedingHour", "hh h:nn am/pm", "13 1:07 pm"},
    {"QuotedAmPmIsText", "h 'am/pm'", "13 am/pm"},
    {"LoneAIsText", "a", "a"},
    {"DoubleQuotedText", "h\"h\":nn\"m\"", "13h:07m"},
    {"UnterminatedQuote", "hh 'abc", "13 abc"},
    {"LiteralSeparators", "dd.mm.yyyy", "05.03.2024"},
    {"OtherCharactersCopied", "[yyyy] ñ", "[2024] ñ"},
};

INSTANTIATE_TEST_SUITE_P(Letters, FormatDateTimeTest, testing::ValuesIn(kFormatCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FormatDateTimeTest, NotesExample)
{
    // The quoted h, m and s are copied as text, while the same letters outside quotes are
    // replaced; the colons are still time separators.
    EXPECT_EQ(FormatDateTime("h\"h\":nn\"m\":ss\"s\"", EncodeTime(1, 5, 9, 0)), "1h:05m:09s");
}

TEST(FormatDateTimeTest, TwelveHourClockAtMidnightAndNoon)
{
    // A 12-hour clock has no hour 0: midnight prints as 12 am, and noon stays 12 but turns to pm.
    EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(0, 0, 0, 0)), "12:00 am");
    EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(12, 0, 0, 0)), "12:00 pm");
    EXPECT_EQ(FormatDateTime("hh:nn a/p", EncodeTime(11, 59, 0, 0)), "11:59 a");
}

TEST(FormatDateTimeTest, SeparatorsComeFromTheSession)
{
    FormatSettings fs;
    fs.dateSeparator = '-';
    fs.timeSeparator = '.';
    // The slash and colon in a format are placeholders for the session's separators, not literal
    // characters.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", kSample, fs), "05-03-2024 13.07");
    // From here to the end of the test these settings are the session's, which the calls without a
    // settings argument pick up.
    FormatSettingsScope scope(fs);
    EXPECT_EQ(DateToStr(kSample), "05-03-2024");
    EXPECT_EQ(TimeToStr(kSample), "13.07.09");
}

TEST(FormatDateTimeTest, CLeavesOutMidnight)
{
    // The time is left out when it is exactly midnight, so a pure date prints without 00:00:00.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "05/03/2024");
    // 0.25 has day number 0, which is 30/12/1899, and that date is printed even though the value
    // was built from a time.
    EXPECT_EQ(DateTimeToStr(EncodeTime(6, 0, 0, 0)), "30/12/1899 06:00:00") << "the date always prints";
}

TEST(FormatDateTimeTest, NegativeDatesAndMillisecondRounding)
{
    // Day -1 is 29/12/1899, and the .25 counts forward from its midnight to 06:00.
    EXPECT_EQ(DateTimeToStr(-1.25), "29/12/1899 06:00:00");
    // 0.4 ms before midnight, which rounds up to a full day. Date and time must be taken from the
    // same rounded value, or the text would show the fifth at 00:00.
    const TDateTime almostMidnight = EncodeDate(2024, 3, 5) + (MSecsPerDay - 0.4) / MSecsPerDay;
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz", almostMidnight), "06/03/2024 00:00:00.000");
}

TEST(FormatDateTimeTest, FormatsThatNameThemselvesStop)
{
    FormatSettings fs;
    // Both formats lead back to themselves: ddddd expands to the short date format, which is ddddd
    // again, and c includes the long time format, which is c. Expansion has to stop instead of
    // recursing without end.
    fs.shortDateFormat = "ddddd";
    fs.longTimeFormat = "c";
    EXPECT_NO_THROW(FormatDateTime("c", kSample, fs));
    // Value 0 is midnight, so c leaves out the time, and the date format that names itself adds
    // nothing between the brackets.
    EXPECT_EQ(FormatDateTime("[c]", 0, fs), "[]");
}

TEST(FormatDateTimeTest, ValuesThatAreNoDatePrintZeros)
{
    const FormatSettings fs;
    for (const TDateTime v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -1e300, 1e300}) {
        SCOPED_TRACE(v);
        // Numbers print as zeros and names as nothing; the two blanks at the end are the ones that
        // stood before the month and day names.
        EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn mmmm dddd", v, fs), "00/00/0000 00:00  ");
    }
}

// ---- parsing dates ------------------------------------------------------------

struct DateCase {
    const char* name;
    const char* format;  // short date format
    const char* text;
    int year, month, day;
};

class StrToDateValidTest : public testing::TestWithParam<DateCase> {};

TEST_P(StrToDateValidTest, Parses)
{
    const DateCase& c = GetParam();
    FormatSettings fs;
    // Just the order and literal characters of this format guide the parser; the separators stay
    // at their defaults.
    fs.shortDateFormat = c.format;
    TDateTime out = 0;
    ASSERT_TRUE(TryStrToDate(c.text, out, fs)) << c.text;
    EXPECT_EQ(out, EncodeDate(c.year, c.month, c.day));
}

// Between the numbers both the session's separator and the literal one in the format are accepted,
// so yyyy-mm-dd reads dashes as well as slashes. The digit count of the year matters: 005 is the
// year 5, while a two-digit year goes through the century window.
const DateCase kValidDates[] = {
    {"DayMonthYear", "dd/mm/yyyy", "05/03/2024", 2024, 3, 5},
    {"UnpaddedWithBlanks", "dd/mm/yyyy", " 5 / 3 / 2024 ", 2024, 3, 5},
    {"LeapDay", "dd/mm/yyyy", "29/02/2024", 2024, 2, 29},
    {"MonthDayYear", "mm/dd/yyyy", "03/05/2024", 2024, 3, 5},
    {"YearMonthDay", "yyyy/mm/dd", "2024/03/05", 2024, 3, 5},
    {"LettersInAnyCase", "dd/MM/yyyy", "05/03/2024", 2024, 3, 5},
    {"FormatsLiteralDash", "yyyy-mm-dd", "2024-03-05", 2024, 3, 5},
    {"SessionSeparatorWithDashFormat", "yyyy-mm-dd", "2024/03/05", 2024, 3, 5},
    {"FormatsLiteralPoint", "dd.mm.yyyy", "05.03.2024", 2024, 3, 5},
    {"ThreeDigitYearIsLiteral", "dd/mm/yyyy", "1/1/005", 5, 1, 1},
    {"FirstYear", "dd/mm/yyyy", "01/01/0001", 1, 1, 1},
    {"LastYear", "dd/mm/yyyy", "31/12/9999", 9999, 12, 31},
};

INSTANTIATE_TEST_SUITE_P(Valid, StrToDateValidTest, testing::ValuesIn(kValidDates),
                         [](const auto& row) { return std::string(row.param.name); });

// Shared by the date and time suites. The text is a std::string because one row is built at run
// time from a thousand digits.
struct BadText {
    const char* name;
    std::string text;
};

class StrToDateInvalidTest : public testing::TestWithParam<BadText> {};

TEST_P(StrToDateInvalidTest, Refused)
{
    const std::string& text = GetParam().text;
    // An arbitrary mark: a refused text must leave the caller's variable as it was.
    TDateTime out = 7;
    EXPECT_FALSE(TryStrToDate(text, out));
    EXPECT_EQ(out, 7);
    try {
        StrToDate(text);
        ADD_FAILURE() << "no error for '" << text << "'";
    } catch (const EConvertError& e) {
        // One side is a std::string, so this compares the characters and not two pointers.
        EXPECT_EQ(e.what(), "'" + text + "' no es una fecha válida");
    }
}

// The huge numbers must be refused and not wrap round into a valid day. Dashes fail here because
// the default format has none, though they pass where the format contains them.
const BadText kBadDates[] = {
    {"Empty", ""},
    {"Blank", "  "},
    {"OneNumber", "5"},
    {"TrailingSeparator", "5/"},
    {"MissingYear", "5/3/"},
    {"FourNumbers", "1/2/2024/4"},
    {"NoLeapDay", "29/02/2023"},
    {"Day31InApril", "31/04/2024"},
    {"DayZero", "0/1/2024"},
    {"MonthThirteen", "1/13/2024"},
    {"YearZero", "1/1/0000"},
    {"YearTenThousand", "1/1/10000"},
    {"TimePartNotAllowed", "05/03/2024 10:00"},
    {"OtherSeparator", "05-03-2024"},
    {"Letters", "a/b/c"},
    {"Negative", "-5/3/2024"},
    {"TrailingGarbage", "05/03/2024x"},
    {"HugeNumber", "99999999999/1/1"},
    {"LongDigitString", std::string(1000, '1') + "/1/2024"},
};

INSTANTIATE_TEST_SUITE_P(Invalid, StrToDateInvalidTest, testing::ValuesIn(kBadDates),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(StrToDateTest, TwoNumbersTakeTheCurrentYear)
{
    const int year = DecodeDate(Today()).year;
    EXPECT_EQ(StrToDate("5/3"), EncodeDate(year, 3, 5));
    FormatSettings mdy;
    mdy.shortDateFormat = "mm/dd/yyyy";
    EXPECT_EQ(StrToDate("3/5", mdy), EncodeDate(year, 3, 5));
    FormatSettings ymd;
    ymd.shortDateFormat = "yyyy/mm/dd";
    // With the year missing, the two numbers keep the order of the remaining letters, so 3/5 is
    // month 3, day 5.
    EXPECT_EQ(StrToDate("3/5", ymd), EncodeDate(year, 3, 5));
}

TEST(StrToDateTest, TwoDigitYearsUseTheCenturyWindow)
{
    const struct {
        // The window starts at the current year minus its size: 50 in 2025 starts at 1975, so 75
        // gives 1975 and 74 gives 2074. A size of 0 keeps the current century, so 99 gives 2099.
        int year, window, current, expected;
    } cases[] = {
        {30, 50, 2025, 2030}, {80, 50, 2025, 1980}, {75, 50, 2025, 1975}, {74, 50, 2025, 2074},
        {0, 50, 2025, 2000},  {99, 50, 2025, 1999}, {5, 0, 2025, 2005},   {99, 0, 2025, 2099},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << " window " << c.window << " in " << c.current);
        EXPECT_EQ(ExpandTwoDigitYear(c.year, c.window, c.current), c.expected);
    }
    // Through the parser, against today's window.
    const int year = DecodeDate(Today()).year;
    // Computed and not written as 2024, because the window slides on with today's date.
    const int expected = ExpandTwoDigitYear(24, 50, year);
    EXPECT_EQ(StrToDate("05/03/24"), EncodeDate(expected, 3, 5));
}

TEST(StrToDateTest, DateOrder)
{
    // The order is that in which the letters first appear, in either case.
    EXPECT_EQ(DateOrder("dd/mm/yyyy"), "DMY");
    EXPECT_EQ(DateOrder("M/d/yy"), "MDY");
    EXPECT_EQ(DateOrder("yyyy-mm-dd"), "YMD");
    EXPECT_EQ(DateOrder("yyyy"), "YDM") << "missing letters follow in D, M order";
}

// ---- parsing times and date-times -----------------------------------------

struct TimeCase {
    const char* name;
    const char* text;
    int hour, minute, second, msec;
};

class StrToTimeValidTest : public testing::TestWithParam<TimeCase> {};

TEST_P(StrToTimeValidTest, Parses)
{
    const TimeCase& c = GetParam();
    TDateTime out = 0;
    ASSERT_TRUE(TryStrToTime(c.text, out)) << c.text;
    EXPECT_EQ(out, EncodeTime(c.hour, c.minute, c.second, c.msec));
}

// Digits after the last mark are a count of milliseconds, not a decimal fraction: 15,5 is 15 s and
// 5 ms, not 500 ms. With a suffix, 12 am becomes hour 0 and 12 pm stays 12.
const TimeCase kValidTimes[] = {
    {"HourOnly", "10", 10, 0, 0, 0},
    {"HourMinute", "10:30", 10, 30, 0, 0},
    {"Seconds", " 10:30:15 ", 10, 30, 15, 0},
    {"Milliseconds", "10:30:15.250", 10, 30, 15, 250},
    {"MillisecondsAfterDecimalMark", "10:30:15,5", 10, 30, 15, 5},
    {"Pm", "1:05 pm", 13, 5, 0, 0},
    {"MidnightAm", "12:00 AM", 0, 0, 0, 0},
    {"NoonPm", "12:00 pm", 12, 0, 0, 0},
    {"SessionPmString", "12:00 p. m.", 12, 0, 0, 0},
    {"SessionAmString", "9:15:00 a. m.", 9, 15, 0, 0},
    {"LastMillisecond", "23:59:59.999", 23, 59, 59, 999},
};

INSTANTIATE_TEST_SUITE_P(Valid, StrToTimeValidTest, testing::ValuesIn(kValidTimes),
                         [](const auto& row) { return std::string(row.param.name); });

class StrToTimeInvalidTest : public testing::TestWithParam<BadText> {};

TEST_P(StrToTimeInvalidTest, Refused)
{
    const std::string& text = GetParam().text;
    TDateTime out = 0;
    EXPECT_FALSE(TryStrToTime(text, out));
    try {
        StrToTime(text);
        ADD_FAILURE() << "no error for '" << text << "'";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.what(), "'" + text + "' no es una hora válida");
    }
}

// Millisecond 1000 is refused rather than carried into the next second, and hour 13 can't take a
// pm suffix.
const BadText kBadTimes[] = {
    {"Empty", ""},
    {"Hour24", "24:00"},
    {"Minute60", "10:60"},
    {"Millisecond1000", "10:00:00.1000"},
    {"TrailingSeparator", "10:"},
    {"NoHour", ":30"},
    {"ThirteenPm", "13:00 pm"},
    {"UnknownSuffix", "10:30 xm"},
    {"FourParts", "10:30:15:20"},
    {"DateIsNoTime", "05/03/2024"},
    {"HugeNumber", "99999999999"},
};

INSTANTIATE_TEST_SUITE_P(Invalid, StrToTimeInvalidTest, testing::ValuesIn(kBadTimes),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(StrToDateTimeTest, DateWithOptionalTime)
{
    EXPECT_EQ(StrToDateTime("05/03/2024 13:07:09.045"), kSample);
    EXPECT_EQ(StrToDateTime("05/03/2024"), EncodeDate(2024, 3, 5));
    // The suffix p. m. contains a blank itself, so the text can't be cut apart at each blank; what
    // follows the date belongs to the time as a whole.
    EXPECT_EQ(StrToDateTime("  05/03/2024   10:30 p. m. "), EncodeDateTime(2024, 3, 5, 22, 30, 0, 0));
    EXPECT_EQ(StrToDateTime("10:30"), EncodeTime(10, 30, 0, 0)) << "a time alone";
    EXPECT_EQ(StrToDateTime("29/12/1899 06:00"), -1.25) << "the time counts forward from a negative date";
    // Whole seconds on purpose: DateTimeToStr prints no milliseconds, so kSample with its 45 ms
    // would not come back equal.
    const TDateTime whole = EncodeDateTime(2024, 3, 5, 13, 7, 9, 0);
    EXPECT_EQ(StrToDateTime(DateTimeToStr(whole)), whole) << "reads back what it writes";
}

TEST(StrToDateTimeTest, MalformedRaises)
{
    // A lone 10 is a valid time for StrToTime but is refused here, where it could be a day or an
    // hour. The date must come before the time.
    for (const char* text : {"", "05/03/2024 10:", "05/03/2024 x", "05/03/2024 25:00", "10", "x 10:30", "10:30 05/03/2024"}) {
        SCOPED_TRACE(text);
        TDateTime out = 0;
        EXPECT_FALSE(TryStrToDateTime(text, out));
        try {
            StrToDateTime(text);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.what(), "'" + std::string(text) + "' no es una fecha y hora válida");
        }
    }
}

}  // namespace
