/*
 * Computes indebtedness figures for a population of contracts and keeps the datasets that the grid
 * and the report templates read. The constructor lays out the queries and results and hooks the
 * events. After that a connection and a company must be set. GenerarDatosReporte then walks
 * QryNmContr: for each contract CalcNivEndeud gathers the input and runs the calculation, its
 * detail rows go to cdsDetProto and its result row to cdsQolbe. Scrolling the population positions
 * the result, which in turn filters the detail. The g-prefixed members are the state shared
 * between session, calculation and templates.
 */
#include "calc/TDtmNmQolba.h"

#include "calc/IReporteFRX.h"

#include "calc/AgregarNivEndeud.h"
#include "calc/NmQolbaLayouts.h"
#include "data/PopulationStatement.h"
#include "data/SDCOMConnection.h"
#include "lib/TDtmGnLibre.h"
#include "platform/DataPacket.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/FormatSettings.h"
#include "platform/NumberFormat.h"
#include "platform/StrUtils.h"

#include <array>
#include <cmath>
#include <exception>
#include <memory>
#include <string_view>
#include <utility>

using plat::Variant;

namespace {

// The form's own statement, kept for every engine but the two below.
constexpr std::string_view kDetProto =
    "SELECT A.COD_EMPR, A.COD_PROT, A.COD_CONC, A.INC_VARI, A.PRI_PROT, A.TIP_PROM,\n"
    "       A.UNI_VARI, A.RAN_VARI, A.POR_PROM, B.AFE_ENDE, B.TIP_CONC, B.NOM_CONC\n"
    "FROM NM_PROTO A, NM_CONCE B\n"
    "WHERE A.COD_EMPR = :COD_EMPR AND A.COD_PROT = :COD_PROT\n"
    "  AND A.COD_EMPR = B.COD_EMPR AND A.COD_CONC = B.COD_CONC\n"
    "ORDER BY B.TIP_CONC DESC, A.COD_CONC\n";

// The same concept list with the NM_TPROT columns added, kept as separate lines because one engine
// is sent them as they stand and the other gets them trimmed and joined.
constexpr std::array<std::string_view, 10> kDetProtoOra = {
    " SELECT A.COD_EMPR ,A.COD_PROT ,A.COD_CONC ,A.INC_VARI ,A.PRI_PROT ,A.TIP_PROM, ",
    "        A.UNI_VARI ,A.RAN_VARI ,A.POR_PROM ,B.AFE_ENDE, B.TIP_CONC, B.NOM_CONC, T.* ",
    " FROM NM_PROTO A, NM_CONCE B, NM_TPROT T ",
    " WHERE A.COD_EMPR = :COD_EMPR ",
    "   AND A.COD_EMPR = B.COD_EMPR ",
    "   AND A.COD_CONC = B.COD_CONC ",
    "   AND A.COD_EMPR = T.COD_EMPR ",
    "   AND A.COD_PROT = T.COD_PROT ",
    "   AND A.COD_PROT = :COD_PROT ",
    "   ORDER BY B.TIP_CONC DESC, A.COD_CONC ",
};

// A flag row applies when its country matches or is 0, and when its EMP_VARI is 0 or equals the
// COD_DIFL of the company asked about. Zero therefore acts as the wildcard for both.
constexpr std::string_view kDigif =
    "SELECT VAL_VARI, TIP_DATO FROM GN_DIGIF WHERE (COD_VARI = :PCODVARI) AND (PAI_VARI = :PCODPAIS OR PAI_VARI = 0) "
    "AND (EXISTS (SELECT DISTINCT 1 FROM GN_EMPRE WHERE COD_EMPR = :PCODEMPR AND EMP_VARI = COD_DIFL) OR (EMP_VARI = 0))";

// The second section formats negatives, which come out in parentheses instead of with a minus
// sign.
constexpr const char* kSeniorityMask = "##0.00;(##0.00)";
constexpr long double kDaysPerYear = 365.25L;

struct Regime {
    std::string_view Code;
    std::string_view Text;
};
constexpr std::array<Regime, 6> kRegimes = {{
    {"T", "Tradicional"},
    {"C", "Consignado"},
    {"A", "Tradicional Mensual"},
    {"N", "No Aplica"},
    {"O", "Consignación Mensual"},
    {"L", "Ley 33"},
}};

// One row of the table that defineQueries walks. Statement is only a view and Qry a reference, so
// the text and the dataset must both outlive the loop that uses them.
struct QueryDef {
    data::SClientDataSet& Qry;
    const char* Provider;
    std::string_view Statement;  // empty: the provider's own
    void (*Fields)(plat::TClientDataSet&);
    std::vector<std::pair<plat::TFieldType, const char*>> Params;
};

char firstUpper(const std::string& text)
{
    // Trimming comes first so that leading blanks do not count as the letter. A null or blank
    // indicator reads as 'N', which contractDays treats as not active.
    const std::string t = plat::UpperCase(plat::Trim(text));
    return t.empty() ? 'N' : t[0];
}

// What one contract adds to the seniority: an active one up to the period's
// end, a finished one up to its leaving, otherwise up to its expiry.
long double contractDays(const plat::TClientDataSet& contract, plat::TDateTime end)
{
    // Dates subtract as day numbers and the last day is not added: entry on 1 January with an end
    // of 31 January counts 30 days.
    const long double from = contract.FieldByName("FEC_INGR").AsDateTime();
    // The active indicator is tested before the dates, so an active contract runs to the period's
    // end even when it carries a leaving or expiry date.
    if (firstUpper(contract.FieldByName("IND_ACTI").AsString()) == 'A')
        return end - from;
    if (const plat::TField& leaving = contract.FieldByName("FEC_DEJA"); !leaving.IsNull())
        return leaving.AsDateTime() - from;
    if (const plat::TField& expiry = contract.FieldByName("FEC_VENC"); !expiry.IsNull())
        return expiry.AsDateTime() - from;
    // A contract that is not active and has neither date adds nothing to the sum.
    return 0;
}

// Empties, forgets the field definitions and creates anew from the persistent fields.
void recreate(plat::TClientDataSet& ds)
{
    // A dataset that was never created skips this block. For an open one, the rows go first and
    // the definitions are cleared only once it is closed.
    if (ds.Active()) {
        ds.EmptyDataSet();
        ds.Close();
    }
    ds.FieldDefs().Clear();
    ds.CreateDataSet();
}

}  // namespace

// ---- Creation -------------------------------------------------------------------

TDtmNmQolba::TDtmNmQolba(TDtmGnLibre& gnLibre) : FGnLibre(gnLibre)
{
    // The order matters: linkEvents looks up REG_CESA, a field that must already be defined on
    // QryNmContr, and the result datasets are created before any scroll handler could react to
    // them.
    defineQueries();
    createResults();
    linkEvents();
}

void TDtmNmQolba::defineQueries()
{
    using namespace NmQolbaLayouts;
    using plat::ftFloat;
    using plat::ftSmallint;
    using plat::ftString;
    // This text and the population statement are held in named locals because the table below
    // keeps only views of them. A temporary written inside the table would be gone before the loop
    // reads it.
    const std::string gprot =
        "SELECT B.VAL_ENDE, B.TIP_ENDE, B.POR_ENDE, B.COD_PARE FROM NM_GPROT A, NM_PARES B WHERE A.COD_EMPR = "
        "B.COD_EMPR AND A.COD_PARE = B.COD_PARE AND A.COD_EMPR = :CODEMPR AND A.COD_GPRO = :CODGPRO";
    const std::string population = data::PopulationStatement::Text();
    // Entries with an empty statement rely on the text the provider holds. QryNmContrRpt and
    // QryNmAntigu share one field layout, which is what lets contractDays read a row of either.
    const std::vector<QueryDef> queries = {
        {QryNmContr, "DtsPNmContr", population, DefinirQryNmContr, {}},
        {QryGnDivip, "DtsPGnDivip",
         "SELECT NOM_MPIO, COD_PAIS, COD_DPTO, COD_MPIO FROM GN_DIVIP WHERE COD_MPIO <> 0 AND IND_MPIO <> 0",
         DefinirQryGnDivip, {}},
        {QryNmEparc, "DtsPNmEparc", {}, DefinirQryNmEparc, {{ftSmallint, "P_COD_EMPR"}}},
        {QryGnEmpre, "DtsPGnEmpre", "select * from gn_empre where cod_empr =:PCODEMPR", DefinirQryGnEmpre,
         {{ftSmallint, "PCODEMPR"}}},
        {QryNmContrRpt, "DtsPNmContrRpt", {}, DefinirQryNmContrRpt, {{ftSmallint, "PCODEMPR"}, {ftFloat, "PCODEMPL"}}},
        {QryNmAntigu, "DtsPNmAntigu", {}, DefinirQryNmContrRpt, {{ftSmallint, "PCODEMPR"}}},
        {QryCountNmProto, "DtsPCountNmProto",
         "SELECT COUNT(*) AS CONTEO FROM NM_PROTO A WHERE A.COD_EMPR = :P_COD_EMPR AND A.COD_PROT IN (:P_COD_PROT, "
         ":P_COD_PROL)",
         DefinirQryCountNmProto,
         {{ftSmallint, "P_COD_EMPR"}, {ftSmallint, "P_COD_PROT"}, {ftSmallint, "P_COD_PROL"}}},
        {QryGnWebse, "DtsPTemporal", "SELECT WES_URLU FROM GN_WEBSE WHERE COD_EMPR = :COD_EMPR AND TIP_SERV = :TP_SERV",
         DefinirQryGnWebse, {{ftSmallint, "COD_EMPR"}, {ftString, "TP_SERV"}}},
        {qryDetProto, "DtsPDetProto", kDetProto, DefinirQryDetProto, {{ftSmallint, "COD_EMPR"}, {ftSmallint, "COD_PROT"}}},
        {QryGprot, "DtsPGprot", gprot, DefinirQryGprot, {{ftSmallint, "CODEMPR"}, {ftSmallint, "CODGPRO"}}},
        {QryGnDigif, "DtsPGnDigif", kDigif, DefinirQryGnDigif,
         {{ftString, "PCODVARI"}, {ftSmallint, "PCODPAIS"}, {ftSmallint, "PCODEMPR"}}},
        {QryNmParco, "DtsPNmParco", {}, DefinirQryNmParco, {{ftSmallint, "PCODCONC"}}},
    };
    for (const QueryDef& c : queries) {
        c.Qry.SetProviderName(c.Provider);
        c.Qry.AutoApply = false;  // read only: nothing here is ever posted back
        if (!c.Statement.empty())
            c.Qry.SetCommandText(std::string(c.Statement));
        // Callers of ReConsultar pass bare values in the order of these parameters, so reordering
        // a list here means changing those calls as well.
        for (const auto& [type, name] : c.Params)
            c.Qry.Params().CreateParam(type, name);
        c.Fields(c.Qry);
    }
}

void TDtmNmQolba::createResults()
{
    NmQolbaLayouts::DefinirCdsQolbe(cdsQolbe);
    NmQolbaLayouts::DefinirCdsDetProto(cdsDetProto);
    NmQolbaLayouts::DefinirCdsQolbe1(cdsQolbe1);
    NmQolbaLayouts::DefinirCdsDetProto1(cdsDetProto1);
    NmQolbaLayouts::DefinirCdsCalBase(cdsCalBase);
    // These two may be rebuilt from scratch, so they go through recreate; the others are simply
    // created once from the fields defined above.
    recreate(cdsQolbe);
    recreate(cdsDetProto);
    cdsQolbe1.CreateDataSet();
    cdsDetProto1.CreateDataSet();
    cdsCalBase.CreateDataSet();
}

// The handlers capture this, so the module has to stay at one address for as long as its datasets
// live. Deleting the copy operations, which also rules out moves, guarantees that.
void TDtmNmQolba::linkEvents()
{
    QryNmContr.OnCalcFields = [this](plat::TClientDataSet& ds) { calculateFields(ds); };
    QryNmContr.AfterScroll = [this](plat::TClientDataSet&) { locateResult(); };
    // The callback is looked up when the event fires, not when it is linked, so the form may set
    // it after construction.
    QryNmContr.AfterOpen = [this](plat::TClientDataSet& ds) {
        if (OnTituloEmpleados)
            OnTituloEmpleados(plat::Format("Empleados (%d)", {Variant(int32_t{ds.RecordCount()})}));
    };
    // Opening or closing the population drops the key of the seniority cache, so the days are read
    // again for the new population. The map itself may keep old entries, which are not consulted
    // without a matching key.
    QryNmContr.BeforeOpen = [this](plat::TClientDataSet&) { FSenioritiesFor.reset(); };
    QryNmContr.AfterClose = [this](plat::TClientDataSet&) {
        FSenioritiesFor.reset();
        if (OnTituloEmpleados)
            OnTituloEmpleados("Empleados (0)");
    };
    // Only the displayed text changes; the field still holds the one-letter code. A code that
    // TextoRegCesa does not know shows as blank.
    QryNmContr.FieldByName("REG_CESA").OnGetText = [](plat::TField& f, std::string& text, bool) {
        text = TextoRegCesa(f.AsString());
    };
    cdsQolbe.AfterScroll = [this](plat::TClientDataSet&) { filterDetail(); };
}

void TDtmNmQolba::SetConnection(data::SDCOMConnection& connection)
{
    // The pointer is kept for the direct server call in PedirBaseCalculo, while the datasets use
    // their own RemoteServer. A new remote query has to be added to the list below to be
    // reachable.
    FConnection = &connection;
    for (data::SClientDataSet* q : {&QryNmContr, &QryGnDivip, &QryNmEparc, &QryGnEmpre, &QryNmContrRpt, &QryNmAntigu,
                                    &QryCountNmProto, &QryGnWebse, &qryDetProto, &QryGprot, &QryGnDigif, &QryNmParco})
        q->RemoteServer = &connection;
}

void TDtmNmQolba::PrepareForCompany(int16_t company, const std::string& user, const std::string& engine)
{
    // The session values are stored before the queries run. VerDigiFlags takes the country from
    // QryGnEmpre whenever that is open, so a change of company must come through here to refresh
    // it.
    gSmCodEmpr = company;
    gStCodUsua = user;
    gStMotor = engine;
    FGnLibre.ReConsultar(QryGnEmpre, {Variant(company)});
    FGnLibre.ReConsultar(QryNmEparc, {Variant(company)});
    FGnLibre.ReConsultar(QryGnDivip, {});
}

// ---- Prototype, flags and calculation base --------------------------------------

std::vector<std::string> TDtmNmQolba::SentenciaDetProtoOra()
{
    return {kDetProtoOra.begin(), kDetProtoOra.end()};
}

std::string TDtmNmQolba::SentenciaDetProtoMssql()
{
    // Each piece is trimmed and joined with a single space, with none before the first: a piece
    // ending in "A.TIP_PROM, " followed by one starting with blanks gives "A.TIP_PROM,
    // A.UNI_VARI".
    std::string line;
    for (std::string_view l : kDetProtoOra)
        line += (line.empty() ? "" : " ") + plat::Trim(l);
    return line;
}

void TDtmNmQolba::AbrirDetProto()
{
    // Closed before its text and parameters change. An engine other than the two below leaves the
    // text alone, which is kDetProto unless an earlier call replaced it.
    qryDetProto.Close();
    if (gStMotor == "ORA") {
        data::TStringList lines(SentenciaDetProtoOra());
        qryDetProto.SetSQL(lines);
    } else if (gStMotor == "MSSQL") {
        qryDetProto.SetCommandText(SentenciaDetProtoMssql());
    }
    // Without a parameter row for the company the prototype code is 0. QryNmEparc therefore has to
    // be read before this method for the right prototype to be listed.
    const bool hasParameters = QryNmEparc.Active() && !QryNmEparc.IsEmpty();
    qryDetProto.Params().ParamByName("COD_EMPR").SetAsSmallInt(gSmCodEmpr);
    qryDetProto.Params().ParamByName("COD_PROT").SetAsSmallInt(
        static_cast<int16_t>(hasParameters ? QryNmEparc.FieldByName("COD_BASE").AsInteger() : 0));
    qryDetProto.Open();
    readConcepts();
}

void TDtmNmQolba::readConcepts()
{
    // Clearing first keeps a second run from doubling the list. The copy follows the statement's
    // order, TIP_CONC descending and then COD_CONC, and lets CalcNivEndeud work without moving
    // this cursor.
    FConcepts.clear();
    for (qryDetProto.First(); !qryDetProto.Eof(); qryDetProto.Next())
        FConcepts.push_back({static_cast<int16_t>(qryDetProto.FieldByName("COD_CONC").AsInteger()),
                             qryDetProto.FieldByName("NOM_CONC").AsString(),
                             qryDetProto.FieldByName("TIP_CONC").AsString()});
}

Variant TDtmNmQolba::VerDigiFlags(int16_t pSmCodEmpr, const std::string& pStCodVari)
{
    try {
        // The country comes from the company dataset the form keeps; a module
        // used on its own reads it here.
        if (!QryGnEmpre.Active())
            FGnLibre.ReConsultar(QryGnEmpre, {Variant(pSmCodEmpr)});
        // A company with no row gives country 0, which leaves only the flags defined for every
        // country.
        const int16_t country =
            static_cast<int16_t>(QryGnEmpre.IsEmpty() ? 0 : QryGnEmpre.FieldByName("pai_empr").AsInteger());
        QryGnDigif.Close();
        QryGnDigif.Params().ParamByName("PCODVARI").SetAsString(pStCodVari);
        QryGnDigif.Params().ParamByName("PCODPAIS").SetAsSmallInt(country);
        QryGnDigif.Params().ParamByName("PCODEMPR").SetAsSmallInt(pSmCodEmpr);
        QryGnDigif.Open();
        QryGnDigif.First();
        // Only a missing row becomes "0"; a row whose value is blank yields an empty string. The
        // value is copied out before the query closes.
        Variant value(QryGnDigif.IsEmpty() ? std::string("0") : plat::Trim(QryGnDigif.FieldByName("VAL_VARI").AsString()));
        QryGnDigif.Close();
        return value;
    } catch (const std::exception& e) {
        // The query is closed on this path too, and the error is raised again with the flag's code
        // so that the message tells which setting failed.
        QryGnDigif.Close();
        throw plat::Exception("Error leyendo DIGIFLAG " + plat::QuotedStr(pStCodVari) + ": " + e.what());
    }
}

TBaseCalculo TDtmNmQolba::PedirBaseCalculo()
{
    // Checked up front because the call below goes straight through this pointer and not through a
    // dataset.
    if (FConnection == nullptr)
        throw plat::Exception("TDtmNmQolba: no hay conexión con el servidor de aplicaciones");
    const bool hasParameters = QryNmEparc.Active() && !QryNmEparc.IsEmpty();
    auto code = [&](const char* field) {
        return Variant(static_cast<int16_t>(hasParameters ? QryNmEparc.FieldByName(field).AsInteger() : 0));
    };
    // The server reads these by position, so their order is part of the call. The statement is
    // whatever AbrirDetProto last left in qryDetProto, and the contract is the current row of
    // QryNmContr.
    const Variant params = plat::VarArrayOf({
        Variant(qryDetProto.CommandText()),
        Variant(gSmCodEmpr),
        code("COD_BASE"),
        code("COD_DELI"),
        Variant::FromDate(gDtFecInic),
        Variant::FromDate(gDtFecFina),
        Variant(QryNmContr.FieldByName("COD_EMPL").AsFloat()),
        Variant(QryNmContr.FieldByName("NRO_CONT").AsString()),
        Variant(gStTipoReporte),  // our server's extra: the kind of payroll
    });
    // The last two elements are places for the answer: after the call, the second holds the data
    // packet and the third the message.
    std::vector<Variant> args = {params, Variant(std::vector<Variant>{}), Variant("")};
    const int32_t number = FConnection->AppServer().Call("ValidaIngLey", args).AsInteger();

    TBaseCalculo base;
    base.Resultado = number;
    base.Mensaje = args[2].IsEmptyOrNull() ? std::string() : args[2].ToText();
    const bool hasPacket = args[1].IsArray() && !args[1].Elements().empty();
    // Zero means failure. A result of 1 with no packet raises here, while 0 with no packet goes on
    // and returns no rows together with the server's message.
    if (!hasPacket && number != 0)
        throw plat::Exception("ValidaIngLey: el servidor no devolvió la base de cálculo");
    // A failure may come without a packet: its message is what the contract shows.
    if (hasPacket)
        plat::LoadDataPacket(cdsCalBase, args[1].Elements()[0].ToText());
    else
        cdsCalBase.EmptyDataSet();
    // The rows are copied into plain values, so the calculation does not depend on the cursor of
    // cdsCalBase, which ends past the last row.
    for (cdsCalBase.First(); !cdsCalBase.Eof(); cdsCalBase.Next())
        base.Filas.push_back({static_cast<int16_t>(cdsCalBase.FieldByName("COD_CONC").AsInteger()),
                              cdsCalBase.FieldByName("CAN_RETO").AsFloat(), cdsCalBase.FieldByName("VAL_RETO").AsFloat(),
                              cdsCalBase.FieldByName("BAS_RETO").AsFloat()});
    return base;
}

// ---- One contract -----------------------------------------------------------------

void TDtmNmQolba::CalcNivEndeud()
{
    TContratoNivEndeud contract;
    contract.CodEmpl = QryNmContr.FieldByName("COD_EMPL").AsFloat();
    contract.NroCont = QryNmContr.FieldByName("NRO_CONT").AsString();
    contract.RecNo = QryNmContr.RecNo();
    contract.ApeEmpl = QryNmContr.FieldByName("APE_EMPL").AsString();
    contract.NomEmpl = QryNmContr.FieldByName("NOM_EMPL").AsString();
    contract.NomCarg = QryNmContr.FieldByName("NOM_CARG").AsString();
    contract.NomCcos = QryNmContr.FieldByName("NOM_CCOS").AsString();
    // An entry date that is null is not read; the contract keeps its default instead.
    if (!QryNmContr.FieldByName("FEC_INGR").IsNull())
        contract.FecIngr = QryNmContr.FieldByName("FEC_INGR").AsDateTime();

    FGnLibre.ReConsultar(QryGprot, {Variant(gSmCodEmpr), QryNmContr.FieldByName("COD_GPRO").AsVariant()});

    // Starting from a blank input keeps the previous contract's indebtedness parameter from
    // carrying over when this one's group has none.
    FInput = TEntradaNivEndeud{};
    FInput.Contrato = std::move(contract);
    if (!QryGprot.IsEmpty())
        FInput.Parametro = TParametroEndeud{QryGprot.FieldByName("VAL_ENDE").AsFloat(),
                                            QryGprot.FieldByName("TIP_ENDE").AsString(),
                                            QryGprot.FieldByName("POR_ENDE").AsFloat()};
    // Read again for each contract from the open parameter row; with no row the text is empty.
    FInput.ValDdly =
        QryNmEparc.Active() && !QryNmEparc.IsEmpty() ? QryNmEparc.FieldByName("VAL_DDLY").AsString() : std::string();
    FInput.DoDigifPorEnde = gDoDigifPorEnde;
    FInput.DigifIlegible = FDigifUnreadable;
    FInput.Conceptos = FConcepts;
    FInput.FecInic = gDtFecInic;
    FInput.FecFina = gDtFecFina;
    // Handed over as callbacks, so the server is asked when the calculation invokes them and not
    // here. They refer to this module and its current contract, so they are meaningful only while
    // QryNmContr stays on this row.
    FInput.PedirBase = [this] { return PedirBaseCalculo(); };
    // A concept counts as a legal one when QryNmParco returns at least one row for it; every call
    // runs that query again.
    FInput.EsConceptoLey = [this](int16_t conceptCode) {
        FGnLibre.ReConsultar(QryNmParco, {Variant(conceptCode)});
        return !QryNmParco.IsEmpty();
    };

    // The leading :: selects the free function; without it the name would resolve to this method.
    try {
        ::CalcNivEndeud(FInput, FResult, FInfoWindow);
    } catch (...) {
        // The detail rows made before the failure stay, as they would have been posted.
        AgregarDetalleProto(cdsDetProto, FResult);
        throw;
    }
    AgregarDetalleProto(cdsDetProto, FResult);
    // Reached only when the calculation succeeds, so after a failure the templates still see the
    // figures of the last contract that worked.
    gExEgrnley = FResult.Cifras.ExEgrnley;
    gExMaxEnde = FResult.Cifras.ValMaxi;
    gExValDesliText = FResult.ExValDesliText;
    // The summary text is optional. When the calculation gives none, the earlier text stays in
    // place.
    if (FResult.ExValDesliTextResumen)
        gExValDesliTextResumen = *FResult.ExValDesliTextResumen;
}

// ---- The whole population -----------------------------------------------------------

void TDtmNmQolba::GenerarDatosReporte()
{
    // Declared before the guard below, so on leaving the guard first clears FInfoWindow and only
    // then is the window destroyed. The pointer never refers to a freed window.
    const std::unique_ptr<IProcessInfoWindow> window = MakeInfoWindow ? MakeInfoWindow() : nullptr;
    FInfoWindow = window.get();
    // The window goes with this call; CalcNivEndeud called alone reports nowhere.
    struct Release {
        IProcessInfoWindow*& window;
        ~Release() { window = nullptr; }
    } const release{FInfoWindow};
    if (FInfoWindow)
        FInfoWindow->Inicializar(QryNmContr.Active() ? QryNmContr.RecordCount() : 0, true);
    status("Generando datos de reporte.");
    try {
        // Both results are emptied before anything else can fail, so rows of an earlier run do not
        // mix with this one.
        cdsDetProto.EmptyDataSet();
        cdsQolbe.EmptyDataSet();
        // The parameters come before AbrirDetProto, which takes the prototype code from them. The
        // flag is read once here and applies to the whole run.
        FGnLibre.ReConsultar(QryNmEparc, {Variant(gSmCodEmpr)});
        const TPorcentajeDigif digif = LeerPorcentajeDigif(VerDigiFlags(gSmCodEmpr, kBanderaPorEnde).ToText());
        gDoDigifPorEnde = digif.Valor;
        FDigifUnreadable = digif.Ilegible;
        AbrirDetProto();

        // Any filter on the population is removed so that the loop covers all its contracts, not
        // just those the user had narrowed it to.
        QryNmContr.SetFiltered(false);
        QryNmContr.SetFilter("");
        QryNmContr.First();
        status("Calculando Ingresos/Egresos...");
        // A contract that fails is passed and done all the same.
        const auto nextContract = [this] {
            QryNmContr.Next();
            if (FInfoWindow)
                FInfoWindow->ItemActualTerminado();
        };
        // The stop request is checked between contracts, so one already started is completed. With
        // no window the loop runs to the end.
        while (!QryNmContr.Eof() && (!FInfoWindow || FInfoWindow->ContinuarProceso())) {
            if (FInfoWindow)
                FInfoWindow->NombreItemActual(QryNmContr.FieldByName("COD_EMPL").AsString(), QryNmContr.RecNo());
            try {
                CalcNivEndeud();
                appendResult();
            } catch (...) {
                // The cursor and the progress move past the failed contract, but the exception
                // then ends the loop: later contracts are not calculated. The failed one gets no
                // row in cdsQolbe, though its detail rows made so far remain.
                nextContract();
                throw;
            }
            nextContract();
        }
    } catch (const std::exception& error) {
        finishGeneration(error.what());
        throw;
    } catch (...) {
        finishGeneration("");
        throw;
    }
    // Kept outside the try, so an error raised while finishing does not run the closing steps a
    // second time.
    finishGeneration("");
}

void TDtmNmQolba::finishGeneration(const std::string& error)
{
    status("Generación de datos finalizada.");
    if (!FInfoWindow)
        return;
    // The error is handed over before the window is told that the process is over. An exception of
    // unknown type arrives here with empty text and leaves no last error.
    if (!error.empty())
        FInfoWindow->UltimoError(error);
    FInfoWindow->Finalizar();
}

// Uses the input and result that CalcNivEndeud left in the members, so it must follow that call
// for the same contract.
void TDtmNmQolba::appendResult() { AgregarResultadoQolbe(cdsQolbe, FInput, FResult); }

void TDtmNmQolba::status(const std::string& text) const
{
    if (FInfoWindow)
        FInfoWindow->MensajeDelProceso(text);
}

// ---- Population fields ----------------------------------------------------------------

void TDtmNmQolba::calculateFields(plat::TClientDataSet& ds)
{
    ds.FieldByName("DtfNombres")
        .SetAsString(plat::Trim(ds.FieldByName("NOM_EMPL").AsString()) + " " +
                     plat::Trim(ds.FieldByName("APE_EMPL").AsString()));
    // The municipality is found by country, department and town code together. It stays blank when
    // the list is not open or has no match.
    std::string municipality;
    if (QryGnDivip.Active()) {
        const Variant name = QryGnDivip.Lookup(
            "COD_PAIS;COD_DPTO;COD_MPIO",
            plat::VarArrayOf({ds.FieldByName("PAI_RESI").AsVariant(), ds.FieldByName("DTO_RESI").AsVariant(),
                              ds.FieldByName("MPI_RESI").AsVariant()}),
            "NOM_MPIO");
        if (!name.IsEmptyOrNull())
            municipality = name.ToText();
    }
    ds.FieldByName("DtfMpi_Resi").SetAsString(municipality);
    // Seniority needs a query of its own, so the field is left unset while no connection has been
    // given or the row has no employee yet.
    if (QryNmContrRpt.RemoteServer != nullptr && !ds.FieldByName("COD_EMPL").IsNull())
        ds.FieldByName("DtfAntigu").SetAsString(FormatearAntiguedad(AnosAntiguedad(ds.FieldByName("COD_EMPL").AsExtended())));
}

long double TDtmNmQolba::AnosAntiguedad(long double pExCodEmpl)
{
    // The cached days hold for one company and one period end. Changing either makes the key
    // differ and the cache unusable.
    const std::pair<int16_t, plat::TDateTime> key{gSmCodEmpr, gDtFecFina};
    // Despite the name, the result is in days; FormatearAntiguedad turns it into years. With the
    // default threshold, 64 open contracts trigger the single bulk read, while 63 lead to one
    // query per employee.
    if (FSenioritiesFor != key && QryNmContr.Active() && QryNmContr.RecordCount() >= AntiguedadEnLote)
        loadSeniorities();
    if (FSenioritiesFor == key) {
        const auto days = FSeniorities.find(static_cast<int64_t>(pExCodEmpl));
        // An employee with no contracts in the bulk read has 0 days, the same as the query below
        // gives when it returns no rows.
        return days == FSeniorities.end() ? 0 : days->second;
    }
    FGnLibre.ReConsultar(QryNmContrRpt, {Variant(gSmCodEmpr), Variant(static_cast<double>(pExCodEmpl))});
    // Contracts are simply added up: one of 365 days and one of 200 give 565, and periods that
    // overlap count twice.
    long double days = 0;
    for (QryNmContrRpt.First(); !QryNmContrRpt.Eof(); QryNmContrRpt.Next())
        days += contractDays(QryNmContrRpt, gDtFecFina);
    return days;
}

// One statement for every contract of the company, in the per-employee
// statement's order, so each employee's days add up in the same order.
void TDtmNmQolba::loadSeniorities()
{
    FSeniorities.clear();
    FGnLibre.ReConsultar(QryNmAntigu, {Variant(gSmCodEmpr)});
    // The reference is taken once and follows the cursor, so each pass reads the employee of the
    // current row. A first contract starts from 0, since the map creates the missing entry.
    const plat::TField& employee = QryNmAntigu.FieldByName("COD_EMPL");
    for (QryNmAntigu.First(); !QryNmAntigu.Eof(); QryNmAntigu.Next())
        FSeniorities[static_cast<int64_t>(employee.AsExtended())] += contractDays(QryNmAntigu, gDtFecFina);
    QryNmAntigu.Close();
    // Set last, so a read that fails midway is not recorded as valid for this company and period.
    FSenioritiesFor = {gSmCodEmpr, gDtFecFina};
}

std::string TDtmNmQolba::FormatearAntiguedad(long double pExDias)
{
    // 1000 days divided by 365.25 is 2.7379 and shows as "2.74"; -100 days shows as "(0.27)".
    return plat::FormatFloat(kSeniorityMask, pExDias / kDaysPerYear);
}

std::string TDtmNmQolba::TextoRegCesa(const std::string& pStCodigo)
{
    // The match is exact, including case and blanks: "T" gives "Tradicional", while "t" or "T "
    // gives an empty text.
    for (const Regime& r : kRegimes)
        if (r.Code == pStCodigo)
            return std::string(r.Text);
    return {};
}

// ---- Coupling of population, result and detail ------------------------------------------

void TDtmNmQolba::locateResult()
{
    // The result may be closed and the population empty when this scroll event fires, and then
    // there is nothing to match. The contract number is part of the key because an employee can
    // have several contracts.
    if (!cdsQolbe.Active() || QryNmContr.IsEmpty())
        return;
    cdsQolbe.Locate("COD_EMPL;NRO_CONT", plat::VarArrayOf({QryNmContr.FieldByName("COD_EMPL").AsVariant(),
                                                           QryNmContr.FieldByName("NRO_CONT").AsVariant()}));
}

void TDtmNmQolba::filterDetail()
{
    const plat::TField& employee = cdsQolbe.FieldByName("COD_EMPL");
    const plat::TField& contract = cdsQolbe.FieldByName("NRO_CONT");
    // The employee code is compared as a number and the contract as quoted text, for example
    // ((COD_EMPL = 1024) AND (NRO_CONT = '7')). A blank key leaves the previous filter in place.
    if (!plat::Trim(employee.AsString()).empty() && !plat::Trim(contract.AsString()).empty())
        cdsDetProto.SetFilter(plat::Format("((COD_EMPL = %s) AND (NRO_CONT = %s))",
                                           {Variant(employee.AsString()), Variant(plat::QuotedStr(contract.AsString()))}));
    // Filtering is switched on only once there is an expression to apply.
    if (!plat::Trim(cdsDetProto.Filter()).empty())
        cdsDetProto.SetFiltered(true);
}

// ---- Template variables --------------------------------------------------------------------

void TDtmNmQolba::frxRptDetalladoGetValue(const std::string& pStNombre, Variant& pVaValor) const
{
    getValue(false, pStNombre, pVaValor);
}

void TDtmNmQolba::frxRptResumidoGetValue(const std::string& pStNombre, Variant& pVaValor) const
{
    getValue(true, pStNombre, pVaValor);
}

void TDtmNmQolba::getValue(bool summary, const std::string& pStNombre, Variant& pVaValor) const
{
    // The values sit behind functions, so only the one asked for is evaluated, at the time of
    // asking. Both templates use the name gExValDesliText, and the summary flag decides which of
    // the two texts they get.
    const std::vector<std::pair<std::string_view, std::function<Variant()>>> variables = {
        {"gStDateFormat", [] { return Variant(plat::CurrentFormatSettings().shortDateFormat); }},
        {"gSmCodEmpr", [this] { return Variant(gSmCodEmpr); }},
        {"gStCodUsua", [this] { return Variant(gStCodUsua); }},
        {"gStNomProg", [] { return Variant("VNmQolba"); }},
        {"gExValor", [this] { return Variant(gExValor); }},
        {"gExValorTxt", [this] { return Variant(gExValorTxt); }},
        {"gExValDesli", [this] { return Variant(gExValDesli); }},
        {"gExValDesliText", [this, summary] { return Variant(summary ? gExValDesliTextResumen : gExValDesliText); }},
        {"gExMaxEnde", [this] { return Variant(gExMaxEnde); }},
        {"gBlCheck", [this] { return Variant(gBlCheck); }},
        {"gDoDigifPorEnde", [this] { return Variant(gDoDigifPorEnde); }},
        {"gDtFecInic", [this] { return Variant::FromDate(gDtFecInic); }},
        {"gDtFecFina", [this] { return Variant::FromDate(gDtFecFina); }},
        {"gExEgrnley", [this] { return Variant(gExEgrnley); }},
    };
    // Only the detailed template knows this name. For the summary it falls through to the table,
    // matches nothing and leaves pVaValor as it was.
    if (!summary && pStNombre == "gStDesley") {
        pVaValor = Variant(gStDesley);
        return;
    }
    for (const auto& [name, value] : variables)
        if (name == pStNombre) {
            pVaValor = value();
            return;
        }
}

void TDtmNmQolba::ReportFRX(const std::string& pStPlantilla, char16_t pChAccion, bool pBoDiseno)
{
    // The report engine is set by the caller and not owned here, so its absence is reported with
    // the template's name before anything is shown.
    if (Reporte == nullptr)
        throw plat::Exception("No hay un motor de reportes para mostrar " + pStPlantilla);
    Reporte->Reportar(*this, pStPlantilla, pChAccion, pBoDiseno);
}
