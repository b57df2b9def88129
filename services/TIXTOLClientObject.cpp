/*
 * Calls the translation service over SOAP and reports results in the style of a return code plus
 * output parameters. Each public operation builds a request element with nuevoSobre, turns the
 * document into text, posts it through enviar and has the ixtol readers interpret the body. Input
 * variants travel as nested anyType items, written by two functions that call each other. Helpers
 * signal trouble by throwing; the operations catch it and turn it into return value 1 with the
 * message in pStError.
 */
#include "services/TIXTOLClientObject.h"

#include "services/IxtolSoap.h"

#include "platform/Exception.h"

#include <curl/curl.h>
#include <pugixml.hpp>

#include <charconv>
#include <sstream>
#include <string_view>

namespace {

namespace ixtol = services::ixtol;

constexpr const char* kSoap = "http://schemas.xmlsoap.org/soap/envelope/";
// The envelope binds this to the prefix "xsi", which the items use for nil and type; the address
// below gets "xsd", the prefix of the type names.
constexpr const char* kXsi = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* kXsd = "http://www.w3.org/2001/XMLSchema";

// ---- anyType items --------------------------------------------------------

std::string numeroDoble(double valor)
{
    char texto[32];
    // Gives the shortest digits that read back as the same double, with a point whatever the
    // locale: 0.1 gives "0.1". The longest such text has 24 characters, so the buffer suffices.
    const auto fin = std::to_chars(texto, texto + sizeof texto, valor);
    return std::string(texto, fin.ptr);
}

// One pairing of a variant type with its XML Schema name. A variant type without a row is sent
// without xsi:type.
struct TipoXsd {
    plat::VarType tipo;
    const char* nombre;
};
// Dates go as their day count: the service keeps them as numbers.
constexpr TipoXsd kTiposXsd[] = {
    {plat::VarType::SmallInt, "short"},  {plat::VarType::Integer, "int"},
    {plat::VarType::Int64, "long"},      {plat::VarType::Byte, "unsignedByte"},
    {plat::VarType::Word, "unsignedShort"}, {plat::VarType::Double, "double"},
    {plat::VarType::Currency, "decimal"}, {plat::VarType::Date, "double"},
    {plat::VarType::Boolean, "boolean"}, {plat::VarType::String, "string"},
};

// Declared ahead because items and arrays recurse into each other.
void escribirElementos(pugi::xml_node destino, const plat::Variant& valor);

void escribirItem(pugi::xml_node destino, const plat::Variant& valor)
{
    pugi::xml_node item = destino.append_child("anyType");
    // Still writes an element, marked nil, so that the values after it keep their positions in the
    // array.
    if (valor.IsEmptyOrNull()) {
        item.append_attribute("xsi:nil") = "true";
        return;
    }
    if (valor.IsArray()) {
        // Has no prefix, so it resolves in the service's default namespace, set by nuevoSobre, and
        // not among the XML Schema types.
        item.append_attribute("xsi:type") = "ArrayOfanyType";
        escribirElementos(item, valor);
        return;
    }
    // A variant type appears in the table once at most, so no item gets the attribute twice.
    for (const TipoXsd& t : kTiposXsd)
        if (t.tipo == valor.Type())
            item.append_attribute("xsi:type") = (std::string("xsd:") + t.nombre).c_str();
    std::string texto;
    switch (valor.Type()) {
    case plat::VarType::Double:
    case plat::VarType::Date:
    // Currency and dates share the path of doubles, so their text does not depend on how ToText
    // would format them.
    case plat::VarType::Currency:
        texto = numeroDoble(valor.AsDouble());
        break;
    case plat::VarType::Boolean:
        // XML Schema spells booleans in lower case.
        texto = valor.AsBoolean() ? "true" : "false";
        break;
    default:
        texto = valor.ToText();
    }
    item.text().set(texto.c_str());
}

void escribirElementos(pugi::xml_node destino, const plat::Variant& valor)
{
    // An empty variant leaves the element without items, whereas a Null one falls through to the
    // next branch and becomes a single nil item.
    if (valor.IsEmpty())
        return;
    // The service receives a list in either case: a lone value is sent as a list of one item.
    if (!valor.IsArray()) {
        escribirItem(destino, valor);
        return;
    }
    for (const plat::Variant& elemento : valor.Elements())
        escribirItem(destino, elemento);
}

// ---- The envelope ------------------------------------------------------------

// The request element of `operacion` inside a fresh envelope.
pugi::xml_node nuevoSobre(pugi::xml_document& doc, const char* operacion)
{
    // The prefixes are declared once on the root, so every item below can use them.
    pugi::xml_node sobre = doc.append_child("s:Envelope");
    sobre.append_attribute("xmlns:s") = kSoap;
    sobre.append_attribute("xmlns:xsi") = kXsi;
    sobre.append_attribute("xmlns:xsd") = kXsd;
    pugi::xml_node peticion = sobre.append_child("s:Body").append_child(operacion);
    // As the default namespace it also covers the children, which are added without prefix.
    peticion.append_attribute("xmlns") = TIXTOLClientObject::kEspacioServicio;
    return peticion;
}

std::string texto(const pugi::xml_document& doc)
{
    std::ostringstream salida;
    // The document has no declaration node, so pugixml writes a default one. Raw format keeps
    // indentation out of the message.
    doc.save(salida, "", pugi::format_raw, pugi::encoding_utf8);
    return salida.str();
}

// ---- HTTP --------------------------------------------------------------------

void iniciarCurl()
{
    // Runs once per process, even with threads arriving together, and the stored result answers
    // later calls.
    static const CURLcode estado = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (estado != CURLE_OK)
        throw plat::Exception(std::string("No fue posible iniciar el cliente HTTP: ") + curl_easy_strerror(estado));
}

size_t agregar(char* datos, size_t tamano, size_t cuantos, void* destino)
{
    try {
        static_cast<std::string*>(destino)->append(datos, tamano * cuantos);
    } catch (...) {
        return 0;  // nothing may cross libcurl: the transfer ends with an error
    }
    return tamano * cuantos;
}

// Owns the handle and its header list and frees both when enviar returns or throws. Copying is
// forbidden because two owners would free them twice.
struct Curl {
    CURL* h = curl_easy_init();
    curl_slist* cabeceras = nullptr;
    Curl() = default;
    Curl(const Curl&) = delete;
    Curl& operator=(const Curl&) = delete;
    ~Curl()
    {
        curl_slist_free_all(cabeceras);
        curl_easy_cleanup(h);
    }
};

}  // namespace

int32_t TIXTOLClientObject::Especificacion(const plat::Variant& pDataIN, plat::Variant& pDataOUT,
                                           std::string& pStError) const
{
    pStError.clear();
    // Both outputs are reset before the input is read, so pDataIN must not be the same variable as
    // pDataOUT. After a failure the caller still finds this array, without a text from the
    // service.
    pDataOUT = plat::VarArrayCreate(1);
    // Building the request is covered too, so a std::exception raised while reading pDataIN also
    // ends as return value 1.
    try {
        pugi::xml_document peticion;
        pugi::xml_node datos = nuevoSobre(peticion, "GetEspecificactionByLenguage");
        datos.append_child("LangId").text().set(pDataIN[0].ToText().c_str());
        datos.append_child("ProgramId").text().set(pDataIN[1].ToText().c_str());
        // The spelling is part of the contract: this name forms the request element, the
        // SOAPAction and the names of the expected response elements.
        const std::string operacion = "GetEspecificactionByLenguage";
        const ixtol::Especificacion leida = ixtol::LeerEspecificacion(enviar(operacion, texto(peticion)), operacion);
        // A code other than 0 is reduced to 1. No exception is involved, so pStError stays empty.
        if (leida.ExitCode != 0)
            return 1;
        pDataOUT[0] = plat::Variant(leida.Texto);
        return 0;
    } catch (const std::exception& e) {
        pStError = e.what();
        return 1;
    }
}

int32_t TIXTOLClientObject::Diccionario(const plat::Variant& pDataIN, plat::Variant& pDataOUT,
                                        std::string& pStError) const
{
    return llamarConMatriz("Diccionario", pDataIN, pDataOUT, pStError);
}

int32_t TIXTOLClientObject::Traducir(const plat::Variant& pDataIN, plat::Variant& pDataOUT,
                                     std::string& pStError) const
{
    // The service knows this operation by a different name than the method.
    return llamarConMatriz("Translate", pDataIN, pDataOUT, pStError);
}

int32_t TIXTOLClientObject::llamarConMatriz(const char* operacion, const plat::Variant& pDataIN,
                                            plat::Variant& pDataOUT, std::string& pStError) const
{
    pStError.clear();
    // Stays empty if anything below throws, since the outputs are assigned only after the answer
    // has been read completely.
    pDataOUT = plat::Variant();
    try {
        pugi::xml_document peticion;
        escribirElementos(nuevoSobre(peticion, operacion).append_child("pDataIN"), pDataIN);
        ixtol::RespuestaMatriz leida = ixtol::LeerMatriz(enviar(operacion, texto(peticion)), operacion);
        pStError = std::move(leida.pStError);
        pDataOUT = std::move(leida.pDataOUT);
        // The service's own code goes through unchanged, so a 1 from here can also mean a failure
        // of the call itself; pStError carries the message in that case.
        return leida.Resultado;
    } catch (const std::exception& e) {
        pStError = e.what();
        return 1;
    }
}

std::string TIXTOLClientObject::enviar(const std::string& operacion, const std::string& sobre) const
{
    iniciarCurl();
    Curl curl;
    if (curl.h == nullptr)
        throw plat::Exception("No fue posible crear la conexión HTTP con el servicio de traducción");
    const std::string destino = URL.empty() ? kUrlPredeterminada : URL;
    // For "Translate" the quoted value is the service namespace followed by "IVWsIxtol/Translate".
    const std::string accion =
        std::string("SOAPAction: \"") + kEspacioServicio + "IVWsIxtol/" + operacion + "\"";
    curl.cabeceras = curl_slist_append(curl.cabeceras, "Content-Type: text/xml; charset=utf-8");
    curl.cabeceras = curl_slist_append(curl.cabeceras, accion.c_str());
    curl.cabeceras = curl_slist_append(curl.cabeceras, "Expect:");

    char error[CURL_ERROR_SIZE] = {};
    std::string cuerpo;
    curl_easy_setopt(curl.h, CURLOPT_URL, destino.c_str());
    curl_easy_setopt(curl.h, CURLOPT_ERRORBUFFER, error);
    // Keeps libcurl from using signals for its timeouts, which would be unreliable in a process
    // with several threads.
    curl_easy_setopt(curl.h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.h, CURLOPT_PROXY, "");
    curl_easy_setopt(curl.h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(TiempoConexion.count()));
    curl_easy_setopt(curl.h, CURLOPT_TIMEOUT_MS, static_cast<long>(TiempoRespuesta.count()));
    curl_easy_setopt(curl.h, CURLOPT_HTTPHEADER, curl.cabeceras);
    // The pointer is not copied: sobre must stay alive and unchanged until curl_easy_perform
    // returns.
    curl_easy_setopt(curl.h, CURLOPT_POSTFIELDS, sobre.data());
    curl_easy_setopt(curl.h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sobre.size()));
    curl_easy_setopt(curl.h, CURLOPT_WRITEFUNCTION, agregar);
    curl_easy_setopt(curl.h, CURLOPT_WRITEDATA, &cuerpo);

    const CURLcode estado = curl_easy_perform(curl.h);
    // Tested ahead of the general failure to give a message of its own. Both limits set above,
    // connecting and the whole call, end in this code.
    if (estado == CURLE_OPERATION_TIMEDOUT)
        throw plat::Exception("El servicio de traducción no respondió a tiempo (" + destino + ")");
    if (estado != CURLE_OK)
        throw plat::Exception("No fue posible comunicarse con el servicio de traducción en " + destino + ": " +
                              (error[0] != '\0' ? error : curl_easy_strerror(estado)));
    // libcurl reports success for any HTTP status, so it is judged here. A 404 page without the
    // word "Fault" raises, while a 500 that contains it goes on to the reader, which extracts the
    // message.
    long http = 0;
    curl_easy_getinfo(curl.h, CURLINFO_RESPONSE_CODE, &http);
    // A SOAP fault comes with status 500 and is read as an answer.
    if (http != 200 && cuerpo.find("Fault") == std::string::npos)
        throw plat::Exception("El servicio de traducción respondió con el estado HTTP " + std::to_string(http) +
                              " (" + destino + ")");
    return cuerpo;
}
