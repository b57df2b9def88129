#pragma once
// The attachment service client: lists, downloads, deletes and uploads the
// files that the suite keeps per company, program and table.
//
// No operation raises. Each starts with ErrorCode 0 and an empty
// ErrorMessage and returns true exactly when ErrorCode is still 0 at its
// end; otherwise ErrorCode holds 1001-1003 (identity), 2000-2003 (upload),
// 3000-3001 (listing), 4000 (download) or 5000 (delete) and ErrorMessage
// its Spanish text. Every call to the service is bounded by Opciones'
// timeouts.
//
// A download writes into a temporary file beside the target and renames it
// over the target only when the whole file arrived: a failed download
// leaves what was there. A deletion that the service refuses is an error
// (5000).

#include "services/MTOMHttp.h"
#include "services/TMTOMDBStoreNativeObject.h"
#include "services/TVMTOMArchivoItem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace services {

class TVMTOMClient {
public:
    // The address is fixed for the client's life; empty means the
    // service's development default.
    explicit TVMTOMClient(std::string URLService);

    const std::string& URLService() const { return FURLService; }
    int16_t CodEmpr = 0;  // must be non-zero
    std::string CodProg;  // must be non-blank
    std::string CodTabl;  // must be non-blank
    MTOMHttpOpciones Opciones;

    int32_t ErrorCode() const { return FErrorCode; }
    const std::string& ErrorMessage() const { return FErrorMessage; }
    // The result of the last listing.
    const std::vector<TVMTOMArchivoItem>& ListaArchivos() const { return FListaArchivos; }

    // The first attachment listed under pGUID into pFileName (created or replaced).
    bool BajarArchivo(const std::string& pGUID, const std::string& pFileName);
    // The first attachment listed under pGUID, from the service.
    bool EliminarArchivo(const std::string& pGUID);
    // Uploads pArchivo; vGUID receives the stored file's identifier, trimmed
    // and upper-cased (empty on failure).
    bool SubirArchivo(const std::string& pArchivo, int32_t pTipoArchivo, std::string& vGUID,
                      const std::string& pLlaveArchivo);
    bool ListarArchivo(const std::string& pGUID);

private:
    // Runs one operation: resets the error, turns any exception into
    // ErrorCode / ErrorMessage (generalCode for those not of our kind).
    bool ejecutar(const char* operacion, int32_t generalCode, const std::function<void()>& cuerpo);
    void validarIdentidad() const;
    TMTOMDBStoreNativeObject proxy() const;
    // The detail header of the first attachment listed under pGUID, or
    // false when the listing failed (ErrorCode tells why).
    bool primerAdjunto(const std::string& pGUID, T_KEY_DETAIL_ATACHMENT& vDetalle);

    std::string FURLService;
    int32_t FErrorCode = 0;
    std::string FErrorMessage;
    std::vector<TVMTOMArchivoItem> FListaArchivos;
};

}  // namespace services
