/*
 * Turns one slice of contract keys into a result packet, a detail packet and a text line. The
 * generic function checks the permission and the arguments and hands a request to GenerarDatos,
 * which works in chunks: it reads the chunk's contracts, leaves out keys without a row, gets the
 * calculation bases of the rest together and computes the contracts one by one into the two
 * datasets. The company's setup is shared by the whole slice. A callback after each chunk with
 * contracts advances the process registration; a database error there is reported in the text line
 * and does not end the run.
 */
#include "server/methods/ReportProcess.h"

#include "server/methods/ProcessRegistration.h"
#include "server/session/ProgramPermission.h"
#include "server/methods/RemoteMethodsArgs.h"
#include "server/db/Schema.h"
#include "server/session/SessionData.h"

#include "calc/AgregarNivEndeud.h"
#include "calc/CalcNivEndeud.h"
#include "calc/NmQolbaLayouts.h"
#include "data/PopulationStatement.h"

#include "data/ThreadSlice.h"

#include "platform/DataPacket.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "platform/StrUtils.h"
#include "platform/TClientDataSet.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <set>

namespace server {

namespace {

using plat::Variant;

// --- What the slice reads once ---

struct SliceContract {
    // One row of the population join, split as the calculation takes it: columns 0 to 6 fill the
    // contract and 7 to 9 the parameter.
    TContratoNivEndeud contract;
    TParametroEndeud parameter;
};

std::string TextOr(const DbStatement& st, int column)
{
    return st.IsNull(column) ? std::string() : st.GetText(column);
}

double NumberOr0(const DbStatement& st, int column) { return st.IsNull(column) ? 0.0 : st.GetDouble(column); }

// The population's join with the columns a slice reads, restricted to the
// keys' employees.
const std::string kPopulation =
    data::PopulationStatement::Select("A.COD_EMPL, A.NOM_EMPL, A.APE_EMPL, B.NRO_CONT, B.FEC_INGR, D.NOM_CCOS, "
                                      "E.NOM_CARG, G.VAL_ENDE, G.TIP_ENDE, G.POR_ENDE") +
    " AND B.COD_EMPR = ? AND B.COD_EMPL IN (";

void ReadContracts(DbConnection& db, int32_t company, const ContractKey* keys, std::size_t count,
                   std::map<ContractKey, SliceContract>& out)
{
    const std::vector<int64_t> employees = DistinctEmployees(keys, count);
    // kPopulation ends inside an open IN list, which the placeholders and the parenthesis
    // complete. The company is the first mark, followed by one mark per distinct employee, so the
    // binds below must keep that order.
    auto st = db.Prepare(kPopulation + Placeholders(employees.size()) + ")", StatementMode::ReadOnly);
    int position = 1;
    st->Bind(position++, Variant(static_cast<int16_t>(company)));
    for (const int64_t employee : employees)
        st->Bind(position++, Variant(employee));
    const ContractKeySet wanted(keys, count);
    for (bool row = st->Execute(); row; row = st->Next()) {
        // The statement filters by employee alone: an employee with contracts 1 and 2 comes back
        // with both rows even when the chunk asks just for contract 2. The full key decides here.
        if (!wanted.Contains(st->GetInt64(0), TextOr(*st, 3)))
            continue;
        SliceContract c;
        // The column numbers follow the select list of kPopulation; a column inserted in the
        // middle of that list shifts the ones after it.
        c.contract.CodEmpl = st->GetDouble(0);
        c.contract.NomEmpl = TextOr(*st, 1);
        c.contract.ApeEmpl = TextOr(*st, 2);
        c.contract.NroCont = TextOr(*st, 3);
        if (!st->IsNull(4))
            c.contract.FecIngr = st->GetDateTime(4);
        c.contract.NomCcos = TextOr(*st, 5);
        c.contract.NomCarg = TextOr(*st, 6);
        c.parameter = {NumberOr0(*st, 7), TextOr(*st, 8), NumberOr0(*st, 9)};
        // Built before the move below, because it copies the contract number out of c.
        ContractKey key{st->GetInt64(0), c.contract.NroCont};
        // emplace keeps the first row of a key, so a key that the join returned twice would still
        // count as one contract.
        out.emplace(std::move(key), std::move(c));
    }
}

// What depends on the company and not on the contract. One object serves the whole slice and is
// not changed after ReadCompanySetup fills it.
struct CompanySetup {
    int32_t basePrototype = 0;
    std::string valDdly;
    TPorcentajeDigif percentageOverride;
    std::vector<TConceptoProto> concepts;
    std::set<int16_t> statutory;
};

// A company without its row reads as the data module's empty dataset does:
// base prototype 0 (no concepts, so no income) and no indicators.
void ReadReportParameters(DbConnection& db, int32_t company, CompanySetup& setup)
{
    auto st = db.Prepare("SELECT COD_BASE, VAL_DDLY FROM NM_EPARC WHERE COD_EMPR = ?", StatementMode::ReadOnly);
    st->Bind(1, Variant(static_cast<int16_t>(company)));
    if (!st->Execute())
        return;
    // A NULL COD_BASE gives the same base prototype, 0, as a company without its row.
    setup.basePrototype = st->IsNull(0) ? 0 : static_cast<int32_t>(st->GetInt64(0));
    setup.valDdly = TextOr(*st, 1);
}

constexpr std::size_t kFlagValueChars = 20;  // GN_DIGIF.VAL_VARI's width

// The percentage flag as the data module reads it: the first row's value, as
// wide as its VAL_VARI field, "0" when there is none.
TPorcentajeDigif PercentageOverride(DbConnection& db, int32_t company)
{
    // A row with PAI_VARI 0 passes the country test for any company, and one with EMP_VARI 0
    // passes the second test. The company code fills two marks, one in each subquery on GN_EMPRE.
    auto st = db.Prepare("SELECT VAL_VARI, TIP_DATO FROM GN_DIGIF WHERE (COD_VARI = ?) "
                         "AND (PAI_VARI = (SELECT PAI_EMPR FROM GN_EMPRE WHERE COD_EMPR = ?) OR PAI_VARI = 0) "
                         "AND (EXISTS (SELECT DISTINCT 1 FROM GN_EMPRE WHERE COD_EMPR = ? AND EMP_VARI = COD_DIFL) "
                         "OR (EMP_VARI = 0))",
                         StatementMode::ReadOnly);
    const Variant code(static_cast<int16_t>(company));
    st->Bind(1, Variant(kBanderaPorEnde));
    st->Bind(2, code);
    st->Bind(3, code);
    // "0" stands only for the missing row: a row whose VAL_VARI is NULL passes an empty text to
    // the reader.
    return LeerPorcentajeDigif(st->Execute() ? plat::Utf8Left(TextOr(*st, 0), kFlagValueChars) : "0");
}

std::vector<TConceptoProto> PrototypeConcepts(DbConnection& db, int32_t company, int32_t prototype)
{
    auto st = db.Prepare("SELECT A.COD_CONC, B.NOM_CONC, B.TIP_CONC FROM NM_PROTO A, NM_CONCE B "
                         "WHERE A.COD_EMPR = ? AND A.COD_PROT = ? AND A.COD_EMPR = B.COD_EMPR "
                         "AND A.COD_CONC = B.COD_CONC ORDER BY B.TIP_CONC DESC, A.COD_CONC",
                         StatementMode::ReadOnly);
    st->Bind(1, Variant(static_cast<int16_t>(company)));
    st->Bind(2, Variant(static_cast<int16_t>(prototype)));
    // Keeps the statement's order, TIP_CONC descending and then the code, and reaches the
    // calculation in that order.
    std::vector<TConceptoProto> concepts;
    for (bool row = st->Execute(); row; row = st->Next())
        concepts.push_back({static_cast<int16_t>(st->GetInt64(0)), TextOr(*st, 1), TextOr(*st, 2)});
    return concepts;
}

// Every code that a concept column of the company's NM_PARCO rows names.
std::set<int16_t> StatutoryConcepts(DbConnection& db, int32_t company)
{
    auto st = db.Prepare("SELECT " + StatutoryConceptColumns() + " FROM NM_PARCO WHERE COD_EMPR = ?",
                         StatementMode::ReadOnly);
    st->Bind(1, Variant(static_cast<int16_t>(company)));
    // A set, because the same code may appear in several columns or rows and the calculation only
    // asks whether it is there. NULL columns are skipped.
    std::set<int16_t> codes;
    for (bool row = st->Execute(); row; row = st->Next())
        for (int i = 0; i < st->ColumnCount(); ++i)
            if (!st->IsNull(i))
                codes.insert(static_cast<int16_t>(st->GetInt64(i)));
    return codes;
}

CompanySetup ReadCompanySetup(DbConnection& db, int32_t company)
{
    CompanySetup setup;
    // Has to run before PrototypeConcepts, which needs the base prototype read here.
    ReadReportParameters(db, company, setup);
    setup.percentageOverride = PercentageOverride(db, company);
    setup.concepts = PrototypeConcepts(db, company, setup.basePrototype);
    setup.statutory = StatutoryConcepts(db, company);
    return setup;
}

TBaseCalculo AsCalculationBase(const std::vector<CalculationBaseRow>& rows)
{
    // The calculation takes doubles, so the three amounts are converted here; the rows keep their
    // order.
    TBaseCalculo base;
    for (const CalculationBaseRow& r : rows)
        base.Filas.push_back({r.code, static_cast<double>(r.quantity), static_cast<double>(r.value),
                              static_cast<double>(r.base)});
    return base;
}

// One contract's result and detail rows.
void ComputeContract(const SliceContract& slice, const CompanySetup& setup, const ReportSliceRequest& request,
                     const std::vector<CalculationBaseRow>& base, plat::TClientDataSet& cdsQolbe,
                     plat::TClientDataSet& cdsDetProto)
{
    TEntradaNivEndeud entrada;
    entrada.Contrato = slice.contract;
    entrada.Parametro = slice.parameter;
    entrada.ValDdly = setup.valDdly;
    entrada.DoDigifPorEnde = setup.percentageOverride.Valor;
    entrada.DigifIlegible = setup.percentageOverride.Ilegible;
    entrada.Conceptos = setup.concepts;
    entrada.FecInic = request.start;
    entrada.FecFina = request.end;
    // Both callbacks hold references, to base here and to setup below. That works because entrada
    // is local and ends before either of them; a copy of it must not outlive this call.
    entrada.PedirBase = [&base] { return AsCalculationBase(base); };
    entrada.EsConceptoLey = [&setup](int16_t code) { return setup.statutory.count(code) > 0; };
    TResultadoNivEndeud resultado;
    CalcNivEndeud(entrada, resultado);
    AgregarFilasNivEndeud(cdsQolbe, cdsDetProto, entrada, resultado);
}

// --- The generic function ---

std::string ElapsedText(std::chrono::steady_clock::duration elapsed)
{
    // Whole seconds and a three-digit remainder: 12045 ms gives "12.045 s", and 70 ms gives "0.070
    // s".
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld s", ms / 1000, ms % 1000);
    return text;
}

const char* const kMethod = "ExecUThProcFunc";

// The client's process number: the session that started the run (data-in's
// first element, also the thread's session argument); 0 when neither is one.
int32_t ProcessNumber(const std::vector<Variant>& in, const std::vector<Variant>& dataIn)
{
    for (const Variant& v : {ElementOr(dataIn, 0), ElementOr(in, 1)}) {
        int32_t number = 0;
        try {
            // A value that is empty, null, unreadable or not above 0 counts as absent and gives
            // the next candidate its turn: with 0 in data-in and 52 as the session argument, the
            // answer is 52.
            number = v.IsEmpty() || v.IsNull() ? 0 : IntegerOf(v, kMethod, "el número del proceso");
        } catch (const plat::Exception&) {
            number = 0;
        }
        if (number > 0)
            return number;
    }
    return 0;
}

void ExecUThProcFunc(ServerContext& context, RpcCallContext& call, const std::vector<Variant>& in,
                     std::vector<Variant>& results)
{
    const auto started = std::chrono::steady_clock::now();
    const SessionData& session = CurrentSession(call);
    RequireProgramPermission(context.Db(), session);
    // in: data-in, session, thread index, function name, base statement, thread filter
    if (in.size() < 4)
        throw plat::EConvertError("Argumento inválido para ExecUThProcFunc: se esperaban los datos de entrada, la "
                                  "sesión, el hilo y el nombre de la función");
    const std::vector<Variant>& dataIn = ArrayArg(in, 0, kMethod);
    const std::string function = TextOf(ElementOr(in, 3), kMethod, "el nombre de la función");
    if (function != "GenerarDatos")
        throw plat::Exception("Función de proceso desconocida: " + function);
    if (dataIn.size() < 7)
        throw plat::EConvertError("Argumento inválido para ExecUThProcFunc: se esperaban 7 datos de entrada");
    // Serves only the text line at the end; an empty index shows as thread 0.
    const int32_t thread = ElementOr(in, 2).IsEmpty() ? 0 : IntegerOf(in[2], kMethod, "el índice del hilo");

    ReportSliceRequest request;
    // Taken from the session, so the arguments have no say in which company's rows are read.
    request.company = session.company;
    request.start = DateOf(dataIn[3], kMethod, "la fecha inicial");
    request.end = DateOf(dataIn[4], kMethod, "la fecha final");
    request.reportType = Indicator(TextOf(dataIn[6], kMethod, "el tipo de reporte"));
    if (request.reportType != 'N' && request.reportType != 'P')
        throw plat::EConvertError("Argumento inválido para ExecUThProcFunc: el tipo de reporte debe ser N o P");
    // The thread's filter travels both as its own argument and in data-in.
    const Variant& filter = ElementOr(in, 5).IsEmpty() || ElementOr(in, 5).IsNull() ? dataIn[2] : in[5];
    request.contracts = data::ThreadSlice::Decode(
        filter.IsEmpty() || filter.IsNull() ? std::string() : TextOf(filter, kMethod, "el filtro"));

    plat::TClientDataSet qolbe, detail;
    // The datasets must be laid out and created before GenerarDatos, which appends to open ones.
    NmQolbaLayouts::DefinirCdsQolbe(qolbe);
    NmQolbaLayouts::DefinirCdsDetProto(detail);
    qolbe.CreateDataSet();
    detail.CreateDataSet();
    DbConnection& db = context.Db();
    const ServerSettings& settings = context.Settings();
    ProcessRegistration registration(db, {session.company, ProcessNumber(in, dataIn), session.userCode,
                                          session.program});
    std::string registrationError;
    // Once a registration has failed, later chunks return at once: the write is not tried again
    // and the settings' hook is not called for them. The chunk that failed still calls the hook.
    // Only database errors are absorbed; another exception ends the run.
    const auto advance = [&](int32_t contracts, const TContratoNivEndeud& last) {
        if (!registrationError.empty())
            return;
        // The progress row only shows the run: its failure must not cost the slice its rows.
        try {
            registration.Advance(contracts, static_cast<int64_t>(last.CodEmpl),
                                 plat::Trim(last.NomEmpl + " " + last.ApeEmpl));
        } catch (const plat::EDatabaseError& e) {
            registrationError = e.what();
        }
        if (settings.afterReportProgress)
            settings.afterReportProgress();
    };
    // The lower limit applies before the cast. A step of -5 becomes 1 here; cast directly, it
    // would be a huge unsigned number that GenerarDatos cuts down to its largest chunk.
    GenerarDatos(db, request, qolbe, detail, advance,
                 static_cast<std::size_t>(std::max(1, settings.reportProgressStep)));

    results.push_back(Variant(plat::SaveDataPacket(qolbe)));
    results.push_back(Variant(plat::SaveDataPacket(detail)));
    const std::string unregistered =
        registrationError.empty() ? "" : " (sin registro del avance: " + registrationError + ")";
    // For example "Hilo 2: 150 contratos, 900 conceptos en 1.250 s", followed by the registration
    // error in parentheses if there was one. The counts are the rows of the two datasets.
    results.push_back(Variant("Hilo " + std::to_string(thread) + ": " + std::to_string(qolbe.RecordCount()) +
                              " contratos, " + std::to_string(detail.RecordCount()) + " conceptos en " +
                              ElapsedText(std::chrono::steady_clock::now() - started) + unregistered));
}

}  // namespace

void GenerarDatos(DbConnection& db, const ReportSliceRequest& request, plat::TClientDataSet& cdsQolbe,
                  plat::TClientDataSet& cdsDetProto, const SliceProgress& progress, std::size_t chunk)
{
    // At least 1, since a chunk of 0 would never move the loop forward; at most the number of keys
    // that one statement takes.
    chunk = std::clamp<std::size_t>(chunk, 1, kContractKeysPerStatement);
    std::optional<CompanySetup> setup;  // read with the first chunk that has contracts
    int recNo = 0;
    const std::vector<ContractKey>& keys = request.contracts;
    for (std::size_t from = 0; from < keys.size(); from += chunk) {
        // The last chunk may be shorter: 10 keys in chunks of 4 run as 4, 4 and 2.
        const std::size_t count = std::min(chunk, keys.size() - from);
        std::map<ContractKey, SliceContract> population;
        ReadContracts(db, request.company, keys.data() + from, count, population);
        // Filled by walking the request's keys and not the map, which is sorted by key, because
        // the rows must come out in the slice's order.
        std::vector<ContractKey> present;
        for (std::size_t i = from; i < from + count; ++i)
            if (population.count(keys[i]))
                present.push_back(keys[i]);
        if (present.empty())
            continue;
        if (!setup)
            setup = ReadCompanySetup(db, request.company);
        // One call covers the whole chunk, so the payments are not looked up contract by contract
        // from here.
        const auto bases = ComputeCalculationBases(
            db, {request.company, setup->basePrototype, request.start, request.end, request.reportType}, present);
        for (const ContractKey& key : present) {
            SliceContract& slice = population.at(key);
            // The number runs on across chunks, and a key outside the population uses none: for
            // keys A, B and C with B missing, A gets 1 and C gets 2.
            slice.contract.RecNo = ++recNo;
            // bases.at throws when a key has no entry, so ComputeCalculationBases must answer one
            // for each key in present, also for a contract without payments.
            ComputeContract(slice, *setup, request, bases.at(key), cdsQolbe, cdsDetProto);
        }
        // Reports the contracts computed, not the keys tried: a chunk of 4 keys with one missing
        // reports 3. A chunk without contracts has already been skipped above.
        if (progress)
            progress(static_cast<int32_t>(present.size()), population.at(present.back()).contract);
    }
}

void AddReportProcess(GenericFunctions& functions, ServerContext& context)
{
    // Holds the context by reference, so the context must outlive the registered function.
    functions.Add("ExecUThProcFunc", [&context](RpcCallContext& call, const std::vector<Variant>& in,
                                                std::vector<Variant>& results) {
        ExecUThProcFunc(context, call, in, results);
    });
}

}  // namespace server
