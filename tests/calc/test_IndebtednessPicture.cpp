// The company's picture: bands read as the reports print the level, the
// "sin capacidad" band to the centavo, and the counts of a real run equal
// a count over its result rows.

#include "DemoModule.h"
#include "NmQolbaServerFixture.h"

#include "calc/AgregarNivEndeud.h"
#include "calc/IndebtednessPicture.h"
#include "calc/TDtmNmQolba.h"
#include "lib/TDtmGnLibre.h"

#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace {

// The band is a zero-based index: each step covers ten points of level, and 5 takes everything
// from 50 up.
struct BandCase {
    const char* name;
    double level;
    std::size_t band;
};

class LevelBands : public testing::TestWithParam<BandCase> {};

TEST_P(LevelBands, AsPrinted)
{
    EXPECT_EQ(LevelBand(GetParam().level), GetParam().band);
}

// The level is rounded to two decimals before it is placed: 9.996 prints as 10.00 and goes to band
// 1, while 49.994 prints as 49.99 and stays in band 4. Negative levels fall into band 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelBands,
    testing::Values(BandCase{"Zero", 0, 0}, BandCase{"Negative", -5, 0}, BandCase{"JustBelowTen", 9.99, 0},
                    BandCase{"PrintedAsTen", 9.996, 1}, BandCase{"Ten", 10, 1},
                    BandCase{"FractionTimesHundred", 0.3 * 100, 3}, BandCase{"JustBelowFifty", 49.994, 4},
                    BandCase{"Fifty", 50, 5}, BandCase{"FarAbove", 340, 5}),
    [](const testing::TestParamInfo<BandCase>& i) { return std::string(i.param.name); });

TEST(WithoutCapacity, ToTheCentavo)
{
    EXPECT_TRUE(WithoutCapacity(0));
    EXPECT_TRUE(WithoutCapacity(-1));
    // Less than half a cent rounds to nothing available; 0.005 is the first amount that counts as
    // capacity.
    EXPECT_TRUE(WithoutCapacity(0.004));
    EXPECT_TRUE(WithoutCapacity(-0.0000001));
    EXPECT_FALSE(WithoutCapacity(0.005));
    EXPECT_FALSE(WithoutCapacity(1));
}

TEST(CountPicture, OneBandPerContractAndCentresByName)
{
    // Each row holds the centre, the level as a percentage and the available amount.
    const IndebtednessPicture p = CountPicture({
        {"VENTAS", 12, 1000},
        {"ADMINISTRACION", 55, 0},  // without capacity, not 50 % and over
        {"VENTAS", 20, -3},
        {"VENTAS", 55, 200},
        {"", 4, 10},
    });
    EXPECT_EQ(p.contracts, 5);
    // Levels 4, 12 and 55 with something available go to bands 0, 1 and 5. The rows with 0 and -3
    // go to the last band whatever their level, so every contract is counted once and the bands
    // add up to 5.
    EXPECT_EQ(p.bands, (std::array<int, 7>{1, 1, 0, 0, 0, 1, 2}));
    ASSERT_EQ(p.centres.size(), 3U);
    // A blank centre name keeps its own group and sorts first; its contract is not dropped.
    EXPECT_EQ(p.centres[0].name, "");
    EXPECT_EQ(p.centres[1].name, "ADMINISTRACION");
    EXPECT_EQ(p.centres[2].name, "VENTAS");
    EXPECT_EQ(p.centres[2].contracts, 3);
    // (12 + 20 + 55) / 3 = 29: the contract without capacity leaves the level bands but still
    // weighs in its centre's average.
    EXPECT_DOUBLE_EQ(p.centres[2].averageLevel, 29);
    EXPECT_EQ(p.centres[2].withoutCapacity, 1);
    EXPECT_EQ(p.centres[1].withoutCapacity, 1);
    EXPECT_TRUE(CountPicture({}).centres.empty());
}

using qolbatest::Motor;
using qolbatest::NmQolbaServerTest;

class PictureOfARun : public NmQolbaServerTest {};

// The module's own generation over a seeded company; then each row counted
// as a reader of the report would: its level through the contract's type.
TEST_P(PictureOfARun, CountsEqualACountOverTheResultRows)
{
    TDtmGnLibre lib;
    TDtmNmQolba dm(lib);
    qolbatest::OpenDemoModule(dm, *conexion, plat::EncodeDate(2026, 5, 1), plat::EncodeDate(2026, 6, 30));
    dm.GenerarDatosReporte();
    ASSERT_GT(dm.cdsQolbe.RecordCount(), 10);
    // No contract matches, so a count that respected the filter would come out empty.
    dm.cdsQolbe.SetFilter("NRO_CONT = 'NINGUNO'");
    dm.cdsQolbe.SetFiltered(true);  // the picture is of every row all the same
    // The picture looks up contract types in this dataset, and a caller's position in it must
    // survive that.
    const int recNo = dm.QryNmContr.RecNo();

    const IndebtednessPicture p = CountPicture(PictureRows(dm.cdsQolbe, dm.QryNmContr));
    EXPECT_EQ(dm.QryNmContr.RecNo(), recNo);

    // The loop below walks the dataset itself and would see no rows with the filter still on.
    dm.cdsQolbe.SetFiltered(false);
    std::array<int, 7> bands{};
    std::map<std::string, std::pair<int, int>> centres;  // contracts, without capacity
    std::set<std::string> types;
    for (dm.cdsQolbe.First(); !dm.cdsQolbe.Eof(); dm.cdsQolbe.Next()) {
        // The values follow the order of the field names in the Lookup call, "COD_EMPL;NRO_CONT".
        // The type is needed because the scale of NIV_ENDE depends on it.
        const plat::Variant key(std::vector<plat::Variant>{dm.cdsQolbe.FieldByName("COD_EMPL").AsVariant(),
                                                           dm.cdsQolbe.FieldByName("NRO_CONT").AsVariant()});
        const std::string type = dm.QryNmContr.Lookup("COD_EMPL;NRO_CONT", key, "TIP_ENDE").ToText();
        types.insert(type);
        const double level = NivelEnPorcentaje(dm.cdsQolbe.FieldByName("NIV_ENDE").AsFloat(), type);
        const bool none = dm.cdsQolbe.FieldByName("VAL_DISP").AsFloat() < 0.005;
        // Repeats the banding rule without calling LevelBand, so an error there cannot hide in
        // both counts. A level of 9.996 rounds to 10 and gives 1.
        const int shown = static_cast<int>(std::floor(std::round(level * 100) / 100 / 10));
        // Lack of capacity is decided first and takes index 6. The clamp keeps negative levels in
        // 0 and high ones in 5: 340 gives 34, then 5.
        ++bands[none ? 6 : std::clamp(shown, 0, 5)];
        auto& c = centres[dm.cdsQolbe.FieldByName("NOM_CCOS").AsString()];
        ++c.first;
        c.second += none ? 1 : 0;
    }
    // With a single type in the data, a wrong scaling of the other types would go unnoticed.
    EXPECT_GE(types.size(), 2U) << "the seed mixes the types whose levels are stored differently";
    EXPECT_EQ(p.bands, bands);
    EXPECT_EQ(p.contracts, dm.cdsQolbe.RecordCount());
    ASSERT_EQ(p.centres.size(), centres.size());
    // A name missing from the map is inserted here with zero counts, so it shows up as a mismatch.
    // The size check has to come before this loop for that reason.
    for (const CostCentreCount& c : p.centres) {
        EXPECT_EQ(c.contracts, centres[c.name].first) << c.name;
        EXPECT_EQ(c.withoutCapacity, centres[c.name].second) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Motores, PictureOfARun, testing::Values(Motor::Sqlite, Motor::PostgreSql),
                         qolbatest::NombreMotor);

}  // namespace
