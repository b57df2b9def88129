#pragma once
// The fixed material of the seed: places of Colombia with their DANE
// codes, names, the organisation of a company (cost centres, positions,
// prototype groups and their indebtedness parameters) and its payroll
// concepts. Changing a list changes the seeded data of every seed.

#include <string>
#include <vector>

namespace server {

struct SeedCountry {
    int code;  // as the DIAN numbers countries
    const char* name;
};

// A department (municipality 0) or a municipality (locality 0) or a locality.
struct SeedPlace {
    int department;
    int municipality;
    int locality;
    const char* name;
    int weight;  // how many employees live there, relatively; 0 for departments and localities
};

struct SeedPosition {
    const char* code;
    const char* name;
    int minSalary;
    int maxSalary;
    int group;  // NM_GPROT
    std::vector<int> costCentres;
    int weight;
    bool commissions;
    bool overtime;
    int riskArea;
};

struct SeedConcept {
    int code;
    const char* name;
    const char* type;     // "I" income, "E" deduction
    const char* affects;  // AFE_ENDE
    bool variable;
    const char* average;  // TIP_PROM
    const char* unit;     // UNI_VARI
    int range;            // RAN_VARI
    double percent;       // POR_PROM
};

struct SeedParameter {
    int code;
    const char* name;
    const char* type;  // TIP_ENDE as stored, lower case and blank included
    double value;
    double percent;
};

struct SeedGroup {
    int code;
    const char* name;
    int parameter;  // a code without NM_PARES row keeps its contracts out of the population
};

struct SeedCostCentre {
    int code;
    const char* name;
};

struct SeedCatalog {
    std::vector<SeedCountry> countries;
    std::vector<SeedPlace> places;
    std::vector<const char*> maleNames, femaleNames, surnames;
    std::vector<SeedCostCentre> costCentres;
    std::vector<SeedPosition> positions;
    std::vector<SeedParameter> parameters;
    std::vector<SeedGroup> groups;
    std::vector<SeedConcept> concepts;
};

const SeedCatalog& TheSeedCatalog();

// Codes the seed relies on.
namespace seedcode {
constexpr int kColombia = 169;
constexpr int kSalary = 1, kTransport = 2, kOvertimeDay = 3, kOvertimeNight = 4, kNightShift = 5, kSundays = 6,
              kCommissions = 7, kBonus = 8, kFoodAid = 9, kServiceBonus = 10, kTravel = 11;
constexpr int kHealth = 50, kPension = 51, kSolidarity = 52, kWithholding = 53, kLoan = 54, kPayrollLoan = 55,
              kCooperative = 56, kGarnishment = 57, kVoluntaryPension = 58, kPrepaidHealth = 59, kLifeInsurance = 60;
constexpr int kPayrollPrototype = 1, kBasePrototype = 10, kPayrollLoanPrototype = 11;
// Pesos: the monthly minimum wage and transport aid, the food aid per fortnight.
constexpr int kMinimumWage = 1423500, kTransportAid = 200000, kFoodAidPesos = 60000;
constexpr int kApprenticeGroup = 5, kTemporaryGroup = 6, kUnparameterisedGroup = 7, kOperativeGroup = 3;
}  // namespace seedcode

}  // namespace server
