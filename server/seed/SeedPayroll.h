#pragma once
// The payroll history of one contract in NM_ACUMU: bi-weekly payroll
// ("N") on the 15th and the last day of each month of the window, and the
// service bonus ("P") on 30 June and 20 December, with the deductions of
// social security, withholding and the contract's own (loans, libranza,
// cooperative ...). Amounts are whole pesos, so that every backend stores
// them exactly.

#include "server/db/DbBulkInsert.h"
#include "server/seed/SeedCatalog.h"
#include "server/seed/SeedRandom.h"

#include "platform/DateTime.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace server {

// What a contract has deducted every fortnight (0: nothing), decided once.
struct SeedDeductions {
    double loan = 0, payrollLoan = 0, cooperative = 0, garnishment = 0, voluntary = 0;
    double prepaidHealth = 0, lifeInsurance = 0;  // monthly, with the second fortnight
};

struct SeedContract {
    int company = 0;
    int64_t employee = 0;
    std::string number;
    const SeedPosition* position = nullptr;
    int group = 0;
    double salary = 0;
    plat::TDateTime hired = 0;
    bool active = true;
    SeedDeductions deductions;
};

SeedDeductions ChooseSeedDeductions(double salary, SeedRandom& random);

// Writes through `rows` (columns of NM_ACUMU in table order), which must
// outlive it.
class SeedPayroll {
public:
    SeedPayroll(DbBulkInsert& rows, int firstYear, int firstMonth, int months, plat::TDateTime endDate)
        : payroll_(rows), firstYear_(firstYear), firstMonth_(firstMonth), months_(months), endDate_(endDate)
    {
    }

    // The rows of one contract from its hiring on; the number written.
    int64_t Write(const SeedContract& c, SeedRandom& random);

private:
    void pay(const SeedContract& c, int conceptCode, plat::TDateTime date, double quantity, double value, double base,
             const char* kind = "N");
    void fortnight(const SeedContract& c, SeedRandom& random, plat::TDateTime date, bool monthEnd);
    void serviceBonus(const SeedContract& c, SeedRandom& random, int year, int month);

    DbBulkInsert& payroll_;
    int firstYear_, firstMonth_, months_;
    plat::TDateTime endDate_;
    int64_t rows_ = 0;
};

// Rounded to thousands of pesos, as salaries and fixed deductions are.
inline double SeedThousands(double value) { return std::round(value / 1000.0) * 1000.0; }

}  // namespace server
