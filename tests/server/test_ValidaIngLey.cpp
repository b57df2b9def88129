// The calculation base of a hand-made contract (company 7, prototype 90,
// period 2026-09-01 to 2026-11-30), the expected figures worked out by
// hand in the table below.

#include "test_LoginFixture.h"

#include "server/methods/ValidaIngLey.h"

#include "platform/DataPacket.h"
#include "platform/TClientDataSet.h"
#include "platform/TField.h"

#include <gtest/gtest.h>

#include <map>

namespace servertest {
namespace {

using plat::EncodeDate;
using plat::Variant;

// The fields follow the order CAN_RETO, VAL_RETO, BAS_RETO, because Call and the expected table
// both fill the struct by position.
struct Expected {
    double quantity, value, base;
};

// Each test starts from the same seeded contract and an open session of company 7. The rules and
// the payments are built together, so changing a date, range or amount in SetUp changes the
// figures the tests expect.
class ValidaIngLeyTest : public AppServerTest {
protected:
    void SetUp() override
    {
        AppServerTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so without this check
        // the inserts would still run for a skipped test.
        if (IsSkipped())
            return;
        db->Execute("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (7, 'Prueba')");
        AddUser("CALC", "clave", false, {7}, "D");
        // concept, AFE_ENDE, INC_VARI, TIP_PROM, UNI_VARI, RAN_VARI, POR_PROM
        struct Rule {
            int code;
            const char *affects, *variable, *average, *unit;
            int range;
            double percent;
        };
        // Concept 30 carries a lower-case s and still belongs to the base, so the flag must be
        // read without regard to case. Concepts 10 and 70 both end up fixed: 10 by its N, 70 by
        // its range of 0 despite its S and its 80 percent.
        for (const Rule& r : {Rule{10, "S", "N", "A", "M", 0, 0}, Rule{20, "S", "S", "P", "M", 3, 0},
                              Rule{30, "s", "S", "A", "D", 10, 50}, Rule{40, "S", "S", "U", "M", 2, 0},
                              Rule{50, "N", "N", "A", "M", 0, 0}, Rule{60, "S", "S", "P", "D", 60, 0},
                              Rule{70, "S", "S", "P", "M", 0, 80}}) {
            db->Execute("INSERT INTO NM_CONCE (COD_EMPR, COD_CONC, NOM_CONC, TIP_CONC, AFE_ENDE) VALUES (7, ?, 'C', "
                        "'I', ?)",
                        {Variant(static_cast<int16_t>(r.code)), Variant(r.affects)});
            db->Execute("INSERT INTO NM_PROTO (COD_EMPR, COD_PROT, COD_CONC, INC_VARI, TIP_PROM, UNI_VARI, RAN_VARI, "
                        "POR_PROM) VALUES (7, 90, ?, ?, ?, ?, ?, ?)",
                        {Variant(static_cast<int16_t>(r.code)), Variant(r.variable), Variant(r.average),
                         Variant(r.unit), Variant(static_cast<int16_t>(r.range)), Variant(r.percent)});
        }
        // concept, date, kind, value (quantity 1, base twice the value)
        struct Paid {
            int code;
            int month, day;
            const char* kind;
            double value;
        };
        // The dates sit on the edges of the ranges counted back from 2026-11-30. 08-30 is exactly
        // three months back, 11-20 ten days and 10-01 sixty days; rows on those days must stay
        // out, while 08-31 and 11-21, one day later, count. A base of twice the value makes a
        // mix-up of the two columns show.
        for (const Paid& p : {Paid{10, 8, 31, "N", 100}, Paid{10, 9, 15, "N", 200}, Paid{10, 11, 30, "N", 300},
                              Paid{10, 10, 15, "P", 1000}, Paid{20, 8, 30, "N", 600}, Paid{20, 8, 31, "N", 300},
                              Paid{20, 10, 31, "N", 600}, Paid{30, 11, 20, "N", 100}, Paid{30, 11, 21, "N", 40},
                              Paid{30, 11, 30, "N", 60}, Paid{40, 10, 15, "N", 70}, Paid{40, 11, 15, "N", 30},
                              Paid{40, 11, 15, "N", 20}, Paid{50, 10, 1, "N", 999}, Paid{60, 11, 1, "N", 120},
                              Paid{60, 10, 1, "N", 500}, Paid{70, 9, 1, "N", 5}, Paid{70, 8, 31, "N", 7}})
            db->Execute("INSERT INTO NM_ACUMU (COD_EMPR, COD_EMPL, NRO_CONT, COD_CONC, FEC_ACUM, TIP_LIQU, CAN_ACUM, "
                        "VAL_ACUM, BAS_ACUM) VALUES (7, 555, 'K-1', ?, ?, ?, 1, ?, ?)",
                        {Variant(static_cast<int16_t>(p.code)), Variant::FromDate(EncodeDate(2026, p.month, p.day)),
                         Variant(p.kind), Variant(p.value), Variant(2 * p.value)});
        ASSERT_EQ(Login(*channel, "CALC", "clave", 7).result, 0);
    }

    // number, message, base by concept
    std::tuple<int, std::string, std::map<int, Expected>> Call(const std::string& reportType,
                                                               plat::TDateTime start = EncodeDate(2026, 9, 1))
    {
        std::vector<Variant> params = {Variant("SELECT no se ejecuta"), Variant(int16_t{7}), Variant(int16_t{90}),
                                       Variant(int16_t{91}), Variant::FromDate(start),
                                       Variant::FromDate(EncodeDate(2026, 11, 30)), Variant(555.0), Variant("K-1")};
        // An empty type leaves the ninth parameter out instead of sending an empty text, so the
        // helper covers both lengths of the list.
        if (!reportType.empty())
            params.push_back(Variant(reportType));
        // The second and third arguments come back changed: the packet is the first element of the
        // list at 1, the message is the text at 2.
        std::vector<Variant> args = {Variant(params), Variant(std::vector<Variant>{}), Variant("")};
        const int number = channel->Call("ValidaIngLey", args).AsInteger();
        std::map<int, Expected> base;
        if (number != 0) {
            plat::TClientDataSet ds;
            plat::LoadDataPacket(ds, args[1][0].ToText());
            for (ds.First(); !ds.Eof(); ds.Next())
                base[ds.FieldByName("COD_CONC").AsInteger()] = {ds.FieldByName("CAN_RETO").AsFloat(),
                                                                ds.FieldByName("VAL_RETO").AsFloat(),
                                                                ds.FieldByName("BAS_RETO").AsFloat()};
        }
        return {number, args[2].ToText(), base};
    }
};

TEST_P(ValidaIngLeyTest, RegularPayrollBaseByConceptRules)
{
    // Concept 20 shows the average: two rows of quantity 1 give 2/3, values 300 + 600 give 300 and
    // bases 600 + 1200 give 600. Concept 30 takes half of 40 + 60, which is 50.
    const auto [number, message, base] = Call("");
    ASSERT_EQ(number, 1) << message;
    // concept: why
    const std::map<int, Expected> expected = {
        {10, {2, 500, 1000}},        // fixed: 09-15 and 11-30; 08-31 before the start, the "P" row left out
        {20, {2.0 / 3, 300, 600}},   // 3 months after 08-30: 08-31 and 10-31, averaged over 3
        {30, {1, 50, 100}},          // 10 days after 11-20: 11-21 and 11-30 accumulated, at 50 %
        {40, {2, 50, 100}},          // latest date 11-15, its two rows summed
        {60, {0.5, 60, 120}},        // 60 days after 10-01: 11-01 only, over 2 months
        {70, {1, 5, 10}},            // range 0 makes it fixed: no average, no percentage
    };
    ASSERT_EQ(base.size(), expected.size());  // 50 does not affect indebtedness
    for (const auto& [code, e] : expected) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(base.count(code));
        EXPECT_NEAR(base.at(code).quantity, e.quantity, 1e-9);
        EXPECT_NEAR(base.at(code).value, e.value, 1e-9);
        EXPECT_NEAR(base.at(code).base, e.base, 1e-9);
    }
}

TEST_P(ValidaIngLeyTest, BonusReportReadsOnlyBonusRows)
{
    // A start of 0 lies before every seeded date, so only the type can keep the N rows of concept
    // 10 out: 1000 is expected, not 1600. The other concepts have no P row and give no row at all,
    // hence the size of 1.
    const auto [number, message, base] = Call("P", 0);
    ASSERT_EQ(number, 1) << message;
    ASSERT_EQ(base.size(), 1u);
    EXPECT_DOUBLE_EQ(base.at(10).value, 1000);
}

TEST_P(ValidaIngLeyTest, CompanyOutsideTheSessionFails)
{
    // Written out here because Call fixes the company at 7, the one the session was opened for.
    // The refusal is a result of 0 with its message in the third argument.
    std::vector<Variant> params = {Variant(""), Variant(int16_t{1}), Variant(int16_t{90}), Variant(int16_t{91}),
                                   Variant::FromDate(EncodeDate(2026, 9, 1)),
                                   Variant::FromDate(EncodeDate(2026, 11, 30)), Variant(555.0), Variant("K-1")};
    std::vector<Variant> args = {Variant(params), Variant(std::vector<Variant>{}), Variant("")};
    EXPECT_EQ(channel->Call("ValidaIngLey", args).AsInteger(), 0);
    EXPECT_EQ(args[2].ToText(), "La empresa 1 no es la empresa de la sesión");
}

TEST(CalculationBasePacket, EmptyBaseKeepsItsFields)
{
    // An empty base must still describe its columns, so that a reader can look fields up by name
    // when there are no rows.
    const std::string packet = server::CalculationBasePacket({});
    plat::TClientDataSet ds;
    plat::LoadDataPacket(ds, packet);
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_EQ(ds.FieldByName("COD_CONC").DataType(), plat::ftSmallint);
    EXPECT_EQ(ds.FieldByName("VAL_RETO").DataType(), plat::ftFloat);
}

TEST(MonthsBefore, ClampsTheDayToTheMonth)
{
    // 05-31 less three months would be 02-31, so the day drops to 28, the last of February 2026.
    // 11-30 less three months needs no clamp and gives 08-30, the limit that keeps the first row
    // of concept 20 out.
    struct Case {
        const char* name;
        plat::TDateTime from;
        int months;
        plat::TDateTime expected;
    } cases[] = {{"end of month", EncodeDate(2026, 11, 30), 3, EncodeDate(2026, 8, 30)},
                 {"into February", EncodeDate(2026, 5, 31), 3, EncodeDate(2026, 2, 28)},
                 {"across the year", EncodeDate(2026, 1, 15), 2, EncodeDate(2025, 11, 15)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(server::MonthsBefore(c.from, c.months), c.expected);
    }
}

// Only the TEST_P cases repeat per backend; the two plain TEST cases use no database and run once.
INSTANTIATE_TEST_SUITE_P(Backends, ValidaIngLeyTest, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
}  // namespace servertest
