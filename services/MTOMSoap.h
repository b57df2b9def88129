#pragma once
// The attachment service's SOAP 1.1 messages (document/literal): the
// request of an operation with its header record, and the reading of its
// answer. Pure text in, text out: no network here.
//
// Reading raises plat::Exception with a Spanish message for a text that is
// not XML, an XML that is not a SOAP envelope or lacks the operation's
// result, a SOAP fault (its faultstring) and a result that does not read as
// its type.

#include "services/MTOMRegistros.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace services::mtom {

inline constexpr std::string_view kServiceNamespace = "Norvandelle.MTOM.Documentation";
// Where the service framework puts the data contracts of "MTOMServiceManager".
inline constexpr std::string_view kDataNamespace = "http://schemas.datacontract.org/2004/07/MTOMServiceManager";
inline constexpr std::string_view kEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
// Used when the client is given no address.
inline constexpr std::string_view kDefaultUrl = "http://127.0.0.1:8089/SMTOMServiceManager.svc";

using Campos = std::vector<std::pair<std::string, std::string>>;  // element name, text; in order

// A header record as it travels: its element name and its fields.
struct Encabezado {
    std::string nombre;
    Campos campos;
};

Encabezado EncabezadoDe(const T_KEY_HEADER_ATACHMENT& r);
Encabezado EncabezadoDe(const T_KEY_DETAIL_ATACHMENT& r);
Encabezado EncabezadoDe(const T_KEY_ATACHINFO& r);

// "Norvandelle.MTOM.Documentation/IMTOMServiceManager/<operation>"
std::string SoapAction(std::string_view operation);

// The whole envelope; parameters become children of the operation's element.
std::string Peticion(std::string_view operation, const Encabezado& header, const Campos& parameters = {});

// The "<operation>Result" of an answer read as T_SALIDA, or as base64 bytes.
T_SALIDA LeerSalida(std::string_view answer, std::string_view operation);
std::string LeerBytes(std::string_view answer, std::string_view operation);

// The faultstring when the text is a SOAP fault, empty otherwise (HTTP
// errors carry one or not).
std::string TextoFalla(std::string_view answer);

}  // namespace services::mtom
