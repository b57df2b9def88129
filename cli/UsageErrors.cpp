/*
 * Turns the parser's English output into Spanish in three places: labels and groups of the help,
 * errors matched against a table of patterns, and validators that produce Spanish text from the
 * start. UseSpanishUsage installs UsageMessage as the application's failure text, so the parser
 * calls it whenever a parse error is printed. Validator errors pass through unchanged, and an
 * error without a pattern gets a generic sentence.
 */
#include "cli/UsageErrors.h"

#include <cerrno>
#include <cstdlib>
#include <regex>

namespace cli {

namespace {

// The pattern must match the whole message; its groups carry option names and values over into the
// Spanish text.
struct Rewording {
    const char* english;  // the parser's message, whole
    const char* spanish;  // $1, $2: what the parser's message named
};

// The messages of the parser in use; one that is not listed reads as the
// last line's generic text, never in English.
const Rewording kRewordings[] = {
    {R"(A subcommand is required)", "falta la orden (seed, report, certificado, verificar o solicitudes)"},
    {R"((\S+) is required)", "falta la opción $1"},
    {R"(The following arguments? (?:was|were) not expected: (.*))", "no se reconoce: $1"},
    {R"((\S+) excludes (\S+))", "$1 no se puede usar junto con $2"},
    {R"((\S+) requires (\S+))", "$1 requiere $2"},
    {R"((\S+): \d+ required \S+ missing)", "falta el valor de $1"},
    {R"((\S+): At (?:least|Most) \d+ required but received \d+)", "$1 se indicó más de una vez"},
    {R"(Expected (?:exactly|at least) \d+ arguments? to (\S+), got \d+)", "número de valores incorrecto para $1"},
    {R"(Could not convert: (\S+) = (.*))", "$1: valor no válido «$2»"},
    {R"(The value (.*) is not an allowed value for (\S+))", "$2: valor no válido «$1»"},
};

// Used when no pattern matches, for instance after the parser changes its wording.
constexpr const char* kGeneric = "la línea de órdenes no es válida";

std::string reworded(const CLI::Error& error)
{
    const std::string text = error.what();
    // Our validators speak Spanish already: "--threads: debe ser ...".
    if (dynamic_cast<const CLI::ValidationError*>(&error))
        return text;
    // The first full match wins. "Could not convert: --seed = abc" fills $1 with "--seed" and $2
    // with "abc", and reads "--seed: valor no válido «abc»".
    for (const Rewording& r : kRewordings) {
        const std::regex english(r.english);
        if (std::regex_match(text, english))
            return std::regex_replace(text, english, r.spanish);
    }
    return kGeneric;
}

// Commas between the words and "o" before the last: D, R, X and json give "D, R, X o json". A
// single word stands alone, since the first never gets a separator.
std::string joined(const std::vector<std::string>& words)
{
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i)
        out += (i == 0 ? "" : i + 1 == words.size() ? " o " : ", ") + words[i];
    return out;
}

}  // namespace

void UseSpanishUsage(CLI::App& app)
{
    // One formatter for the application and its sub-commands.
    auto formatter = app.get_formatter();
    const std::pair<const char*, const char*> labels[] = {
        {"Usage", "Uso"},           {"OPTIONS", "OPCIONES"},     {"SUBCOMMAND", "ORDEN"},
        {"SUBCOMMANDS", "ÓRDENES"}, {"REQUIRED", "OBLIGATORIA"}, {"Excludes", "Excluye"},
        {"Needs", "Requiere"},      {"TEXT", "TEXTO"},           {"INT", "ENTERO"},
        {"UINT", "ENTERO"},         {"Positionals", "Argumentos"},
    };
    // Labels are looked up by their English text, so a key must be spelled exactly as the parser
    // has it.
    for (const auto& [english, spanish] : labels)
        formatter->label(english, spanish);
    app.failure_message(UsageMessage);

    // The empty filter returns all registered sub-commands; the call without arguments, as in
    // UsageMessage, returns only those that were parsed.
    std::vector<CLI::App*> apps = app.get_subcommands({});
    apps.push_back(&app);
    for (CLI::App* each : apps) {
        each->group("Órdenes");
        if (CLI::Option* help = each->get_help_ptr())
            help->description("Muestra esta ayuda y termina");
        for (CLI::Option* option : each->get_options())
            if (option->get_group() == "Options")
                option->group("Opciones");
    }
}

std::string UsageMessage(const CLI::App* app, const CLI::Error& error)
{
    std::string command = app->get_name();
    // Adds the sub-command reached before the error, so a mistake in report's options points to
    // "nmqolba report --help" and not to the general help.
    for (const CLI::App* sub : app->get_subcommands())
        command += " " + sub->get_name();
    return command + ": " + reworded(error) + "\nUse «" + command + " --help» para ver las opciones.\n";
}

CLI::Validator NumberBetween(long long min, long long max)
{
    const std::string message = "debe ser un número entre " + std::to_string(min) + " y " + std::to_string(max);
    return CLI::Validator(
        [min, max, message](std::string& text) {
            char* end = nullptr;
            // strtoll sets errno on overflow but never clears it, so an old value would make a
            // good number look wrong.
            errno = 0;
            const long long value = std::strtoll(text.c_str(), &end, 10);
            // The entire text must be the number: "12x" stops at the x, empty text has no digits,
            // and a number too large for long long sets errno.
            const bool whole = !text.empty() && end != nullptr && *end == '\0' && errno == 0;
            return whole && value >= min && value <= max ? std::string() : message;
        },
        "");
}

CLI::Validator OneOf(std::vector<std::string> words)
{
    // Built before the words are moved into the lambda below, which leaves this vector without
    // them.
    const std::string message = "debe ser " + joined(words);
    return CLI::Validator(
        [words = std::move(words), message](std::string& text) {
            // The comparison is exact, so "n" is refused where "N" is allowed.
            for (const std::string& w : words)
                if (text == w)
                    return std::string();
            return message;
        },
        "");
}

}  // namespace cli
