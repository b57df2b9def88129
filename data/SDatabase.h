#pragma once
// The direct-database connection of the general library's process log:
// its descriptive properties, stored only. It opens nothing yet; the
// direct mode arrives with the process log.

#include <string>

namespace data {

class SDatabase {
public:
    explicit SDatabase(std::string name = {}) : Name(std::move(name)) {}

    std::string Name;
    std::string SProgramName;
    std::string SUser;
    std::string SPassword;  // never logged
    bool STransac = false;
    int SIsolationLevel = 0;
};

}  // namespace data
