#pragma once
// Date literals written in the session's short date format, read the way
// the suite's engines read them with their session date setting: a quoted
// '01/02/1980' compared with a date column means 1 February 1980 under
// "dd/mm/yyyy". Only texts made of the format's three number groups (and
// optionally a time "hh:nn[:ss[.zzz]]") count; anything else is left alone.

#include "platform/DateTime.h"

#include <optional>
#include <string>
#include <string_view>

namespace server {

std::optional<plat::TDateTime> ReadSessionDateLiteral(std::string_view text, const std::string& shortDateFormat);

// "DD/MM/YYYY HH24:MI:SS" (the engines' notation) read into a date-time,
// as TO_DATE does; an empty format means the session's short date format.
std::optional<plat::TDateTime> ReadDateWithEngineFormat(std::string_view text, std::string_view engineFormat,
                                                        const std::string& shortDateFormat);

}  // namespace server
