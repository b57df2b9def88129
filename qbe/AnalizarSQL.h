#pragma once
// Analysis of a base statement: the main table or its alias, whether the
// FROM part is a join, which of the contract and employee tables it reads,
// and the select-list items that name the fields of a join. Pure: reads
// only the text; a statement without FROM gives an empty analysis.

#include <string>
#include <string_view>
#include <vector>

struct TAnalisisSQL {
    std::string StTabEmpr;            // last word before the first comma of the FROM part
    bool ExJoin = false;              // the FROM part contains a comma
    bool ExAlias = false;             // the first table carries an alias
    bool BoNmContr = false;           // the FROM part mentions NM_CONTR
    bool BoBiEmple = false;           // ... BI_EMPLE
    std::vector<std::string> Campos;  // select-list items (last word of each)
};

TAnalisisSQL AnalizarSQL(std::string_view sql);

// The text from the first FROM (any case) to the end, "" when there is none.
std::string ParteFrom(std::string_view sql);
