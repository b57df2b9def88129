/*
 * Issues a certificate in two layers. GenerarCertificado turns the positional arguments of the
 * remote call into a SolicitudCertificado, taking company and user from the session, and
 * EmitirCertificado does the work against the database. There the contract row is found first, its
 * figures are computed into two in-memory datasets and checked, and one INSERT writes the result
 * and yields the number to answer. That INSERT is the last step, so a refusal raised earlier
 * leaves no row behind. The helpers share datasets by their cursor, so the row left current is
 * part of each result.
 */
#include "server/methods/GenerarCertificado.h"

#include "server/session/ProgramPermission.h"
#include "server/providers/ProviderRecords.h"
#include "server/methods/RemoteMethodsArgs.h"
#include "server/methods/ReportProcess.h"
#include "server/rpc/RpcDispatcher.h"
#include "server/session/SessionData.h"

#include "calc/CuotaSolicitada.h"
#include "calc/NmQolbaLayouts.h"
#include "data/PopulationStatement.h"
#include "modulereports/NmQolbaReportes.h"

#include "platform/DataPacket.h"
#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "platform/TClientDataSet.h"

#include <cmath>

namespace server {

namespace {

using plat::Variant;

const char* const kMethod = "GenerarCertificado";
constexpr std::size_t kParametros = 6;

// Gives the period as the refusal text shows it, for instance 01/03/2024 a 31/03/2024.
std::string Periodo(const SolicitudCertificado& s)
{
    return plat::FormatDateTime("dd/mm/yyyy", s.inicio) + " a " + plat::FormatDateTime("dd/mm/yyyy", s.fin);
}

// The employee's active contracts in the company (the report's population),
// narrowed to the one asked for.
void LeerContrato(DbConnection& db, const SolicitudCertificado& s, plat::TClientDataSet& contrato)
{
    // The binder ignores the parameter names it is given and returns the values by position, so
    // their order must stay company, employee, as the two conditions appear in the SQL below.
    const std::vector<Variant> valores = {Variant(static_cast<int16_t>(s.empresa)), Variant(s.empleado)};
    const BindValues enlazar = [&valores](const std::vector<std::string>&) { return valores; };
    plat::LoadDataPacket(contrato,
                         FetchRecords(db,
                                      data::PopulationStatement::Text() +
                                          " AND B.COD_EMPR = :PSM_COD_EMPR AND B.COD_EMPL = :PIN_COD_EMPL "
                                          "ORDER BY B.NRO_CONT",
                                      enlazar, -1)
                             .packet);
    const std::string empleado = std::to_string(s.empleado);
    // Without a contract number the choice must be unambiguous: no row is refused, and several
    // rows are refused with their numbers listed, such as "1, 4", so the user can name one.
    if (s.contrato.empty()) {
        if (contrato.IsEmpty())
            throw plat::Exception("El empleado " + empleado + " no tiene contratos activos en la empresa " +
                                  std::to_string(s.empresa));
        if (contrato.RecordCount() > 1) {
            std::string numeros;
            for (contrato.First(); !contrato.Eof(); contrato.Next())
                numeros += (numeros.empty() ? "" : ", ") + plat::Trim(contrato.FieldByName("NRO_CONT").AsString());
            throw plat::Exception("El empleado " + empleado + " tiene varios contratos activos (" + numeros +
                                  "): indique el contrato");
        }
        contrato.First();
        return;
    }
    // The result is the cursor position: returning from inside the loop leaves the matching row
    // current, and EmitirCertificado reads its fields from there. The match is on exact text after
    // trimming the column, so "07" does not find contract "7".
    for (contrato.First(); !contrato.Eof(); contrato.Next())
        if (plat::Trim(contrato.FieldByName("NRO_CONT").AsString()) == s.contrato)
            return;
    throw plat::Exception("El contrato '" + s.contrato + "' del empleado " + empleado +
                          " no es un contrato activo de la empresa " + std::to_string(s.empresa));
}

// The deductions of the statutory concepts: those the calculation did not
// mark as non-statutory (EGR_NLEY "N").
long double DeduccionesDeLey(plat::TClientDataSet& detalle)
{
    // Amounts are added by magnitude, so -40000 and 40000 both count as 40000. Rows of type "I"
    // are left out, and a detail without matching rows gives 0. The loop ends with the cursor past
    // the last row, so code that needs a row of detalle afterwards must position it again.
    long double suma = 0;
    for (detalle.First(); !detalle.Eof(); detalle.Next())
        if (detalle.FieldByName("TIP_CONC").AsString() != "I" && detalle.FieldByName("EGR_NLEY").AsString() == "N")
            suma += std::fabs(static_cast<long double>(detalle.FieldByName("VAL_ACUM").AsFloat()));
    return suma;
}

// The company keeps no city of its own: its country names the place.
std::string Lugar(DbConnection& db, int32_t empresa)
{
    // The company's PAI_EMPR is the key into the country table, so one joined query gives the
    // name.
    const Variant pais = db.QueryValue("SELECT P.NOM_PAIS FROM GN_EMPRE E, GN_PAISE P WHERE E.COD_EMPR = ? AND "
                                       "P.COD_PAIS = E.PAI_EMPR",
                                       {Variant(static_cast<int16_t>(empresa))});
    return plat::Trim(pais.ToText());
}

// Rounds to a whole amount, halves away from zero: 1500000.5 is kept as 1500001.
Variant Pesos(long double valor) { return Variant(static_cast<double>(std::llroundl(valor))); }

// All the checks run inside the lambda given to AnswerWithResults, so a bad argument takes the
// same way out as a refusal from EmitirCertificado. The vector it returns holds the certificate
// number as its only element.
Variant GenerarCertificado(ServerContext& context, RpcCallContext& call, std::vector<Variant>& args)
{
    const SessionData& session = CurrentSession(call);
    return AnswerWithResults(context, args, [&]() {
        RequireProgramPermission(context.Db(), session);
        const std::vector<Variant>& p = ArrayArg(args, 0, kMethod);
        // The count is checked before any element is read, because p[0] to p[5] are indexed
        // directly below.
        if (p.size() != kParametros)
            throw plat::EConvertError("GenerarCertificado: se esperaban 6 parámetros (empleado, contrato, fechas "
                                      "inicial y final, tipo y cuota)");
        SolicitudCertificado s;
        s.empresa = session.company;
        s.usuario = session.userCode;
        s.empleado = Int64Of(p[0], kMethod, "el empleado");
        s.contrato = plat::Trim(TextOf(p[1], kMethod, "el contrato"));
        s.inicio = DateOf(p[2], kMethod, "la fecha inicial");
        s.fin = DateOf(p[3], kMethod, "la fecha final");
        // Equal dates pass, which makes a period of one day.
        if (s.fin < s.inicio)
            throw plat::EConvertError("La fecha final no puede ser menor a la fecha inicial");
        // Case and outer blanks do not matter, so " p " is taken as P. Only a text of exactly one
        // accepted letter gets past the check, which is why tipo[0] can stand for the whole value.
        const std::string tipo = plat::UpperCase(plat::Trim(TextOf(p[4], kMethod, "el tipo de reporte")));
        if (tipo != "N" && tipo != "P")
            throw plat::EConvertError("El tipo de reporte debe ser N (nómina) o P (primas)");
        s.tipo = tipo[0];
        // A blank instalment leaves s.cuota without a value, which is different from an instalment
        // of 0. Otherwise the amount is held as whole cents: "1500000.50" becomes 150000050.
        if (const std::string cuota = plat::Trim(TextOf(p[5], kMethod, "la cuota")); !cuota.empty())
            s.cuota = CuotaSolicitada::LeerCentavos(cuota, plat::FormatSettings{});
        const int32_t numero = EmitirCertificado(context.Db(), s);
        return std::vector<Variant>{Variant(numero)};
    });
}

}  // namespace

// Needs s.usuario and s.empresa already filled from the session, since it does not check who is
// asking. LeerContrato either leaves the wanted contract current in contrato or raises.
int32_t EmitirCertificado(DbConnection& db, const SolicitudCertificado& s)
{
    plat::TClientDataSet contrato("QryNmContr");
    LeerContrato(db, s, contrato);
    const std::string nroCont = plat::Trim(contrato.FieldByName("NRO_CONT").AsString());

    // Each layout is defined before its CreateDataSet, which builds the empty dataset from those
    // field definitions; GenerarDatos then fills both.
    plat::TClientDataSet qolbe("cdsQolbe"), detalle("cdsDetProto");
    NmQolbaLayouts::DefinirCdsQolbe(qolbe);
    NmQolbaLayouts::DefinirCdsDetProto(detalle);
    qolbe.CreateDataSet();
    detalle.CreateDataSet();
    // The key uses the number read from the contract row, not s.contrato, which may be empty when
    // the employee has a single contract.
    GenerarDatos(db, {s.empresa, s.inicio, s.fin, s.tipo, {{s.empleado, nroCont}}}, qolbe, detalle);
    // An empty qolbe counts as zero income, so no field is read from a dataset without rows. Zero
    // income or an empty detail both stop here, before anything is written.
    const long double ingresos = qolbe.IsEmpty() ? 0 : qolbe.FieldByName("VAL_INGR").AsFloat();
    if (detalle.IsEmpty() || ingresos == 0)
        throw plat::Exception("El contrato '" + nroCont + "' del empleado " + std::to_string(s.empleado) +
                              " no tiene ingresos de nómina que afecten el nivel de endeudamiento en el período " +
                              Periodo(s) + ": no se expide el certificado");
    qolbe.First();

    const long double disponible = qolbe.FieldByName("VAL_DISP").AsFloat();
    // These stay NULL when no instalment was asked about, so the kept row tells "not asked" apart
    // from an instalment that does not fit.
    Variant cuota = Variant::Null(), cabe = Variant::Null(), diferencia = Variant::Null();
    if (s.cuota) {
        // The comparison is made in whole cents, which avoids fractions in binary floating point.
        // Only the kept values go back to units: 150000050 cents is stored as 1500000.5, not
        // rounded by Pesos like the other amounts.
        const CuotaSolicitada::Veredicto v =
            CuotaSolicitada::Comparar(*s.cuota, CuotaSolicitada::CentavosDisponibles(disponible));
        cuota = Variant(static_cast<double>(*s.cuota) / 100.0);
        cabe = Variant(v.cabe ? "S" : "N");
        diferencia = Variant(static_cast<double>(v.diferencia) / 100.0);
    }
    // The outer Trim removes the joining blank when the first name or the surname is empty.
    const std::string nombre = plat::Trim(plat::Trim(contrato.FieldByName("NOM_EMPL").AsString()) + " " +
                                          plat::Trim(contrato.FieldByName("APE_EMPL").AsString()));
    // The 22 values follow the column list by position, so a new column needs its marker and its
    // value at the same place. RETURNING hands back the number from the same statement, so no
    // second query has to find the new row. DeduccionesDeLey and Lugar are evaluated while the
    // values are built, before the INSERT runs.
    const Variant numero = db.QueryValue(
        "INSERT INTO NM_CERTI (COD_EMPR, COD_EMPL, NRO_CONT, NOM_EMPL, NOM_CARG, TIP_CONT, FEC_INGR, SUE_BASI, "
        "FEC_INIC, FEC_FINA, TIP_REPO, VAL_INGR, VAL_EGRE, VAL_EGLY, VAL_MAXI, VAL_DISP, VAL_CUOT, IND_CABE, "
        "VAL_DIFE, COD_USUA, FEC_EXPE, LUG_EXPE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "RETURNING NUM_CERT",
        {Variant(static_cast<int16_t>(s.empresa)), Variant(s.empleado), Variant(nroCont), Variant(nombre),
         Variant(plat::Trim(contrato.FieldByName("NOM_CARG").AsString())),
         Variant(rpt::NombreTipoContrato(contrato.FieldByName("TIP_CNFJ"), contrato.FieldByName("TIP_CONT"))),
         contrato.FieldByName("FEC_INGR").IsNull() ? Variant::Null()
                                                   : Variant::FromDate(contrato.FieldByName("FEC_INGR").AsDateTime()),
         Pesos(contrato.FieldByName("SUE_BASI").AsFloat()), Variant::FromDate(s.inicio), Variant::FromDate(s.fin),
         Variant(std::string(1, s.tipo)), Pesos(ingresos), Pesos(qolbe.FieldByName("VAL_EGRE").AsFloat()),
         Pesos(DeduccionesDeLey(detalle)), Pesos(qolbe.FieldByName("VAL_MAXI").AsFloat()), Pesos(disponible), cuota,
         cabe, diferencia, Variant(s.usuario), Variant::FromDate(plat::Now()), Variant(Lugar(db, s.empresa))});
    return numero.AsInteger();
}

void RegisterGenerarCertificado(RpcDispatcher& dispatcher, ServerContext& context)
{
    // The handler keeps a reference to the context, which must therefore outlive the dispatcher's
    // use of it.
    dispatcher.Register(kMethod, 3, [&context](RpcCallContext& call, std::vector<Variant>& args) {
        return GenerarCertificado(context, call, args);
    });
}

}  // namespace server
