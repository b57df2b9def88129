#pragma once
// The databases the server tests run on: one list, so that every backend
// test runs on SQLite and on PostgreSQL. PostgreSQL runs when
// VARUNO_TEST_PG names a server (scripts/pg-test-server start prints one)
// and is skipped otherwise. Each test gets a database of its own: a fresh
// SQLite file, or a fresh PostgreSQL schema that every connection opened
// from Uri() uses, dropped afterwards.

#include "server/db/DbConnection.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace servertest {

enum class Backend { Sqlite, PostgreSql };

std::vector<Backend> AllBackends();
void PrintTo(Backend backend, std::ostream* out);
std::string BackendName(const testing::TestParamInfo<Backend>& info);

// The PostgreSQL URI of the environment, "" when none.
std::string TestPgUri();

// A private database; check Skipped() after constructing.
class TestDatabase {
public:
    explicit TestDatabase(Backend backend);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    bool Skipped() const { return skipped_; }
    const std::string& Uri() const { return uri_; }
    // A new connection to this database.
    std::unique_ptr<server::DbConnection> Open() const;
    const std::string& Folder() const { return folder_; }

private:
    Backend backend_;
    bool skipped_ = false;
    std::string uri_;
    std::string folder_;  // temporary files of the test
    std::string schema_;  // PostgreSQL
};

// A fixture parameterised by backend, with `db` open on a private database.
class BackendTest : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string Context() const { return GetParam() == Backend::Sqlite ? "SQLite" : "PostgreSQL"; }
    bool IsSqlite() const { return GetParam() == Backend::Sqlite; }

    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<server::DbConnection> db;
};

// Runs `body` and returns the EDatabaseError message it raised ("" when none).
template <class Body>
std::string DatabaseErrorOf(Body&& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace servertest
