/*
 * Finds a report template by name, as text or parsed, and trims pictures that a dataset cannot
 * fill. Both loading functions look for a designer's file first and fall back to the compiled
 * text, so the environment variable is read again on each load. The picture removal works on an
 * already parsed template and must run before the engine uses it.
 */
#include "modulereports/PlantillaIncorporada.h"

#include "platform/Exception.h"
#include "platform/TClientDataSet.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace rpt {

namespace {

// The designer's copy, when VARUNO_TEMPLATE_DIR names a folder that has one.
std::string ArchivoDelDisenador(const std::string& nombre)
{
    const char* carpeta = std::getenv("VARUNO_TEMPLATE_DIR");
    if (carpeta == nullptr || *carpeta == '\0')
        return {};
    const std::filesystem::path ruta = std::filesystem::path(carpeta) / (nombre + ".json");
    // With an error_code, a folder that is missing or cannot be reached counts as having no file,
    // so the compiled text is used instead of an exception.
    std::error_code error;
    if (!std::filesystem::is_regular_file(ruta, error))
        return {};
    return ruta.string();
}

std::string Leer(const std::string& ruta)
{
    std::ifstream in(ruta, std::ios::binary);
    std::ostringstream texto;
    texto << in.rdbuf();
    // A file that could not be opened leaves the stream failed and ends here, so it does not fall
    // back to the compiled template.
    if (!in)
        throw plat::EInOutError("No se puede leer la plantilla " + ruta);
    return texto.str();
}

// Compiled in for the program's life: parsing needs no copy of it.
std::string_view Compilada(const std::string& nombre)
{
    const std::string_view texto = TextoCompilado(nombre);
    if (texto.empty())
        throw plat::Exception("No existe la plantilla de reporte '" + nombre + "'");
    return texto;
}

void QuitarDeObjetos(std::vector<ReportObject>& objetos, std::string_view nombre, const plat::TClientDataSet& ds)
{
    // A picture goes only when it is bound to this dataset and its field does not exist there;
    // pictures of other datasets stay.
    std::erase_if(objetos, [&](const ReportObject& o) {
        return o.kind == ReportObject::Kind::Picture && o.dataset == nombre && ds.FindField(o.field) == nullptr;
    });
}

// Detail bands can hold details of their own, so the function calls itself until the whole tree is
// covered.
void QuitarDeDatos(DataBand& d, std::string_view nombre, const plat::TClientDataSet& ds)
{
    QuitarDeObjetos(d.row.objects, nombre, ds);
    for (std::vector<Band>* bandas : {&d.header, &d.children, &d.footer})
        for (Band& b : *bandas)
            QuitarDeObjetos(b.objects, nombre, ds);
    for (DataBand& detalle : d.details)
        QuitarDeDatos(detalle, nombre, ds);
}

}  // namespace

void QuitarImagenesSinCampo(ReportTemplate& t, std::string_view nombre, const plat::TClientDataSet& ds)
{
    // These three bands are optional, so absent ones are skipped.
    for (std::optional<Band>* banda : {&t.pageHeader, &t.pageFooter, &t.summary})
        if (*banda)
            QuitarDeObjetos((*banda)->objects, nombre, ds);
    for (DataBand& d : t.data)
        QuitarDeDatos(d, nombre, ds);
}

std::string PlantillaIncorporada(const std::string& nombre)
{
    if (const std::string ruta = ArchivoDelDisenador(nombre); !ruta.empty())
        return Leer(ruta);
    return std::string(Compilada(nombre));
}

ReportTemplate CargarPlantilla(const std::string& nombre)
{
    if (const std::string ruta = ArchivoDelDisenador(nombre); !ruta.empty())
        return ReportTemplate::Parse(Leer(ruta), ruta);
    return ReportTemplate::Parse(Compilada(nombre), nombre);
}

}  // namespace rpt
