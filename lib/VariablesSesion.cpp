#include "lib/VariablesSesion.h"

#include "platform/StrUtils.h"

#include <algorithm>

namespace lib {

VariablesSesion& VariablesSesion::Modulo()
{
    static VariablesSesion sesion;
    return sesion;
}

void VariablesSesion::Cargar(const ArgumentosCarga& a)
{
    gStParSrv = a.servidor;
    gStCodUsua = a.usuario;
    gStPassUsua = a.clave;
    gStParEmpr = a.empresa;
    gStAliasConn = a.alias;
    gLstParametros.reset();
    if (!plat::Trim(a.criterios).empty())
        gLstParametros = ParsearParametros(a.criterios);
    gStProtocol = a.protocolo;
    gStServerGUID = kServerGUID;
    gStServerName = kServerName;
    gStServerGUIDNet = kServerGUIDNet;
    gStServerNameNet = kServerNameNet;
    gStPublicKeyToken = kPublicKeyToken;
    auto [version, fecha] = SepararVersionFecha(a.versionFecha);
    gStVersionCliente = std::move(version);
    gStFechaCliente = std::move(fecha);
}

bool VariablesSesion::ExisteParametro(std::string_view nombre) const
{
    return lib::ExisteParametro(gLstParametros, nombre);
}

namespace {

// A phrase between double quotes at the start of `texto`: its trimmed
// inside is the entry and the text after the closing quote remains. Without
// a closing quote the entry is empty and the rest counts as ordinary words.
std::string consumirFrase(const std::string& texto, std::vector<std::string>& lista)
{
    const std::size_t cierre = texto.find('"', 1);
    if (cierre == std::string::npos) {
        lista.emplace_back();
        return plat::Trim(texto.substr(1));
    }
    lista.push_back(plat::Trim(texto.substr(1, cierre - 1)));
    return plat::Trim(texto.substr(cierre + 1));
}

// An ordinary word at the start of `texto`: it ends at the first space or
// where only blanks follow. Leading spaces make it empty.
std::string consumirPalabra(const std::string& texto, std::vector<std::string>& lista)
{
    const std::string resto = plat::Trim(texto);
    std::size_t fin = 0;
    while (fin < texto.size() && texto[fin] != ' ' && plat::Trim(texto.substr(0, fin + 1)) != resto)
        ++fin;
    if (fin < texto.size() && texto[fin] != ' ')
        ++fin;  // the last character belongs to the word
    lista.push_back(plat::Trim(texto.substr(0, fin)));
    return plat::Trim(texto.substr(fin));
}

// TStringList.Text: every entry followed by a line break.
std::string textoDeLista(const std::vector<std::string>& lista)
{
    std::string texto;
    for (const std::string& entrada : lista)
        texto += entrada + "\r\n";
    return texto;
}

std::vector<std::string> lineas(std::string_view texto)
{
    std::vector<std::string> resultado;
    std::size_t inicio = 0;
    while (inicio <= texto.size()) {
        const std::size_t fin = texto.find_first_of("\r\n", inicio);
        if (fin == std::string_view::npos) {
            resultado.emplace_back(texto.substr(inicio));
            break;
        }
        resultado.emplace_back(texto.substr(inicio, fin - inicio));
        inicio = fin + (texto.compare(fin, 2, "\r\n") == 0 ? 2 : 1);
    }
    return resultado;
}

}  // namespace

std::vector<std::string> ParsearParametros(std::string_view criterios)
{
    std::vector<std::string> lista;
    std::string texto(criterios);
    while (!plat::Trim(texto).empty())
        texto = texto.front() == '"' ? consumirFrase(texto, lista) : consumirPalabra(texto, lista);
    std::erase_if(lista, [](const std::string& e) { return plat::AnsiUpperCase(e).starts_with("AND"); });
    return lista;
}

VersionFechaCliente SepararVersionFecha(std::string_view texto)
{
    const std::size_t primero = texto.find(';');
    if (primero == std::string_view::npos)
        return {std::string(texto), {}};
    const std::string_view resto = texto.substr(primero + 1);
    return {std::string(texto.substr(0, primero)), std::string(resto.substr(0, resto.find(';')))};
}

bool ExisteParametro(const std::optional<std::vector<std::string>>& lista, std::string_view nombre)
{
    if (!lista || lista->empty())
        return false;
    const std::string texto = plat::AnsiUpperCase(plat::Trim(textoDeLista(*lista)));
    if (texto.empty())
        return false;
    const std::vector<std::string> todas = lineas(texto);
    return std::find(todas.begin(), todas.end(), plat::AnsiUpperCase(plat::Trim(nombre))) != todas.end();
}

}  // namespace lib
