// Table counters: the next number follows the greater of the counter and
// the table's maximum, is stored, and never repeats across callers.

#include "TestDatabase.h"

#include "server/methods/CounterFunctions.h"
#include "server/db/Schema.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

namespace servertest {
namespace {

using plat::Variant;

class CounterTest : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped())
            return;
        server::CreateSchema(*db);
    }
    void AddFlag(int number)
    {
        db->Execute("INSERT INTO GN_DLOGF (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, RMT_FLAG, TXT_FLAG) "
                    "VALUES (1, 1, 'DEMO', 'NMQOLBA', ?, 'x')",
                    {Variant(number)});
    }
    Variant Stored() { return db->QueryValue("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 1"); }
};

TEST_P(CounterTest, NextNumberFollowsTheGreaterOfCounterAndTable)
{
    AddFlag(57);
    EXPECT_EQ(server::GenerarRMT(*db, 1, "GN_DLOGF", "RMT_FLAG"), 58);  // no counter row yet
    EXPECT_EQ(Stored().AsInteger(), 58);
    db->Execute("UPDATE GN_CORMT SET RMT_MAXI = 60 WHERE COD_EMPR = 1");
    EXPECT_EQ(server::GenerarRMT(*db, 1, "gn_dlogf", "rmt_flag"), 61);
    EXPECT_EQ(Stored().AsInteger(), 61);
    EXPECT_EQ(server::GenerarRMT(*db, 2, "GN_DLOGF", "RMT_FLAG"), 1);  // another company counts apart
}

TEST_P(CounterTest, OnlyTheModulesOwnTablesAreCounted)
{
    for (const auto& [table, column] : {std::pair{"GN_USUAR", "COD_USUA"}, std::pair{"GN_DLOGF; DROP TABLE X", "RMT_FLAG"},
                                        std::pair{"GN_DLOGF", "RMT_FLAG) FROM GN_UCLAV --"}}) {
        SCOPED_TRACE(table);
        EXPECT_THROW(server::GenerarRMT(*db, 1, table, column), plat::Exception);
    }
    EXPECT_TRUE(Stored().IsNull());
}

TEST_P(CounterTest, TwoCallersNeverGetTheSameNumber)
{
    std::set<int32_t> seen;
    std::mutex mutex;
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            const std::unique_ptr<server::DbConnection> own = database->Open();
            for (int i = 0; i < 20; ++i) {
                const int32_t n = server::GenerarRMT(*own, 1, "GN_DLOGF", "RMT_FLAG");
                std::lock_guard lock(mutex);
                seen.insert(n);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(seen.size(), 40u);
    EXPECT_EQ(*seen.rbegin(), 40);
}

INSTANTIATE_TEST_SUITE_P(Backends, CounterTest, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
}  // namespace servertest
