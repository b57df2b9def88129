// Provider writes: deltas on the notes tables and the process log, one
// transaction per call, MaxErrors deciding what a failing row undoes.

#include "test_ProviderSupport.h"

#include "platform/DataPacket.h"
#include "platform/DateTime.h"
#include "platform/TClientDataSet.h"
#include "platform/TField.h"

using namespace servertest;
using plat::Variant;

namespace {

// The order by number matters: the tests move through the loaded notes by position.
const char* const kNotes = "SELECT * FROM GN_NOTAS WHERE FOR_NOTA = :P_FOR_NOTA ORDER BY RMT_NOTA";

// Each test follows the client's path: load a packet, change the data set, send its delta and then
// look at the table or the reconcile packet.
class ProviderUpdatesTest : public ProviderTest {
protected:
    // The form's notes as the client holds them.
    void openNotes(plat::TClientDataSet& ds)
    {
        plat::LoadDataPacket(ds, getRecords("DtsPGnNotas", kNotes, Variant(std::vector<Variant>{Variant("FRMQOLBA")}))
                                     .packet);
    }

    // The form code must be the one openNotes asks for, or the stored note would not be found on
    // the next load. The memo carries a CR LF so that a later test can tell whether it survives
    // the round trip.
    static void appendNote(plat::TClientDataSet& ds, int number, const std::string& topic)
    {
        ds.Append();
        ds.FieldByName("FOR_NOTA").SetAsString("FRMQOLBA");
        ds.FieldByName("RMT_NOTA").SetAsInteger(number);
        ds.FieldByName("TEM_NOTA").SetAsString(topic);
        ds.FieldByName("LIT_NOTA").SetAsString("línea uno\r\nlínea dos");
        ds.FieldByName("FEC_NOTA").SetAsDateTime(plat::EncodeDate(2026, 6, 30));
        ds.FieldByName("ACT_USUA").SetAsString("DEMO");
        ds.FieldByName("ACT_ESTA").SetAsString("A");
        ds.Post();
    }

    // Reads the table directly instead of through the provider, so a fault in reading cannot hide
    // one in writing. Notes 1 and 2 give "1:Primera;2:Segunda;".
    std::string topics()
    {
        std::string out;
        auto st = db->Prepare("SELECT RMT_NOTA, TEM_NOTA FROM GN_NOTAS ORDER BY RMT_NOTA");
        for (bool row = st->Execute(); row; row = st->Next())
            out += std::to_string(st->GetInt64(0)) + ":" + st->GetText(1) + ";";
        return out;
    }
};

TEST_P(ProviderUpdatesTest, InsertModifyAndDeleteNotes)
{
    plat::TClientDataSet ds;
    openNotes(ds);
    appendNote(ds, 1, "Primera");
    appendNote(ds, 2, "Segunda");
    Applied a = applyUpdates("DtsPGnNotas", plat::SaveDeltaPacket(ds), -1);
    EXPECT_EQ(a.errors, 0) << a.reconcile;
    EXPECT_EQ(topics(), "1:Primera;2:Segunda;");

    // A newly loaded data set is used so that its delta holds just the edit and the deletion, and
    // not the two inserts already applied.
    plat::TClientDataSet again;
    openNotes(again);
    ASSERT_EQ(again.RecordCount(), 2);
    again.Edit();
    again.FieldByName("TEM_NOTA").SetAsString("Cambiada");
    again.Post();
    // After the load the cursor is on note 1, which the edit changes; Next moves to note 2, which
    // is the one deleted.
    again.Next();
    again.Delete();
    a = applyUpdates("DtsPGnNotas", plat::SaveDeltaPacket(again), 0);
    EXPECT_EQ(a.errors, 0) << a.reconcile;
    EXPECT_EQ(topics(), "1:Cambiada;");
    // Only the changed column was written: the memo keeps its line breaks.
    EXPECT_EQ(db->QueryValue("SELECT LIT_NOTA FROM GN_NOTAS").AsString(), "línea uno\r\nlínea dos");
}

TEST_P(ProviderUpdatesTest, FailingRowWithMaxErrorsZeroUndoesTheCall)
{
    plat::TClientDataSet ds;
    openNotes(ds);
    appendNote(ds, 1, "Existente");
    ASSERT_EQ(applyUpdates("DtsPGnNotas", plat::SaveDeltaPacket(ds), 0).errors, 0);

    // The good row goes first on purpose: note 5 is inserted before note 1 fails, so its absence
    // afterwards proves a rollback and not merely an early stop.
    plat::TClientDataSet fresh;
    openNotes(fresh);
    appendNote(fresh, 5, "Nueva");
    appendNote(fresh, 1, "Repetida");  // same key as the stored note
    const std::string delta = plat::SaveDeltaPacket(fresh);

    const Applied undone = applyUpdates("DtsPGnNotas", delta, 0);
    EXPECT_EQ(undone.errors, 1);
    EXPECT_EQ(topics(), "1:Existente;");
    plat::TClientDataSet reconcile;
    plat::LoadDataPacket(reconcile, undone.reconcile);
    ASSERT_EQ(reconcile.RecordCount(), 1);
    // Rows are counted from 1 in the order of the delta: note 5 is row 1 and the repeated note 1
    // is row 2.
    EXPECT_EQ(reconcile.FieldByName("ERROR_ROW").AsInteger(), 2);
    EXPECT_EQ(reconcile.FieldByName("ERROR_STATE").AsInteger(), 4);
    EXPECT_EQ(reconcile.FieldByName("TEM_NOTA").AsString(), "Repetida");
    EXPECT_FALSE(reconcile.FieldByName("ERROR_MESSAGE").AsString().empty());

    // Without a limit the good row stays and the bad one is reported.
    const Applied kept = applyUpdates("DtsPGnNotas", delta, -1);
    EXPECT_EQ(kept.errors, 1);
    EXPECT_EQ(topics(), "1:Existente;5:Nueva;");
}

TEST_P(ProviderUpdatesTest, ChangeOfARowThatIsGoneIsReported)
{
    plat::TClientDataSet ds;
    openNotes(ds);
    appendNote(ds, 1, "Nota");
    ASSERT_EQ(applyUpdates("DtsPGnNotas", plat::SaveDeltaPacket(ds), 0).errors, 0);
    plat::TClientDataSet held;
    openNotes(held);
    // The row disappears behind the client's back, after held has loaded it, so the update finds
    // nothing to change. That must count as an error and not pass as a change of zero rows.
    db->Execute("DELETE FROM GN_NOTAS");
    held.Edit();
    held.FieldByName("TEM_NOTA").SetAsString("Tarde");
    held.Post();
    const Applied a = applyUpdates("DtsPGnNotas", plat::SaveDeltaPacket(held), -1);
    EXPECT_EQ(a.errors, 1);
    plat::TClientDataSet reconcile;
    plat::LoadDataPacket(reconcile, a.reconcile);
    EXPECT_EQ(reconcile.FieldByName("ERROR_MESSAGE").AsString(),
              "El registro no existe o fue cambiado por otro usuario en GN_NOTAS");
    // The packet returns the value the user typed, so the client can show what was not saved.
    EXPECT_EQ(reconcile.FieldByName("TEM_NOTA").AsString(), "Tarde");
}

TEST_P(ProviderUpdatesTest, ProcessLogRowsAreNumberedByTheDatabase)
{
    plat::TClientDataSet cache;  // opened empty: its parameters are unset
    // A condition that is never true brings the columns without rows, which is enough to append
    // to. RMT_ERRO is left unset below because the database assigns it.
    plat::LoadDataPacket(cache, getRecords("DtsPGnDloge", "SELECT * FROM GN_DLOGE WHERE 1 = 0", Variant()).packet);
    ASSERT_EQ(cache.RecordCount(), 0);
    for (const char* text : {"uno", "dos"}) {
        cache.Append();
        cache.FieldByName("ACT_USUA").SetAsString("DEMO");
        cache.FieldByName("ACT_ESTA").SetAsString("A");
        cache.FieldByName("COD_EMPR").SetAsInteger(1);
        cache.FieldByName("RMT_LOGP").SetAsInteger(77);
        cache.FieldByName("COD_USUA").SetAsString("DEMO");
        cache.FieldByName("COD_PROG").SetAsString("NMQOLBA");
        cache.FieldByName("RMT_THRD").SetAsInteger(0);
        cache.FieldByName("TXT_ERRO").SetAsString(text);
        cache.Post();
    }
    ASSERT_EQ(applyUpdates("DtsPGnDloge", plat::SaveDeltaPacket(cache), 0).errors, 0);

    plat::TClientDataSet log;
    // The values go by position: company, log number and program. The program is written in lower
    // case although the rows were stored as NMQOLBA, so the match must ignore case.
    plat::LoadDataPacket(log, getRecords("DtsPGnDloge", "", Variant(std::vector<Variant>{
                                                                Variant(int16_t{1}), Variant(77), Variant("nmqolba")}))
                                  .packet);
    ASSERT_EQ(log.RecordCount(), 2);
    const int first = log.FieldByName("RMT_ERRO").AsInteger();
    log.Next();
    // The numbers only have to differ; nothing here relies on their being consecutive or in order
    // of insertion.
    EXPECT_NE(log.FieldByName("RMT_ERRO").AsInteger(), first);
}

TEST_P(ProviderUpdatesTest, ProviderWithoutTableRefusesDeltas)
{
    plat::TClientDataSet ds;
    // One row is enough to produce a delta, hence the count of 1.
    plat::LoadDataPacket(ds, getRecords("DtsPGnDivip", "SELECT NOM_MPIO, COD_PAIS, COD_DPTO, COD_MPIO FROM GN_DIVIP",
                                        Variant(), 1)
                                 .packet);
    ds.Edit();
    ds.FieldByName("NOM_MPIO").SetAsString("Otro");
    ds.Post();
    // The refusal is raised as an error for the whole call; it is not a failed row in the
    // reconcile packet, even with no error limit.
    EXPECT_EQ(errorOf([&] { applyUpdates("DtsPGnDivip", plat::SaveDeltaPacket(ds), -1); }),
              "El proveedor DtsPGnDivip no admite actualizaciones");
}

// Runs each TEST_P above once per backend, with the backend's name in the test name.
INSTANTIATE_TEST_SUITE_P(Backends, ProviderUpdatesTest, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
