#pragma once
// The direct-database query of the general library's process log: its
// descriptive properties, stored only. It wraps no database yet; the
// direct mode arrives with the process log, which will give it a
// statement to run.

#include <string>

namespace data {

class SQuery {
public:
    explicit SQuery(std::string name = {}) : Name(std::move(name)) {}

    std::string Name;
    std::string SMainTable;
    int Company = 0;
    std::string Criteria;
    std::string SortCriteria;
    bool DebugMode = false;
    std::string SProgramName;
    std::string SUser;
    std::string OriginalSQL;
    std::string SIPcliente;
    std::string SMaquinaCliente;
    bool SLogSQL = false;
    std::string SFiltrarUsuarioLog;
    std::string SFiltrarProgramaLog;
    std::string STiempoLog;
    std::string SHostNameLog;
    std::string SDataBaseLog;
    std::string SUserDataBaseLog;
    std::string SPasswordDataBaseLog;  // never logged
};

}  // namespace data
