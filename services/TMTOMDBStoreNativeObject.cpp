/*
 * Sends attachment operations to the service as SOAP requests: a header record becomes an
 * envelope, post sends it, and an mtom reader turns the answer into an outcome or into bytes. The
 * operations that answer a T_SALIDA finish in callSalida, while the download has its own try block
 * because it returns the file's bytes. Both paths overwrite salida_, so Salida() must be read
 * before the next call on the same object.
 */
#include "services/TMTOMDBStoreNativeObject.h"

#include "platform/DataPacketCodec.h"
#include "platform/Exception.h"
#include "services/MTOMSoap.h"

namespace services {

namespace {

T_SALIDA failure(const std::exception& e)
{
    return {-1, e.what()};
}

}  // namespace

TMTOMDBStoreNativeObject::TMTOMDBStoreNativeObject(const std::string& url, MTOMHttpOpciones opciones)
    : url_(url.empty() ? std::string(mtom::kDefaultUrl) : url), opciones_(std::move(opciones))
{
}

T_SALIDA TMTOMDBStoreNativeObject::ViewListOfAttachments()
{
    constexpr std::string_view op = "ViewListOfAttachments";
    return callSalida(op, mtom::Peticion(op, mtom::EncabezadoDe(KeyHeader)));
}

std::string TMTOMDBStoreNativeObject::GetFileFromNativeStorage()
{
    constexpr std::string_view op = "GetFileFromNativeStorage";
    try {
        std::string bytes = mtom::LeerBytes(post(op, mtom::Peticion(op, mtom::EncabezadoDe(KeyDetail))), op);
        // Puts the outcome back to its default, so a failure left by an earlier call does not
        // outlive this success.
        salida_ = {};
        return bytes;
    } catch (const std::exception& e) {
        salida_ = failure(e);
        // An empty file gives the same empty string, so the caller tells the two apart by
        // Salida().
        return {};
    }
}

T_SALIDA TMTOMDBStoreNativeObject::DropFileOnNativeStorage()
{
    constexpr std::string_view op = "DropFileOnNativeStorage";
    return callSalida(op, mtom::Peticion(op, mtom::EncabezadoDe(KeyDetail)));
}

T_SALIDA TMTOMDBStoreNativeObject::LoadFileOnNativeStorageLunavex(std::string_view bytes)
{
    constexpr std::string_view op = "LoadFileOnNativeStorageLunavex";
    try {
        // Base64 writes 4 characters for 3 bytes, so a 3 MB file needs about 4 MB more here, and
        // again inside the envelope.
        std::string encoded;
        plat::packet::AppendBase64(encoded, bytes);
        return callSalida(op, mtom::Peticion(op, mtom::EncabezadoDe(AtachInfo), {{"P_ObjectFileSOAP", encoded}}));
    } catch (const std::exception& e) {  // no memory for the encoded copy
        return salida_ = failure(e);
    }
}

T_SALIDA TMTOMDBStoreNativeObject::callSalida(std::string_view operation, const std::string& envelope)
{
    try {
        salida_ = mtom::LeerSalida(post(operation, envelope), operation);
    } catch (const std::exception& e) {
        salida_ = failure(e);
    }
    return salida_;
}

std::string TMTOMDBStoreNativeObject::post(std::string_view operation, const std::string& envelope) const
{
    MTOMHttpRespuesta answer = PostSoap(url_, mtom::SoapAction(operation), envelope, opciones_);
    // Any status but 200 raises: a fault text in the body is preferred, and a 404 without one is
    // reported by its number and operation.
    if (answer.estado == 200)
        return std::move(answer.cuerpo);
    // SOAP 1.1 sends its faults with status 500.
    const std::string fault = mtom::TextoFalla(answer.cuerpo);
    if (!fault.empty())
        throw plat::Exception("Error informado por el servicio de adjuntos: " + fault);
    throw plat::Exception("El servicio de adjuntos respondió HTTP " + std::to_string(answer.estado) + " a " +
                          std::string(operation));
}

}  // namespace services
