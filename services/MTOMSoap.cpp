/*
 * Writes the request envelopes of the attachment service and reads its answers back. EncabezadoDe
 * flattens a record into names and texts, which Peticion places in the SOAP header beside the
 * operation's element in the body. On the way back, LeerSalida and LeerBytes share load and
 * resultOf, which check the envelope, then a fault, then the result element, before the value
 * itself is converted. TextoFalla takes a tolerant path through the same helpers and returns an
 * empty text where the others raise for malformed XML.
 */
#include "services/MTOMSoap.h"

#include "platform/DataPacketCodec.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <pugixml.hpp>

#include <charconv>
#include <sstream>

namespace services::mtom {

namespace {

std::string_view localName(const pugi::xml_node& node)
{
    const std::string_view name = node.name();
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// pugixml keeps prefixes as written; the namespace is looked up by hand.
std::string_view namespaceOf(const pugi::xml_node& node)
{
    // For "s:Envelope" the attribute sought is "xmlns:s"; for a name without prefix it is plain
    // "xmlns". The search climbs from the node itself to the root, so the nearest declaration
    // wins, as XML scoping demands.
    const std::string_view name = node.name();
    const auto colon = name.find(':');
    const std::string attribute =
        colon == std::string_view::npos ? std::string("xmlns") : "xmlns:" + std::string(name.substr(0, colon));
    for (pugi::xml_node n = node; n; n = n.parent())
        if (pugi::xml_attribute a = n.attribute(attribute.c_str()))
            return a.value();
    return {};
}

// Returns a null node when nothing matches or the parent is null, which lets resultOf nest two
// look-ups and check only the outcome.
pugi::xml_node childNamed(const pugi::xml_node& parent, std::string_view local)
{
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c) == local)
            return c;
    return {};
}

// Steps over white space, text and comments, which pugixml may also hold as child nodes.
pugi::xml_node firstElement(const pugi::xml_node& parent)
{
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            return c;
    return {};
}

[[noreturn]] void unknown(const std::string& detail)
{
    throw plat::Exception("Respuesta desconocida del servicio de adjuntos: " + detail);
}

void load(pugi::xml_document& doc, std::string_view answer)
{
    const pugi::xml_parse_result parsed = doc.load_buffer(answer.data(), answer.size());
    // The offset pugixml reports is a position in the answer's text, which helps to find the break
    // in a long message.
    if (!parsed)
        throw plat::Exception(std::string("Respuesta SOAP mal formada del servicio de adjuntos: ") + parsed.description() +
                              " (posición " + std::to_string(parsed.offset) + ")");
}

// The Body of a SOAP 1.1 envelope; empty when the text is no envelope.
pugi::xml_node bodyOf(const pugi::xml_document& doc)
{
    const pugi::xml_node root = doc.document_element();
    // Both the name and the namespace must match, so an "Envelope" of SOAP 1.2 is rejected. The
    // prefix itself does not matter.
    if (!root || localName(root) != "Envelope" || namespaceOf(root) != kEnvelopeNamespace)
        return {};
    return childNamed(root, "Body");
}

std::string faultOf(const pugi::xml_node& body)
{
    const pugi::xml_node fault = firstElement(body);
    if (!fault || localName(fault) != "Fault")
        return {};
    const std::string text = plat::Trim(childNamed(fault, "faultstring").text().get());
    // An empty return means "no fault" to the callers, so a fault with a blank faultstring needs a
    // placeholder to be noticed at all.
    return text.empty() ? "(sin descripción)" : text;
}

// The operation's result element, after the checks every answer needs.
pugi::xml_node resultOf(const pugi::xml_document& doc, std::string_view operation)
{
    const pugi::xml_node body = bodyOf(doc);
    if (!body) {
        const pugi::xml_node root = doc.document_element();
        unknown(std::string("se esperaba un sobre SOAP y llegó <") + (root ? root.name() : "") + ">");
    }
    // The fault comes before the look-up of the result: a faulted body has no response element and
    // would be reported as an answer without its result.
    const std::string fault = faultOf(body);
    if (!fault.empty())
        throw plat::Exception("Error informado por el servicio de adjuntos: " + fault);
    const std::string response = std::string(operation) + "Response";
    const std::string result = std::string(operation) + "Result";
    // For an operation "X" this is "XResult" inside "XResponse", both compared without prefix.
    const pugi::xml_node node = childNamed(childNamed(body, response), result);
    if (!node)
        unknown("no trae " + result);
    return node;
}

int32_t integerOf(const pugi::xml_node& node, std::string_view field)
{
    // Surrounding white space is tolerated, so " 0 " reads as 0. After trimming the number must
    // fill the text: "0x", an empty text and values beyond 32 bits raise.
    const std::string text = plat::Trim(node.text().get());
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        unknown(std::string(field) + " '" + text + "' no es un número entero");
    return value;
}

void addText(pugi::xml_node parent, const std::string& name, const std::string& text)
{
    // pugixml escapes characters such as "&" when saving, so callers pass raw text.
    parent.append_child(name.c_str()).text().set(text.c_str());
}

}  // namespace

Encabezado EncabezadoDe(const T_KEY_HEADER_ATACHMENT& r)
{
    // The field names become XML elements in the order listed, so renaming or moving one changes
    // the message on the wire.
    return {"T_KEY_HEADER_ATACHMENT", {{"EMPRESA", std::to_string(r.EMPRESA)}, {"GUID", r.GUID}}};
}

Encabezado EncabezadoDe(const T_KEY_DETAIL_ATACHMENT& r)
{
    return {"T_KEY_DETAIL_ATACHMENT",
            {{"EMPRESA", std::to_string(r.EMPRESA)}, {"KEY", std::to_string(r.KEY)}, {"CURRENT", std::to_string(r.CURRENT)}}};
}

Encabezado EncabezadoDe(const T_KEY_ATACHINFO& r)
{
    return {"T_KEY_ATACHINFO",
            {{"EMPRESA", std::to_string(r.EMPRESA)},
             {"TABLA", r.TABLA},
             {"PROGRAMA", r.PROGRAMA},
             {"LLAVE", r.LLAVE},
             {"FILE", r.FILE},
             {"TIPO", std::to_string(r.TIPO)},
             {"GUID", r.GUID}}};
}

std::string SoapAction(std::string_view operation)
{
    return std::string(kServiceNamespace) + "/IMTOMServiceManager/" + std::string(operation);
}

std::string Peticion(std::string_view operation, const Encabezado& header, const Campos& parameters)
{
    const std::string ns(kServiceNamespace);
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    // With a declaration node of its own in the document, pugixml does not add its default one on
    // saving.
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    pugi::xml_node envelope = doc.append_child("s:Envelope");
    envelope.append_attribute("xmlns:s") = std::string(kEnvelopeNamespace).c_str();
    pugi::xml_node record = envelope.append_child("s:Header").append_child(header.nombre.c_str());
    // Sets the default namespace instead of a prefix, so the record's elements carry plain names.
    record.append_attribute("xmlns") = ns.c_str();
    for (const auto& [name, text] : header.campos) {
        pugi::xml_node field = record.append_child(name.c_str());
        field.append_attribute("xmlns") = ns.c_str();
        field.text().set(text.c_str());
    }
    pugi::xml_node call = envelope.append_child("s:Body").append_child(std::string(operation).c_str());
    // The parameters added below have no xmlns of their own and inherit this one.
    call.append_attribute("xmlns") = ns.c_str();
    for (const auto& [name, text] : parameters)
        addText(call, name, text);
    std::ostringstream out;
    // Raw format adds no indentation or line breaks, so the message holds no white space beyond
    // that of the field texts.
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

T_SALIDA LeerSalida(std::string_view answer, std::string_view operation)
{
    pugi::xml_document doc;
    load(doc, answer);
    const pugi::xml_node result = resultOf(doc, operation);
    const pugi::xml_node code = childNamed(result, "CODIGO_SALIDA");
    // The code is mandatory because 0 means success: an absent one must not pass for it. The
    // description may be missing and then reads as empty.
    if (!code)
        unknown(std::string(operation) + "Result no trae CODIGO_SALIDA");
    return {integerOf(code, "CODIGO_SALIDA"), childNamed(result, "DESCRIPCION_SALIDA").text().get()};
}

std::string LeerBytes(std::string_view answer, std::string_view operation)
{
    pugi::xml_document doc;
    load(doc, answer);
    std::string bytes;
    // The encoded text belongs to doc, which therefore has to live until the decoding is done.
    if (!plat::packet::ParseBase64(resultOf(doc, operation).text().get(), bytes))
        unknown(std::string(operation) + "Result no está en base64");
    return bytes;
}

std::string TextoFalla(std::string_view answer)
{
    pugi::xml_document doc;
    // The body of an HTTP error may well be no XML at all; that yields an empty text, leaving the
    // caller free to report the status instead.
    if (!doc.load_buffer(answer.data(), answer.size()))
        return {};
    const pugi::xml_node body = bodyOf(doc);
    return body ? faultOf(body) : std::string();
}

}  // namespace services::mtom
