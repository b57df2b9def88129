// Provider reads: every provider the module names answers the fields its
// client layout declares, parameters bind in both forms, Count bounds the
// rows, and statements that would write are refused.

#include "test_ProviderSupport.h"

#include "calc/NmQolbaLayouts.h"
#include "data/PopulationStatement.h"

#include "platform/DataPacket.h"
#include "platform/TClientDataSet.h"

#include <functional>
#include <tuple>

using namespace servertest;
using plat::Variant;

namespace {

using Layout = std::function<void(plat::TClientDataSet&)>;
using ParamsOf = std::function<Variant(server::DbConnection&)>;

Variant values(std::vector<Variant> v) { return Variant(std::move(v)); }
// Takes a connection it does not use, to fit ParamsOf beside the cases that read their values from
// the database.
Variant none(server::DbConnection&) { return values({}); }

// The named form of a parameter: name, value and type. It is bound by its name, so the order of
// the triples in the list is free.
Variant triple(const char* name, Variant value, const char* type)
{
    return values({Variant(name), std::move(value), Variant(type)});
}

// Reads the prototype code from the seeded data, so the tests do not depend on which code the seed
// chose.
int16_t basePrototype(server::DbConnection& db)
{
    return db.QueryValue("SELECT COD_BASE FROM NM_EPARC WHERE COD_EMPR = 1").AsSmallInt();
}

// The base form's company dataset.
void defineCdsGnEmpre(plat::TClientDataSet& ds)
{
    using NmQolbaLayouts::TCampoDef;
    static const TCampoDef campos[] = {{"COD_EMPR", plat::ftSmallint}, {"INI_EMPR", plat::ftString, 10},
                                       {"NOM_EMPR", plat::ftString, 80}, {"BMP_REPO", plat::ftBlob},
                                       {"NIT_EMPR", plat::ftFloat},      {"PAI_EMPR", plat::ftSmallint}};
    NmQolbaLayouts::DefinirCampos(ds, campos);
}

// The parameters are a function because some of their values come from the database, which is open
// only while a test runs. The statement is a bare pointer, so its text must outlive the case.
struct LayoutCase {
    const char* name;
    const char* provider;
    const char* sql;
    ParamsOf params;
    Layout layout;
    int minRows;
};

// Kept at namespace scope because layoutCases stores its c_str(), which would dangle with a local
// string. The company filter is appended as text, so the shared statement must end where an AND
// can follow.
const std::string kNmContr = data::PopulationStatement::Text() + " AND B.COD_EMPR = 1";

// The parameters appear in the order PCODVARI, PCODPAIS, PCODEMPR, and the bare values "V0000116",
// 169 and 1 of its case follow that order.
const char* const kDigif =
    "SELECT VAL_VARI, TIP_DATO FROM GN_DIGIF WHERE (COD_VARI = :PCODVARI) AND (PAI_VARI = :PCODPAIS OR "
    "PAI_VARI = 0) AND (EXISTS (SELECT DISTINCT 1 FROM GN_EMPRE WHERE COD_EMPR = :PCODEMPR AND EMP_VARI = "
    "COD_DIFL) OR (EMP_VARI = 0))";

std::vector<LayoutCase> layoutCases()
{
    using namespace NmQolbaLayouts;
    // Some cases send text that could not give the expected fields, such as "texto que el servidor
    // no ejecuta" or a select of OTRA_COSA. They pass because the server runs its own statement
    // for those providers and ignores the client's.
    return {
        {"Poblacion", "DtsPNmContr", kNmContr.c_str(), none, DefinirQryNmContr, 10},
        {"Municipios", "DtsPGnDivip",
         "SELECT NOM_MPIO, COD_PAIS, COD_DPTO, COD_MPIO FROM GN_DIVIP WHERE COD_MPIO <> 0 AND IND_MPIO <> 0", none,
         DefinirQryGnDivip, 1},
        {"ParametrosReporte", "DtsPNmEparc", "texto que el servidor no ejecuta",
         [](server::DbConnection&) { return values({Variant(int16_t{1})}); }, DefinirQryNmEparc, 1},
        {"Empresa", "DtsPGnEmpre", "select * from gn_empre where cod_empr =:PCODEMPR",
         [](server::DbConnection&) { return values({Variant(int16_t{1})}); }, DefinirQryGnEmpre, 1},
        {"EmpresaDelFormulario", "DtsGnEmpre",
         "SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR FROM GN_EMPRE WHERE COD_EMPR = "
         ":PSM_COD_EMPR",
         [](server::DbConnection&) { return values({Variant(int16_t{1})}); }, defineCdsGnEmpre, 1},
        {"ContratosDelEmpleado", "DtsPNmContrRpt", "",
         [](server::DbConnection& db) {
             // The employee is taken from the contracts themselves, so at least one row is certain
             // to match.
             return values({Variant(int16_t{1}),
                            Variant(db.QueryValue("SELECT MIN(COD_EMPL) FROM NM_CONTR WHERE COD_EMPR = 1").AsDouble())});
         },
         DefinirQryNmContrRpt, 1},
        {"ContratosDeLaEmpresa", "DtsPNmAntigu", "",
         [](server::DbConnection&) { return values({Variant(int16_t{1})}); }, DefinirQryNmContrRpt, 1},
        {"ConteoPrototipos", "DtsPCountNmProto",
         "SELECT COUNT(*) AS CONTEO FROM NM_PROTO A WHERE A.COD_EMPR = :P_COD_EMPR AND A.COD_PROT IN (:P_COD_PROT, "
         ":P_COD_PROL)",
         [](server::DbConnection& db) {
             // The triples come as PROL, EMPR, PROT while the statement uses EMPR, PROT, PROL, so
             // binding by position would put the values in the wrong places. COUNT gives one row
             // whatever it finds, so the minimum of 1 says nothing about matches.
             return values({triple("P_COD_PROL", Variant(int16_t{0}), "i2"),
                            triple("P_COD_EMPR", Variant(int16_t{1}), "i2"),
                            triple("P_COD_PROT", Variant(basePrototype(db)), "i2")});
         },
         DefinirQryCountNmProto, 1},
        {"ServicioWeb", "DtsPTemporal",
         "SELECT WES_URLU FROM GN_WEBSE WHERE COD_EMPR = :COD_EMPR AND TIP_SERV = :TP_SERV",
         [](server::DbConnection&) { return values({Variant(int16_t{1}), Variant("M")}); }, DefinirQryGnWebse, 1},
        {"ConceptosDelPrototipo", "DtsPDetProto", "SELECT 1 AS OTRA_COSA",
         [](server::DbConnection& db) { return values({Variant(int16_t{1}), Variant(basePrototype(db))}); },
         DefinirQryDetProto, 5},
        {"ParametroEndeudamiento", "DtsPGprot",
         "SELECT B.VAL_ENDE, B.TIP_ENDE, B.POR_ENDE, B.COD_PARE FROM NM_GPROT A, NM_PARES B WHERE A.COD_EMPR = "
         "B.COD_EMPR AND A.COD_PARE = B.COD_PARE AND A.COD_EMPR = :CODEMPR AND A.COD_GPRO = :CODGPRO",
         [](server::DbConnection& db) {
             // The lowest code present is used, so the join starts from a row of NM_GPROT that
             // exists.
             return values({Variant(int16_t{1}),
                            Variant(db.QueryValue("SELECT MIN(COD_GPRO) FROM NM_GPROT WHERE COD_EMPR = 1").AsSmallInt())});
         },
         DefinirQryGprot, 1},
        {"BanderaDigital", "DtsPGnDigif", kDigif,
         [](server::DbConnection&) { return values({Variant("V0000116"), Variant(int16_t{169}), Variant(int16_t{1})}); },
         DefinirQryGnDigif, 0},
        {"ConceptoDeLey", "DtsPNmParco", "",
         [](server::DbConnection& db) {
             return values({Variant(db.QueryValue("SELECT COD_SALU FROM NM_PARCO WHERE COD_EMPR = 1").AsSmallInt())});
         },
         DefinirQryNmParco, 1},
    };
}

class ProviderRecordsTest : public ProviderTest {};

TEST_P(ProviderRecordsTest, EveryProviderAnswersItsClientLayout)
{
    for (const LayoutCase& c : layoutCases()) {
        SCOPED_TRACE(c.name);
        Variant params = c.params(*db);
        Records r;
        // A failed ASSERT leaves the whole test, so the cases after it do not run; the trace gives
        // the name of the one that failed.
        ASSERT_NO_THROW(r = getRecords(c.provider, c.sql, params));
        plat::TClientDataSet ds;
        // The client's fields are defined before the packet is loaded, so loading checks what the
        // server sent against what the client declares.
        c.layout(ds);
        ASSERT_NO_THROW(plat::LoadDataPacket(ds, r.packet));
        EXPECT_GE(ds.RecordCount(), c.minRows);
        // The row count reported beside the packet must agree with the rows that can be read out
        // of it.
        EXPECT_EQ(r.rows, ds.RecordCount());
    }
}

TEST_P(ProviderRecordsTest, TypesFollowTheSchema)
{
    // CONTEO and LETRA are not columns of the table, so their types must come from the
    // expressions: i4 for the count and a string of width 1 for 'x'. The count also forces the
    // plain columns into the GROUP BY.
    const Records r = getRecords("DtsPTemporal",
                                 "SELECT COD_EMPR, NIT_EMPR, NOM_EMPR, BMP_REPO, COUNT(*) AS CONTEO, 'x' AS LETRA "
                                 "FROM GN_EMPRE WHERE COD_EMPR = 1 GROUP BY COD_EMPR, NIT_EMPR, NOM_EMPR, BMP_REPO",
                                 values({}));
    for (const char* expected : {R"("COD_EMPR" fieldtype="i2")", R"("NIT_EMPR" fieldtype="r8")",
                                 R"("NOM_EMPR" fieldtype="string" WIDTH="80")", R"("CONTEO" fieldtype="i4")",
                                 R"("LETRA" fieldtype="string" WIDTH="1")", R"("BMP_REPO" fieldtype="bin.hex")"}) {
        SCOPED_TRACE(expected);
        EXPECT_NE(r.packet.find(expected), std::string::npos) << r.packet;
    }
}

TEST_P(ProviderRecordsTest, BareAndNamedParametersBindAlike)
{
    const char* sql = "SELECT COD_PROT FROM NM_PROTO WHERE COD_EMPR = :P_EMPR AND COD_PROT = :P_PROT";
    const int16_t prot = basePrototype(*db);
    // Bare values bind by position: 1 goes to P_EMPR and the prototype to P_PROT. The named list
    // below is in the reverse order and must give the same packet.
    const Records bare = getRecords("DtsPTemporal", sql, values({Variant(int16_t{1}), Variant(prot)}));
    const Records named = getRecords(
        "DtsPTemporal", sql, values({triple("P_PROT", Variant(prot), "i2"), triple("P_EMPR", Variant(int16_t{1}), "i2")}));
    // Without this check two empty packets would also compare equal.
    EXPECT_GT(bare.rows, 0);
    EXPECT_EQ(bare.packet, named.packet);
    // The statement has two parameters, so a third value is an error and is not dropped in
    // silence.
    EXPECT_EQ(errorOf([&] { getRecords("DtsPTemporal", sql, values({Variant(1), Variant(2), Variant(3)})); }),
              "Demasiados parámetros para el proveedor DtsPTemporal: se esperaban 2 y llegaron 3");
}

TEST_P(ProviderRecordsTest, CountBoundsTheRows)
{
    const char* sql = "SELECT COD_EMPL FROM BI_EMPLE ORDER BY COD_EMPL";
    const int64_t all = db->QueryValue("SELECT COUNT(*) FROM BI_EMPLE WHERE COD_EMPR = 1").AsInt64();
    EXPECT_EQ(getRecords("DtsPTemporal", sql, values({}), -1).rows, all);
    EXPECT_EQ(getRecords("DtsPTemporal", sql, values({}), 3).rows, 3);
    // A count of 0 is not the same as -1: it returns no rows, but the packet still describes the
    // fields, so a client can learn the columns without reading data.
    const Records none = getRecords("DtsPTemporal", sql, values({}), 0);
    EXPECT_EQ(none.rows, 0);
    EXPECT_NE(none.packet.find("COD_EMPL"), std::string::npos);
}

TEST_P(ProviderRecordsTest, StatementsThatWriteAreRefused)
{
    // PostgreSQL gets a real sequence, so nextval would work if it ran, and the refusal cannot be
    // due to a missing sequence.
    if (!IsSqlite())
        db->Execute("CREATE SEQUENCE T_SECUENCIA");
    const int64_t before = db->QueryValue("SELECT COUNT(*) FROM GN_EMPRE").AsInt64();
    const std::string readOnly = Context() + ": la consulta debe ser una única sentencia de solo lectura";
    // Three ways to write: a plain insert, a delete hidden behind a valid select, and a single
    // select whose function has an effect. The last one has the shape of a read, so it is refused
    // by its function's name and with another message.
    const std::vector<std::tuple<const char*, std::string, std::string>> refused{
        {"Insercion", "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (9, 'X')", readOnly},
        {"LecturaYBorrado", "SELECT 1; DELETE FROM GN_EMPRE", readOnly},
        // Refused as a function outside the allowed ones, before it runs.
        {"FuncionQueEscribe",
         IsSqlite() ? "SELECT load_extension('libvaruno_ninguna')" : "SELECT nextval('T_SECUENCIA')",
         std::string("La consulta no está permitida: llama a la función ") + (IsSqlite() ? "LOAD_EXTENSION" : "NEXTVAL")},
    };
    for (const auto& [name, sql, message] : refused) {
        SCOPED_TRACE(name);
        // The copy s = sql is there because a lambda cannot capture a structured binding before
        // C++20. Both the read and the execute path must refuse with the same message.
        EXPECT_EQ(errorOf([&, s = sql] { getRecords("DtsPTemporal", s, values({})); }), message);
        EXPECT_EQ(errorOf([&, s = sql] { execute("DtsPTemporal", s); }), message);
    }
    // An unchanged count shows that neither the insert nor the delete took effect before its
    // refusal.
    EXPECT_EQ(db->QueryValue("SELECT COUNT(*) FROM GN_EMPRE").AsInt64(), before);
}

TEST_P(ProviderRecordsTest, UnknownProviderAndMissingStatement)
{
    EXPECT_EQ(errorOf([&] { getRecords("DtsPNoExiste", "SELECT 1", values({})); }),
              "Proveedor desconocido: DtsPNoExiste");
    // A statement of blanks counts as missing and is refused before it reaches the database.
    EXPECT_EQ(errorOf([&] { getRecords("DtsPTemporal", "  ", values({})); }),
              "El proveedor DtsPTemporal no recibió la sentencia a ejecutar");
}

TEST_P(ProviderRecordsTest, ConceptParametersAnswerOnlyStatutoryConcepts)
{
    const int16_t health = db->QueryValue("SELECT COD_SALU FROM NM_PARCO WHERE COD_EMPR = 1").AsSmallInt();
    EXPECT_EQ(getRecords("DtsPNmParco", "", values({Variant(health)})).rows, 1);
    // A code that is not among the statutory concepts gives an empty answer, not an error.
    EXPECT_EQ(getRecords("DtsPNmParco", "", values({Variant(int16_t{-7})})).rows, 0);
}

TEST_P(ProviderRecordsTest, ServerStatementParametersAreListed)
{
    std::vector<Variant> args{Variant("DtsPNmContrRpt"), Variant()};
    const Variant list = call("AS_GetParams", args);
    // HighBound is the last index, so 1 means two parameters. They are listed in the order in
    // which bare values bind: the company first and then the employee, as the ContratosDelEmpleado
    // case passes them.
    ASSERT_EQ(list.HighBound(), 1);
    EXPECT_EQ(list[0][0].AsString(), "PCODEMPR");
    EXPECT_EQ(list[1][0].AsString(), "PCODEMPL");
}

TEST_P(ProviderRecordsTest, MailboxPasswordReadsInClearOnlyForItsOwner)
{
    // The stored text is the clear one behind the prefix "cifrado:", so "secreto" without it shows
    // that the value was decrypted on its way out.
    db->Execute("UPDATE GN_USUAR SET PAS_MBOX = 'cifrado:secreto' WHERE COD_USUA = 'DEMO'");
    db->Execute("INSERT INTO GN_USUAR (COD_USUA, NOM_USUA, PAS_MBOX) VALUES ('OTRO', 'Otro', 'cifrado:ajeno')");
    // OTRO shares company 1 with DEMO, so the null password cannot be explained by a difference of
    // company.
    db->Execute("INSERT INTO GN_USEMP (COD_USUA, COD_EMPR, TIP_USUA) VALUES ('OTRO', 1, 'C')");
    // The order puts DEMO's row first, which the checks before and after Next rely on.
    const char* sql = "SELECT COD_USUA, PAS_MBOX FROM GN_USUAR WHERE COD_USUA IN ('DEMO', 'OTRO') ORDER BY COD_USUA";
    plat::TClientDataSet ds;
    plat::LoadDataPacket(ds, getRecords("DtsPTemporal", sql, values({})).packet);
    ASSERT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName("PAS_MBOX").AsString(), "secreto");
    ds.Next();
    EXPECT_TRUE(ds.FieldByName("PAS_MBOX").IsNull());
}

INSTANTIATE_TEST_SUITE_P(Backends, ProviderRecordsTest, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
