/*
 * Presses a query button wired to a recording dataset and a scripted dialog, and compares the SQL
 * it leaves behind. A test puts fields and a statement in the dataset, sets the button's
 * properties, then calls Click, where the dialog's answers become a fragment, or passes a fragment
 * straight to Kquery or KqueryJoin. CommandText shows the statement that was written and abiertos
 * the statements that were opened, which separates a rejected query from one that ran. The button
 * captures the original statement at Inicializar, or on first use without it, and builds later
 * queries from that capture, so the statement has to be in the dataset before then.
 */
#include "qbe/TVSDBQbe.h"

#include "QbeFixtures.h"

#include "platform/Exception.h"
#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plat::ftBlob;
using plat::ftDate;
using plat::ftDateTime;
using plat::ftFloat;
using plat::ftInteger;
using plat::ftMemo;
using plat::ftString;

// A button on a dataset with the fields of the worked examples.
class Qbe : public testing::Test {
protected:
    // Googletest builds a new fixture for each test, so the button starts with default properties
    // and no remembered values.
    void SetUp() override
    {
        qbe.SetDataset(&ds);
        qbe.SetDialogo(&dialogo);
    }

    // The order of the list matters: criteria reach the dialog in field order, and in a join a
    // field is matched to its select column by position.
    void campos(std::initializer_list<std::pair<const char*, plat::TFieldType>> lista)
    {
        for (const auto& [name, type] : lista)
            ds.AddField(name, type, type == ftString ? 40 : 0);
    }

    // Gives three criteria from four fields, because COD_EMPR is not offered unless Refrescar is
    // on. NOM_EMPL is therefore recibidos[1], not recibidos[2].
    void empleados(const std::string& sql = "SELECT * FROM BI_EMPLE")
    {
        campos({{"COD_EMPR", ftInteger}, {"COD_EMPL", ftInteger}, {"NOM_EMPL", ftString}, {"FEC_NACI", ftDate}});
        ds.SetCommandText(sql);
    }

    // Reflects the latest press, since recibidos is replaced on each call of the dialog and does
    // not grow.
    std::vector<std::string> referencias() const
    {
        std::vector<std::string> out;
        for (const TArCampos& c : dialogo.recibidos)
            out.push_back(c.lStNombCampo);
        return out;
    }

    FormatoProceso formato;
    DataSetDePrueba ds;
    DialogoDePrueba dialogo;
    // Declared last so that it is destroyed first, while the dataset and dialog it was given
    // pointers to still exist.
    TVSDBQbe qbe;
};

// --- The worked statements -------------------------------------------------

TEST_F(Qbe, EjemploCompletoPorElBoton)
{
    empleados();
    dialogo.valores = {{"COD_EMPL", "> 100"}, {"NOM_EMPL", "JUAN%"}, {"FEC_NACI", "01/02/1980"}};
    dialogo.orden = {"NOM_EMPL - DESC"};
    qbe.FormatoFecha = "dd/mm/yyyy";
    qbe.Click();
    // 1 means that the fragment opens the WHERE itself, because neither a company nor Tag puts a
    // condition ahead of it. With 0 the fragment starts with "and".
    EXPECT_EQ(dialogo.solicitud.clauswhere, 1);
    EXPECT_EQ(dialogo.solicitud.StTabla, "BI_EMPLE");
    // A number keeps its typed operator, a text without operator becomes a case-insensitive like,
    // a date is quoted, and "NOM_EMPL - DESC" turns into the order by.
    EXPECT_EQ(ds.CommandText(),
              "SELECT * FROM BI_EMPLE where  (BI_EMPLE.COD_EMPL > 100) and (UPPER(BI_EMPLE.NOM_EMPL) like "
              "UPPER('JUAN%')) and (BI_EMPLE.FEC_NACI = '01/02/1980') order by BI_EMPLE.NOM_EMPL DESC");
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.abiertos, std::vector<std::string>{ds.CommandText()});
}

TEST_F(Qbe, EjemploDelJoinConFiltroDeContrato)
{
    empleados();
    qbe.FCodEmpr = "1";
    TFiltrosAdicionales f;
    // An additional filter with its switch on sends Click through KqueryJoin instead of Kquery.
    f.FBoFiltroAdicionalContr = true;
    f.Valor("COD_CCOS") = "100";
    dialogo.filtros = f;
    dialogo.valores = {{"NOM_EMPL", "JUAN%"}};
    qbe.Click();
    EXPECT_EQ(dialogo.solicitud.clauswhere, 0);
    // The contract condition sits in an inner list of employee numbers, so an employee with
    // several matching contracts still comes back as one row. The dialog's own condition stays
    // outside, on the outer statement.
    EXPECT_EQ(ds.CommandText(),
              "SELECT BI_EMPLE.*  FROM BI_EMPLE BI_EMPLE  WHERE BI_EMPLE.COD_EMPR =1  AND BI_EMPLE.COD_EMPL IN ( "
              "SELECT DISTINCT BI_EMPLE.COD_EMPL FROM BI_EMPLE, NM_CONTR  WHERE BI_EMPLE.COD_EMPR =1  AND  "
              "BI_EMPLE.COD_EMPR = NM_CONTR.COD_EMPR AND BI_EMPLE.COD_EMPL = NM_CONTR.COD_EMPL AND "
              "(NM_CONTR.COD_CCOS=100)) "
              " and (UPPER(BI_EMPLE.NOM_EMPL) like UPPER('JUAN%'))");
    // The filters accepted in the dialog remain in the button after the query.
    EXPECT_EQ(qbe.Filtros().Valor("COD_CCOS"), "100");
}

// --- Kquery ------------------------------------------------------------------

struct CasoKquery {
    // Becomes part of the test's name, so it must be unique and hold letters, digits or
    // underscores.
    const char* nombre;
    const char* sql;
    // 1 goes with statements that already have a WHERE, where the company is added with AND. With
    // 0 the company condition opens the WHERE.
    int tag;
    // Text that must read as a number once trimmed. Empty or "0" adds no company condition.
    const char* empresa;
    // Appended unchanged, spaces included, so it has to bring its own "and" or "where".
    const char* fragmento;
    const char* esperado;
};

// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// CasoKquery. Without it a failure would print the raw bytes of the row.
void PrintTo(const CasoKquery& c, std::ostream* os)
{
    *os << c.nombre;
}

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second testing::Test
// base beside the one from Qbe.
class Kquery : public Qbe, public testing::WithParamInterface<CasoKquery> {};

TEST_P(Kquery, Sentencia)
{
    const CasoKquery& c = GetParam();
    empleados(c.sql);
    qbe.Tag = c.tag;
    qbe.FCodEmpr = c.empresa;
    // Captures the statement that empleados put in the dataset, so it has to come after that call
    // and before Kquery.
    qbe.Inicializar(false);
    qbe.Kquery(c.fragmento);
    EXPECT_EQ(ds.CommandText(), c.esperado);
    EXPECT_TRUE(ds.Active());
}

// The rows vary how COD_EMPR is qualified: bare for one table without alias, with the alias in
// upper case when there is one (c gives C.COD_EMPR), and with the first table's alias in a join.
// Spaces around the statement are trimmed, and " 7 " is written as 7.
INSTANTIATE_TEST_SUITE_P(
    TVSDBQbe, Kquery,
    testing::Values(
        CasoKquery{"FormaBaseSinWhere", "SELECT * FROM BI_EMPLE", 0, "3", " AND 1=0 ",
                   "SELECT * FROM BI_EMPLE WHERE COD_EMPR = 3 AND 1=0 "},
        CasoKquery{"FormaDeEndeudamientoConTag", "SELECT B.COD_EMPL FROM NM_CONTR B WHERE B.IND_ACTI = 'A'", 1, "1",
                   "  AND 1 = 0", "SELECT B.COD_EMPL FROM NM_CONTR B WHERE B.IND_ACTI = 'A' AND B.COD_EMPR = 1  AND 1 = 0"},
        CasoKquery{"AliasEnMinusculasSeEscribeEnMayusculas", "SELECT * FROM NM_CONTR c ", 0, " 7 ", "",
                   "SELECT * FROM NM_CONTR c WHERE C.COD_EMPR = 7"},
        CasoKquery{"JoinConTag", "SELECT B.COD_EMPL, C.NRO_CONT FROM BI_EMPLE B, NM_CONTR C WHERE B.X = C.X", 1, "2",
                   " and (B.COD_EMPL=5)",
                   "SELECT B.COD_EMPL, C.NRO_CONT FROM BI_EMPLE B, NM_CONTR C WHERE B.X = C.X AND B.COD_EMPR = 2 and "
                   "(B.COD_EMPL=5)"},
        CasoKquery{"EmpresaCeroEsSinEmpresa", "SELECT * FROM BI_EMPLE", 0, "0", " where  (COD_EMPL=5)",
                   "SELECT * FROM BI_EMPLE where  (COD_EMPL=5)"},
        CasoKquery{"SinEmpresaNiFragmento", "  SELECT * FROM BI_EMPLE  ", 0, "", "", "SELECT * FROM BI_EMPLE"}),
    [](const auto& fila) { return std::string(fila.param.nombre); });

TEST_F(Qbe, LosFragmentosNoSeAcumulan)
{
    empleados();
    qbe.FCodEmpr = "1";
    qbe.Inicializar(false);
    qbe.Kquery(" AND 1=0 ");
    // Starts again from the captured statement, so " AND 1=0 " from the first call is gone and
    // SQLOrig stays as it was.
    qbe.Kquery(" and (COD_EMPL=5)");
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM BI_EMPLE WHERE COD_EMPR = 1 and (COD_EMPL=5)");
    EXPECT_EQ(qbe.SQLOrig(), "SELECT * FROM BI_EMPLE");
}

TEST_F(Qbe, KqueryAntesDeInicializarCapturaLaSentencia)
{
    empleados();
    qbe.FCodEmpr = "1";
    // Without an earlier Inicializar the first query makes the capture itself, and Inicializo
    // reports it afterwards.
    qbe.Kquery(" AND 1=0 ");
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM BI_EMPLE WHERE COD_EMPR = 1 AND 1=0 ");
    EXPECT_TRUE(qbe.Inicializo());
}

TEST_F(Qbe, EmpresaQueNoEsNumeroNoLlegaALaSentencia)
{
    empleados();
    qbe.FCodEmpr = "1 OR 1=1";
    qbe.Inicializar(false);
    // The company is converted to a number before anything is written, so the error leaves the
    // dataset with its old statement and still closed.
    EXPECT_THROW(qbe.Kquery(""), plat::EConvertError);
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM BI_EMPLE");
    EXPECT_TRUE(ds.abiertos.empty());
}

TEST_F(Qbe, SetupParametrosVeLaSentenciaAntesDeAbrir)
{
    empleados();
    qbe.FCodEmpr = "1";
    std::vector<std::string> vistos;
    // The hook runs between writing the statement and opening the dataset, which is the moment
    // when parameters can be filled in.
    qbe.OnSetupParametros = [&] {
        EXPECT_FALSE(ds.Active());
        vistos.push_back(ds.CommandText());
    };
    qbe.Inicializar(false);
    qbe.Kquery(" AND 1=0 ");
    // At that point the statement has the company condition but not yet the fragment " AND 1=0 ".
    EXPECT_EQ(vistos, std::vector<std::string>{"SELECT * FROM BI_EMPLE WHERE COD_EMPR = 1"});
}

TEST_F(Qbe, RefrescarAnalizaAntesDeCadaConsulta)
{
    empleados("SELECT * FROM BI_EMPLE");
    // Moves the analysis of the statement from Inicializar to Kquery, so values derived from it
    // stay empty in between.
    qbe.Refrescar = true;
    qbe.FCodEmpr = "1";
    qbe.Inicializar(false);
    EXPECT_EQ(qbe.GStTabEmpr(), "");  // not analysed until the query
    qbe.Kquery("");
    EXPECT_EQ(qbe.GStTabEmpr(), "BI_EMPLE");
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM BI_EMPLE WHERE COD_EMPR = 1");
}

TEST_F(Qbe, ErrorDeBaseDeDatosLlevaLaSentenciaCompleta)
{
    empleados();
    qbe.FCodEmpr = "1";
    ds.error = "no existe la tabla BI_EMPLE";
    qbe.Inicializar(false);
    // Caught by hand because both the type and the text matter: Kquery replaces the database error
    // with another exception that carries the statement.
    try {
        qbe.Kquery(" AND 1=0 ");
        FAIL() << "se esperaba un error";
    } catch (const plat::EDatabaseError&) {
        FAIL() << "el error de base de datos debe convertirse";
    } catch (const plat::Exception& e) {
        // Database message, caption and statement are separated by carriage returns without line
        // feeds, and MensajeError keeps the same text.
        const std::string esperado =
            "no existe la tabla BI_EMPLE\rCriterio de Busqueda :\rSELECT * FROM BI_EMPLE WHERE COD_EMPR = 1 AND 1=0 ";
        EXPECT_EQ(e.what(), esperado);
        EXPECT_EQ(qbe.MensajeError(), esperado);
    }
    EXPECT_FALSE(ds.Active());
    // The failed statement is left in the dataset, not rolled back to the original.
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM BI_EMPLE WHERE COD_EMPR = 1 AND 1=0 ");
}

TEST_F(Qbe, OtroDataSetSoloSeCierraYAbre)
{
    empleados();
    // Makes the dataset active without an entry in abiertos, so there is something to close and
    // the single entry expected below comes from Kquery.
    ds.CreateDataSet();
    // With this type the button leaves CommandText alone: company and fragment are ignored, and
    // both Kquery and KqueryJoin just close the dataset and open it again.
    qbe.SetDataset(&ds, TTipoDataSet::Otro);
    qbe.FCodEmpr = "1";
    int cierres = 0;
    ds.AfterClose = [&](plat::TClientDataSet&) { ++cierres; };
    qbe.Kquery(" AND 1=0 ");
    EXPECT_EQ(cierres, 1);
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM BI_EMPLE");
    EXPECT_EQ(ds.abiertos, std::vector<std::string>{"SELECT * FROM BI_EMPLE"});
    qbe.KqueryJoin("");
    EXPECT_EQ(ds.abiertos.size(), 2u);
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM BI_EMPLE");
}

// --- Click -------------------------------------------------------------------

TEST_F(Qbe, CancelarNoTocaNada)
{
    empleados();
    dialogo.aceptar = false;
    dialogo.valores = {{"NOM_EMPL", "ANA%"}};
    qbe.Click();
    EXPECT_EQ(dialogo.llamadas, 1);
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM BI_EMPLE");
    EXPECT_TRUE(ds.abiertos.empty());
    // What the button remembers becomes visible in the criteria it hands to the dialog on the next
    // press, hence the second click.
    qbe.Click();
    EXPECT_EQ(dialogo.recibidos[1].lStValoCampo, "");  // the cancelled value was not kept
}

TEST_F(Qbe, OnClickPuedePrepararElBoton)
{
    empleados();
    // OnClick runs before Click looks for a dataset, so the handler can still supply one. Its Tag
    // of 1 also counts, as the clauswhere of 0 shows.
    qbe.SetDataset(nullptr);
    qbe.OnClick = [this](TVSDBQbe& b) {
        b.SetDataset(&ds);
        b.Tag = 1;
    };
    qbe.Click();
    EXPECT_EQ(dialogo.solicitud.clauswhere, 0);
}

TEST_F(Qbe, SinDataSetNiDialogoHayError)
{
    // First the dataset is missing and then the dialog, so that each check is met on its own.
    qbe.SetDataset(nullptr);
    EXPECT_THROW(qbe.Click(), plat::Exception);
    empleados();
    qbe.SetDataset(&ds);
    qbe.SetDialogo(nullptr);
    EXPECT_THROW(qbe.Click(), plat::Exception);
}

TEST_F(Qbe, SolicitudLlevaLasPropiedades)
{
    empleados("SELECT * FROM NM_CONTR C, BI_EMPLE B WHERE C.COD_EMPL = B.COD_EMPL");
    qbe.PermiteFiltro = true;
    qbe.Restingir = true;
    qbe.PregTodo = true;
    qbe.Click();
    // These two flags tell the dialog which of the two tables the statement reads. StTabla is the
    // alias of the first table in FROM, or the table's name when it has no alias.
    EXPECT_TRUE(dialogo.solicitud.BoBiEmple);
    EXPECT_TRUE(dialogo.solicitud.BoNmContr);
    EXPECT_TRUE(dialogo.solicitud.PermiteFiltro);
    EXPECT_TRUE(dialogo.solicitud.Restingir);
    EXPECT_TRUE(dialogo.solicitud.PregTodo);
    EXPECT_EQ(dialogo.solicitud.StTabla, "C");
}

TEST_F(Qbe, FormatoFechaPasaAlProceso)
{
    empleados();
    qbe.FormatoFecha = "yyyy-mm-dd";
    // A date value equal to the format text is the placeholder, not something the user entered.
    dialogo.valores = {{"FEC_NACI", "yyyy-mm-dd"}};
    qbe.Click();
    // The format goes into the process-wide settings, so it affects date handling outside this
    // button too.
    EXPECT_EQ(plat::CurrentFormatSettings().shortDateFormat, "yyyy-mm-dd");
    EXPECT_EQ(dialogo.solicitud.FormatoFecha, "yyyy-mm-dd");
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM BI_EMPLE");  // the untouched placeholder adds nothing
}

TEST_F(Qbe, FormatoFechaEnBlancoNoCambiaElProceso)
{
    empleados();
    // A format of spaces counts as no format at all, and the process keeps the one it had.
    qbe.FormatoFecha = "  ";
    qbe.Click();
    EXPECT_EQ(plat::CurrentFormatSettings().shortDateFormat, "dd/mm/yyyy");
}

TEST_F(Qbe, ValorInseguroNoAbreElDataSet)
{
    empleados();
    dialogo.valores = {{"COD_EMPL", "1; TRUNCATE TABLE BI_EMPLE"}};
    // COD_EMPL is an integer field and the text after "1" does not belong to a number. The
    // conversion fails before the statement is written, so nothing is opened.
    EXPECT_THROW(qbe.Click(), plat::EConvertError);
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM BI_EMPLE");
    EXPECT_TRUE(ds.abiertos.empty());
}

TEST_F(Qbe, ValorConPalabraRechazadaSeRecuerdaPeroNoSeEscribe)
{
    empleados();
    qbe.FCodEmpr = "1";
    dialogo.valores = {{"NOM_EMPL", "x'; DELETE FROM BI_EMPLE; --"}};
    // On a text field a rejected word raises no error. The condition is left out and the query
    // runs with the company condition alone.
    qbe.Click();
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM BI_EMPLE WHERE COD_EMPR = 1");
    // Emptied so that the value seen on the second press can come from the button's memory and not
    // from this test's answers.
    dialogo.valores.clear();
    qbe.Click();
    EXPECT_EQ(dialogo.recibidos[1].lStValoCampo, "x'; DELETE FROM BI_EMPLE; --");
}

TEST_F(Qbe, ComillaDelUsuarioSeDobla)
{
    empleados();
    qbe.FCodEmpr = "1";
    dialogo.valores = {{"NOM_EMPL", "O'Brien"}};
    qbe.Click();
    // The quote is doubled inside the SQL literal, so O'Brien stays one string instead of ending
    // after the O.
    EXPECT_EQ(ds.CommandText(),
              "SELECT * FROM BI_EMPLE WHERE COD_EMPR = 1 and (UPPER(BI_EMPLE.NOM_EMPL) like UPPER('O''Brien'))");
}

// --- CargarCampos ------------------------------------------------------------

TEST_F(Qbe, CriteriosExclusionesYTipos)
{
    // Fifteen fields give six criteria. Left out are COD_EMPR, the blob, the hidden field,
    // ADJ_GUID, the three ACT_ fields, the excluded IND_SIND and the calculated field added below.
    campos({{"COD_EMPR", ftInteger}, {"COD_EMPL", ftInteger}, {"NOM_EMPL", ftString}, {"FEC_NACI", ftDate},
            {"OBS_EMPL", ftMemo}, {"FOT_EMPL", ftBlob}, {"VAL_SALA", ftFloat}, {"FEC_ACTU", ftDateTime},
            {"OCULTO", ftString}, {"ADJ_GUID", ftString}, {"ACT_USUA", ftString}, {"ACT_HORA", ftDateTime},
            {"ACT_ESTA", ftString}, {"IND_SIND", ftString}});
    ds.AddField("CALCULADO", ftInteger, 0, plat::fkCalculated);
    ds.FieldByName("OCULTO").Visible = false;
    ds.FieldByName("NOM_EMPL").SetDisplayLabel("Nombre");
    ds.SetCommandText("SELECT * FROM BI_EMPLE");
    // Given in lower case to show that exclusions match field names without regard to case.
    qbe.SetExcluirCampos({"ind_sind"});
    qbe.Click();
    // Integer and float share type I, date and date-time share D, and a memo is M. The description
    // is the field's display label, which is the field name unless one was set.
    const TArCamposList esperado{{"COD_EMPL", "COD_EMPL", "I", ""}, {"NOM_EMPL", "Nombre", "S", ""},
                                 {"FEC_NACI", "FEC_NACI", "D", ""}, {"OBS_EMPL", "OBS_EMPL", "M", ""},
                                 {"VAL_SALA", "VAL_SALA", "I", ""}, {"FEC_ACTU", "FEC_ACTU", "D", ""}};
    // Stops the test when the sizes differ, since the loop below indexes both lists.
    ASSERT_EQ(dialogo.recibidos.size(), esperado.size());
    for (std::size_t k = 0; k < esperado.size(); ++k) {
        SCOPED_TRACE(esperado[k].lStNombCampo);
        EXPECT_EQ(dialogo.recibidos[k].lStNombCampo, esperado[k].lStNombCampo);
        EXPECT_EQ(dialogo.recibidos[k].lStDescCampo, esperado[k].lStDescCampo);
        EXPECT_EQ(dialogo.recibidos[k].lStTipoCampo, esperado[k].lStTipoCampo);
    }
    EXPECT_EQ(qbe.gSiCantCampos(), esperado.size());
}

TEST_F(Qbe, AuditoriaYRefrescarOfrecenMasCampos)
{
    campos({{"COD_EMPR", ftInteger}, {"COD_EMPL", ftInteger}, {"ACT_USUA", ftString}});
    ds.SetCommandText("SELECT * FROM BI_EMPLE");
    // The argument true makes audit fields such as ACT_USUA available as criteria.
    qbe.Inicializar(true);
    qbe.Click();
    EXPECT_EQ(referencias(), (std::vector<std::string>{"COD_EMPL", "ACT_USUA"}));
    // Refrescar adds COD_EMPR, and ACT_USUA stays because the setting from Inicializar still
    // holds.
    qbe.Refrescar = true;
    qbe.Click();
    EXPECT_EQ(referencias(), (std::vector<std::string>{"COD_EMPR", "COD_EMPL", "ACT_USUA"}));
}

TEST_F(Qbe, CasContVisibleSaleDeLasExclusiones)
{
    campos({{"COD_EMPL", ftInteger}, {"CAS_CONT", ftString}});
    ds.SetCommandText("SELECT * FROM NM_CONTR");
    // For CAS_CONT the field's own visibility decides. Click takes it off the exclusion list while
    // it is visible and puts it on, in upper case, when it is hidden, whatever was set here.
    qbe.SetExcluirCampos({"cas_cont"});
    qbe.Click();
    EXPECT_EQ(referencias(), (std::vector<std::string>{"COD_EMPL", "CAS_CONT"}));
    EXPECT_TRUE(qbe.ExcluirCampos().empty());
    ds.FieldByName("CAS_CONT").Visible = false;
    qbe.Click();
    EXPECT_EQ(qbe.ExcluirCampos(), std::vector<std::string>{"CAS_CONT"});
}

TEST_F(Qbe, ValoresRecordadosPorNombreDeCampo)
{
    campos({{"COD_EMPL", ftInteger}, {"NOM_EMPL_LARGO", ftString}, {"APE_EMPL", ftString}});
    ds.SetCommandText("SELECT * FROM BI_EMPLE B");
    // Answers are keyed by the qualified reference. They are trimmed before being remembered, so "
    // 5 " comes back as "5" and a value of spaces as empty.
    dialogo.valores = {{"B.COD_EMPL", " 5 "}, {"B.NOM_EMPL_LARGO", "ANA%"}, {"B.APE_EMPL", "   "}};
    qbe.Click();
    dialogo.valores.clear();
    qbe.Click();
    ASSERT_EQ(dialogo.recibidos.size(), 3u);
    EXPECT_EQ(dialogo.recibidos[0].lStValoCampo, "5");
    EXPECT_EQ(dialogo.recibidos[1].lStValoCampo, "ANA%");
    EXPECT_EQ(dialogo.recibidos[2].lStValoCampo, "");
}

TEST_F(Qbe, ReferenciasDeUnaTablaConAlias)
{
    empleados("SELECT * FROM BI_EMPLE B WHERE B.COD_EMPR = 1");
    qbe.Click();
    // With an alias in the statement each reference is qualified by it, even though the table is
    // the only one.
    EXPECT_EQ(referencias(), (std::vector<std::string>{"B.COD_EMPL", "B.NOM_EMPL", "B.FEC_NACI"}));
}

TEST_F(Qbe, ReferenciasDeUnJoinPorPosicion)
{
    campos({{"COD_EMPL", ftInteger}, {"NOM_EMPL", ftString}, {"CARGO", ftString}});
    // Fields are paired with select columns by position. The third column is renamed with AS, so
    // its reference is the bare name CARGO, without a table in front.
    ds.SetCommandText("SELECT B.COD_EMPL, B.NOM_EMPL, C.NOM_CARG AS CARGO FROM BI_EMPLE B, NM_CARGO C");
    qbe.Click();
    EXPECT_EQ(referencias(), (std::vector<std::string>{"B.COD_EMPL", "B.NOM_EMPL", "CARGO"}));
}

TEST_F(Qbe, ReferenciasDeUnJoinConAsterisco)
{
    campos({{"COD_EMPL", ftInteger}, {"NOM_EMPL", ftString}, {"NOM_CARG", ftString}});
    // B.* stands for several fields, so counting columns no longer works. NOM_CARG is listed by
    // name and gets C, while the other fields fall to B.
    ds.SetCommandText("SELECT B.*, C.NOM_CARG FROM BI_EMPLE B, NM_CARGO C");
    qbe.Click();
    EXPECT_EQ(referencias(), (std::vector<std::string>{"B.COD_EMPL", "B.NOM_EMPL", "C.NOM_CARG"}));
}

TEST_F(Qbe, InicializarVuelveACapturar)
{
    empleados("SELECT * FROM BI_EMPLE B, NM_CONTR C");
    qbe.Inicializar(false);
    EXPECT_TRUE(qbe.ExJoin());
    ds.SetCommandText("SELECT * FROM BI_EMPLE");
    // Overwrites the statement just set in the dataset with the captured one. A new statement
    // takes effect after another call to Inicializar, as the next lines show.
    qbe.Kquery("");
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM BI_EMPLE B, NM_CONTR C");  // captured once
    ds.SetCommandText("SELECT * FROM BI_EMPLE");
    qbe.Inicializar(false);
    EXPECT_FALSE(qbe.ExJoin());
    EXPECT_FALSE(qbe.ExAlias());
    EXPECT_EQ(qbe.SQLOrig(), "SELECT * FROM BI_EMPLE");
}

// --- KqueryJoin --------------------------------------------------------------

TEST_F(Qbe, IndicadoresConNroContSinSentenciaExterior)
{
    campos({{"COD_EMPL", ftInteger}, {"NRO_CONT", ftInteger}});
    ds.SetCommandText("SELECT * FROM BI_EMPLE B");
    qbe.FCodEmpr = "1";
    TFiltrosAdicionales f;
    // The order of the letters does not matter: "JA" is written as ('A','J').
    f.FStValorIndicador = "JA";
    dialogo.filtros = f;
    dialogo.valores = {{"B.NRO_CONT", "> 0"}};
    qbe.Click();
    // The contract table is joined directly, with the contract number in the join, and no outer
    // statement is wrapped around it.
    EXPECT_EQ(ds.CommandText(),
              "SELECT B.* FROM BI_EMPLE B, NM_CONTR  WHERE B.COD_EMPR =1  AND  B.COD_EMPR = NM_CONTR.COD_EMPR AND "
              "B.COD_EMPL = NM_CONTR.COD_EMPL AND B.NRO_CONT = NM_CONTR.NRO_CONT AND NM_CONTR.IND_ACTI in ('A','J') "
              " and (B.NRO_CONT > 0)");
}

TEST_F(Qbe, FiltroDeEmpleadoSobreContratos)
{
    campos({{"COD_EMPR", ftInteger}, {"COD_EMPL", ftInteger}});
    ds.SetCommandText("SELECT * FROM NM_CONTR C");
    qbe.FCodEmpr = "2";
    qbe.Inicializar(false);
    // Filtros returns a reference, so filters can be switched on without going through the dialog.
    // This has to follow Inicializar here because KqueryJoin is called directly.
    qbe.Filtros().FBoFiltroAdicionalEmple = true;
    qbe.Filtros().Valor("NOM_EMPL") = "ANA%";
    qbe.KqueryJoin(" and (C.COD_EMPL=5)");
    // The mirror image of the contract filter: the statement reads contracts and the employee
    // table is added inside the inner list. A text filter is compared without regard to case.
    EXPECT_EQ(ds.CommandText(),
              "SELECT C.*  FROM NM_CONTR C  WHERE C.COD_EMPR =2  AND C.COD_EMPL IN ( SELECT DISTINCT C.COD_EMPL "
              "FROM NM_CONTR C, BI_EMPLE  WHERE C.COD_EMPR =2  AND  C.COD_EMPR = BI_EMPLE.COD_EMPR AND C.COD_EMPL = "
              "BI_EMPLE.COD_EMPL AND (UPPER (BI_EMPLE.NOM_EMPL) LIKE UPPER ('ANA%'))) "
              " and (C.COD_EMPL=5)");
}

TEST_F(Qbe, JoinSinEmpresaUneFiltrosYFragmentoConAnd)
{
    empleados();
    qbe.Inicializar(false);
    TFiltrosAdicionales& f = qbe.Filtros();
    f.FBoFiltroAdicionalContr = true;
    f.FBoFiltroAdicionalEmple = true;
    f.Valor("COD_CCOS") = "100";
    f.Valor("SEX_EMPL") = "F";
    // The fragment was made to open the WHERE, but the join has already opened one, so its leading
    // "where" is rewritten as "and".
    qbe.KqueryJoin(" where  (BI_EMPLE.COD_EMPL=5)");
    EXPECT_EQ(ds.CommandText(),
              "SELECT BI_EMPLE.*  FROM BI_EMPLE BI_EMPLE  WHERE  BI_EMPLE.COD_EMPL IN ( SELECT DISTINCT "
              "BI_EMPLE.COD_EMPL FROM BI_EMPLE, NM_CONTR  WHERE   BI_EMPLE.COD_EMPR = NM_CONTR.COD_EMPR AND "
              "BI_EMPLE.COD_EMPL = NM_CONTR.COD_EMPL AND (NM_CONTR.COD_CCOS=100) AND  BI_EMPLE.COD_EMPL = "
              "BI_EMPLE.COD_EMPL AND (UPPER (BI_EMPLE.SEX_EMPL) LIKE UPPER ('F'))) "
              " and  (BI_EMPLE.COD_EMPL=5)");
}

TEST_F(Qbe, JoinQueNecesitaTablaTrasUnWhereSeRechaza)
{
    empleados("SELECT * FROM BI_EMPLE B WHERE B.IND_ACTI = 'A'");
    // Says that the statement already has a WHERE. The status filter needs NM_CONTR in the FROM
    // list, which then can no longer be extended at the end, so KqueryJoin raises an error.
    qbe.Tag = 1;
    qbe.FCodEmpr = "1";
    qbe.Inicializar(false);
    qbe.Filtros().FStValorIndicador = "A";
    EXPECT_THROW(qbe.KqueryJoin(""), plat::Exception);
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM BI_EMPLE B WHERE B.IND_ACTI = 'A'");
    EXPECT_TRUE(ds.abiertos.empty());
}

TEST_F(Qbe, FiltroAdicionalInseguroNoTocaElDataSet)
{
    empleados();
    qbe.FCodEmpr = "1";
    qbe.Inicializar(false);
    qbe.Filtros().FBoFiltroAdicionalContr = true;
    qbe.Filtros().Valor("COD_CCOS") = "100) OR (1=1";
    // COD_CCOS takes a number, so the value fails to convert while the statement is being built
    // and the dataset keeps its old one.
    EXPECT_THROW(qbe.KqueryJoin(""), plat::EConvertError);
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM BI_EMPLE");
}

TEST_F(Qbe, SinFiltrosNiIndicadoresElBotonUsaKquery)
{
    empleados();
    qbe.FCodEmpr = "1";
    TFiltrosAdicionales f;
    f.FBoFiltroAdicionalContr = false;
    f.Valor("COD_CCOS") = "100";  // left over while switched off
    dialogo.filtros = f;
    qbe.Click();
    // The switch decides, not the leftover value. The bare COD_EMPR shows that Kquery wrote this,
    // as KqueryJoin would have qualified it.
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM BI_EMPLE WHERE COD_EMPR = 1");
}

}  // namespace
