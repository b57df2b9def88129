/*
 * Stores and reads a form's saved queries as one INI file each, going to disk on every call. Crear
 * picks a free name and puts an empty file there; GuardarExpresion and GuardarOrdenamiento then
 * fill its two sections by that name, and the two Leer methods read them back. Reading is not
 * passive: LeerExpresion also repairs outdated date placeholders and line breaks in the file.
 */
#include "qbe/qt/QbeConsultas.h"

#include "qbe/qt/QbeReglas.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "platform/SystemError.h"
#include "platform/TIniFile.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtension = ".vqb";
constexpr std::string_view kSeccionSQL = "SQL";
constexpr std::string_view kSeccionOrden = "ORDER";

std::string nombreNumerado(std::size_t numero)
{
    char texto[32];
    // Three digits are a minimum, not a limit: 7 gives "SQL007", 1000 gives "SQL1000".
    std::snprintf(texto, sizeof texto, "SQL%03zu", numero);
    return texto;
}

// A name the user typed must stay a file of the folder.
bool esNombreSimple(std::string_view nombre)
{
    return !nombre.empty() && nombre != "." && nombre != ".." && nombre.find('/') == std::string_view::npos &&
           nombre.find('\0') == std::string_view::npos;
}

}  // namespace

QbeConsultas::QbeConsultas(std::string_view nombreDueno) : carpeta_(plat::ConsultasDir() + "/" + std::string(nombreDueno))
{
}

std::string QbeConsultas::Archivo(std::string_view nombre) const
{
    return carpeta_ + "/" + std::string(nombre) + std::string(kExtension);
}

std::vector<std::string> QbeConsultas::Nombres() const
{
    std::vector<std::string> nombres;
    std::error_code ec;
    for (fs::directory_iterator it(carpeta_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string archivo = it->path().filename().string();
        // The strict size test skips a file named just ".vqb", which would give an empty name.
        if (archivo.size() > kExtension.size() && archivo.ends_with(kExtension) && it->is_regular_file(ec))
            nombres.push_back(archivo.substr(0, archivo.size() - kExtension.size()));
    }
    std::sort(nombres.begin(), nombres.end(), [](const std::string& a, const std::string& b) {
        const int c = plat::CompareText(a, b);
        // Names that differ only in letter case compare equal above; the exact comparison gives
        // them a fixed order.
        return c != 0 ? c < 0 : a < b;
    });
    return nombres;
}

std::string QbeConsultas::NombreNuevo() const
{
    std::error_code ec;
    // The count is only a starting point. With SQL001 and SQL003 present it starts at 3, finds
    // that file and ends at SQL004.
    std::size_t numero = Nombres().size() + 1;
    while (fs::exists(Archivo(nombreNumerado(numero)), ec))
        ++numero;
    return nombreNumerado(numero);
}

std::string QbeConsultas::Crear()
{
    if (!plat::ForceDirectories(carpeta_))
        throw plat::EInOutError("No se pudo crear la carpeta '" + carpeta_ + "'");
    const std::string nombre = NombreNuevo();
    plat::TIniFile(Archivo(nombre)).UpdateFile();
    return nombre;
}

void QbeConsultas::GuardarExpresion(std::string_view nombre, const TArCamposList& criterios)
{
    plat::TIniFile ini(Archivo(nombre));
    // A criterion without a value writes no key and removes none, so a key already in the file
    // keeps its old value.
    for (const TArCampos& c : criterios)
        if (!c.lStValoCampo.empty())
            ini.WriteString(kSeccionSQL, c.lStNombCampo, plat::Trim(QbeSinSaltos(c.lStValoCampo)));
}

void QbeConsultas::GuardarOrdenamiento(std::string_view nombre, const std::vector<std::string>& orden)
{
    plat::TIniFile ini(Archivo(nombre));
    for (std::size_t i = 0; i < orden.size(); ++i)
        ini.WriteString(kSeccionOrden, std::to_string(i), orden[i]);
}

std::vector<std::string> QbeConsultas::LeerExpresion(std::string_view nombre, const TArCamposList& criterios,
                                                     std::string_view formatoFecha)
{
    plat::TIniFile ini(Archivo(nombre));
    const std::string formato = plat::Trim(formatoFecha);
    std::vector<std::string> valores;
    for (const TArCampos& c : criterios) {
        const std::string& clave = c.lStNombCampo;
        // The repair comes before the value is read below, so the caller already gets the new
        // placeholder. With "/" as separator and "yyyy/mm/dd" as format, a stored "dd/mm/yyyy" is
        // replaced, and so is a half-filled "01/MM/YYYY", as a whole.
        if (c.lStTipoCampo == "D" && ini.ValueExists(kSeccionSQL, clave)) {
            const std::string guardado = ini.ReadString(kSeccionSQL, clave, "");
            if (QbePareceMarcador(guardado) && plat::Trim(guardado) != formato)
                ini.WriteString(kSeccionSQL, clave, formato);
        }
        std::string valor = ini.ReadString(kSeccionSQL, clave, "");
        if (valor.find_first_of("\r\n") != std::string::npos) {
            valor = QbeSinSaltos(valor);
            ini.WriteString(kSeccionSQL, clave, valor);
        }
        valores.push_back(std::move(valor));
    }
    return valores;
}

std::vector<std::string> QbeConsultas::LeerOrdenamiento(std::string_view nombre) const
{
    std::vector<std::string> orden;
    // The keys are ignored: priority comes from the order of the lines, which GuardarOrdenamiento
    // writes as 0, 1, 2.
    for (auto& [clave, valor] : plat::TIniFile(Archivo(nombre)).ReadSectionValues(kSeccionOrden))
        orden.push_back(std::move(valor));
    return orden;
}

bool QbeConsultas::Borrar(std::string_view nombre)
{
    std::error_code ec;
    // False means either that there was no such file or that it could not be removed; ec keeps the
    // second case from throwing.
    return fs::remove(Archivo(nombre), ec);
}

void QbeConsultas::Renombrar(std::string_view anterior, std::string_view nuevo)
{
    const std::string destino = plat::Trim(nuevo);
    const std::string desde = Archivo(anterior);
    const std::string hacia = Archivo(destino);
    const auto fallo = [&](const std::string& motivo) {
        return plat::EInOutError("No se pudo renombrar la consulta '" + desde + "' a '" + hacia + "': " + motivo);
    };
    if (!esNombreSimple(destino))
        throw fallo("el nombre no es válido");
    // Must precede the existence test, which would find the query's own file and report the name
    // as taken.
    if (destino == anterior)
        return;
    std::error_code ec;
    // fs::rename can silently replace an existing file, so a taken name has to be refused here.
    if (fs::exists(hacia, ec))
        throw fallo("ya existe una consulta con ese nombre");
    fs::rename(desde, hacia, ec);
    if (ec)
        throw fallo(plat::SystemErrorText(ec.value()));
}
