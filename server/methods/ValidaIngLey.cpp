/*
 * Answers the calculation base of a single contract as a data packet. The remote method reads its
 * parameters into a request, refuses a company other than the session's, and passes the request to
 * the batch computation as a list of one key; the resulting rows are then packed for the client.
 * Argument errors leave as exceptions, while database errors become an answer of 0 with a message.
 */
#include "server/methods/ValidaIngLey.h"

#include "server/methods/RemoteMethodsArgs.h"
#include "server/rpc/RpcDispatcher.h"
#include "server/session/SessionData.h"

#include "platform/DataPacket.h"
#include "platform/Exception.h"
#include "platform/TClientDataSet.h"

namespace server {

namespace {

using plat::Variant;

CalculationBaseRequest ReadRequest(const std::vector<Variant>& args)
{
    const std::string method = "ValidaIngLey";
    const std::vector<Variant>& in = ArrayArg(args, 0, method);
    if (in.size() < 8)
        throw plat::EConvertError("Argumento inválido para ValidaIngLey: se esperaban 8 parámetros");
    CalculationBaseRequest r;
    r.company = IntegerOf(in[1], method, "la empresa");
    r.basePrototype = IntegerOf(in[2], method, "el prototipo de la base");
    r.start = DateOf(in[4], method, "la fecha inicial");
    r.end = DateOf(in[5], method, "la fecha final");
    r.employee = Int64Of(in[6], method, "el empleado");
    r.contract = TextOf(in[7], method, "el contrato");
    // The report type travels as an optional ninth parameter.
    if (in.size() > 8 && in[8].IsString())
        r.reportType = Indicator(in[8].ToText());
    // Without a ninth parameter, or with one that is not text, the type is still the struct's 'N'
    // and passes. A blank text also reads as 'N'; "X" is refused.
    if (r.reportType != 'N' && r.reportType != 'P')
        throw plat::EConvertError("Argumento inválido para ValidaIngLey: el tipo de reporte debe ser N o P");
    return r;
}

Variant ValidaIngLey(ServerContext& context, RpcCallContext& call, std::vector<Variant>& args)
{
    const SessionData& session = CurrentSession(call);
    const CalculationBaseRequest request = ReadRequest(args);
    // Compared before any database work; args[1] stays as the caller sent it.
    if (request.company != session.company) {
        args[2] = Variant("La empresa " + std::to_string(request.company) + " no es la empresa de la sesión");
        return Variant(int32_t{0});
    }
    try {
        const std::string packet = CalculationBasePacket(ComputeCalculationBase(context.Db(), request));
        args[1] = Variant(std::vector<Variant>{Variant(packet)});
        args[2] = Variant("");
        return Variant(int32_t{1});
    } catch (const plat::EDatabaseError& e) {
        // The same rule as DropLostConnection: a URI that starts with "sqlite:" keeps its
        // connection.
        if (context.Settings().dbUri.rfind("sqlite:", 0) != 0)
            context.DropDb();
        args[2] = Variant(std::string("Error calculando la base del contrato: ") + e.what());
        return Variant(int32_t{0});
    }
}

}  // namespace

std::vector<CalculationBaseRow> ComputeCalculationBase(DbConnection& db, const CalculationBaseRequest& request)
{
    const CalculationBasePeriod period{request.company, request.basePrototype, request.start, request.end,
                                       request.reportType};
    const ContractKey key{request.employee, request.contract};
    // Uses the same batch computation as the report, so both get their bases from one place. at()
    // relies on an entry for the key even when nothing was paid.
    return ComputeCalculationBases(db, period, {key}).at(key);
}

std::string CalculationBasePacket(const std::vector<CalculationBaseRow>& rows)
{
    plat::TClientDataSet ds;
    ds.FieldDefs().Add("COD_CONC", plat::ftSmallint);
    ds.FieldDefs().Add("CAN_RETO", plat::ftFloat);
    ds.FieldDefs().Add("VAL_RETO", plat::ftFloat);
    ds.FieldDefs().Add("BAS_RETO", plat::ftFloat);
    ds.CreateDataSet();
    ds.BeginLoad();
    for (const CalculationBaseRow& row : rows) {
        ds.LoadAppendRow();
        // The load calls go by position, so 0 to 3 must match the order of the field definitions
        // above.
        ds.LoadSetInteger(0, row.code);
        ds.LoadSetFloat(1, static_cast<double>(row.quantity));
        ds.LoadSetFloat(2, static_cast<double>(row.value));
        ds.LoadSetFloat(3, static_cast<double>(row.base));
    }
    ds.EndLoad();
    return plat::SaveDataPacket(ds);
}

void RegisterValidaIngLey(RpcDispatcher& dispatcher, ServerContext& context)
{
    // The three arguments are the parameters, the data and the message, args[0] to args[2].
    dispatcher.Register("ValidaIngLey", 3, [&context](RpcCallContext& call, std::vector<Variant>& args) {
        return ValidaIngLey(context, call, args);
    });
}

}  // namespace server
