/*
 * Writes one computed contract into two datasets. Each row goes through a single helper that opens
 * it, runs a lambda that fills it, and posts or cancels it, so the error handling lives in one
 * place. The level is stored in one of two scales chosen by the parameter's type;
 * NivelEnPorcentaje reverses that choice with the same predicate, so the two sides must change
 * together.
 */
#include "calc/AgregarNivEndeud.h"

#include "platform/StrUtils.h"
#include "platform/TClientDataSet.h"

#include <functional>

namespace {

using namespace plat;

constexpr std::size_t kLargoObservacion = 512;

void agregarFila(TClientDataSet& ds, const std::function<void()>& llenar);
double fraccion(long double porcentaje);
bool nivelEnFraccion(std::string_view tipEnde);
// The type as stored, compared exactly: a lower-case "p" keeps the level.
bool nivelEnFraccion(std::string_view tipEnde) { return tipEnde == "P" || tipEnde == "A"; }

void asignarNivel(TField& nivEnde, const TEntradaNivEndeud& entrada, long double nivel);

}  // namespace

void AgregarResultadoQolbe(TClientDataSet& cdsQolbe, const TEntradaNivEndeud& entrada,
                           const TResultadoNivEndeud& resultado)
{
    const TContratoNivEndeud& k = entrada.Contrato;
    const TCifrasNivEndeud& c = resultado.Cifras;
    // The lambda captures locals by reference. That holds because agregarFila runs it before
    // returning and does not keep it.
    agregarFila(cdsQolbe, [&] {
        auto campo = [&](const char* nombre) -> TField& { return cdsQolbe.FieldByName(nombre); };
        campo("COD_EMPL").SetAsFloat(k.CodEmpl);
        campo("NRO_CONT").SetAsString(k.NroCont);
        campo("APE_EMPL").SetAsString(k.ApeEmpl);
        campo("NOM_EMPL").SetAsString(k.NomEmpl);
        // Without an entry date the column is not assigned at all; with one, DateOf drops the time
        // of day.
        if (k.FecIngr)
            campo("FEC_INGR").SetAsDateTime(DateOf(*k.FecIngr));
        campo("NOM_CARG").SetAsString(k.NomCarg);
        campo("NOM_CCOS").SetAsString(k.NomCcos);
        campo("VAL_INGR").SetAsFloat(static_cast<double>(c.ValIngr));
        campo("VAL_EGRE").SetAsFloat(static_cast<double>(c.ValEgre));
        campo("VAL_EGRO").SetAsFloat(static_cast<double>(c.ValEgro));
        campo("VAL_MAXI").SetAsFloat(static_cast<double>(c.ValMaxi));
        campo("VAL_DISP").SetAsFloat(static_cast<double>(c.ValDisp));
        campo("VAL_DELI").SetAsFloat(static_cast<double>(c.ValDeli));
        campo("OBS_ERVA").SetAsString(Utf8Left(resultado.ObsErva, kLargoObservacion));
        asignarNivel(campo("NIV_ENDE"), entrada, c.NivEnde);
        // Percentages become fractions here: 70 is stored as 0.7. A negative available share, such
        // as -5, is stored as 0, while VAL_DISP above keeps its sign.
        campo("POR_MAXI").SetAsFloat(fraccion(c.PorMaxi));
        campo("POR_DISP").SetAsFloat(fraccion(c.PorDisp));
    });
}

double NivelEnPorcentaje(double nivEnde, std::string_view tipEnde)
{
    // A stored 0.08 reads 8 under "P" or "A"; under "V" the column already holds 8 and comes back
    // unchanged.
    return nivelEnFraccion(tipEnde) ? nivEnde * 100 : nivEnde;
}

void AgregarDetalleProto(TClientDataSet& cdsDetProto, const TResultadoNivEndeud& resultado)
{
    // The columns are looked up once, before the first row, and the references are reused for
    // every detail, so they must stay valid across Append and Post.
    TField& codEmpl = cdsDetProto.FieldByName("COD_EMPL");
    TField& nroCont = cdsDetProto.FieldByName("NRO_CONT");
    TField& codConc = cdsDetProto.FieldByName("COD_CONC");
    TField& nomConc = cdsDetProto.FieldByName("NOM_CONC");
    TField& tipConc = cdsDetProto.FieldByName("TIP_CONC");
    TField& egrNley = cdsDetProto.FieldByName("EGR_NLEY");
    TField& desLibr = cdsDetProto.FieldByName("DES_LIBR");
    TField& valAcum = cdsDetProto.FieldByName("VAL_ACUM");
    TField& texValo = cdsDetProto.FieldByName("TEX_VALO");
    for (const TDetalleNivEndeud& d : resultado.Detalle) {
        agregarFila(cdsDetProto, [&] {
            codEmpl.SetAsFloat(d.CodEmpl);
            nroCont.SetAsString(d.NroCont);
            codConc.SetAsInteger(d.CodConc);
            nomConc.SetAsString(d.NomConc);
            tipConc.SetAsString(d.TipConc);
            egrNley.SetAsString(d.EgrNley);
            desLibr.SetAsString(d.DesLibr);
            valAcum.SetAsFloat(d.ValAcum);
            texValo.SetAsFloat(d.TexValo);
        });
    }
}

void AgregarFilasNivEndeud(TClientDataSet& cdsQolbe, TClientDataSet& cdsDetProto, const TEntradaNivEndeud& entrada,
                           const TResultadoNivEndeud& resultado)
{
    // An exception while writing the details leaves this function before the result row is begun.
    AgregarDetalleProto(cdsDetProto, resultado);
    AgregarResultadoQolbe(cdsQolbe, entrada, resultado);
}

namespace {

void agregarFila(TClientDataSet& ds, const std::function<void()>& llenar)
{
    if (ds.State() == dsEdit || ds.State() == dsInsert)
        ds.Cancel();
    ds.Append();
    try {
        llenar();
        ds.Post();
    } catch (...) {
        // Reached when filling or posting fails. The cancel drops the unfinished row, and the bare
        // throw passes on the original exception with its type intact.
        ds.Cancel();
        throw;
    }
}

// The columns hold fractions; a share that is not positive reads 0.
double fraccion(long double porcentaje) { return porcentaje > 0 ? static_cast<double>(porcentaje / 100) : 0.0; }

void asignarNivel(TField& nivEnde, const TEntradaNivEndeud& entrada, long double nivel)
{
    // A contract without a parameter gives an empty type, which takes the unscaled branch below.
    const std::string tipo = entrada.Parametro ? entrada.Parametro->TipEnde : std::string();
    if (nivelEnFraccion(tipo)) {
        nivEnde.DisplayFormat = "##0.00%";
        nivEnde.SetAsFloat(fraccion(nivel));
    } else {
        nivEnde.DisplayFormat = "##0.00;(##0.00)";
        nivEnde.SetAsFloat(static_cast<double>(nivel));
    }
}

}  // namespace
