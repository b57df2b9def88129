#pragma once
// One query-by-example criterion and the criteria list. The button owns the
// list between clicks; the dialog edits the typed values of a copy of it.

#include "platform/FieldType.h"

#include <string>
#include <string_view>
#include <vector>

struct TArCampos {
    std::string lStNombCampo;  // field reference used in SQL, never user text
    std::string lStDescCampo;  // display label
    std::string lStTipoCampo;  // "S" text, "D" date, "M" memo, "I" anything else
    std::string lStValoCampo;  // what the user typed, kept between openings
};

using TArCamposList = std::vector<TArCampos>;

// Type code of a field: string "S"; date and date-time "D"; memo "M"; every
// other type (numbers, Boolean, time, ...) "I".
std::string TipoCampo(plat::TFieldType type);

// Some field reference, upper-cased, contains "NRO_CONT" / "COD_EMPL".
bool ContieneNroCont(const TArCamposList& campos);
bool ContieneCodEmpl(const TArCamposList& campos);
