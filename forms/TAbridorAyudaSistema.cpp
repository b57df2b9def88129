/*
 * Carries out a help link's action on the system, either by calling an entry of a host library or
 * by starting a page or program. Library calls follow one pattern: load, look up the entry, then
 * pass the texts as wide strings. Depending on the method, failure comes back as false or as an
 * exception.
 */
#include "forms/TAbridorAyudaSistema.h"

#include "forms/OrdenAyuda.h"
#include "platform/Exception.h"
#include "platform/WideString.h"

#include <QDesktopServices>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace {

using TextoFn = void (*)(const char16_t*);
using ActProgServFn = void (*)(const char16_t*, const char16_t*, const char16_t*);

// The caller must keep the result for as long as the pointer from get() is used. Passed as a
// temporary inside a call, it lives until that call returns.
plat::UniqueBStr Ancho(const std::string& texto) { return plat::UniqueBStr(plat::BStrFromUtf8(texto)); }

}  // namespace

bool TAbridorAyudaSistema::GuardarParametros(const std::string& texto)
{
    plat::THostLibrary parametros("VLuParams.dll");
    if (!parametros.Load())
        return false;
    // Gives up this local object's hold, so the library stays loaded after the return.
    parametros.Release();
    if (auto setParams = parametros.Function<TextoFn>("SetParams"))
        setParams(Ancho(texto).get());
    return true;
}

bool TAbridorAyudaSistema::AbrirPagina(const std::string& direccion, const std::string& navegador)
{
    const QString url = QString::fromStdString(direccion);
    if (navegador == "msedge.exe")
        return QDesktopServices::openUrl(QUrl(url));
    // Any name other than msedge.exe ends here. The address is passed as one argument, without a
    // shell to interpret it.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url});
}

void TAbridorAyudaSistema::ActualizarPrograma(const std::string& codigo, const std::string& argumento,
                                              const std::string& ruta)
{
    if (!gHvlusrlocal.Load())
        throw plat::Exception(
            "No fue posible cargar la Librería de Actualización de Programas Varuno 12.6: vlusrlocal.dll");
    if (auto actualizar = gHvlusrlocal.Function<ActProgServFn>("actprogserv"))
        actualizar(Ancho(codigo).get(), Ancho(argumento).get(), Ancho(ruta).get());
}

bool TAbridorAyudaSistema::LlamarLibreria(const std::string& ruta, const std::string& entrada,
                                          const std::string& texto)
{
    plat::THostLibrary libreria(ruta);
    if (!libreria.Load())
        return false;
    // The entry is looked up before Release, so a library without it is not kept loaded.
    auto funcion = libreria.Function<TextoFn>(entrada.c_str());
    if (funcion == nullptr)
        return false;
    libreria.Release();
    funcion(Ancho(texto).get());
    return true;
}

void TAbridorAyudaSistema::IniciarPrograma(const std::string& lineaComando)
{
    // Raises before anything is started when the command line is not one of the accepted kinds.
    const std::vector<std::string> palabras =
        OrdenAyuda::Argumentos(lineaComando, plat::THostLibrary::SearchFolders());
    QStringList argumentos;
    // Starts at 1 because word 0 is the program itself, which startDetached takes separately.
    for (std::size_t i = 1; i < palabras.size(); ++i)
        argumentos << QString::fromStdString(palabras[i]);
    if (!QProcess::startDetached(QString::fromStdString(palabras.front()), argumentos))
        throw plat::Exception("No fue posible iniciar el programa de ayuda '" + palabras.front() + "'");
}
