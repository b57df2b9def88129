#pragma once
// The filter text of one thread's slice of the population: the client cuts
// the population into slices and sends each as this text; the server reads
// it back into keys before any SQL sees it.
//
//   /*FILTROHILO_INIC*/
//   ((B.COD_EMPL=1001) and (B.NRO_CONT='0001'))
//   or ((B.COD_EMPL=1002) and (B.NRO_CONT='O''BRIEN'))
//   /*FILTROHILO_FINA*/
//
// Lines end in CR LF, one row per line. The builders below serve any list of
// filter fields (the general library slices any dataset); Encode and Decode
// are the contract keys' pair.

#include "data/ContractKey.h"

#include <string>
#include <string_view>
#include <vector>

namespace data {

class ThreadSlice {
public:
    static constexpr std::string_view kStart = "/*FILTROHILO_INIC*/";
    static constexpr std::string_view kEnd = "/*FILTROHILO_FINA*/";
    static constexpr std::string_view kLineEnd = "\r\n";
    // The filter fields the module slices its population by.
    static constexpr std::string_view kContractFields = "B.COD_EMPL;B.NRO_CONT";

    // The keys' text, markers included; no keys give an empty text.
    static std::string Encode(const std::vector<ContractKey>& keys);

    // The keys in the text's order, each once; the markers are optional and
    // a blank text gives no keys. Anything but key conditions (another
    // column, an employee code beyond 18 digits, a contract beyond 12
    // characters or with control characters, any other SQL) raises
    // plat::EConvertError "Filtro del hilo inválido: ...".
    static std::vector<ContractKey> Decode(std::string_view text);

    // "(COLUMN=value)"; the value already written as SQL.
    static std::string Term(std::string_view column, std::string_view value);
    // 'text' with its quotes doubled.
    static std::string Quoted(std::string_view text);
    // The terms joined by "and", in parentheses when the row holds " and "
    // in any case (the client has always written it so).
    static std::string Row(const std::vector<std::string>& terms);
    // The rows, the second on prefixed by "or ", each ending its line.
    static std::string Rows(const std::vector<std::string>& rows);
    // How many rows a text of Rows holds.
    static int RowCount(std::string_view rows);
    // The rows between the markers, each marker on its own line.
    static std::string Marked(std::string_view rows);
};

}  // namespace data
