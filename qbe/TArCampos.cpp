/*
 * Reduces a dataset field type to the one-letter code of a criterion, and searches a criteria list
 * for references to two particular columns.
 */
#include "qbe/TArCampos.h"

#include "platform/StrUtils.h"

#include <algorithm>

namespace {

bool algunaReferenciaContiene(const TArCamposList& campos, std::string_view word)
{
    // Only the reference is upper-cased, so word must come in upper case. A qualified "A.NRO_CONT"
    // matches too.
    return std::any_of(campos.begin(), campos.end(), [word](const TArCampos& c) {
        return plat::AnsiUpperCase(c.lStNombCampo).find(word) != std::string::npos;
    });
}

}  // namespace

std::string TipoCampo(plat::TFieldType type)
{
    switch (type) {
    case plat::ftString:
        return "S";
    case plat::ftDate:
    case plat::ftDateTime:
        return "D";
    case plat::ftMemo:
        return "M";
    default:
        return "I";
    }
}

bool ContieneNroCont(const TArCamposList& campos)
{
    return algunaReferenciaContiene(campos, "NRO_CONT");
}

bool ContieneCodEmpl(const TArCamposList& campos)
{
    return algunaReferenciaContiene(campos, "COD_EMPL");
}
