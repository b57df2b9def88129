/*
 * Writes contract keys as the SQL condition of a slice and reads such a condition back, accepting
 * nothing outside a small grammar. Encode builds upward: Term and Quoted make the terms, Row joins
 * them, Rows stacks the rows and Marked wraps the result. Decode goes the other way:
 * WithoutMarkers strips the wrapping and FilterReader walks the rest once, left to right, with
 * pos_ as its only moving state. The first mismatch ends in a throw, so a partial list of keys is
 * not returned.
 */
#include "data/ThreadSlice.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <set>

namespace data {

namespace {

constexpr std::size_t kMaxEmployeeDigits = 18;  // fits int64
constexpr std::size_t kMaxContractChars = 12;   // NRO_CONT's width

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && plat::SameText(std::string(text.substr(0, prefix.size())), std::string(prefix));
}

// Reads ((ALIAS.COD_EMPL=n) and (ALIAS.NRO_CONT='x')) or (...) ... with
// blanks anywhere between tokens; the terms may come in either order.
class FilterReader {
public:
    explicit FilterReader(std::string_view text) : text_(text) {}

    std::vector<ContractKey> Keys()
    {
        std::vector<ContractKey> keys;
        std::set<ContractKey> seen;
        skipBlanks();
        if (atEnd())
            return keys;
        // An "or" commits the loop to another condition, so a text that ends in "or" is refused by
        // expect('(').
        do {
            ContractKey key = condition();
            // The set detects repeats while the vector keeps the order of first appearance. insert
            // copies the key, so it can still be moved afterwards.
            if (seen.insert(key).second)
                keys.push_back(std::move(key));
            skipBlanks();
        } while (!atEnd() && word("OR"));
        // The loop also stops at text that is not "or"; what remains is refused here instead of
        // being ignored.
        if (!atEnd())
            fail("\"or\" o el final");
        return keys;
    }

private:
    ContractKey condition()
    {
        expect('(');
        ContractKey key;
        const bool employeeFirst = term(key);
        if (!word("AND"))
            fail("\"and\"");
        // term tells which column it read, so two equal answers mean one column came twice, as in
        // (COD_EMPL=1) and (COD_EMPL=2), and the other half of the key was not given.
        if (term(key) == employeeFirst)
            fail("una condición sobre COD_EMPL y otra sobre NRO_CONT");
        expect(')');
        return key;
    }

    // One (COLUMN=value); true when it was COD_EMPL.
    bool term(ContractKey& key)
    {
        expect('(');
        const std::string column = columnName();
        expect('=');
        skipBlanks();
        const bool employee = column == "COD_EMPL";
        if (employee)
            key.employee = employeeCode();
        else
            key.contract = contractNumber();
        expect(')');
        return employee;
    }

    std::string columnName()
    {
        std::string name = identifier();
        // An alias is read and dropped, so B.COD_EMPL, x.cod_empl and COD_EMPL all name the same
        // column.
        if (peek() == '.') {
            ++pos_;
            name = identifier();
        }
        name = plat::UpperCase(name);
        if (name != "COD_EMPL" && name != "NRO_CONT")
            fail("COD_EMPL o NRO_CONT");
        return name;
    }

    std::string identifier()
    {
        skipBlanks();
        const std::size_t from = pos_;
        if (!IsLetter(peek()))
            fail("un nombre de columna");
        while (IsLetter(peek()) || IsDigit(peek()))
            ++pos_;
        return std::string(text_.substr(from, pos_ - from));
    }

    int64_t employeeCode()
    {
        const std::size_t from = pos_;
        while (IsDigit(peek()))
            ++pos_;
        const std::size_t digits = pos_ - from;
        if (digits == 0 || digits > kMaxEmployeeDigits)
            fail("un código de empleado de 1 a 18 dígitos", from);
        // At most 18 digits get here, so stoll cannot overflow. Only digits were scanned, so a
        // sign is refused as zero digits.
        return std::stoll(std::string(text_.substr(from, digits)));
    }

    std::string contractNumber()
    {
        const std::size_t from = pos_;
        if (peek() != '\'')
            fail("un número de contrato entre comillas");
        ++pos_;
        std::string value;
        for (;;) {
            if (atEnd())
                fail("el cierre de la comilla", from);
            const char c = text_[pos_++];
            if (c == '\'') {
                // A quote followed by another stands for one quote in the value; a single one
                // closes it. 'O''BRIEN' is read as O'BRIEN.
                if (peek() != '\'')
                    break;
                ++pos_;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                // The test above compares as unsigned so that UTF-8 bytes from 0x80 up do not
                // count as control characters where char is signed. pos_ is already past the
                // character, hence the minus one.
                fail("un número de contrato sin caracteres de control", pos_ - 1);
            }
            value += c;
        }
        // Measured once the doubled quotes are undone: 'O''BRIEN' counts as 7 characters, not 8.
        if (plat::Utf8Length(value) > kMaxContractChars)
            fail("un número de contrato de 12 caracteres o menos", from);
        return value;
    }

    void expect(char c)
    {
        skipBlanks();
        if (peek() != c)
            fail(std::string("\"") + c + "\"");
        ++pos_;
    }

    bool word(std::string_view w)
    {
        skipBlanks();
        const std::string_view rest = text_.substr(pos_);
        // The word must end here: "or(" matches OR, but "order" does not, because a letter, digit
        // or underscore follows. On a mismatch only the blanks before it are consumed.
        if (!StartsWithNoCase(rest, w) || (rest.size() > w.size() && (IsLetter(rest[w.size()]) || IsDigit(rest[w.size()]))))
            return false;
        pos_ += w.size();
        return true;
    }

    void skipBlanks()
    {
        while (!atEnd() && IsBlank(text_[pos_]))
            ++pos_;
    }
    bool atEnd() const { return pos_ >= text_.size(); }
    // The '\0' at the end matches no letter, digit or expected sign, so most callers need no end
    // test of their own. Inside a quoted value contractNumber asks atEnd() first.
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }

    [[noreturn]] void fail(const std::string& expected) { fail(expected, pos_); }
    [[noreturn]] static void fail(const std::string& expected, std::size_t at)
    {
        // Positions count bytes from 1 in the text the reader was given, that is, after
        // WithoutMarkers has trimmed it.
        throw plat::EConvertError("Filtro del hilo inválido: se esperaba " + expected + " en la posición " +
                                  std::to_string(at + 1));
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

std::string_view WithoutMarkers(std::string_view filter)
{
    const auto trim = [](std::string_view s) {
        while (!s.empty() && IsBlank(s.front()))
            s.remove_prefix(1);
        while (!s.empty() && IsBlank(s.back()))
            s.remove_suffix(1);
        return s;
    };
    constexpr std::string_view start = ThreadSlice::kStart, end = ThreadSlice::kEnd;
    filter = trim(filter);
    // Each marker is looked for on its own and in any case, and the blanks it leaves behind are
    // trimmed too. A text of nothing but the two markers becomes empty and so gives no keys.
    if (StartsWithNoCase(filter, start))
        filter = trim(filter.substr(start.size()));
    if (filter.size() >= end.size() &&
        plat::SameText(std::string(filter.substr(filter.size() - end.size())), std::string(end)))
        filter = trim(filter.substr(0, filter.size() - end.size()));
    return filter;
}

}  // namespace

std::string ThreadSlice::Encode(const std::vector<ContractKey>& keys)
{
    // The order of kContractFields matters: the first field takes the employee and the second the
    // contract.
    const std::vector<std::string> fields = plat::SplitString(std::string(kContractFields), ';');
    std::vector<std::string> rows;
    for (const ContractKey& key : keys)
        rows.push_back(
            Row({Term(fields.at(0), std::to_string(key.employee)), Term(fields.at(1), Quoted(key.contract))}));
    return rows.empty() ? std::string() : Marked(Rows(rows));
}

std::vector<ContractKey> ThreadSlice::Decode(std::string_view text)
{
    return FilterReader(WithoutMarkers(text)).Keys();
}

std::string ThreadSlice::Term(std::string_view column, std::string_view value)
{
    return "(" + std::string(column) + "=" + std::string(value) + ")";
}

std::string ThreadSlice::Quoted(std::string_view text)
{
    return "'" + plat::StringReplaceAll(std::string(text), "'", "''") + "'";
}

std::string ThreadSlice::Row(const std::vector<std::string>& terms)
{
    std::string row;
    for (const std::string& term : terms)
        row += (row.empty() ? "" : " and ") + term;
    // Two terms become ((B.COD_EMPL=1001) and (B.NRO_CONT='0001')); a lone (B.COD_EMPL=1001) gets
    // no outer pair. FilterReader requires that outer pair around each condition.
    return plat::UpperCase(row).find(" AND ") != std::string::npos ? "(" + row + ")" : row;
}

std::string ThreadSlice::Rows(const std::vector<std::string>& rows)
{
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i)
        text += (i == 0 ? "" : "or ") + rows[i] + std::string(kLineEnd);
    return text;
}

int ThreadSlice::RowCount(std::string_view rows)
{
    int count = 0;
    // Counts line ends, so it needs the text as Rows returns it. Two rows give 2, but the same
    // rows after Marked would give 3, because the start marker adds a line.
    for (std::size_t at = rows.find('\n'); at != std::string_view::npos; at = rows.find('\n', at + 1))
        ++count;
    return count;
}

std::string ThreadSlice::Marked(std::string_view rows)
{
    // Rows already ends its last row with a line end; dropping it avoids a blank line before the
    // end marker.
    if (rows.ends_with(kLineEnd))
        rows.remove_suffix(kLineEnd.size());
    return std::string(kStart) + std::string(kLineEnd) + std::string(rows) + std::string(kLineEnd) + std::string(kEnd);
}

}  // namespace data
