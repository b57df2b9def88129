// Column values as PostgreSQL answers them in text format, without a
// server: numbers, booleans, dates and timestamps, bytea. Any text is read
// or refused, and what we write as a parameter reads back to the same value.

#include "FuzzInput.h"

#include "server/db/pg/PgValues.h"

#include "platform/Exception.h"
#include "platform/IsoDateTime.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr unsigned kTypes[] = {16, 17, 20, 21, 23, 25, 26, 700, 701, 1043, 1082, 1114, 1184, 1700};

void writtenReadsBack(const plat::Variant& value, unsigned type)
{
    const std::optional<std::string> text = server::PgParameterText(value, 1);
    if (!text)
        std::abort();
    if (type == 701) {
        double back = 0;
        const double v = value.AsDouble();
        if (!server::PgReadDouble(*text, back) || std::memcmp(&back, &v, sizeof v) != 0)
            std::abort();
    } else {
        plat::TDateTime back = 0;
        if (!plat::TryParseIsoDateTime(*text, back) || server::PgParameterText(plat::Variant::FromDate(back), 1) != text)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const unsigned type = kTypes[in.Byte() % std::size(kTypes)];
    const std::string text(in.Rest());  // libpq's values end in a zero byte
    server::PgColumnKind(type);

    int64_t i = 0;
    double d = 0;
    plat::TDateTime t = 0;
    server::PgReadInt64(text, type, i);
    if (server::PgReadDouble(text, d) && d == d)
        writtenReadsBack(plat::Variant(d), 701);
    if (plat::TryParseIsoDateTime(text, t))
        writtenReadsBack(plat::Variant::FromDate(t), 1114);
    server::PgReadBytea(text.c_str());

    std::string line;
    server::AppendCopyField(line, text);
    return 0;
}
