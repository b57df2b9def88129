/*
 * Runs the attachment operations on behalf of the caller and turns their failures into an error
 * code and a message. Each public operation passes its body to ejecutar, which resets the error,
 * runs the body and translates what it throws. The body checks the identity, fills a header record
 * on a fresh proxy and raises when the outcome code is not 0. Download and delete first list the
 * identifier through primerAdjunto, so they also replace the stored listing and may end with a
 * listing error code.
 */
#include "services/TVMTOMClient.h"

#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/StrUtils.h"
#include "services/EMTOMException.h"

#include <pugixml.hpp>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace services {

namespace fs = std::filesystem;

namespace {

// A pointer dynamic_cast also matches derived classes, which is why the order of the table below
// matters.
template <class T>
bool is(const std::exception& e)
{
    return dynamic_cast<const T*>(&e) != nullptr;
}

// Most specific first: the name that the general message shows.
constexpr struct {
    bool (*matches)(const std::exception&);
    const char* name;
} kClases[] = {
    {is<plat::EInOutError>, "EInOutError"},     {is<plat::EConvertError>, "EConvertError"},
    {is<plat::EDatabaseError>, "EDatabaseError"}, {is<plat::EVariantError>, "EVariantError"},
    {is<plat::Exception>, "Exception"},           {is<std::bad_alloc>, "EOutOfMemory"},
};

// The first match gives the name; a standard exception outside the table, such as
// std::runtime_error, is shown as "Exception".
std::string claseDe(const std::exception& e)
{
    for (const auto& c : kClases)
        if (c.matches(e))
            return c.name;
    return "Exception";
}

std::string mensajeGeneral(const char* operacion, const std::string& clase, const std::string& mensaje)
{
    return plat::Format("Error al ejecutar \"%s.%s\". Error(%s): %s",
                        {std::string("TVMTOMClient"), plat::QuotedStr(operacion), clase, plat::Trim(mensaje)});
}

// Writes the lowest `digits` hexadecimal digits, zero-padded, and drops the higher ones:
// hex(0x1A2B, 2) gives "2B". nuevoGuid relies on this to cut its groups out of wider values.
std::string hex(uint64_t value, int digits)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return out;
}

// A random (version 4) GUID as the platform writes it: upper case, in braces.
std::string nuevoGuid()
{
    // One engine per thread, seeded at its first use, so threads need no lock here.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    uint64_t high = random();
    uint64_t low = random();
    // Bits 12 to 15 hold the version and become 4: a third group of ABCD turns into 4BCD.
    high = (high & ~uint64_t{0xF000}) | 0x4000;
    // The top two bits hold the variant and become binary 10, so the fourth group starts with 8,
    // 9, A or B.
    low = (low & ~(uint64_t{0xC} << 60)) | (uint64_t{0x8} << 60);
    return "{" + hex(high >> 32, 8) + "-" + hex(high >> 16, 4) + "-" + hex(high, 4) + "-" + hex(low >> 48, 4) + "-" +
           hex(low, 12) + "}";
}

// Reads a child element as a number: missing or blank gives 0, anything else must be a whole
// int32_t.
int32_t entero(const pugi::xml_node& item, const char* campo)
{
    const std::string text = plat::Trim(item.child(campo).text().get());
    int32_t value = 0;
    if (text.empty())
        return 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end is checked too: "12x"
    // raises here, and so does 3000000000, which is out of range.
    if (error != std::errc() || end != text.data() + text.size())
        throw plat::EConvertError(plat::QuotedStr(text) + " no es un valor entero válido (" + campo + ")");
    return value;
}

std::vector<TVMTOMArchivoItem> leerLista(const std::string& xml)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed)
        throw plat::Exception(std::string("La lista de adjuntos no es un XML válido: ") + parsed.description());
    std::vector<TVMTOMArchivoItem> items;
    // Takes the root's child elements whatever their names; a root without any gives an empty
    // list.
    for (pugi::xml_node item : doc.document_element().children()) {
        if (item.type() != pugi::node_element)
            continue;
        // The values follow the order of the fields in TVMTOMArchivoItem, so a change there must
        // be repeated here.
        items.push_back({entero(item, "COD_EMPR"), entero(item, "RAD_CONT"), entero(item, "ADJ_CONT"),
                         item.child("ADJ_NOMB").text().get(), entero(item, "TIP_DOCU"),
                         item.child("ADJ_GUID").text().get(), item.child("UPL_INTF").text().get()});
    }
    return items;
}

std::string leerArchivo(const std::string& nombre)
{
    std::error_code error;
    const auto size = fs::file_size(nombre, error);
    std::ifstream in(nombre, std::ios::binary);
    std::string bytes(error ? 0 : static_cast<std::size_t>(size), '\0');
    // read fails when fewer bytes arrive than file_size announced, so a file that shrank meanwhile
    // is an error instead of a padded upload. An empty file passes, since reading 0 bytes
    // succeeds.
    if (error || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw plat::EInOutError("No fue posible leer el archivo " + plat::QuotedStr(nombre));
    return bytes;
}

// Beside the target so that the rename stays on one file system and
// replaces the target at once.
void escribirReemplazando(const std::string& nombre, const std::string& bytes)
{
    // The random suffix keeps two downloads to the same target from writing into one temporary
    // file.
    const std::string temporal = nombre + ".~" + hex(std::random_device{}(), 8) + ".tmp";
    {
        std::ofstream out(temporal, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed before the test because the last buffered bytes are written now, and a full disk
        // may show only here.
        out.close();
        if (!out) {
            // Taken before the removal below, which may change errno.
            const std::string causa = std::strerror(errno);
            std::error_code ignored;
            fs::remove(temporal, ignored);
            throw plat::EInOutError("No fue posible escribir el archivo " + plat::QuotedStr(nombre) + ": " + causa);
        }
    }
    std::error_code error;
    fs::rename(temporal, nombre, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporal, ignored);
        throw plat::EInOutError("No fue posible escribir el archivo " + plat::QuotedStr(nombre) + ": " + error.message());
    }
}

}  // namespace

TVMTOMClient::TVMTOMClient(std::string URLService) : FURLService(std::move(URLService)) {}

bool TVMTOMClient::ListarArchivo(const std::string& pGUID)
{
    return ejecutar("ListarArchivo", 3000, [&] {
        validarIdentidad();
        TMTOMDBStoreNativeObject servicio = proxy();
        servicio.KeyHeader = {CodEmpr, pGUID};
        const T_SALIDA salida = servicio.ViewListOfAttachments();
        // Raised as EMTOMException so that code 3001 and this text reach the caller as they are; a
        // reply that does not parse ends as 3000.
        if (salida.CODIGO_SALIDA != 0)
            throw EMTOMException(3001, plat::Format("Eror al subir el archivo. %s", {salida.DESCRIPCION_SALIDA}));
        // Reached once the service has answered with 0: a refused call keeps the previous listing,
        // while a list that does not parse leaves it empty. A blank description means no
        // attachments.
        FListaArchivos.clear();
        if (!plat::Trim(salida.DESCRIPCION_SALIDA).empty())
            FListaArchivos = leerLista(salida.DESCRIPCION_SALIDA);
    });
}

bool TVMTOMClient::BajarArchivo(const std::string& pGUID, const std::string& pFileName)
{
    return ejecutar("BajarArchivo", 4000, [&] {
        T_KEY_DETAIL_ATACHMENT detalle;
        // Returning without raising keeps the error that the listing stored, so a refused listing
        // gives 3001 here and not 4000.
        if (!primerAdjunto(pGUID, detalle))
            return;
        TMTOMDBStoreNativeObject servicio = proxy();
        servicio.KeyDetail = detalle;
        const std::string bytes = servicio.GetFileFromNativeStorage();
        // A failed transfer also answers no bytes: never an empty file then.
        if (servicio.Salida().CODIGO_SALIDA != 0)
            throw plat::EInOutError("No fue posible bajar el archivo. " + servicio.Salida().DESCRIPCION_SALIDA);
        // Runs after the outcome check, so a failed transfer does not touch the target. A write
        // error raises and becomes 4000.
        escribirReemplazando(pFileName, bytes);
    });
}

bool TVMTOMClient::EliminarArchivo(const std::string& pGUID)
{
    return ejecutar("EliminarArchivo", 5000, [&] {
        T_KEY_DETAIL_ATACHMENT detalle;
        // As in the download, the listing's own error code stays in place.
        if (!primerAdjunto(pGUID, detalle))
            return;
        TMTOMDBStoreNativeObject servicio = proxy();
        servicio.KeyDetail = detalle;
        const T_SALIDA salida = servicio.DropFileOnNativeStorage();
        // Not an EMTOMException, so ejecutar reports the general code 5000 with the class name in
        // the message.
        if (salida.CODIGO_SALIDA != 0)
            throw plat::Exception("El servicio de adjuntos no eliminó el archivo. " + salida.DESCRIPCION_SALIDA);
    });
}

bool TVMTOMClient::SubirArchivo(const std::string& pArchivo, int32_t pTipoArchivo, std::string& vGUID,
                                const std::string& pLlaveArchivo)
{
    // Cleared before anything can fail, so an earlier identifier does not survive a failed upload.
    vGUID.clear();
    return ejecutar("SubirArchivo", 2000, [&] {
        validarIdentidad();
        // Tested before existence: "informe" gives 2001 whether or not it exists. A name such as
        // ".perfil" counts as having no extension.
        if (fs::path(pArchivo).extension().empty())
            throw EMTOMException(2001, plat::Format("El archivo %s debe poseer una extensión.", {plat::QuotedStr(pArchivo)}));
        std::error_code ignored;
        // The error_code overload does not raise: a path that cannot be examined, like a folder,
        // gives 2002.
        if (!fs::is_regular_file(pArchivo, ignored))
            throw EMTOMException(2002, plat::Format("No existe el archivo %s.", {plat::QuotedStr(pArchivo)}));
        TMTOMDBStoreNativeObject servicio = proxy();
        // Only the file name is sent, without its local folder. The values follow the order of the
        // record's fields.
        servicio.AtachInfo = {CodEmpr, CodTabl, CodProg, pLlaveArchivo, fs::path(pArchivo).filename().string(),
                              pTipoArchivo, nuevoGuid()};
        const T_SALIDA salida = servicio.LoadFileOnNativeStorageLunavex(leerArchivo(pArchivo));
        if (salida.CODIGO_SALIDA != 0)
            throw EMTOMException(2003, plat::Format("Eror al subir el archivo. %s", {salida.DESCRIPCION_SALIDA}));
        // On success the description carries the identifier, and that one is returned rather than
        // the GUID generated for the request.
        vGUID = plat::AnsiUpperCase(plat::Trim(salida.DESCRIPCION_SALIDA));
    });
}

// Own errors keep their code and plain text; other exceptions get generalCode and a message naming
// the operation and the class. Calls may nest: a listing inside a download resets and sets the
// same two fields, and the outer result is read from them at the end.
bool TVMTOMClient::ejecutar(const char* operacion, int32_t generalCode, const std::function<void()>& cuerpo)
{
    FErrorCode = 0;
    FErrorMessage.clear();
    try {
        cuerpo();
    } catch (const EMTOMException& e) {
        FErrorCode = e.Code();
        FErrorMessage = e.what();
    } catch (const std::exception& e) {
        FErrorCode = generalCode;
        FErrorMessage = mensajeGeneral(operacion, claseDe(e), e.what());
    } catch (...) {
        FErrorCode = generalCode;
        FErrorMessage = mensajeGeneral(operacion, "Exception", "error desconocido");
    }
    return FErrorCode == 0;
}

// The first value found missing decides the code, in the order company, program, table.
void TVMTOMClient::validarIdentidad() const
{
    if (CodEmpr == 0)
        throw EMTOMException(1001, "No se ha establecido un código de empresa válido.");
    if (plat::Trim(CodProg).empty())
        throw EMTOMException(1002, "No se ha establedico un código de programa válido.");
    if (plat::Trim(CodTabl).empty())
        throw EMTOMException(1003, "No se ha establedico un código de tabla válido.");
}

TMTOMDBStoreNativeObject TVMTOMClient::proxy() const
{
    // A new object per call starts with its own header records and outcome, and picks up the
    // current Opciones.
    return TMTOMDBStoreNativeObject(FURLService, Opciones);
}

bool TVMTOMClient::primerAdjunto(const std::string& pGUID, T_KEY_DETAIL_ATACHMENT& vDetalle)
{
    validarIdentidad();
    // This is the public operation, with its own error handling, so failure comes back as false
    // and not as an exception.
    if (!ListarArchivo(pGUID))
        return false;
    // An empty listing is a success for ListarArchivo but an error here, which becomes 4000 in a
    // download and 5000 in a deletion.
    if (FListaArchivos.empty())
        throw plat::Exception("No hay archivos con el identificador " + plat::QuotedStr(pGUID));
    const TVMTOMArchivoItem& primero = FListaArchivos.front();
    // The company comes from this client and the other two keys from the listed item. The cast is
    // explicit because braces refuse a narrowing conversion from signed to unsigned.
    vDetalle = {CodEmpr, primero.RadCont, static_cast<uint32_t>(primero.AdjCont)};
    return true;
}

}  // namespace services
