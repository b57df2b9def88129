/*
 * Builds the fixed list of providers and looks entries up in it. Two small builders make the rows:
 * one for providers that run the client's text, and one that starts from the first and adds a
 * statement and its parameter names. buildProviders strings the rows together, Providers keeps the
 * result, and FindProvider searches it. Rows with an update table take their key from the schema
 * while the list is built.
 */
#include "server/providers/ProviderTable.h"

#include "server/db/Schema.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

namespace server {

namespace {

// kind keeps its default, ClientStatement. Without an update table both updateTable and keyColumns
// stay empty, which marks a provider that refuses deltas.
ProviderDef clientStatement(std::string name, std::string updateTable = {})
{
    ProviderDef p;
    p.name = std::move(name);
    p.updateTable = std::move(updateTable);
    // Reads p.updateTable because the argument has just been moved from. Taking the key from the
    // schema means a row such as DtsPGnNotas needs to name only GN_NOTAS.
    if (!p.updateTable.empty())
        p.keyColumns = FindTable(p.updateTable).primaryKey;
    return p;
}

// The names in parameters must match the placeholders in sql and follow the order in which the
// client sends the values. SESION_EMPR stays out of that list, since the session fills it.
ProviderDef serverStatement(std::string name, std::string sql, std::vector<std::string> parameters,
                            std::string updateTable = {})
{
    ProviderDef p = clientStatement(std::move(name), std::move(updateTable));
    p.kind = ProviderKind::ServerStatement;
    p.sql = std::move(sql);
    p.parameters = std::move(parameters);
    return p;
}

// The company's row when the concept is one of its statutory concepts.
std::string parcoStatement()
{
    // The column list is joined into the text because a placeholder can stand only for a value,
    // never for a column name; the concept itself stays a parameter. A concept that equals none of
    // the columns gives no row, not an error.
    return "SELECT * FROM NM_PARCO WHERE COD_EMPR = :SESION_EMPR AND :PCODCONC IN (" + StatutoryConceptColumns() +
           ")";
}

std::vector<ProviderDef> buildProviders()
{
    std::vector<ProviderDef> t;
    // Calculation data module.
    t.push_back(clientStatement("DtsPNmContr"));
    t.push_back(clientStatement("DtsPGnDivip"));
    t.push_back(serverStatement("DtsPNmEparc",
                                "SELECT COD_EMPR, COD_BASE, COD_DELI, VAL_DDLY, VAL_LIBR, PRO_NEPR, POR_ENPR, "
                                "TIP_PRIM, VAL_PRIM FROM NM_EPARC WHERE COD_EMPR = :P_COD_EMPR",
                                {"P_COD_EMPR"}));
    t.push_back(clientStatement("DtsPGnEmpre"));
    t.push_back(serverStatement("DtsPNmContrRpt",
                                "SELECT FEC_INGR, FEC_VENC, FEC_DEJA, NRO_CONT, COD_EMPL, IND_ACTI FROM NM_CONTR "
                                "WHERE COD_EMPR = :PCODEMPR AND COD_EMPL = :PCODEMPL ORDER BY FEC_INGR, NRO_CONT",
                                {"PCODEMPR", "PCODEMPL"}));
    // Same columns as DtsPNmContrRpt, but for the whole company; sorting by COD_EMPL first keeps
    // the contracts of one COD_EMPL together.
    t.push_back(serverStatement("DtsPNmAntigu",
                                "SELECT FEC_INGR, FEC_VENC, FEC_DEJA, NRO_CONT, COD_EMPL, IND_ACTI FROM NM_CONTR "
                                "WHERE COD_EMPR = :PCODEMPR ORDER BY COD_EMPL, FEC_INGR, NRO_CONT",
                                {"PCODEMPR"}));
    t.push_back(clientStatement("DtsPCountNmProto"));
    // The client's text carries engine variants; the concept list is the same.
    t.push_back(serverStatement("DtsPDetProto",
                                "SELECT A.COD_EMPR, A.COD_PROT, A.COD_CONC, A.INC_VARI, A.PRI_PROT, A.TIP_PROM, "
                                "A.UNI_VARI, A.RAN_VARI, A.POR_PROM, B.AFE_ENDE, B.TIP_CONC, B.NOM_CONC "
                                "FROM NM_PROTO A, NM_CONCE B WHERE A.COD_EMPR = :COD_EMPR AND A.COD_PROT = :COD_PROT "
                                "AND A.COD_EMPR = B.COD_EMPR AND A.COD_CONC = B.COD_CONC "
                                "ORDER BY B.TIP_CONC DESC, A.COD_CONC",
                                {"COD_EMPR", "COD_PROT"}));
    t.push_back(clientStatement("DtsPGprot"));
    t.push_back(clientStatement("DtsPGnDigif"));
    t.push_back(serverStatement("DtsPNmParco", parcoStatement(), {"PCODCONC"}));
    t.push_back(clientStatement("DtsPTemporal"));
    // A capacity certificate by its number, to print or verify it.
    t.push_back(serverStatement("DtsPNmCerti", "SELECT * FROM NM_CERTI WHERE COD_EMPR = :SESION_EMPR AND NUM_CERT = :NUM_CERT",
                                {"NUM_CERT"}));
    // Base form.
    t.push_back(clientStatement("DtsGnEmpre"));
    // Process log and process state. Parameters left unset (Null) match no row.
    t.push_back(serverStatement("DtsPGnDloge",
                                "SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
                                "FEC_PROC, RMT_ERRO, RMT_THRD, TXT_ERRO FROM GN_DLOGE "
                                "WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_LOGP = :PIN_RMT_LOGP "
                                "AND (UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG)) "
                                "OR COALESCE(:PST_COD_PROG, '') = '') ORDER BY RMT_THRD, RMT_ERRO",
                                {"PSM_COD_EMPR", "PIN_RMT_LOGP", "PST_COD_PROG"}, "GN_DLOGE"));
    t.push_back(serverStatement("DtsPGnDlogf",
                                "SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
                                "FEC_PROC, RMT_FLAG, TXT_FLAG FROM GN_DLOGF "
                                "WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_LOGP = :PIN_RMT_LOGP ORDER BY RMT_FLAG",
                                {"PSM_COD_EMPR", "PIN_RMT_LOGP"}, "GN_DLOGF"));
    // PST_COD_PROG and PST_COD_USUA are optional filters, each used twice in the text but listed
    // once. A value of 'abc ' matches a stored 'ABC', as case and trailing blanks are dropped;
    // with Null or '' the COALESCE test is true and the filter lets every row through. No update
    // table is given, so deltas are refused.
    t.push_back(serverStatement("DtsPGnRgpro",
                                "SELECT RMT_IPRO, COD_EMPR, COD_EMPL, NOM_EMPL, NRO_REGI, COD_USUA, COD_PROG, "
                                "RES_RGPR, DES_RGPR, FEC_RGPR, NUM_RGPR FROM GN_RGPRO "
                                "WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_IPRO = :PIN_RMT_IPRO "
                                "AND (UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG)) "
                                "OR COALESCE(:PST_COD_PROG, '') = '') "
                                "AND (UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)) "
                                "OR COALESCE(:PST_COD_USUA, '') = '') ORDER BY FEC_RGPR DESC, NRO_REGI DESC",
                                {"PSM_COD_EMPR", "PIN_RMT_IPRO", "PST_COD_PROG", "PST_COD_USUA"}));
    // Notes.
    t.push_back(clientStatement("DtsPGnNotas", "GN_NOTAS"));
    t.push_back(clientStatement("DtsPExiste"));
    t.push_back(clientStatement("DtsPGnUsuar"));
    t.push_back(clientStatement("DtsPGnConot", "GN_CONOT"));
    t.push_back(clientStatement("DtsPGnNfile", "GN_NFILE"));
    return t;
}

}  // namespace

std::span<const ProviderDef> Providers()
{
    // Built on the first call; concurrent first callers wait for that one build. Nothing changes
    // the vector afterwards, so the span and the references FindProvider returns stay valid until
    // static destruction.
    static const std::vector<ProviderDef> providers = buildProviders();
    return providers;
}

const ProviderDef& FindProvider(std::string_view name)
{
    // The first match wins, so two names that differ only in case would leave the later row out of
    // reach.
    for (const ProviderDef& p : Providers())
        if (plat::SameText(p.name, name))
            return p;
    throw plat::Exception("Proveedor desconocido: " + std::string(name));
}

}  // namespace server
