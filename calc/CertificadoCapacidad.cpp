/*
 * Issues capacity certificates through the application server, reads them back and words them in
 * Spanish. Emitir returns the number that Leer needs to load the certificate into a dataset, and
 * the text functions then read that dataset's current row, so it must be open and not empty.
 * Amounts and verdict are taken from the stored columns, not recalculated. Failures to issue or
 * find a certificate are raised as exceptions carrying a message for the user.
 */
#include "calc/CertificadoCapacidad.h"

#include "calc/CuotaSolicitada.h"

#include "lib/TVProcThread.h"

#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "platform/TClientDataSet.h"
#include "platform/Variant.h"

#include <cmath>

namespace CertificadoCapacidad {

namespace {

using plat::Variant;

std::string Pesos(const plat::TField& campo)
{
    // The mask has no decimals, so cents do not show in these amounts.
    return "$ " + plat::FormatFloat("#,##0", campo.AsFloat());
}

// The instalment and the difference may carry cents; shown only then.
std::string PesosYCentavos(const plat::TField& campo)
{
    const double valor = campo.AsFloat();
    // A value equal to its own floor has no cents: 1500 takes the short mask, while 1500.5 takes
    // the one with two decimals.
    return "$ " + plat::FormatFloat(valor == std::floor(valor) ? "#,##0" : "#,##0.00", valor);
}

std::string Fecha(const plat::TField& campo)
{
    // Day 0 is the bonus report's start: no date of the payroll.
    return campo.IsNull() || campo.AsDateTime() <= 0 ? std::string()
                                                     : plat::FormatDateTime("dd/mm/yyyy", campo.AsDateTime());
}

// Ties a label to a column and to the way its value is written. A new forma also needs its own
// case in Descripcion's switch, or the line would print without a value.
struct Linea {
    const char* etiqueta;
    const char* campo;
    enum { Texto, Dinero, Dia, Momento } forma;
};

// The order here is the order of the printed text, and each column named must exist in the dataset
// given to Descripcion.
constexpr Linea kLineas[] = {
    {"Certificado número", "NUM_CERT", Linea::Texto},
    {"Empresa", "COD_EMPR", Linea::Texto},
    {"Expedido", "FEC_EXPE", Linea::Momento},
    {"Expedido por", "COD_USUA", Linea::Texto},
    {"Empleado", "NOM_EMPL", Linea::Texto},
    {"Identificación", "COD_EMPL", Linea::Texto},
    {"Cargo", "NOM_CARG", Linea::Texto},
    {"Contrato", "NRO_CONT", Linea::Texto},
    {"Tipo de contrato", "TIP_CONT", Linea::Texto},
    {"Fecha de ingreso", "FEC_INGR", Linea::Dia},
    {"Sueldo básico", "SUE_BASI", Linea::Dinero},
    {"Período desde", "FEC_INIC", Linea::Dia},
    {"Período hasta", "FEC_FINA", Linea::Dia},
    {"Total ingresos", "VAL_INGR", Linea::Dinero},
    {"Total deducciones", "VAL_EGRE", Linea::Dinero},
    {"Deducciones de ley", "VAL_EGLY", Linea::Dinero},
    {"Valor máximo", "VAL_MAXI", Linea::Dinero},
    {"Disponible", "VAL_DISP", Linea::Dinero},
};

}  // namespace

int32_t Emitir(data::SDCOMConnection& conexion, const Solicitud& s)
{
    // The server call takes its arguments by position: the request's six values, then a slot for
    // the returned array, then one for the message. A request without an instalment sends an empty
    // string in the sixth place.
    std::vector<Variant> args = {
        plat::VarArrayOf({Variant(s.empleado), Variant(s.contrato), Variant::FromDate(s.inicio),
                          Variant::FromDate(s.fin), Variant(std::string(1, s.tipo)),
                          Variant(s.cuota ? CuotaSolicitada::TextoCentavos(*s.cuota) : std::string())}),
        Variant(std::vector<Variant>{}), Variant("")};
    // Anything other than 1 is a failure, and the third argument then holds the text to raise.
    if (conexion.AppServer().Call("GenerarCertificado", args).AsInteger() != 1)
        throw plat::Exception(args[2].ToText());
    const Variant numero = lib::TVProcThread::ValOfVarArray(args[1], 0, Variant());
    // Success without a number is also raised as an error, so the caller never receives a number
    // that was not issued.
    if (numero.IsEmptyOrNull())
        throw plat::Exception("El servidor no devolvió el número del certificado");
    return numero.AsInteger();
}

void Leer(data::SDCOMConnection& conexion, int32_t numero, data::SClientDataSet& certificado)
{
    certificado.Close();
    // The dataset is given a pointer to the connection, so conexion must outlive its use there.
    certificado.RemoteServer = &conexion;
    certificado.SetProviderName("DtsPNmCerti");
    certificado.SetCommandText("SELECT * FROM NM_CERTI WHERE NUM_CERT = :NUM_CERT");
    // The parameter is created only when the list is empty, so reading again with the same dataset
    // does not add a second NUM_CERT.
    if (certificado.Params().Count() == 0)
        certificado.Params().CreateParam(plat::ftInteger, "NUM_CERT");
    certificado.Params().ParamByName("NUM_CERT").SetValue(Variant(numero));
    certificado.Open();
    if (certificado.IsEmpty())
        throw plat::Exception("No existe el certificado " + std::to_string(numero) + " en la empresa de la sesión");
}

std::string Descripcion(plat::TClientDataSet& c)
{
    std::string texto;
    for (const Linea& l : kLineas) {
        const plat::TField& campo = c.FieldByName(l.campo);
        std::string valor;
        switch (l.forma) {
        case Linea::Texto:
            valor = campo.AsString();
            break;
        case Linea::Dinero:
            valor = Pesos(campo);
            break;
        case Linea::Dia:
            valor = Fecha(campo);
            break;
        case Linea::Momento:
            // In this format nn stands for the minutes. Unlike Fecha, only null gives an empty
            // text here.
            valor = campo.IsNull() ? std::string() : plat::FormatDateTime("dd/mm/yyyy hh:nn:ss", campo.AsDateTime());
            break;
        }
        texto += std::string(l.etiqueta) + ": " + valor + "\n";
    }
    // A null VAL_CUOT means no instalment was asked about, so neither the instalment nor the
    // verdict is printed.
    if (!c.FieldByName("VAL_CUOT").IsNull()) {
        texto += "Cuota solicitada: " + PesosYCentavos(c.FieldByName("VAL_CUOT")) + "\n";
        texto += "Veredicto: " + TextoVeredicto(c) + "\n";
    }
    return texto;
}

std::string TextoCuota(plat::TClientDataSet& c)
{
    if (c.FieldByName("VAL_CUOT").IsNull())
        return {};
    return "Cuota mensual solicitada: " + PesosYCentavos(c.FieldByName("VAL_CUOT"));
}

std::string TextoVeredicto(plat::TClientDataSet& c)
{
    if (c.FieldByName("VAL_CUOT").IsNull())
        return {};
    // The same stored difference serves both answers; the wording says whether it is left over or
    // lacking.
    const std::string diferencia = PesosYCentavos(c.FieldByName("VAL_DIFE"));
    // Only an exact "S" counts as fitting; any other text gives the negative verdict.
    if (c.FieldByName("IND_CABE").AsString() == "S")
        return "El descuento solicitado cabe dentro de la capacidad disponible (quedan " + diferencia + ")";
    return "El descuento solicitado no cabe dentro de la capacidad disponible (faltan " + diferencia + ")";
}

}  // namespace CertificadoCapacidad
