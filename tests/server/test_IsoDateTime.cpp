// Dates as the databases hold them in text, and the session's date literals.

#include "server/db/sqlite/SessionDateLiteral.h"

#include "platform/DateTime.h"
#include "platform/IsoDateTime.h"

#include <gtest/gtest.h>

using namespace server;
using plat::FormatIsoDateTime;
using plat::TryParseIsoDateTime;

namespace {

TEST(IsoDateTime, FormatsAndReadsBack)
{
    // A TDateTime counts days from 1899-12-30. The last case is -1.25: the whole part goes back
    // one day, but the fraction still runs forward from midnight, giving 06:00. The text leaves
    // out a midnight time and zero milliseconds.
    const struct {
        const char* name;
        plat::TDateTime value;
        const char* text;
    } cases[] = {
        {"FechaSola", plat::EncodeDate(2026, 6, 30), "2026-06-30"},
        {"ConHora", plat::EncodeDateTime(2026, 6, 30, 7, 5, 9, 0), "2026-06-30 07:05:09"},
        {"ConMilisegundos", plat::EncodeDateTime(2024, 2, 29, 23, 59, 59, 999), "2024-02-29 23:59:59.999"},
        {"AntesDeLaFechaCero", plat::EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), "1899-12-29 06:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatIsoDateTime(c.value), c.text);
        plat::TDateTime back = 0;
        ASSERT_TRUE(TryParseIsoDateTime(c.text, back));
        // Day fractions are rarely exact in binary, so the values may differ by up to half a
        // millisecond.
        EXPECT_NEAR(back, c.value, 0.5 / plat::MSecsPerDay);
    }
}

TEST(IsoDateTime, ReadsWhatPostgreSqlWrites)
{
    plat::TDateTime value = 0;
    ASSERT_TRUE(TryParseIsoDateTime("2026-06-30T10:11:12.345678+00", value));
    // Microseconds are rounded, not cut: .345678 becomes .346. The +00 offset is accepted and
    // leaves the time as it is.
    EXPECT_EQ(FormatIsoDateTime(value), "2026-06-30 10:11:12.346");
    // Refused in turn for being empty, a day that does not exist, a short year, hour 25, a
    // trailing character and day-first order.
    for (const char* bad : {"", "2026-02-30", "26-06-30", "2026-06-30 25:00", "2026-06-30x", "30/06/2026"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(TryParseIsoDateTime(bad, value));
    }
}

// A fraction that rounds up to a whole day is the next day, before 1899 too
// (where the day's fraction counts the other way), and never past 9999.
TEST(IsoDateTime, MillisecondsThatRoundToMidnightGiveTheNextDay)
{
    // 59.9996 seconds is 59999.6 milliseconds, which rounds to a full minute and carries through
    // to the next date. In the last case that date would be in year 10000, so the text is refused.
    const struct {
        const char* text;
        const char* expected;  // nullptr: refused
    } cases[] = {
        {"2026-06-30 23:59:59.9996", "2026-07-01"},
        {"1899-12-29 23:59:59.9996", "1899-12-30"},
        {"0001-01-01 23:59:59.9999", "0001-01-02"},
        {"9999-12-31 23:59:59.9996", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        plat::TDateTime value = 0;
        if (!c.expected) {
            EXPECT_FALSE(TryParseIsoDateTime(c.text, value));
        } else {
            ASSERT_TRUE(TryParseIsoDateTime(c.text, value));
            EXPECT_EQ(FormatIsoDateTime(value), c.expected);
        }
    }
}

TEST(SessionDateLiteral, OnlyWholeDatesOfTheSessionFormat)
{
    // The format decides the order: 01/02/1980 under dd/mm and 02/01/1980 under mm/dd are both 1
    // February. One-digit parts and a following time are accepted, but the separator must be the
    // format's own.
    const struct {
        const char* text;
        const char* format;
        const char* expected;  // nullptr: left alone
    } cases[] = {
        {"01/02/1980", "dd/mm/yyyy", "1980-02-01"},
        {"1/2/1980", "dd/mm/yyyy", "1980-02-01"},
        {"02/01/1980", "mm/dd/yyyy", "1980-02-01"},
        {"1980-02-01", "yyyy-mm-dd", "1980-02-01"},
        {"01/02/1980 10:30", "dd/mm/yyyy", "1980-02-01 10:30:00"},
        {"31/02/1980", "dd/mm/yyyy", nullptr},
        {"01/02", "dd/mm/yyyy", nullptr},
        {"JUAN%", "dd/mm/yyyy", nullptr},
        {"01-02-1980", "dd/mm/yyyy", nullptr},
        {"1/2/1980/4", "dd/mm/yyyy", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.format);
        // An empty result means the text is not a date, so a search pattern such as JUAN% stays as
        // text.
        const auto value = ReadSessionDateLiteral(c.text, c.format);
        if (!c.expected) {
            EXPECT_FALSE(value.has_value());
        } else {
            ASSERT_TRUE(value.has_value());
            EXPECT_EQ(FormatIsoDateTime(*value), c.expected);
        }
    }
}

}  // namespace
