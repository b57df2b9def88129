#pragma once
// The WHERE / ORDER BY fragment that the query-by-example dialog hands to
// the button: " where " cond " and " cond ... or " and " cond ...,
// optionally followed by " order by " items. Pure: reads the criteria,
// the ordering entries and the process's format settings.
//
// Field references come from the criteria list only; typed values are
// written as quoted literals, validated numbers and dates, or validated
// operator expressions. A value that cannot be written safely raises
// plat::EConvertError "Criterio «<description>»: <what is wrong>" and no
// fragment is produced.

#include "qbe/TArCampos.h"

#include <string>
#include <string_view>
#include <vector>

struct TAsignarSQL {
    // 1: the fragment opens its own WHERE; 0: every condition starts " and ".
    int clauswhere = 1;
    // The main table or alias (FStTabla); it prefixes references without
    // "." when some criterion names COD_EMPL.
    std::string tabla;
    // The dialog's date placeholder (FormatoFecha as the dialog opened).
    std::string formatoSesion;
    // Ordering entries: field reference + " - ASC" or " - DESC".
    std::vector<std::string> orden;
};

// The values are those in lStValoCampo of each criterion. `formatoFecha`
// is the format the dialog writes picked dates with (its "Formato Fecha");
// date rows are read with it first. Empty: the session's.
std::string AsignarSQL(const TArCamposList& nombres1, const TAsignarSQL& opciones, std::string_view formatoFecha = {});

// The reserved word ("DELETE", ...) whose presence leaves a typed value out
// of the fragment; "" when the value has none.
std::string PalabraRechazada(std::string_view valor);

// A date placeholder filled in only in part: a run of the letters Y, M, D
// next to one of `separadores` ("01/MM/YYYY", any case). A month name
// ("2021/mar/05") or another word ("01/DÍA/2021") is none.
bool EsMarcadorParcial(std::string_view valor, std::string_view separadores);

// The table prefix the fragment uses ("BI_EMPLE." or "").
std::string PrefijoTabla(const TArCamposList& campos, std::string_view tabla);
