// The role the server logs in as on PostgreSQL holds only the rights it
// needs: the database itself refuses what would reach past the tables.

#include "TestDatabase.h"

#include <gtest/gtest.h>

namespace servertest {
namespace {

class DatabaseRoleTest : public testing::Test {
protected:
    void SetUp() override
    {
        database = std::make_unique<TestDatabase>(Backend::PostgreSql);
        if (database->Skipped())
            GTEST_SKIP() << "PostgreSQL sin configurar: exporte VARUNO_TEST_PG (scripts/pg-test-server start)";
        db = database->Open();
    }

    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<server::DbConnection> db;
};

TEST_F(DatabaseRoleTest, IsNeitherSuperuserNorMaker)
{
    EXPECT_EQ(db->QueryValue("SELECT current_setting('is_superuser')").AsString(), "off");
    EXPECT_EQ(db->QueryValue("SELECT rolcreatedb OR rolcreaterole OR rolbypassrls FROM pg_roles "
                             "WHERE rolname = current_user")
                  .AsBoolean(),
              false);
    EXPECT_EQ(db->QueryValue("SELECT pg_has_role(current_user, 'varuno_lectura', 'MEMBER')").AsBoolean(), true);
}

// Refused by grants, not by the server's own read-only guard: these run as
// plain read-write statements.
TEST_F(DatabaseRoleTest, ServerFilesAndRolesAreOutOfReach)
{
    const char* statements[] = {
        "SELECT pg_read_file('postgresql.conf')",
        "SELECT pg_ls_dir('.')",
        "SELECT lo_import('/etc/hostname')",
        "SELECT pg_reload_conf()",
        "CREATE ROLE intruso",
        "CREATE DATABASE intrusa",
    };
    for (const char* sql : statements) {
        SCOPED_TRACE(sql);
        EXPECT_NE(DatabaseErrorOf([&] { db->Execute(sql); }), "");
        EXPECT_NE(db->LastError().find("permission denied"), std::string::npos) << db->LastError();
    }
}

}  // namespace
}  // namespace servertest
