/*
 * Generates the payroll rows of one contract at a time and hands them to the bulk insert. Write
 * walks the months of the window and calls fortnight and serviceBonus, which work out the amounts
 * and send them through pay, the one place that builds a row. The fixed deductions are drawn
 * beforehand by ChooseSeedDeductions and travel inside the contract. Random numbers come from the
 * caller's generator, so the order and number of draws are part of the result: one draw more or
 * less changes the data after it.
 */
#include "server/seed/SeedPayroll.h"

#include "platform/Variant.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace server {

namespace {

using plat::Variant;
namespace code = seedcode;

double whole(double value) { return std::round(value); }

plat::TDateTime lastDayOf(int year, int month) { return plat::EncodeDate(year, month, plat::DaysInMonth(year, month)); }

}  // namespace

// Each deduction gets its own draw, and one that is not chosen stays 0, which fortnight reads as
// nothing to deduct.
SeedDeductions ChooseSeedDeductions(double salary, SeedRandom& random)
{
    SeedDeductions d;
    const double s = salary;
    // One loan in ten takes 35% of the monthly salary and the others 5 to 20%: on 2000000 that is
    // 700000, or between 100000 and 400000.
    if (random.Chance(0.22))
        d.loan = SeedThousands(s * (random.Chance(0.1) ? 0.35 : 0.05 + 0.15 * random.Real()));
    if (random.Chance(0.15))
        d.payrollLoan = SeedThousands(s * (0.08 + 0.17 * random.Real()));
    if (random.Chance(0.25))
        d.cooperative = SeedThousands(20000 + 60000 * random.Real());
    if (random.Chance(0.03))
        d.garnishment = SeedThousands(s * 0.15);
    // The salary test comes first, so a salary of 3000000 or less uses up no random number here;
    // the same holds for the next test.
    if (s > 3000000 && random.Chance(0.2))
        d.voluntary = SeedThousands(s * (0.02 + 0.03 * random.Real()));
    if (s > 4000000 && random.Chance(0.3))
        d.prepaidHealth = SeedThousands(180000 + 270000 * random.Real());
    if (random.Chance(0.3))
        d.lifeInsurance = SeedThousands(12000 + 23000 * random.Real());
    return d;
}

// Bi-weekly payroll ("N") on the 15th and the last day of each month,
// and the service bonus ("P") on 30 June and 20 December.
int64_t SeedPayroll::Write(const SeedContract& c, SeedRandom& random)
{
    // rows_ keeps growing from one contract to the next, so this contract's count is the
    // difference.
    const int64_t before = rows_;
    int year = firstYear_, month = firstMonth_;
    for (int m = 0; m < months_; ++m) {
        const plat::TDateTime fortnights[] = {plat::EncodeDate(year, month, 15), lastDayOf(year, month)};
        for (int f = 0; f < 2; ++f) {
            // Paydays before the hiring date are skipped without drawing random numbers.
            if (fortnights[f] >= c.hired)
                fortnight(c, random, fortnights[f], f == 1);
        }
        if (month == 6 || month == 12)
            serviceBonus(c, random, year, month);
        // The window may cross a year's end: after month 12 comes month 1 of the next year.
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    return rows_ - before;
}

void SeedPayroll::pay(const SeedContract& c, int conceptCode, plat::TDateTime date, double quantity, double value,
                      double base, const char* kind)
{
    // The values must stay in the column order of NM_ACUMU, because the row carries no column
    // names.
    payroll_.Add({Variant(static_cast<int16_t>(c.company)), Variant(c.employee), Variant(c.number),
                  Variant(static_cast<int16_t>(conceptCode)), Variant::FromDate(date), Variant(kind),
                  Variant(quantity), Variant(value), Variant(base)});
    ++rows_;
}

void SeedPayroll::fortnight(const SeedContract& c, SeedRandom& random, plat::TDateTime date, bool monthEnd)
{
    const double s = c.salary;
    // A month counts as 240 hours, 30 days of 8: a salary of 2400000 gives 10000 an hour.
    const double hour = s / 240.0;
    const bool apprentice = c.position->group == code::kApprenticeGroup;
    // Starts at half the salary and grows with overtime, surcharges, commissions and bonus.
    // Transport, food aid and travel are left out. The contributions below need the final figure,
    // so earnings that count must be added before them.
    double contributionBase = whole(s / 2);
    pay(c, code::kSalary, date, 15, whole(s / 2), s);
    // The limit is 2847000 a month, included; the aid is paid in two halves of 100000.
    if (s <= 2.0 * code::kMinimumWage)
        pay(c, code::kTransport, date, 15, code::kTransportAid / 2, code::kTransportAid);
    if (c.position->group == code::kOperativeGroup)
        pay(c, code::kFoodAid, date, 15, code::kFoodAidPesos, code::kFoodAidPesos);
    auto variable = [&](int conceptCode, double probability, int minHours, int maxHours, double factor) {
        if (!c.position->overtime || !random.Chance(probability))
            return;
        const double hours = static_cast<double>(random.Between(minHours, maxHours));
        // With 10000 an hour, 4 daytime overtime hours at 1.25 give 50000.
        const double value = whole(hour * factor * hours);
        pay(c, conceptCode, date, hours, value, s);
        contributionBase += value;
        // Now and then part of it is taken back on the same date.
        if (random.Chance(0.02)) {
            // The reversal is a second row with the same concept and date and negative amounts, so
            // readers must sum the rows. The base drops by the same rounded half, which keeps it
            // equal to what was paid.
            pay(c, conceptCode, date, -hours / 2, -whole(value / 2), s);
            contributionBase -= whole(value / 2);
        }
    };
    variable(code::kOvertimeDay, 0.45, 2, 20, 1.25);
    variable(code::kOvertimeNight, 0.2, 2, 12, 1.75);
    variable(code::kNightShift, 0.25, 4, 30, 0.35);
    variable(code::kSundays, 0.15, 8, 16, 1.75);
    if (monthEnd && c.position->commissions) {
        const double value = SeedThousands(s * (0.03 + 0.15 * random.Real()));
        pay(c, code::kCommissions, date, 1, value, s);
        contributionBase += value;
    }
    if (monthEnd && random.Chance(0.04)) {
        const double value = SeedThousands(s * (0.1 + 0.2 * random.Real()));
        pay(c, code::kBonus, date, 1, value, s);
        contributionBase += value;
    }
    if ((c.position->commissions || c.position->overtime) && random.Chance(0.1))
        pay(c, code::kTravel, date, 1, SeedThousands(150000 + 450000 * random.Real()), 0);

    if (!apprentice) {
        // With a base of 1250000, health and pension take 50000 each.
        pay(c, code::kHealth, date, 1, whole(contributionBase * 0.04), contributionBase);
        pay(c, code::kPension, date, 1, whole(contributionBase * 0.04), contributionBase);
        // Depends on the monthly salary, from 5694000 on, though the 1% is taken from the
        // fortnight's base.
        if (s >= 4.0 * code::kMinimumWage)
            pay(c, code::kSolidarity, date, 1, whole(contributionBase * 0.01), contributionBase);
    }
    // Takes 10% of the salary above 6000000, halved for the fortnight and rounded to hundreds:
    // 6500500 gives 25025, stored as 25000.
    if (s > 6000000)
        pay(c, code::kWithholding, date, 1, std::round((s - 6000000) * 0.10 / 2 / 100) * 100, s);
    const SeedDeductions& d = c.deductions;
    const std::pair<int, double> everyFortnight[] = {{code::kLoan, d.loan},
                                                      {code::kPayrollLoan, d.payrollLoan},
                                                      {code::kCooperative, d.cooperative},
                                                      {code::kGarnishment, d.garnishment},
                                                      {code::kVoluntaryPension, d.voluntary}};
    for (const auto& [conceptCode, value] : everyFortnight) {
        if (value > 0)
            pay(c, conceptCode, date, 1, value, s);
    }
    if (monthEnd) {
        for (const auto& [conceptCode, value] : {std::pair{code::kPrepaidHealth, d.prepaidHealth},
                                                 std::pair{code::kLifeInsurance, d.lifeInsurance}}) {
            if (value > 0)
                pay(c, conceptCode, date, 1, value, s);
        }
    }
}

// Half a month's salary per semester worked, prorated for those hired
// during it; contracts with a company loan repay part of it from the bonus.
void SeedPayroll::serviceBonus(const SeedContract& c, SeedRandom& random, int year, int month)
{
    const plat::TDateTime date = month == 6 ? plat::EncodeDate(year, 6, 30) : plat::EncodeDate(year, 12, 20);
    // June goes back to 1 January and December to 1 July.
    const plat::TDateTime semesterStart = plat::EncodeDate(year, month - 5, 1);
    // The payday may fall after the end of the data even when its month is in the window.
    if (date < c.hired || date > endDate_)
        return;
    // Both end days count, and the cap turns the 181 or 182 days of January to June into 180.
    // Someone hired on 1 April has 91 days by 30 June: on a salary of 1800000 the bonus is 900000
    // * 91 / 180 = 455000.
    const double days = std::min(180.0, date - std::max(semesterStart, c.hired) + 1);
    const double bonus = whole(c.salary / 2 * days / 180.0);
    pay(c, code::kServiceBonus, date, days, bonus, c.salary, "P");
    // This repayment is marked "P" and comes on top of the fortnightly loan rows.
    if (c.deductions.loan > 0 && random.Chance(0.5))
        pay(c, code::kLoan, date, 1, SeedThousands(bonus * 0.3), c.salary, "P");
}

}  // namespace server
