/*
 * Turns the XML text of an answer into plain result structs. Both public readers parse into a
 * document of their own, let respuesta walk through the envelope and rule out a fault, and then
 * pick their fields from the response element. Elements are matched by name without prefix, so the
 * service may choose its prefixes freely. Nodes and string views point into that document, so
 * values are copied out before it is destroyed.
 */
#include "services/IxtolSoap.h"

#include "platform/Exception.h"

#include <pugixml.hpp>

#include <charconv>
#include <vector>

namespace services::ixtol {

namespace {

// Drops a namespace prefix: "a:ExitCode" gives "ExitCode", and a name without a colon comes back
// whole. The view shares the caller's characters.
std::string_view local(std::string_view nombre)
{
    const auto dos = nombre.find(':');
    return dos == std::string_view::npos ? nombre : nombre.substr(dos + 1);
}

// Only direct children count, and the first match wins. A null parent has no children in pugixml,
// so look-ups can be chained and tested once at the end.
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

plat::Variant leerElementos(pugi::xml_node origen, int profundidad);

plat::Variant leerItem(pugi::xml_node item, int profundidad)
{
    // Has to come before the type checks: a nil item carries no text and would otherwise turn into
    // 0 or an empty string.
    if (atributoLocal(item, "nil") == "true")
        return plat::Variant::Null();
    const std::string_view tipo = local(atributoLocal(item, "type"));
    const std::string texto = item.text().get();
    // An item without a type still counts as an array when it holds an anyType child. Only arrays
    // raise the depth; plain values stay at their parent's level.
    if (tipo == "ArrayOfanyType" || (tipo.empty() && hijo(item, "anyType")))
        return leerElementos(item, profundidad + 1);
    if (tipo == "short")
        return plat::Variant(static_cast<int16_t>(item.text().as_int()));
    // The unsigned types widen to 32 bits because 65535 does not fit an int16_t.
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

// The items nest on the stack here and in the variant they build.
plat::Variant leerElementos(pugi::xml_node origen, int profundidad)
{
    // LeerMatriz starts at 1 and each nested array adds 1, so level 64 is still read and level 65
    // raises before the recursion goes on.
    if (profundidad > kMaxDepth)
        throw plat::Exception("La respuesta del servicio de traducción anida matrices en más de " +
                              std::to_string(kMaxDepth) + " niveles");
    std::vector<plat::Variant> elementos;
    for (pugi::xml_node n : origen.children())
        if (n.type() == pugi::node_element)
            elementos.push_back(leerItem(n, profundidad));
    return plat::Variant(std::move(elementos));
}

// The response element named `operacion` + "Response"; a SOAP fault raises
// its message.
pugi::xml_node respuesta(pugi::xml_document& doc, std::string_view cuerpo, const std::string& operacion)
{
    const pugi::xml_parse_result leido = doc.load_buffer(cuerpo.data(), cuerpo.size());
    if (!leido)
        throw plat::Exception("La respuesta del servicio de traducción no es un XML legible: " +
                              std::string(leido.description()));
    const pugi::xml_node cuerpoSoap = hijoExigido(hijoExigido(doc, "Envelope"), "Body");
    // Looked for before the response element, which a faulted body lacks; in the other order the
    // service's own message would be lost.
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
    // The number must fill the whole text: "-3" passes, while "3 ", "3a", an empty text and
    // 2147483648 raise.
    if (t.empty() || fin.ec != std::errc() || fin.ptr != t.data() + t.size())
        throw plat::Exception("El servicio de traducción devolvió un código no numérico en " +
                              std::string(local(nodo.name())) + ": '" + t + "'");
    return valor;
}

}  // namespace

Especificacion LeerEspecificacion(std::string_view cuerpo, const std::string& operacion)
{
    pugi::xml_document doc;
    const pugi::xml_node resultado = hijoExigido(respuesta(doc, cuerpo, operacion), operacion + "Result");
    return {entero(hijoExigido(resultado, "ExitCode")), hijo(resultado, "Especification").text().get()};
}

RespuestaMatriz LeerMatriz(std::string_view cuerpo, const std::string& operacion)
{
    pugi::xml_document doc;
    const pugi::xml_node datos = respuesta(doc, cuerpo, operacion);
    RespuestaMatriz r;
    r.Resultado = entero(hijoExigido(datos, operacion + "Result"));
    r.pStError = hijo(datos, "pStError").text().get();
    // A missing pDataOUT is a null node without children and is read as an array of no elements.
    r.pDataOUT = leerElementos(hijo(datos, "pDataOUT"), 1);
    return r;
}

}  // namespace services::ixtol
