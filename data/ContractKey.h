#pragma once
// One contract of the population: the employee's code and the contract's
// number, as NM_CONTR keys them.

#include <compare>
#include <cstdint>
#include <string>

namespace data {

struct ContractKey {
    int64_t employee = 0;
    std::string contract;
    auto operator<=>(const ContractKey&) const = default;
};

}  // namespace data
