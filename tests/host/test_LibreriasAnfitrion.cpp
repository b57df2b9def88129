/*
 * Loads the host's companion libraries by name through THostLibrary and calls their entries with
 * the function types the host uses. Results are observed from outside the library: a parameter
 * file, captured standard error, or a PDF in a folder. Environment variables direct the files into
 * a temporary folder that is removed at the end of the test. The fixtures are aliases of one
 * class, which opens the module before a library is loaded; the note test also needs a module
 * session active while it prints.
 */
#include "tests/host/ModuloPrueba.h"

#include "platform/LibreriasAnfitrion.h"
#include "platform/HostLibrary.h"
#include "platform/WideString.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// A fresh folder under the build's temporary area for each test.
class CarpetaTemporal {
public:
    // The process id keeps test programs running at the same time apart. The folder is emptied
    // first because an interrupted run may have left one under a reused id.
    explicit CarpetaTemporal(const std::string& nombre)
        : ruta_(fs::temp_directory_path() / ("varuno-host-" + nombre + "-" + std::to_string(::getpid())))
    {
        fs::remove_all(ruta_);
        fs::create_directories(ruta_);
    }
    ~CarpetaTemporal() { fs::remove_all(ruta_); }
    const fs::path& Ruta() const { return ruta_; }

private:
    fs::path ruta_;
};

// GetParams gives a string that the caller owns; UniqueBStr frees it once the UTF-8 copy is made.
std::string leerParametros(const plat::THostLibrary& libreria)
{
    plat::UniqueBStr texto(libreria.Function<host::TGetParams>("GetParams")());
    return plat::BStrToUtf8(texto.get());
}

// The string stays owned here and is freed on return, after SetParams has finished with it.
void guardarParametros(const plat::THostLibrary& libreria, std::string_view texto)
{
    plat::UniqueBStr valor(plat::BStrFromUtf8(texto));
    libreria.Function<host::TSetParams>("SetParams")(valor.get());
}

// The libraries run inside the module's process, where Qt is loaded for
// good: the test keeps it so too by opening the module first. (Qt unloaded
// with the last library that brought it in would leave its own statics
// unreachable.)
class LibreriasAnfitrionTest : public ModuloTest {};
using VLuParamsTest = LibreriasAnfitrionTest;
using VLuErrorTest = LibreriasAnfitrionTest;
using VLuNotaTest = LibreriasAnfitrionTest;
using VlusrlocalTest = LibreriasAnfitrionTest;

TEST_F(LibreriasAnfitrionTest, SeCarganPorSuNombreOriginalConSusEntradas)
{
    const std::pair<const char*, const char*> entradas[] = {
        {host::kVLuParams, "GetParams"},      {host::kVLuParams, "SetParams"},
        {host::kVLuError, "PGnMostrarError"}, {host::kVLuNota, "PImprimirNota"},
        {host::kVlusrlocal, "actprogserv"},
    };
    for (const auto& [libreria, entrada] : entradas) {
        SCOPED_TRACE(std::string(libreria) + " " + entrada);
        plat::THostLibrary biblioteca(libreria);
        ASSERT_TRUE(biblioteca.Load()) << biblioteca.LastError();
        // Checks that the library came from the build folder and not from another place on the
        // loader's search path.
        EXPECT_EQ(fs::path(biblioteca.Path()).parent_path(), fs::path(CarpetaBin()));
        EXPECT_NE(biblioteca.Symbol(entrada), nullptr);
    }
}

TEST_F(VLuParamsTest, GuardaLeeYConsumeLosParametrosEnUnArchivoPrivado)
{
    CarpetaTemporal carpeta("params");
    // The folder "sub" does not exist yet, so the store has to create it as well as the file.
    const fs::path archivo = carpeta.Ruta() / "sub" / "VLuParams.txt";
    ::setenv("VARUNO_PARAMS_FILE", archivo.c_str(), 1);
    plat::THostLibrary libreria(host::kVLuParams);
    ASSERT_TRUE(libreria.Load());

    EXPECT_EQ(leerParametros(libreria), "");  // none stored yet
    guardarParametros(libreria, "Varuno by Lunavex V14.0 ñ");
    EXPECT_EQ(leerParametros(libreria), "Varuno by Lunavex V14.0 ñ");
    struct stat datos {};
    ASSERT_EQ(::stat(archivo.c_str(), &datos), 0);
    // The mask keeps just the permission bits: read and write for the owner, nothing for group or
    // others.
    EXPECT_EQ(datos.st_mode & 0777, 0600u);

    // Storing an empty text removes the file rather than leaving an empty one, and reading
    // afterwards gives "" as it did before the first store.
    guardarParametros(libreria, "");  // consumes them
    EXPECT_EQ(leerParametros(libreria), "");
    EXPECT_FALSE(fs::exists(archivo));
    // A null string must be accepted too; the call only has to return.
    libreria.Function<host::TSetParams>("SetParams")(nullptr);
    ::unsetenv("VARUNO_PARAMS_FILE");
}

TEST_F(VLuErrorTest, SinQuienRespondaEscribeElErrorYVuelve)
{
    plat::THostLibrary libreria(host::kVLuError);
    ASSERT_TRUE(libreria.Load());
    plat::UniqueBStr clase(plat::BStrFromUtf8("EDatabaseError")), mensaje(plat::BStrFromUtf8("Falló la consulta"));
    // The structure holds bare pointers into clase and mensaje, so both must outlive the call
    // below.
    const VLuExcepcion excepcion{clase.get(), mensaje.get()};
    testing::internal::CaptureStderr();
    libreria.Function<host::TPGnMostrarError>("PGnMostrarError")(0, u"Notas", u'D', 0, &excepcion);
    // Without a form name or an exception there is still a line to write, recognised by its letter
    // in brackets.
    libreria.Function<host::TPGnMostrarError>("PGnMostrarError")(0, nullptr, u'G', 0, nullptr);
    const std::string salida = testing::internal::GetCapturedStderr();
    EXPECT_NE(salida.find("[D] EDatabaseError: Falló la consulta"), std::string::npos) << salida;
    EXPECT_NE(salida.find("[G]"), std::string::npos) << salida;
}

TEST_F(VLuNotaTest, ImprimeLasNotasEnUnPdfDeLaCarpetaDeDocumentos)
{
    CarpetaTemporal carpeta("notas");
    ::setenv("VARUNO_DOCUMENTOS_DIR", carpeta.Ruta().c_str(), 1);
    plat::THostLibrary libreria(host::kVLuNota);
    ASSERT_TRUE(libreria.Load());
    const auto imprimir = libreria.Function<host::TPImprimirNota>("PImprimirNota");

    // The module's QApplication is the graphical application the library needs.
    Exportada<TVLuLoadDll>("VLuLoadDllW")(0, u"DCOM", u"", u"", u"DEMO", u"", u"1D", u"", u"");
    // Must run between the load and the unload, while the module's application exists. The null
    // argument is accepted.
    imprimir(0, nullptr, u"DEMO", u"FrmNmQolba", u"COD_EMPL", u"Tema", u"NMQOLBA", u"SELECT 1");
    Exportada<TVLuUnLoadDll>("VLuUnLoadDll")();

    // Every entry of the folder is checked, so a stray temporary file would fail the name test as
    // well as the count.
    int pdfs = 0;
    for (const auto& entrada : fs::directory_iterator(carpeta.Ruta())) {
        const std::string nombre = entrada.path().filename().string();
        EXPECT_TRUE(nombre.starts_with("Notas FrmNmQolba ") && nombre.ends_with(".pdf")) << nombre;
        EXPECT_GT(fs::file_size(entrada.path()), 0u);
        ++pdfs;
    }
    EXPECT_EQ(pdfs, 1);
    ::unsetenv("VARUNO_DOCUMENTOS_DIR");
}

TEST_F(VlusrlocalTest, SoloDejaConstanciaDeLaSolicitud)
{
    plat::THostLibrary libreria(host::kVlusrlocal);
    ASSERT_TRUE(libreria.Load());
    testing::internal::CaptureStderr();
    // The second text is null on purpose; the other two must still appear in the output.
    libreria.Function<host::TActProgServ>("actprogserv")(u"VNMQOLBA", nullptr, u"/opt/varuno/VNmQolba");
    const std::string salida = testing::internal::GetCapturedStderr();
    EXPECT_NE(salida.find("VNMQOLBA"), std::string::npos) << salida;
    EXPECT_NE(salida.find("/opt/varuno/VNmQolba"), std::string::npos) << salida;
}

}  // namespace
