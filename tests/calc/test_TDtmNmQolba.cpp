// The data module against a seeded application server: its own generation
// agrees with the server's report process, the concept-list statements by
// engine, and seniority.

#include "NmQolbaServerFixture.h"

#include "calc/TDtmNmQolba.h"
#include "data/ThreadSlice.h"
#include "lib/TDtmGnLibre.h"

#include "platform/DataPacket.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/StrUtils.h"

#include "server/db/Schema.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using plat::Variant;
using qolbatest::Motor;
using qolbatest::NmQolbaServerTest;

// The module and the server process are both given these dates; with different periods their rows
// could not be compared.
const plat::TDateTime kInicio = plat::EncodeDate(2026, 5, 1);
const plat::TDateTime kFin = plat::EncodeDate(2026, 6, 30);

// Connects a data module to the server started by the base fixture, and adds helpers to open a
// population, to call the server's own process over the same period, to compare the two results,
// and to create companies with differing parameters. The tests run once for each engine listed at
// the end.
class DtmNmQolba : public NmQolbaServerTest {
protected:
    void SetUp() override
    {
        NmQolbaServerTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that method alone. Without this
        // check the code below would use a connection that may not exist.
        if (IsSkipped() || HasFatalFailure())
            return;
        dm.SetConnection(*conexion);
        dm.gSmCodEmpr = 1;
        dm.gDtFecInic = kInicio;
        dm.gDtFecFina = kFin;
    }

    // The population of company 1 in key order, as the QBE would restrict it.
    void AbrirPoblacion() { AbrirPoblacion(dm, 1); }

    // Adds a condition and an ORDER BY to the module's own statement, so it must be called once
    // per module: a second call would put another condition after the ORDER BY. The sort makes the
    // generated rows follow the order in which FiltroHilo lists the contracts.
    void AbrirPoblacion(TDtmNmQolba& modulo, int16_t empresa)
    {
        modulo.QryNmContr.SetCommandText(modulo.QryNmContr.CommandText() + "  AND B.COD_EMPR = " +
                                         std::to_string(empresa) + "\nORDER BY A.COD_EMPL, B.NRO_CONT\n");
        modulo.QryNmContr.Open();
        lib.ReConsultar(modulo.QryGnDivip, {});
    }

    // Every active contract of the company as one worker thread's filter, in
    // the population's order: also those the population leaves out.
    std::string FiltroHilo(int16_t empresa)
    {
        auto st = db->Prepare("SELECT COD_EMPL, NRO_CONT FROM NM_CONTR WHERE COD_EMPR = ? AND IND_ACTI <> 'I' "
                              "ORDER BY COD_EMPL, NRO_CONT");
        st->Bind(1, Variant(empresa));
        std::vector<data::ContractKey> claves;
        // Execute tells whether there is a first row and Next whether there is another, so an
        // empty company gives an empty list of keys.
        for (bool fila = st->Execute(); fila; fila = st->Next())
            claves.push_back({st->GetInt64(0), st->GetText(1)});
        return data::ThreadSlice::Encode(claves);
    }

    // Generic "ExecUThProcFunc" for one slice (0 on success): [error, cdsQolbe packet, cdsDetProto packet, line].
    std::vector<Variant> ProcesoServidor(data::SDCOMConnection& con, const TDtmNmQolba& modulo,
                                         const std::string& filtro, const std::string& tipo)
    {
        const std::vector<Variant> dataIn = {Variant(int32_t{1}),   Variant(uint8_t{1}),    Variant(filtro),
                                             Variant::FromDate(kInicio), Variant::FromDate(kFin), Variant(false),
                                             Variant(tipo)};
        std::vector<Variant> args = {
            Variant(std::vector<Variant>{Variant("ExecUThProcFunc"), Variant(dataIn), Variant(int32_t{1}),
                                         Variant(int32_t{1}), Variant("GenerarDatos"),
                                         Variant(modulo.qryDetProto.CommandText()), Variant(filtro)}),
            Variant()};
        const int32_t resultado = con.AppServer().Call("Generic", args).AsInteger();
        // On failure the first element of the answer is the server's error text, and it is shown
        // with the assertion.
        EXPECT_EQ(resultado, 0) << (args[1].IsArray() && !args[1].Elements().empty() ? args[1].Elements()[0].ToText() : "");
        // Anything but an array becomes an empty list, which the caller's check for three elements
        // then reports.
        return args[1].IsArray() ? args[1].Elements() : std::vector<Variant>{};
    }

    // Every stored row and column of two packets, to the last digit.
    static void CompararPaquetes(const std::string& esperado, const std::string& obtenido, const char* nombre)
    {
        SCOPED_TRACE(nombre);
        plat::TClientDataSet a, b;
        plat::LoadDataPacket(a, esperado);
        plat::LoadDataPacket(b, obtenido);
        ASSERT_EQ(a.FieldCount(), b.FieldCount());
        ASSERT_EQ(a.StoredRowCount(), b.StoredRowCount());
        for (std::size_t fila = 0; fila < a.StoredRowCount(); ++fila)
            for (int campo = 0; campo < a.FieldCount(); ++campo) {
                ASSERT_EQ(a.Fields(campo).FieldName(), b.Fields(campo).FieldName());
                const Variant va = a.RowValue(fila, campo), vb = b.RowValue(fila, campo);
                // The types are compared apart from the values, since an integer 5 and a floating
                // 5 would pass the numeric check. Numbers must be exactly equal as doubles, with
                // no tolerance: both paths are expected to compute alike.
                EXPECT_EQ(va.Type(), vb.Type()) << "fila " << fila << " " << a.Fields(campo).FieldName();
                if (va.IsNumeric() && vb.IsNumeric())
                    EXPECT_EQ(va.AsDouble(), vb.AsDouble()) << "fila " << fila << " " << a.Fields(campo).FieldName();
                else
                    EXPECT_EQ(va.ToText(), vb.ToText()) << "fila " << fila << " " << a.Fields(campo).FieldName();
            }
    }

    // Company `hacia` as a copy of company `desde`'s data, that the user may
    // use (the login tables are not copied; those numbered by the database
    // hold none of a fresh seed).
    void CopiarEmpresa(int16_t desde, int16_t hacia)
    {
        for (const server::TableDef& t : server::SuiteTables()) {
            const bool numerada = std::any_of(t.columns.begin(), t.columns.end(),
                                              [](const server::ColumnDef& c) { return c.identity; });
            // Skips tables without a company column, those with a column numbered by the database,
            // and those the server does not count as readable.
            if (t.FindColumn("COD_EMPR") == nullptr || numerada || !server::IsReadableTable(t.name))
                continue;
            std::string columnas, valores;
            for (const server::ColumnDef& c : t.columns) {
                columnas += (columnas.empty() ? "" : ", ") + c.name;
                valores += (valores.empty() ? "" : ", ") + (c.name == "COD_EMPR" ? std::to_string(hacia) : c.name);
            }
            db->Execute("INSERT INTO " + t.name + " (" + columnas + ") SELECT " + valores + " FROM " + t.name +
                        " WHERE COD_EMPR = " + std::to_string(desde));
        }
        PermitirEmpresa(hacia);
    }

    // Gives the DEMO user one row for the company and one for this program in it. Company 2 needs
    // nothing more, because its data comes with the seed.
    void PermitirEmpresa(int16_t empresa)
    {
        db->Execute("INSERT INTO GN_USEMP (COD_USUA, COD_EMPR, TIP_USUA) VALUES ('DEMO', ?, 'D')", {Variant(empresa)});
        db->Execute("INSERT INTO GN_USPRO (COD_USUA, COD_EMPR, COD_PROG, IND_ACCE) VALUES ('DEMO', ?, 'NMQOLBA', 'S')",
                    {Variant(empresa)});
    }

    // The percentage flag of a flag group of the company's own.
    void BanderaPropia(int16_t empresa, const std::string& valor)
    {
        db->Execute("UPDATE GN_EMPRE SET COD_DIFL = ? WHERE COD_EMPR = ?", {Variant(empresa), Variant(empresa)});
        db->Execute("INSERT INTO GN_DIGIF (COD_VARI, PAI_VARI, EMP_VARI, NOM_VARI, VAL_VARI, TIP_DATO) "
                    "VALUES ('V0000116', 0, ?, 'Porcentaje de endeudamiento máximo', ?, 'N')",
                    {Variant(empresa), Variant(valor)});
    }

    // Must stay above dm, which is built from it: members are created in this order and destroyed
    // in the reverse one.
    TDtmGnLibre lib;
    TDtmNmQolba dm{lib};
};

// Both paths give the same rows, every column, for companies that differ in
// what a generation reads once: the percentage flag (absent, a number, one
// with a decimal point or comma, one that is no number), the payroll-report
// parameters and the groups' parameter rows. The server is sent every
// active contract, also those the population leaves out.
TEST_P(DtmNmQolba, GenerationAgreesWithTheServerReportProcess)
{
    // Counts the rows that meet a condition and leaves the dataset at its end.
    const auto filas = [](plat::TClientDataSet& ds, const std::function<bool(plat::TClientDataSet&)>& cumple) {
        int n = 0;
        for (ds.First(); !ds.Eof(); ds.Next())
            n += cumple(ds) ? 1 : 0;
        return n;
    };
    // POR_MAXI holds a fraction, so 0.645 stands for 64.5%. The small tolerance absorbs the
    // rounding of the division.
    const auto porMaxi = [](double valor) {
        return [valor](plat::TClientDataSet& ds) { return std::fabs(ds.FieldByName("POR_MAXI").AsFloat() - valor) < 1e-9; };
    };
    const auto avisaBandera = [](plat::TClientDataSet& ds) {
        return ds.FieldByName("OBS_ERVA").AsString().find("V0000116") != std::string::npos;
    };
    // A flag of 35.5 gives 0.355 for type A and the remainder, 1 - 0.355 = 0.645, for type P. The
    // same check serves the point and the comma, so both spellings must give the same number and
    // no warning.
    const auto conDecimales = [&](plat::TClientDataSet& ds, int) {
        EXPECT_GT(filas(ds, porMaxi(0.645)), 0) << "type P with 35.5";
        EXPECT_GT(filas(ds, porMaxi(0.355)), 0) << "type A with 35.5";
        EXPECT_EQ(filas(ds, avisaBandera), 0);
    };
    // Set by the second case and read by two later ones, which work on copies of company 2. The
    // cases must therefore run in the order listed.
    int filasEmpresa2 = 0;
    // A case prepares its company in the database, then has its results checked by revisar after
    // both generations have been found equal.
    struct Caso {
        const char* nombre;
        int16_t empresa;
        std::function<void()> preparar;
        std::function<void(plat::TClientDataSet& qolbe, int detalle)> revisar;
    };
    // These checks on single values guard against both paths agreeing on a wrong result. With the
    // flag at 35 a maximum of 1 - 0.35 = 0.65 must appear; with the word "treinta" that value must
    // be absent and 0.5 must take its place.
    const std::vector<Caso> casos = {
        {"sin bandera", 1, [] {}, [](plat::TClientDataSet&, int detalle) { EXPECT_GT(detalle, 0); }},
        {"con la bandera de 35", 2, [this] { PermitirEmpresa(2); },
         [&](plat::TClientDataSet& ds, int) {
             EXPECT_GT(filas(ds, porMaxi(0.65)), 0);
             filasEmpresa2 = ds.RecordCount();
         }},
        {"sin parámetros del reporte de nómina", 3,
         [this] {
             CopiarEmpresa(2, 3);
             db->Execute("DELETE FROM NM_EPARC WHERE COD_EMPR = 3");
         },
         [&](plat::TClientDataSet& ds, int detalle) {
             // No base prototype: no concepts, so no income for any contract that is measured.
             EXPECT_EQ(detalle, 0);
             EXPECT_GT(filas(ds, [](plat::TClientDataSet& d) {
                           return d.FieldByName("OBS_ERVA").AsString().find("No Hay Ingresos") != std::string::npos;
                       }),
                       0);
             EXPECT_EQ(ds.RecordCount(), filasEmpresa2);
         }},
        {"parámetros del reporte en blanco", 8,
         [this] {
             CopiarEmpresa(2, 8);
             db->Execute("UPDATE NM_EPARC SET COD_BASE = NULL, VAL_DDLY = NULL WHERE COD_EMPR = 8");
         },
         [&](plat::TClientDataSet&, int detalle) { EXPECT_EQ(detalle, 0); }},
        {"sin la fila de parámetro de un grupo", 4,
         [this] {
             // Contracts of the group without its parameter row drop out of the population, so
             // fewer rows must come back than for company 2.
             CopiarEmpresa(2, 4);
             db->Execute("DELETE FROM NM_PARES WHERE COD_EMPR = 4 AND COD_PARE = 1");
         },
         [&](plat::TClientDataSet& ds, int) { EXPECT_LT(ds.RecordCount(), filasEmpresa2); }},
        {"bandera con punto decimal", 5,
         [this] {
             CopiarEmpresa(2, 5);
             BanderaPropia(5, "35.5");
         },
         conDecimales},
        {"bandera con coma decimal", 6,
         [this] {
             CopiarEmpresa(2, 6);
             BanderaPropia(6, "35,5");
         },
         conDecimales},
        {"bandera que no es un número", 7,
         [this] {
             CopiarEmpresa(2, 7);
             BanderaPropia(7, "treinta");
         },
         [&](plat::TClientDataSet& ds, int) {
             EXPECT_GT(filas(ds, avisaBandera), 0);
             EXPECT_GT(filas(ds, porMaxi(0.5)), 0) << "the parameter's 50 applies";
             EXPECT_EQ(filas(ds, porMaxi(0.65)), 0);
         }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // The preparation comes before the connection, as the login needs the access rows, and
        // before the generation, which reads flag and parameters once.
        caso.preparar();
        const std::unique_ptr<data::SDCOMConnection> con = NuevaConexion(caso.empresa);
        // A new module for each case, since AbrirPoblacion extends the module's statement and each
        // company has its own connection. It is declared after con and so is destroyed before it.
        TDtmNmQolba modulo{lib};
        modulo.SetConnection(*con);
        modulo.gSmCodEmpr = caso.empresa;
        modulo.gDtFecInic = kInicio;
        modulo.gDtFecFina = kFin;
        AbrirPoblacion(modulo, caso.empresa);
        // Keeps the comparison from passing on a population that is empty or nearly so.
        ASSERT_GT(modulo.QryNmContr.RecordCount(), 10);
        // Both report types go through the same module, so the second generation also has to
        // replace the rows of the first.
        for (const char* tipo : {"N", "P"}) {
            SCOPED_TRACE(tipo);
            modulo.gStTipoReporte = tipo;
            modulo.GenerarDatosReporte();
            // The generation makes exactly one row per contract of the population. The server is
            // sent more contracts than that and must arrive at the same rows.
            ASSERT_EQ(modulo.cdsQolbe.RecordCount(), modulo.QryNmContr.RecordCount());
            const std::vector<Variant> salida = ProcesoServidor(*con, modulo, FiltroHilo(caso.empresa), tipo);
            ASSERT_GE(salida.size(), 3u);
            ASSERT_EQ(salida[0].ToText(), "");
            CompararPaquetes(salida[1].ToText(), plat::SaveDataPacket(modulo.cdsQolbe), "cdsQolbe");
            CompararPaquetes(salida[2].ToText(), plat::SaveDataPacket(modulo.cdsDetProto), "cdsDetProto");
            // The expected values were worked out for the normal report; the type P run is checked
            // only against the server.
            if (std::string(tipo) == "N")
                caso.revisar(modulo.cdsQolbe, static_cast<int>(modulo.cdsDetProto.StoredRowCount()));
        }
    }
}

// What the generation tells its process information window, one line per call.
class RecordingWindow : public IProcessInfoWindow {
public:
    // Both limits are record numbers counted from 1, and 0 turns a limit off. The notes belong to
    // the test and must outlive the window, because even the destructor writes to them.
    RecordingWindow(std::vector<std::string>& notes, int stopAt, int failAt)
        : FNotes(notes), FStopAt(stopAt), FFailAt(failAt)
    {
    }
    ~RecordingWindow() override { FNotes.push_back("liberada"); }
    void Inicializar(int32_t n, bool reset) override
    {
        FNotes.push_back("inicializar " + std::to_string(n) + (reset ? " todo" : ""));
    }
    void MensajeDelProceso(const std::string& texto) override { FNotes.push_back(texto); }
    void NombreItemActual(const std::string&, int32_t recNo) override
    {
        FNotes.push_back("item " + std::to_string(recNo));
        // Remembered for ContinuarProceso, which has no argument to tell it which contract was
        // last begun.
        FItem = recNo;
    }
    void ItemActualTerminado() override { FNotes.push_back("terminado"); }
    void UltimoError(const std::string& texto) override { FNotes.push_back("error " + texto); }
    void Finalizar() override { FNotes.push_back("finalizar"); }
    // With a limit of 2 the answer is yes after item 1 and no after item 2, so the second contract
    // is still completed.
    bool ContinuarProceso() const override { return FStopAt == 0 || FItem < FStopAt; }
    void Informar(const std::string&, int recNo) override
    {
        // Simulates a failure in the middle of a contract's computation, before that contract's
        // row is kept.
        if (recNo == FFailAt)
            throw plat::Exception("Falla de prueba");
    }

private:
    std::vector<std::string>& FNotes;
    int FStopAt;
    int FFailAt;
    int FItem = 0;
};

// The window is made for the generation and freed with it; each contract is
// named before and finished after its computation; a stop or a failure ends
// the loop with the rows made so far, and a failure is the last error.
TEST_P(DtmNmQolba, GenerationFollowsItsContractsInItsOwnWindow)
{
    AbrirPoblacion();
    // These notes precede the first contract whatever happens later, so the cases list just what
    // follows them.
    const std::vector<std::string> start = {"inicializar " + std::to_string(dm.QryNmContr.RecordCount()) + " todo",
                                             "Generando datos de reporte.", "Calculando Ingresos/Egresos..."};
    struct Case {
        const char* name;
        int stopAt;
        int failAt;
        int rows;
        std::vector<std::string> tail;
    };
    // Stopping at the second contract keeps both rows. Failing in it keeps one, although the item
    // is still marked as finished. In both cases the closing message, the finish and the release
    // of the window follow, and a failure puts its error between the message and the finish.
    const std::vector<Case> cases = {
        {"se detiene en el segundo", 2, 0, 2,
         {"item 1", "terminado", "item 2", "terminado", "Generación de datos finalizada.", "finalizar", "liberada"}},
        {"falla en el segundo", 0, 2, 1,
         {"item 1", "terminado", "item 2", "terminado", "Generación de datos finalizada.", "error Falla de prueba",
          "finalizar", "liberada"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> notes;
        // The factory refers to locals of this round, yet the module keeps it afterwards. Each
        // later generation in this test is therefore given a new factory first.
        dm.MakeInfoWindow = [&]() -> std::unique_ptr<IProcessInfoWindow> {
            return std::make_unique<RecordingWindow>(notes, c.stopAt, c.failAt);
        };
        // The failure is shown in the window and also reaches the caller; the window does not
        // swallow it.
        if (c.failAt > 0)
            EXPECT_THROW(dm.GenerarDatosReporte(), plat::Exception);
        else
            dm.GenerarDatosReporte();
        std::vector<std::string> expected = start;
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(notes, expected);
        EXPECT_EQ(dm.cdsQolbe.RecordCount(), c.rows);
    }

    std::vector<std::string> notes;
    dm.MakeInfoWindow = [&]() -> std::unique_ptr<IProcessInfoWindow> {
        return std::make_unique<RecordingWindow>(notes, 0, 0);
    };
    dm.GenerarDatosReporte();
    EXPECT_EQ(dm.cdsQolbe.RecordCount(), dm.QryNmContr.RecordCount());
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "terminado"), dm.QryNmContr.RecordCount());
    // The notes are emptied first because the window of the full run has already written to them,
    // up to its release. The factory is still set, so an empty list proves that CalcNivEndeud did
    // not use it.
    notes.clear();
    dm.QryNmContr.First();
    dm.CalcNivEndeud();
    EXPECT_TRUE(notes.empty()) << "a contract computed alone reports to no window";
}

TEST_P(DtmNmQolba, ConceptStatementFollowsTheEngine)
{
    // AbrirDetProto is called directly here, without a generation around it, so the payroll-report
    // parameters on which the concept list depends are loaded by hand.
    lib.ReConsultar(dm.QryNmEparc, {Variant(int16_t{1})});
    std::string diezLineas;
    for (const std::string& linea : TDtmNmQolba::SentenciaDetProtoOra())
        diezLineas += linea + "\n";
    struct Caso {
        const char* motor;
        std::string sentencia;
    };
    // Read before the loop, since AbrirDetProto replaces the statement of the query.
    const std::string propia = dm.qryDetProto.CommandText();
    const std::vector<Caso> casos = {
        {"PG", propia},
        {"ORA", diezLineas},
        {"MSSQL", TDtmNmQolba::SentenciaDetProtoMssql()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.motor);
        // This value picks the text of the statement and does not change the database, which
        // remains that of the test's parameter. Each of the three texts must therefore run there
        // and put income first.
        dm.gStMotor = c.motor;
        dm.AbrirDetProto();
        // The line list ends the last line with a line break.
        EXPECT_EQ(plat::TrimRight(dm.qryDetProto.CommandText()), plat::TrimRight(c.sentencia));
        ASSERT_GT(dm.qryDetProto.RecordCount(), 0);
        dm.qryDetProto.First();
        EXPECT_EQ(dm.qryDetProto.FieldByName("TIP_CONC").AsString(), "I") << "income first";
    }
    EXPECT_EQ(TDtmNmQolba::SentenciaDetProtoOra().size(), 10u);
    EXPECT_EQ(TDtmNmQolba::SentenciaDetProtoMssql().find('\n'), std::string::npos);
}

TEST_P(DtmNmQolba, PreparingForACompanyReadsItsRowsAndSessionValues)
{
    // Undoes the 1 set in SetUp; otherwise the check on the company would pass even if the call
    // never set it.
    dm.gSmCodEmpr = 0;
    dm.PrepareForCompany(1, "DEMO", "PG");
    EXPECT_EQ(dm.gSmCodEmpr, 1);
    EXPECT_EQ(dm.gStCodUsua, "DEMO");
    EXPECT_EQ(dm.gStMotor, "PG");
    ASSERT_EQ(dm.QryGnEmpre.RecordCount(), 1);
    EXPECT_EQ(dm.QryGnEmpre.FieldByName("COD_EMPR").AsInteger(), 1);
    ASSERT_FALSE(dm.QryNmEparc.IsEmpty());
    EXPECT_EQ(dm.QryNmEparc.FieldByName("COD_EMPR").AsInteger(), 1);
    EXPECT_FALSE(dm.QryGnDivip.IsEmpty());
}

TEST_P(DtmNmQolba, UnknownFlagReadsZero)
{
    // A flag that is not found reads as the text "0", not as an empty or null value.
    EXPECT_EQ(dm.VerDigiFlags(1, "V9999999").ToText(), "0");
}

TEST_P(DtmNmQolba, SeniorityAddsTheEmployeesContracts)
{
    // Picks an employee with a single contract, so that the days expected below come from one
    // entry date and no other contract adds to them.
    const Variant empleado = db->QueryValue(
        "SELECT MIN(COD_EMPL) FROM (SELECT COD_EMPL FROM NM_CONTR WHERE COD_EMPR = 1 GROUP BY COD_EMPL "
        "HAVING COUNT(*) = 1) X");
    ASSERT_FALSE(empleado.IsEmptyOrNull());
    // The active mark is written in lower case on purpose: the contract still has to count.
    db->Execute("UPDATE NM_CONTR SET FEC_INGR = ?, IND_ACTI = 'a' WHERE COD_EMPR = 1 AND COD_EMPL = ?",
                {Variant::FromDate(plat::EncodeDate(2020, 1, 1)), empleado});
    // 2020 is a leap year, so from 1 January 2020 to 1 January 2021 there are 366 days, with one
    // of the two end dates not counted.
    dm.gDtFecFina = plat::EncodeDate(2021, 1, 1);

    plat::FormatSettings punto;
    punto.decimalSeparator = '.';
    punto.thousandSeparator = ',';
    // Fixes the separators for the rest of the test, so the expected "1.00" does not depend on the
    // default number format.
    plat::FormatSettingsScope alcance(punto);
    const long double dias = dm.AnosAntiguedad(empleado.AsExtended());
    EXPECT_EQ(dias, 366);
    EXPECT_EQ(TDtmNmQolba::FormatearAntiguedad(dias), "1.00");
    EXPECT_EQ(TDtmNmQolba::FormatearAntiguedad(dm.AnosAntiguedad(999999999.0L)), "0.00") << "no contracts";
}

// A large population reads the company's contracts once; every employee's
// days are those the per-employee statement gives, and a new period end or a
// reopened population reads them again.
TEST_P(DtmNmQolba, SeniorityInBulkMatchesPerEmployee)
{
    AbrirPoblacion();
    ASSERT_GT(dm.QryNmContr.RecordCount(), 10);
    // Asks for the days of each contract's employee in population order. An employee with several
    // contracts appears several times, and each time must give the same answer in both modes.
    const auto todas = [this] {
        std::vector<long double> dias;
        for (dm.QryNmContr.First(); !dm.QryNmContr.Eof(); dm.QryNmContr.Next())
            dias.push_back(dm.AnosAntiguedad(dm.QryNmContr.FieldByName("COD_EMPL").AsExtended()));
        return dias;
    };
    // The number of rows from which the contracts are read in bulk. A value of 1 << 30 lies far
    // above this population and forces a statement per employee, while 1 forces the bulk reading.
    dm.AntiguedadEnLote = 1 << 30;
    const std::vector<long double> porEmpleado = todas();
    dm.AntiguedadEnLote = 1;
    EXPECT_EQ(todas(), porEmpleado);
    EXPECT_EQ(dm.AnosAntiguedad(999999999.0L), 0) << "no contracts";

    // The period end moves while the bulk data is already loaded. Days kept from the old end would
    // differ from the per-employee values computed next.
    dm.gDtFecFina = kFin + 30;
    const std::vector<long double> despues = todas();
    dm.AntiguedadEnLote = 1 << 30;
    EXPECT_EQ(despues, todas());

    dm.QryNmContr.First();
    const Variant empleado = dm.QryNmContr.FieldByName("COD_EMPL").AsVariant();
    dm.AntiguedadEnLote = 1;
    // Loads the bulk data before the update, so that an old value exists which could wrongly be
    // returned.
    const long double antes = dm.AnosAntiguedad(empleado.AsExtended());
    db->Execute("UPDATE NM_CONTR SET FEC_INGR = ?, IND_ACTI = 'A' WHERE COD_EMPR = 1 AND COD_EMPL = ?",
                {Variant::FromDate(plat::EncodeDate(1990, 1, 1)), empleado});
    // Closing and opening the population is the signal to read the contracts again. The entry date
    // was moved to 1990 so that the number of days is sure to change.
    dm.QryNmContr.Close();
    dm.QryNmContr.Open();
    EXPECT_NE(dm.AnosAntiguedad(empleado.AsExtended()), antes) << "read again for the reopened population";
}

// Runs each test of the fixture on both engines, with the engine's name as the suffix. An engine
// skipped by the base fixture shows up as skipped, not as passed.
INSTANTIATE_TEST_SUITE_P(Motores, DtmNmQolba, testing::Values(Motor::Sqlite, Motor::PostgreSql),
                         qolbatest::NombreMotor);

}  // namespace
