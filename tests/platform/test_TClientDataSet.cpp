/*
 * Fixes the behaviour of TClientDataSet as an in-memory table: states, navigation, filters,
 * indexes, searches, events, calculated fields, the change log and bulk loading. Numbers and
 * Detail hand each test an open, empty dataset, while BulkLoad hands over a closed one with its
 * fields defined. Rows usually enter through Append, field setters and Post; bulk loading goes
 * through BeginLoad, LoadAppendRow, the LoadSet calls and EndLoad instead. Results are read from
 * the current record, or as a comma-separated string from Walk, which shows the visible rows in
 * their current order.
 */
#include "DataSetFixtures.h"

#include "platform/Abort.h"
#include "platform/Exception.h"
#include "platform/TClientDataSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace plat;
using fixtures::AppendDetail;
using fixtures::Walk;

namespace {

// Messages are the user's only clue: compare them whole.
#define EXPECT_DB_ERROR(statement, message)                 \
    do {                                                    \
        try {                                               \
            statement;                                      \
            ADD_FAILURE() << "no exception: " #statement;   \
        } catch (const EDatabaseError& e) {                 \
            EXPECT_EQ(std::string(e.what()), message);      \
        }                                                   \
    } while (false)

// Two persistent fields, added with AddField before CreateDataSet because an open dataset refuses
// new ones. GoogleTest builds a new fixture for each test, so no rows carry over.
class Numbers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.AddField("ID", ftInteger);
        ds.AddField("NAME", ftString, 10);
        ds.CreateDataSet();
    }
    // Goes through the full insert cycle, so it fires the insert, scroll and post events and adds
    // to the change log. Tests that count either set their handlers or merge the log after calling
    // it.
    void Add(int id, const char* name)
    {
        ds.Append();
        ds.FieldByName("ID").SetAsInteger(id);
        ds.FieldByName("NAME").SetAsString(name);
        ds.Post();
    }
    TClientDataSet ds{"cdsNumeros"};
};

// EXPECT_DB_ERROR catches EDatabaseError alone, so an exception of an unrelated type escapes it
// and still fails the test.
TEST(ClientDataSetState, ClosedDatasetRefusesWorkAndOpenNeedsAProvider)
{
    TClientDataSet ds("cdsX");
    ds.AddField("A", ftInteger);
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.State(), dsInactive);
    EXPECT_DB_ERROR(ds.Append(), "No se puede realizar esta operación en un conjunto de datos cerrado");
    EXPECT_DB_ERROR(ds.First(), "No se puede realizar esta operación en un conjunto de datos cerrado");
    // With no provider and no data, Open has nothing to read. The failed call must leave the
    // dataset closed, and CreateDataSet is the way to open it empty.
    EXPECT_DB_ERROR(ds.Open(), "cdsX: Falta el proveedor de datos o el paquete de datos");
    EXPECT_FALSE(ds.Active());
    ds.CreateDataSet();
    EXPECT_DB_ERROR(ds.AddField("B", ftInteger), "No se puede realizar esta operación en un conjunto de datos abierto");
    EXPECT_DB_ERROR(ds.CreateDataSet(), "No se puede realizar esta operación en un conjunto de datos abierto");
}

TEST(ClientDataSetState, DefinitionErrors)
{
    TClientDataSet ds;
    EXPECT_DB_ERROR(ds.CreateDataSet(), "Faltan las definiciones de campos");
    ds.AddField("A", ftInteger);
    // The clash is found without regard to case, and the message quotes the name as the caller
    // wrote it.
    EXPECT_DB_ERROR(ds.AddField("a", ftFloat), "Nombre de campo duplicado 'a'");
    // A string field needs a size, unlike the integer field above, which is accepted without one.
    EXPECT_DB_ERROR(ds.AddField("S", ftString), "Tamaño de campo inválido");
    // FieldByName raises for an unknown name, while FindField returns null, so callers of
    // FindField must test the result.
    EXPECT_DB_ERROR(ds.FieldByName("Z"), "Campo 'Z' no encontrado");
    EXPECT_EQ(ds.FindField("z"), nullptr);
    EXPECT_EQ(&ds.FieldByName("a"), &ds.Fields(0));  // names ignore case
}

TEST_F(Numbers, StatesFollowEditInsertPostCancel)
{
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_DB_ERROR(ds.FieldByName("ID").SetAsInteger(1),
                    "El conjunto de datos no está en modo de edición o inserción");
    ds.Append();
    EXPECT_EQ(ds.State(), dsInsert);
    // A record being inserted has no place among the rows yet, so RecNo is -1; an empty dataset in
    // browse state gives 0.
    EXPECT_EQ(ds.RecNo(), -1);
    ds.FieldByName("ID").SetAsInteger(7);
    EXPECT_TRUE(ds.Modified());
    // Cancelling an insert discards the new record altogether, while cancelling an edit, further
    // down, brings back the stored values.
    ds.Cancel();
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_TRUE(ds.IsEmpty());

    Add(1, "uno");
    ds.Edit();
    EXPECT_EQ(ds.State(), dsEdit);
    ds.FieldByName("NAME").SetAsString("UNO");
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "uno");
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("UNO");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "UNO");
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST_F(Numbers, EditOnEmptyAppendsAndDeleteOnEmptyRaises)
{
    EXPECT_DB_ERROR(ds.Delete(), "No se puede realizar esta operación en un conjunto de datos vacío");
    // With no record to edit, Edit starts an insert, so code that calls it must not assume dsEdit
    // afterwards.
    ds.Edit();
    EXPECT_EQ(ds.State(), dsInsert);
    ds.Cancel();
}

// Leaving a record under insertion ends the insert either way; whether a field has been set
// decides if the row is stored or dropped.
TEST_F(Numbers, MovingAwayPostsAChangedRecordAndDropsAnUntouchedOne)
{
    Add(1, "uno");
    ds.Append();
    ds.First();  // nothing typed: dropped
    EXPECT_EQ(ds.RecordCount(), 1);
    ds.Append();
    ds.FieldByName("ID").SetAsInteger(2);
    ds.First();  // typed: posted
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.State(), dsBrowse);
}

TEST_F(Numbers, EmptyDatasetIsAtBothEnds)
{
    EXPECT_TRUE(ds.Bof());
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_EQ(ds.RecordCount(), 0);
    // Moving within an empty dataset does nothing and raises no error, unlike Delete. Fields can
    // still be read there, as null or an empty string.
    ds.Next();
    ds.Prior();
    ds.Last();
    EXPECT_TRUE(ds.Bof() && ds.Eof());
    EXPECT_TRUE(ds.FieldByName("ID").IsNull());
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "");
}

TEST_F(Numbers, NavigationAtTheEdges)
{
    for (int i = 1; i <= 3; ++i)
        Add(i, "x");
    ds.First();
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    ds.Prior();
    // Prior on the first row stays put and keeps Bof set.
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Next();
    EXPECT_FALSE(ds.Bof());
    ds.Next();
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_FALSE(ds.Eof());  // on the last row, not past it
    // Going past the end sets Eof but leaves the last row current, so its fields can still be
    // read. A loop must therefore test Eof rather than look for an empty record.
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3);
    // MoveBy returns the distance really covered: from row 3 there are just two rows above, so
    // asking for -5 gives -2 and sets Bof.
    EXPECT_EQ(ds.MoveBy(-5), -2);
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.MoveBy(1), 1);
    // A number beyond the end is brought back to the last row instead of raising an error.
    ds.SetRecNo(99);
    EXPECT_EQ(ds.RecNo(), 3);
    ds.SetRecNo(2);
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 2);
    // Last sets Eof at once, whereas arriving on the last row with Next does not.
    ds.Last();
    EXPECT_TRUE(ds.Eof());
}

TEST_F(Numbers, DeleteKeepsThePlaceAndInsertGoesBeforeTheCurrentRow)
{
    for (int i = 1; i <= 4; ++i)
        Add(i, "x");
    ds.SetRecNo(2);
    // Removing row 2 of 1,2,3,4 makes the following row, 3, current.
    ds.Delete();
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3);
    EXPECT_EQ(Walk(ds, "ID"), "1,3,4");
    ds.Last();
    // With no row after the deleted one, the row before it becomes current: deleting 4 from 1,3,4
    // lands on 3.
    ds.Delete();
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3);
    ds.SetRecNo(2);
    // Position 2 holds ID 3 at this point, so the new row goes between 1 and 3. Append would have
    // put it at the end.
    ds.Insert();
    ds.FieldByName("ID").SetAsInteger(9);
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(Walk(ds, "ID"), "1,9,3");
}

TEST_F(Numbers, RecNoAndRecordCountCountTheFilteredRows)
{
    for (int i = 1; i <= 10; ++i)
        Add(i, i % 2 ? "impar" : "par");
    ds.SetFilter("NAME = 'par'");
    // SetFilter stores the condition and SetFiltered switches it on. The view then starts at its
    // first row, ID 2, although ID 10, current until now, also passes.
    ds.SetFiltered(true);
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 2);
    ds.Last();
    EXPECT_EQ(ds.RecNo(), 5);
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 10);
    // A posted row that no longer passes leaves the view.
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("impar");
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(Walk(ds, "ID"), "2,4,6,8");
    // The row that left the view was hidden, not deleted: all ten are back once the filter is off.
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 10);
}

// DefineDetail must run before CreateDataSet, since it supplies the fields and the index
// cdsDetProtoIndex2. The values passed to AppendDetail are, in order, COD_EMPL, NRO_CONT,
// COD_CONC, TIP_CONC and VAL_ACUM; COD_CONC serves as the row's label in the expected strings.
class Detail : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixtures::DefineDetail(ds);
        ds.CreateDataSet();
    }
    TClientDataSet ds{"cdsDetProto"};
};

TEST_F(Detail, DescendingIndexPutsIncomeFirstThenEmployeeAndContract)
{
    AppendDetail(ds, 2002, "0001", 1, "E", 10);
    AppendDetail(ds, 1001, "0002", 2, "I", 20);
    AppendDetail(ds, 1001, "0001", 3, "E", 30);
    AppendDetail(ds, 2002, "0001", 4, "I", 40);
    AppendDetail(ds, 1001, "0001", 5, "I", 50);
    ds.SetIndexName("cdsDetProtoIndex2");
    EXPECT_EQ(Walk(ds, "COD_CONC"), "5,2,4,3,1");
    // Setting field names replaces the named index, which is why IndexName becomes empty. Clearing
    // the field names as well returns the rows to insertion order.
    ds.SetIndexFieldNames("COD_EMPL;NRO_CONT");
    EXPECT_EQ(ds.IndexName(), "");
    EXPECT_EQ(Walk(ds, "COD_CONC"), "3,5,2,1,4");  // ties keep insertion order
    ds.SetIndexFieldNames("");
    EXPECT_EQ(Walk(ds, "COD_CONC"), "1,2,3,4,5");
    EXPECT_DB_ERROR(ds.SetIndexName("nada"), "Índice 'nada' no encontrado");
    EXPECT_DB_ERROR(ds.SetIndexFieldNames("NADA"), "Campo 'NADA' no encontrado");
}

TEST_F(Detail, IndexFollowsRowsAddedEditedAndDeleted)
{
    ds.SetIndexName("cdsDetProtoIndex2");
    AppendDetail(ds, 3, "c", 1, "E", 1);
    AppendDetail(ds, 1, "a", 2, "E", 1);
    EXPECT_EQ(Walk(ds, "COD_CONC"), "2,1");
    AppendDetail(ds, 2, "b", 3, "I", 1);
    EXPECT_EQ(ds.FieldByName("COD_CONC").AsInteger(), 3);  // the posted row stays current
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Last();
    ds.Edit();
    ds.FieldByName("TIP_CONC").SetAsString("I");
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(Walk(ds, "COD_CONC"), "3,1,2");
    ds.First();
    ds.Delete();
    EXPECT_EQ(Walk(ds, "COD_CONC"), "1,2");
}

// NRO_CONT holds 12 characters, and filters compare the whole stored text. Eleven characters do
// not match twelve, and a longer value set through the field is cut, unlike in a bulk load, where
// it raises an error.
TEST_F(Detail, TwelveCharacterContractKeepsItsRowsThroughTheFilter)
{
    ds.SetIndexName("cdsDetProtoIndex2");
    AppendDetail(ds, 1001, "ABCDEFGHIJKL", 1, "I", 100);
    AppendDetail(ds, 1001, "ABCDEFGHIJK", 2, "I", 200);
    AppendDetail(ds, 1001, "ABCDEFGHIJKL", 3, "E", 300);
    AppendDetail(ds, 1001, "ABCDEFGHIJKL ", 4, "E", 400);  // cut to 12: the same contract
    AppendDetail(ds, 1001, "ABCDEFGHIJ  ", 5, "E", 500);   // trailing blanks are part of the key
    ds.SetFilter("((COD_EMPL = 1001) AND (NRO_CONT = 'ABCDEFGHIJKL'))");
    ds.SetFiltered(true);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(Walk(ds, "COD_CONC"), "1,3,4");
    // A new condition takes effect at once while filtering is on. Ten letters without the two
    // blanks match no row.
    ds.SetFilter("((COD_EMPL = 1001) AND (NRO_CONT = 'ABCDEFGHIJ'))");
    EXPECT_EQ(ds.RecordCount(), 0);
    ds.SetFilter("((COD_EMPL = 1001) AND (NRO_CONT = 'ABCDEFGHIJ  '))");
    EXPECT_EQ(Walk(ds, "COD_CONC"), "5");
}

TEST_F(Detail, LocateOnSeveralFieldsWithOptions)
{
    AppendDetail(ds, 1001, "0001", 1, "I", 1);
    AppendDetail(ds, 1001, "A-17", 2, "I", 1);
    AppendDetail(ds, 2002, "a-17", 3, "E", 1);
    AppendDetail(ds, 2002, "A-170", 4, "E", 1);
    ds.First();
    EXPECT_TRUE(ds.Locate("COD_EMPL;NRO_CONT", VarArrayOf({2002, "A-170"})));
    EXPECT_EQ(ds.FieldByName("COD_CONC").AsInteger(), 4);
    // Employee 2002 has a-17 and A-170, and neither equals A-17 when case and full length count.
    // Row 2 has the right contract but another employee.
    EXPECT_FALSE(ds.Locate("COD_EMPL;NRO_CONT", VarArrayOf({2002, "A-17"})));
    EXPECT_EQ(ds.FieldByName("COD_CONC").AsInteger(), 4);  // no match: no move
    EXPECT_TRUE(ds.Locate("COD_EMPL;NRO_CONT", VarArrayOf({2002, "A-17"}), {loCaseInsensitive}));
    EXPECT_EQ(ds.FieldByName("COD_CONC").AsInteger(), 3);
    // The search starts from the first row, not from the current one: row 3 is current and also
    // matches, yet row 2 is found.
    EXPECT_TRUE(ds.Locate("NRO_CONT", "a-1", {loCaseInsensitive, loPartialKey}));
    EXPECT_EQ(ds.FieldByName("COD_CONC").AsInteger(), 2);
    EXPECT_TRUE(ds.Locate("cod_empl", "2002"));  // text converts to the field's type
    EXPECT_EQ(ds.FieldByName("COD_CONC").AsInteger(), 3);
    // Hidden rows are not found.
    ds.SetFilter("TIP_CONC = 'I'");
    ds.SetFiltered(true);
    EXPECT_FALSE(ds.Locate("COD_CONC", 4));
    // Lookup reads values without finding a visible match here, so it returns null rather than
    // raising. Asked for several result fields, as below, it returns an array in the order they
    // were named.
    EXPECT_TRUE(ds.Lookup("COD_EMPL;NRO_CONT", VarArrayOf({2002, "A-170"}), "COD_CONC").IsNull());
    const Variant both = ds.Lookup("COD_CONC", 2, "NRO_CONT;VAL_ACUM");
    EXPECT_EQ(both[0].AsString(), "A-17");
    EXPECT_EQ(both[1].AsDouble(), 1.0);
    // Two field names need an array of two values; a single value is refused before any search
    // result could be trusted to mean something.
    EXPECT_DB_ERROR(ds.Locate("COD_EMPL;NRO_CONT", 1001), "El número de valores no coincide con el número de campos");
}

TEST_F(Detail, BookmarksReturnToTheRowWhateverTheOrder)
{
    AppendDetail(ds, 3, "c", 1, "E", 1);
    AppendDetail(ds, 1, "a", 2, "E", 1);
    // A bookmark marks the row itself, not its position. Row 2 is second when marked and first
    // once sorted by COD_EMPL, and the bookmark still finds it until the row is deleted.
    const TBookmark mark = ds.GetBookmark();
    ds.SetIndexFieldNames("COD_EMPL");
    ds.Last();
    ds.GotoBookmark(mark);
    EXPECT_EQ(ds.FieldByName("COD_CONC").AsInteger(), 2);
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Delete();
    EXPECT_FALSE(ds.BookmarkValid(mark));
    EXPECT_DB_ERROR(ds.GotoBookmark(mark), "Registro no encontrado");
}

TEST_F(Numbers, UniqueIndexRefusesADuplicateKey)
{
    ds.Close();
    ds.IndexDefs().Add("pk", "ID", {ixUnique});
    ds.CreateDataSet();
    Add(1, "a");
    ds.Append();
    ds.FieldByName("ID").SetAsInteger(1);
    EXPECT_DB_ERROR(ds.Post(), "Violación de clave");
    // A refused Post keeps the record and its insert state, so the key can be corrected and posted
    // again.
    EXPECT_EQ(ds.State(), dsInsert);
    ds.FieldByName("ID").SetAsInteger(2);
    ds.Post();
    ds.Edit();  // a row does not clash with itself
    ds.FieldByName("NAME").SetAsString("b");
    ds.Post();
}

TEST_F(Numbers, RequiredFieldIsCheckedOnPostByItsLabel)
{
    ds.Close();
    // This reference is used again after CreateDataSet. That works because persistent fields
    // survive Close; fields built from FieldDefs do not.
    TField& name = ds.FieldByName("NAME");
    name.Required = true;
    name.SetDisplayLabel("Nombre");
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("ID").SetAsInteger(1);
    EXPECT_DB_ERROR(ds.Post(), "El campo 'Nombre' debe tener un valor");
    EXPECT_EQ(ds.State(), dsInsert);
    name.SetAsString("");  // empty is a value, not null
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST_F(Numbers, EventsFireInThePlatformsOrder)
{
    std::vector<std::string> log;
    // Builds a handler that adds the given name to the log, so the log shows the exact firing
    // order.
    const auto record = [&log](const char* name) {
        return [&log, name](TClientDataSet&) { log.push_back(name); };
    };
    ds.BeforeInsert = record("BeforeInsert");
    ds.AfterInsert = record("AfterInsert");
    ds.OnNewRecord = record("OnNewRecord");
    ds.BeforeEdit = record("BeforeEdit");
    ds.AfterEdit = record("AfterEdit");
    ds.BeforePost = record("BeforePost");
    ds.AfterPost = record("AfterPost");
    ds.BeforeCancel = record("BeforeCancel");
    ds.AfterCancel = record("AfterCancel");
    ds.BeforeDelete = record("BeforeDelete");
    ds.AfterDelete = record("AfterDelete");
    ds.BeforeScroll = record("BeforeScroll");
    ds.AfterScroll = record("AfterScroll");
    ds.BeforeClose = record("BeforeClose");
    ds.AfterClose = record("AfterClose");
    ds.BeforeOpen = record("BeforeOpen");
    ds.AfterOpen = record("AfterOpen");

    Add(1, "a");
    ds.Edit();
    ds.Cancel();
    ds.Delete();
    // Scroll events are nested inside insert and delete, since both change the current record.
    // Post, Edit and Cancel on an existing row fire none.
    EXPECT_EQ(log, (std::vector<std::string>{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert",
                                             "AfterScroll", "BeforePost", "AfterPost", "BeforeEdit", "AfterEdit",
                                             "BeforeCancel", "AfterCancel", "BeforeDelete", "BeforeScroll",
                                             "AfterDelete", "AfterScroll"}));
    log.clear();
    ds.Close();
    ds.CreateDataSet();
    // Opening or closing an empty dataset fires no scroll events, and CreateDataSet raises the
    // same open events as Open.
    EXPECT_EQ(log, (std::vector<std::string>{"BeforeClose", "AfterClose", "BeforeOpen", "AfterOpen"}));
}

TEST_F(Numbers, AbortInABeforeHandlerCancelsSilently)
{
    Add(1, "a");
    // Abort throws EAbort, which leaves Delete before the row is touched and reaches the caller,
    // who has to catch it.
    ds.BeforeDelete = [](TClientDataSet&) { Abort(); };
    EXPECT_THROW(ds.Delete(), EAbort);
    EXPECT_EQ(ds.RecordCount(), 1);
    ds.BeforePost = [](TClientDataSet&) { Abort(); };
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("b");
    EXPECT_THROW(ds.Post(), EAbort);
    EXPECT_EQ(ds.State(), dsEdit);  // still editing, nothing stored
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "a");
}

TEST_F(Numbers, DisabledControlsSilenceObserversButNotScrollEvents)
{
    for (int i = 1; i <= 3; ++i)
        Add(i, "x");
    int scrolls = 0, changes = 0;
    ds.AfterScroll = [&scrolls](TClientDataSet&) { ++scrolls; };
    ds.AddDataObserver([&changes](TClientDataSet&, TDataChange) { ++changes; });
    // Calls nest: after two DisableControls, one EnableControls still leaves the controls
    // disabled, and observers hear nothing until the second.
    ds.DisableControls();
    ds.DisableControls();
    for (ds.First(); !ds.Eof(); ds.Next()) {
    }
    ds.EnableControls();
    EXPECT_TRUE(ds.ControlsDisabled());
    EXPECT_EQ(changes, 0);
    ds.EnableControls();
    EXPECT_FALSE(ds.ControlsDisabled());
    EXPECT_EQ(scrolls, 4);  // First and three Next: the last one fires at Eof too
    EXPECT_EQ(changes, 1);  // one "everything changed" when enabled again
}

TEST_F(Numbers, CalculatedFieldsFollowTheCurrentRecord)
{
    // Fields cannot be added while the dataset is open, so it is closed first and created again
    // below.
    ds.Close();
    ds.AddField("DOBLE", ftInteger, 0, fkCalculated);
    ds.AddField("ETIQUETA", ftString, 5, fkCalculated);
    int calls = 0;
    // During the handler the state is dsCalcFields, in which calculated fields accept values and
    // data fields refuse them. Writing to ID here would otherwise alter stored data just by
    // displaying it.
    ds.OnCalcFields = [&calls](TClientDataSet& d) {
        ++calls;
        EXPECT_EQ(d.State(), dsCalcFields);
        d.FieldByName("DOBLE").SetAsInteger(d.FieldByName("ID").AsInteger() * 2);
        d.FieldByName("ETIQUETA").SetAsString("n=" + d.FieldByName("ID").AsString() + "...");
        EXPECT_THROW(d.FieldByName("ID").SetAsInteger(0), EDatabaseError);  // data fields are off limits
    };
    ds.CreateDataSet();
    EXPECT_EQ(calls, 0);  // nothing to compute on an empty dataset
    Add(3, "a");
    EXPECT_EQ(ds.FieldByName("DOBLE").AsInteger(), 6);  // after post
    EXPECT_EQ(ds.FieldByName("ETIQUETA").AsString(), "n=3..");  // cut to its size
    Add(5, "b");
    ds.First();
    EXPECT_EQ(ds.FieldByName("DOBLE").AsInteger(), 6);  // on scroll
    ds.Edit();
    ds.FieldByName("ID").SetAsInteger(10);
    // Recalculation happens as soon as ID is set, before Post; Cancel then brings back both ID 3
    // and its double, 6.
    EXPECT_EQ(ds.FieldByName("DOBLE").AsInteger(), 20);  // while editing
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("DOBLE").AsInteger(), 6);
    EXPECT_DB_ERROR(ds.Locate("DOBLE", 6), "El campo calculado 'DOBLE' no puede usarse en una búsqueda");
}

TEST_F(Numbers, ChangeLogRecordsWhatHappenedAndDeltaShowsIt)
{
    Add(1, "uno");
    Add(2, "dos");
    Add(3, "tres");
    // Merging makes the three rows the new baseline, so later changes are measured against them
    // and CancelUpdates returns to them.
    ds.MergeChangeLog();
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(ds.UpdateStatus(), usUnmodified);

    ds.First();
    ds.Edit();
    ds.FieldByName("NAME").Clear();
    ds.Post();
    EXPECT_EQ(ds.UpdateStatus(), usModified);
    ds.Edit();  // a second edit is still one modification
    ds.FieldByName("ID").SetAsInteger(10);
    ds.Post();
    ds.Next();
    ds.Delete();  // "dos"
    Add(4, "cuatro");
    EXPECT_EQ(ds.UpdateStatus(), usInserted);
    Add(5, "cinco");
    ds.Delete();  // inserted, then deleted: leaves no trace
    // Three changes remain: row 1 modified, row 2 deleted and row 4 inserted. The two edits of row
    // 1 count once.
    EXPECT_EQ(ds.ChangeCount(), 3);

    const std::vector<DeltaRow> delta = ds.Delta();
    // A modified row takes two entries, its original and its changed values, so three changes give
    // four rows. The values are indexed by field number: 0 is ID and 1 is NAME.
    ASSERT_EQ(delta.size(), 4u);
    EXPECT_EQ(delta[0].state, RowState::Original);
    EXPECT_EQ(delta[0].values[0].AsInteger(), 1);
    EXPECT_EQ(delta[0].values[1].AsString(), "uno");
    EXPECT_EQ(delta[1].state, RowState::Modified);
    EXPECT_EQ(delta[1].values[0].AsInteger(), 10);
    EXPECT_TRUE(delta[1].values[1].IsNull());  // changed to null
    EXPECT_EQ(delta[2].state, RowState::Deleted);
    EXPECT_EQ(delta[2].values[1].AsString(), "dos");
    EXPECT_EQ(delta[3].state, RowState::Inserted);
    EXPECT_EQ(delta[3].values[1].AsString(), "cuatro");

    // Undoes all three changes, and the deleted row returns to its old place between the other
    // two.
    ds.CancelUpdates();
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(Walk(ds, "NAME"), "uno,dos,tres");
}

TEST_F(Numbers, DeltaOfAModifiedRowLeavesUnchangedFieldsEmpty)
{
    Add(1, "uno");
    ds.MergeChangeLog();
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("UNO");
    ds.Post();
    const std::vector<DeltaRow> delta = ds.Delta();
    ASSERT_EQ(delta.size(), 2u);
    // Empty means the field was not changed, while null means it was changed to null, as in the
    // previous test. Code that reads a delta must keep the two apart.
    EXPECT_TRUE(delta[1].values[0].IsEmpty());
    EXPECT_EQ(delta[1].values[1].AsString(), "UNO");
    ds.Delete();  // a modified row deleted goes out with its original values
    const std::vector<DeltaRow> after = ds.Delta();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].state, RowState::Deleted);
    EXPECT_EQ(after[0].values[1].AsString(), "uno");
}

TEST_F(Numbers, WithoutLogChangesNothingIsLogged)
{
    // With logging off, inserts and edits are stored but leave nothing for Delta to report.
    ds.SetLogChanges(false);
    Add(1, "uno");
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("x");
    ds.Post();
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(ds.UpdateStatus(), usUnmodified);
}

TEST_F(Numbers, CloseDropsRowsAndFieldsMadeFromDefinitions)
{
    TClientDataSet other;
    other.FieldDefs().Add("A", ftInteger);
    other.CreateDataSet();
    EXPECT_EQ(other.FieldCount(), 1);
    other.Append();
    other.Fields(0).SetAsInteger(1);
    other.Post();
    other.Close();
    // These fields were built from FieldDefs, so Close removes them. The definitions stay, which
    // lets CreateDataSet build the fields again.
    EXPECT_EQ(other.FieldCount(), 0);
    other.CreateDataSet();
    EXPECT_TRUE(other.IsEmpty());
    Add(1, "uno");
    ds.Close();
    EXPECT_EQ(ds.FieldCount(), 2);  // persistent fields stay
    ds.CreateDataSet();
    EXPECT_TRUE(ds.IsEmpty());
}

// The load calls address fields by number, so the order of these definitions matters: COD_EMPL is
// 0 and SALDO is 5. Inserting a definition shifts the numbers used below.
class BulkLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.FieldDefs().Add("COD_EMPL", ftFloat);
        ds.FieldDefs().Add("NRO_CONT", ftString, 12);
        ds.FieldDefs().Add("COD_CONC", ftSmallint);
        ds.FieldDefs().Add("FEC_INGR", ftDate);
        ds.FieldDefs().Add("ACTIVO", ftBoolean);
        ds.FieldDefs().Add("SALDO", ftBCD).Precision = 18;
    }
    TClientDataSet ds;
};

TEST_F(BulkLoad, LoadsRowsAndOpensLikeOpen)
{
    int opened = 0;
    ds.AfterOpen = [&opened](TClientDataSet&) { ++opened; };
    ds.SetIndexFieldNames("COD_CONC");
    ds.BeginLoad();
    ds.LoadAppendRow();
    ds.LoadSetFloat(0, 1001);
    ds.LoadSetString(1, "ABCDEFGHIJKL");
    ds.LoadSetInteger(2, 7);
    ds.LoadSetDateTime(3, 43831);
    ds.LoadSetBoolean(4, true);
    ds.LoadSetCurrency(5, Currency{12345});
    // Starting a new row completes the previous one, and fields that are not set stay null.
    ds.LoadAppendRow();  // everything null
    ds.LoadSetInteger(2, -3);
    // EndLoad opens the dataset and fires AfterOpen once. Loaded rows count as unmodified, so the
    // change log stays empty.
    ds.EndLoad();
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName("COD_CONC").AsInteger(), -3);  // index order
    EXPECT_TRUE(ds.FieldByName("NRO_CONT").IsNull());
    ds.Next();
    EXPECT_EQ(ds.FieldByName("NRO_CONT").AsString(), "ABCDEFGHIJKL");
    EXPECT_EQ(ds.FieldByName("SALDO").AsCurrency().scaled, 12345);
    EXPECT_TRUE(ds.FieldByName("ACTIVO").AsBoolean());
    // The stored rows ignore the index: row 0 is the first one loaded (7), although -3 is first in
    // the view.
    EXPECT_EQ(ds.StoredRowCount(), 2u);  // insertion order
    EXPECT_EQ(ds.RowString(0, 1), "ABCDEFGHIJKL");
    EXPECT_EQ(ds.RowFloat(0, 0), 1001.0);
    EXPECT_EQ(ds.RowInteger(1, 2), -3);
    EXPECT_TRUE(ds.RowIsNull(1, 0));
    EXPECT_EQ(ds.RowDateTime(0, 3), 43831.0);
}

TEST_F(BulkLoad, ValueThatDoesNotFitIsRefusedAndTheLoadUndone)
{
    // The lambdas capture nothing, so they convert to plain function pointers and can sit in a
    // table beside the expected message.
    const struct {
        const char* name;
        void (*load)(TClientDataSet&);
        const char* message;
    } cases[] = {
        {"string of 13 characters", [](TClientDataSet& d) { d.LoadSetString(1, "ABCDEFGHIJKLM"); },
         "El valor 'ABCDEFGHIJKLM' excede el tamaño del campo 'NRO_CONT' (12 caracteres)"},
        {"smallint out of range", [](TClientDataSet& d) { d.LoadSetInteger(2, 40000); },
         "40000 no es un valor válido para el campo 'COD_CONC'. El rango permitido es de -32768 a 32767"},
        {"text into a number", [](TClientDataSet& d) { d.LoadSetString(0, "1"); },
         "Tipo incompatible para el campo 'COD_EMPL', se esperaba: Float real: String"},
        {"field number out of range", [](TClientDataSet& d) { d.LoadSetNull(6); }, "Campo número 6 fuera de rango"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ds.BeginLoad();
        ds.LoadAppendRow();
        // A valid value goes in first, so the failure has a partly filled row to undo. The size
        // counts characters, not bytes.
        ds.LoadSetString(1, "ÁÉÍÓÚÑÁÉÍÓÚÑ");  // 12 characters in 24 bytes fit
        // One refused value discards the whole load, leaving no rows and a closed dataset. The
        // next case can therefore start with BeginLoad again.
        EXPECT_DB_ERROR(c.load(ds), c.message);
        EXPECT_FALSE(ds.Active());
        EXPECT_EQ(ds.StoredRowCount(), 0u);
        ds.AbortLoad();  // harmless a second time
    }
}

TEST_F(BulkLoad, ReloadingAnOpenDatasetKeepsItOpen)
{
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("COD_CONC").SetAsInteger(1);
    ds.Post();
    // Loading replaces the existing rows without a Close, and the logged insert of row 1
    // disappears with them.
    ds.BeginLoad();
    ds.LoadAppendRow();
    ds.LoadSetInteger(2, 2);
    ds.EndLoad();
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(Walk(ds, "COD_CONC"), "2");
    EXPECT_EQ(ds.ChangeCount(), 0);
}

}  // namespace
