#include "TestDatabase.h"

#include "server/db/ReadScope.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace servertest {

std::vector<Backend> AllBackends() { return {Backend::Sqlite, Backend::PostgreSql}; }

void PrintTo(Backend backend, std::ostream* out) { *out << (backend == Backend::Sqlite ? "SQLite" : "PostgreSQL"); }

std::string BackendName(const testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::Sqlite ? "Sqlite" : "PostgreSql";
}

std::string TestPgUri()
{
    const char* uri = std::getenv("VARUNO_TEST_PG");
    return uri ? uri : "";
}

namespace {

std::string newFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "varuno-server-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no se pudo crear una carpeta temporal");
    return pattern;
}

// The test cluster's script makes the reader role; a cluster started before
// it did gets it here when the test role may create roles.
void ensureReaderRole(server::DbConnection& admin)
{
    const char* role = server::kDefaultReaderRole;
    if (!admin.QueryValue("SELECT 1 FROM pg_roles WHERE rolname = ?", {plat::Variant(role)}).IsNull())
        return;
    try {
        admin.Execute(std::string("CREATE ROLE ") + role + " NOLOGIN");
    } catch (const std::exception&) {
        // Another test made it first, or the cluster's script is to.
    }
}

}  // namespace

TestDatabase::TestDatabase(Backend backend) : backend_(backend), folder_(newFolder())
{
    if (backend == Backend::Sqlite) {
        uri_ = "sqlite:" + folder_ + "/prueba.db";
        return;
    }
    const std::string base = TestPgUri();
    if (base.empty()) {
        skipped_ = true;
        return;
    }
    static std::atomic<int> counter{0};
    schema_ = "prueba_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    auto admin = server::OpenDatabase(base);
    ensureReaderRole(*admin);
    admin->Execute("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    admin->Execute("CREATE SCHEMA " + schema_);
    uri_ = base + (base.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_;
}

TestDatabase::~TestDatabase()
{
    if (!schema_.empty()) {
        try {
            auto admin = server::OpenDatabase(TestPgUri());
            admin->Execute("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
            admin->Execute("DROP SCHEMA IF EXISTS " + server::ReaderSchemaOf(schema_) + " CASCADE");
        } catch (...) {
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::unique_ptr<server::DbConnection> TestDatabase::Open() const { return server::OpenDatabase(uri_); }

void BackendTest::SetUp()
{
    database = std::make_unique<TestDatabase>(GetParam());
    if (database->Skipped())
        GTEST_SKIP() << "PostgreSQL sin configurar: exporte VARUNO_TEST_PG (scripts/pg-test-server start)";
    db = database->Open();
}

void BackendTest::TearDown()
{
    db.reset();
    database.reset();
}

}  // namespace servertest
