#pragma once
// The first argument of ProgramLogin: the 8-element array [alias, user,
// password, user type, company (32-bit), program, workstation address,
// protocol], by name. The module and the batch commands write it; the
// server reads it.

#include "platform/Variant.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace data {

struct LoginRequest {
    enum Slot : std::size_t { Alias, User, Password, UserType, Company, Program, Address, Protocol, SlotCount };

    std::string alias;
    std::string user;
    std::string password;
    std::string userType;
    int32_t company = 0;
    std::string program;
    std::string address;  // the workstation's IPv4 address, as it says it has
    std::string protocol;

    plat::Variant ToArray() const;

    // Older clients send more elements; the rest is not read. A company
    // that is Empty or Null reads as 0. Raises plat::EConvertError naming
    // ProgramLogin and the element.
    static LoginRequest FromArray(const std::vector<plat::Variant>& elements);
};

}  // namespace data
