// The report process on a small seeded company: the rows of slices against
// the same contracts computed one by one through ComputeCalculationBase and
// CalcNivEndeud.

#include "test_LoginFixture.h"

#include "server/methods/ReportProcess.h"
#include "server/methods/ValidaIngLey.h"

#include "calc/AgregarNivEndeud.h"
#include "calc/CalcNivEndeud.h"
#include "calc/NmQolbaLayouts.h"

#include "data/ThreadSlice.h"

#include "platform/DataPacket.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "platform/TClientDataSet.h"
#include "platform/TField.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>

namespace servertest {
namespace {

using plat::EncodeDate;
using plat::Variant;
using server::ContractKey;

// --- The rows of a slice ---

const plat::TDateTime kStart = EncodeDate(2026, 5, 1);
// Run and Reference both read this end date directly, so the two sides of a comparison share it;
// the start date, in contrast, is a parameter of each.
const plat::TDateTime kEnd = EncodeDate(2026, 6, 30);

// Holds the return value and the first four elements of the answer to one slice call. The result
// starts at -1, which is neither the 0 of a good run nor the 1 of a refusal.
struct ProcessAnswer {
    int32_t result = -1;
    std::string error, qolbe, detail, line;
};

// Sends slices through the RPC channel with Run and computes the same contracts locally with
// Reference, both on the same database, so that ExpectSameRows can compare the two.
class ReportProcessTest : public AppServerTest {
protected:
    void SetUp() override
    {
        AppServerTest::SetUp();
        // A skip raised in the base SetUp ends only that function, so it has to be tested here
        // before the database is used.
        if (IsSkipped())
            return;
        // More contracts than the login fixture, so every parameter type shows up.
        server::SeedOptions options;
        // The tests lean on this size: the slice test wants at least 30 active contracts, and the
        // progress test more than three steps of 7.
        options.contracts = 60;
        options.months = 2;
        options.user = kDemoUser;
        options.passwordHash = server::HashPassword(kDemoPassword);
        server::SeedDatabase(*db, options);
        // The login follows the seeding because the seed writes the user and the password hash it
        // depends on. A failed assertion here also keeps the test body from running.
        ASSERT_EQ(LoginDemo().result, 0);
    }

    // The population of company 1, in key order, with the type of its parameter.
    std::vector<std::pair<ContractKey, std::string>> Population()
    {
        // The inner joins leave out a contract without a group or parameter, and the comparison
        // with 'I' also drops a null IND_ACTI. The order matters: rows are later compared position
        // by position, so slices must be cut from this same sequence.
        auto st = db->Prepare("SELECT B.COD_EMPL, B.NRO_CONT, G.TIP_ENDE FROM NM_CONTR B "
                              "JOIN NM_GPROT F ON F.COD_EMPR = B.COD_EMPR AND F.COD_GPRO = B.COD_GPRO "
                              "JOIN NM_PARES G ON G.COD_EMPR = F.COD_EMPR AND G.COD_PARE = F.COD_PARE "
                              "WHERE B.COD_EMPR = 1 AND B.IND_ACTI <> 'I' ORDER BY B.COD_EMPL, B.NRO_CONT");
        std::vector<std::pair<ContractKey, std::string>> keys;
        // Execute already stands on the first row, or returns false when there is none, so Next is
        // called only after a row was read. A null type is kept as an empty string.
        for (bool row = st->Execute(); row; row = st->Next())
            keys.push_back({{st->GetInt64(0), st->GetText(1)}, st->IsNull(2) ? "" : st->GetText(2)});
        return keys;
    }

    std::vector<ContractKey> Keys()
    {
        std::vector<ContractKey> keys;
        for (const auto& [key, type] : Population())
            keys.push_back(key);
        return keys;
    }

    // Sends one slice as a "Generic" call and unpacks the answer. Without a channel in `on` it
    // uses the fixture's DEMO session; `process` is the number under which progress is recorded,
    // and the plain report tests leave it at 1.
    ProcessAnswer Run(const std::string& filter, int thread = 1, const std::string& kind = "N",
                      plat::TDateTime start = kStart, data::RpcChannel* on = nullptr, int32_t process = 1)
    {
        // The values are positional: process, thread, filter, start, end, a flag and the report
        // kind. Process, thread and filter are repeated in the outer list below, and both copies
        // are built from the same arguments so they agree.
        const std::vector<Variant> dataIn = {Variant(process),        Variant(uint8_t(thread)),
                                             Variant(filter),         Variant::FromDate(start),
                                             Variant::FromDate(kEnd), Variant(false),
                                             Variant(kind)};
        // The second argument goes in empty and comes back with the answer. The SQL text is not a
        // valid query, so a server that executed it instead of building its own would fail the
        // test.
        std::vector<Variant> args = {
            Variant(std::vector<Variant>{Variant("ExecUThProcFunc"), Variant(dataIn), Variant(process),
                                         Variant(int32_t{thread}), Variant("GenerarDatos"),
                                         Variant("SELECT no se ejecuta"), Variant(filter)}),
            Variant()};
        ProcessAnswer answer;
        answer.result = (on ? *on : *channel).Call("Generic", args).AsInteger();
        // Taken after the call, since the call is what fills this argument.
        const std::vector<Variant>& out = args[1].Elements();
        // An answer with fewer than four elements gives empty texts for the missing ones instead
        // of an access past the end.
        auto text = [&out](std::size_t i) { return i < out.size() ? out[i].ToText() : std::string(); };
        answer.error = text(0);
        answer.qolbe = text(1);
        answer.detail = text(2);
        answer.line = text(3);
        return answer;
    }

    // The rows as the data module computes them, contract by contract.
    void Reference(const std::vector<ContractKey>& keys, plat::TClientDataSet& qolbe, plat::TClientDataSet& detail,
                   char kind = 'N', plat::TDateTime start = kStart)
    {
        // The layouts define the fields, so they must be applied before CreateDataSet. Callers
        // pass fresh datasets.
        NmQolbaLayouts::DefinirCdsQolbe(qolbe);
        NmQolbaLayouts::DefinirCdsDetProto(detail);
        qolbe.CreateDataSet();
        detail.CreateDataSet();
        const Variant one(int16_t{1});
        // This value and the base prototype belong to the company, not to a contract, so they are
        // read once, as is the concept list below, and reused for each key.
        const std::string valDdly = db->QueryValue("SELECT VAL_DDLY FROM NM_EPARC WHERE COD_EMPR = 1").ToText();
        const int basePrototype = db->QueryValue("SELECT COD_BASE FROM NM_EPARC WHERE COD_EMPR = 1").AsInteger();
        std::vector<TConceptoProto> concepts;
        auto list = db->Prepare("SELECT A.COD_CONC, B.NOM_CONC, B.TIP_CONC FROM NM_PROTO A, NM_CONCE B "
                                "WHERE A.COD_EMPR = 1 AND A.COD_PROT = ? AND A.COD_EMPR = B.COD_EMPR "
                                "AND A.COD_CONC = B.COD_CONC ORDER BY B.TIP_CONC DESC, A.COD_CONC");
        list->Bind(1, Variant(static_cast<int16_t>(basePrototype)));
        for (bool row = list->Execute(); row; row = list->Next())
            concepts.push_back({static_cast<int16_t>(list->GetInt64(0)), list->GetText(1), list->GetText(2)});
        // Numbering restarts at 1 on each call. With slices of 20, the first contract of the
        // second slice is number 1, not 21, so a slice is compared with a Reference over that
        // slice and not with part of the whole run.
        int recNo = 0;
        for (const ContractKey& key : keys) {
            auto st = db->Prepare(
                "SELECT A.NOM_EMPL, A.APE_EMPL, B.FEC_INGR, D.NOM_CCOS, E.NOM_CARG, G.VAL_ENDE, G.TIP_ENDE, "
                "G.POR_ENDE FROM BI_EMPLE A, NM_CONTR B, GN_CCOST D, BI_CARGO E, NM_GPROT F, NM_PARES G "
                "WHERE A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND B.COD_EMPR = D.COD_EMPR "
                "AND B.COD_CCOS = D.COD_CCOS AND B.COD_EMPR = E.COD_EMPR AND B.COD_CARG = E.COD_CARG "
                "AND F.COD_EMPR = B.COD_EMPR AND F.COD_GPRO = B.COD_GPRO AND F.COD_EMPR = G.COD_EMPR "
                "AND F.COD_PARE = G.COD_PARE AND B.COD_EMPR = 1 AND B.COD_EMPL = ? AND B.NRO_CONT = ?");
            st->Bind(1, Variant(key.employee));
            st->Bind(2, Variant(key.contract));
            // On failure this returns from Reference alone, and the caller goes on with the rows
            // appended so far. ASSERT macros need a function returning void, which is why the
            // datasets are output parameters.
            ASSERT_TRUE(st->Execute());
            TEntradaNivEndeud in;
            // Filled by position from the query above, not in column order: APE_EMPL (1) comes
            // before NOM_EMPL (0), then NOM_CARG (4) before NOM_CCOS (3). A change in the SELECT
            // list must be carried over to these indexes.
            in.Contrato = {static_cast<double>(key.employee), key.contract, ++recNo, st->GetText(1), st->GetText(0),
                           st->GetText(4), st->GetText(3), st->GetDateTime(2)};
            in.Parametro = TParametroEndeud{st->GetDouble(5), st->IsNull(6) ? "" : st->GetText(6), st->GetDouble(7)};
            in.ValDdly = valDdly;
            in.DoDigifPorEnde = 0;  // company 1 has no flag
            in.Conceptos = concepts;
            in.FecInic = start;
            in.FecFina = kEnd;
            server::CalculationBaseRequest request{1, basePrototype, start, kEnd, key.employee, key.contract, kind};
            // Passed as a callback, so the base is computed only if CalcNivEndeud asks for it. It
            // captures `request` by reference, which holds because `in` and the call that uses it
            // end within the same loop pass.
            in.PedirBase = [&] {
                TBaseCalculo base;
                for (const auto& r : server::ComputeCalculationBase(*db, request))
                    base.Filas.push_back({r.code, static_cast<double>(r.quantity), static_cast<double>(r.value),
                                          static_cast<double>(r.base)});
                return base;
            };
            // True when the code appears in one of these nine columns of the company's NM_PARCO
            // row. A null column cannot match, and it does not hide a match in another column.
            in.EsConceptoLey = [&](int16_t code) {
                return db->QueryValue("SELECT COUNT(*) FROM NM_PARCO WHERE COD_EMPR = 1 AND ? IN (COD_PENS, "
                                      "COD_VOLU, COD_SALU, COD_FONS, COD_RETE, COD_PRI1, COD_SUEL, COD_TRAN, "
                                      "COD_ALIM)",
                                      {Variant(code)})
                           .AsInteger() > 0;
            };
            // A new result for each contract, so nothing carries over from the previous one before
            // its rows are added to both datasets.
            TResultadoNivEndeud out;
            CalcNivEndeud(in, out);
            AgregarFilasNivEndeud(qolbe, detail, in, out);
        }
    }

    // Every row and column of `actual` (a packet) equals `expected`, floats bit for bit.
    static void ExpectSameRows(plat::TClientDataSet& expected, const std::string& actualPacket)
    {
        // The expected rows also go through a packet, so whatever saving and loading does to a
        // value happens on both sides and is not reported as a difference.
        plat::TClientDataSet roundTrip, actual;
        plat::LoadDataPacket(roundTrip, plat::SaveDataPacket(expected));
        plat::LoadDataPacket(actual, actualPacket);
        // Must be fatal: the loop below moves both datasets together but tests only one for the
        // end, so unequal counts would compare unrelated rows.
        ASSERT_EQ(actual.RecordCount(), roundTrip.RecordCount());
        ASSERT_EQ(actual.FieldCount(), roundTrip.FieldCount());
        for (roundTrip.First(), actual.First(); !roundTrip.Eof(); roundTrip.Next(), actual.Next()) {
            for (int i = 0; i < roundTrip.FieldCount(); ++i) {
                const plat::TField& e = roundTrip.Fields(i);
                // Matched by name, so a different column order passes. Together with the equal
                // field count, a missing or additional column still fails.
                const plat::TField& a = actual.FieldByName(e.FieldName());
                SCOPED_TRACE(e.FieldName() + " of row " + std::to_string(roundTrip.RecNo()));
                EXPECT_EQ(a.IsNull(), e.IsNull());
                // Floats are compared as numbers with no tolerance; going through text could hide
                // a difference in the last digits.
                if (e.DataType() == plat::ftFloat)
                    EXPECT_EQ(a.AsFloat(), e.AsFloat());
                else
                    EXPECT_EQ(a.AsString(), e.AsString());
            }
        }
    }
};

// Guards the other tests: if the seed stopped producing one of the types, the comparisons would
// still pass while covering less.
TEST_P(ReportProcessTest, SeedHasEveryParameterType)
{
    std::set<std::string> types;
    for (const auto& [key, type] : Population()) {
        // Reduces a type to its first letter in upper case, so " v " counts as "V", and a blank or
        // null type counts as "N".
        const std::string t = plat::UpperCase(plat::Trim(type));
        types.insert(t.empty() ? "N" : t.substr(0, 1));
    }
    EXPECT_EQ(types, (std::set<std::string>{"A", "N", "P", "V"}));
}

// Checks two things: the rows of each slice equal a Reference over the same keys, and the slices
// joined together cover the population in order.
TEST_P(ReportProcessTest, SlicesGiveTheReferenceRowsEachContractOnce)
{
    const std::vector<ContractKey> keys = Keys();
    ASSERT_GE(keys.size(), 30u);
    plat::TClientDataSet expectedQolbe, expectedDetail;
    Reference(keys, expectedQolbe, expectedDetail);
    // Three slices, as three threads would run them.
    std::string qolbeRows;
    // Rounded up so that three slices are enough: 60 keys give 20, 20 and 20, and 61 give 21, 21
    // and 19. The min below cuts the last slice at the end of the keys.
    const std::size_t third = (keys.size() + 2) / 3;
    for (std::size_t from = 0; from < keys.size(); from += third) {
        const std::vector<ContractKey> slice(keys.begin() + static_cast<std::ptrdiff_t>(from),
                                             keys.begin() + static_cast<std::ptrdiff_t>(std::min(keys.size(), from + third)));
        // The thread number comes from the offset: with slices of 20, offsets 0, 20 and 40 give
        // threads 1, 2 and 3.
        const ProcessAnswer answer = Run(data::ThreadSlice::Encode(slice), static_cast<int>(from / third) + 1);
        ASSERT_EQ(answer.result, 0) << answer.error;
        EXPECT_EQ(answer.error, "");
        EXPECT_NE(answer.line.find(std::to_string(slice.size()) + " contratos"), std::string::npos) << answer.line;
        plat::TClientDataSet sliceQolbe, expectedSliceQolbe, expectedSliceDetail;
        Reference(slice, expectedSliceQolbe, expectedSliceDetail);
        {
            SCOPED_TRACE("slice from " + std::to_string(from) + ", results");
            ExpectSameRows(expectedSliceQolbe, answer.qolbe);
        }
        {
            SCOPED_TRACE("slice from " + std::to_string(from) + ", details");
            ExpectSameRows(expectedSliceDetail, answer.detail);
        }
        // Collects contract and employee from what the server returned, to be compared as one
        // string with the whole run after the loop. A lost, repeated or misplaced contract changes
        // that string.
        plat::LoadDataPacket(sliceQolbe, answer.qolbe);
        for (sliceQolbe.First(); !sliceQolbe.Eof(); sliceQolbe.Next())
            qolbeRows += sliceQolbe.FieldByName("NRO_CONT").AsString() + "/" +
                         sliceQolbe.FieldByName("COD_EMPL").AsString() + ";";
    }
    std::string expectedRows;
    for (expectedQolbe.First(); !expectedQolbe.Eof(); expectedQolbe.Next())
        expectedRows += expectedQolbe.FieldByName("NRO_CONT").AsString() + "/" +
                        expectedQolbe.FieldByName("COD_EMPL").AsString() + ";";
    EXPECT_EQ(qolbeRows, expectedRows);  // every contract once, none twice
}

TEST_P(ReportProcessTest, BonusReportFromDateZeroMatchesTheReference)
{
    const std::vector<ContractKey> keys = Keys();
    // The whole population goes in one slice, so the numbering in Reference runs over the same
    // keys. Kind 'P' and start 0 must be given to both sides, since the defaults of both functions
    // are the normal report.
    const ProcessAnswer answer = Run(data::ThreadSlice::Encode(keys), 1, "P", 0);
    ASSERT_EQ(answer.result, 0) << answer.error;
    plat::TClientDataSet qolbe, detail;
    Reference(keys, qolbe, detail, 'P', 0);
    ExpectSameRows(qolbe, answer.qolbe);
    ExpectSameRows(detail, answer.detail);
}

TEST_P(ReportProcessTest, ContractWithoutIncomeGetsTheObservation)
{
    // A contract whose parameter calls for a calculation, its history removed.
    ContractKey chosen;
    // Takes the first contract of type "P". If there were none, `chosen` would keep its empty
    // contract and the assertion below would stop the test before the delete.
    for (const auto& [key, type] : Population())
        if (plat::UpperCase(plat::Trim(type)) == "P") {
            chosen = key;
            break;
        }
    ASSERT_FALSE(chosen.contract.empty());
    // Deletes the history of this one contract directly in the database. SetUp seeds again before
    // each test, so the others do not depend on these rows.
    db->Execute("DELETE FROM NM_ACUMU WHERE COD_EMPR = 1 AND COD_EMPL = ? AND NRO_CONT = ?",
                {Variant(chosen.employee), Variant(chosen.contract)});
    const ProcessAnswer answer = Run(data::ThreadSlice::Encode({chosen}));
    ASSERT_EQ(answer.result, 0) << answer.error;
    plat::TClientDataSet qolbe;
    plat::LoadDataPacket(qolbe, answer.qolbe);
    // A contract without income is not left out of the report: it keeps its row, with the
    // observation and a zero income.
    ASSERT_EQ(qolbe.RecordCount(), 1);
    EXPECT_EQ(qolbe.FieldByName("OBS_ERVA").AsString(),
              "!No Hay Ingresos o Conceptos de Ingreso Que Afectan Nivel de Endeudamiento\r\n"
              "Dentro del Prototipo para el Período Seleccionado!");
    EXPECT_EQ(qolbe.FieldByName("VAL_INGR").AsFloat(), 0.0);
}

TEST_P(ReportProcessTest, ThousandsOfKeysRunInChunks)
{
    // Real keys scattered among keys of no contract: more than one chunk of bound pairs.
    const std::vector<ContractKey> real = Keys();
    std::vector<ContractKey> keys;
    // Fake and real keys alternate until the real ones run out: with 60 real keys, they take
    // positions 1, 3, up to 119 of 1560, and the rest is fake. The loop must run at least as often
    // as there are real keys, or some would be missing.
    for (int i = 0; i < 1500; ++i) {
        keys.push_back({900000000 + i, "NADA"});
        if (static_cast<std::size_t>(i) < real.size())
            keys.push_back(real[static_cast<std::size_t>(i)]);
    }
    const ProcessAnswer answer = Run(data::ThreadSlice::Encode(keys));
    ASSERT_EQ(answer.result, 0) << answer.error;
    plat::TClientDataSet qolbe, detail;
    // Computed over the real keys alone, numbered without gaps. An unknown key must therefore add
    // no row and leave the rows of its neighbours unchanged.
    Reference(real, qolbe, detail);
    ExpectSameRows(qolbe, answer.qolbe);
    ExpectSameRows(detail, answer.detail);
}

TEST_P(ReportProcessTest, RefusalsAnswerTheirErrorText)
{
    // Each case gives a filter and the start of the error it must produce. This filter begins like
    // a valid key condition and then adds another one, so it must be refused as a whole, not run
    // in part.
    const struct {
        const char* name;
        std::string filter;
        std::string errorStart;
    } cases[] = {
        {"hostile filter", "((B.COD_EMPL=1) and (B.NRO_CONT='A')) or 1=1", "Filtro del hilo inválido: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessAnswer answer = Run(c.filter);
        EXPECT_EQ(answer.result, 1);
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix and leaves the rest of the message free.
        EXPECT_EQ(answer.error.rfind(c.errorStart, 0), 0u) << answer.error;
        EXPECT_EQ(answer.qolbe, "");
    }
    // A function other than GenerarDatos.
    std::vector<Variant> args = {Variant(std::vector<Variant>{Variant("ExecUThProcFunc"),
                                                              Variant(std::vector<Variant>(7, Variant(""))),
                                                              Variant(1), Variant(1), Variant("Otra")}),
                                 Variant()};
    // The request ends after the function name, without the SQL and filter that Run sends, so the
    // refusal has to rest on the name itself.
    EXPECT_EQ(channel->Call("Generic", args).AsInteger(), 1);
    EXPECT_EQ(args[1][0].ToText(), "Función de proceso desconocida: Otra");
}

TEST_P(ReportProcessTest, ASliceNeedsTheSessionsProgramPermission)
{
    // A consultant's token is issued even when the module would refuse him
    // the program: the slice must refuse him too, and follow the grant.
    AddUser("CONSUL", "clave-consul", false, {1}, "C");
    // A channel of its own, so the consultant's session exists beside the fixture's DEMO session
    // instead of replacing it.
    auto consultant = std::make_unique<server::InProcessRpcChannel>(app->Dispatcher());
    ASSERT_EQ(Login(*consultant, "CONSUL", "clave-consul").result, 0);
    const std::string filter = data::ThreadSlice::Encode(Keys());
    const ProcessAnswer refused = Run(filter, 1, "N", kStart, consultant.get());
    EXPECT_EQ(refused.result, 1);
    EXPECT_EQ(refused.error, "El usuario No Tiene Permisos Para Acceder Al programa");
    EXPECT_EQ(refused.qolbe, "");

    // The grant is written straight to the table and the same session is used again. The slice
    // passes only if the permission is read when it runs, not remembered from the login or the
    // earlier refusal.
    db->Execute("INSERT INTO GN_USPRO (COD_USUA, COD_EMPR, COD_PROG, IND_ACCE) VALUES ('CONSUL', 1, 'NMQOLBA', 'S')");
    const ProcessAnswer granted = Run(filter, 1, "N", kStart, consultant.get());
    EXPECT_EQ(granted.result, 0) << granted.error;
    db->Execute("UPDATE GN_USPRO SET IND_ACCE = 'N' WHERE COD_USUA = 'CONSUL'");
    EXPECT_EQ(Run(filter, 1, "N", kStart, consultant.get()).result, 1) << "a withdrawn grant counts at once";
}

TEST_P(ReportProcessTest, EmptyFilterGivesNoRows)
{
    // The client starts one thread without filter only for an empty population.
    const ProcessAnswer answer = Run("");
    ASSERT_EQ(answer.result, 0) << answer.error;
    // An empty run still answers with a packet that loads, not with an empty text as a refusal
    // does.
    plat::TClientDataSet qolbe;
    plat::LoadDataPacket(qolbe, answer.qolbe);
    EXPECT_EQ(qolbe.RecordCount(), 0);
}

// A progress row as Row reads it. The total starts at -1 because the tests expect 0, so a row that
// was never read cannot pass for a correct one.
struct ProgressRow {
    int64_t rows = 0;
    int32_t count = 0;
    double total = -1;
    std::string user, program, name;
    int64_t employee = 0;
    bool stamped = false;
};

// Adds a server with a small progress step and a counter of progress notifications. The tests
// check the GN_RGPRO row that several worker sessions advance under one process number.
class ReportProgressTest : public ReportProcessTest {
protected:
    void SetUp() override
    {
        ReportProcessTest::SetUp();
        if (IsSkipped())
            return;
        // Small steps, so one slice advances its row several times.
        settings.reportProgressStep = kStep;
        // Set before the new server is built from these settings. The hook can run on several
        // threads at once when slices overlap, hence the atomic counter.
        settings.afterReportProgress = [this] { ++writes; };
        // The old channel uses the dispatcher of the old server, so it is released before that
        // server is replaced. The new server then needs a new login.
        channel.reset();
        app = std::make_unique<server::AppServer>(settings);
        channel = std::make_unique<server::InProcessRpcChannel>(app->Dispatcher());
        const LoginAnswer form = LoginDemo();
        ASSERT_EQ(form.result, 0) << form.message;
        // Element 12 of the login answer is the number the tests pass to Run and later look up as
        // RMT_IPRO.
        process = form.out.at(12).AsInteger();
    }

    // A worker's own session, as each thread of the client opens one.
    std::unique_ptr<server::InProcessRpcChannel> Worker()
    {
        // Same user as the fixture but a different session, so a run sends a process number that
        // belongs to another session of its user. EXPECT is used because ASSERT cannot return from
        // a function with a result.
        auto worker = std::make_unique<server::InProcessRpcChannel>(app->Dispatcher());
        EXPECT_EQ(Login(*worker, kDemoUser, kDemoPassword).result, 0);
        return worker;
    }

    ProgressRow Row(int32_t of)
    {
        ProgressRow r;
        // Counted separately because the query below reads a single row: duplicates under one
        // process number would otherwise go unnoticed. With no row the other fields keep their
        // defaults.
        r.rows = db->QueryValue("SELECT COUNT(*) FROM GN_RGPRO WHERE COD_EMPR = 1 AND RMT_IPRO = ?", {Variant(of)})
                     .AsInteger();
        auto st = db->Prepare("SELECT NRO_REGI, NUM_RGPR, COD_USUA, COD_PROG, NOM_EMPL, COD_EMPL, FEC_RGPR "
                              "FROM GN_RGPRO WHERE COD_EMPR = 1 AND RMT_IPRO = ?");
        st->Bind(1, Variant(of));
        if (st->Execute()) {
            r.count = static_cast<int32_t>(st->GetInt64(0));
            r.total = st->GetDouble(1);
            r.user = st->GetText(2);
            r.program = st->GetText(3);
            r.name = st->GetText(4);
            r.employee = st->GetInt64(5);
            r.stamped = !st->IsNull(6);
        }
        return r;
    }

    // Contracts per progress write. A slice of 20 gives three writes, after 7, 14 and 20
    // contracts, which is (20 + 6) / 7 in whole numbers.
    static constexpr int kStep = 7;
    std::atomic<int> writes{0};
    int32_t process = 0;
};

TEST_P(ReportProgressTest, SlicesOfOneRunAdvanceOneRowWithoutLosingCounts)
{
    const std::vector<ContractKey> keys = Keys();
    // More than 21 keys leaves at least 7 in a third, so the first slice fills at least one whole
    // step.
    ASSERT_GT(keys.size(), 3u * kStep);
    // Rounded down here; the last slice runs to the end of the keys and takes the remainder, so 61
    // keys give 20, 20 and 21.
    const std::size_t third = keys.size() / 3;
    const std::vector<ContractKey> first(keys.begin(), keys.begin() + third);

    auto worker = Worker();
    ASSERT_EQ(Run(data::ThreadSlice::Encode(first), 1, "N", kStart, worker.get(), process).result, 0);
    ProgressRow row = Row(process);
    EXPECT_EQ(row.rows, 1);
    EXPECT_EQ(row.count, static_cast<int32_t>(first.size()));
    EXPECT_EQ(writes.load(), static_cast<int>((first.size() + kStep - 1) / kStep)) << "once per step, not per contract";
    EXPECT_EQ(row.employee, first.back().employee) << "names the last contract computed";
    EXPECT_FALSE(row.name.empty());
    EXPECT_EQ(row.total, 0) << "the display keeps the count the client prepared";
    EXPECT_EQ(row.user, "DEMO");
    EXPECT_EQ(row.program, "NMQOLBA");
    EXPECT_TRUE(row.stamped);

    // The other two slices at once, each on its own worker session.
    std::vector<std::thread> threads;
    std::vector<int32_t> results(2, -1);
    for (int i = 0; i < 2; ++i) {
        const std::vector<ContractKey> slice(keys.begin() + static_cast<std::ptrdiff_t>(third * (i + 1)),
                                             i == 0 ? keys.begin() + static_cast<std::ptrdiff_t>(2 * third)
                                                    : keys.end());
        // The slice and `i` are copied because the loop moves on while the thread runs. `results`
        // is shared by reference, but each thread writes its own element and it is read only after
        // the joins.
        threads.emplace_back([this, i, slice, &results] {
            auto own = Worker();
            results[static_cast<std::size_t>(i)] = Run(data::ThreadSlice::Encode(slice), i + 2, "N", kStart, own.get(), process).result;
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(results, (std::vector<int32_t>{0, 0}));
    row = Row(process);
    EXPECT_EQ(row.rows, 1);
    // Three slices of 20 must add up to 60 in one row. If a slice wrote its own count over the row
    // instead of adding to it, the total would come out lower.
    EXPECT_EQ(row.count, static_cast<int32_t>(keys.size()));

    // The client's clean-up removes it.
    std::vector<Variant> args = {
        Variant(std::vector<Variant>{
            Variant(" DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = :PIN_RMT_IPRO) AND "
                    "       (UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        (UPPER (COD_PROG) = UPPER "
                    "(:PST_COD_PROG)) "),
            Variant(int16_t{1}), Variant(process), Variant("demo"), Variant("nmqolba")}),
        Variant(std::vector<Variant>{}), Variant("")};
    ASSERT_EQ(channel->Call("EjecutarSQL", args).AsInteger(), 0) << args[2].ToText();
    EXPECT_EQ(Row(process).rows, 0);
}

TEST_P(ReportProgressTest, AProcessNumberThatIsNotOneOfTheUsersSessionsIsNotWritten)
{
    AddUser("OTRO", "clave-otro", false, {1}, "D");
    auto other = std::make_unique<server::InProcessRpcChannel>(app->Dispatcher());
    const LoginAnswer login = Login(*other, "OTRO", "clave-otro");
    ASSERT_EQ(login.result, 0) << login.message;
    const std::vector<ContractKey> keys = Keys();
    // One number belongs to DEMO's session and the other to no session the test opened. Both runs
    // must succeed without leaving a row under either.
    for (const int32_t foreign : {process, process + 1000})
        EXPECT_EQ(Run(data::ThreadSlice::Encode(keys), 1, "N", kStart, other.get(), foreign).result, 0);
    EXPECT_EQ(Row(process).rows, 0) << "DEMO's display stays DEMO's";
    EXPECT_EQ(Row(process + 1000).rows, 0);
    // The hook fires once per step even when no row is written, so the count is that of two
    // complete runs. With 60 keys this is 9 for each, 18 in all.
    EXPECT_EQ(writes.load(), static_cast<int>((keys.size() + kStep - 1) / kStep) * 2) << "the run itself goes on";
}

TEST_P(ReportProgressTest, ARunRemovesTheRowsOfTheUsersEndedRuns)
{
    // Plants a progress row as an earlier run would have left it, under the given process number
    // and user.
    const auto stale = [this](int32_t of, const std::string& user) {
        db->Execute("INSERT INTO GN_RGPRO (RMT_IPRO, COD_EMPR, NRO_REGI, COD_USUA, COD_PROG, RES_RGPR, NUM_RGPR) "
                    "VALUES (?, 1, 5, ?, 'NMQOLBA', 'G', 0)",
                    {Variant(of), Variant(user)});
    };
    auto ended = Worker();
    // The highest session number is taken as that of the login just made, so it must be read
    // before the next Worker opens another session.
    const int32_t endedSession = static_cast<int32_t>(
        db->QueryValue("SELECT MAX(RMT_SESI) FROM GN_SESIO").AsInteger());
    std::vector<Variant> program = {Variant("NMQOLBA")};
    // Ends this session, so that its planted row counts as left over, while the session opened
    // next stays live.
    ended->Call("ActualizarSalidas", program);
    auto live = Worker();
    const int32_t liveSession = static_cast<int32_t>(
        db->QueryValue("SELECT MAX(RMT_SESI) FROM GN_SESIO").AsInteger());
    // The first two rows must go and the last two must stay. The second is stored as "demo", so
    // the user has to be matched without regard to case.
    stale(endedSession, "DEMO");
    stale(process + 1000, "demo");  // no such session
    stale(liveSession, "DEMO");      // a run still going
    stale(process + 1001, "OTRO");   // another user's
    const std::vector<ContractKey> keys = Keys();
    // A single contract is enough to start the clean-up, and it leaves a count of exactly 1 in the
    // run's own row.
    ASSERT_EQ(Run(data::ThreadSlice::Encode({keys.front()}), 1, "N", kStart, live.get(), process).result, 0);
    EXPECT_EQ(Row(endedSession).rows, 0);
    EXPECT_EQ(Row(process + 1000).rows, 0);
    EXPECT_EQ(Row(liveSession).rows, 1);
    EXPECT_EQ(Row(process + 1001).rows, 1);
    EXPECT_EQ(Row(process).count, 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, ReportProcessTest, testing::ValuesIn(AllBackends()), BackendName);
// The derived fixture needs its own instantiation: it inherits the helpers of ReportProcessTest
// but not its tests, which run only under their own suite.
INSTANTIATE_TEST_SUITE_P(Backends, ReportProgressTest, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
}  // namespace servertest
