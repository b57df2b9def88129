/*
 * Produces one contract's report as a file and hands it to the company's attachment service,
 * returning the identifier the service gives. The remote method checks the request and the
 * session's company, finds the service address, fills the datasets, writes the report into a
 * temporary folder and uploads it. Failures raised as plat exceptions become a 0 result with a
 * message. EscribirReporteContrato does the filling and writing alone, without session or upload.
 */
#include "server/GenerarReporte.h"

#include "server/ProviderRecords.h"
#include "server/RemoteMethodsArgs.h"
#include "server/ReportProcess.h"
#include "server/RpcDispatcher.h"
#include "server/SessionData.h"

#include "calc/NmQolbaDataRun.h"
#include "calc/TDtmNmQolba.h"
#include "lib/TDtmGnLibre.h"
#include "report/NmQolbaReportes.h"
#include "services/TVMTOMClient.h"

#include "platform/DataPacket.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "platform/TClientDataSet.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace server {

namespace {

using plat::Variant;

const char* const kMethod = "GenerarReporte";
// Company, employee and contract, two dates of three numbers each, then file, format and type: 3 +
// 6 + 3 = 12.
constexpr std::size_t kParametros = 12;

// Where the module looks the stored file up again.
const char* const kCodProg = "VPeRepss";
const char* const kCodTabl = "PE_REPSS";
constexpr int32_t kTipoDocumento = 0;  // the service keeps generated files under the general type

// Reads day, month and year, in that order, from three consecutive slots starting at `desde`; the
// caller has already checked the array's size. An impossible date such as 31/2/2024 raises with
// the numbers as received.
plat::TDateTime FechaDe(const std::vector<Variant>& p, std::size_t desde, const char* cual)
{
    const std::string que = std::string("la fecha ") + cual;
    const int dia = IntegerOf(p[desde], kMethod, que);
    const int mes = IntegerOf(p[desde + 1], kMethod, que);
    const int anio = IntegerOf(p[desde + 2], kMethod, que);
    plat::TDateTime fecha = 0;
    if (!plat::TryEncodeDate(anio, mes, dia, fecha))
        throw plat::EConvertError("La fecha " + std::string(cual) + " no es válida: " + std::to_string(dia) + "/" +
                                  std::to_string(mes) + "/" + std::to_string(anio));
    return fecha;
}

// Trims and uppercases, so " d " gives 'D'. Text that is empty or longer than one character gives
// '\0', which the caller's checks then reject as an invalid option.
char Letra(const Variant& v, const char* que)
{
    const std::string texto = plat::UpperCase(plat::Trim(TextOf(v, kMethod, que)));
    return texto.size() == 1 ? texto[0] : '\0';
}

// --- The datasets the templates read ----------------------------------------

void Llenar(DbConnection& db, plat::TClientDataSet& ds, std::string_view sql, std::vector<Variant> valores)
{
    // Parameter names are ignored and the values returned as given, so callers must list them in
    // the order their statement uses them.
    const BindValues enlazar = [&valores](const std::vector<std::string>&) { return valores; };
    plat::LoadDataPacket(ds, FetchRecords(db, sql, enlazar, -1).packet);
}

// The company with its logo, as the report form keeps it for the page header.
constexpr const char* kEmpresaConLogo =
    "SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR FROM GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR";

// Loads what the templates read, for one company and one contract. The order matters where a later
// query depends on an earlier row: the protection group comes from the contract just loaded.
void LlenarModulo(DbConnection& db, TDtmNmQolba& dtm, plat::TClientDataSet& empresa,
                  const SolicitudReporteArchivo& s)
{
    const Variant codEmpr(static_cast<int16_t>(s.empresa));
    Llenar(db, dtm.QryGnEmpre, dtm.QryGnEmpre.CommandText(), {codEmpr});
    Llenar(db, empresa, kEmpresaConLogo, {codEmpr});
    Llenar(db, dtm.QryNmEparc,
           "SELECT COD_EMPR, COD_BASE, COD_DELI, VAL_DDLY, VAL_LIBR, PRO_NEPR, POR_ENPR, TIP_PRIM, VAL_PRIM "
           "FROM NM_EPARC WHERE COD_EMPR = :P_COD_EMPR",
           {codEmpr});
    Llenar(db, dtm.QryGnDivip, dtm.QryGnDivip.CommandText(), {});
    Llenar(db, dtm.QryNmContr,
           std::string(NmQolbaDataRun::kSentenciaPoblacion) +
               " AND B.COD_EMPR = :PSM_COD_EMPR AND B.COD_EMPL = :PIN_COD_EMPL AND B.NRO_CONT = :PST_NRO_CONT",
           {codEmpr, Variant(s.empleado), Variant(s.contrato)});
    // Stops here because COD_GPRO is read from this row below, and a report without its contract
    // would have nothing to show.
    if (dtm.QryNmContr.IsEmpty())
        throw plat::Exception("El contrato '" + s.contrato + "' del empleado " + std::to_string(s.empleado) +
                              " no está activo en la empresa " + std::to_string(s.empresa));
    Llenar(db, dtm.QryGprot, dtm.QryGprot.CommandText(),
           {codEmpr, Variant(static_cast<int16_t>(dtm.QryNmContr.FieldByName("COD_GPRO").AsInteger()))});

    ReportSliceRequest slice;
    slice.company = s.empresa;
    slice.start = s.inicio;
    slice.end = s.fin;
    slice.reportType = s.tipo;
    // A single employee and contract pair limits the calculation to the contract asked for.
    slice.contracts = {{s.empleado, s.contrato}};
    GenerarDatos(db, slice, dtm.cdsQolbe, dtm.cdsDetProto);
}

// --- The file and the service ------------------------------------------------

// A private folder that goes with the object.
class CarpetaTemporal {
public:
    CarpetaTemporal()
    {
        // mkdtemp needs the six trailing X and overwrites them in place, so afterwards the string
        // holds the real folder name. The folder is created with access for its owner only.
        std::string plantilla = (std::filesystem::temp_directory_path() / "varuno-reporte-XXXXXX").string();
        if (::mkdtemp(plantilla.data()) == nullptr)
            throw plat::EInOutError("No fue posible crear la carpeta temporal del reporte");
        ruta_ = plantilla;
    }
    ~CarpetaTemporal()
    {
        // The error_code form keeps a failed removal from throwing out of the destructor, which
        // would end the process if another exception were already under way.
        std::error_code ignorado;
        std::filesystem::remove_all(ruta_, ignorado);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    CarpetaTemporal(const CarpetaTemporal&) = delete;
    CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;
    const std::filesystem::path& Ruta() const { return ruta_; }

private:
    std::filesystem::path ruta_;
};

// The client's file name without its folder (either kind of separator);
// the service wants an extension.
std::string NombreEnServicio(const std::string& archivo)
{
    // Without a separator find_last_of returns npos, and npos + 1 wraps to 0, keeping the whole
    // name. "C:\rep\nomina" becomes "nomina.pdf", while "nomina.v2" already has a dot and stays as
    // it is.
    std::string nombre = archivo.substr(archivo.find_last_of("/\\") + 1);
    if (nombre.find('.') == std::string::npos)
        nombre += ".pdf";
    return nombre;
}

// A missing row, a null and a blank address are all treated as not configured and raise.
std::string DireccionServicio(DbConnection& db, int32_t empresa)
{
    const Variant url = db.QueryValue("SELECT WES_URLU FROM GN_WEBSE WHERE COD_EMPR = ? AND TIP_SERV = 'M'",
                                      {Variant(static_cast<int16_t>(empresa))});
    if (url.IsEmptyOrNull() || plat::Trim(url.ToText()).empty())
        throw plat::Exception("La empresa " + std::to_string(empresa) +
                              " no tiene la dirección del servicio de adjuntos (GN_WEBSE, tipo M)");
    return plat::Trim(url.ToText());
}

// Returns the identifier that SubirArchivo fills in. A refused upload raises with the client's own
// message, which then reaches the caller of the remote method.
std::string Subir(const std::string& url, const SolicitudReporteArchivo& s, const std::string& ruta)
{
    services::TVMTOMClient cliente(url);
    cliente.CodEmpr = static_cast<int16_t>(s.empresa);
    cliente.CodProg = kCodProg;
    cliente.CodTabl = kCodTabl;
    std::string guid;
    if (!cliente.SubirArchivo(ruta, kTipoDocumento, guid, std::to_string(s.empleado) + ";" + s.contrato))
        throw plat::Exception(cliente.ErrorMessage());
    return guid;
}

// args[0] carries the request, args[1] receives an array with the file's identifier, and args[2]
// the error text. The result is 1 on success and 0 on failure.
Variant GenerarReporte(ServerContext& context, RpcCallContext& call, std::vector<Variant>& args)
{
    // Outside the try, so an error in finding the session leaves the method as an exception
    // instead of becoming a 0 result.
    const SessionData& session = CurrentSession(call);
    // Set before any work, so a failed call answers with an empty array.
    args[1] = Variant(std::vector<Variant>{});
    try {
        const SolicitudReporteArchivo s = LeerSolicitudReporte(ArrayArg(args, 0, kMethod));
        // A session may only ask for reports of its own company; this is checked before any of the
        // report's data is read.
        if (s.empresa != session.company)
            throw plat::Exception("La empresa " + std::to_string(s.empresa) + " no es la de la sesión");
        DbConnection& db = context.Db();
        // Looked up first, so a company without a service fails before the report is calculated.
        const std::string url = DireccionServicio(db, s.empresa);
        // Lives until the try block is left, so the file is still there during the upload and is
        // removed on success and failure alike.
        CarpetaTemporal carpeta;
        const std::string ruta = (carpeta.Ruta() / NombreEnServicio(s.archivo)).string();
        EscribirReporteContrato(db, s, ruta);
        args[1] = Variant(std::vector<Variant>{Variant(Subir(url, s, ruta))});
        args[2] = Variant("");
        return Variant(int32_t{1});
    } catch (const plat::EDatabaseError& e) {
        // A lost PostgreSQL connection is opened again at the next call.
        if (context.Settings().dbUri.rfind("sqlite:", 0) != 0)
            context.DropDb();
        args[2] = Variant(std::string(e.what()));
        return Variant(int32_t{0});
    } catch (const plat::Exception& e) {
        args[2] = Variant(std::string(e.what()));
        return Variant(int32_t{0});
    }
}

}  // namespace

// Turns the positional array into a checked request and raises at the first bad value. The size
// check comes first because the reads below index up to p[11].
SolicitudReporteArchivo LeerSolicitudReporte(const std::vector<Variant>& p)
{
    if (p.size() != kParametros)
        throw plat::EConvertError("GenerarReporte: se esperaban 12 parámetros (empresa, empleado, contrato, fechas "
                                  "inicial y final, archivo, formato y tipo)");
    SolicitudReporteArchivo s;
    s.empresa = IntegerOf(p[0], kMethod, "la empresa");
    // The company is later narrowed to int16_t, where 32768 would turn into -32768.
    if (s.empresa <= 0 || s.empresa > INT16_MAX)
        throw plat::EConvertError("La empresa " + std::to_string(s.empresa) + " no es válida");
    s.empleado = Int64Of(p[1], kMethod, "el empleado");
    s.contrato = plat::Trim(TextOf(p[2], kMethod, "el contrato"));
    if (s.contrato.empty())
        throw plat::EConvertError("Falta el número de contrato");
    s.inicio = FechaDe(p, 3, "inicial");
    s.fin = FechaDe(p, 6, "final");
    // Equal dates pass, giving a period of one day.
    if (s.fin < s.inicio)
        throw plat::EConvertError("La fecha final no puede ser menor a la fecha inicial");
    s.archivo = plat::Trim(TextOf(p[9], kMethod, "el archivo"));
    if (s.archivo.empty())
        throw plat::EConvertError("Falta el nombre del archivo del reporte");
    s.formato = Letra(p[10], "el formato");
    if (s.formato != 'D' && s.formato != 'R')
        throw plat::EConvertError("Opción no válida para la prueba.");
    s.tipo = Letra(p[11], "el tipo de reporte");
    if (s.tipo != 'N' && s.tipo != 'P')
        throw plat::EConvertError("El tipo de reporte debe ser N (nómina) o P (primas)");
    return s;
}

void EscribirReporteContrato(DbConnection& db, const SolicitudReporteArchivo& s, const std::string& ruta)
{
    // Declared before dtm, which is built on it, so it is destroyed after dtm.
    TDtmGnLibre gnLibre;
    TDtmNmQolba dtm(gnLibre);
    dtm.gSmCodEmpr = static_cast<int16_t>(s.empresa);
    dtm.gStTipoReporte = std::string(1, s.tipo);
    dtm.gDtFecInic = s.inicio;
    dtm.gDtFecFina = s.fin;
    plat::TClientDataSet empresa("CdsGnEmpre");
    LlenarModulo(db, dtm, empresa, s);
    // The format letter picks the template, not the file type. Anything other than 'D' gets
    // frxRNmQolbe, so the letter must have been checked beforehand, as LeerSolicitudReporte does.
    rpt::EscribirReportePdf(dtm, s.formato == 'D' ? "frxRNmQolba" : "frxRNmQolbe", empresa, ruta);
}

void RegisterGenerarReporte(RpcDispatcher& dispatcher, ServerContext& context)
{
    // The handler keeps a reference to the context, which must therefore outlive the dispatcher.
    dispatcher.Register("GenerarReporte", 3, [&context](RpcCallContext& call, std::vector<Variant>& args) {
        return GenerarReporte(context, call, args);
    });
}

}  // namespace server
