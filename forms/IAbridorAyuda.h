#pragma once
// Where a help link's click goes out of the module: the host libraries
// (parameters, program update, a library target) and the desktop (web
// page, program). TAbridorAyudaSistema does it for real; tests record.

#include <string>

class IAbridorAyuda {
public:
    virtual ~IAbridorAyuda() = default;
    // VLuParams.dll SetParams; false when the library is missing (a missing
    // entry stores nothing and is no failure).
    virtual bool GuardarParametros(const std::string& texto) = 0;
    // The page in `navegador` ("msedge.exe", then "iexplore.exe"); false when
    // that browser is not there.
    virtual bool AbrirPagina(const std::string& direccion, const std::string& navegador) = 0;
    // vlusrlocal.dll actprogserv; raises plat::Exception when the library
    // cannot be loaded; a missing entry skips the update.
    virtual void ActualizarPrograma(const std::string& codigo, const std::string& argumento,
                                    const std::string& ruta) = 0;
    // The entry of a library target with its text; false when the library
    // or the entry is missing.
    virtual bool LlamarLibreria(const std::string& ruta, const std::string& entrada, const std::string& texto) = 0;
    // Starts a command line in a normal window, not waiting for it; raises
    // plat::Exception (Spanish, naming the program) when it cannot start.
    virtual void IniciarPrograma(const std::string& lineaComando) = 0;
};
