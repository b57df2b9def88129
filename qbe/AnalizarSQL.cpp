#include "qbe/AnalizarSQL.h"

#include "platform/StrUtils.h"

namespace {

// Tab is a separator too: statements written with tabs must not lose their
// table name.
bool esSeparador(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\0' || c == '\t';
}

std::vector<std::string> palabras(std::string_view s)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && esSeparador(s[i]))
            ++i;
        const std::size_t start = i;
        while (i < s.size() && !esSeparador(s[i]))
            ++i;
        if (i > start)
            out.emplace_back(s.substr(start, i - start));
    }
    return out;
}

std::size_t posicionFrom(std::string_view sql)
{
    return plat::UpperCase(sql).find("FROM");
}

// Items of the select list: the first word (SELECT) dropped, cut at every
// comma, each item reduced to its last word ("col AS name" gives name). A
// leading DISTINCT stays part of its item and so never shifts the items
// against the fields.
std::vector<std::string> itemsSelect(std::string_view lista)
{
    std::size_t i = 0;
    while (i < lista.size() && esSeparador(lista[i]))
        ++i;
    while (i < lista.size() && !esSeparador(lista[i]))
        ++i;
    std::vector<std::string> out;
    for (const std::string& item : plat::SplitString(lista.substr(i), ',')) {
        const auto words = palabras(item);
        if (!words.empty())
            out.push_back(words.back());
    }
    return out;
}

}  // namespace

std::string ParteFrom(std::string_view sql)
{
    const std::size_t from = posicionFrom(sql);
    return from == std::string_view::npos ? std::string() : std::string(sql.substr(from));
}

TAnalisisSQL AnalizarSQL(std::string_view sql)
{
    TAnalisisSQL a;
    const std::size_t from = posicionFrom(sql);
    if (from == std::string_view::npos)
        return a;

    std::string parte(sql.substr(from));
    const std::size_t where = plat::UpperCase(parte).find("WHERE");
    if (where != std::string::npos)
        parte.resize(where);

    const std::string upper = plat::AnsiUpperCase(parte);
    a.BoBiEmple = upper.find("BI_EMPLE") != std::string::npos;
    a.BoNmContr = upper.find("NM_CONTR") != std::string::npos;
    const std::size_t coma = parte.find(',');
    a.ExJoin = coma != std::string::npos;

    const auto words = palabras(std::string_view(parte).substr(0, coma));
    for (std::size_t k = 1; k < words.size(); ++k) {
        a.StTabEmpr = words[k];
        a.ExAlias = a.ExAlias || k > 1;
    }
    a.Campos = itemsSelect(sql.substr(0, from));
    return a;
}
