/*
 * Counts finished result rows into indebtedness bands and cost-centre totals. PictureRows joins
 * each result row to its contract's type and turns the stored level into a percentage;
 * CountPicture then works on those plain rows without touching a dataset. Rows are read by index
 * from storage, so cursors do not move, and a result dataset that is not active yields an empty
 * picture.
 */
#include "calc/IndebtednessPicture.h"

#include "calc/AgregarNivEndeud.h"

#include "platform/TClientDataSet.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace {

constexpr std::string_view kBandNames[IndebtednessPicture::kBands] = {
    "0-10 %", "10-20 %", "20-30 %", "30-40 %", "40-50 %", "50 % y más", "Sin capacidad",
};

constexpr double kBandWidth = 10;

int dataIndex(const plat::TClientDataSet& ds, std::string_view field) { return ds.FieldByName(field).DataIndex(); }

// Contract key as the two datasets store it.
using ContractKey = std::pair<double, std::string>;

std::map<ContractKey, std::string> typesByContract(const plat::TClientDataSet& population)
{
    std::map<ContractKey, std::string> types;
    if (!population.Active())
        return types;
    const int empl = dataIndex(population, "COD_EMPL"), cont = dataIndex(population, "NRO_CONT"),
              type = dataIndex(population, "TIP_ENDE");
    // The first row wins when a contract appears twice, since emplace leaves an existing key
    // alone.
    for (std::size_t r = 0; r < population.StoredRowCount(); ++r)
        types.emplace(ContractKey{population.RowFloat(r, empl), std::string(population.RowString(r, cont))},
                      std::string(population.RowString(r, type)));
    return types;
}

}  // namespace

std::string_view IndebtednessPicture::BandName(std::size_t band)
{
    return band < kBands ? kBandNames[band] : std::string_view();
}

// 0.004 rounds to 0 cents and counts as no capacity; 0.01 is one cent and does not.
bool WithoutCapacity(double available) { return std::round(available * 100) <= 0; }

std::size_t LevelBand(double levelPercent)
{
    // Rounding comes first so the band agrees with the printed figure: 9.996 is shown as 10.00 and
    // falls in band 1, not 0.
    const double shown = std::round(levelPercent * 100) / 100;
    // Written as a negation so that NaN also lands in band 0 and is not cast to an index.
    if (!(shown > 0))
        return 0;
    // Levels of 50 and over share the last level band: 73 / 10 gives 7, cut to 5.
    return std::min<std::size_t>(static_cast<std::size_t>(shown / kBandWidth), IndebtednessPicture::kWithoutCapacity - 1);
}

IndebtednessPicture CountPicture(const std::vector<PictureRow>& rows)
{
    IndebtednessPicture picture;
    struct Sum {
        int contracts = 0;
        double levels = 0;
        int withoutCapacity = 0;
    };
    std::map<std::string, Sum> centres;
    for (const PictureRow& row : rows) {
        const bool none = WithoutCapacity(row.available);
        ++picture.bands[none ? IndebtednessPicture::kWithoutCapacity : LevelBand(row.level)];
        Sum& sum = centres[row.costCentre];
        ++sum.contracts;
        sum.levels += row.level;
        sum.withoutCapacity += none ? 1 : 0;
    }
    picture.contracts = static_cast<int>(rows.size());
    // A centre exists in the map because a row created it, so the divisor is at least 1. Contracts
    // without capacity still weigh in the average: levels 10 and 20 give 15. The map's order is
    // what sorts the centres by name.
    for (const auto& [name, sum] : centres)
        picture.centres.push_back({name, sum.contracts, sum.levels / sum.contracts, sum.withoutCapacity});
    return picture;
}

std::vector<PictureRow> PictureRows(const plat::TClientDataSet& cdsQolbe, const plat::TClientDataSet& qryNmContr)
{
    std::vector<PictureRow> rows;
    if (!cdsQolbe.Active())
        return rows;
    const std::map<ContractKey, std::string> types = typesByContract(qryNmContr);
    const int empl = dataIndex(cdsQolbe, "COD_EMPL"), cont = dataIndex(cdsQolbe, "NRO_CONT"),
              centre = dataIndex(cdsQolbe, "NOM_CCOS"), level = dataIndex(cdsQolbe, "NIV_ENDE"),
              available = dataIndex(cdsQolbe, "VAL_DISP");
    rows.reserve(cdsQolbe.StoredRowCount());
    for (std::size_t r = 0; r < cdsQolbe.StoredRowCount(); ++r) {
        const auto type = types.find({cdsQolbe.RowFloat(r, empl), std::string(cdsQolbe.RowString(r, cont))});
        // The view points into the map's strings, so types must live until the level has been
        // converted.
        const std::string_view tipEnde = type == types.end() ? std::string_view() : std::string_view(type->second);
        rows.push_back({std::string(cdsQolbe.RowString(r, centre)), NivelEnPorcentaje(cdsQolbe.RowFloat(r, level), tipEnde),
                        cdsQolbe.RowFloat(r, available)});
    }
    return rows;
}
