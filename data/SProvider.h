#pragma once
// The dataset provider's descriptive properties, stored only. The module
// creates none; the class exists for callers that name it.

#include "data/SClientDataSet.h"

#include <string>

namespace data {

class SProvider {
public:
    explicit SProvider(std::string name = {}) : Name(std::move(name)) {}

    std::string Name;
    std::string SAuditoria;
    std::string SProgramName;
    std::string SIPcliente;
    std::string SMaquinaCliente;
    std::string SHostNameLog;
    std::string SDataBaseLog;
    std::string SUserDataBaseLog;
    std::string SPasswordDataBaseLog;  // never logged

    // The before-update-record hook; audits nothing.
    void GenerarAuditoria(const void* sender, plat::TClientDataSet& source, plat::TClientDataSet& delta,
                          TUpdateKind kind);
};

}  // namespace data
