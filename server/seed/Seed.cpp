/*
 * Fills the suite's tables with invented companies, employees, contracts and payroll, drawn from a
 * fixed catalogue by a seeded random generator. SeedDatabase checks the options and hands them to
 * a Seeder, whose Run empties the tables, writes the shared rows, then each company's setup and
 * people, and commits once at the end. Most rows go through TableWriter, which places values by
 * column name; the payroll history is written by SeedPayroll into a bulk insert of its own. The
 * order of the random draws is part of the result: adding, dropping or moving one changes the rows
 * after it.
 */
#include "server/seed/Seed.h"

#include "server/db/DbTransaction.h"
#include "server/db/Schema.h"
#include "server/seed/SeedCatalog.h"
#include "server/seed/SeedPayroll.h"
#include "server/seed/SeedRandom.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unordered_set>

namespace server {

namespace {

using plat::Variant;
namespace code = seedcode;

// Stored in ACT_USUA by TableWriter::Row, so it marks the rows built there. The payroll rows have
// no audit columns in their list and do not carry it.
constexpr const char* kSeedUser = "SEMILLA";
constexpr const char* kProgram = "NMQOLBA";
constexpr const char* kParametersProgram = "VNMEPARC";
// Also keeps contract numbers distinct within a company, because newContract prints the sequence
// modulo 1000000. Beyond this limit contract 1000001 would print the same six digits as contract
// 1.
constexpr int kMaxContracts = 1000000;
constexpr int kMaxMonths = 240;
// The moment every seeded row says it was written: fixed, so that the data is too.
const plat::TDateTime kSeedMoment = plat::EncodeDateTime(2026, 7, 1, 6, 0, 0, 0);

// The cast narrows to 16 bits, so this is for small codes and flags only. Identity numbers and
// NITs, which run past 32767, go through big.
Variant sm(int value) { return Variant(static_cast<int16_t>(value)); }
Variant big(int64_t value) { return Variant(value); }
Variant num(double value) { return Variant(value); }
Variant txt(const std::string& value) { return Variant(value); }
Variant day(plat::TDateTime value) { return Variant::FromDate(value); }
// Turns a null pointer into a database null, which concepts without averaging data need. Passing
// the same pointer to txt would build a std::string from null, which is undefined.
Variant orNull(const char* value) { return value ? Variant(value) : Variant::Null(); }

// Rows of one table, by column name; audit columns filled in.
class TableWriter {
public:
    // Hands the bulk insert the column names in the order of the table definition. Row and Set use
    // the same order, so position i in a row is column i of the insert. The definition is kept by
    // reference and has to outlive the writer.
    TableWriter(DbConnection& db, std::string_view table) : def_(FindTable(table))
    {
        std::vector<std::string> names;
        for (const ColumnDef& column : def_.columns)
            names.push_back(column.name);
        bulk_ = db.BulkInsert(def_.name, names);
    }

    // Returns a full-width row of nulls with the audit columns already set. A column the caller
    // never sets therefore reaches the database as null, and a table without audit columns simply
    // gets no match here.
    std::vector<Variant> Row() const
    {
        std::vector<Variant> row(def_.columns.size(), Variant::Null());
        for (std::size_t i = 0; i < def_.columns.size(); ++i) {
            const std::string& name = def_.columns[i].name;
            if (name == "ACT_USUA")
                row[i] = Variant(kSeedUser);
            else if (name == "ACT_HORA")
                row[i] = Variant::FromDate(kSeedMoment);
            else if (name == "ACT_ESTA")
                row[i] = Variant("A");
        }
        return row;
    }

    // Finds the position by a linear search on the name. An unknown column raises instead of being
    // skipped, so a misspelt name stops the seeding rather than leaving a silent null.
    void Set(std::vector<Variant>& row, std::string_view column, Variant value) const
    {
        for (std::size_t i = 0; i < def_.columns.size(); ++i) {
            if (def_.columns[i].name == column) {
                row[i] = std::move(value);
                return;
            }
        }
        throw plat::Exception("La tabla " + def_.name + " no tiene la columna " + std::string(column));
    }

    void Add(const std::vector<Variant>& row) { bulk_->Add(row); }
    // Has to be called after the last Add. The writer has no destructor that does it, so each user
    // of the class ends with this call.
    void Finish() { bulk_->Finish(); }

private:
    const TableDef& def_;
    std::unique_ptr<DbBulkInsert> bulk_;
};

// One call per row: Insert(writer, {{"COD_EMPR", sm(1)}, ...}).
void Insert(TableWriter& writer, std::initializer_list<std::pair<const char*, Variant>> values)
{
    // Columns missing from the list keep what Row gave them: null, or the audit value. When a
    // column is listed twice the later value wins.
    std::vector<Variant> row = writer.Row();
    for (const auto& [column, value] : values)
        writer.Set(row, column, value);
    writer.Add(row);
}

// The fixed facts of one seeded company. The contracts field is the exact number people will
// write, and afterStatutory differs between the two companies so that both settings of VAL_DDLY
// occur in the data.
struct Company {
    int code;
    const char* initials;
    const char* name;
    int64_t nit;
    int contracts;
    const char* afterStatutory;  // NM_EPARC.VAL_DDLY
};

// Holds what one seeding run shares: the connection, the history window, the weighted pick lists
// and the running counts. It is meant for a single Run, since summary_ and done_ are not reset.
// The options are kept by reference and must outlive the object.
class Seeder {
public:
    // Moves the end date to the last day of its month, whatever day was given, then counts back to
    // the first month of history. It also prepares the weighted lists that employeeRow and
    // newContract draw from.
    Seeder(DbConnection& db, const SeedOptions& options)
        : db_(db), options_(options), catalog_(TheSeedCatalog()), endDate_(DemoEndDate(options.endDate))
    {
        const plat::DateParts end = plat::DecodeDate(endDate_);
        // Counts the end month itself as one of the months. An end of June 2026 with 6 months
        // gives 6 - 5 = 1, January 2026; with 12 months it gives 6 - 11 = -5, and one turn of the
        // loop makes that July 2025.
        int month = end.month - (options.months - 1), year = end.year;
        while (month < 1) {
            month += 12;
            --year;
        }
        firstYear_ = year;
        firstMonth_ = month;
        windowStart_ = plat::EncodeDate(year, month, 1);
        // Each place is repeated as often as its weight, so a uniform index gives a weighted
        // choice. The weights add up to 118, and Bogotá with 30 is drawn about once in four.
        // Departments and localities have weight 0 and never become a residence.
        for (const SeedPlace& place : catalog_.places) {
            for (int i = 0; i < place.weight; ++i)
                residences_.push_back(&place);
        }
        // Same scheme for positions: the weights add up to 96, so OP001 with 20 is about a fifth
        // of the draws. The pointers refer to the static catalogue, which outlives the seeder.
        for (const SeedPosition& position : catalog_.positions) {
            for (int i = 0; i < position.weight; ++i)
                positions_.push_back(&position);
        }
    }

    // The order matters: the tables must exist before they are emptied, and the shared rows are
    // written before the company rows that use their codes.
    SeedSummary Run()
    {
        // Runs before the transaction opens, so a later failure that rolls back the rows does not
        // cover this step.
        CreateSchema(db_);
        DbTransaction transaction(db_);
        clearTables();
        sharedRows();
        // The second company gets a tenth of the contracts but no fewer than 20: 200 gives 20, 50
        // still gives 20, and 1000 gives 100.
        const Company companies[] = {
            {1, "CANDINA", "Comercializadora Andina S.A.S.", 900123456, options_.contracts, "S"},
            {2, "SICARIBE", "Servicios Industriales del Caribe S.A.", 800987654,
             std::max(20, options_.contracts / 10), "N"},
        };
        // Set before the first contract is written, because people passes it to the progress
        // callback and compares done_ with it to recognise the last one.
        total_ = companies[0].contracts + companies[1].contracts;
        for (const Company& company : companies)
            seedCompany(company);
        transaction.Commit();
        // A freshly filled database has no statistics yet: PostgreSQL's
        // planner would then scan a whole company's history for each slice
        // until the autovacuum daemon comes by. Only our tables: a bare
        // ANALYZE walks every schema, and fails on one dropped meanwhile.
        if (db_.Engine() == DbEngine::PostgreSql)
            db_.Execute("ANALYZE " + tableNames());
        return summary_;
    }

private:
    // Empties the tables inside the open transaction, so the old rows come back if the seeding
    // fails before the commit.
    void clearTables()
    {
        const std::vector<TableDef>& tables = SuiteTables();
        if (db_.Engine() == DbEngine::PostgreSql) {
            // One statement names all the tables, since PostgreSQL refuses to truncate a table
            // that another one references unless both are listed. RESTART IDENTITY also resets the
            // sequences, so generated numbers start over on each seeding.
            db_.Execute("TRUNCATE " + tableNames() + " RESTART IDENTITY");
            return;
        }
        // Goes through the list backwards, so that a table referring to one listed before it is
        // emptied first.
        for (auto table = tables.rbegin(); table != tables.rend(); ++table)
            db_.Execute("DELETE FROM " + table->name);
    }

    // Joins the names with commas for TRUNCATE and ANALYZE. The separator goes in front of each
    // name except the first, so there is none left over at the end.
    static std::string tableNames()
    {
        std::string names;
        for (const TableDef& table : SuiteTables())
            names += (names.empty() ? "" : ", ") + table.name;
        return names;
    }

    // Writes what does not belong to one company: countries, places, user types, programs and the
    // override flag, and then the user through userRows.
    void sharedRows()
    {
        TableWriter countries(db_, "GN_PAISE");
        for (const SeedCountry& country : catalog_.countries)
            Insert(countries, {{"COD_PAIS", sm(country.code)}, {"NOM_PAIS", txt(country.name)}});
        countries.Finish();

        TableWriter places(db_, "GN_DIVIP");
        for (const SeedPlace& place : catalog_.places) {
            // Marks only true municipalities. {5, 1, 0} Medellín gives 1, while the department {5,
            // 0, 0} and the locality {11, 1, 7} Bosa give 0.
            const bool municipality = place.municipality != 0 && place.locality == 0;
            Insert(places, {{"COD_PAIS", sm(code::kColombia)},
                            {"COD_DPTO", sm(place.department)},
                            {"COD_MPIO", sm(place.municipality)},
                            {"COD_LOCA", sm(place.locality)},
                            {"NOM_MPIO", txt(place.name)},
                            {"IND_MPIO", sm(municipality ? 1 : 0)}});
        }
        places.Finish();

        TableWriter userTypes(db_, "GN_TUSUA");
        for (const auto& [type, name] : {std::pair{"A", "Auditor"}, std::pair{"C", "Con permisos por programa"},
                                         std::pair{"D", "Administrador"}})
            Insert(userTypes, {{"TIP_USUA", txt(type)}, {"NOM_TUSU", txt(name)}});
        userTypes.Finish();

        TableWriter programs(db_, "GN_PROGR");
        Insert(programs, {{"COD_PROG", txt(kProgram)}, {"NOM_PROG", txt("Reporte Nivel de Endeudamiento")}});
        Insert(programs, {{"COD_PROG", txt(kParametersProgram)}, {"NOM_PROG", txt("Parámetros de Nómina")}});
        programs.Finish();
        // The help of the payroll parameters is the page shipped beside the programs.
        TableWriter paths(db_, "GN_RUTPR");
        Insert(paths, {{"COD_PROG", txt(kParametersProgram)}, {"RUT_PROG", txt("xdg-open ayuda/VNmEparc.html")}});
        paths.Finish();

        // The percentage override for the companies of flag group 2 only.
        TableWriter flags(db_, "GN_DIGIF");
        // The value is stored as text, with its type in TIP_DATO. EMP_VARI 2 meets the COD_DIFL
        // that organisation writes, which is the company's own code, so only company 2 falls under
        // this row.
        Insert(flags, {{"COD_VARI", txt("V0000116")},
                       {"PAI_VARI", sm(code::kColombia)},
                       {"EMP_VARI", sm(2)},
                       {"NOM_VARI", txt("Porcentaje de endeudamiento máximo")},
                       {"VAL_VARI", txt("35")},
                       {"TIP_DATO", txt("N")}});
        flags.Finish();

        userRows();
    }

    // The user may use company 1 and this program; company 2 is not theirs.
    void userRows()
    {
        TableWriter users(db_, "GN_USUAR");
        // TIP_USUA must be one of the types sharedRows wrote to GN_TUSUA; D is the administrator.
        Insert(users, {{"COD_USUA", txt(options_.user)},
                       {"NOM_USUA", txt("Usuario de demostración")},
                       {"COD_LANG", txt("ES")},
                       {"TIP_USUA", txt("D")},
                       {"IND_ACTI", txt("A")},
                       {"IND_BLOQ", txt("N")}});
        users.Finish();
        TableWriter passwords(db_, "GN_UCLAV");
        // Only the hash given in the options is stored. Its date is the fixed seed moment rather
        // than the clock, which keeps repeated runs identical.
        Insert(passwords, {{"COD_USUA", txt(options_.user)},
                           {"HAS_CLAV", txt(options_.passwordHash)},
                           {"FEC_CLAV", day(kSeedMoment)}});
        passwords.Finish();
        TableWriter companies(db_, "GN_USEMP");
        Insert(companies, {{"COD_USUA", txt(options_.user)}, {"COD_EMPR", sm(1)}, {"TIP_USUA", txt("D")}});
        companies.Finish();
        TableWriter programs(db_, "GN_USPRO");
        Insert(programs, {{"COD_USUA", txt(options_.user)},
                          {"COD_EMPR", sm(1)},
                          {"COD_PROG", txt(kProgram)},
                          {"IND_ACCE", txt("S")}});
        programs.Finish();
    }

    void seedCompany(const Company& company)
    {
        // Each company has its own random stream: seed 1 gives 1000004 for company 1 and 1000005
        // for company 2. The draws made for the first therefore do not shift those of the second.
        SeedRandom random(options_.seed * 1000003u + static_cast<uint64_t>(company.code));
        organisation(company);
        payrollSetup(company);
        people(company, random);
    }

    void organisation(const Company& company)
    {
        // Writes the company and its own copies of the catalogue's cost centres, positions,
        // parameters and groups. The codes are the same in both companies, and COD_EMPR tells the
        // copies apart.
        TableWriter companies(db_, "GN_EMPRE");
        Insert(companies, {{"COD_EMPR", sm(company.code)},
                           {"INI_EMPR", txt(company.initials)},
                           {"NOM_EMPR", txt(company.name)},
                           {"NIT_EMPR", big(company.nit)},
                           {"PAI_EMPR", sm(code::kColombia)},
                           {"COD_DIFL", sm(company.code)},
                           {"COD_LANG", txt("ES")}});
        companies.Finish();

        TableWriter centres(db_, "GN_CCOST");
        for (const SeedCostCentre& centre : catalog_.costCentres)
            Insert(centres, {{"COD_EMPR", sm(company.code)},
                             {"COD_CCOS", sm(centre.code)},
                             {"NOM_CCOS", txt(centre.name)}});
        centres.Finish();

        TableWriter positions(db_, "BI_CARGO");
        for (const SeedPosition& position : catalog_.positions)
            Insert(positions, {{"COD_EMPR", sm(company.code)},
                               {"COD_CARG", txt(position.code)},
                               {"NOM_CARG", txt(position.name)}});
        positions.Finish();

        TableWriter parameters(db_, "NM_PARES");
        for (const SeedParameter& parameter : catalog_.parameters)
            Insert(parameters, {{"COD_EMPR", sm(company.code)},
                                {"COD_PARE", sm(parameter.code)},
                                {"NOM_PARE", txt(parameter.name)},
                                {"VAL_ENDE", num(parameter.value)},
                                {"TIP_ENDE", txt(parameter.type)},
                                {"POR_ENDE", num(parameter.percent)}});
        parameters.Finish();

        TableWriter groups(db_, "NM_GPROT");
        for (const SeedGroup& group : catalog_.groups)
            Insert(groups, {{"COD_EMPR", sm(company.code)},
                            {"COD_GPRO", sm(group.code)},
                            {"NOM_GPRO", txt(group.name)},
                            {"COD_PARE", sm(group.parameter)}});
        groups.Finish();

        TableWriter services(db_, "GN_WEBSE");
        Insert(services, {{"COD_EMPR", sm(company.code)},
                          {"TIP_SERV", txt("M")},
                          {"WES_URLU", txt("http://127.0.0.1:8089/SMTOMServiceManager.svc")}});
        services.Finish();
    }

    void payrollSetup(const Company& company)
    {
        TableWriter reportParameters(db_, "NM_EPARC");
        // COD_BASE and COD_DELI name prototypes that are written further down in this method, so
        // the codes here and there must stay the same.
        Insert(reportParameters, {{"COD_EMPR", sm(company.code)},
                                  {"COD_BASE", sm(code::kBasePrototype)},
                                  {"COD_DELI", sm(code::kPayrollLoanPrototype)},
                                  {"VAL_DDLY", txt(company.afterStatutory)},
                                  {"VAL_LIBR", txt("N")},
                                  {"PRO_NEPR", sm(0)},
                                  {"POR_ENPR", num(0)},
                                  {"TIP_PRIM", txt("N")},
                                  {"VAL_PRIM", txt("N")}});
        reportParameters.Finish();

        TableWriter concepts(db_, "NM_CONCE");
        for (const SeedConcept& item : catalog_.concepts)
            Insert(concepts, {{"COD_EMPR", sm(company.code)},
                              {"COD_CONC", sm(item.code)},
                              {"NOM_CONC", txt(item.name)},
                              {"TIP_CONC", txt(item.type)},
                              {"AFE_ENDE", txt(item.affects)}});
        concepts.Finish();

        TableWriter prototypes(db_, "NM_TPROT");
        for (const auto& [prototype, name] :
             {std::pair{code::kPayrollPrototype, "Nómina quincenal"},
              std::pair{code::kBasePrototype, "Base del nivel de endeudamiento"},
              std::pair{code::kPayrollLoanPrototype, "Descuentos de libranza (Ley 1527)"}})
            Insert(prototypes, {{"COD_EMPR", sm(company.code)}, {"COD_PROT", sm(prototype)}, {"NOM_PROT", txt(name)}});
        prototypes.Finish();

        TableWriter members(db_, "NM_PROTO");
        // These two prototypes hold all 22 concepts, and the priority is the concept's place in
        // the catalogue, 1 to 22, starting over for each prototype. Reordering the catalogue
        // changes the priorities.
        for (const int prototype : {code::kPayrollPrototype, code::kBasePrototype}) {
            int priority = 0;
            for (const SeedConcept& item : catalog_.concepts)
                prototypeMember(members, company, prototype, item, ++priority);
        }
        // The loan prototype has a single member, found by its code. If the catalogue had no
        // concept with that code, the prototype would be left without members and no error raised.
        for (const SeedConcept& item : catalog_.concepts) {
            if (item.code == code::kPayrollLoan)
                prototypeMember(members, company, code::kPayrollLoanPrototype, item, 1);
        }
        members.Finish();

        // One row per company says which concept plays each statutory role. The codes come from
        // the seedcode constants, not from the catalogue, so both have to agree.
        TableWriter statutory(db_, "NM_PARCO");
        Insert(statutory, {{"COD_EMPR", sm(company.code)},
                           {"COD_PENS", sm(code::kPension)},
                           {"COD_VOLU", sm(code::kVoluntaryPension)},
                           {"COD_SALU", sm(code::kHealth)},
                           {"COD_FONS", sm(code::kSolidarity)},
                           {"COD_RETE", sm(code::kWithholding)},
                           {"COD_PRI1", sm(code::kServiceBonus)},
                           {"COD_SUEL", sm(code::kSalary)},
                           {"COD_TRAN", sm(code::kTransport)},
                           {"COD_ALIM", sm(code::kFoodAid)}});
        statutory.Finish();
    }

    // Copies a concept's averaging settings into a prototype. Concepts that are not variable have
    // null pointers for the average and the unit, which orNull stores as nulls.
    static void prototypeMember(TableWriter& members, const Company& company, int prototype,
                                const SeedConcept& item, int priority)
    {
        Insert(members, {{"COD_EMPR", sm(company.code)},
                         {"COD_PROT", sm(prototype)},
                         {"COD_CONC", sm(item.code)},
                         {"INC_VARI", txt(item.variable ? "S" : "N")},
                         {"PRI_PROT", sm(priority)},
                         {"TIP_PROM", orNull(item.average)},
                         {"UNI_VARI", orNull(item.unit)},
                         {"RAN_VARI", sm(item.range)},
                         {"POR_PROM", num(item.percent)}});
    }

    // --- Employees, contracts, payroll ---

    void people(const Company& company, SeedRandom& random)
    {
        // Employees, contracts and payroll are written side by side in one loop, because each
        // contract's history follows from the same draws. The three inserts stay open until the
        // loop ends.
        TableWriter employees(db_, "BI_EMPLE");
        TableWriter contracts(db_, "NM_CONTR");
        // This insert bypasses TableWriter and names its columns directly. The rows SeedPayroll
        // adds have to follow exactly this order.
        std::unique_ptr<DbBulkInsert> payroll = db_.BulkInsert(
            "NM_ACUMU",
            {"COD_EMPR", "COD_EMPL", "NRO_CONT", "COD_CONC", "FEC_ACUM", "TIP_LIQU", "CAN_ACUM", "VAL_ACUM", "BAS_ACUM"});
        SeedPayroll history(*payroll, firstYear_, firstMonth_, options_.months, endDate_);
        std::unordered_set<int64_t> identities;
        int made = 0, sequence = 0;
        while (made < company.contracts) {
            const int64_t employee = newIdentity(random, identities);
            // A second contract is considered only while two are still to be made, so the loop
            // ends exactly on the requested number. With one left the Chance call is skipped and
            // draws nothing.
            const bool twoContracts = company.contracts - made >= 2 && random.Chance(0.06);
            // Gets the number the employee's first contract is about to take. An employee with
            // contracts 5 and 6 is E000005 and the next one E000007, so the internal codes have
            // gaps but no repeats.
            employeeRow(employees, company, employee, random, sequence + 1);
            std::vector<SeedContract> own;
            SeedContract current = newContract(employee, random, ++sequence);
            if (twoContracts) {
                // An earlier contract, ended before this one began.
                SeedContract previous = newContract(employee, random, ++sequence);
                previous.active = false;
                // Keeps the earlier hire at least 400 days before the current one, which leaves
                // room for a contract and its end. A current contract from 2012-06-15 caps the
                // earlier hire at 2011-05-12.
                previous.hired = randomDay(random, plat::EncodeDate(2005, 1, 1),
                                           std::min(plat::EncodeDate(2015, 12, 31), current.hired - 400));
                own.push_back(previous);
            } else if (random.Chance(0.03)) {
                current.active = false;
                // A single contract made inactive gets a new hire date, since the one from
                // newContract may lie inside the history window, while contractRow wants it to
                // have ended before that window.
                current.hired = randomDay(random, plat::EncodeDate(2008, 1, 1), plat::EncodeDate(2018, 12, 31));
            }
            own.push_back(current);
            for (SeedContract& contract : own) {
                // newContract does not set the company, so it is filled in before the contract
                // goes to contractRow and SeedPayroll.
                contract.company = company.code;
                contractRow(contracts, company, contract, random, own);
                // Inactive contracts get a contract row but no payroll rows.
                if (contract.active)
                    summary_.payrollRows += history.Write(contract, random);
                ++made;
                ++summary_.contracts;
                done_++;
                // Reports each hundredth contract and the last one, counted over both companies: a
                // total of 220 gives calls at 100, 200 and 220. The calls come before the commit,
                // so the last one does not yet mean that the data is stored, and an exception from
                // the callback ends the seeding.
                if (options_.progress && (done_ % 100 == 0 || done_ == total_))
                    options_.progress(done_, total_);
            }
            ++summary_.employees;
        }
        employees.Finish();
        contracts.Finish();
        payroll->Finish();
    }

    // Draws again until the number is new. The set belongs to one call of people, so numbers are
    // unique within a company only. With at most a million contracts against more than a billion
    // values, repeats are rare.
    static int64_t newIdentity(SeedRandom& random, std::unordered_set<int64_t>& used)
    {
        for (;;) {
            const int64_t identity = random.Between(10000000, 1199999999);
            if (used.insert(identity).second)
                return identity;
        }
    }

    // Adds a whole number of days to the first date. From 2026-01-01 to 2026-06-10 the offset is
    // drawn between 0 and 160.
    static plat::TDateTime randomDay(SeedRandom& random, plat::TDateTime first, plat::TDateTime last)
    {
        return first + static_cast<double>(random.Between(0, static_cast<int64_t>(last - first)));
    }

    void employeeRow(TableWriter& employees, const Company& company, int64_t employee, SeedRandom& random,
                     int sequence)
    {
        const bool female = random.Chance(0.48);
        const std::string given = random.Pick(female ? catalog_.femaleNames : catalog_.maleNames);
        const std::string surnames =
            std::string(random.Pick(catalog_.surnames)) + " " + random.Pick(catalog_.surnames);
        const bool foreign = random.Chance(0.04);
        const SeedPlace& home = *residences_[static_cast<std::size_t>(random.Next() % residences_.size())];
        char internal[16];
        std::snprintf(internal, sizeof internal, "E%06d", sequence);
        const plat::TDateTime born = randomDay(random, plat::EncodeDate(1962, 1, 1), plat::EncodeDate(2006, 6, 30));
        // Repeated entries act as weights: S, C and U are each two of the eight, D and V one each.
        static const std::vector<const char*> civilStates{"S", "S", "C", "C", "U", "U", "D", "V"};
        Insert(employees, {{"COD_EMPR", sm(company.code)},
                           {"COD_EMPL", big(employee)},
                           {"TIP_DOCU", txt(foreign ? "CE" : "CC")},
                           {"NOM_EMPL", txt(given)},
                           {"APE_EMPL", txt(surnames)},
                           {"SEX_EMPL", txt(female ? "F" : "M")},
                           {"FEC_NACI", day(born)},
                           {"EST_CIVI", txt(random.Pick(civilStates))},
                           {"NAC_IONA", txt(foreign ? "VENEZOLANA" : "COLOMBIANA")},
                           {"COD_INTE", txt(internal)},
                           {"PAI_RESI", sm(code::kColombia)},
                           {"DTO_RESI", sm(home.department)},
                           {"MPI_RESI", sm(home.municipality)}});
    }

    SeedContract newContract(int64_t employee, SeedRandom& random, int sequence)
    {
        // Makes an active contract with its position, group, salary, hire date, number and
        // deductions. The caller sets the company and may replace the hire date and the active
        // flag afterwards.
        SeedContract c;
        c.employee = employee;
        c.position = positions_[static_cast<std::size_t>(random.Next() % positions_.size())];
        // Starts from the position's group, which the special cases below may replace. The fixed
        // places are sequences 13, 110, 207 and so on, so 200 contracts have two of them and 20
        // have one.
        c.group = c.position->group;
        // A few in a group without indebtedness parameter, at fixed places so
        // that even the smallest company has some.
        if (sequence % 97 == 13)
            c.group = code::kUnparameterisedGroup;
        else if (random.Chance(0.04))
            c.group = code::kTemporaryGroup;
        c.salary = SeedThousands(c.position->minSalary +
                             random.Real() * (c.position->maxSalary - c.position->minSalary));
        // A position with one fixed salary keeps that exact amount instead of the SeedThousands
        // result. The random number above is drawn all the same.
        if (c.position->minSalary == c.position->maxSalary)
            c.salary = c.position->minSalary;
        // Most were hired before the history starts; some during it.
        c.hired = random.Chance(0.08) ? randomDay(random, windowStart_, endDate_ - 20)
                                      : randomDay(random, plat::EncodeDate(2008, 1, 1), windowStart_ - 1);
        char number[16];
        // NM, a four-digit year and six digits make 12 characters, for example NM2015000042; the
        // short form of the same contract is C000042. The sequence part keeps numbers apart within
        // the company.
        if (random.Chance(0.05))  // the long form uses all 12 characters
            std::snprintf(number, sizeof number, "NM%04d%06d", plat::DecodeDate(c.hired).year, sequence % 1000000);
        else
            std::snprintf(number, sizeof number, "C%06d", sequence % 1000000);
        c.number = number;
        // Has to follow the final salary, because the deductions are chosen from it.
        c.deductions = ChooseSeedDeductions(c.salary, random);
        return c;
    }

    void contractRow(TableWriter& contracts, const Company& company, const SeedContract& c, SeedRandom& random,
                     const std::vector<SeedContract>& employeeContracts)
    {
        // Sets columns one by one instead of through Insert, because some depend on conditions. An
        // active contract leaves FEC_DEJA null, and an open-ended one leaves FEC_VENC null.
        std::vector<Variant> row = contracts.Row();
        auto set = [&](const char* column, Variant value) { contracts.Set(row, column, std::move(value)); };
        // The position is checked too, because newContract may have moved an apprentice to another
        // group. Apprentices skip the fixed-term draw, so that Chance consumes nothing for them.
        const bool apprentice = c.group == code::kApprenticeGroup || c.position->group == code::kApprenticeGroup;
        const bool fixedTerm = !apprentice && random.Chance(0.2);
        set("COD_EMPR", sm(company.code));
        set("COD_EMPL", big(c.employee));
        set("NRO_CONT", txt(c.number));
        set("COD_CARG", txt(c.position->code));
        set("FEC_INGR", day(c.hired));
        set("FEC_ANTI", day(c.hired));
        set("IND_ACTI", txt(c.active ? "A" : "I"));
        if (!c.active) {
            // Left before the next contract of the employee, or before the history.
            plat::TDateTime limit = windowStart_ - 1;
            // The leaving date lies between 180 days after the hire and this limit, or on the
            // limit when 180 days would pass it. Hired on 2014-03-01 with the next contract from
            // 2016-05-10, the range is 2014-08-28 to 2016-05-09.
            for (const SeedContract& other : employeeContracts) {
                if (other.active)
                    limit = std::min(limit, other.hired - 1);
            }
            set("FEC_DEJA", day(randomDay(random, std::min(c.hired + 180, limit), limit)));
        }
        // The expiry is counted from the end of the history, not from the hire, so it lies at
        // least 30 days after the last payroll month.
        if (apprentice || fixedTerm)
            set("FEC_VENC", day(endDate_ + static_cast<double>(random.Between(30, 330))));
        set("REG_CESA", txt(apprentice ? "N" : random.Chance(0.03) ? "T" : "C"));
        set("SUE_BASI", num(c.salary));
        set("CON_FIJ1", num(c.position->group == code::kOperativeGroup ? 2 * code::kFoodAidPesos : 0));
        set("CON_FIJ2", num(0));
        set("CON_FIJ3", num(0));
        set("COD_GPRO", sm(c.group));
        set("TIP_SALA", txt(c.salary >= 13.0 * code::kMinimumWage ? "I" : "N"));
        set("TIP_CONT", txt(apprentice ? "A" : fixedTerm ? "F" : "I"));
        set("TIP_CNFJ", fixedTerm ? txt("A") : Variant::Null());
        set("COD_TNOM", sm(1));
        set("COD_CCOS", sm(random.Pick(c.position->costCentres)));
        set("COD_CENP", sm(1));
        set("COD_AREA", sm(c.position->riskArea));
        set("FOR_PAGO", txt(random.Chance(0.97) ? "T" : "C"));
        set("IND_SIND", txt(c.position->overtime && random.Chance(0.15) ? "S" : "N"));
        contracts.Add(row);
    }

    DbConnection& db_;
    const SeedOptions& options_;
    const SeedCatalog& catalog_;
    plat::TDateTime endDate_;
    // First day of the first month of history. Hire dates are drawn on either side of it and
    // inactive contracts end before it.
    plat::TDateTime windowStart_ = 0;
    int firstYear_ = 0, firstMonth_ = 0;
    // Pointers into the catalogue, repeated by weight; both lists must be non-empty, since their
    // sizes are used as divisors.
    std::vector<const SeedPlace*> residences_;
    std::vector<const SeedPosition*> positions_;
    SeedSummary summary_;
    int done_ = 0, total_ = 0;
};

// Checks the options before the database is touched, so a refused value leaves the schema and the
// old data alone.
void checkOptions(const SeedOptions& options)
{
    if (options.contracts < 1 || options.contracts > kMaxContracts)
        throw plat::Exception("El número de contratos debe estar entre 1 y " + std::to_string(kMaxContracts));
    if (options.months < 1 || options.months > kMaxMonths)
        throw plat::Exception("El número de meses debe estar entre 1 y " + std::to_string(kMaxMonths));
    // Compares plain ASCII ranges rather than using the locale's idea of a letter, so accented
    // characters are refused. The size counts bytes.
    const bool validUser =
        !options.user.empty() && options.user.size() <= 8 &&
        std::all_of(options.user.begin(), options.user.end(), [](char ch) {
            return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_';
        });
    if (!validUser)
        throw plat::Exception("El código de usuario debe tener de 1 a 8 letras, dígitos o '_': '" + options.user + "'");
    if (options.passwordHash.empty())
        throw plat::Exception("Falta el resumen de la clave del usuario");
}

}  // namespace

plat::TDateTime SeedEndDate() { return plat::EncodeDate(2026, 6, 30); }

// Keeps year and month and replaces the day, leap years included: 2028-02-10 becomes 2028-02-29.
// The Seeder constructor applies it as well, and a date already at the month's end stays as it is.
plat::TDateTime DemoEndDate(plat::TDateTime today)
{
    const plat::DateParts d = plat::DecodeDate(today);
    return plat::EncodeDate(d.year, d.month, plat::DaysInMonth(d.year, d.month));
}

plat::TDateTime SeedEndMonth(const std::string& text)
{
    // Indexes without a bounds check, so it may only be called once the size is known. The test
    // below checks the size first and && stops there.
    const auto digit = [&text](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    const bool shaped = text.size() == 7 && text[4] == '-' && digit(0) && digit(1) && digit(2) && digit(3) &&
                        digit(5) && digit(6);
    // Text of the wrong shape becomes year 0 and falls into the same error as a bad range, and
    // std::stoi only ever sees digits. 2026-6 fails on its length, 2026-13 on its month.
    const int year = shaped ? std::stoi(text.substr(0, 4)) : 0;
    const int month = shaped ? std::stoi(text.substr(5, 2)) : 0;
    if (year < 1900 || month < 1 || month > 12)
        throw plat::Exception("El mes final de la historia debe escribirse AAAA-MM (por ejemplo 2026-06): '" + text +
                              "'");
    return plat::EncodeDate(year, month, plat::DaysInMonth(year, month));
}

SeedSummary SeedDatabase(DbConnection& db, const SeedOptions& options)
{
    // Stands outside the try block so that messages about bad options reach the caller without the
    // seeding prefix.
    checkOptions(options);
    try {
        return Seeder(db, options).Run();
    } catch (...) {
        // Works on the exception being handled, so it must be called from inside the catch block.
        // The function has no return after it and relies on it always throwing.
        plat::RethrowWithContext("Sembrando la base de datos");
    }
}

}  // namespace server
