#include "TestDatabase.h"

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
    admin->Execute("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    admin->Execute("CREATE SCHEMA " + schema_);
    uri_ = base + (base.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_;
}

TestDatabase::~TestDatabase()
{
    if (!schema_.empty()) {
        try {
            server::OpenDatabase(TestPgUri())->Execute("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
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
