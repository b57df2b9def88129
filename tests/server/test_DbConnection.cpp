// The backends behind DbConnection, each test on SQLite and PostgreSQL.

#include "TestDatabase.h"

#include "server/db/DbTransaction.h"
#include "server/db/Schema.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <chrono>
#include <cmath>

using namespace servertest;
using server::ColumnKind;
using server::ColumnType;
using server::StatementMode;
using plat::Variant;
using plat::VarType;

namespace {

// One column of each kind the suite's tables use.
server::TableDef valuesTable()
{
    return {"T_VALORES",
            "",
            {{"ID", ColumnType::Integer},
             {"N", ColumnType::SmallInt},
             {"I", ColumnType::BigInt},
             {"D", ColumnType::Number, 18, 4},
             {"T", ColumnType::Text, 40},
             {"F", ColumnType::Date},
             {"H", ColumnType::DateTime}},
            {"ID"},
            {}};
}

class DbConnectionTest : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped())
            return;
        db->Execute(server::CreateTableStatement(db->Engine(), valuesTable()));
    }

    int64_t count(const std::string& where = "1 = 1")
    {
        return db->QueryValue("SELECT COUNT(*) FROM T_VALORES WHERE " + where).AsInt64();
    }

    void insert(int id) { db->Execute("INSERT INTO T_VALORES (ID) VALUES (?)", {Variant(id)}); }

    std::string readOnlyRefusal() const { return Context() + ": la consulta debe ser una única sentencia de solo lectura"; }
};

struct RoundTrip {
    const char* name;
    const char* column;
    Variant value;
    ColumnKind kind;
};

std::vector<RoundTrip> roundTrips()
{
    return {
        {"Nulo", "T", Variant::Null(), ColumnKind::Text},
        {"TextoVacioNoEsNulo", "T", Variant(""), ColumnKind::Text},
        {"TextoConTildesYSimbolos", "T", Variant("Ñandú Ürgüelles €‰ 'comillas'"), ColumnKind::Text},
        {"EnteroPequenoNegativo", "N", Variant(int16_t{-32768}), ColumnKind::Integer},
        {"EnteroDe64Bits", "I", Variant(int64_t{1199999999123}), ColumnKind::Integer},
        {"DecimalNegativo", "D", Variant(-1234567.25), ColumnKind::Double},
        {"Fecha", "F", Variant::FromDate(plat::EncodeDate(2024, 2, 29)), ColumnKind::Date},
        {"FechaHoraConMilisegundos", "H", Variant::FromDate(plat::EncodeDateTime(2026, 6, 30, 23, 59, 59, 999)),
         ColumnKind::DateTime},
        {"FechaHoraAMedianoche", "H", Variant::FromDate(plat::EncodeDate(1899, 12, 30)), ColumnKind::DateTime},
        {"HoraAntesDeLaFechaCero", "H", Variant::FromDate(plat::EncodeDateTime(1899, 12, 29, 6, 0, 0, 1)),
         ColumnKind::DateTime},
    };
}

TEST_P(DbConnectionTest, ValuesComeBackWithTheirKind)
{
    int id = 0;
    for (const RoundTrip& row : roundTrips()) {
        SCOPED_TRACE(row.name);
        ++id;
        db->Execute(std::string("INSERT INTO T_VALORES (ID, ") + row.column + ") VALUES (:ID, :VALOR)",
                    {Variant(id), row.value});
        auto read = db->Prepare(std::string("SELECT ") + row.column + " FROM T_VALORES WHERE ID = ?");
        read->Bind(1, Variant(id));
        ASSERT_TRUE(read->Execute()) << db->LastError();
        EXPECT_EQ(read->Kind(0), row.kind);
        EXPECT_EQ(read->ColumnName(0), row.column);
        const Variant back = read->GetVariant(0);
        if (row.value.IsNull()) {
            EXPECT_TRUE(back.IsNull());
        } else if (row.kind == ColumnKind::Date || row.kind == ColumnKind::DateTime) {
            EXPECT_EQ(back.Type(), VarType::Date);
            EXPECT_NEAR(back.AsDateTime(), row.value.AsDateTime(), 0.5 / plat::MSecsPerDay);
        } else {
            EXPECT_TRUE(back.Identical(row.value) || (back == row.value && back.Type() != VarType::String))
                << back.ToText() << " (" << back.TypeName() << ")";
        }
        EXPECT_FALSE(read->Next());
    }
}

TEST_P(DbConnectionTest, NamedPlaceholdersRepeatAndIgnoreCase)
{
    insert(1);
    insert(2);
    insert(3);
    auto statement = db->Prepare("SELECT COUNT(*) FROM T_VALORES WHERE ID = :Uno OR ID = :DOS OR ID = :uno");
    EXPECT_EQ(statement->ParameterNames(), (std::vector<std::string>{"Uno", "DOS"}));
    statement->BindAll({Variant(1), Variant(3)});
    ASSERT_TRUE(statement->Execute());
    EXPECT_EQ(statement->GetInt64(0), 2);
    EXPECT_THROW(statement->BindAll({Variant(1)}), plat::EDatabaseError);
}

TEST_P(DbConnectionTest, GuardRollsBackUnlessCommitted)
{
    {
        server::DbTransaction transaction(*db);
        insert(1);
        EXPECT_TRUE(db->InTransaction());
        EXPECT_THROW(db->Begin(), plat::EDatabaseError);
    }
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(count(), 0);
    {
        server::DbTransaction transaction(*db);
        insert(2);
        transaction.Commit();
    }
    EXPECT_EQ(count(), 1);
}

TEST_P(DbConnectionTest, FailedReadInsideATransactionLeavesItUsable)
{
    server::DbTransaction transaction(*db);
    insert(1);
    auto seen = db->Prepare("SELECT COUNT(*) FROM T_VALORES", StatementMode::ReadOnly);
    ASSERT_TRUE(seen->Execute());
    EXPECT_EQ(seen->GetInt64(0), 1);
    EXPECT_THROW(db->Prepare("SELECT * FROM T_NO_EXISTE", StatementMode::ReadOnly)->Execute(), plat::EDatabaseError);
    insert(2);
    transaction.Commit();
    EXPECT_EQ(count(), 2);
}

TEST_P(DbConnectionTest, ReadOnlyRefusesWhatWrites)
{
    if (!IsSqlite())
        db->Execute("CREATE SEQUENCE T_SECUENCIA");
    insert(1);
    const std::vector<std::pair<const char*, std::string>> refused{
        {"Insercion", "INSERT INTO T_VALORES (ID) VALUES (2)"},
        {"DosSentencias", "SELECT ID FROM T_VALORES; DELETE FROM T_VALORES"},
        {"ComentarioYBorrado", "/* lectura */ DELETE FROM T_VALORES"},
        {"FuncionQueEscribe", IsSqlite() ? "SELECT load_extension('libvaruno_ninguna')" : "SELECT nextval('T_SECUENCIA')"},
    };
    for (const auto& [name, sql] : refused) {
        SCOPED_TRACE(name);
        const std::string message = DatabaseErrorOf([&, &text = sql] {
            auto statement = db->Prepare(text, StatementMode::ReadOnly);
            statement->Execute();
        });
        EXPECT_EQ(message, readOnlyRefusal());
    }
    EXPECT_EQ(count(), 1);
    auto reading = db->Prepare("-- lectura\n  SELECT ID FROM T_VALORES ;", StatementMode::ReadOnly);
    EXPECT_TRUE(reading->Execute());
}

TEST_P(DbConnectionTest, StatementTimeLimit)
{
    db->SetStatementTimeout(std::chrono::milliseconds(100));
    const char* slow = IsSqlite() ? "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                                    "SELECT COUNT(*) FROM c"
                                  : "SELECT pg_sleep(5)";
    const std::string message = DatabaseErrorOf([&] { db->Prepare(slow, StatementMode::ReadOnly)->Execute(); });
    EXPECT_EQ(message, Context() + ": la sentencia superó el tiempo límite de 100 ms");
    db->SetStatementTimeout(std::chrono::milliseconds(0));
    EXPECT_EQ(count(), 0);
}

// What the suite's default statements ask of every engine.
TEST_P(DbConnectionTest, SuiteFunctionsAndLiterals)
{
    server::CreateSchema(*db);
    auto functions = db->Prepare("SELECT UPPER('ñandú éxito'), LOWER('ÁRBOL Ñ'), 'a' || CHR(13) || CHR(10) || 'b', "
                                 "NVL(NULL, 'x'), UPPER(ID) FROM T_VALORES");
    insert(7);
    ASSERT_TRUE(functions->Execute());
    EXPECT_EQ(functions->GetText(0), "ÑANDÚ ÉXITO");
    EXPECT_EQ(functions->GetText(1), "árbol ñ");
    EXPECT_EQ(functions->GetText(2), "a\r\nb");
    EXPECT_EQ(functions->GetText(3), "x");
    EXPECT_EQ(functions->GetInt64(4), 7);
    EXPECT_EQ(db->QueryValue("SELECT COUNT(*) FROM T_VALORES WHERE UPPER(ID) = :P", {Variant(7)}).AsInt64(), 1);
    EXPECT_EQ(db->QueryValue("SELECT COUNT(*) FROM T_VALORES WHERE 'abc' LIKE 'A%'").AsInt64(), 0);

    db->Execute("UPDATE T_VALORES SET F = ?", {Variant::FromDate(plat::EncodeDate(1980, 2, 1))});
    EXPECT_EQ(count("F = '01/02/1980'"), 1);
    EXPECT_EQ(count("F BETWEEN '31/01/1980' AND '2/2/1980'"), 1);
    EXPECT_EQ(count("F = TO_DATE('01/02/1980', 'DD/MM/YYYY')"), 1);
    db->SetShortDateFormat("mm/dd/yyyy");
    EXPECT_EQ(count("F = '02/01/1980'"), 1);
}

TEST_P(DbConnectionTest, StatementsNestWhileRowsStream)
{
    for (int id = 1; id <= 3; ++id)
        insert(id);
    auto outer = db->Prepare("SELECT ID FROM T_VALORES ORDER BY ID", StatementMode::ReadOnly);
    std::vector<int64_t> seen;
    for (bool row = outer->Execute(); row; row = outer->Next()) {
        seen.push_back(outer->GetInt64(0));
        db->Execute("UPDATE T_VALORES SET N = ? WHERE ID = ?", {Variant(int16_t{5}), Variant(outer->GetInt64(0))});
        EXPECT_GE(db->QueryValue("SELECT COUNT(*) FROM T_VALORES").AsInt64(), 3);
    }
    EXPECT_EQ(seen, (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(count("N = 5"), 3);
}

TEST_P(DbConnectionTest, BulkInsertKeepsAwkwardTexts)
{
    const std::string awkward = "tab\there\nline\\back\rslash 'q' \"d\"";
    {
        server::DbTransaction transaction(*db);
        auto bulk = db->BulkInsert("T_VALORES", {"ID", "T", "F", "D"});
        for (int id = 1; id <= 30000; ++id) {
            bulk->Add({Variant(id), id % 2 ? Variant(awkward) : Variant::Null(),
                       Variant::FromDate(plat::EncodeDate(2026, 1, 1) + id), Variant(id / 4.0)});
            // Another statement in the middle of the load.
            if (id == 25000) {
                EXPECT_GT(count(), 0);
            }
        }
        bulk->Finish();
        transaction.Commit();
    }
    EXPECT_EQ(count(), 30000);
    EXPECT_EQ(count("T IS NULL"), 15000);
    auto sample = db->Prepare("SELECT T, F, D FROM T_VALORES WHERE ID = 29999");
    ASSERT_TRUE(sample->Execute());
    EXPECT_EQ(sample->GetText(0), awkward);
    EXPECT_EQ(sample->GetDateTime(1), plat::EncodeDate(2026, 1, 1) + 29999);
    EXPECT_DOUBLE_EQ(sample->GetDouble(2), 7499.75);
}

TEST_P(DbConnectionTest, ErrorsCarryTheBackendContext)
{
    const std::string message = DatabaseErrorOf([&] { db->Execute("SELECT * FROM T_NO_EXISTE"); });
    EXPECT_EQ(message.rfind(Context() + ": ", 0), 0u) << message;
    EXPECT_FALSE(db->LastError().empty());
    auto statement = db->Prepare("SELECT T FROM T_VALORES");
    EXPECT_FALSE(statement->Execute());
    EXPECT_THROW(statement->GetText(0), plat::EDatabaseError);
    EXPECT_THROW(statement->Bind(1, Variant(1)), plat::EDatabaseError);
}

INSTANTIATE_TEST_SUITE_P(Backends, DbConnectionTest, testing::ValuesIn(AllBackends()), BackendName);

// No server is needed to see that a password never reaches a message.
TEST(DbConnectionOpen, MessagesHideThePassword)
{
    const std::vector<std::pair<const char*, std::string>> uris{
        {"EnLaUri", "postgresql://varuno:s3cr3t0@127.0.0.1:1/nada?connect_timeout=2"},
        {"EnUnParametro", "postgresql:///nada?host=/nonexistent&password=s3cr3t0"},
        {"EsquemaDesconocido", "mysql://varuno:s3cr3t0@localhost/nada"},
    };
    for (const auto& [name, uri] : uris) {
        SCOPED_TRACE(name);
        const std::string message = DatabaseErrorOf([&text = uri] { server::OpenDatabase(text); });
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(message.find("s3cr3t0"), std::string::npos) << message;
    }
    EXPECT_NE(DatabaseErrorOf([] { server::OpenDatabase("postgresql://varuno:s3cr3t0@127.0.0.1:1/nada"); })
                  .find("varuno:****@"),
              std::string::npos);
    EXPECT_EQ(DatabaseErrorOf([] { server::OpenDatabase("sqlite:/no/existe/carpeta/base.db"); })
                  .rfind("SQLite: no se pudo abrir la base de datos", 0),
              0u);
}

}  // namespace
