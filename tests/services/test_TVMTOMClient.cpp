// The attachment client against the test service: the round trip the file
// report relies on, the identity and upload checks, and what a download or
// a deletion does when the service lets it down.

#include "MTOMClientFixture.h"

#include "services/MTOMSoap.h"
#include "services/TMTOMDBStoreNativeObject.h"

#include <regex>

namespace {

using Falla = services::prueba::ServicioAdjuntosPrueba::Falla;

TEST_F(MTOMClientFixture, UploadListDownloadDeleteRoundTrip)
{
    // The explicit length of 7 keeps the zero byte, at which a plain literal would end. With 0x01,
    // 0xFF, accented letters and 70000 more bytes, the content shows up any text conversion or
    // truncation on the way.
    const std::string bytes = std::string("%PDF\0\x01\xff", 7) + "Niño año " + std::string(70000, 'x');
    // The service answers the identifier in lower case between blanks.
    const std::string guid = subirReporte(bytes);
    // The identifier must reach the caller trimmed, in upper case and in braces, since the listing
    // below is compared with this same form.
    EXPECT_TRUE(std::regex_match(guid, std::regex(R"(\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\})"))) << guid;

    const auto guardados = servicio->Adjuntos();
    ASSERT_EQ(guardados.size(), 1u);
    EXPECT_EQ(guardados[0].empresa, 1);
    EXPECT_EQ(guardados[0].tabla, "PE_REPSS");
    EXPECT_EQ(guardados[0].programa, "VPeRepss");
    EXPECT_EQ(guardados[0].llave, "1|123|1");
    EXPECT_EQ(guardados[0].nombre, "reporte.pdf");  // without its folder
    EXPECT_EQ(guardados[0].tipo, 3);

    ASSERT_TRUE(cliente->ListarArchivo(guid)) << cliente->ErrorMessage();
    ASSERT_EQ(cliente->ListaArchivos().size(), 1u);
    const services::TVMTOMArchivoItem& item = cliente->ListaArchivos()[0];
    EXPECT_EQ(item.CodEmpr, 1);
    // The expected number is read from the service's own record, so the test does not depend on
    // how it is assigned.
    EXPECT_EQ(item.RadCont, guardados[0].radCont);
    EXPECT_EQ(item.AdjCont, 1);
    EXPECT_EQ(item.AdjNomb, "reporte.pdf");
    EXPECT_EQ(item.TipDocu, 3);
    EXPECT_EQ(item.AdjGuid, guid);
    EXPECT_EQ(item.UplIntf, "VPeRepss");

    // The target already exists, so the download has to replace its content rather than append to
    // it.
    const std::string destino = escribir("bajado.pdf", "contenido anterior, más largo que nada");
    ASSERT_TRUE(cliente->BajarArchivo(guid, destino)) << cliente->ErrorMessage();
    EXPECT_EQ(leer(destino), bytes);
    EXPECT_EQ(cliente->ErrorCode(), 0);
    EXPECT_EQ(cliente->ErrorMessage(), "");

    ASSERT_TRUE(cliente->EliminarArchivo(guid)) << cliente->ErrorMessage();
    EXPECT_TRUE(servicio->Adjuntos().empty());
    // Deletion is checked twice: the record is gone, and so is the stored file.
    EXPECT_EQ(archivosEn(carpeta / "servicio"), 0u);

    // A blank listing is a success with no attachments; a download of it is not.
    EXPECT_TRUE(cliente->ListarArchivo(guid));
    EXPECT_TRUE(cliente->ListaArchivos().empty());
    EXPECT_FALSE(cliente->BajarArchivo(guid, destino));
    EXPECT_EQ(cliente->ErrorCode(), 4000);
    EXPECT_EQ(cliente->ErrorMessage(), "Error al ejecutar \"TVMTOMClient.'BajarArchivo'\". Error(Exception): "
                                       "No hay archivos con el identificador '" + guid + "'");
    // The failed download leaves the earlier copy untouched.
    EXPECT_EQ(leer(destino), bytes);
    EXPECT_FALSE(cliente->EliminarArchivo(guid));
    EXPECT_EQ(cliente->ErrorCode(), 5000);
}

TEST_F(MTOMClientFixture, DownloadsTheFirstOfSeveralAndAnEmptyFile)
{
    // The first attachment has no content, so downloading it must cut the existing target down to
    // zero bytes. The name of the second shows which of the two was taken.
    servicio->Guardar(1, "{AAAA}", "vacio.pdf", "");
    servicio->Guardar(1, "{AAAA}", "segundo.pdf", "segundo");
    servicio->Guardar(2, "{BBBB}", "otra-empresa.pdf", "otra");
    const std::string destino = escribir("vacio.pdf", "anterior");
    // The identifier is given in lower case and still finds the attachments saved under "{AAAA}".
    ASSERT_TRUE(cliente->BajarArchivo("{aaaa}", destino)) << cliente->ErrorMessage();
    EXPECT_EQ(cliente->ListaArchivos().size(), 2u);
    EXPECT_EQ(leer(destino), "");
    // The listing is per company.
    EXPECT_TRUE(cliente->ListarArchivo("{BBBB}"));
    EXPECT_TRUE(cliente->ListaArchivos().empty());
}

// One invalid identity with the code and the exact message that all four operations must give for
// it.
struct Identidad {
    const char* nombre;
    int16_t codEmpr;
    const char* codProg;
    const char* codTabl;
    int codigo;
    const char* mensaje;
};

void PrintTo(const Identidad& caso, std::ostream* os)
{
    *os << caso.nombre;
}

// Adds the parameter to the shared fixture, so each row runs with its own client and service.
class IdentidadInvalida : public MTOMClientFixture, public ::testing::WithParamInterface<Identidad> {};

TEST_P(IdentidadInvalida, EveryOperationFailsBeforeAnyCall)
{
    const Identidad& caso = GetParam();
    cliente->CodEmpr = caso.codEmpr;
    cliente->CodProg = caso.codProg;
    cliente->CodTabl = caso.codTabl;
    const std::string archivo = escribir("reporte.pdf", "x");
    // The old value must be cleared even though the upload fails before it calls the service.
    std::string guid = "anterior";
    // The file given to the upload exists and has an extension, so only the identity can make that
    // operation fail.
    const std::pair<const char*, std::function<bool()>> operaciones[] = {
        {"ListarArchivo", [&] { return cliente->ListarArchivo("{G}"); }},
        {"BajarArchivo", [&] { return cliente->BajarArchivo("{G}", archivo); }},
        {"EliminarArchivo", [&] { return cliente->EliminarArchivo("{G}"); }},
        {"SubirArchivo", [&] { return cliente->SubirArchivo(archivo, 1, guid, "k"); }},
    };
    for (const auto& [nombre, operacion] : operaciones) {
        SCOPED_TRACE(nombre);
        EXPECT_FALSE(operacion());
        EXPECT_EQ(cliente->ErrorCode(), caso.codigo);
        EXPECT_EQ(cliente->ErrorMessage(), caso.mensaje);
    }
    EXPECT_EQ(guid, "");
    EXPECT_EQ(servicio->Llamadas(), 0);
}

// The last row breaks all three fields and expects 1001, which fixes that the company is checked
// first. A program of only a blank and a tab counts as missing.
INSTANTIATE_TEST_SUITE_P(
    TVMTOMClient, IdentidadInvalida,
    ::testing::Values(
        Identidad{"EmpresaCero", 0, "VPeRepss", "PE_REPSS", 1001, "No se ha establecido un código de empresa válido."},
        Identidad{"ProgramaEnBlanco", 1, " \t", "PE_REPSS", 1002, "No se ha establedico un código de programa válido."},
        Identidad{"TablaVacia", 1, "VPeRepss", "", 1003, "No se ha establedico un código de tabla válido."},
        Identidad{"EmpresaAntesQuePrograma", 0, "", "", 1001, "No se ha establecido un código de empresa válido."}),
    [](const auto& fila) { return std::string(fila.param.nombre); });

TEST_F(MTOMClientFixture, UploadChecksTheFileBeforeCalling)
{
    std::string guid;
    // This file exists, so the missing extension is the only reason to refuse it; the next one has
    // an extension but does not exist. Each case therefore reaches its own code, 2001 or 2002.
    const std::string sinExtension = escribir("reporte", "existe");
    EXPECT_FALSE(cliente->SubirArchivo(sinExtension, 1, guid, "k"));
    EXPECT_EQ(cliente->ErrorCode(), 2001);
    EXPECT_EQ(cliente->ErrorMessage(), "El archivo '" + sinExtension + "' debe poseer una extensión.");

    const std::string ausente = (carpeta / "no-esta.pdf").string();
    EXPECT_FALSE(cliente->SubirArchivo(ausente, 1, guid, "k"));
    EXPECT_EQ(cliente->ErrorCode(), 2002);
    EXPECT_EQ(cliente->ErrorMessage(), "No existe el archivo '" + ausente + "'.");
    EXPECT_EQ(servicio->Llamadas(), 0);
}

TEST_F(MTOMClientFixture, RefusalsOfTheServiceCarryItsDescription)
{
    // Faults are set per operation name, so the other operations of the service go on answering
    // normally.
    servicio->Fallar("LoadFileOnNativeStorageLunavex", Falla::Rechazo);
    std::string guid = "anterior";
    EXPECT_FALSE(cliente->SubirArchivo(escribir("r.pdf", "x"), 1, guid, "k"));
    EXPECT_EQ(cliente->ErrorCode(), 2003);
    EXPECT_EQ(cliente->ErrorMessage(), "Eror al subir el archivo. Adjunto bloqueado por otro proceso");
    EXPECT_EQ(guid, "");

    servicio->Fallar("ViewListOfAttachments", Falla::Rechazo);
    EXPECT_FALSE(cliente->ListarArchivo("{G}"));
    EXPECT_EQ(cliente->ErrorCode(), 3001);
    EXPECT_EQ(cliente->ErrorMessage(), "Eror al subir el archivo. Adjunto bloqueado por otro proceso");
    // A download and a deletion stop at the failed listing with its code.
    EXPECT_FALSE(cliente->BajarArchivo("{G}", (carpeta / "x.pdf").string()));
    // The code is the listing's 3001, not the 4000 or 5000 these operations use for their own
    // failures, because both look the identifier up first.
    EXPECT_EQ(cliente->ErrorCode(), 3001);
    EXPECT_FALSE(cliente->EliminarArchivo("{G}"));
    EXPECT_EQ(cliente->ErrorCode(), 3001);
    EXPECT_FALSE(std::filesystem::exists(carpeta / "x.pdf"));
}

TEST_F(MTOMClientFixture, AListThatDoesNotReadIsTheGeneralListingError)
{
    // Here the service does answer, but with a row number that is not an integer. That gives 3000,
    // apart from the 3001 of a listing the service refuses.
    servicio->Fallar("ViewListOfAttachments", Falla::ListaInvalida);
    EXPECT_FALSE(cliente->ListarArchivo("{G}"));
    EXPECT_EQ(cliente->ErrorCode(), 3000);
    EXPECT_EQ(cliente->ErrorMessage(), "Error al ejecutar \"TVMTOMClient.'ListarArchivo'\". Error(EConvertError): "
                                       "'uno' no es un valor entero válido (RAD_CONT)");
}

// A failed transfer must leave the target as it was and no temporary
// behind, whatever went wrong.
struct Transferencia {
    const char* nombre;
    Falla falla;
};

void PrintTo(const Transferencia& caso, std::ostream* os)
{
    *os << caso.nombre;
}

// Each row runs the same two downloads, one over an existing file and one to a new name, under a
// different transfer fault.
class DescargaFallida : public MTOMClientFixture, public ::testing::WithParamInterface<Transferencia> {};

TEST_P(DescargaFallida, LeavesTheTargetAlone)
{
    const std::string guid = subirReporte(std::string(200000, 'r'));
    std::filesystem::create_directory(carpeta / "salida");
    const std::string existente = (carpeta / "salida" / "existente.pdf").string();
    const std::string nuevo = (carpeta / "salida" / "nuevo.pdf").string();
    std::ofstream(existente) << "anterior";
    // Set after the upload, so the short limit applies only to the downloads and keeps the slow
    // case from holding up the test.
    cliente->Opciones.llamada = std::chrono::milliseconds(400);
    // Only the transfer fails. The listing before it succeeds, which is why the code is 4000 and
    // not a listing code.
    servicio->Fallar("GetFileFromNativeStorage", GetParam().falla);

    EXPECT_FALSE(cliente->BajarArchivo(guid, existente));
    EXPECT_EQ(cliente->ErrorCode(), 4000);
    EXPECT_TRUE(cliente->ErrorMessage().starts_with(
        "Error al ejecutar \"TVMTOMClient.'BajarArchivo'\". Error(EInOutError): No fue posible bajar el archivo. "))
        << cliente->ErrorMessage();
    EXPECT_EQ(leer(existente), "anterior");
    EXPECT_FALSE(cliente->BajarArchivo(guid, nuevo));
    EXPECT_FALSE(std::filesystem::exists(nuevo));
    // The single file is existente.pdf; a leftover temporary or a partial nuevo.pdf would raise
    // the count.
    EXPECT_EQ(archivosEn(carpeta / "salida"), 1u);
}

// A broken connection, a timeout and a SOAP fault must all end with the same code and the same
// start of the message.
INSTANTIATE_TEST_SUITE_P(TVMTOMClient, DescargaFallida,
                         ::testing::Values(Transferencia{"CortadaAMitad", Falla::Cortada},
                                           Transferencia{"MasLentaQueElLimite", Falla::Lenta},
                                           Transferencia{"FaultSoap", Falla::FaultSoap}),
                         [](const auto& fila) { return std::string(fila.param.nombre); });

TEST_F(MTOMClientFixture, DownloadIntoAMissingFolderFails)
{
    const std::string guid = subirReporte();
    // The attachment is there and the service works, so the failure is local: the message speaks
    // of writing the file, not of downloading it.
    EXPECT_FALSE(cliente->BajarArchivo(guid, (carpeta / "no-existe" / "r.pdf").string()));
    EXPECT_EQ(cliente->ErrorCode(), 4000);
    EXPECT_NE(cliente->ErrorMessage().find("Error(EInOutError): No fue posible escribir el archivo"), std::string::npos)
        << cliente->ErrorMessage();
}

TEST_F(MTOMClientFixture, ADeletionTheServiceRefusesIsAnError)
{
    // The attachment must exist, because a deletion with an empty listing also gives 5000 and
    // would hide the refusal.
    const std::string guid = subirReporte();
    servicio->Fallar("DropFileOnNativeStorage", Falla::Rechazo);
    EXPECT_FALSE(cliente->EliminarArchivo(guid));
    EXPECT_EQ(cliente->ErrorCode(), 5000);
    EXPECT_EQ(cliente->ErrorMessage(), "Error al ejecutar \"TVMTOMClient.'EliminarArchivo'\". Error(Exception): "
                                       "El servicio de adjuntos no eliminó el archivo. Adjunto bloqueado por otro proceso");
    // The refused deletion leaves the attachment stored, so the second attempt below still has
    // something to delete.
    EXPECT_EQ(servicio->Adjuntos().size(), 1u);

    servicio->Fallar("DropFileOnNativeStorage", Falla::Http500);
    EXPECT_FALSE(cliente->EliminarArchivo(guid));
    EXPECT_EQ(cliente->ErrorCode(), 5000);
}

TEST(TMTOMDBStoreNativeObject, AnEmptyAddressIsTheDevelopmentDefault)
{
    EXPECT_EQ(services::TMTOMDBStoreNativeObject("").URL(), services::mtom::kDefaultUrl);
    // A given address comes back exactly as written.
    EXPECT_EQ(services::TMTOMDBStoreNativeObject("http://h/x.svc").URL(), "http://h/x.svc");
}

}  // namespace
