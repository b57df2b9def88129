// The rules of a note on the real notes tables through the server.

#include "tests/notes/NotasServerFixture.h"

#include "platform/Abort.h"
#include "platform/DateFormat.h"
#include "platform/DateTime.h"
#include "platform/StrUtils.h"

#include <algorithm>
#include <mutex>
#include <numeric>
#include <thread>

namespace notastest {
namespace {

class NotasDatosTest : public NotasServerTest {};

// Leaves the new note in insert state for the caller to change or post. A topic is required, since
// a save without one is refused.
void NuevaConTema(TNotasDatos& n, const std::string& tema)
{
    n.QryGnNotas.Append();
    n.QryGnNotas.FieldByName("TEM_NOTA").SetAsString(tema);
}

// At form level a user sees the notes they wrote and the general notes of others. Of the five
// rows, 1 and 2 qualify; 3 belongs to a record, 4 is another user's private note and the last is
// on another form, which gives 2.
TEST_P(NotasDatosTest, AFormShowsItsOwnAndGeneralNotesButNotRecordNotesOfOthers)
{
    InsertarNota({.numero = 1, .usuario = "DEMO", .tipo = "U"});
    InsertarNota({.numero = 2, .usuario = "OTRO", .tipo = "G"});
    InsertarNota({.numero = 3, .usuario = "OTRO", .tipo = "G", .campo = "COD_EMPL", .llave = "77"});
    InsertarNota({.numero = 4, .usuario = "OTRO", .tipo = "U"});
    InsertarNota({.forma = "FrmOtra", .numero = 1});
    auto n = NuevasNotas();
    // The count is asked for before AbrirNotas, so it does not depend on the data set being open.
    EXPECT_EQ(n->ContarNotas(), 2);
    n->AbrirNotas();
    EXPECT_EQ(n->QryGnNotas.RecordCount(), 2);
    EXPECT_TRUE(n->QryGnNotas.Locate("RMT_NOTA", plat::Variant(int32_t{2})));

    // The filter members are read again at each count. Field and key go together: "77" finds note
    // 3, and "78" finds nothing.
    n->FNombreCampo = "COD_EMPL";
    n->FTemaCampo = "77";
    EXPECT_EQ(n->ContarNotas(), 1) << "the general record note of another user";
    n->FTemaCampo = "78";
    EXPECT_EQ(n->ContarNotas(), 0);
    n->FNombreForma = "FrmNada";
    // Both have to be emptied to return to form level.
    n->FNombreCampo.clear();
    n->FTemaCampo.clear();
    EXPECT_EQ(n->ContarNotas(), 0);
}

TEST_P(NotasDatosTest, ANewNoteStartsAsTheAuthorsOwnNoteWithoutAlert)
{
    auto n = NuevasNotas();
    // Set before the insert, because the new note copies them: the field into CAM_NOTA, and the
    // key into both CON_CAMP and the topic, where it serves as a first proposal.
    n->FNombreCampo = "COD_EMPL";
    n->FTemaCampo = "1234";
    n->AbrirNotas();
    n->QryGnNotas.Append();
    const plat::TClientDataSet& q = n->QryGnNotas;
    // These values must be there straight after Append, before any field is touched or anything is
    // saved.
    const std::vector<std::pair<const char*, const char*>> esperados = {
        {"ALE_NOTA", "N"}, {"MOS_NOTA", "S"},        {"TIP_ALER", "U"},    {"ACT_ESTA", "A"},
        {"CUM_ALER", "N"}, {"COR_ALER", "N"},        {"USU_NOTA", "DEMO"}, {"USU_ALTE", "DEMO"},
        {"ACT_USUA", "DEMO"}, {"FOR_NOTA", "FrmPrueba"}, {"CAM_NOTA", "COD_EMPL"}, {"TEM_NOTA", "1234"},
        {"CON_CAMP", "1234"}};
    for (const auto& [campo, valor] : esperados)
        EXPECT_EQ(q.FieldByName(campo).AsString(), valor) << campo;
    // Date and priority belong to alerts, so a note without one leaves them null instead of giving
    // them a default.
    EXPECT_TRUE(q.FieldByName("FEC_ALER").IsNull());
    EXPECT_TRUE(q.FieldByName("PRI_ALER").IsNull());
    EXPECT_FALSE(q.FieldByName("FEC_NOTA").IsNull());
}

TEST_P(NotasDatosTest, TheAlertFlagMovesTheAlertColumnsTogether)
{
    auto n = NuevasNotas();
    n->AbrirNotas();
    NuevaConTema(*n, "Alerta");
    plat::TClientDataSet& q = n->QryGnNotas;
    // The other columns change as soon as the flag is set, with no Post in between.
    q.FieldByName("ALE_NOTA").SetAsString("S");
    EXPECT_EQ(q.FieldByName("PRI_ALER").AsString(), "1");
    EXPECT_EQ(q.FieldByName("MOS_NOTA").AsString(), "S");
    // The alert columns are filled first, so the checks below show that they were really cleared.
    q.FieldByName("FEC_ALER").SetAsDateTime(plat::EncodeDate(2026, 3, 1));
    q.FieldByName("COR_ALER").SetAsString("S");
    q.FieldByName("CUM_ALER").SetAsString("S");
    // Turning the alert off also sets MOS_NOTA to "N", although a new note starts with "S" there.
    // The note therefore does not return to its initial values.
    q.FieldByName("ALE_NOTA").SetAsString("N");
    EXPECT_TRUE(q.FieldByName("FEC_ALER").IsNull());
    EXPECT_TRUE(q.FieldByName("PRI_ALER").IsNull());
    for (const char* campo : {"CUM_ALER", "COR_ALER", "MOS_NOTA"})
        EXPECT_EQ(q.FieldByName(campo).AsString(), "N") << campo;
}

// The flags say what the note carries when it is posted. prioridad works the other way round from
// the rest: an alert receives a priority by itself, so false means that it is taken away.
struct Rechazo {
    const char* nombre;
    bool alerta;
    bool fecha;
    bool prioridad;
    bool tema;
    const char* mensaje;
};

TEST_P(NotasDatosTest, ASaveIsRefusedWithoutDueDatePriorityOrTopicAndTheNoteStaysInInsert)
{
    // The alert rows lack one thing each. The row without alert has no date or priority either,
    // and must still complain about the topic alone, which shows that the other two are asked of
    // alerts only.
    const Rechazo casos[] = {
        {"AlertaSinFecha", true, false, true, true, "No Existe Fecha de Control Para Cumplimiento de Alerta!!"},
        {"AlertaSinPrioridad", true, true, false, true, "No Existe Prioridad de Alerta!!"},
        {"NotaSinTema", false, false, false, false, "No Existe Tema/Objeto de NOTA/ALERTA!!!"},
        {"AlertaSinTema", true, true, true, false, "No Existe Tema/Objeto de NOTA/ALERTA!!!"},
    };
    auto n = NuevasNotas();
    n->AbrirNotas();
    for (const Rechazo& c : casos) {
        SCOPED_TRACE(c.nombre);
        plat::TClientDataSet& q = n->QryGnNotas;
        q.Append();
        // The flag goes first because it fills in the priority; clearing the priority before it
        // would have no effect.
        if (c.alerta)
            q.FieldByName("ALE_NOTA").SetAsString("S");
        if (c.fecha)
            q.FieldByName("FEC_ALER").SetAsDateTime(plat::EncodeDate(2026, 3, 1));
        if (!c.prioridad)
            q.FieldByName("PRI_ALER").Clear();
        if (c.tema)
            q.FieldByName("TEM_NOTA").SetAsString("Tema");
        try {
            q.Post();
            ADD_FAILURE() << "saved";
        } catch (const plat::Exception& e) {
            EXPECT_STREQ(e.what(), c.mensaje);
        }
        // The refused note remains in insert state with its data, so the user can complete it and
        // post again.
        EXPECT_EQ(q.State(), plat::dsInsert);
        // The same data set serves all the cases, so the refused note has to go before the next
        // Append.
        q.Cancel();
    }
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM GN_NOTAS"), 0);
}

// The 7 on the other form does not count, so the first note gets 1. Another user's note then takes
// 2 without this client having loaded it, and the next one still gets 3: the number comes from the
// table, not from the rows at hand.
TEST_P(NotasDatosTest, NumbersRunPerFormAcrossUsers)
{
    InsertarNota({.forma = "FrmOtra", .numero = 7});
    auto n = NuevasNotas();
    n->AbrirNotas();
    NuevaConTema(*n, "Primera");
    n->QryGnNotas.Post();
    // FRMT_NOTA keeps the number the save ended up with.
    EXPECT_EQ(n->FRMT_NOTA, 1);
    InsertarNota({.numero = 2, .usuario = "OTRO"});
    NuevaConTema(*n, "Tercera");
    n->QryGnNotas.Post();
    EXPECT_EQ(n->QryGnNotas.FieldByName("RMT_NOTA").AsInteger(), 3);
    EXPECT_EQ(Numeros(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(n->gBoModificado);
}

// A number drawn before another user saved the same one is refused by the
// server's key; the note takes the next free number instead.
TEST_P(NotasDatosTest, ANumberTakenMeanwhileIsDrawnAgain)
{
    auto n = NuevasNotas();
    n->AbrirNotas();
    NuevaConTema(*n, "Mía");
    // Setting the number by hand stands for one drawn early. Notes 1 and 2 are then saved by
    // another user, so posting with 1 hits the key and the next free number is 3.
    n->QryGnNotas.FieldByName("RMT_NOTA").SetAsInteger(1);
    InsertarNota({.numero = 1, .usuario = "OTRO"});
    InsertarNota({.numero = 2, .usuario = "OTRO"});
    n->QryGnNotas.Post();
    EXPECT_EQ(n->FRMT_NOTA, 3);
    // The refused first attempt must leave no pending change behind, or the client would try to
    // send it again later.
    EXPECT_EQ(n->QryGnNotas.ChangeCount(), 0);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM GN_NOTAS WHERE RMT_NOTA = 3 AND TEM_NOTA = 'Mía'"), 1);
}

TEST_P(NotasDatosTest, TwoUsersSavingAtOnceNeverShareANumber)
{
    constexpr int kPorUsuario = 6;
    // Each thread works with its own data object on its own connection. The list of failures is
    // the one thing both write to, hence the mutex.
    auto segunda = NuevaConexion();
    auto a = NuevasNotas();
    auto b = NuevasNotas(segunda.get());
    a->AbrirNotas();
    b->AbrirNotas();
    std::vector<std::string> fallas;
    std::mutex candado;
    auto guardar = [&](TNotasDatos& n, const std::string& quien) {
        for (int i = 0; i < kPorUsuario; ++i) {
            try {
                NuevaConTema(n, quien + std::to_string(i));
                n.QryGnNotas.Post();
            } catch (const std::exception& e) {
                // An exception that left the thread function would end the whole program, so
                // failures are collected here and reported after the join.
                std::lock_guard<std::mutex> l(candado);
                fallas.push_back(e.what());
                // Leaves the insert state, so the next round starts with a clean Append.
                n.QryGnNotas.Cancel();
            }
        }
    };
    // A thread copies its arguments, so the data objects are passed by reference wrapper.
    std::thread t1(guardar, std::ref(*a), "A");
    std::thread t2(guardar, std::ref(*b), "B");
    t1.join();
    t2.join();
    EXPECT_TRUE(fallas.empty()) << fallas.front();
    // Two users with 6 notes each must give exactly 1 to 12. Comparing the whole list catches a
    // repeated number as well as a gap.
    std::vector<int32_t> esperados(2 * kPorUsuario);
    std::iota(esperados.begin(), esperados.end(), 1);
    EXPECT_EQ(Numeros(), esperados);
}

TEST_P(NotasDatosTest, EditingMarksTheNoteModified)
{
    InsertarNota({.numero = 1});
    auto n = NuevasNotas();
    n->AbrirNotas();
    n->QryGnNotas.Edit();
    // The mark is set by Edit itself, before any field has changed; a new row carries "A" instead.
    EXPECT_EQ(n->QryGnNotas.FieldByName("ACT_ESTA").AsString(), "M");
    n->QryGnNotas.FieldByName("DES_NOT1").SetAsString("cambio");
    n->QryGnNotas.Post();
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM GN_NOTAS WHERE ACT_ESTA = 'M' AND DES_NOT1 = 'cambio'"), 1);
}

// The answers are given in the order of the questions. The other numbers are how many questions
// must be asked and how many rows must remain in each table.
struct Respuestas {
    const char* nombre;
    std::vector<bool> respuestas;
    std::size_t preguntas;
    int64_t notasQuedan;
    int64_t archivosQuedan;
};

// A "no" to either question must leave the note and both files in place. The second question is
// asked because files are attached.
TEST_P(NotasDatosTest, DeletingANoteWithFilesAsksTwiceAndRemovesTheFilesFirst)
{
    const Respuestas casos[] = {
        {"NoALaPrimera", {false}, 1, 1, 2},
        {"NoALaSegunda", {true, false}, 2, 1, 2},
        {"SiASiBorraTodo", {true, true}, 2, 0, 0},
    };
    for (const Respuestas& c : casos) {
        SCOPED_TRACE(c.nombre);
        // All cases share one database, so each starts by emptying the tables, files before notes.
        db->Execute("DELETE FROM GN_NFILE");
        db->Execute("DELETE FROM GN_NOTAS");
        InsertarNota({.numero = 1});
        InsertarArchivo("FrmPrueba", 1, "/tmp/a.txt", "A");
        InsertarArchivo("FrmPrueba", 1, "/tmp/b.txt", "B");
        auto n = NuevasNotas();
        std::vector<std::string> preguntas;
        n->Preguntar = [&](const std::string& p) {
            // The question is stored first, so its index is the size minus one: the first question
            // reads answer 0. A question too many makes at() throw instead of passing unnoticed.
            preguntas.push_back(p);
            return c.respuestas.at(preguntas.size() - 1);
        };
        n->AbrirNotas();
        ASSERT_EQ(n->QryGnNfile.RecordCount(), 2);
        try {
            // A "no" ends the deletion with EAbort, which is swallowed here; the row counts below
            // tell the cases apart.
            n->QryGnNotas.Delete();
        } catch (const plat::EAbort&) {
        }
        // Has to stop the test on a mismatch, because the lines below index into the list.
        ASSERT_EQ(preguntas.size(), c.preguntas);
        EXPECT_EQ(preguntas[0], "Desea Eliminar el Registro?");
        if (c.preguntas > 1) {
            EXPECT_EQ(preguntas[1], "La nota seleccionada contiene archivos asociados que serán eliminados.\r\n"
                                    "Desea continuar?");
        }
        EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM GN_NOTAS"), c.notasQuedan);
        EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM GN_NFILE"), c.archivosQuedan);
        // A refused deletion must not mark the notes as modified.
        EXPECT_EQ(n->gBoModificado, c.notasQuedan == 0);
    }
}

TEST_P(NotasDatosTest, AFileRowTakesItsNoteAndIsSavedAtOnce)
{
    InsertarNota({.numero = 4});
    auto n = NuevasNotas();
    n->AbrirNotas();
    // The new row takes its note number from the note that is current in QryGnNotas, here 4.
    n->QryGnNfile.Append();
    EXPECT_EQ(n->QryGnNfile.FieldByName("RMT_NOTA").AsInteger(), 4);
    EXPECT_EQ(n->QryGnNfile.FieldByName("ACT_ESTA").AsString(), "A");
    n->QryGnNfile.FieldByName("RUT_FILE").SetAsString("/datos/informe.pdf");
    // One Post is enough to reach the table, as the count below checks; there is no separate step
    // to apply changes.
    n->QryGnNfile.Post();
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM GN_NFILE WHERE RMT_NOTA = 4 AND FOR_NOTA = 'FrmPrueba'"), 1);
    EXPECT_EQ(n->QryGnNfile.RecordCount(), 1);
}

struct Cuerpo {
    const char* nombre;
    bool conArchivo;
    std::vector<std::string> lineas;
};

TEST_P(NotasDatosTest, TheMailBodyListsTheAlertTheLinesAndTheFiles)
{
    // Formatted by the same function family as the application's dates, so the expected text does
    // not fix one date format.
    const std::string fecha = plat::DateToStr(plat::EncodeDate(2026, 3, 1));
    // Empty lines of the note are left out but the rest keep their numbers: with DES_NOT2 empty,
    // the body goes from "1: uno" to "3: tres". A file adds its name without the folder, then its
    // description.
    const Cuerpo casos[] = {
        {"ConArchivo",
         true,
         {"", "Fecha: " + fecha, "Prioridad: Media", "", "1: uno", "3: tres", "", "", "Archivo: informe.pdf",
          "El informe"}},
        {"SinArchivos", false, {"", "Fecha: " + fecha, "Prioridad: Media", "", "1: uno", "3: tres", ""}},
    };
    for (const Cuerpo& c : casos) {
        SCOPED_TRACE(c.nombre);
        db->Execute("DELETE FROM GN_NFILE");
        db->Execute("DELETE FROM GN_NOTAS");
        InsertarNota({.numero = 1});
        // Written straight to the table, so the rules that run when a field is set take no part in
        // preparing the note.
        db->Execute("UPDATE GN_NOTAS SET ALE_NOTA = 'S', PRI_ALER = '1', DES_NOT1 = 'uno', DES_NOT3 = 'tres', "
                    "FEC_ALER = ?",
                    {plat::Variant::FromDate(plat::EncodeDate(2026, 3, 1))});
        if (c.conArchivo)
            InsertarArchivo("FrmPrueba", 1, "/datos/informes/informe.pdf", "El informe");
        auto n = NuevasNotas();
        n->AbrirNotas();
        EXPECT_EQ(n->CuerpoCorreo(), c.lineas);
    }
}

TEST_P(NotasDatosTest, TheFreeTextEndsTheBody)
{
    InsertarNota({.numero = 1});
    // This note has no alert, so the date and priority lines are missing from the expected body.
    // The text is split at its line break into "a" and "b".
    db->Execute("UPDATE GN_NOTAS SET LIT_NOTA = ?", {plat::Variant("a\r\nb")});
    auto n = NuevasNotas();
    n->AbrirNotas();
    EXPECT_EQ(n->CuerpoCorreo(), (std::vector<std::string>{"", "", "Texto: ", "a", "b", ""}));
}

TEST_P(NotasDatosTest, ALinkedEmployeeTakesTheNoteTheCompanyAndTheNameOfItsActiveContract)
{
    // An employee of the session's company only, with one active contract.
    auto empleadoDe = [&](int empresa) {
        // The grouping keeps employees with exactly one active contract in that company, and the
        // subquery asks for a single row in BI_EMPLE, so the expected name and company are not
        // ambiguous. The ordering makes each run pick the same employee.
        return db->QueryValue("SELECT C.COD_EMPL FROM NM_CONTR C WHERE C.IND_ACTI = 'A' AND C.COD_EMPR = " +
                              std::to_string(empresa) +
                              " AND 1 = (SELECT COUNT(*) FROM BI_EMPLE E WHERE E.COD_EMPL = C.COD_EMPL) "
                              "GROUP BY C.COD_EMPL HAVING COUNT(*) = 1 ORDER BY C.COD_EMPL");
    };
    const plat::Variant empleado = empleadoDe(1);
    auto deEmpleado = [&](const std::string& columna) {
        return db->QueryValue("SELECT " + columna + " FROM BI_EMPLE WHERE COD_EMPL = ?", {empleado});
    };
    // The expected name is built as surnames, one space and first names, each trimmed of the
    // blanks the columns may carry.
    const std::string nombre =
        plat::Trim(deEmpleado("APE_EMPL").ToText()) + " " + plat::Trim(deEmpleado("NOM_EMPL").ToText());
    const int32_t empresa = deEmpleado("COD_EMPR").AsInteger();
    ASSERT_FALSE(empleado.IsEmptyOrNull());
    InsertarNota({.numero = 5});
    auto n = NuevasNotas();
    n->AbrirNotas();
    plat::TClientDataSet& e = n->QryGnConot;
    e.Append();
    EXPECT_EQ(e.FieldByName("RMT_NOTA").AsInteger(), 5);
    EXPECT_EQ(e.FieldByName("FOR_NOTA").AsString(), "FrmPrueba");
    // Setting the employee looks up the company at once, so COD_EMPR can be checked before the
    // Post.
    e.FieldByName("COD_EMPL").SetAsVariant(empleado);
    EXPECT_EQ(e.FieldByName("COD_EMPR").AsInteger(), empresa);
    e.Post();
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM GN_CONOT WHERE RMT_NOTA = 5 AND COD_EMPR = " + std::to_string(empresa)), 1);
    ASSERT_EQ(e.RecordCount(), 1);
    EXPECT_EQ(e.FieldByName("DtfNmbEmpleado").AsString(), nombre);

    // Another company's employee is not the session's to see: nothing changes.
    const plat::Variant ajeno = empleadoDe(2);
    // The check below means something only if such an employee really exists in the data;
    // otherwise an empty key would pass it.
    ASSERT_FALSE(ajeno.IsEmptyOrNull());
    e.Append();
    e.FieldByName("COD_EMPL").SetAsVariant(ajeno);
    EXPECT_TRUE(e.FieldByName("COD_EMPR").IsNull());
    EXPECT_EQ(e.FieldByName("DtfNmbEmpleado").AsString(), "");
    // The row without a company is dropped, so the data set is back to browsing before the note
    // itself is edited.
    e.Cancel();

    n->QryGnNotas.Edit();
    // With the note in edit state the insert is refused by EAbort, the exception that carries no
    // message for the user.
    EXPECT_THROW(e.Append(), plat::EAbort) << "no employee while the note itself is edited";
    n->QryGnNotas.Cancel();
}

// Runs the whole suite once on SQLite and once on PostgreSQL, so a rule that holds on one engine
// alone shows up as a failure of the other.
INSTANTIATE_TEST_SUITE_P(Motores, NotasDatosTest, testing::Values(Motor::Sqlite, Motor::PostgreSql), NombreMotor);

}  // namespace
}  // namespace notastest
