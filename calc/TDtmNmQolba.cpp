#include "calc/TDtmNmQolba.h"

#include "calc/IReporteFRX.h"

#include "calc/AgregarNivEndeud.h"
#include "calc/NmQolbaLayouts.h"
#include "data/PopulationStatement.h"
#include "data/SDCOMConnection.h"
#include "lib/TDtmGnLibre.h"
#include "platform/DataPacket.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/FormatSettings.h"
#include "platform/NumberFormat.h"
#include "platform/StrUtils.h"

#include <array>
#include <cmath>
#include <exception>
#include <memory>
#include <string_view>
#include <utility>

using plat::Variant;

namespace {

// The form's own statement, kept for every engine but the two below.
constexpr std::string_view kDetProto =
    "SELECT A.COD_EMPR, A.COD_PROT, A.COD_CONC, A.INC_VARI, A.PRI_PROT, A.TIP_PROM,\n"
    "       A.UNI_VARI, A.RAN_VARI, A.POR_PROM, B.AFE_ENDE, B.TIP_CONC, B.NOM_CONC\n"
    "FROM NM_PROTO A, NM_CONCE B\n"
    "WHERE A.COD_EMPR = :COD_EMPR AND A.COD_PROT = :COD_PROT\n"
    "  AND A.COD_EMPR = B.COD_EMPR AND A.COD_CONC = B.COD_CONC\n"
    "ORDER BY B.TIP_CONC DESC, A.COD_CONC\n";

constexpr std::array<std::string_view, 10> kDetProtoOra = {
    " SELECT A.COD_EMPR ,A.COD_PROT ,A.COD_CONC ,A.INC_VARI ,A.PRI_PROT ,A.TIP_PROM, ",
    "        A.UNI_VARI ,A.RAN_VARI ,A.POR_PROM ,B.AFE_ENDE, B.TIP_CONC, B.NOM_CONC, T.* ",
    " FROM NM_PROTO A, NM_CONCE B, NM_TPROT T ",
    " WHERE A.COD_EMPR = :COD_EMPR ",
    "   AND A.COD_EMPR = B.COD_EMPR ",
    "   AND A.COD_CONC = B.COD_CONC ",
    "   AND A.COD_EMPR = T.COD_EMPR ",
    "   AND A.COD_PROT = T.COD_PROT ",
    "   AND A.COD_PROT = :COD_PROT ",
    "   ORDER BY B.TIP_CONC DESC, A.COD_CONC ",
};

constexpr std::string_view kDigif =
    "SELECT VAL_VARI, TIP_DATO FROM GN_DIGIF WHERE (COD_VARI = :PCODVARI) AND (PAI_VARI = :PCODPAIS OR PAI_VARI = 0) "
    "AND (EXISTS (SELECT DISTINCT 1 FROM GN_EMPRE WHERE COD_EMPR = :PCODEMPR AND EMP_VARI = COD_DIFL) OR (EMP_VARI = 0))";

constexpr const char* kMascaraAntiguedad = "##0.00;(##0.00)";
constexpr long double kDiasAno = 365.25L;

struct TRegimen {
    std::string_view Codigo;
    std::string_view Texto;
};
constexpr std::array<TRegimen, 6> kRegimenes = {{
    {"T", "Tradicional"},
    {"C", "Consignado"},
    {"A", "Tradicional Mensual"},
    {"N", "No Aplica"},
    {"O", "Consignación Mensual"},
    {"L", "Ley 33"},
}};

struct TConsulta {
    data::SClientDataSet& Qry;
    const char* Proveedor;
    std::string_view Sentencia;  // empty: the provider's own
    void (*Campos)(plat::TClientDataSet&);
    std::vector<std::pair<plat::TFieldType, const char*>> Parametros;
};

char PrimeraMayuscula(const std::string& texto)
{
    const std::string t = plat::UpperCase(plat::Trim(texto));
    return t.empty() ? 'N' : t[0];
}

// What one contract adds to the seniority: an active one up to the period's
// end, a finished one up to its leaving, otherwise up to its expiry.
long double DiasContrato(const plat::TClientDataSet& contrato, plat::TDateTime fin)
{
    const long double desde = contrato.FieldByName("FEC_INGR").AsDateTime();
    if (PrimeraMayuscula(contrato.FieldByName("IND_ACTI").AsString()) == 'A')
        return fin - desde;
    if (const plat::TField& retiro = contrato.FieldByName("FEC_DEJA"); !retiro.IsNull())
        return retiro.AsDateTime() - desde;
    if (const plat::TField& vence = contrato.FieldByName("FEC_VENC"); !vence.IsNull())
        return vence.AsDateTime() - desde;
    return 0;
}

// Empties, forgets the field definitions and creates anew from the persistent fields.
void Recrear(plat::TClientDataSet& ds)
{
    if (ds.Active()) {
        ds.EmptyDataSet();
        ds.Close();
    }
    ds.FieldDefs().Clear();
    ds.CreateDataSet();
}

}  // namespace

// ---- Creation -------------------------------------------------------------------

TDtmNmQolba::TDtmNmQolba(TDtmGnLibre& gnLibre) : FGnLibre(gnLibre)
{
    definirConsultas();
    crearResultados();
    enlazarEventos();
}

void TDtmNmQolba::definirConsultas()
{
    using namespace NmQolbaLayouts;
    using plat::ftFloat;
    using plat::ftSmallint;
    using plat::ftString;
    const std::string gprot =
        "SELECT B.VAL_ENDE, B.TIP_ENDE, B.POR_ENDE, B.COD_PARE FROM NM_GPROT A, NM_PARES B WHERE A.COD_EMPR = "
        "B.COD_EMPR AND A.COD_PARE = B.COD_PARE AND A.COD_EMPR = :CODEMPR AND A.COD_GPRO = :CODGPRO";
    const std::string poblacion = data::PopulationStatement::Text();
    const std::vector<TConsulta> consultas = {
        {QryNmContr, "DtsPNmContr", poblacion, DefinirQryNmContr, {}},
        {QryGnDivip, "DtsPGnDivip",
         "SELECT NOM_MPIO, COD_PAIS, COD_DPTO, COD_MPIO FROM GN_DIVIP WHERE COD_MPIO <> 0 AND IND_MPIO <> 0",
         DefinirQryGnDivip, {}},
        {QryNmEparc, "DtsPNmEparc", {}, DefinirQryNmEparc, {{ftSmallint, "P_COD_EMPR"}}},
        {QryGnEmpre, "DtsPGnEmpre", "select * from gn_empre where cod_empr =:PCODEMPR", DefinirQryGnEmpre,
         {{ftSmallint, "PCODEMPR"}}},
        {QryNmContrRpt, "DtsPNmContrRpt", {}, DefinirQryNmContrRpt, {{ftSmallint, "PCODEMPR"}, {ftFloat, "PCODEMPL"}}},
        {QryNmAntigu, "DtsPNmAntigu", {}, DefinirQryNmContrRpt, {{ftSmallint, "PCODEMPR"}}},
        {QryCountNmProto, "DtsPCountNmProto",
         "SELECT COUNT(*) AS CONTEO FROM NM_PROTO A WHERE A.COD_EMPR = :P_COD_EMPR AND A.COD_PROT IN (:P_COD_PROT, "
         ":P_COD_PROL)",
         DefinirQryCountNmProto,
         {{ftSmallint, "P_COD_EMPR"}, {ftSmallint, "P_COD_PROT"}, {ftSmallint, "P_COD_PROL"}}},
        {QryGnWebse, "DtsPTemporal", "SELECT WES_URLU FROM GN_WEBSE WHERE COD_EMPR = :COD_EMPR AND TIP_SERV = :TP_SERV",
         DefinirQryGnWebse, {{ftSmallint, "COD_EMPR"}, {ftString, "TP_SERV"}}},
        {qryDetProto, "DtsPDetProto", kDetProto, DefinirQryDetProto, {{ftSmallint, "COD_EMPR"}, {ftSmallint, "COD_PROT"}}},
        {QryGprot, "DtsPGprot", gprot, DefinirQryGprot, {{ftSmallint, "CODEMPR"}, {ftSmallint, "CODGPRO"}}},
        {QryGnDigif, "DtsPGnDigif", kDigif, DefinirQryGnDigif,
         {{ftString, "PCODVARI"}, {ftSmallint, "PCODPAIS"}, {ftSmallint, "PCODEMPR"}}},
        {QryNmParco, "DtsPNmParco", {}, DefinirQryNmParco, {{ftSmallint, "PCODCONC"}}},
    };
    for (const TConsulta& c : consultas) {
        c.Qry.SetProviderName(c.Proveedor);
        c.Qry.AutoApply = false;  // read only: nothing here is ever posted back
        if (!c.Sentencia.empty())
            c.Qry.SetCommandText(std::string(c.Sentencia));
        for (const auto& [tipo, nombre] : c.Parametros)
            c.Qry.Params().CreateParam(tipo, nombre);
        c.Campos(c.Qry);
    }
}

void TDtmNmQolba::crearResultados()
{
    NmQolbaLayouts::DefinirCdsQolbe(cdsQolbe);
    NmQolbaLayouts::DefinirCdsDetProto(cdsDetProto);
    NmQolbaLayouts::DefinirCdsQolbe1(cdsQolbe1);
    NmQolbaLayouts::DefinirCdsDetProto1(cdsDetProto1);
    NmQolbaLayouts::DefinirCdsCalBase(cdsCalBase);
    Recrear(cdsQolbe);
    Recrear(cdsDetProto);
    cdsQolbe1.CreateDataSet();
    cdsDetProto1.CreateDataSet();
    cdsCalBase.CreateDataSet();
}

void TDtmNmQolba::enlazarEventos()
{
    QryNmContr.OnCalcFields = [this](plat::TClientDataSet& ds) { calcularCampos(ds); };
    QryNmContr.AfterScroll = [this](plat::TClientDataSet&) { posicionarResultado(); };
    QryNmContr.AfterOpen = [this](plat::TClientDataSet& ds) {
        if (OnTituloEmpleados)
            OnTituloEmpleados(plat::Format("Empleados (%d)", {Variant(int32_t{ds.RecordCount()})}));
    };
    QryNmContr.BeforeOpen = [this](plat::TClientDataSet&) { FAntiguedadesDe.reset(); };
    QryNmContr.AfterClose = [this](plat::TClientDataSet&) {
        FAntiguedadesDe.reset();
        if (OnTituloEmpleados)
            OnTituloEmpleados("Empleados (0)");
    };
    QryNmContr.FieldByName("REG_CESA").OnGetText = [](plat::TField& f, std::string& texto, bool) {
        texto = TextoRegCesa(f.AsString());
    };
    cdsQolbe.AfterScroll = [this](plat::TClientDataSet&) { filtrarDetalle(); };
}

void TDtmNmQolba::SetConnection(data::SDCOMConnection& conexion)
{
    FConexion = &conexion;
    for (data::SClientDataSet* q : {&QryNmContr, &QryGnDivip, &QryNmEparc, &QryGnEmpre, &QryNmContrRpt, &QryNmAntigu,
                                    &QryCountNmProto, &QryGnWebse, &qryDetProto, &QryGprot, &QryGnDigif, &QryNmParco})
        q->RemoteServer = &conexion;
}

void TDtmNmQolba::PrepareForCompany(int16_t company, const std::string& user, const std::string& engine)
{
    gSmCodEmpr = company;
    gStCodUsua = user;
    gStMotor = engine;
    FGnLibre.ReConsultar(QryGnEmpre, {Variant(company)});
    FGnLibre.ReConsultar(QryNmEparc, {Variant(company)});
    FGnLibre.ReConsultar(QryGnDivip, {});
}

// ---- Prototype, flags and calculation base --------------------------------------

std::vector<std::string> TDtmNmQolba::SentenciaDetProtoOra()
{
    return {kDetProtoOra.begin(), kDetProtoOra.end()};
}

std::string TDtmNmQolba::SentenciaDetProtoMssql()
{
    std::string linea;
    for (std::string_view l : kDetProtoOra)
        linea += (linea.empty() ? "" : " ") + plat::Trim(l);
    return linea;
}

void TDtmNmQolba::AbrirDetProto()
{
    qryDetProto.Close();
    if (gStMotor == "ORA") {
        data::TStringList lineas(SentenciaDetProtoOra());
        qryDetProto.SetSQL(lineas);
    } else if (gStMotor == "MSSQL") {
        qryDetProto.SetCommandText(SentenciaDetProtoMssql());
    }
    const bool hayParametros = QryNmEparc.Active() && !QryNmEparc.IsEmpty();
    qryDetProto.Params().ParamByName("COD_EMPR").SetAsSmallInt(gSmCodEmpr);
    qryDetProto.Params().ParamByName("COD_PROT").SetAsSmallInt(
        static_cast<int16_t>(hayParametros ? QryNmEparc.FieldByName("COD_BASE").AsInteger() : 0));
    qryDetProto.Open();
    leerConceptos();
}

void TDtmNmQolba::leerConceptos()
{
    FConceptos.clear();
    for (qryDetProto.First(); !qryDetProto.Eof(); qryDetProto.Next())
        FConceptos.push_back({static_cast<int16_t>(qryDetProto.FieldByName("COD_CONC").AsInteger()),
                              qryDetProto.FieldByName("NOM_CONC").AsString(),
                              qryDetProto.FieldByName("TIP_CONC").AsString()});
}

Variant TDtmNmQolba::VerDigiFlags(int16_t pSmCodEmpr, const std::string& pStCodVari)
{
    try {
        // The country comes from the company dataset the form keeps; a module
        // used on its own reads it here.
        if (!QryGnEmpre.Active())
            FGnLibre.ReConsultar(QryGnEmpre, {Variant(pSmCodEmpr)});
        const int16_t pais =
            static_cast<int16_t>(QryGnEmpre.IsEmpty() ? 0 : QryGnEmpre.FieldByName("pai_empr").AsInteger());
        QryGnDigif.Close();
        QryGnDigif.Params().ParamByName("PCODVARI").SetAsString(pStCodVari);
        QryGnDigif.Params().ParamByName("PCODPAIS").SetAsSmallInt(pais);
        QryGnDigif.Params().ParamByName("PCODEMPR").SetAsSmallInt(pSmCodEmpr);
        QryGnDigif.Open();
        QryGnDigif.First();
        Variant valor(QryGnDigif.IsEmpty() ? std::string("0") : plat::Trim(QryGnDigif.FieldByName("VAL_VARI").AsString()));
        QryGnDigif.Close();
        return valor;
    } catch (const std::exception& e) {
        QryGnDigif.Close();
        throw plat::Exception("Error leyendo DIGIFLAG " + plat::QuotedStr(pStCodVari) + ": " + e.what());
    }
}

TBaseCalculo TDtmNmQolba::PedirBaseCalculo()
{
    if (FConexion == nullptr)
        throw plat::Exception("TDtmNmQolba: no hay conexión con el servidor de aplicaciones");
    const bool hayParametros = QryNmEparc.Active() && !QryNmEparc.IsEmpty();
    auto codigo = [&](const char* campo) {
        return Variant(static_cast<int16_t>(hayParametros ? QryNmEparc.FieldByName(campo).AsInteger() : 0));
    };
    const Variant parametros = plat::VarArrayOf({
        Variant(qryDetProto.CommandText()),
        Variant(gSmCodEmpr),
        codigo("COD_BASE"),
        codigo("COD_DELI"),
        Variant::FromDate(gDtFecInic),
        Variant::FromDate(gDtFecFina),
        Variant(QryNmContr.FieldByName("COD_EMPL").AsFloat()),
        Variant(QryNmContr.FieldByName("NRO_CONT").AsString()),
        Variant(gStTipoReporte),  // our server's extra: the kind of payroll
    });
    std::vector<Variant> args = {parametros, Variant(std::vector<Variant>{}), Variant("")};
    const int32_t numero = FConexion->AppServer().Call("ValidaIngLey", args).AsInteger();

    TBaseCalculo base;
    base.Resultado = numero;
    base.Mensaje = args[2].IsEmptyOrNull() ? std::string() : args[2].ToText();
    const bool hayPaquete = args[1].IsArray() && !args[1].Elements().empty();
    if (!hayPaquete && numero != 0)
        throw plat::Exception("ValidaIngLey: el servidor no devolvió la base de cálculo");
    // A failure may come without a packet: its message is what the contract shows.
    if (hayPaquete)
        plat::LoadDataPacket(cdsCalBase, args[1].Elements()[0].ToText());
    else
        cdsCalBase.EmptyDataSet();
    for (cdsCalBase.First(); !cdsCalBase.Eof(); cdsCalBase.Next())
        base.Filas.push_back({static_cast<int16_t>(cdsCalBase.FieldByName("COD_CONC").AsInteger()),
                              cdsCalBase.FieldByName("CAN_RETO").AsFloat(), cdsCalBase.FieldByName("VAL_RETO").AsFloat(),
                              cdsCalBase.FieldByName("BAS_RETO").AsFloat()});
    return base;
}

// ---- One contract -----------------------------------------------------------------

void TDtmNmQolba::CalcNivEndeud()
{
    TContratoNivEndeud contrato;
    contrato.CodEmpl = QryNmContr.FieldByName("COD_EMPL").AsFloat();
    contrato.NroCont = QryNmContr.FieldByName("NRO_CONT").AsString();
    contrato.RecNo = QryNmContr.RecNo();
    contrato.ApeEmpl = QryNmContr.FieldByName("APE_EMPL").AsString();
    contrato.NomEmpl = QryNmContr.FieldByName("NOM_EMPL").AsString();
    contrato.NomCarg = QryNmContr.FieldByName("NOM_CARG").AsString();
    contrato.NomCcos = QryNmContr.FieldByName("NOM_CCOS").AsString();
    if (!QryNmContr.FieldByName("FEC_INGR").IsNull())
        contrato.FecIngr = QryNmContr.FieldByName("FEC_INGR").AsDateTime();

    FGnLibre.ReConsultar(QryGprot, {Variant(gSmCodEmpr), QryNmContr.FieldByName("COD_GPRO").AsVariant()});

    FEntrada = TEntradaNivEndeud{};
    FEntrada.Contrato = std::move(contrato);
    if (!QryGprot.IsEmpty())
        FEntrada.Parametro = TParametroEndeud{QryGprot.FieldByName("VAL_ENDE").AsFloat(),
                                              QryGprot.FieldByName("TIP_ENDE").AsString(),
                                              QryGprot.FieldByName("POR_ENDE").AsFloat()};
    FEntrada.ValDdly =
        QryNmEparc.Active() && !QryNmEparc.IsEmpty() ? QryNmEparc.FieldByName("VAL_DDLY").AsString() : std::string();
    FEntrada.DoDigifPorEnde = gDoDigifPorEnde;
    FEntrada.DigifIlegible = FDigifIlegible;
    FEntrada.Conceptos = FConceptos;
    FEntrada.FecInic = gDtFecInic;
    FEntrada.FecFina = gDtFecFina;
    FEntrada.PedirBase = [this] { return PedirBaseCalculo(); };
    FEntrada.EsConceptoLey = [this](int16_t codConc) {
        FGnLibre.ReConsultar(QryNmParco, {Variant(codConc)});
        return !QryNmParco.IsEmpty();
    };

    try {
        ::CalcNivEndeud(FEntrada, FResultado, FInfoWindow);
    } catch (...) {
        // The detail rows made before the failure stay, as they would have been posted.
        AgregarDetalleProto(cdsDetProto, FResultado);
        throw;
    }
    AgregarDetalleProto(cdsDetProto, FResultado);
    gExEgrnley = FResultado.Cifras.ExEgrnley;
    gExMaxEnde = FResultado.Cifras.ValMaxi;
    gExValDesliText = FResultado.ExValDesliText;
    if (FResultado.ExValDesliTextResumen)
        gExValDesliTextResumen = *FResultado.ExValDesliTextResumen;
}

// ---- The whole population -----------------------------------------------------------

void TDtmNmQolba::GenerarDatosReporte()
{
    const std::unique_ptr<IProcessInfoWindow> window = MakeInfoWindow ? MakeInfoWindow() : nullptr;
    FInfoWindow = window.get();
    // The window goes with this call; CalcNivEndeud called alone reports nowhere.
    struct Release {
        IProcessInfoWindow*& window;
        ~Release() { window = nullptr; }
    } const release{FInfoWindow};
    if (FInfoWindow)
        FInfoWindow->Inicializar(QryNmContr.Active() ? QryNmContr.RecordCount() : 0, true);
    estado("Generando datos de reporte.");
    try {
        cdsDetProto.EmptyDataSet();
        cdsQolbe.EmptyDataSet();
        FGnLibre.ReConsultar(QryNmEparc, {Variant(gSmCodEmpr)});
        const TPorcentajeDigif digif = LeerPorcentajeDigif(VerDigiFlags(gSmCodEmpr, kBanderaPorEnde).ToText());
        gDoDigifPorEnde = digif.Valor;
        FDigifIlegible = digif.Ilegible;
        AbrirDetProto();

        QryNmContr.SetFiltered(false);
        QryNmContr.SetFilter("");
        QryNmContr.First();
        estado("Calculando Ingresos/Egresos...");
        while (!QryNmContr.Eof() && (!FInfoWindow || FInfoWindow->ContinuarProceso())) {
            if (FInfoWindow)
                FInfoWindow->NombreItemActual(QryNmContr.FieldByName("COD_EMPL").AsString(), QryNmContr.RecNo());
            try {
                CalcNivEndeud();
                agregarResultado();
            } catch (...) {
                QryNmContr.Next();
                if (FInfoWindow)
                    FInfoWindow->ItemActualTerminado();
                throw;
            }
            QryNmContr.Next();
            if (FInfoWindow)
                FInfoWindow->ItemActualTerminado();
        }
    } catch (const std::exception& error) {
        finishGeneration(error.what());
        throw;
    } catch (...) {
        finishGeneration("");
        throw;
    }
    finishGeneration("");
}

void TDtmNmQolba::finishGeneration(const std::string& error)
{
    estado("Generación de datos finalizada.");
    if (!FInfoWindow)
        return;
    if (!error.empty())
        FInfoWindow->UltimoError(error);
    FInfoWindow->Finalizar();
}

void TDtmNmQolba::agregarResultado() { AgregarResultadoQolbe(cdsQolbe, FEntrada, FResultado); }

void TDtmNmQolba::estado(const std::string& texto) const
{
    if (FInfoWindow)
        FInfoWindow->MensajeDelProceso(texto);
}

// ---- Population fields ----------------------------------------------------------------

void TDtmNmQolba::calcularCampos(plat::TClientDataSet& ds)
{
    ds.FieldByName("DtfNombres")
        .SetAsString(plat::Trim(ds.FieldByName("NOM_EMPL").AsString()) + " " +
                     plat::Trim(ds.FieldByName("APE_EMPL").AsString()));
    std::string municipio;
    if (QryGnDivip.Active()) {
        const Variant nombre = QryGnDivip.Lookup(
            "COD_PAIS;COD_DPTO;COD_MPIO",
            plat::VarArrayOf({ds.FieldByName("PAI_RESI").AsVariant(), ds.FieldByName("DTO_RESI").AsVariant(),
                              ds.FieldByName("MPI_RESI").AsVariant()}),
            "NOM_MPIO");
        if (!nombre.IsEmptyOrNull())
            municipio = nombre.ToText();
    }
    ds.FieldByName("DtfMpi_Resi").SetAsString(municipio);
    if (QryNmContrRpt.RemoteServer != nullptr && !ds.FieldByName("COD_EMPL").IsNull())
        ds.FieldByName("DtfAntigu").SetAsString(FormatearAntiguedad(AnosAntiguedad(ds.FieldByName("COD_EMPL").AsExtended())));
}

long double TDtmNmQolba::AnosAntiguedad(long double pExCodEmpl)
{
    const std::pair<int16_t, plat::TDateTime> de{gSmCodEmpr, gDtFecFina};
    if (FAntiguedadesDe != de && QryNmContr.Active() && QryNmContr.RecordCount() >= AntiguedadEnLote)
        cargarAntiguedades();
    if (FAntiguedadesDe == de) {
        const auto dias = FAntiguedades.find(static_cast<int64_t>(pExCodEmpl));
        return dias == FAntiguedades.end() ? 0 : dias->second;
    }
    FGnLibre.ReConsultar(QryNmContrRpt, {Variant(gSmCodEmpr), Variant(static_cast<double>(pExCodEmpl))});
    long double dias = 0;
    for (QryNmContrRpt.First(); !QryNmContrRpt.Eof(); QryNmContrRpt.Next())
        dias += DiasContrato(QryNmContrRpt, gDtFecFina);
    return dias;
}

// One statement for every contract of the company, in the per-employee
// statement's order, so each employee's days add up in the same order.
void TDtmNmQolba::cargarAntiguedades()
{
    FAntiguedades.clear();
    FGnLibre.ReConsultar(QryNmAntigu, {Variant(gSmCodEmpr)});
    const plat::TField& empleado = QryNmAntigu.FieldByName("COD_EMPL");
    for (QryNmAntigu.First(); !QryNmAntigu.Eof(); QryNmAntigu.Next())
        FAntiguedades[static_cast<int64_t>(empleado.AsExtended())] += DiasContrato(QryNmAntigu, gDtFecFina);
    QryNmAntigu.Close();
    FAntiguedadesDe = {gSmCodEmpr, gDtFecFina};
}

std::string TDtmNmQolba::FormatearAntiguedad(long double pExDias)
{
    return plat::FormatFloat(kMascaraAntiguedad, pExDias / kDiasAno);
}

std::string TDtmNmQolba::TextoRegCesa(const std::string& pStCodigo)
{
    for (const TRegimen& r : kRegimenes)
        if (r.Codigo == pStCodigo)
            return std::string(r.Texto);
    return {};
}

// ---- Coupling of population, result and detail ------------------------------------------

void TDtmNmQolba::posicionarResultado()
{
    if (!cdsQolbe.Active() || QryNmContr.IsEmpty())
        return;
    cdsQolbe.Locate("COD_EMPL;NRO_CONT", plat::VarArrayOf({QryNmContr.FieldByName("COD_EMPL").AsVariant(),
                                                           QryNmContr.FieldByName("NRO_CONT").AsVariant()}));
}

void TDtmNmQolba::filtrarDetalle()
{
    const plat::TField& empleado = cdsQolbe.FieldByName("COD_EMPL");
    const plat::TField& contrato = cdsQolbe.FieldByName("NRO_CONT");
    if (!plat::Trim(empleado.AsString()).empty() && !plat::Trim(contrato.AsString()).empty())
        cdsDetProto.SetFilter(plat::Format("((COD_EMPL = %s) AND (NRO_CONT = %s))",
                                           {Variant(empleado.AsString()), Variant(plat::QuotedStr(contrato.AsString()))}));
    if (!plat::Trim(cdsDetProto.Filter()).empty())
        cdsDetProto.SetFiltered(true);
}

// ---- Template variables --------------------------------------------------------------------

void TDtmNmQolba::frxRptDetalladoGetValue(const std::string& pStNombre, Variant& pVaValor) const
{
    getValue(false, pStNombre, pVaValor);
}

void TDtmNmQolba::frxRptResumidoGetValue(const std::string& pStNombre, Variant& pVaValor) const
{
    getValue(true, pStNombre, pVaValor);
}

void TDtmNmQolba::getValue(bool resumen, const std::string& pStNombre, Variant& pVaValor) const
{
    const std::vector<std::pair<std::string_view, std::function<Variant()>>> variables = {
        {"gStDateFormat", [] { return Variant(plat::CurrentFormatSettings().shortDateFormat); }},
        {"gSmCodEmpr", [this] { return Variant(gSmCodEmpr); }},
        {"gStCodUsua", [this] { return Variant(gStCodUsua); }},
        {"gStNomProg", [] { return Variant("VNmQolba"); }},
        {"gExValor", [this] { return Variant(gExValor); }},
        {"gExValorTxt", [this] { return Variant(gExValorTxt); }},
        {"gExValDesli", [this] { return Variant(gExValDesli); }},
        {"gExValDesliText", [this, resumen] { return Variant(resumen ? gExValDesliTextResumen : gExValDesliText); }},
        {"gExMaxEnde", [this] { return Variant(gExMaxEnde); }},
        {"gBlCheck", [this] { return Variant(gBlCheck); }},
        {"gDoDigifPorEnde", [this] { return Variant(gDoDigifPorEnde); }},
        {"gDtFecInic", [this] { return Variant::FromDate(gDtFecInic); }},
        {"gDtFecFina", [this] { return Variant::FromDate(gDtFecFina); }},
        {"gExEgrnley", [this] { return Variant(gExEgrnley); }},
    };
    if (!resumen && pStNombre == "gStDesley") {
        pVaValor = Variant(gStDesley);
        return;
    }
    for (const auto& [nombre, valor] : variables)
        if (nombre == pStNombre) {
            pVaValor = valor();
            return;
        }
}

void TDtmNmQolba::ReportFRX(const std::string& pStPlantilla, char16_t pChAccion, bool pBoDiseno)
{
    if (Reporte == nullptr)
        throw plat::Exception("No hay un motor de reportes para mostrar " + pStPlantilla);
    Reporte->Reportar(*this, pStPlantilla, pChAccion, pBoDiseno);
}
