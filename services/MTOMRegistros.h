#pragma once
// The records of the attachment service's contract, named as the service
// names them: three SOAP headers and the outcome record of its calls.

#include <cstdint>
#include <string>

namespace services {

struct T_KEY_HEADER_ATACHMENT {
    int32_t EMPRESA = 0;
    std::string GUID;
};

struct T_KEY_DETAIL_ATACHMENT {
    int32_t EMPRESA = 0;
    int32_t KEY = 0;
    uint32_t CURRENT = 0;
};

struct T_KEY_ATACHINFO {
    int32_t EMPRESA = 0;
    std::string TABLA;
    std::string PROGRAMA;
    std::string LLAVE;
    std::string FILE;
    int32_t TIPO = 0;
    std::string GUID;
};

// CODIGO_SALIDA 0 is success; the description is a message, the list of
// attachments or the identifier of an uploaded file.
struct T_SALIDA {
    int32_t CODIGO_SALIDA = 0;
    std::string DESCRIPCION_SALIDA;
};

}  // namespace services
