/*
 * Gets a report template's text by name and, for CargarPlantilla, parses it. A file in the
 * designer's folder wins over the compiled text, and the folder is looked up again on each call,
 * so an edited file counts from the next load.
 */
#include "report/PlantillaIncorporada.h"

#include "platform/Exception.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace rpt {

namespace {

// The designer's copy, when VARUNO_TEMPLATE_DIR names a folder that has one.
std::string ArchivoDelDisenador(const std::string& nombre)
{
    const char* carpeta = std::getenv("VARUNO_TEMPLATE_DIR");
    if (carpeta == nullptr || *carpeta == '\0')
        return {};
    const std::filesystem::path ruta = std::filesystem::path(carpeta) / (nombre + ".json");
    std::error_code error;
    // With the error code, a folder that is missing or cannot be read counts as having no file
    // instead of throwing.
    if (!std::filesystem::is_regular_file(ruta, error))
        return {};
    return ruta.string();
}

std::string Leer(const std::string& ruta)
{
    std::ifstream in(ruta, std::ios::binary);
    std::ostringstream texto;
    texto << in.rdbuf();
    if (!in)
        throw plat::EInOutError("No se puede leer la plantilla " + ruta);
    return texto.str();
}

}  // namespace

std::string PlantillaIncorporada(const std::string& nombre)
{
    if (const std::string ruta = ArchivoDelDisenador(nombre); !ruta.empty())
        return Leer(ruta);
    const std::string_view texto = TextoCompilado(nombre);
    if (texto.empty())
        throw plat::Exception("No existe la plantilla de reporte '" + nombre + "'");
    return std::string(texto);
}

ReportTemplate CargarPlantilla(const std::string& nombre)
{
    // Looked up here too, although PlantillaIncorporada would find the same file, so that Parse
    // gets the file's path and not the template's name.
    if (const std::string ruta = ArchivoDelDisenador(nombre); !ruta.empty())
        return ReportTemplate::Parse(Leer(ruta), ruta);
    return ReportTemplate::Parse(PlantillaIncorporada(nombre), nombre);
}

}  // namespace rpt
