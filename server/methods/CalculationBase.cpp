/*
 * Works out, per contract, the sums or averages of past payments that form a calculation base.
 * ComputeCalculationBases loads the concept rules, takes the earliest date any rule's window
 * needs, and reads the payments in chunks of contracts from that date on. Each rule is then
 * evaluated in memory against each contract's payments, with its own window. Reading broadly and
 * filtering later lets rules with different windows share the same statements. The helpers at the
 * end of the code build the statement text, match rows to the wanted contracts and do the month
 * arithmetic.
 */
#include "server/methods/CalculationBase.h"

#include "platform/StrUtils.h"

#include <algorithm>

namespace server {

namespace {

using plat::TDateTime;
using plat::Variant;

// One concept of the base prototype, normalised by BaseConcepts. When variable is true, range is
// above zero, which Evaluate relies on when it divides by it.
struct ConceptRule {
    int16_t code = 0;
    bool variable = false;
    char average = 'A';  // TIP_PROM: P average, A accumulated, U latest
    char unit = 'M';     // UNI_VARI: M months, D days
    int range = 0;       // RAN_VARI
    double percent = 0;  // POR_PROM
};

struct Payment {
    int16_t code = 0;
    TDateTime date = 0;
    double quantity = 0, value = 0, base = 0;
};

// Reduces an indicator column to one upper-case letter, so " s" reads as S. NULL and blank text
// both give the caller's default.
char IndicatorOr(const DbStatement& st, int column, char blank)
{
    if (st.IsNull(column))
        return blank;
    const std::string text = plat::UpperCase(plat::Trim(st.GetText(column)));
    return text.empty() ? blank : text.front();
}

double NumberOr0(const DbStatement& st, int column) { return st.IsNull(column) ? 0.0 : st.GetDouble(column); }

std::vector<ConceptRule> BaseConcepts(DbConnection& db, const CalculationBasePeriod& r)
{
    auto st = db.Prepare("SELECT A.COD_CONC, A.INC_VARI, A.TIP_PROM, A.UNI_VARI, A.RAN_VARI, A.POR_PROM, B.AFE_ENDE "
                         "FROM NM_PROTO A JOIN NM_CONCE B ON B.COD_EMPR = A.COD_EMPR AND B.COD_CONC = A.COD_CONC "
                         "WHERE A.COD_EMPR = :COD_EMPR AND A.COD_PROT = :COD_PROT ORDER BY A.COD_CONC",
                         StatementMode::ReadOnly);
    st->Bind(1, Variant(static_cast<int16_t>(r.company)));
    st->Bind(2, Variant(static_cast<int16_t>(r.basePrototype)));
    std::vector<ConceptRule> rules;
    for (bool row = st->Execute(); row; row = st->Next()) {
        // The filter runs here and not in the statement, so it follows IndicatorOr's handling of
        // case, spaces and NULL.
        if (IndicatorOr(*st, 6, 'N') != 'S')
            continue;
        ConceptRule rule;
        rule.code = static_cast<int16_t>(st->GetInt64(0));
        rule.range = st->IsNull(4) ? 0 : static_cast<int>(st->GetInt64(4));
        // A variable concept without a range counts as fixed.
        rule.variable = IndicatorOr(*st, 1, 'N') == 'S' && rule.range > 0;
        rule.average = IndicatorOr(*st, 2, 'A');
        rule.unit = IndicatorOr(*st, 3, 'M');
        rule.percent = NumberOr0(*st, 5);
        rules.push_back(rule);
    }
    return rules;
}

using PaymentsByContract = std::map<ContractKey, std::vector<Payment>>;

// Only the dates some window can reach are read; the exact windows are
// applied afterwards.
void ReadPayments(DbConnection& db, const CalculationBasePeriod& r, TDateTime firstDate, const ContractKey* keys,
                  std::size_t count, PaymentsByContract& out)
{
    // An employee with several contracts in the chunk is bound once; the parameters must then
    // follow the order of the placeholders in PaymentsStatement.
    const std::vector<int64_t> employees = DistinctEmployees(keys, count);
    auto st = db.Prepare(PaymentsStatement(employees.size()), StatementMode::ReadOnly);
    int position = 1;
    st->Bind(position++, Variant(static_cast<int16_t>(r.company)));
    for (const int64_t employee : employees)
        st->Bind(position++, Variant(employee));
    st->Bind(position++, Variant::FromDate(firstDate));
    // The statement compares with "less than", so binding the day after the end keeps payments
    // that carry a time on the last day.
    st->Bind(position++, Variant::FromDate(plat::DateOf(r.end) + 1));
    const ContractKeySet wanted(keys, count);
    std::vector<Payment>* current = nullptr;  // rows come grouped by contract
    ContractKey currentKey;
    for (bool row = st->Execute(); row; row = st->Next()) {
        // Payments of another payroll kind, or without a date, belong to no window and are dropped
        // before the contract is looked up.
        if (IndicatorOr(*st, 7, 'N') != r.reportType || st->IsNull(3))
            continue;
        const int64_t employee = st->GetInt64(0);
        const std::string contract = st->GetText(1);
        // The set lookup is skipped while rows stay on the same contract. Grouping only saves
        // time: if a contract turns up again later, the map returns the same vector and the rows
        // are appended. The pointer stays valid as the map grows, because std::map does not move
        // its elements.
        if (current == nullptr || employee != currentKey.employee || contract != currentKey.contract) {
            if (!wanted.Contains(employee, contract)) {
                current = nullptr;
                continue;
            }
            currentKey = {employee, contract};
            current = &out[currentKey];
        }
        current->push_back({static_cast<int16_t>(st->GetInt64(2)), plat::DateOf(st->GetDateTime(3)),
                            NumberOr0(*st, 4), NumberOr0(*st, 5), NumberOr0(*st, 6)});
    }
}

// Both ends are whole dates, matching the payment dates that ReadPayments strips of their time.
struct Window {
    TDateTime from;  // included
    TDateTime to;    // included
};

Window WindowOf(const ConceptRule& rule, const CalculationBasePeriod& r)
{
    const TDateTime end = plat::DateOf(r.end);
    if (!rule.variable)
        return {plat::DateOf(r.start), end};
    // With an end of 2026-11-30, a range of 3 months gives 2026-08-30 and a window from
    // 2026-08-31; a range of 30 days gives 2026-10-31 and a window from 2026-11-01. A unit other
    // than D counts as months.
    const TDateTime before = rule.unit == 'D' ? end - rule.range : MonthsBefore(end, rule.range);
    return {before + 1, end};  // payments after that date
}

// Sums, then the average the rule asks for; false when nothing was paid.
bool Evaluate(const ConceptRule& rule, const std::vector<Payment>& payments, const Window& window,
              CalculationBaseRow& out)
{
    out = {};
    out.code = rule.code;
    // Starts far below real dates, so the first matching payment replaces it.
    TDateTime latest = -1e9;
    bool any = false;
    for (const Payment& p : payments)
        if (p.code == rule.code && p.date >= window.from && p.date <= window.to) {
            any = true;
            latest = std::max(latest, p.date);
        }
    if (!any)
        return false;
    // With U only the payments of the most recent date in the window are summed, all of them if
    // several share it. That date has to be known beforehand, hence two passes.
    const bool onlyLatest = rule.variable && rule.average == 'U';
    for (const Payment& p : payments)
        if (p.code == rule.code && p.date >= window.from && p.date <= window.to &&
            (!onlyLatest || p.date == latest)) {
            out.quantity += p.quantity;
            out.value += p.value;
            out.base += p.base;
        }
    // Fixed concepts keep their plain sum; neither the average nor the percentage applies to them.
    if (!rule.variable)
        return true;
    long double factor = 1;
    // The divisor is in months, with 30 days to a month, so 90 days and 3 months both divide by 3.
    // A sum of 900 over 3 months with a percentage of 50 gives 900 / 3 * 0.5 = 150.
    if (rule.average == 'P')
        factor /= rule.unit == 'D' ? rule.range / 30.0L : static_cast<long double>(rule.range);
    // A percentage of zero, which is also how NULL was read, means no scaling and does not wipe
    // out the result.
    if (rule.percent > 0)
        factor *= rule.percent / 100.0L;
    out.quantity *= factor;
    out.value *= factor;
    out.base *= factor;
    return true;
}

}  // namespace

std::vector<int64_t> DistinctEmployees(const ContractKey* keys, std::size_t count)
{
    std::vector<int64_t> employees;
    employees.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        employees.push_back(keys[i].employee);
    std::sort(employees.begin(), employees.end());
    // std::unique drops only adjacent repeats, so the sort has to come first.
    employees.erase(std::unique(employees.begin(), employees.end()), employees.end());
    return employees;
}

ContractKeySet::ContractKeySet(const ContractKey* keys, std::size_t count) : keys_(keys, keys + count)
{
    // Contains searches by employee and then contract, so the ordering of ContractKey must agree
    // with that.
    std::sort(keys_.begin(), keys_.end());
}

bool ContractKeySet::Contains(int64_t employee, std::string_view contract) const
{
    // Searches with a view of the contract, so no key has to be built for the lookup. lower_bound
    // gives the first key not below the one sought, hence the equality test afterwards.
    const auto found = std::lower_bound(keys_.begin(), keys_.end(), std::pair{employee, contract},
                                        [](const ContractKey& k, const std::pair<int64_t, std::string_view>& v) {
                                            return k.employee != v.first ? k.employee < v.first
                                                                         : std::string_view(k.contract) < v.second;
                                        });
    return found != keys_.end() && found->employee == employee && found->contract == contract;
}

std::string PaymentsStatement(std::size_t employees)
{
    // ReadPayments takes these columns by index, so their order must change together with it.
    return "SELECT COD_EMPL, NRO_CONT, COD_CONC, FEC_ACUM, CAN_ACUM, VAL_ACUM, BAS_ACUM, TIP_LIQU FROM NM_ACUMU "
           "WHERE COD_EMPR = ? AND COD_EMPL IN (" +
           Placeholders(employees) + ") AND FEC_ACUM >= ? AND FEC_ACUM < ?";
}

// A count of 3 gives "?, ?, ?" and a count of 0 an empty text.
std::string Placeholders(std::size_t count)
{
    std::string text;
    text.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i)
        text += i == 0 ? "?" : ", ?";
    return text;
}

TDateTime MonthsBefore(TDateTime date, int months)
{
    const plat::DateParts d = plat::DecodeDate(date);
    // Counts months from year 0 so that crossing a year needs no special case. 2026-01-31 less 2
    // months is 24312 - 2 = 24310, which is year 2025 and month 11, and the day is clamped to 30.
    int index = d.year * 12 + (d.month - 1) - months;
    const int year = index / 12, month = index % 12 + 1;
    return plat::EncodeDate(year, month, std::min<int>(d.day, plat::DaysInMonth(year, month)));
}

// The contracts must be distinct: a key listed twice would have its result rows appended twice to
// the same entry.
std::map<ContractKey, std::vector<CalculationBaseRow>> ComputeCalculationBases(
    DbConnection& db, const CalculationBasePeriod& period, const std::vector<ContractKey>& contracts)
{
    std::map<ContractKey, std::vector<CalculationBaseRow>> bases;
    if (contracts.empty())
        return bases;
    const std::vector<ConceptRule> rules = BaseConcepts(db, period);
    // Starting from the end date, the minimum over the windows is the earliest payment any rule
    // can use.
    TDateTime firstDate = plat::DateOf(period.end);
    for (const ConceptRule& rule : rules)
        firstDate = std::min(firstDate, WindowOf(rule, period).from);
    PaymentsByContract payments;
    // With 500 keys per statement, 1200 contracts take three reads of 500, 500 and 200.
    for (std::size_t from = 0; from < contracts.size(); from += kContractKeysPerStatement)
        ReadPayments(db, period, firstDate, contracts.data() + from,
                     std::min(kContractKeysPerStatement, contracts.size() - from), payments);
    static const std::vector<Payment> none;
    for (const ContractKey& key : contracts) {
        const auto found = payments.find(key);
        const std::vector<Payment>& paid = found == payments.end() ? none : found->second;
        // Indexing creates the entry even when no rule yields a row, so each requested contract
        // can be found in the result.
        std::vector<CalculationBaseRow>& rows = bases[key];
        for (const ConceptRule& rule : rules) {
            CalculationBaseRow row;
            if (Evaluate(rule, paid, WindowOf(rule, period), row))
                rows.push_back(row);
        }
    }
    return bases;
}

}  // namespace server
