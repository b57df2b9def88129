/*
 * Converts between calendar fields, Unix seconds and TDateTime, a count of days from 1899-12-30
 * whose fraction is the time of day. Decoding goes through toStamp, so the date, time and weekday
 * of one value agree even when rounding carries it past midnight. Encoding checks the fields first
 * and joins date and time in CombineDateTime. Before day 0 the fraction still counts forward from
 * midnight although the number is negative: -1.25 is 1899-12-29 at 06:00.
 */
#include "platform/DateTime.h"

#include "platform/Exception.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace plat {

namespace {

constexpr int64_t kDaysTo1899_12_30 = 693594;  // days from 0001-01-01 (day 1)

constexpr const char* kInvalidDate = "Argumento inválido para codificar fecha";
constexpr const char* kInvalidTime = "Argumento inválido para codificar hora";

// Far beyond 9999-12-31; decoding gives up there instead of overflowing.
constexpr long double kMaxDays = 1e7L;

// The calendar day (the whole part, which keeps its sign) and the time of
// day rounded to the millisecond. A time that rounds up to 24:00 moves to
// the next calendar day: for negative values that is the day number above,
// not the value's nearest whole number.
struct Stamp {
    bool valid;
    int64_t day;
    int64_t msOfDay;
};

Stamp toStamp(TDateTime value)
{
    const long double v = value;
    // Must come before the cast below, since converting NaN, an infinity or an oversized value to
    // an integer is undefined.
    if (!std::isfinite(v) || std::fabs(v) > kMaxDays)
        return {false, 0, 0};
    const long double whole = std::trunc(v);
    int64_t day = static_cast<int64_t>(whole);
    // The fraction's sign is dropped: -1.25 gives day -1 and 0.25 of a day, 21600000 ms.
    int64_t ms = std::llround(std::fabs(v - whole) * MSecsPerDay);
    // For -1.999999999 the time rounds to a full day, so day -1 becomes day 0 at 00:00.
    if (ms >= MSecsPerDay) {
        ms -= MSecsPerDay;
        ++day;
    }
    return {true, day, ms};
}

int64_t floorDiv(int64_t a, int64_t b)
{
    // C++ division truncates towards zero; -1 / 86400 gives 0 with a remainder, and the correction
    // makes it -1.
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

constexpr int64_t kUnixEpochDay = 25569;  // 1970-01-01

}  // namespace

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out)
{
    // The month is checked before DaysInMonth is asked about it. On failure out keeps its old
    // value.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    int64_t days = day;
    for (int m = 1; m < month; ++m)
        days += DaysInMonth(year, m);
    const int64_t y = year - 1;
    // Counts the days of all full years before this one, with their leap days. For 1899-12-30, y
    // is 1898: 692770 + 474 - 18 + 4 = 693230, plus day 364 of the year gives 693594, which the
    // offset turns into 0.
    days += y * 365 + y / 4 - y / 100 + y / 400;
    out = static_cast<TDateTime>(days - kDaysTo1899_12_30);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError(kInvalidDate);
    return result;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    // The largest accepted time is 86399999 ms, so the result stays below one whole day.
    const int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
    out = static_cast<TDateTime>(static_cast<long double>(ms) / MSecsPerDay);
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime result = 0;
    if (!TryEncodeTime(hour, minute, second, msec, result))
        throw EConvertError(kInvalidTime);
    return result;
}

TDateTime CombineDateTime(TDateTime date, TDateTime time)
{
    // Before day 0 the time is subtracted so that it lands in the fraction's size: day -1 at 06:00
    // is -1.25. Adding would give -0.75, which decodes as day 0 at 18:00. Expects a whole date and
    // a time from 0 up to 1.
    return date < 0 ? date - time : date + time;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    return CombineDateTime(EncodeDate(year, month, day), EncodeTime(hour, minute, second, msec));
}

DateParts DecodeDate(TDateTime value)
{
    // Civil-from-days (proleptic Gregorian), days counted from 0001-01-01.
    const Stamp stamp = toStamp(value);
    int64_t n = stamp.day + kDaysTo1899_12_30 - 1;  // 0 = 0001-01-01
    // An invalid stamp carries day 0, which would pass as 1899-12-30, so the flag is tested too.
    if (!stamp.valid || n < 0)
        return {};
    const int64_t y400 = n / 146097;
    n %= 146097;
    int64_t y100 = n / 36524;
    // A 400-year cycle is one day longer than four centuries, so its last day divides to 4; y1 has
    // the same case on a leap year's last day. Without both limits 2000-12-31 would fall into the
    // next year.
    if (y100 == 4)
        y100 = 3;
    n -= y100 * 36524;
    const int64_t y4 = n / 1461;
    n %= 1461;
    int64_t y1 = n / 365;
    if (y1 == 4)
        y1 = 3;
    n -= y1 * 365;
    const int year = static_cast<int>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    int month = 1;
    // Ends because n is below the length of the year. DaysInMonth returns 0 past December, so a
    // larger n would keep the loop running.
    while (n >= DaysInMonth(year, month)) {
        n -= DaysInMonth(year, month);
        ++month;
    }
    return {static_cast<uint16_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(n + 1)};
}

TimeParts DecodeTime(TDateTime value)
{
    int64_t ms = toStamp(value).msOfDay;
    TimeParts t;
    t.hour = static_cast<uint16_t>(ms / 3600000);
    ms %= 3600000;
    t.minute = static_cast<uint16_t>(ms / 60000);
    ms %= 60000;
    t.second = static_cast<uint16_t>(ms / 1000);
    t.msec = static_cast<uint16_t>(ms % 1000);
    return t;
}

void DecodeDate(TDateTime value, uint16_t& year, uint16_t& month, uint16_t& day)
{
    const DateParts d = DecodeDate(value);
    year = d.year;
    month = d.month;
    day = d.day;
}

void DecodeTime(TDateTime value, uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& msec)
{
    const TimeParts t = DecodeTime(value);
    hour = t.hour;
    minute = t.minute;
    second = t.second;
    msec = t.msec;
}

TDateTime DateOf(TDateTime value)
{
    const Stamp stamp = toStamp(value);
    // A value that cannot be decoded is only truncated, so NaN stays NaN instead of turning into
    // day 0.
    return stamp.valid ? static_cast<TDateTime>(stamp.day) : std::trunc(value);
}

TDateTime TimeOf(TDateTime value)
{
    return static_cast<TDateTime>(static_cast<long double>(toStamp(value).msOfDay) / MSecsPerDay);
}

int DayOfWeek(TDateTime value)
{
    // 1899-12-30 was a Saturday (7).
    const Stamp stamp = toStamp(value);
    if (!stamp.valid)
        return 0;
    const int64_t day = stamp.day;
    // Day 0 gives 6, returned as 7 for Saturday. The remainder may be negative: day -7 gives -1,
    // corrected to 6, a Saturday again.
    int64_t w = (day + 6) % 7;
    if (w < 0)
        w += 7;
    return static_cast<int>(w) + 1;
}

TDateTime Now()
{
    const auto now = std::chrono::system_clock::now();
    // Seconds and milliseconds come from one clock reading, so they cannot straddle a second.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&secs, &local);
    // A leap second may report 60, which EncodeTime would refuse by throwing; it is held at 59.
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec > 59 ? 59 : local.tm_sec, static_cast<int>(ms % 1000));
}

TDateTime Today()
{
    return DateOf(Now());
}

TDateTime UnixToDateTime(int64_t seconds)
{
    // Whole days and the time of day apart, so that instants before
    // 1899-12-30 get the platform's negative-day form.
    const int64_t days = floorDiv(seconds, SecsPerDay);
    // Rounding days down keeps this at 0 or more: -1 gives day -1 and second 86399, which is
    // 1969-12-31 23:59:59.
    const int64_t secondOfDay = seconds - days * SecsPerDay;
    return CombineDateTime(static_cast<TDateTime>(days + kUnixEpochDay),
                           static_cast<TDateTime>(static_cast<long double>(secondOfDay) / SecsPerDay));
}

int64_t DateTimeToUnix(TDateTime value)
{
    const Stamp stamp = toStamp(value);
    if (!stamp.valid)
        throw EConvertError("Fecha fuera de rango para convertir a tiempo Unix");
    // Rounds to the nearest second, halves up. A time of 23:59:59.500 gives 86400, which runs into
    // the next day by plain addition.
    return (stamp.day - kUnixEpochDay) * SecsPerDay + floorDiv(stamp.msOfDay + 500, 1000);
}

}  // namespace plat
