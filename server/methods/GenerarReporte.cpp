/*
 * Produces one contract's PDF and hands it to an attachment service, answering the identifier that
 * the service gives. GenerarReporte checks the request against the session, finds the service
 * address, and creates a temporary folder; WriteContractReport writes the PDF there and Upload
 * sends it. The report module is filled through SelfConnection, which calls this same server in
 * process under the caller's session, while the computed rows come straight from the database
 * connection. Each step raises on failure, and the folder's destructor cleans up whichever way the
 * call ends.
 */
#include "server/methods/GenerarReporte.h"

#include "server/methods/RemoteMethodsArgs.h"
#include "server/methods/ReportProcess.h"
#include "server/rpc/InProcessRpcChannel.h"
#include "server/rpc/RpcDispatcher.h"
#include "server/session/ProgramPermission.h"
#include "server/session/SessionData.h"

#include "calc/NmQolbaLayouts.h"
#include "calc/ReportPreparation.h"
#include "calc/TDtmNmQolba.h"
#include "data/PopulationStatement.h"
#include "data/ReportFileRequest.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "data/ServerRegistry.h"
#include "lib/TDtmGnLibre.h"
#include "modulereports/NmQolbaReportes.h"
#include "services/TVMTOMClient.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

namespace server {

namespace {

using plat::Variant;

const char* const kMethod = "GenerarReporte";

// Where the module looks the stored file up again.
const char* const kCodProg = "VPeRepss";
// Upload stores the file under this program and table name, so changing either one changes where
// later lookups must search.
const char* const kCodTabl = "PE_REPSS";
constexpr int32_t kDocumentType = 0;  // the service keeps generated files under the general type

// --- The module, as a client fills it ------------------------------------------

// A connection of this server to itself that presents the caller's session:
// the module reads through the providers what the caller may read.
class SelfConnection {
public:
    // The order matters: the channel factory is registered under the name that the connection is
    // then given, Open comes next, and only the opened connection has its channel join the
    // session. The factory keeps a reference to the dispatcher, which must outlive this object.
    SelfConnection(const RpcDispatcher& dispatcher, const std::string& sessionToken)
    {
        registry_.Register(data::ServerRegistry::kClassicClassId, data::ServerRegistry::kClassicProgId,
                           [&dispatcher](const data::ConnectionTarget&) {
                               return std::make_unique<InProcessRpcChannel>(dispatcher);
                           });
        connection_.SetServerName(std::string(data::ServerRegistry::kClassicProgId));
        connection_.Open();
        connection_.Channel().JoinSession(sessionToken);
    }
    data::SDCOMConnection& Connection() { return connection_; }

private:
    // Declared before connection_ because that member is built with a reference to it; members are
    // destroyed in reverse order, so the registry also outlasts the connection.
    data::ServerRegistry registry_;
    data::SDCOMConnection connection_{"DCOMCnction", registry_};
};

// The population narrowed to the one contract.
void OpenContract(TDtmNmQolba& dtm, const data::ReportFileRequest& r)
{
    // Works on the module's own dataset and leaves it open, so the report finds the contract
    // there. The three parameters match the markers added to the population's text by name. An
    // empty result means that the contract is outside the population, and it is refused before any
    // figures are computed.
    data::SClientDataSet& contract = dtm.QryNmContr;
    contract.SetCommandText(data::PopulationStatement::Text() +
                            " AND B.COD_EMPR = :PSM_COD_EMPR AND B.COD_EMPL = :PIN_COD_EMPL AND B.NRO_CONT = :PST_NRO_CONT");
    plat::TParams& params = contract.Params();
    params.CreateParam(plat::ftSmallint, "PSM_COD_EMPR").SetValue(Variant(static_cast<int16_t>(r.company)));
    params.CreateParam(plat::ftFloat, "PIN_COD_EMPL").SetValue(Variant(static_cast<double>(r.employee)));
    params.CreateParam(plat::ftString, "PST_NRO_CONT").SetValue(Variant(r.contract));
    contract.Open();
    if (contract.IsEmpty())
        throw plat::Exception("El contrato '" + r.contract + "' del empleado " + std::to_string(r.employee) +
                              " no está activo en la empresa " + std::to_string(r.company));
}

// The contract's report as a PDF at `path`; raises plat::Exception when the
// contract is not in the company's population.
void WriteContractReport(const RpcDispatcher& dispatcher, const SessionData& session, const std::string& sessionToken,
                         DbConnection& db, const data::ReportFileRequest& r, const std::string& path)
{
    // Declaration order is also lifetime order here: the connection and gnLibre come before dtm,
    // which uses both, and so are destroyed after it.
    SelfConnection self(dispatcher, sessionToken);
    TDtmGnLibre gnLibre;
    TDtmNmQolba dtm(gnLibre);
    dtm.SetConnection(self.Connection());
    data::SClientDataSet company("CdsGnEmpre");
    company.RemoteServer = &self.Connection();
    NmQolbaLayouts::DefinirCdsGnEmpre(company);
    // Preparation comes first, then the contract, then the figures: GenerarDatos writes into the
    // module's cdsQolbe and cdsDetProto, and the PDF is drawn last from what the three steps left
    // in dtm and company.
    ReportPreparation::PrepareReport(dtm, company, {static_cast<int16_t>(r.company), session.userCode, db.EngineCode()},
                                     r.type, r.start, r.end);
    OpenContract(dtm, r);

    GenerarDatos(db, {r.company, r.start, r.end, r.type, {{r.employee, r.contract}}}, dtm.cdsQolbe, dtm.cdsDetProto);
    // Format 'D' picks the first layout; any other value falls to the second.
    rpt::EscribirReportePdf(dtm, r.format == 'D' ? "frxRNmQolba" : "frxRNmQolbe", company, path);
}

// --- The file and the service ------------------------------------------------

// A private folder that goes with the object.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        // mkdtemp replaces the six X characters in place with a unique suffix and creates the
        // folder for the owner alone, so simultaneous reports do not share a path. The buffer must
        // be writable, hence the local string.
        std::string pattern = (std::filesystem::temp_directory_path() / "varuno-reporte-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw plat::EInOutError("No fue posible crear la carpeta temporal del reporte");
        path_ = pattern;
    }
    ~TemporaryFolder()
    {
        // The error_code overload reports a failed removal instead of throwing, which a destructor
        // must not do while another exception is unwinding.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the same folder a second time, while the other object still used it.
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
    // When there is no separator, find_last_of gives npos and adding 1 wraps to 0, so the whole
    // text is kept. For example, "C:\tmp\marzo" gives "marzo" and then "marzo.pdf", while
    // "marzo.pdf" is unchanged.
    std::string name = file.substr(file.find_last_of("/\\") + 1);
    if (name.find('.') == std::string::npos)
        name += ".pdf";
    return name;
}

std::string ServiceAddress(DbConnection& db, int32_t company)
{
    const Variant url = db.QueryValue("SELECT WES_URLU FROM GN_WEBSE WHERE COD_EMPR = ? AND TIP_SERV = 'M'",
                                      {Variant(static_cast<int16_t>(company))});
    // A row with a blank address is refused just like a missing one.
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
    // The last argument joins employee and contract with a semicolon, such as "1020;3". A false
    // result becomes an exception carrying the client's own message, so guid is returned only
    // after a successful upload.
    if (!client.SubirArchivo(path, kDocumentType, guid, std::to_string(r.employee) + ";" + r.contract))
        throw plat::Exception(client.ErrorMessage());
    return guid;
}

Variant GenerarReporte(const RpcDispatcher& dispatcher, ServerContext& context, RpcCallContext& call,
                       std::vector<Variant>& args)
{
    const SessionData& session = CurrentSession(call);
    return AnswerWithResults(context, args, [&]() {
        RequireProgramPermission(context.Db(), session);
        const data::ReportFileRequest r = data::ReportFileRequest::FromArray(ArrayArg(args, 0, kMethod));
        // The request carries its own company, so it must equal the session's before it is used in
        // any query.
        if (r.company != session.company)
            throw plat::Exception("La empresa " + std::to_string(r.company) + " no es la de la sesión");
        DbConnection& db = context.Db();
        // The address is looked up before the report is made, so a company without one is refused
        // before the costly work.
        const std::string url = ServiceAddress(db, r.company);
        // Lives until the lambda ends, so the PDF still exists while Upload reads it and is
        // removed afterwards, also when a step raises.
        TemporaryFolder folder;
        const std::string path = (folder.Path() / NameInService(r.file)).string();
        WriteContractReport(dispatcher, session, call.bearerToken, db, r, path);
        return std::vector<Variant>{Variant(Upload(url, r, path))};
    });
}

}  // namespace

void RegisterGenerarReporte(RpcDispatcher& dispatcher, ServerContext& context)
{
    // Both references are kept by the handler: the dispatcher is needed again at call time,
    // because the report calls back into it.
    dispatcher.Register("GenerarReporte", 3, [&dispatcher, &context](RpcCallContext& call, std::vector<Variant>& args) {
        return GenerarReporte(dispatcher, context, call, args);
    });
}

}  // namespace server
