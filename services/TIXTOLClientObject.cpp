#include "services/TIXTOLClientObject.h"

#include "platform/Exception.h"

#include <curl/curl.h>
#include <pugixml.hpp>

#include <charconv>
#include <sstream>
#include <string_view>

namespace {

constexpr const char* kSoap = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* kXsi = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* kXsd = "http://www.w3.org/2001/XMLSchema";

std::string_view local(std::string_view nombre)
{
    const auto dos = nombre.find(':');
    return dos == std::string_view::npos ? nombre : nombre.substr(dos + 1);
}

pugi::xml_node hijo(pugi::xml_node nodo, std::string_view nombre)
{
    for (pugi::xml_node n : nodo.children())
        if (n.type() == pugi::node_element && local(n.name()) == nombre)
            return n;
    return {};
}

pugi::xml_node hijoExigido(pugi::xml_node nodo, std::string_view nombre)
{
    pugi::xml_node n = hijo(nodo, nombre);
    if (!n)
        throw plat::Exception("La respuesta del servicio de traducción no trae el elemento " + std::string(nombre));
    return n;
}

std::string_view atributoLocal(pugi::xml_node nodo, std::string_view nombre)
{
    for (pugi::xml_attribute a : nodo.attributes())
        if (local(a.name()) == nombre)
            return a.value();
    return {};
}

// ---- anyType items --------------------------------------------------------

std::string numeroDoble(double valor)
{
    char texto[32];
    const auto fin = std::to_chars(texto, texto + sizeof texto, valor);
    return std::string(texto, fin.ptr);
}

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

void escribirElementos(pugi::xml_node destino, const plat::Variant& valor);

void escribirItem(pugi::xml_node destino, const plat::Variant& valor)
{
    pugi::xml_node item = destino.append_child("anyType");
    if (valor.IsEmptyOrNull()) {
        item.append_attribute("xsi:nil") = "true";
        return;
    }
    if (valor.IsArray()) {
        item.append_attribute("xsi:type") = "ArrayOfanyType";
        escribirElementos(item, valor);
        return;
    }
    for (const TipoXsd& t : kTiposXsd)
        if (t.tipo == valor.Type())
            item.append_attribute("xsi:type") = (std::string("xsd:") + t.nombre).c_str();
    std::string texto;
    switch (valor.Type()) {
    case plat::VarType::Double:
    case plat::VarType::Date:
    case plat::VarType::Currency:
        texto = numeroDoble(valor.AsDouble());
        break;
    case plat::VarType::Boolean:
        texto = valor.AsBoolean() ? "true" : "false";
        break;
    default:
        texto = valor.ToText();
    }
    item.text().set(texto.c_str());
}

void escribirElementos(pugi::xml_node destino, const plat::Variant& valor)
{
    if (valor.IsEmpty())
        return;
    if (!valor.IsArray()) {
        escribirItem(destino, valor);
        return;
    }
    for (const plat::Variant& elemento : valor.Elements())
        escribirItem(destino, elemento);
}

plat::Variant leerElementos(pugi::xml_node origen);

plat::Variant leerItem(pugi::xml_node item)
{
    if (atributoLocal(item, "nil") == "true")
        return plat::Variant::Null();
    const std::string_view tipo = local(atributoLocal(item, "type"));
    const std::string texto = item.text().get();
    if (tipo == "ArrayOfanyType" || (tipo.empty() && hijo(item, "anyType")))
        return leerElementos(item);
    if (tipo == "short")
        return plat::Variant(static_cast<int16_t>(item.text().as_int()));
    if (tipo == "int" || tipo == "unsignedShort" || tipo == "unsignedByte")
        return plat::Variant(static_cast<int32_t>(item.text().as_int()));
    if (tipo == "long")
        return plat::Variant(static_cast<int64_t>(item.text().as_llong()));
    if (tipo == "double" || tipo == "float" || tipo == "decimal")
        return plat::Variant(item.text().as_double());
    if (tipo == "boolean")
        return plat::Variant(texto == "true" || texto == "1");
    return plat::Variant(texto);
}

plat::Variant leerElementos(pugi::xml_node origen)
{
    std::vector<plat::Variant> elementos;
    for (pugi::xml_node n : origen.children())
        if (n.type() == pugi::node_element)
            elementos.push_back(leerItem(n));
    return plat::Variant(std::move(elementos));
}

// ---- The envelope ------------------------------------------------------------

// The request element of `operacion` inside a fresh envelope.
pugi::xml_node nuevoSobre(pugi::xml_document& doc, const char* operacion)
{
    pugi::xml_node sobre = doc.append_child("s:Envelope");
    sobre.append_attribute("xmlns:s") = kSoap;
    sobre.append_attribute("xmlns:xsi") = kXsi;
    sobre.append_attribute("xmlns:xsd") = kXsd;
    pugi::xml_node peticion = sobre.append_child("s:Body").append_child(operacion);
    peticion.append_attribute("xmlns") = TIXTOLClientObject::kEspacioServicio;
    return peticion;
}

std::string texto(const pugi::xml_document& doc)
{
    std::ostringstream salida;
    doc.save(salida, "", pugi::format_raw, pugi::encoding_utf8);
    return salida.str();
}

// The response element named `operacion` + "Response"; a SOAP fault raises
// its message.
pugi::xml_node respuesta(pugi::xml_document& doc, const std::string& cuerpo, const std::string& operacion)
{
    const pugi::xml_parse_result leido = doc.load_buffer(cuerpo.data(), cuerpo.size());
    if (!leido)
        throw plat::Exception("La respuesta del servicio de traducción no es un XML legible: " +
                              std::string(leido.description()));
    const pugi::xml_node cuerpoSoap = hijoExigido(hijoExigido(doc, "Envelope"), "Body");
    if (const pugi::xml_node falla = hijo(cuerpoSoap, "Fault"))
        throw plat::Exception("El servicio de traducción informó un error: " +
                              std::string(hijo(falla, "faultstring").text().get()));
    return hijoExigido(cuerpoSoap, operacion + "Response");
}

int32_t entero(pugi::xml_node nodo)
{
    const std::string t = nodo.text().get();
    int32_t valor = 0;
    const auto fin = std::from_chars(t.data(), t.data() + t.size(), valor);
    if (t.empty() || fin.ec != std::errc() || fin.ptr != t.data() + t.size())
        throw plat::Exception("El servicio de traducción devolvió un código no numérico en " +
                              std::string(local(nodo.name())) + ": '" + t + "'");
    return valor;
}

// ---- HTTP --------------------------------------------------------------------

void iniciarCurl()
{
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
    pDataOUT = plat::VarArrayCreate(1);
    try {
        pugi::xml_document peticion;
        pugi::xml_node datos = nuevoSobre(peticion, "GetEspecificactionByLenguage");
        datos.append_child("LangId").text().set(pDataIN[0].ToText().c_str());
        datos.append_child("ProgramId").text().set(pDataIN[1].ToText().c_str());
        const std::string operacion = "GetEspecificactionByLenguage";
        const std::string cuerpo = enviar(operacion, texto(peticion));
        pugi::xml_document doc;
        const pugi::xml_node resultado = hijoExigido(respuesta(doc, cuerpo, operacion), operacion + "Result");
        if (entero(hijoExigido(resultado, "ExitCode")) != 0)
            return 1;
        pDataOUT[0] = plat::Variant(std::string(hijo(resultado, "Especification").text().get()));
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
    return llamarConMatriz("Translate", pDataIN, pDataOUT, pStError);
}

int32_t TIXTOLClientObject::llamarConMatriz(const char* operacion, const plat::Variant& pDataIN,
                                            plat::Variant& pDataOUT, std::string& pStError) const
{
    pStError.clear();
    pDataOUT = plat::Variant();
    try {
        pugi::xml_document peticion;
        escribirElementos(nuevoSobre(peticion, operacion).append_child("pDataIN"), pDataIN);
        const std::string cuerpo = enviar(operacion, texto(peticion));
        pugi::xml_document doc;
        const pugi::xml_node datos = respuesta(doc, cuerpo, operacion);
        const int32_t resultado = entero(hijoExigido(datos, std::string(operacion) + "Result"));
        pStError = hijo(datos, "pStError").text().get();
        pDataOUT = leerElementos(hijo(datos, "pDataOUT"));
        return resultado;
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
    const std::string accion =
        std::string("SOAPAction: \"") + kEspacioServicio + "IVWsIxtol/" + operacion + "\"";
    curl.cabeceras = curl_slist_append(curl.cabeceras, "Content-Type: text/xml; charset=utf-8");
    curl.cabeceras = curl_slist_append(curl.cabeceras, accion.c_str());
    curl.cabeceras = curl_slist_append(curl.cabeceras, "Expect:");

    char error[CURL_ERROR_SIZE] = {};
    std::string cuerpo;
    curl_easy_setopt(curl.h, CURLOPT_URL, destino.c_str());
    curl_easy_setopt(curl.h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl.h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.h, CURLOPT_PROXY, "");
    curl_easy_setopt(curl.h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(TiempoConexion.count()));
    curl_easy_setopt(curl.h, CURLOPT_TIMEOUT_MS, static_cast<long>(TiempoRespuesta.count()));
    curl_easy_setopt(curl.h, CURLOPT_HTTPHEADER, curl.cabeceras);
    curl_easy_setopt(curl.h, CURLOPT_POSTFIELDS, sobre.data());
    curl_easy_setopt(curl.h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sobre.size()));
    curl_easy_setopt(curl.h, CURLOPT_WRITEFUNCTION, agregar);
    curl_easy_setopt(curl.h, CURLOPT_WRITEDATA, &cuerpo);

    const CURLcode estado = curl_easy_perform(curl.h);
    if (estado == CURLE_OPERATION_TIMEDOUT)
        throw plat::Exception("El servicio de traducción no respondió a tiempo (" + destino + ")");
    if (estado != CURLE_OK)
        throw plat::Exception("No fue posible comunicarse con el servicio de traducción en " + destino + ": " +
                              (error[0] != '\0' ? error : curl_easy_strerror(estado)));
    long http = 0;
    curl_easy_getinfo(curl.h, CURLINFO_RESPONSE_CODE, &http);
    // A SOAP fault comes with status 500 and is read as an answer.
    if (http != 200 && cuerpo.find("Fault") == std::string::npos)
        throw plat::Exception("El servicio de traducción respondió con el estado HTTP " + std::to_string(http) +
                              " (" + destino + ")");
    return cuerpo;
}
