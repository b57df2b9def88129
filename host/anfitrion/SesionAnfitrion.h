#pragma once
// The session varuno-host hands to the module: the demo company's by
// default, then the settings file's values, then the command line's. The
// password never comes from the command line: --password-file (its first
// line), else VARUNO_PASSWORD, else (demo only) the demo settings file the
// embedded database's seed writes.
//
// Failures raise plat::Exception / plat::EInOutError with the message the
// host shows.

#include <optional>
#include <string>

namespace host {

struct SesionAnfitrion {
    std::string protocolo = "DCOM";
    std::string alias = "NMQOLBA";
    std::string servidor;  // empty: the in-process server on the embedded database
    std::string usuario = "DEMO";
    std::string clave;
    std::string empresa = "1D";  // company code, then the user-type letter
    std::string criterios;
    std::string versionFecha;    // "version;date"
    std::string archivoClave;
};

// Reads [Sesion] Protocolo, Alias, Servidor, Usuario, Empresa, Criterios,
// Version and ArchivoClave where present; a missing file raises
// EInOutError "No existe el archivo de sesión: <path>".
void LeerArchivoSesion(const std::string& ruta, SesionAnfitrion& sesion);

// The password from the file named by archivoClave or VARUNO_PASSWORD;
// nothing when neither is given. An unreadable file raises EInOutError.
std::optional<std::string> ClaveIndicada(const std::string& archivoClave);

// The demo company's password: VARUNO_PASSWORD, else Clave of the demo
// settings file after creating and seeding the embedded database when it is
// new. Raises the database's error, or plat::Exception when no password is
// known.
std::string ClaveDemo();

}  // namespace host
