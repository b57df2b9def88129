#pragma once
// The company's picture after a run: its contracts by indebtedness-level
// band and, per cost centre, the contracts, their average level and how
// many have nothing left to deduct. Counted from the result rows alone, so
// it shows what the reports show and computes nothing again.
//
// Pure and Qt-free; the dataset reader leaves the cursors where they were.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
class TClientDataSet;
}

// One result row as the picture reads it.
struct PictureRow {
    std::string costCentre;  // NOM_CCOS
    double level = 0;        // the level as a percentage (8 for 8 %), whatever the type
    double available = 0;    // VAL_DISP
};

struct CostCentreCount {
    std::string name;
    int contracts = 0;
    double averageLevel = 0;  // percentage
    int withoutCapacity = 0;
};

struct IndebtednessPicture {
    // 0-10 %, 10-20 %, 20-30 %, 30-40 %, 40-50 %, 50 % and over, then
    // "sin capacidad". A contract falls in exactly one band: one without
    // capacity is counted there, not by its level.
    static constexpr std::size_t kBands = 7;
    static constexpr std::size_t kWithoutCapacity = kBands - 1;
    std::array<int, kBands> bands{};
    std::vector<CostCentreCount> centres;  // by name
    int contracts = 0;

    static std::string_view BandName(std::size_t band);
};

// Available amount at or below zero, to the centavo: a remainder of float
// drift is no capacity. The grid and the listing mark the same rows.
bool WithoutCapacity(double available);

// The band of a level, read as the reports print it (two decimals): a
// level shown as "10,00 %" is in 10-20 %. Negative levels go to 0-10 %.
std::size_t LevelBand(double levelPercent);

IndebtednessPicture CountPicture(const std::vector<PictureRow>& rows);

// Every row of cdsQolbe (filters ignored), its NIV_ENDE read by the type
// (TIP_ENDE) of its contract in the population qryNmContr, as the reports
// read it. A row whose contract is not in the population keeps its level
// as stored.
std::vector<PictureRow> PictureRows(const plat::TClientDataSet& cdsQolbe, const plat::TClientDataSet& qryNmContr);
