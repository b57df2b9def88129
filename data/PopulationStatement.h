#pragma once
// The report's population: active contracts joined with their employee,
// cost centre, position, protocol group and the group's parameter. The
// client sends it as QryNmContr's command text and the server reads its
// slices through the same join, so both sides share it from here. Company
// and criteria are appended by the caller as " AND ...".

#include <string>
#include <string_view>

namespace data {

class PopulationStatement {
public:
    // QryNmContr's columns, in the dataset's order.
    static constexpr std::string_view kColumns =
        "A.COD_EMPL, A.NOM_EMPL, A.APE_EMPL, B.NRO_CONT, B.COD_CARG, A.PAI_RESI, A.DTO_RESI, A.MPI_RESI, "
        "B.FEC_INGR, B.REG_CESA, B.FEC_ANTI, B.SUE_BASI, B.CON_FIJ1, B.CON_FIJ2, B.CON_FIJ3, B.COD_GPRO, B.TIP_SALA, "
        "B.TIP_CONT, B.COD_TNOM, B.ACT_USUA, B.ACT_HORA, B.ACT_ESTA, B.TIP_CNFJ, B.COD_CCOS, D.NOM_CCOS, B.FEC_VENC, "
        "E.NOM_CARG, G.VAL_ENDE, G.TIP_ENDE, G.POR_ENDE, G.COD_PARE, B.IND_SIND";

    // From the tables to the one filter, without company or criteria.
    static constexpr std::string_view kJoin =
        "FROM BI_EMPLE A, NM_CONTR B, GN_CCOST D, BI_CARGO E, NM_GPROT F, NM_PARES G "
        "WHERE A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL "
        "AND B.COD_EMPR = D.COD_EMPR AND B.COD_CCOS = D.COD_CCOS "
        "AND B.COD_EMPR = E.COD_EMPR AND B.COD_CARG = E.COD_CARG "
        "AND F.COD_EMPR = B.COD_EMPR AND F.COD_GPRO = B.COD_GPRO "
        "AND F.COD_EMPR = G.COD_EMPR AND F.COD_PARE = G.COD_PARE "
        "AND B.IND_ACTI <> 'I'";

    // The whole statement with QryNmContr's columns.
    static std::string Text() { return Select(kColumns); }

    // The same join with other columns.
    static std::string Select(std::string_view columns)
    {
        std::string text = "SELECT ";
        text.append(columns).append(" ").append(kJoin);
        return text;
    }
};

}  // namespace data
