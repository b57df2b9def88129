#pragma once
// Dates and date-times as the databases hold them in text: "YYYY-MM-DD" for
// a date without time of day, "YYYY-MM-DD HH:MM:SS" with one, and
// ".zzz" appended when it has milliseconds. The same text travels to
// PostgreSQL as parameter values and comes back from it (DateStyle ISO),
// and the query-by-example writes its dates in it: both databases read it
// as the same date whatever their session's date order.

#include "platform/DateTime.h"

#include <string>
#include <string_view>

namespace plat {

// Midnight values print as a date alone.
std::string FormatIsoDateTime(TDateTime value);

// Reads "YYYY-MM-DD", optionally followed by 'T' or a blank and
// "HH:MM[:SS[.fraction]]" (fraction rounded to the millisecond); a time
// zone suffix ("+00", "Z") is ignored. False when the text is no such date.
bool TryParseIsoDateTime(std::string_view text, TDateTime& out);

}  // namespace plat
