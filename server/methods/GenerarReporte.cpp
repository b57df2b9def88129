#include "server/methods/GenerarReporte.h"

#include "server/session/ProgramPermission.h"
#include "server/providers/ProviderRecords.h"
#include "server/methods/RemoteMethodsArgs.h"
#include "server/methods/ReportProcess.h"
#include "server/rpc/RpcDispatcher.h"
#include "server/session/SessionData.h"

#include "calc/TDtmNmQolba.h"
#include "data/PopulationStatement.h"
#include "lib/TDtmGnLibre.h"
#include "modulereports/NmQolbaReportes.h"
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

// Where the module looks the stored file up again.
const char* const kCodProg = "VPeRepss";
const char* const kCodTabl = "PE_REPSS";
constexpr int32_t kDocumentType = 0;  // the service keeps generated files under the general type

// --- The datasets the templates read ----------------------------------------

void Fill(DbConnection& db, plat::TClientDataSet& ds, std::string_view sql, std::vector<Variant> values)
{
    const BindValues bind = [&values](const std::vector<std::string>&) { return values; };
    plat::LoadDataPacket(ds, FetchRecords(db, sql, bind, -1).packet);
}

// The company with its logo, as the report form keeps it for the page header.
constexpr const char* kCompanyWithLogo =
    "SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR FROM GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR";

void FillModule(DbConnection& db, TDtmNmQolba& dtm, plat::TClientDataSet& company, const data::ReportFileRequest& r)
{
    const Variant companyCode(static_cast<int16_t>(r.company));
    Fill(db, dtm.QryGnEmpre, dtm.QryGnEmpre.CommandText(), {companyCode});
    Fill(db, company, kCompanyWithLogo, {companyCode});
    Fill(db, dtm.QryNmEparc,
           "SELECT COD_EMPR, COD_BASE, COD_DELI, VAL_DDLY, VAL_LIBR, PRO_NEPR, POR_ENPR, TIP_PRIM, VAL_PRIM "
           "FROM NM_EPARC WHERE COD_EMPR = :P_COD_EMPR",
           {companyCode});
    Fill(db, dtm.QryGnDivip, dtm.QryGnDivip.CommandText(), {});
    Fill(db, dtm.QryNmContr,
           data::PopulationStatement::Text() +
               " AND B.COD_EMPR = :PSM_COD_EMPR AND B.COD_EMPL = :PIN_COD_EMPL AND B.NRO_CONT = :PST_NRO_CONT",
           {companyCode, Variant(r.employee), Variant(r.contract)});
    if (dtm.QryNmContr.IsEmpty())
        throw plat::Exception("El contrato '" + r.contract + "' del empleado " + std::to_string(r.employee) +
                              " no está activo en la empresa " + std::to_string(r.company));
    Fill(db, dtm.QryGprot, dtm.QryGprot.CommandText(),
           {companyCode, Variant(static_cast<int16_t>(dtm.QryNmContr.FieldByName("COD_GPRO").AsInteger()))});

    ReportSliceRequest slice;
    slice.company = r.company;
    slice.start = r.start;
    slice.end = r.end;
    slice.reportType = r.type;
    slice.contracts = {{r.employee, r.contract}};
    GenerarDatos(db, slice, dtm.cdsQolbe, dtm.cdsDetProto);
}

// --- The file and the service ------------------------------------------------

// A private folder that goes with the object.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "varuno-reporte-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw plat::EInOutError("No fue posible crear la carpeta temporal del reporte");
        path_ = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The client's file name without its folder (either kind of separator);
// the service wants an extension.
std::string NameInService(const std::string& file)
{
    std::string name = file.substr(file.find_last_of("/\\") + 1);
    if (name.find('.') == std::string::npos)
        name += ".pdf";
    return name;
}

std::string ServiceAddress(DbConnection& db, int32_t company)
{
    const Variant url = db.QueryValue("SELECT WES_URLU FROM GN_WEBSE WHERE COD_EMPR = ? AND TIP_SERV = 'M'",
                                      {Variant(static_cast<int16_t>(company))});
    if (url.IsEmptyOrNull() || plat::Trim(url.ToText()).empty())
        throw plat::Exception("La empresa " + std::to_string(company) +
                              " no tiene la dirección del servicio de adjuntos (GN_WEBSE, tipo M)");
    return plat::Trim(url.ToText());
}

std::string Upload(const std::string& url, const data::ReportFileRequest& r, const std::string& path)
{
    services::TVMTOMClient client(url);
    client.CodEmpr = static_cast<int16_t>(r.company);
    client.CodProg = kCodProg;
    client.CodTabl = kCodTabl;
    std::string guid;
    if (!client.SubirArchivo(path, kDocumentType, guid, std::to_string(r.employee) + ";" + r.contract))
        throw plat::Exception(client.ErrorMessage());
    return guid;
}

Variant GenerarReporte(ServerContext& context, RpcCallContext& call, std::vector<Variant>& args)
{
    const SessionData& session = CurrentSession(call);
    return AnswerWithResults(context, args, [&]() {
        RequireProgramPermission(context.Db(), session);
        const data::ReportFileRequest r = data::ReportFileRequest::FromArray(ArrayArg(args, 0, kMethod));
        if (r.company != session.company)
            throw plat::Exception("La empresa " + std::to_string(r.company) + " no es la de la sesión");
        DbConnection& db = context.Db();
        const std::string url = ServiceAddress(db, r.company);
        TemporaryFolder folder;
        const std::string path = (folder.Path() / NameInService(r.file)).string();
        WriteContractReport(db, r, path);
        return std::vector<Variant>{Variant(Upload(url, r, path))};
    });
}

}  // namespace

void WriteContractReport(DbConnection& db, const data::ReportFileRequest& r, const std::string& path)
{
    TDtmGnLibre gnLibre;
    TDtmNmQolba dtm(gnLibre);
    dtm.gSmCodEmpr = static_cast<int16_t>(r.company);
    dtm.gStTipoReporte = std::string(1, r.type);
    dtm.gDtFecInic = r.start;
    dtm.gDtFecFina = r.end;
    plat::TClientDataSet company("CdsGnEmpre");
    FillModule(db, dtm, company, r);
    rpt::EscribirReportePdf(dtm, r.format == 'D' ? "frxRNmQolba" : "frxRNmQolbe", company, path);
}

void RegisterGenerarReporte(RpcDispatcher& dispatcher, ServerContext& context)
{
    dispatcher.Register("GenerarReporte", 3, [&context](RpcCallContext& call, std::vector<Variant>& args) {
        return GenerarReporte(context, call, args);
    });
}

}  // namespace server
