#pragma once
// The module-wide session values: one instance per loaded module
// (VariablesSesion::Modulo()), filled by the load entry point and by the
// base report form after the login, read by the forms, the data modules and
// the worker threads under these names. Texts are UTF-8 here; the exports
// convert at the boundary. An absent text is empty.
//
// The instance is plain data without a lock: the user-interface thread
// writes it before any worker thread starts, and workers only read it.
// Nothing here raises.

#include "data/ServerRegistry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lib {

struct VariablesSesion {
    // The texts the host hands to the load entry point, in its argument order.
    struct ArgumentosCarga {
        std::string protocolo;     // 2
        std::string alias;         // 3
        std::string servidor;      // 4
        std::string usuario;       // 5
        std::string clave;         // 6
        std::string empresa;       // 7: company code, user type, permissions
        std::string criterios;     // 8: parameter words
        std::string versionFecha;  // 9: "version;date"
    };

    static constexpr std::string_view kServerGUID = data::ServerRegistry::kClassicClassId;
    static constexpr std::string_view kServerName = data::ServerRegistry::kClassicProgId;
    static constexpr std::string_view kServerGUIDNet = data::ServerRegistry::kNetClassId;
    static constexpr std::string_view kServerNameNet = data::ServerRegistry::kNetProgId;
    static constexpr std::string_view kPublicKeyToken = "7c40d93a58f2b617";

    // From the load entry point.
    std::string gStProtocol;
    std::string gStAliasConn;
    std::string gStParSrv;
    std::string gStCodUsua;
    std::string gStPassUsua;
    std::string gStParEmpr;
    std::optional<std::vector<std::string>> gLstParametros;  // absent for a blank criteria text
    std::string gStVersionCliente;
    std::string gStFechaCliente;
    std::string gStServerGUID;
    std::string gStServerName;
    std::string gStServerGUIDNet;
    std::string gStServerNameNet;
    std::string gStPublicKeyToken;

    // From the main form and the base report form's session set-up and login.
    std::string gStNomProg;
    std::string gStUsuarioRed;
    std::string gStCodEmpr;
    std::string gStCodEmprIni;
    int16_t gSmCodEmpr = 0;
    std::string gStTipoUsua;
    std::string gStDirIP;
    int32_t gInSessionId = 0;
    std::string gStMotor;
    bool gBoAuditor = false;

    static VariablesSesion& Modulo();

    // The session values of a load, steps 1 to 5: the arguments copied,
    // the parameter words parsed, the server constants set, the version
    // and date split. The values of the form's set-up are left alone.
    void Cargar(const ArgumentosCarga& argumentos);
    // Back to the unloaded state: every value empty, the list absent.
    void Limpiar() { *this = VariablesSesion{}; }

    // Whether the host passed the word, ignoring letter case on both sides.
    bool ExisteParametro(std::string_view nombre) const;
};

// The parameter words of a criteria text: blank-separated words and
// double-quoted phrases, trimmed, without the entries that begin with
// "AND" in any letter case (the host's filter fragments). Leading blanks
// give one empty first entry. A double quote that does not open the
// remaining text is an ordinary character of its word.
std::vector<std::string> ParsearParametros(std::string_view criterios);

// "version;date;ignored" -> {"version", "date"}; a missing part is empty.
struct VersionFechaCliente {
    std::string version;
    std::string fecha;
};
VersionFechaCliente SepararVersionFecha(std::string_view texto);

// The lookup over an optional list: false when absent or empty.
bool ExisteParametro(const std::optional<std::vector<std::string>>& lista, std::string_view nombre);

}  // namespace lib
