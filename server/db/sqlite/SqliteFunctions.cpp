/*
 * Gives a SQLite connection the scalar functions the suite's statements call.
 * RegisterSuiteFunctions ties each name and argument count to a callback and hands the connection
 * over as user data, which toDateFunction casts back to reach the session's date format. The
 * callbacks read their arguments by storage type first, so numbers and NULL are told apart before
 * anything is converted to text. Results that are text leave through resultText, which has SQLite
 * copy them.
 */
#include "server/db/sqlite/SqliteFunctions.h"

#include "server/db/sqlite/SessionDateLiteral.h"
#include "server/db/sqlite/SqliteConnection.h"

#include "platform/IsoDateTime.h"
#include "platform/StrUtils.h"

#include <sqlite3.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace server {

namespace {

// Encodes one code point as UTF-8, six bits per continuation byte. 0xF1 falls in the second
// branch: 0xC0 | 3 gives 0xC3 and 0x80 | 0x31 gives 0xB1. The caller must have checked the range,
// since the cast to 32 bits and the last branch do not.
std::string utf8Of(int64_t codePoint)
{
    std::string out;
    const auto cp = static_cast<uint32_t>(codePoint);
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return out;
}

// The view points into memory owned by SQLite and must not outlive the callback. The text is
// fetched before its size because the fetch may convert the value, and the byte count is that of
// the converted form. NULL gives an empty view.
std::string_view textOf(sqlite3_value* value)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value))) : std::string_view();
}

void resultText(sqlite3_context* context, const std::string& text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes before returning; callers pass temporaries that
    // die right after this call. The explicit size keeps an embedded zero byte, such as the one
    // CHR(0) yields.
    sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// UPPER/LOWER of the suite: all letters; numbers stay numbers, so that
// UPPER(COD_EMPR) = :CODE still compares as numbers.
template <std::string (*Map)(std::string_view)>
void caseFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) != SQLITE_TEXT) {
        sqlite3_result_value(context, args[0]);
        return;
    }
    resultText(context, Map(textOf(args[0])));
}

void chrFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    const int64_t code = sqlite3_value_int64(args[0]);
    // Surrogates (0xD800 to 0xDFFF) and values above 0x10FFFF have no valid UTF-8 form, so they
    // are turned away before utf8Of narrows the code.
    if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return sqlite3_result_error(context, "CHR: código de carácter fuera de rango", -1);
    resultText(context, utf8Of(code));
}

void nvlFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    // The chosen argument is passed on as it is, keeping its storage type; when both are NULL the
    // result is NULL.
    sqlite3_result_value(context, sqlite3_value_type(args[0]) != SQLITE_NULL ? args[0] : args[1]);
}

void toDateFunction(sqlite3_context* context, int count, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL)
        return sqlite3_result_null(context);
    const auto* self = static_cast<const SqliteConnection*>(sqlite3_user_data(context));
    const std::string_view text = textOf(args[0]);
    const std::string_view format = count > 1 ? textOf(args[1]) : std::string_view();
    // A literal in the session's format arrives already rewritten to ISO.
    plat::TDateTime iso = 0;
    // ISO is tried first, so neither the given format nor the session's format matters for text
    // that already parses as ISO.
    const auto value = plat::TryParseIsoDateTime(text, iso) ? std::optional<plat::TDateTime>(iso)
                                                      : ReadDateWithEngineFormat(text, format, self->ShortDateFormat());
    if (!value) {
        const std::string message = "TO_DATE: '" + std::string(text) + "' no es una fecha válida";
        return sqlite3_result_error(context, message.c_str(), -1);
    }
    // Dates are returned as ISO text, SQLite having no date storage type of its own.
    resultText(context, plat::FormatIsoDateTime(*value));
}

}  // namespace

void RegisterSuiteFunctions(sqlite3* db, SqliteConnection& connection)
{
    struct Function {
        const char* name;
        int arguments;
        void (*body)(sqlite3_context*, int, sqlite3_value**);
    };
    static constexpr std::array<Function, 6> functions{{{"UPPER", 1, &caseFunction<plat::AnsiUpperCase>},
                                                         {"LOWER", 1, &caseFunction<plat::AnsiLowerCase>},
                                                         {"CHR", 1, &chrFunction},
                                                         {"NVL", 2, &nvlFunction},
                                                         {"TO_DATE", 1, &toDateFunction},
                                                         {"TO_DATE", 2, &toDateFunction}}};
    for (const Function& f : functions) {
        // The connection's address is kept by SQLite as user data, so the object must stay at that
        // address while these functions can be called. UPPER and LOWER replace SQLite's built-in
        // versions for one argument, and TO_DATE is registered once per argument count.
        if (sqlite3_create_function_v2(db, f.name, f.arguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &connection, f.body,
                                       nullptr, nullptr, nullptr) != SQLITE_OK)
            connection.Fail(std::string("no se pudo registrar la función ") + f.name);
    }
}

}  // namespace server
