#pragma once
// The deterministic demo data: the same options give the same rows on
// every backend. Seeding creates the schema when missing and replaces the
// contents of every table of the suite in one transaction (nothing changes
// when it fails).
//
// What it makes: company 1 (the one the user may use) with `contracts`
// contracts and company 2 (a tenth of that, at least 20), which the user
// may not use and which alone has the digital flag V0000116; places of
// Colombia, cost centres, positions, prototype groups whose parameters
// cover the indebtedness types P, V, A and N (and "p" and blank), a
// calculation-base prototype of 22 concepts, the statutory concepts in
// NM_PARCO, bi-weekly payroll history in NM_ACUMU for `months` months up
// to `endDate` with June and December bonus rows ("P"), some inactive
// contracts, some contract numbers of 12 characters, and the user with
// its password hash, company and program.

#include "server/db/DbConnection.h"

#include "platform/DateTime.h"

#include <cstdint>
#include <functional>
#include <string>

namespace server {

constexpr int kDemoContracts = 200;
constexpr int kDemoMonths = 6;

// The fixed end of the history: 2026-06-30.
plat::TDateTime SeedEndDate();

// The last day of `today`'s month: the demo's history reaches the month the
// report form opens on.
plat::TDateTime DemoEndDate(plat::TDateTime today);

// "YYYY-MM" → the month's last day; raises plat::Exception (Spanish) for
// any other text or a month before 1900 or after 9999.
plat::TDateTime SeedEndMonth(const std::string& text);

struct SeedOptions {
    int contracts = kDemoContracts;  // of company 1
    int months = kDemoMonths;
    // The last payment date: a month's last day. Fixed by default, so that
    // tests read the same history whenever they run; a new user's demo
    // passes DemoEndDate().
    plat::TDateTime endDate = SeedEndDate();
    uint64_t seed = 1;
    std::string user = "DEMO";
    std::string passwordHash;  // HashPassword() of the user's password; required
    // Called now and then with the contracts written so far and the total.
    std::function<void(int done, int total)> progress;
};

struct SeedSummary {
    int contracts = 0;  // both companies
    int employees = 0;
    int64_t payrollRows = 0;
};

// Raises plat::Exception for options out of range (Spanish message) and
// the database's errors prefixed "Sembrando la base de datos: ".
SeedSummary SeedDatabase(DbConnection& db, const SeedOptions& options);

}  // namespace server
