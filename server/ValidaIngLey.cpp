/*
 * Answers the ValidaIngLey remote call with a packet of quantity, value and base totals per
 * concept of a base prototype, worked out from the payments of one contract. The handler reads the
 * request, compares its company with the session's, loads the concept rules and the contract's
 * payments once each, then evaluates each rule against the same payments in memory. A rule decides
 * its own date window and how its sums are scaled. A short parameter array or a bad report type
 * raises EConvertError out of the handler, while a wrong company or a database error returns 0
 * with a message in args[2].
 */
#include "server/ValidaIngLey.h"

#include "server/RemoteMethodsArgs.h"
#include "server/RpcDispatcher.h"
#include "server/SessionData.h"

#include "platform/DataPacket.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "platform/TClientDataSet.h"

#include <algorithm>
#include <cmath>

namespace server {

namespace {

using plat::TDateTime;
using plat::Variant;

// The average, unit, range and percent fields take effect only when variable is true; a fixed
// concept is a plain sum over the request's own dates.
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

// Reduces a text column to its first letter, trimmed and in upper case, so " si" reads as 'S'; a
// null or blank column gives the caller's default.
char IndicatorOr(const DbStatement& st, int column, char blank)
{
    if (st.IsNull(column))
        return blank;
    const std::string text = plat::UpperCase(plat::Trim(st.GetText(column)));
    return text.empty() ? blank : text.front();
}

double NumberOr0(const DbStatement& st, int column) { return st.IsNull(column) ? 0.0 : st.GetDouble(column); }

std::vector<ConceptRule> BaseConcepts(DbConnection& db, const CalculationBaseRequest& r)
{
    auto st = db.Prepare("SELECT A.COD_CONC, A.INC_VARI, A.TIP_PROM, A.UNI_VARI, A.RAN_VARI, A.POR_PROM, B.AFE_ENDE "
                         "FROM NM_PROTO A JOIN NM_CONCE B ON B.COD_EMPR = A.COD_EMPR AND B.COD_CONC = A.COD_CONC "
                         "WHERE A.COD_EMPR = :COD_EMPR AND A.COD_PROT = :COD_PROT ORDER BY A.COD_CONC",
                         StatementMode::ReadOnly);
    st->Bind(1, Variant(static_cast<int16_t>(r.company)));
    st->Bind(2, Variant(static_cast<int16_t>(r.basePrototype)));
    std::vector<ConceptRule> rules;
    for (bool row = st->Execute(); row; row = st->Next()) {
        // Filtering here rather than in the SQL applies IndicatorOr's trimming and case folding; a
        // null AFE_ENDE reads as 'N' and leaves the concept out.
        if (IndicatorOr(*st, 6, 'N') != 'S')
            continue;
        ConceptRule rule;
        rule.code = static_cast<int16_t>(st->GetInt64(0));
        // Must be set before variable, which is decided from it.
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

// Loads payments whatever their date, because each rule has its own window and Evaluate filters by
// it.
std::vector<Payment> ContractPayments(DbConnection& db, const CalculationBaseRequest& r)
{
    auto st = db.Prepare("SELECT COD_CONC, FEC_ACUM, CAN_ACUM, VAL_ACUM, BAS_ACUM, TIP_LIQU FROM NM_ACUMU "
                         "WHERE COD_EMPR = :COD_EMPR AND COD_EMPL = :COD_EMPL AND NRO_CONT = :NRO_CONT",
                         StatementMode::ReadOnly);
    st->Bind(1, Variant(static_cast<int16_t>(r.company)));
    st->Bind(2, Variant(r.employee));
    st->Bind(3, Variant(r.contract));
    std::vector<Payment> payments;
    for (bool row = st->Execute(); row; row = st->Next()) {
        // A payment without a type counts as 'N'; one without a date could not be placed in a
        // window.
        if (IndicatorOr(*st, 5, 'N') != r.reportType || st->IsNull(1))
            continue;
        // Dropping the time keeps a payment made at 15:00 on the last day inside a window that
        // ends on that day at midnight.
        payments.push_back({static_cast<int16_t>(st->GetInt64(0)), plat::DateOf(st->GetDateTime(1)),
                            NumberOr0(*st, 2), NumberOr0(*st, 3), NumberOr0(*st, 4)});
    }
    return payments;
}

struct Window {
    TDateTime from;  // included
    TDateTime to;    // included
};

Window WindowOf(const ConceptRule& rule, const CalculationBaseRequest& r)
{
    const TDateTime end = plat::DateOf(r.end);
    if (!rule.variable)
        return {plat::DateOf(r.start), end};
    // Gives the last day left out, hence the + 1 below. With an end of 31 March 2024, 30 days go
    // back to 1 March and the window is 2 to 31 March; one month goes back to 29 February and the
    // window is 1 to 31 March.
    const TDateTime before = rule.unit == 'D' ? end - rule.range : MonthsBefore(end, rule.range);
    return {before + 1, end};  // payments after that date
}

// Sums, then the average the rule asks for; nullopt-like flag when nothing was paid.
bool Evaluate(const ConceptRule& rule, const std::vector<Payment>& payments, const Window& window,
              CalculationBaseRow& out)
{
    out = {};
    out.code = rule.code;
    TDateTime latest = -1e9;
    bool any = false;
    for (const Payment& p : payments)
        if (p.code == rule.code && p.date >= window.from && p.date <= window.to) {
            any = true;
            latest = std::max(latest, p.date);
        }
    if (!any)
        return false;
    const bool onlyLatest = rule.variable && rule.average == 'U';
    // Needs a second pass because the latest date is known only after the first has seen every
    // payment. Under 'U', several payments on that same day are all added.
    for (const Payment& p : payments)
        if (p.code == rule.code && p.date >= window.from && p.date <= window.to &&
            (!onlyLatest || p.date == latest)) {
            out.quantity += p.quantity;
            out.value += p.value;
            out.base += p.base;
        }
    if (!rule.variable)
        return true;
    long double factor = 1;
    // Divides the sum by the months in the range: 90 days give 90 / 30 = 3, the same as a range of
    // 3 months. A variable rule has a range above 0, so the divisor cannot be zero.
    if (rule.average == 'P')
        factor /= rule.unit == 'D' ? rule.range / 30.0L : static_cast<long double>(rule.range);
    // A null or zero percentage leaves the factor alone. For 50 percent on a 3-month average the
    // factor is 1/3 * 0.5, so a sum of 600 becomes 100.
    if (rule.percent > 0)
        factor *= rule.percent / 100.0L;
    out.quantity *= factor;
    out.value *= factor;
    out.base *= factor;
    return true;
}

CalculationBaseRequest ReadRequest(const std::vector<Variant>& args)
{
    const std::string method = "ValidaIngLey";
    // Positions in this array are fixed; elements 0 and 3 are not read here.
    const std::vector<Variant>& in = ArrayArg(args, 0, method);
    if (in.size() < 8)
        throw plat::EConvertError("Argumento inválido para ValidaIngLey: se esperaban 8 parámetros");
    CalculationBaseRequest r;
    r.company = IntegerOf(in[1], method, "la empresa");
    r.basePrototype = IntegerOf(in[2], method, "el prototipo de la base");
    r.start = DateOf(in[4], method, "la fecha inicial");
    r.end = DateOf(in[5], method, "la fecha final");
    r.employee = Int64Of(in[6], method, "el empleado");
    r.contract = TextOf(in[7], method, "el contrato");
    // The report type travels as an optional ninth parameter.
    if (in.size() > 8 && in[8].IsString())
        r.reportType = Indicator(in[8].ToText());
    if (r.reportType != 'N' && r.reportType != 'P')
        throw plat::EConvertError("Argumento inválido para ValidaIngLey: el tipo de reporte debe ser N o P");
    return r;
}

Variant ValidaIngLey(ServerContext& context, RpcCallContext& call, std::vector<Variant>& args)
{
    const SessionData& session = CurrentSession(call);
    const CalculationBaseRequest request = ReadRequest(args);
    if (request.company != session.company) {
        args[2] = Variant("La empresa " + std::to_string(request.company) + " no es la empresa de la sesión");
        return Variant(int32_t{0});
    }
    try {
        // The packet is complete before args[1] is assigned, so a database error leaves args[1] as
        // it came in.
        const std::string packet = CalculationBasePacket(ComputeCalculationBase(context.Db(), request));
        args[1] = Variant(std::vector<Variant>{Variant(packet)});
        args[2] = Variant("");
        return Variant(int32_t{1});
    } catch (const plat::EDatabaseError& e) {
        // On a server backend any database error drops the connection, whether or not it was lost;
        // a SQLite connection is kept.
        if (context.Settings().dbUri.rfind("sqlite:", 0) != 0)
            context.DropDb();
        args[2] = Variant(std::string("Error calculando la base del contrato: ") + e.what());
        return Variant(int32_t{0});
    }
}

}  // namespace

TDateTime MonthsBefore(TDateTime date, int months)
{
    const plat::DateParts d = plat::DecodeDate(date);
    // Counts months from year 0 so that borrowing across years is plain division: 31 January 2024
    // less 2 months is 24288 - 2 = 24286, which gives year 2023, month 11, and the day is cut to
    // 30.
    int index = d.year * 12 + (d.month - 1) - months;
    const int year = index / 12, month = index % 12 + 1;
    return plat::EncodeDate(year, month, std::min<int>(d.day, plat::DaysInMonth(year, month)));
}

std::vector<CalculationBaseRow> ComputeCalculationBase(DbConnection& db, const CalculationBaseRequest& request)
{
    const std::vector<ConceptRule> rules = BaseConcepts(db, request);
    const std::vector<Payment> payments = ContractPayments(db, request);
    std::vector<CalculationBaseRow> rows;
    // Rows keep the rules' order by concept code, and a concept without payments in its window
    // gets no row.
    for (const ConceptRule& rule : rules) {
        CalculationBaseRow row;
        if (Evaluate(rule, payments, WindowOf(rule, request), row))
            rows.push_back(row);
    }
    return rows;
}

std::string CalculationBasePacket(const std::vector<CalculationBaseRow>& rows)
{
    plat::TClientDataSet ds;
    // The order of these definitions fixes the column indexes 0 to 3 used in the load loop below.
    ds.FieldDefs().Add("COD_CONC", plat::ftSmallint);
    ds.FieldDefs().Add("CAN_RETO", plat::ftFloat);
    ds.FieldDefs().Add("VAL_RETO", plat::ftFloat);
    ds.FieldDefs().Add("BAS_RETO", plat::ftFloat);
    ds.CreateDataSet();
    ds.BeginLoad();
    for (const CalculationBaseRow& row : rows) {
        ds.LoadAppendRow();
        ds.LoadSetInteger(0, row.code);
        ds.LoadSetFloat(1, static_cast<double>(row.quantity));
        ds.LoadSetFloat(2, static_cast<double>(row.value));
        ds.LoadSetFloat(3, static_cast<double>(row.base));
    }
    ds.EndLoad();
    return plat::SaveDataPacket(ds);
}

void RegisterValidaIngLey(RpcDispatcher& dispatcher, ServerContext& context)
{
    // The handler holds context by reference, so context must outlive the calls. The three
    // arguments are the request array, the packet and the message.
    dispatcher.Register("ValidaIngLey", 3, [&context](RpcCallContext& call, std::vector<Variant>& args) {
        return ValidaIngLey(context, call, args);
    });
}

}  // namespace server
