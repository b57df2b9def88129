#include "qbe/TRegex.h"

#include "platform/Exception.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {

std::string errorText(int code)
{
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(code, buffer, sizeof buffer);
    return std::string(reinterpret_cast<const char*>(buffer));
}

struct MatchData {
    explicit MatchData(const pcre2_code* code) : data(pcre2_match_data_create_from_pattern(code, nullptr)) {}
    ~MatchData() { pcre2_match_data_free(data); }
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;
    pcre2_match_data* data;
};

PCRE2_SPTR units(std::string_view s)
{
    return reinterpret_cast<PCRE2_SPTR>(s.data());
}

}  // namespace

void TRegex::Free::operator()(pcre2_real_code_8* code) const
{
    pcre2_code_free(code);
}

TRegex::TRegex(std::string_view pattern, bool ignoreCase)
{
    // Invalid UTF-8 in the subject must not be an error: a user's text that
    // is not valid UTF-8 just fails to match. UCP: without it "é" is no word
    // letter and \b would cut "Inés" after "In".
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (ignoreCase)
        options |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_.reset(pcre2_compile(units(pattern), pattern.size(), options, &error, &offset, nullptr));
    if (!code_)
        throw plat::Exception("Expresión regular inválida en la posición " + std::to_string(offset) + ": " +
                              errorText(error));
}

TRegex::~TRegex() = default;
TRegex::TRegex(TRegex&&) noexcept = default;
TRegex& TRegex::operator=(TRegex&&) noexcept = default;

bool TRegex::Matches(std::string_view text) const
{
    MatchData match(code_.get());
    return pcre2_match(code_.get(), units(text), text.size(), 0, 0, match.data, nullptr) >= 0;
}

std::string TRegex::ReplaceAll(std::string_view text, std::string_view replacement) const
{
    const uint32_t options =
        PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_LITERAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
    std::string out(text.size() + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        PCRE2_SIZE length = out.size();
        const int rc = pcre2_substitute(code_.get(), units(text), text.size(), 0, options, nullptr, nullptr,
                                        units(replacement), replacement.size(),
                                        reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
        if (rc >= 0) {
            out.resize(length);
            return out;
        }
        if (rc != PCRE2_ERROR_NOMEMORY)
            return std::string(text);  // text that is not valid UTF-8: nothing to replace
        out.assign(length, '\0');      // length is now the size needed
    }
    return std::string(text);
}
