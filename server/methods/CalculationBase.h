#pragma once
// The calculation base arithmetic shared by the remote method ValidaIngLey
// (one contract) and the report process (a whole slice): the concepts of
// the base prototype that affect indebtedness (AFE_ENDE "S") and, for each
// contract, the quantity, value and base paid in NM_ACUMU in the report's
// kind of payroll over the period (fixed concepts) or over the concept's
// own averaging range (variable ones).
//
// The database's errors pass through as plat::EDatabaseError.

#include "server/db/DbConnection.h"

#include "data/ContractKey.h"

#include "platform/DateTime.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct CalculationBaseRow {
    int16_t code = 0;
    long double quantity = 0;
    long double value = 0;
    long double base = 0;
};

using data::ContractKey;

struct CalculationBasePeriod {
    int32_t company = 0;
    int32_t basePrototype = 0;
    plat::TDateTime start = 0;
    plat::TDateTime end = 0;
    char reportType = 'N';  // "N" regular payroll, "P" bonuses
};

// For every contract asked for, one row per code that had payments in its
// window, by concept code; a contract without payments maps to no rows.
// The payments of all the contracts are read in one statement per chunk of
// kContractKeysPerStatement keys.
std::map<ContractKey, std::vector<CalculationBaseRow>> ComputeCalculationBases(
    DbConnection& db, const CalculationBasePeriod& period, const std::vector<ContractKey>& contracts);

// Keys bound per statement: well under every backend's parameter limit.
inline constexpr std::size_t kContractKeysPerStatement = 500;

// The payments' statement for `employees` employees; parameters: the
// company, the employees, the first date and the day after the last. The
// contract index of NM_ACUMU carries every column it reads.
std::string PaymentsStatement(std::size_t employees);

// The keys' employees, each once, in order, and "?, ?, ..." for them: the
// statements ask for "E IN (...)" so that the company-and-employee indexes
// answer, and keep only the rows of the keys themselves (an employee may
// hold other contracts) with a ContractKeySet. A condition of key pairs in
// the statement would be evaluated pair by pair for every row read.
std::vector<int64_t> DistinctEmployees(const ContractKey* keys, std::size_t count);
std::string Placeholders(std::size_t count);

// A chunk's keys, for the rows a statement answers.
class ContractKeySet {
public:
    ContractKeySet(const ContractKey* keys, std::size_t count);
    bool Contains(int64_t employee, std::string_view contract) const;

private:
    std::vector<ContractKey> keys_;  // sorted
};

// The date `months` calendar months before `date`, its day clamped to the
// month's length (2026-11-30 less 3 months is 2026-08-30).
plat::TDateTime MonthsBefore(plat::TDateTime date, int months);

}  // namespace server
