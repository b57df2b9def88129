/*
 * Answers a table of requests in two steps the caller chains: LeerArchivo turns the file into rows
 * of text, and Responder parses them, computes the contracts and has SolicitudesCuota match the
 * two. In between, calcular narrows the population to the employees of the requests without an
 * error, runs NmQolbaDataRun over it and joins the result rows back by employee and contract
 * number. Progreso must be set before Responder, which passes it on to the run.
 */
#include "calc/LoteSolicitudes.h"

#include "calc/CuotaSolicitada.h"
#include "calc/LectorCsv.h"
#include "calc/LectorXlsx.h"
#include "calc/NmQolbaLayouts.h"

#include "data/SClientDataSet.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "platform/SystemError.h"
#include "platform/TClientDataSet.h"

#include <cerrno>
#include <fstream>
#include <map>
#include <set>
#include <utility>

namespace {

std::string leerBytes(const std::string& ruta)
{
    std::ifstream in(ruta, std::ios::binary);
    if (!in)
        throw plat::EInOutError("No se puede leer el archivo " + ruta + ": " + plat::SystemErrorText(errno));
    std::string bytes;
    char bloque[65536];
    // The last block is usually short: read then fails but gcount still counts its bytes. A file
    // of 70000 bytes gives 65536, then a failed read with 4464 that must still be appended, then
    // 0, which ends the loop.
    while (in.read(bloque, sizeof bloque) || in.gcount() > 0) {
        bytes.append(bloque, static_cast<std::size_t>(in.gcount()));
        // Checked per block, so memory never holds more than one block beyond the limit; a file of
        // exactly 64 MB passes.
        if (bytes.size() > LoteSolicitudes::kMaxBytesArchivo)
            throw plat::EInOutError("El archivo " + ruta + " pasa de " +
                                    std::to_string(LoteSolicitudes::kMaxBytesArchivo >> 20) + " MB");
    }
    // End of file and a read error both end the loop; without this test a partly read file would
    // be parsed as a whole one.
    if (in.bad())
        throw plat::EInOutError("No se puede leer el archivo " + ruta + ": " + plat::SystemErrorText(EIO));
    return bytes;
}

// The employees' identifications are digits only (SolicitudesCuota), so
// they go into the statement as they are.
std::string listaEmpleados(const std::vector<SolicitudesCuota::Solicitud>& solicitudes)
{
    // The set names each employee once however many requests they have; {12, 5, 12} gives "5, 12".
    std::set<int64_t> empleados;
    for (const SolicitudesCuota::Solicitud& s : solicitudes)
        if (s.Error.empty())
            empleados.insert(s.Empleado);
    std::string lista;
    for (const int64_t e : empleados)
        lista += (lista.empty() ? "" : ", ") + std::to_string(e);
    return lista;
}

int64_t empleadoDe(plat::TClientDataSet& ds)
{
    return static_cast<int64_t>(ds.FieldByName("COD_EMPL").AsFloat());
}

std::string unaLinea(std::string texto)
{
    for (char& c : texto)
        if (c == '\r' || c == '\n')
            c = ' ';
    return plat::Trim(texto);
}

}  // namespace

LoteSolicitudes::LoteSolicitudes(data::SDCOMConnection& conexion, NmQolbaDataRun::Session sesion)
    : conexion_(conexion), sesion_(std::move(sesion))
{
}

std::vector<FilaTexto> LoteSolicitudes::LeerArchivo(const std::string& ruta)
{
    const std::string bytes = leerBytes(ruta);
    // The length test comes first because a name shorter than the five characters of ".xlsx" would
    // make the unsigned subtraction wrap.
    const bool libro = ruta.size() >= 5 && plat::LowerCase(ruta.substr(ruta.size() - 5)) == ".xlsx";
    try {
        return libro ? LectorXlsx::Leer(bytes) : LectorCsv::Leer(bytes);
    } catch (const plat::EConvertError& e) {
        throw plat::EConvertError(ruta + ": " + e.what());
    }
}

std::vector<SolicitudesCuota::Respuesta> LoteSolicitudes::Responder(const std::vector<FilaTexto>& tabla,
                                                                    const plat::FormatSettings& fs,
                                                                    plat::TDateTime inicio, plat::TDateTime fin,
                                                                    char tipo)
{
    const std::vector<SolicitudesCuota::Solicitud> solicitudes = SolicitudesCuota::Leer(tabla, fs);
    return SolicitudesCuota::Responder(solicitudes, calcular(solicitudes, inicio, fin, tipo), sesion_.CodigoEmpresa);
}

std::vector<SolicitudesCuota::Contrato> LoteSolicitudes::calcular(
    const std::vector<SolicitudesCuota::Solicitud>& solicitudes, plat::TDateTime inicio, plat::TDateTime fin,
    char tipo)
{
    std::vector<SolicitudesCuota::Contrato> contratos;
    const std::string empleados = listaEmpleados(solicitudes);
    // An empty list would produce "IN ()", which is not valid SQL, so the server is not asked.
    if (empleados.empty())
        return contratos;
    data::SClientDataSet poblacion("QryNmContr");
    poblacion.RemoteServer = &conexion_;
    NmQolbaLayouts::DefinePopulation(poblacion, " AND B.COD_EMPR = " + std::to_string(sesion_.CodigoEmpresa) +
                                                    " AND B.COD_EMPL IN (" + empleados + ")");
    poblacion.Open();
    if (poblacion.IsEmpty())
        return contratos;

    plat::TClientDataSet qolbe("cdsQolbe"), detalle("cdsDetProto");
    NmQolbaLayouts::DefinirCdsQolbe(qolbe);
    NmQolbaLayouts::DefinirCdsDetProto(detalle);
    // The run keeps references to these three local datasets, so they must stay alive until Run
    // returns.
    NmQolbaDataRun run(conexion_, sesion_, poblacion, {qolbe, detalle});
    run.Observer = Progreso;
    const NmQolbaDataRun::Outcome resultado = run.Run(inicio, fin, tipo);
    if (resultado.WithErrors)
        throw plat::Exception("Las solicitudes no se respondieron por errores del cálculo: " + resultado.Message);

    // Both sides trim the contract number, so padding cannot break the match. For a repeated key
    // the last row wins.
    std::map<std::pair<int64_t, std::string>, std::pair<int64_t, std::string>> filas;
    if (qolbe.Active())
        for (qolbe.First(); !qolbe.Eof(); qolbe.Next())
            filas[{empleadoDe(qolbe), plat::Trim(qolbe.FieldByName("NRO_CONT").AsString())}] = {
                CuotaSolicitada::CentavosDisponibles(qolbe.FieldByName("VAL_DISP").AsFloat()),
                unaLinea(qolbe.FieldByName("OBS_ERVA").AsString())};
    for (poblacion.First(); !poblacion.Eof(); poblacion.Next()) {
        SolicitudesCuota::Contrato& c = contratos.emplace_back();
        c.Empleado = empleadoDe(poblacion);
        c.Numero = plat::Trim(poblacion.FieldByName("NRO_CONT").AsString());
        c.Nombre = plat::Trim(plat::Trim(poblacion.FieldByName("NOM_EMPL").AsString()) + " " +
                              plat::Trim(poblacion.FieldByName("APE_EMPL").AsString()));
        // A contract without a result row is still returned, with the amount and remark a new
        // Contrato starts with.
        if (const auto fila = filas.find({c.Empleado, c.Numero}); fila != filas.end()) {
            c.Disponible = fila->second.first;
            c.Observacion = fila->second.second;
        }
    }
    return contratos;
}
