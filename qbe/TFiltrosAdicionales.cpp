/*
 * Turns the values typed for the additional filters into SQL conditions, driven by one constant
 * table. The index of a column in that table is also its slot in Valores, so both must keep the
 * same order. AgregarCondicion skips blank values, lets condicion choose the form by the filter's
 * comparison kind, and appends the result to the join text. The status letters take their own path
 * through ListaIndicadores.
 */
#include "qbe/TFiltrosAdicionales.h"

#include "qbe/ExpresionQbe.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <algorithm>
#include <vector>

namespace {

using C = TComparacionFiltro;

// The contract rows must fill the first kFiltrosContrato places, because the HayValor methods
// split Valores at that index without looking at Tabla. A row too many does not compile, but one
// too few leaves an empty row at the end, so the counts in the header must change with the table.
constexpr std::array<TFiltroAdicional, kFiltrosAdicionales> kFiltros{{
    {"FCodCarg", "COD_CARG", "NM_CONTR", "Cargo", C::Texto},
    {"FCodCcos", "COD_CCOS", "NM_CONTR", "Centro de Costo", C::Valor},
    {"FCodCenp", "COD_CENP", "NM_CONTR", "Centro de Trabajo", C::Valor},
    {"FCodArea", "COD_AREA", "NM_CONTR", "Area de Riesgo", C::Valor},
    {"FCodGpro", "COD_GPRO", "NM_CONTR", "Grupo de Prototipos", C::Valor},
    {"FCodTnom", "COD_TNOM", "NM_CONTR", "Clase de Nómina", C::Valor},
    {"FTipCont", "TIP_CONT", "NM_CONTR", "Tipo de Contrato", C::Texto},
    {"FTipSala", "TIP_SALA", "NM_CONTR", "Tipo de Salario", C::Texto},
    {"FForPago", "FOR_PAGO", "NM_CONTR", "Forma de Pago", C::Texto},
    {"FCodArbo", "COD_ARBO", "NM_CONTR", "Arbol", C::Valor},
    {"FIdeArbo", "IDE_ARBO", "NM_CONTR", "Identificador de Arbol", C::Texto},
    {"FCodNiv1", "COD_NIV1", "NM_CONTR", "Código Nivel 1", C::Valor},
    {"FCodNiv2", "COD_NIV2", "NM_CONTR", "Código Nivel 2", C::Valor},
    {"FCodNiv3", "COD_NIV3", "NM_CONTR", "Código Nivel 3", C::Valor},
    {"FCodNiv4", "COD_NIV4", "NM_CONTR", "Código Nivel 4", C::Valor},
    {"FCodNiv5", "COD_NIV5", "NM_CONTR", "Código Nivel 5", C::Valor},
    {"FCodNiv6", "COD_NIV6", "NM_CONTR", "Código Nivel 6", C::Valor},
    {"FCodNiv7", "COD_NIV7", "NM_CONTR", "Código Nivel 7", C::Valor},
    {"FRmtNive", "RMT_NIVE", "NM_CONTR", "Dependencia", C::Valor},
    {"FFecCont", "FEC_INGR", "NM_CONTR", "Fecha de Contrato", C::Fecha},
    {"FNomEmpl", "NOM_EMPL", "BI_EMPLE", "Nombres", C::Texto},
    {"FApeEmpl", "APE_EMPL", "BI_EMPLE", "Apellidos", C::Texto},
    {"FTipDocu", "TIP_DOCU", "BI_EMPLE", "Tipo de Documento", C::Texto},
    {"FCodInte", "COD_INTE", "BI_EMPLE", "Código Interno", C::Texto},
    {"FSexEmpl", "SEX_EMPL", "BI_EMPLE", "Sexo", C::Texto},
    {"FNaciona", "NAC_IONA", "BI_EMPLE", "Nacionalidad", C::Texto},
    // A birth date written unquoted would be read as a division; it is a date.
    {"FFecNaci", "FEC_NACI", "BI_EMPLE", "Fecha de Nacimiento", C::Fecha},
    {"FEstCivi", "EST_CIVI", "BI_EMPLE", "Estado Civil", C::Texto},
}};

constexpr std::string_view kLetrasIndicador = "AIPJB";

std::size_t indice(std::string_view columna)
{
    for (std::size_t k = 0; k < kFiltros.size(); ++k)
        if (plat::SameText(kFiltros[k].Columna, columna))
            return k;
    throw plat::Exception("Filtro adicional desconocido: " + std::string(columna));
}

bool algunoNoVacio(const std::string* first, const std::string* last)
{
    return std::any_of(first, last, [](const std::string& v) { return !plat::Trim(v).empty(); });
}

// The columns an operator expression may name: those of the same table.
std::vector<std::string> columnasDe(std::string_view tabla)
{
    std::vector<std::string> out;
    for (const TFiltroAdicional& f : kFiltros)
        if (plat::SameText(f.Tabla, tabla))
            out.push_back(std::string(f.Tabla) + "." + std::string(f.Columna));
    return out;
}

std::string condicion(std::string_view tabla, const TFiltroAdicional& filtro, const std::string& valor)
{
    const std::string ref = std::string(tabla) + "." + std::string(filtro.Columna);
    if (filtro.Comparacion == C::Texto) {
        // The value goes in untrimmed, unlike the other kinds below, so blanks typed around a text
        // reach the pattern. The escape part stands outside UPPER, behind the whole pattern.
        const LikePattern pattern = QuoteLikePattern(valor);
        return "(UPPER (" + ref + ") LIKE UPPER (" + pattern.literal + ")" + pattern.escape + ")";
    }
    const std::string v = plat::Trim(valor);
    // A value that starts with a number is compared with "="; the rest is treated as an operator
    // expression. For COD_CCOS the first form is (NM_CONTR.COD_CCOS=n), n being what NumeroSql
    // returns.
    if (StartsWithNumber(v, filtro.Comparacion == C::Valor)) {
        if (filtro.Comparacion == C::Fecha)
            return "(" + ref + "=" + Citar(FechaSql(v)) + ")";
        return "(" + ref + "=" + NumeroSql(v) + ")";
    }
    // The column is written in front, so the typed text supplies the operator, as in "> 5".
    return "(" + ref + " " +
           ValidarComparacion(v, filtro.Comparacion == C::Fecha ? TTipoOperando::Fecha : TTipoOperando::Numero,
                              columnasDe(tabla)) +
           ")";
}

}  // namespace

const std::array<TFiltroAdicional, kFiltrosAdicionales>& FiltrosAdicionales()
{
    return kFiltros;
}

std::string& TFiltrosAdicionales::Valor(std::string_view columna)
{
    return Valores[indice(columna)];
}

const std::string& TFiltrosAdicionales::Valor(std::string_view columna) const
{
    return Valores[indice(columna)];
}

bool TFiltrosAdicionales::HayValorContrato() const
{
    return algunoNoVacio(Valores.data(), Valores.data() + kFiltrosContrato);
}

bool TFiltrosAdicionales::HayValorEmpleado() const
{
    // Half-open ranges: the contract check covers slots 0 to 19, this one 20 to 27.
    return algunoNoVacio(Valores.data() + kFiltrosContrato, Valores.data() + kFiltrosAdicionales);
}

bool TFiltrosAdicionales::HayIndicador() const
{
    // Other characters do not count, so a true result means ListaIndicadores returns at least one
    // letter and the IN list built from it is not empty.
    return FStValorIndicador.find_first_of(kLetrasIndicador) != std::string::npos;
}

std::string ListaIndicadores(std::string_view letras)
{
    std::string out;
    // Walking the fixed letters instead of the input sets the order and drops repeats and
    // strangers: "PAXA" gives 'A','P'.
    for (const char letra : kLetrasIndicador) {
        if (letras.find(letra) == std::string_view::npos)
            continue;
        if (!out.empty())
            out += ",";
        out += std::string("'") + letra + "'";
    }
    return out;
}

void AgregarCondicion(std::string_view tabla, std::string& join, std::string_view columna, std::string_view valor)
{
    // Tested before the lookup, so a blank value returns quietly even for an unknown column.
    if (plat::Trim(valor).empty())
        return;
    const TFiltroAdicional& filtro = kFiltros[indice(columna)];
    try {
        // The condition is complete before anything is appended, so a refused value leaves join as
        // it was.
        join += " AND " + condicion(tabla, filtro, std::string(valor));
    } catch (const plat::EConvertError& e) {
        throw plat::EConvertError("Filtro «" + std::string(filtro.Etiqueta) + "»: " + e.what());
    }
}
