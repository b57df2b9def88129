#include "data/JsonText.h"

namespace data {

namespace {

using nlohmann::json;

// A first pass over the text that builds nothing: it finds where the text
// is wrong, which the tree builder does not say for every error.
class Check final : public nlohmann::json_sax<json> {
public:
    explicit Check(int maxDepth) : maxDepth_(maxDepth) {}

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool key(string_t&) override { return true; }
    bool start_object(std::size_t) override { return Open(); }
    bool start_array(std::size_t) override { return Open(); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    bool parse_error(std::size_t position, const std::string& token, const json::exception& e) override
    {
        // 406: a number too large for a double, named where it begins; the others are syntax.
        if (e.id == 406)
            throw EJsonText(position >= token.size() ? position - token.size() + 1 : position, "número fuera de rango");
        throw EJsonText(position, "JSON mal formado");
    }

private:
    bool Open()
    {
        if (++depth_ > maxDepth_)
            throw EJsonText(0, "anida más de " + std::to_string(maxDepth_) + " niveles");
        return true;
    }

    bool Close()
    {
        --depth_;
        return true;
    }

    int maxDepth_;
    int depth_ = 0;
};

}  // namespace

nlohmann::json ParseJsonText(std::string_view text, int maxDepth)
{
    Check check(maxDepth);
    json::sax_parse(text, &check);
    try {
        return json::parse(text);
    } catch (const json::exception&) {  // the first pass saw the same text: kept for safety only
        throw EJsonText(0, "JSON mal formado");
    }
}

}  // namespace data
