/*
 * Lays out the report's datasets from constant column tables, so that fields exist before any rows
 * arrive. Each table goes through DefinirCampos, which adds one field per entry in table order;
 * the functions for results and contracts then add the indexes that ordering and lookups rely on.
 * Two functions also set a provider and a statement, leaving the server connection and the opening
 * to the caller. NmQolbaDataRun and LoteSolicitudes depend on these layouts: the first creates its
 * empty result datasets from the fields, the second reads columns by name.
 */
#include "calc/NmQolbaLayouts.h"

#include "data/PopulationStatement.h"
#include "data/SClientDataSet.h"

#include "platform/TClientDataSet.h"

#include <string>

namespace NmQolbaLayouts {

namespace {

using namespace plat;

// These reach only a field's DisplayFormat; the stored number keeps all its decimals, so code that
// reads the value does not see the rounding.
constexpr std::string_view kValor = "##0.00";
constexpr std::string_view kPorcentaje = "##0.00%";
// Employee and number together identify a contract, and LoteSolicitudes matches its rows by the
// same pair. The names must stay those of the columns in every table indexed by it.
constexpr std::string_view kIndiceContrato = "COD_EMPL;NRO_CONT";

// cdsQolbe1 and cdsDetProto1 receive the server's packets and must match
// these two exactly, so they share the tables.
constexpr TCampoDef kCdsQolbe[] = {
    {"COD_EMPL", ftFloat, 0, "Identificación"},
    {"APE_EMPL", ftString, 25, "Apellido"},
    {"NOM_EMPL", ftString, 25, "Nombre"},
    {"NRO_CONT", ftString, 12, "Contrato"},
    {"NOM_CARG", ftString, 40, "Cargo"},
    {"NOM_CCOS", ftString, 90, "Centro de Costo"},
    {"VAL_INGR", ftFloat, 0, "Ingresos", {}, kValor},
    {"VAL_EGRE", ftFloat, 0, "Egresos", {}, kValor},
    {"VAL_EGRO", ftFloat, 0, "Egresos Ordinarios", {mcOculto}, kValor},
    {"VAL_MAXI", ftFloat, 0, "Valor Máximo", {}, kValor},
    {"POR_MAXI", ftFloat, 0, "Porcentaje Máximo", {}, kPorcentaje},
    {"VAL_DISP", ftFloat, 0, "Valor Disponible", {}, kValor},
    {"POR_DISP", ftFloat, 0, "Porcentaje Disponible", {}, kPorcentaje},
    {"NIV_ENDE", ftFloat, 0, "Nivel de Endeudamiento", {}, kValor},
    {"OBS_ERVA", ftString, 512, "Observaciones"},
    {"FEC_INGR", ftDate, 0, "Fecha de Ingreso"},
    {"VAL_DELI", ftFloat, 0, "Egresos Ley 1527", {}, kValor},
};

// Several rows may belong to one contract, told apart by concept. TEX_VALO is a number shown with
// two decimals, not text; its empty braces skip the label and the marks to reach the format.
constexpr TCampoDef kCdsDetProto[] = {
    {"COD_EMPL", ftFloat},
    {"NRO_CONT", ftString, 12},
    {"COD_CONC", ftSmallint},
    {"NOM_CONC", ftString, 120},
    {"TIP_CONC", ftString, 1},
    {"EGR_NLEY", ftString, 1},
    {"DES_LIBR", ftString, 1},
    {"VAL_ACUM", ftFloat},
    {"TEX_VALO", ftFloat, 0, {}, {}, kValor},
};

constexpr TCampoDef kCdsCalBase[] = {
    {"COD_CONC", ftSmallint},
    {"CAN_RETO", ftFloat},
    {"VAL_RETO", ftFloat},
    {"BAS_RETO", ftFloat},
};

// The population of a data run has this layout. The three Dtf columns at the end are marked as
// calculated, so they become fields filled on the client, not columns expected from the statement.
// COD_EMPL is the only column marked as key, although a contract needs NRO_CONT as well to be
// identified.
constexpr TCampoDef kQryNmContr[] = {
    {"COD_EMPL", ftFloat, 0, "Identificación", {mcRequerido, mcClave}},
    {"NOM_EMPL", ftString, 25, "Nombre"},
    {"APE_EMPL", ftString, 25, "Apellido"},
    {"NRO_CONT", ftString, 12, "Nro. Contrato"},
    {"COD_CARG", ftString, 6, "Cargo"},
    {"PAI_RESI", ftSmallint, 0, "País"},
    {"DTO_RESI", ftSmallint, 0, "Departamento"},
    {"MPI_RESI", ftSmallint, 0, "Municipio"},
    {"FEC_INGR", ftDateTime, 0, "Fecha de Ingreso"},
    {"REG_CESA", ftString, 1, "Regimen Cesantías"},
    {"FEC_ANTI", ftDateTime, 0, "Fecha Antigüedad"},
    {"SUE_BASI", ftCurrency, 0, "Sueldo Básico"},
    {"CON_FIJ1", ftCurrency, 0, "Concepto Fijo 1"},
    {"CON_FIJ2", ftCurrency, 0, "Concepto Fijo 2"},
    {"CON_FIJ3", ftCurrency, 0, "Concepto Fijo 3"},
    {"COD_GPRO", ftSmallint, 0, "Grupo Prototipos"},
    {"TIP_SALA", ftString, 1, "Tipo Salario"},
    {"TIP_CONT", ftString, 1, "Tipo Contrato"},
    {"COD_TNOM", ftSmallint, 0, "Clase Nómina"},
    {"ACT_USUA", ftString, 8, "Usuario"},
    {"ACT_HORA", ftDateTime, 0, "Fecha"},
    {"ACT_ESTA", ftString, 1, "Operación"},
    {"TIP_CNFJ", ftString, 1, "Tipo Contrato Fijo"},
    {"COD_CCOS", ftSmallint, 0, "Centro de Costo"},
    {"NOM_CCOS", ftString, 90, "Nombre de centro de costos", {mcRequerido}},
    {"FEC_VENC", ftDateTime, 0, "Fecha Vencimiento"},
    {"NOM_CARG", ftString, 40, "Nombre de cargo"},
    {"VAL_ENDE", ftFloat, 0, "Valor Endeuda"},
    {"TIP_ENDE", ftString, 1, "Tipo Endeuda"},
    {"POR_ENDE", ftFloat, 0, "% Endeuda"},
    {"COD_PARE", ftSmallint, 0, "Parámetro Esp"},
    {"IND_SIND", ftString, 1},
    {"DtfNombres", ftString, 100, "Nombres", {mcCalculado}},
    {"DtfMpi_Resi", ftString, 100, "Municipio de residencia", {mcCalculado}},
    {"DtfAntigu", ftString, 20, "Antigüedad(Años)", {mcCalculado}},
};

constexpr TCampoDef kQryGnDivip[] = {
    {"NOM_MPIO", ftString, 30},
    {"COD_PAIS", ftSmallint},
    {"COD_DPTO", ftSmallint},
    {"COD_MPIO", ftSmallint},
};

constexpr TCampoDef kQryNmEparc[] = {
    {"COD_EMPR", ftSmallint, 0, {}, {mcRequerido}},
    {"COD_BASE", ftSmallint},
    {"COD_DELI", ftSmallint},
    {"VAL_DDLY", ftString, 1},
    {"VAL_LIBR", ftString, 1},
    {"PRO_NEPR", ftSmallint},
    {"POR_ENPR", ftFloat},
    {"TIP_PRIM", ftString, 1},
    {"VAL_PRIM", ftString, 1},
};

// Used by DefinirQryGnEmpre only; DefinirCdsGnEmpre sets a statement with a column list of its own
// and adds no fields from here.
constexpr TCampoDef kQryGnEmpre[] = {
    {"cod_empr", ftSmallint},
    {"nom_empr", ftString, 80},
    {"nit_empr", ftFloat},
    {"pai_empr", ftSmallint},
};

// Both halves of the contract's identity are required here, while kQryNmContr requires only the
// employee.
constexpr TCampoDef kQryNmContrRpt[] = {
    {"FEC_INGR", ftDateTime},
    {"FEC_VENC", ftDateTime},
    {"FEC_DEJA", ftDateTime},
    {"NRO_CONT", ftString, 12, {}, {mcRequerido}},
    {"COD_EMPL", ftFloat, 0, {}, {mcRequerido}},
    {"IND_ACTI", ftString, 1},
};

constexpr TCampoDef kQryCountNmProto[] = {
    {"CONTEO", ftInteger},
};

constexpr TCampoDef kQryGnWebse[] = {
    {"WES_URLU", ftString, 255},
};

// NOM_CONC holds 40 characters here against 120 in kCdsDetProto, so a name that fits there may not
// fit here.
constexpr TCampoDef kQryDetProto[] = {
    {"COD_EMPR", ftSmallint},
    {"COD_PROT", ftSmallint},
    {"COD_CONC", ftSmallint},
    {"INC_VARI", ftString, 1},
    {"PRI_PROT", ftSmallint},
    {"TIP_PROM", ftString, 1},
    {"UNI_VARI", ftString, 1},
    {"RAN_VARI", ftSmallint},
    {"POR_PROM", ftFloat},
    {"AFE_ENDE", ftString, 1},
    {"TIP_CONC", ftString, 1},
    {"NOM_CONC", ftString, 40},
};

// The same four names and types as in kQryNmContr, so code can read these values alike from either
// dataset; a type changed in one needs the same change in the other.
constexpr TCampoDef kQryGprot[] = {
    {"VAL_ENDE", ftFloat},
    {"TIP_ENDE", ftString, 1},
    {"POR_ENDE", ftFloat},
    {"COD_PARE", ftSmallint},
};

// VAL_VARI is text of up to 20 characters whatever it holds, so a reader that needs a number has
// to convert it.
constexpr TCampoDef kQryGnDigif[] = {
    {"VAL_VARI", ftString, 20},
    {"TIP_DATO", ftString, 1},
};

// The statutory concept codes of the company; the module only asks whether
// a code gives a row.
constexpr TCampoDef kQryNmParco[] = {
    {"cod_empr", ftSmallint}, {"cod_pens", ftSmallint}, {"cod_volu", ftSmallint}, {"cod_salu", ftSmallint},
    {"cod_fons", ftSmallint}, {"cod_rete", ftSmallint}, {"cod_vact", ftSmallint}, {"cod_vacd", ftSmallint},
    {"cod_vacr", ftSmallint}, {"cod_pri1", ftSmallint}, {"cod_pri2", ftSmallint}, {"cod_cesa", ftSmallint},
    {"cod_cesd", ftSmallint}, {"cod_intc", ftSmallint}, {"cod_inde", ftSmallint}, {"cod_suel", ftSmallint},
    {"cod_con1", ftSmallint}, {"cod_con2", ftSmallint}, {"cod_con3", ftSmallint}, {"cod_inte", ftSmallint},
    {"cod_tran", ftSmallint}, {"cod_alim", ftSmallint}, {"cod_cscg", ftSmallint}, {"cod_rtpl", ftSmallint},
    {"cod_rtfi", ftSmallint}, {"cod_rtre", ftSmallint}, {"cod_fore", ftSmallint}, {"cod_pere", ftSmallint},
    {"cod_sare", ftSmallint}, {"act_usua", ftString, 8}, {"act_hora", ftDateTime}, {"act_esta", ftString, 1},
    {"CAS_CONT", ftInteger},  {"COD_REMI", ftSmallint}, {"COD_RMRE", ftSmallint}, {"COD_RMPL", ftSmallint},
    {"COD_EPSA", ftSmallint}, {"COD_REOI", ftSmallint}, {"COD_RMOI", ftSmallint}, {"COD_REOE", ftSmallint},
    {"COD_RMOE", ftSmallint}, {"COD_RPOI", ftSmallint}, {"COD_RPMI", ftSmallint}, {"COD_RPOE", ftSmallint},
    {"COD_RPME", ftSmallint}, {"COD_RCRC", ftSmallint}, {"COD_AARL", ftSmallint}, {"COD_HONO", ftSmallint},
    {"COD_RHRE", ftSmallint}, {"COD_RHRM", ftSmallint}, {"COD_RHOI", ftSmallint}, {"COD_RHOE", ftSmallint},
    {"COD_RHMI", ftSmallint}, {"COD_RHME", ftSmallint}, {"COD_HRMI", ftSmallint}, {"COD_RIMI", ftSmallint},
};

// Turns one table entry into a field; marks left out of the entry mean a stored, optional, visible
// field that is not part of the key.
void definirCampo(TClientDataSet& ds, const TCampoDef& def)
{
    // The kind is settled before the field is added because AddField takes it as an argument.
    const TFieldKind kind = def.Marcas.Contains(mcCalculado) ? fkCalculated : fkData;
    TField& f = ds.AddField(std::string(def.Nombre), def.Tipo, def.Tamano, kind);
    // An entry without a label leaves the field's caption as AddField set it, where assigning the
    // empty text could blank it.
    if (!def.Etiqueta.empty())
        f.SetDisplayLabel(std::string(def.Etiqueta));
    f.DisplayFormat = std::string(def.Formato);
    f.Required = def.Marcas.Contains(mcRequerido);
    // The mark says hidden and the property says visible, hence the negation: VAL_EGRO, with
    // mcOculto, gets false and unmarked columns get true.
    f.Visible = !def.Marcas.Contains(mcOculto);
    // pfInKey tells the provider which fields identify a record when it applies updates.
    if (def.Marcas.Contains(mcClave))
        f.ProviderFlags.Include(pfInKey);
}

}  // namespace

// Fields are added to those the dataset already has and none are removed, so a layout is meant to
// be applied once to a new dataset.
void DefinirCampos(TClientDataSet& ds, std::span<const TCampoDef> campos)
{
    for (const TCampoDef& def : campos)
        definirCampo(ds, def);
}

void DefinirCdsQolbe(TClientDataSet& ds)
{
    DefinirCampos(ds, kCdsQolbe);
    // Slices arrive in whatever order their threads finish; this index keeps the merged rows
    // sorted by employee and contract all the same.
    ds.SetIndexFieldNames(std::string(kIndiceContrato));
}

void DefinirCdsDetProto(TClientDataSet& ds)
{
    DefinirCampos(ds, kCdsDetProto);
    // Descending on the type alone: "I" rows before "E" rows of each contract.
    ds.IndexDefs().Add(std::string(kCdsDetProtoIndex2), "TIP_CONC;COD_EMPL;NRO_CONT", {}, "TIP_CONC");
    // Selects the order in which the rows are read: an "E" row of employee 5 and "I" rows of
    // employees 12 and 5 come out as I 5, I 12, E 5. The index added below is never selected here,
    // so it does not change this.
    ds.SetIndexName(std::string(kCdsDetProtoIndex2));
    // Not for ordering: the filter to one contract that follows the result
    // row is answered by a lookup here instead of a scan of every row.
    ds.IndexDefs().Add("IxDetContrato", std::string(kIndiceContrato), {}, "");
}

// The order set here suits a receiver that is read directly; NmQolbaDataRun::decode clears it
// after this call, since its receivers are only copied into a target that sorts for itself.
void DefinirCdsQolbe1(TClientDataSet& ds)
{
    DefinirCampos(ds, kCdsQolbe);
    ds.SetIndexFieldNames(std::string(kIndiceContrato));
}

// Shares the columns of DefinirCdsDetProto but not its two named indexes: sorting by type and
// looking up one contract happen on the merged dataset.
void DefinirCdsDetProto1(TClientDataSet& ds)
{
    DefinirCampos(ds, kCdsDetProto);
    ds.SetIndexFieldNames(std::string(kIndiceContrato));
}

void DefinirCdsCalBase(TClientDataSet& ds) { DefinirCampos(ds, kCdsCalBase); }
void DefinirQryNmContr(TClientDataSet& ds)
{
    DefinirCampos(ds, kQryNmContr);
    // Not for ordering: the listing finds each result row's contract here.
    ds.IndexDefs().Add("IxContrato", std::string(kIndiceContrato), {}, "");
}
// This and the one-line functions after it add fields only; index, provider and statement are left
// to whoever uses the dataset.
void DefinirQryGnDivip(TClientDataSet& ds) { DefinirCampos(ds, kQryGnDivip); }
void DefinirQryNmEparc(TClientDataSet& ds) { DefinirCampos(ds, kQryNmEparc); }
void DefinirQryGnEmpre(TClientDataSet& ds) { DefinirCampos(ds, kQryGnEmpre); }
void DefinirQryNmContrRpt(TClientDataSet& ds) { DefinirCampos(ds, kQryNmContrRpt); }
void DefinirQryCountNmProto(TClientDataSet& ds) { DefinirCampos(ds, kQryCountNmProto); }
void DefinirQryGnWebse(TClientDataSet& ds) { DefinirCampos(ds, kQryGnWebse); }
void DefinirQryDetProto(TClientDataSet& ds) { DefinirCampos(ds, kQryDetProto); }
void DefinirQryGprot(TClientDataSet& ds) { DefinirCampos(ds, kQryGprot); }
void DefinirQryGnDigif(TClientDataSet& ds) { DefinirCampos(ds, kQryGnDigif); }
void DefinirQryNmParco(TClientDataSet& ds) { DefinirCampos(ds, kQryNmParco); }

// Unlike the layouts above, this one defines the request and not the fields.
void DefinirCdsGnEmpre(data::SClientDataSet& ds)
{
    ds.SetProviderName("DtsGnEmpre");
    ds.SetCommandText("SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR FROM GN_EMPRE "
                      "WHERE COD_EMPR = :PSM_COD_EMPR");
    // The name must equal the one after the colon in the statement. The parameter is created
    // without a value, so the caller has to assign the company code before opening the dataset.
    ds.Params().CreateParam(plat::ftSmallint, "PSM_COD_EMPR");
}

// Prepares the contracts query for a data run. The criteria are joined to the statement as they
// stand, so they must continue its conditions and start with a blank and AND, as in " AND
// B.COD_EMPR = 3". The caller still has to set RemoteServer and open the dataset, as
// LoteSolicitudes::calcular does.
void DefinePopulation(data::SClientDataSet& ds, std::string_view criteria)
{
    DefinirQryNmContr(ds);
    ds.SetProviderName("DtsPNmContr");
    ds.SetCommandText(data::PopulationStatement::Text().append(criteria));
}

}  // namespace NmQolbaLayouts
