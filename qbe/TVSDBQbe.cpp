#include "qbe/TVSDBQbe.h"

#include "qbe/AnalizarSQL.h"
#include "qbe/TRegex.h"

#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/StrUtils.h"
#include "platform/TClientDataSet.h"

#include <algorithm>
#include <map>

namespace {

constexpr std::size_t kLargoCorto = 255;  // the short strings handed to the dialog

bool contieneTexto(const std::vector<std::string>& lista, std::string_view nombre)
{
    const std::string n = plat::Trim(nombre);
    return std::any_of(lista.begin(), lista.end(),
                       [&n](const std::string& s) { return plat::AnsiSameText(plat::Trim(s), n); });
}

// The remembered value of a criterion is found again by the field's name:
// the part of the reference after its last ".".
std::string claveValor(const std::string& referencia)
{
    const std::size_t punto = referencia.rfind('.');
    const std::string nombre = punto == std::string::npos ? referencia : referencia.substr(punto + 1);
    return plat::AnsiUpperCase(plat::Trim(nombre));
}

std::string ultimaParte(const std::string& item)
{
    const std::size_t punto = item.rfind('.');
    return punto == std::string::npos ? item : item.substr(punto + 1);
}

bool esSeparador(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\0' || c == '\t';
}

// The first table name of a FROM part: the word after FROM, up to a blank
// or a comma (the suite's names have eight characters, but nothing here
// relies on it).
std::string primeraTabla(std::string_view p)
{
    std::size_t i = std::min<std::size_t>(4, p.size());
    while (i < p.size() && esSeparador(p[i]))
        ++i;
    const std::size_t start = i;
    while (i < p.size() && !esSeparador(p[i]) && p[i] != ',')
        ++i;
    return std::string(p.substr(start, i - start));
}

// Appending a table behind a WHERE, GROUP BY or ORDER BY of the base
// statement can never give valid SQL, so it is refused before the dataset
// is touched.
void agregarTabla(std::string& p, std::string_view tabla)
{
    if (plat::AnsiUpperCase(p).find(tabla) != std::string::npos)
        return;
    static const TRegex clausula(R"(\b(where|group|order)\b)", true);
    if (clausula.Matches(p))
        throw plat::Exception("Los filtros adicionales no se pueden aplicar: la consulta base tiene cláusulas "
                              "después del FROM y no admite la tabla " + std::string(tabla));
    p += ", " + std::string(tabla);
}

// A fragment opens its own WHERE only when the statement has none.
std::string unirFragmento(std::string_view fragmento, bool tieneWhere)
{
    const std::string upper = plat::UpperCase(fragmento.substr(0, 7));
    if (tieneWhere && upper == " WHERE ")
        return " and " + std::string(fragmento.substr(7));
    if (!tieneWhere && upper.starts_with(" AND "))
        return " where " + std::string(fragmento.substr(5));
    return std::string(fragmento);
}

bool esAuditoria(std::string_view upperName)
{
    return upperName == "ACT_USUA" || upperName == "ACT_HORA" || upperName == "ACT_ESTA";
}

}  // namespace

void TVSDBQbe::SetDataset(plat::TClientDataSet* dataset, TTipoDataSet tipo)
{
    FDataSet = dataset;
    FTipoDataSet = tipo;
}

void TVSDBQbe::Inicializar(bool Auditor)
{
    gArCampos.clear();
    FAuditor = Auditor;
    FExJoin = false;
    FExAlias = false;
    FInicializo = false;
    capturar();
}

void TVSDBQbe::Click()
{
    if (OnClick)
        OnClick(*this);
    capturar();
    if (!FDialogo)
        throw plat::Exception("El botón de consulta no tiene diálogo asignado");

    TQbeSolicitud solicitud;
    solicitud.BoBiEmple = FBoBiEmple;
    solicitud.BoNmContr = FBoNmContr;
    solicitud.PermiteFiltro = PermiteFiltro;
    FStTabla = plat::Utf8Left(FStTabEmpr, kLargoCorto);
    solicitud.StTabla = FStTabla;
    solicitud.clauswhere = !tieneEmpresa() && Tag == 0 ? 1 : 0;
    solicitud.Restingir = Restingir;
    solicitud.PregTodo = PregTodo;
    solicitud.FormatoFecha = FormatoFecha;
    aplicarFormatoFecha();

    CargarCampos();
    TArCamposList campos = gArCampos;
    TFiltrosAdicionales filtros = FFiltros;
    const TQbeRespuesta respuesta = FDialogo->FboGn_LlamarQBE(solicitud, campos, filtros);
    if (!respuesta.Aceptado)
        return;

    // Only the typed values come back: references stay the dataset's own.
    for (std::size_t k = 0; k < gArCampos.size() && k < campos.size(); ++k)
        gArCampos[k].lStValoCampo = campos[k].lStValoCampo;
    FFiltros = filtros;
    FFiltros.FStValorIndicador = plat::Utf8Left(FFiltros.FStValorIndicador, kLargoCorto);

    if (FFiltros.FBoFiltroAdicionalContr || FFiltros.FBoFiltroAdicionalEmple || FFiltros.HayIndicador())
        KqueryJoin(respuesta.Fragmento);
    else
        Kquery(respuesta.Fragmento);
}

void TVSDBQbe::Kquery(std::string_view pStConsulta)
{
    capturar();
    if (!esCliente()) {
        soloReabrir();
        return;
    }
    plat::TClientDataSet& ds = dataSet();
    if (tieneEmpresa())
        codigoEmpresa();  // a code that is no number stops here, before the dataset is touched
    ds.Close();
    ds.SetCommandText("");
    ds.SetCommandText(FSQLOrig);
    if (Refrescar)
        AnalizarSQL(ds.CommandText());
    if (tieneEmpresa())
        ds.SetCommandText(plat::Trim(ds.CommandText()) + plat::AnsiUpperCase(clausulaEmpresa()));
    if (OnSetupParametros)
        OnSetupParametros();
    ds.SetCommandText(plat::Trim(ds.CommandText()) + std::string(pStConsulta));
    abrir();
}

void TVSDBQbe::KqueryJoin(std::string_view pStConsulta)
{
    capturar();
    if (!esCliente()) {
        soloReabrir();
        return;
    }
    plat::TClientDataSet& ds = dataSet();
    if (Refrescar)  // the base statement: the dataset's own text is about to be emptied
        AnalizarSQL(FSQLOrig);

    const bool empresa = tieneEmpresa();
    const std::string codigo = empresa ? codigoEmpresa() : std::string();
    std::string p = plat::Trim(ParteFrom(FSQLOrig));
    const std::string tabla = primeraTabla(p);
    const std::string a = plat::Trim(FStTabEmpr).empty() ? tabla : FStTabEmpr;
    const bool nroCont = ContieneNroCont(gArCampos);

    std::string j = joinContrato(p, a, empresa, nroCont);
    j += joinEmpleado(p, a, empresa, !j.empty());

    const std::string y = Tag != 0 ? " AND " : " WHERE ";
    std::string c;
    if (empresa)
        c = plat::AnsiUpperCase(Tag != 0 ? y + a + ".COD_EMPR = " + codigo : y + a + ".COD_EMPR =" + codigo);
    else if (!j.empty())
        c = y;

    ds.Close();
    ds.SetCommandText("");
    const std::string q = (nroCont ? "SELECT " + a + ".*" : "SELECT DISTINCT " + a + ".COD_EMPL") + " " + p + " " +
                          c + " " + j;
    ds.SetCommandText(q);
    if (OnSetupParametros)
        OnSetupParametros();

    std::string texto;
    if (nroCont) {
        texto = q + " " + unirFragmento(pStConsulta, !c.empty() || Tag != 0);
    } else {
        // The outer statement opens its own WHERE whatever the base statement had.
        const std::string exterior =
            empresa ? plat::AnsiUpperCase(" WHERE " + a + ".COD_EMPR =" + codigo) + " " + " AND " : " WHERE  ";
        texto = "SELECT " + a + ".* " + " " + "FROM " + tabla + " " + a + " " + exterior + a + ".COD_EMPL IN " +
                "( " + q + ")" + " " + unirFragmento(pStConsulta, true);
    }
    ds.SetCommandText("");
    ds.SetCommandText(texto);
    abrir();
}

// Step 4 of the join: the contract table, its values and the status letters.
std::string TVSDBQbe::joinContrato(std::string& p, const std::string& a, bool empresa, bool nroCont) const
{
    if (!(FFiltros.FBoFiltroAdicionalContr && FFiltros.HayValorContrato()) && !FFiltros.HayIndicador())
        return {};
    agregarTabla(p, "NM_CONTR");
    std::string j = empresa ? " AND " : "";
    j += " " + a + ".COD_EMPR = NM_CONTR.COD_EMPR AND";
    if (nroCont)
        j += " " + a + ".COD_EMPL = NM_CONTR.COD_EMPL AND" + " " + a + ".NRO_CONT = NM_CONTR.NRO_CONT";
    else
        j += " " + a + ".COD_EMPL = NM_CONTR.COD_EMPL";
    if (FFiltros.FBoFiltroAdicionalContr)  // values left over while switched off do not filter
        for (std::size_t k = 0; k < kFiltrosContrato; ++k)
            AgregarCondicion("NM_CONTR", j, FiltrosAdicionales()[k].Columna, FFiltros.Valores[k]);
    if (FFiltros.HayIndicador())
        j += " AND NM_CONTR.IND_ACTI in (" + ListaIndicadores(FFiltros.FStValorIndicador) + ")";
    return j;
}

// Step 5 of the join: the employee table and its values.
std::string TVSDBQbe::joinEmpleado(std::string& p, const std::string& a, bool empresa, bool trasContrato) const
{
    if (!FFiltros.FBoFiltroAdicionalEmple || !FFiltros.HayValorEmpleado())
        return {};
    agregarTabla(p, "BI_EMPLE");
    std::string j = empresa || trasContrato ? " AND " : "";  // two joins need their AND even without a company
    if (empresa && dataSet().FindField("COD_EMPR"))
        j += " " + a + ".COD_EMPR = BI_EMPLE.COD_EMPR AND";
    j += " " + a + ".COD_EMPL = BI_EMPLE.COD_EMPL";
    for (std::size_t k = kFiltrosContrato; k < kFiltrosAdicionales; ++k)
        AgregarCondicion("BI_EMPLE", j, FiltrosAdicionales()[k].Columna, FFiltros.Valores[k]);
    return j;
}

// --- Private steps --------------------------------------------------------

void TVSDBQbe::AnalizarSQL(std::string_view sql)
{
    const TAnalisisSQL a = ::AnalizarSQL(sql);
    FStTabEmpr = a.StTabEmpr;
    FBoBiEmple = a.BoBiEmple;
    FBoNmContr = a.BoNmContr;
    FExJoin = FExJoin || a.ExJoin;
    FExAlias = FExAlias || a.ExAlias;
    if (FExJoin)
        FCampos = a.Campos;
}

void TVSDBQbe::CargarCampos()
{
    const plat::TClientDataSet& ds = dataSet();
    const plat::TField* casCont = ds.FindField("CAS_CONT");
    if (casCont && casCont->Visible)
        std::erase_if(FCamposExcluir,
                      [](const std::string& s) { return plat::AnsiSameText(plat::Trim(s), "CAS_CONT"); });
    else if (!contieneTexto(FCamposExcluir, "CAS_CONT"))
        FCamposExcluir.push_back("CAS_CONT");

    std::map<std::string, std::string> anteriores;  // the TValorCampo dictionary
    for (const TArCampos& c : gArCampos)
        if (!plat::Trim(c.lStValoCampo).empty())
            anteriores[claveValor(c.lStNombCampo)] = plat::Trim(c.lStValoCampo);
    gArCampos.clear();

    for (int i = 0; i < ds.FieldCount(); ++i) {
        const plat::TField& field = ds.Fields(i);
        if (excluido(field))
            continue;
        TArCampos c;
        if (FExJoin)
            c.lStNombCampo = referenciaJoin(field.FieldName(), field.DataIndex());
        else if (FExAlias)
            c.lStNombCampo = FStTabEmpr + "." + field.FieldName();
        else
            c.lStNombCampo = field.FieldName();
        c.lStTipoCampo = TipoCampo(field.DataType());
        const auto found = anteriores.find(plat::AnsiUpperCase(field.FieldName()));
        if (found != anteriores.end())
            c.lStValoCampo = found->second;
        c.lStDescCampo = field.DisplayLabel();
        gArCampos.push_back(std::move(c));
    }
}

void TVSDBQbe::MostrarError(const std::string& mensaje) const
{
    throw plat::Exception(mensaje);
}

// --- Details --------------------------------------------------------------

plat::TClientDataSet& TVSDBQbe::dataSet() const
{
    if (!FDataSet)
        throw plat::Exception("El botón de consulta no tiene conjunto de datos asignado");
    return *FDataSet;
}

std::string TVSDBQbe::commandText() const
{
    return esCliente() ? dataSet().CommandText() : std::string();
}

// The base statement is captured once; a query asked for before any click
// or Inicializar captures it too instead of emptying the statement.
void TVSDBQbe::capturar()
{
    if (FInicializo)
        return;
    if (!Refrescar)
        AnalizarSQL(commandText());
    FSQLOrig = commandText();
    FInicializo = true;
}

void TVSDBQbe::aplicarFormatoFecha() const
{
    plat::FormatSettings fs = plat::CurrentFormatSettings();
    if (plat::Trim(FormatoFecha).empty() || fs.shortDateFormat == FormatoFecha)
        return;
    fs.shortDateFormat = FormatoFecha;
    plat::SetDefaultFormatSettings(fs);
}

bool TVSDBQbe::tieneEmpresa() const
{
    const std::string codigo = plat::Trim(FCodEmpr);
    return !codigo.empty() && codigo != "0";
}

// The hosting form writes the company code; it reaches the statement only
// as a whole number.
std::string TVSDBQbe::codigoEmpresa() const
{
    const std::string codigo = plat::Trim(FCodEmpr);
    if (codigo.find_first_not_of("0123456789") != std::string::npos)
        throw plat::EConvertError("Código de empresa no válido: «" + codigo + "»");
    return codigo;
}

std::string TVSDBQbe::clausulaEmpresa() const
{
    const std::string y = Tag != 0 ? " AND " : " WHERE ";
    const std::string tabla = FExJoin || FExAlias ? FStTabEmpr + "." : std::string();
    return y + tabla + "COD_EMPR = " + codigoEmpresa();
}

// The select-list item of the field: by position while every item names one
// field; with an asterisk item ("B.*") the positions no longer match, so the
// field is found by name, else under the asterisk's table, else under the
// main table.
std::string TVSDBQbe::referenciaJoin(const std::string& nombre, int j) const
{
    const bool asterisco =
        std::any_of(FCampos.begin(), FCampos.end(), [](const std::string& s) { return s.ends_with("*"); });
    if (!asterisco && j >= 0 && static_cast<std::size_t>(j) < FCampos.size())
        return FCampos[static_cast<std::size_t>(j)];
    for (const std::string& item : FCampos)
        if (plat::AnsiSameText(ultimaParte(item), nombre))
            return item;
    for (const std::string& item : FCampos)
        if (item.size() > 2 && item.ends_with(".*"))
            return item.substr(0, item.size() - 1) + nombre;
    return FStTabEmpr.empty() ? nombre : FStTabEmpr + "." + nombre;
}

bool TVSDBQbe::excluido(const plat::TField& field) const
{
    const std::string upper = plat::AnsiUpperCase(field.FieldName());
    return (upper == "COD_EMPR" && !Refrescar) || field.IsCalculated() || field.DataType() == plat::ftBlob ||
           !field.Visible || upper == "ADJ_GUID" || contieneTexto(FCamposExcluir, field.FieldName()) ||
           (!FAuditor && esAuditoria(upper));
}

void TVSDBQbe::soloReabrir()
{
    dataSet().Close();
    if (OnSetupParametros)
        OnSetupParametros();
    abrir();
}

void TVSDBQbe::abrir()
{
    plat::TClientDataSet& ds = dataSet();
    try {
        ds.Open();
    } catch (const plat::EDatabaseError& e) {
        FMensajeError = std::string(e.what()) + "\r" + "Criterio de Busqueda :" + "\r" + commandText();
        MostrarError(FMensajeError);
    }
}
