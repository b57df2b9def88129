/*
 * Reading and answering are two separate passes. Leer maps the titles to positions once, then
 * turns each later line into a Solicitud whose Error gathers what is wrong with it, and marks
 * repeats of an earlier valid line. Responder looks up the contract of each valid request and
 * keeps a running balance per contract, so the order of the requests affects the outcome. Faults
 * of the table as a whole are thrown, while a line's faults travel in its Error and become the
 * answer's Motivo.
 */
#include "calc/SolicitudesCuota.h"

#include "calc/CuotaSolicitada.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "platform/Utf8.h"

#include <array>
#include <map>
#include <tuple>

namespace {

// The order must match SolicitudesCuota::kColumnas, because ubicarColumnas uses one number as the
// index into both.
enum Columna { kIdentificacion, kContrato, kCuota, kMeses, kEntidad, kNumColumnas };

// Raising this limit also means widening the three-digit check in leerLinea and rewording its
// message, which has 999 written out.
constexpr int kMaxMeses = 999;

// "Identificación", "IDENTIFICACION" and " identificacion " name one column.
std::string nombreDeColumna(std::string_view titulo)
{
    static const std::map<char32_t, char> sinTilde = {{U'á', 'a'}, {U'à', 'a'}, {U'ä', 'a'}, {U'â', 'a'},
                                                      {U'é', 'e'}, {U'è', 'e'}, {U'ë', 'e'}, {U'ê', 'e'},
                                                      {U'í', 'i'}, {U'ì', 'i'}, {U'ï', 'i'}, {U'î', 'i'},
                                                      {U'ó', 'o'}, {U'ò', 'o'}, {U'ö', 'o'}, {U'ô', 'o'},
                                                      {U'ú', 'u'}, {U'ù', 'u'}, {U'ü', 'u'}, {U'û', 'u'},
                                                      {U'ñ', 'n'}};
    const std::string t = plat::Trim(titulo);
    std::string nombre;
    for (std::size_t i = 0; i < t.size();) {
        // Decode moves i past the bytes it reads, which is why the loop header has no step.
        // Lower-casing before the lookup lets sinTilde list small letters only.
        const char32_t cp = plat::utf8::ToLower(plat::utf8::Decode(t, i));
        if (const auto it = sinTilde.find(cp); it != sinTilde.end())
            nombre += it->second;
        else
            plat::utf8::Append(nombre, cp);
    }
    return nombre;
}

std::string columnasEsperadas()
{
    return "se esperan Identificacion y Cuota, y si se quiere Contrato, Meses y Entidad "
           "(con o sin tildes, en mayúsculas o minúsculas)";
}

// Where each column sits in the lines; -1 for an optional one left out.
std::array<int, kNumColumnas> ubicarColumnas(const std::vector<FilaTexto>& tabla)
{
    std::array<int, kNumColumnas> posicion;
    posicion.fill(-1);
    if (tabla.empty())
        throw plat::EConvertError("El archivo está vacío: " + columnasEsperadas());
    const std::vector<std::string>& titulos = tabla.front().Celdas;
    for (std::size_t i = 0; i < titulos.size(); ++i) {
        const std::string nombre = nombreDeColumna(titulos[i]);
        for (int c = 0; c < kNumColumnas; ++c) {
            // Both sides are normalised, so kColumnas may be written with capitals. Titles Cuota,
            // Otra, Identificación give kCuota 0 and kIdentificacion 2, with the other positions
            // left at -1.
            if (nombre != nombreDeColumna(SolicitudesCuota::kColumnas[c]))
                continue;
            if (posicion[c] >= 0)
                throw plat::EConvertError("La columna " + std::string(SolicitudesCuota::kColumnas[c]) +
                                          " aparece dos veces en el encabezado");
            posicion[c] = static_cast<int>(i);
        }
    }
    if (posicion[kIdentificacion] < 0 || posicion[kCuota] < 0) {
        std::string faltan = posicion[kIdentificacion] < 0 ? "Identificacion" : "";
        if (posicion[kCuota] < 0)
            faltan += faltan.empty() ? "Cuota" : " y Cuota";
        throw plat::EConvertError("La primera línea del archivo no tiene la columna " + faltan + ": " +
                                  columnasEsperadas());
    }
    return posicion;
}

// A desde at or past the last cell gives true, so a line no longer than the titles has nothing in
// excess.
bool enBlanco(const FilaTexto& fila, std::size_t desde = 0)
{
    for (std::size_t i = desde; i < fila.Celdas.size(); ++i)
        if (!plat::Trim(fila.Celdas[i]).empty())
            return false;
    return true;
}

bool soloDigitos(const std::string& t)
{
    if (t.empty())
        return false;
    for (const char c : t)
        if (c < '0' || c > '9')
            return false;
    return true;
}

void agregarError(std::string& error, const std::string& motivo)
{
    error += (error.empty() ? "" : "; ") + motivo;
}

SolicitudesCuota::Solicitud leerLinea(const FilaTexto& fila, const std::array<int, kNumColumnas>& posicion,
                                      std::size_t anchoEncabezado, const plat::FormatSettings& fs)
{
    // A column left out of the titles and a line too short to reach it both read as empty text, so
    // the checks below treat them alike.
    const auto celda = [&](Columna c) {
        const int i = posicion[c];
        return i >= 0 && static_cast<std::size_t>(i) < fila.Celdas.size() ? plat::Trim(fila.Celdas[i]) : "";
    };
    SolicitudesCuota::Solicitud s;
    s.Linea = fila.Linea;
    s.Identificacion = celda(kIdentificacion);
    s.Contrato = celda(kContrato);
    s.Entidad = celda(kEntidad);
    // Returning here gives an empty line one reason instead of a list of its missing fields.
    if (enBlanco(fila)) {
        s.Error = "Línea vacía";
        return s;
    }
    // Blank cells beyond the titles are accepted; just those with text count as extra fields.
    if (!enBlanco(fila, anchoEncabezado))
        agregarError(s.Error, "la línea tiene más campos que el encabezado");
    // Fifteen digits fit in int64_t, so stoll cannot overflow. Empleado is compared as a number,
    // so 00123 and 123 are the same employee.
    if (s.Identificacion.empty())
        agregarError(s.Error, "falta la identificación");
    else if (!soloDigitos(s.Identificacion) || s.Identificacion.size() > 15)
        agregarError(s.Error, "la identificación «" + s.Identificacion + "» no es un número (sin puntos ni espacios)");
    else
        s.Empleado = std::stoll(s.Identificacion);
    if (const std::string cuota = celda(kCuota); cuota.empty()) {
        agregarError(s.Error, "falta la cuota");
    } else {
        // An unreadable amount becomes one more reason of this line, and the rest of the file is
        // still read.
        try {
            s.Cuota = CuotaSolicitada::LeerCentavos(cuota, fs);
        } catch (const plat::EConvertError& e) {
            agregarError(s.Error, e.what());
        }
    }
    if (const std::string meses = celda(kMeses); !meses.empty()) {
        // The length test comes before stoi and keeps it from overflowing. Text that fails becomes
        // 0 and is refused by the range test: 012 gives 12, while 0, 1000 and 2,5 are refused.
        const int numero = soloDigitos(meses) && meses.size() <= 3 ? std::stoi(meses) : 0;
        if (numero > 0 && numero <= kMaxMeses)
            s.Meses = numero;
        else
            agregarError(s.Error, "los meses «" + meses + "» no son un número entero entre 1 y 999");
    }
    // The reasons are joined first and capitalised once: "falta la cuota; los meses..." becomes
    // "Falta la cuota; los meses...".
    if (!s.Error.empty())
        s.Error[0] = static_cast<char>(plat::UpperCase(s.Error.substr(0, 1))[0]);
    return s;
}

}  // namespace

std::vector<SolicitudesCuota::Solicitud> SolicitudesCuota::Leer(const std::vector<FilaTexto>& tabla,
                                                                const plat::FormatSettings& fs)
{
    const std::array<int, kNumColumnas> posicion = ubicarColumnas(tabla);
    // Blank lines after the last request are the file's end, not requests.
    std::size_t fin = tabla.size();
    // ubicarColumnas has already refused an empty table, so fin starts at 1 or more and the title
    // line is never dropped. A blank line between requests stays and is answered with its error.
    while (fin > 1 && enBlanco(tabla[fin - 1]))
        --fin;
    if (fin == 1)
        throw plat::EConvertError("El archivo no tiene solicitudes después de la línea de los títulos");
    using Clave = std::tuple<int64_t, std::string, int64_t, int, std::string>;
    std::map<Clave, int> vistas;
    std::vector<Solicitud> solicitudes;
    for (std::size_t i = 1; i < fin; ++i) {
        Solicitud s = leerLinea(tabla[i], posicion, tabla.front().Celdas.size(), fs);
        if (s.Error.empty()) {
            const Clave clave{s.Empleado, plat::UpperCase(s.Contrato), s.Cuota, s.Meses, plat::AnsiUpperCase(s.Entidad)};
            if (const auto [it, nueva] = vistas.emplace(clave, s.Linea); !nueva)
                s.Error = "Línea repetida: igual a la línea " + std::to_string(it->second);
        }
        solicitudes.push_back(std::move(s));
    }
    return solicitudes;
}

namespace {

// The contract a request names, or the reason it names none.
const SolicitudesCuota::Contrato* contratoDe(const SolicitudesCuota::Solicitud& s,
                                             const std::multimap<int64_t, const SolicitudesCuota::Contrato*>& porEmpleado,
                                             int empresa, std::string& motivo)
{
    // Without a contract number the employee must have exactly one active contract; with several,
    // the reason lists their numbers to choose from. motivo is written only when the result is
    // null.
    const auto [desde, hasta] = porEmpleado.equal_range(s.Empleado);
    const std::string enEmpresa = " en la empresa " + std::to_string(empresa);
    if (desde == hasta) {
        motivo = "La identificación " + s.Identificacion + " no tiene contratos activos" + enEmpresa;
        return nullptr;
    }
    if (s.Contrato.empty()) {
        if (std::next(desde) == hasta)
            return desde->second;
        std::string numeros;
        for (auto it = desde; it != hasta; ++it)
            numeros += (numeros.empty() ? "" : ", ") + it->second->Numero;
        motivo = "El empleado tiene varios contratos activos (" + numeros + "): indique el contrato";
        return nullptr;
    }
    for (auto it = desde; it != hasta; ++it)
        if (plat::UpperCase(it->second->Numero) == plat::UpperCase(s.Contrato))
            return it->second;
    motivo = "El contrato «" + s.Contrato + "» no es un contrato activo del empleado" + enEmpresa;
    return nullptr;
}

}  // namespace

std::vector<SolicitudesCuota::Respuesta> SolicitudesCuota::Responder(const std::vector<Solicitud>& solicitudes,
                                                                      const std::vector<Contrato>& contratos,
                                                                      int empresa)
{
    // Both maps hold pointers into contratos, which must stay unchanged until the answers are
    // complete.
    std::multimap<int64_t, const Contrato*> porEmpleado;
    for (const Contrato& c : contratos)
        porEmpleado.emplace(c.Empleado, &c);
    std::map<const Contrato*, int64_t> disponible;
    std::vector<Respuesta> respuestas;
    for (const Solicitud& s : solicitudes) {
        Respuesta& r = respuestas.emplace_back();
        r.Linea = s.Linea;
        r.Identificacion = s.Identificacion;
        r.Contrato = s.Contrato;
        r.Entidad = s.Entidad;
        r.Meses = s.Meses;
        // A line with an error takes nothing from any balance and leaves its three amounts empty.
        if (!s.Error.empty()) {
            r.Motivo = s.Error;
            continue;
        }
        // Set before the contract is looked up, so a refusal for want of a contract still carries
        // the instalment.
        r.Cuota = s.Cuota;
        const Contrato* c = contratoDe(s, porEmpleado, empresa, r.Motivo);
        if (!c)
            continue;
        r.Nombre = c->Nombre;
        r.Contrato = c->Numero;
        if (!c->Disponible) {
            r.Motivo = "El cálculo no devolvió la fila del contrato";
            continue;
        }
        // emplace stores the computed amount at the contract's first request and afterwards
        // returns the balance already there. With 100000 cents available, a request for 60000
        // leaves 40000; a following one for 50000 is refused as exceeding it by "$ 100", and one
        // for 40000 still fits.
        const int64_t antes = disponible.emplace(c, *c->Disponible).first->second;
        // Despues starts equal to Antes, so a refused request shows the balance unchanged.
        r.Antes = r.Despues = antes;
        const CuotaSolicitada::Veredicto v = CuotaSolicitada::Comparar(s.Cuota, antes);
        // Tested before the comparison, so an exhausted contract gives its lack of capacity and
        // its Observacion as the reason, not an excess.
        if (antes <= 0)
            r.Motivo = "Sin capacidad disponible" + (c->Observacion.empty() ? "" : ": " + c->Observacion);
        else if (!v.cabe)
            r.Motivo = "La cuota supera el disponible en " + Pesos(v.diferencia);
        else
            r.Aprobada = true, r.Despues = disponible[c] = v.diferencia;
    }
    return respuestas;
}

std::string SolicitudesCuota::Pesos(int64_t centavos)
{
    const bool negativo = centavos < 0;
    // Negating in unsigned arithmetic also covers the lowest int64_t, which has no positive
    // counterpart.
    const uint64_t magnitud = negativo ? 0 - static_cast<uint64_t>(centavos) : static_cast<uint64_t>(centavos);
    std::string enteros = std::to_string(magnitud / 100);
    // Points go in from the right, so earlier insertions do not shift later positions: 1500000
    // becomes 1500.000 at 4 and 1.500.000 at 1. Stopping above 0 keeps 500 from getting a leading
    // point.
    for (int i = static_cast<int>(enteros.size()) - 3; i > 0; i -= 3)
        enteros.insert(static_cast<std::size_t>(i), ".");
    std::string texto = (negativo ? "-$ " : "$ ") + enteros;
    // Whole pesos show no decimals, and cents below 10 get a leading zero: 5 gives ",05".
    if (const uint64_t resto = magnitud % 100; resto != 0)
        texto += (resto < 10 ? ",0" : ",") + std::to_string(resto);
    return texto;
}
