#pragma once
// Date-time values: whole days since 1899-12-30 plus the time of day as a
// fraction. Before that date the whole part is negative and the fraction
// still counts forward (-1.25 is 1899-12-29 06:00).

#include <cstdint>

namespace plat {

using TDateTime = double;

constexpr int64_t MSecsPerDay = 86400000;
constexpr int SecsPerDay = 86400;

struct DateParts {
    uint16_t year = 0, month = 0, day = 0;
};
struct TimeParts {
    uint16_t hour = 0, minute = 0, second = 0, msec = 0;
};

// Gregorian rule (the platform's own; the general library has its own leap rule).
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Raise EConvertError "Argumento inválido para codificar fecha" / "... hora".
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out);

// Joins a date and a time of day the way the platform adds them: the time
// counts forward from the date even when the date is negative.
TDateTime CombineDateTime(TDateTime date, TDateTime time);

// The time of day is first rounded to the millisecond, so 23:59:59.9996
// decodes as 00:00 of the next calendar day (for negative values too).
// NaN, infinities and values beyond about 27,000 years decode as zeros.
DateParts DecodeDate(TDateTime value);
TimeParts DecodeTime(TDateTime value);
void DecodeDate(TDateTime value, uint16_t& year, uint16_t& month, uint16_t& day);
void DecodeTime(TDateTime value, uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& msec);

TDateTime DateOf(TDateTime value);  // time of day dropped
TDateTime TimeOf(TDateTime value);  // the time of day alone
int DayOfWeek(TDateTime value);     // 1 = Sunday .. 7 = Saturday; 0 for NaN and the like

TDateTime Now();  // local time
TDateTime Today();

// Seconds since 1970-01-01 UTC as used by time_t, and back (rounded to the
// second). DateTimeToUnix raises EConvertError for a value that is no date.
TDateTime UnixToDateTime(int64_t seconds);
int64_t DateTimeToUnix(TDateTime value);

}  // namespace plat
