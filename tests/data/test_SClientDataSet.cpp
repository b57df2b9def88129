#include "data/SClientDataSet.h"

#include "StandInServer.h"
#include "data/SDCOMConnection.h"
#include "platform/DataPacket.h"

#include <gtest/gtest.h>

using data::SClientDataSet;

namespace {

// Members are declared in order of dependency: the registry is built from state, the connection
// from the registry, and SetUp points ds at the connection. Destruction runs the other way, so ds
// goes while the connection it points at still exists.
class SClientDataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state->packet = standin::ContractsPacket();
        connection.SetServerName(std::string(data::ServerRegistry::kClassicProgId));
        ds.RemoteServer = &connection;
        ds.SetProviderName("DtsPNmContr");
    }

    // A method that was not called reads as 0, which is how the tests show that nothing was sent.
    int calls(const std::string& method) { return state->calls[method]; }

    // Changes the record that is current after opening, whose name starts out as ANA. With
    // AutoApply on, Post also sends the change, so an exception from the server comes out of this
    // helper.
    void editFirstName(const std::string& name)
    {
        ds.Open();
        ds.Edit();
        ds.FieldByName("NOM_EMPL").SetAsString(name);
        ds.Post();
    }

    std::shared_ptr<standin::ServerState> state = std::make_shared<standin::ServerState>();
    std::unique_ptr<data::ServerRegistry> registry = standin::Registry(state);
    data::SDCOMConnection connection{"DCOMCnction", *registry};
    SClientDataSet ds{"QryNmContr"};
};

TEST_F(SClientDataSetTest, SettingCommandTextClosesAndKeepsSqlEqual)
{
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "closed");
        if (open)
            ds.Open();
        // The second pass sets the very text the first pass left behind, so even an unchanged
        // command text closes an open dataset. SetSQL behaves differently, as a later test shows.
        ds.SetCommandText("SELECT COD_EMPL\nFROM NM_CONTR");
        EXPECT_FALSE(ds.Active());
        // The list ends every line with a line feed, so equality means the command text gained the
        // final one too.
        EXPECT_EQ(ds.SQL().Text(), ds.CommandText());
        EXPECT_EQ(ds.SQL().Count(), 2);
    }
}

// No setter of the dataset is called here: the list's own change notification has to carry each
// Add into the command text.
TEST_F(SClientDataSetTest, ChangingTheSqlListSetsTheCommandText)
{
    ds.SQL().Add("SELECT * FROM NM_CONTR");
    ds.SQL().Add("WHERE COD_EMPR = 1");
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM NM_CONTR\nWHERE COD_EMPR = 1\n");
}

TEST_F(SClientDataSetTest, AssigningTheSameSqlKeepsAnOpenDataSetOpen)
{
    ds.SQL().SetText("SELECT * FROM NM_CONTR");
    ds.Open();
    // A new list object with equal lines counts as no change, so the comparison is by content.
    ds.SetSQL(data::TStringList({"SELECT * FROM NM_CONTR"}));
    EXPECT_TRUE(ds.Active());
    // Still one fetch: the dataset was not closed and quietly reopened in between.
    EXPECT_EQ(calls("AS_GetRecords"), 1);

    ds.SetSQL(data::TStringList({"SELECT 1", "FROM NM_CONTR"}));
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.CommandText(), "SELECT 1\nFROM NM_CONTR\n");
}

TEST_F(SClientDataSetTest, LoadedTakesTheCommandTextIntoSql)
{
    // As a form resource leaves it: the command text set while nothing listened.
    ds.SQL().OnChange = nullptr;
    // The qualified call runs the base class setter, so the step that copies the text into SQL is
    // skipped and only Loaded can make up for it.
    ds.plat::TClientDataSet::SetCommandText("SELECT 2");
    ds.Loaded();
    EXPECT_EQ(ds.SQL().Text(), "SELECT 2\n");
}

// The setters accept a value and drop it: the getters stay at 0 and empty, and no condition or
// ordering slips into the command text.
TEST_F(SClientDataSetTest, CompanyCriteriaAndSortCriteriaAreIgnored)
{
    ds.SetCompany(7);
    ds.SetCriteria("COD_EMPL = 1");
    ds.SetSortCriteria("NOM_EMPL");
    EXPECT_EQ(ds.Company(), 0);
    EXPECT_EQ(ds.Criteria(), "");
    EXPECT_EQ(ds.SortCriteria(), "");
    EXPECT_TRUE(ds.CommandText().empty());
}

TEST_F(SClientDataSetTest, OpenSendsProviderCommandTextAndParamTriples)
{
    ds.SetCommandText("SELECT * FROM NM_CONTR WHERE COD_EMPR = :EMPRESA");
    ds.Params().CreateParam(plat::ftInteger, "EMPRESA").SetAsInteger(1);
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName("NOM_EMPL").AsString(), "ANA");

    // back() is the latest call, so nothing may reach the server between Open and this line.
    const std::vector<plat::Variant>& args = state->argsOf.back();
    ASSERT_EQ(args.size(), 7u);
    EXPECT_EQ(args[0].AsString(), "DtsPNmContr");
    EXPECT_EQ(args[1].AsInteger(), -1);
    EXPECT_EQ(args[4].AsString(), ds.CommandText());
    // Each parameter travels as its own array of name, value and field type; one parameter gives
    // one such triple.
    ASSERT_EQ(args[5].Elements().size(), 1u);
    const plat::Variant& triple = args[5][0];
    EXPECT_EQ(triple[0].AsString(), "EMPRESA");
    EXPECT_EQ(triple[1].AsInteger(), 1);
    EXPECT_EQ(triple[2].AsInteger(), plat::ftInteger);
}

TEST_F(SClientDataSetTest, AutoApplyOffKeepsTheChangeLog)
{
    ds.AutoApply = false;
    editFirstName("ANA MARIA");
    EXPECT_EQ(ds.ChangeCount(), 1);
    EXPECT_EQ(calls("AS_ApplyUpdates"), 0);
}

// AutoApply is left on, so the zero shows that an empty change log is not sent.
TEST_F(SClientDataSetTest, AutoApplyWithNothingChangedMakesNoCall)
{
    ds.Open();
    ds.Post();  // browse state: nothing to post, nothing logged
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(calls("AS_ApplyUpdates"), 0);
}

TEST_F(SClientDataSetTest, AutoApplySendsTheDeltaAfterPostAndDelete)
{
    editFirstName("ANA MARIA");
    EXPECT_EQ(calls("AS_ApplyUpdates"), 1);
    // An accepted apply empties the log, otherwise the next one would send the same change again.
    EXPECT_EQ(ds.ChangeCount(), 0);
    const std::vector<plat::Variant>& args = state->argsOf.back();
    EXPECT_EQ(args[0].AsString(), "DtsPNmContr");
    EXPECT_EQ(args[2].AsInteger(), -1);
    const plat::DeltaPacket delta = plat::ReadDeltaPacket(args[1].AsString());
    // One modified record takes two rows in the delta: the values before the edit, then the row
    // marked Modified with the new ones.
    ASSERT_EQ(delta.rows.size(), 2u);
    EXPECT_EQ(delta.rows[1].state, plat::RowState::Modified);
    EXPECT_EQ(delta.rows[1].values[1].AsString(), "ANA MARIA");

    // Delete needs no Post to be sent; the count goes from 1 to 2 by itself.
    ds.Delete();
    EXPECT_EQ(calls("AS_ApplyUpdates"), 2);
    EXPECT_EQ(ds.ChangeCount(), 0);
}

// applyFailure makes the whole call fail, while applyErrors lets it return with refused rows. The
// record was already posted locally when the call failed, so the change stays in the log and can
// be sent again.
TEST_F(SClientDataSetTest, AutoApplyFailureNamesTheDataSetAndKeepsTheChanges)
{
    state->applyFailure = "NM_CONTR bloqueada";
    try {
        editFirstName("ANA MARIA");
        FAIL() << "no exception";
    } catch (const plat::Exception& e) {
        EXPECT_STREQ(e.what(), "QryNmContr: NM_CONTR bloqueada");
    }
    EXPECT_EQ(ds.ChangeCount(), 1);
}

TEST_F(SClientDataSetTest, ServerErrorsGoToTheReconcileHandler)
{
    state->applyErrors = 1;
    ds.AutoApply = false;
    editFirstName("ANA MARIA");

    // Without a dialog the default raises the server's message.
    EXPECT_THROW(ds.ApplyUpdates(-1), plat::EDatabaseError);
    EXPECT_EQ(ds.ChangeCount(), 1);

    std::string seen;
    // The handler picks the action through its reference parameter and returns true to confirm it.
    ds.ReconcileErrorDialog = [&](SClientDataSet&, data::ReconcileRow& row, data::TReconcileAction& action) {
        seen = row.message;
        action = data::raCancel;
        return true;
    };
    // The result is the server's error count, so it stays 1 although cancelling has settled the
    // row locally.
    EXPECT_EQ(ds.ApplyUpdates(-1), 1);
    EXPECT_FALSE(seen.empty());
    EXPECT_EQ(ds.ChangeCount(), 0);  // cancelled
    EXPECT_EQ(ds.FieldByName("NOM_EMPL").AsString(), "ANA");
}

// A confirmed merge would empty the log, as the table further down shows. One change left
// therefore means that returning false discards the chosen action.
TEST_F(SClientDataSetTest, NotConfirmingTheDialogAbortsAndKeepsTheChanges)
{
    state->applyErrors = 1;
    ds.AutoApply = false;
    editFirstName("ANA MARIA");
    ds.ReconcileErrorDialog = [](SClientDataSet&, data::ReconcileRow&, data::TReconcileAction& action) {
        action = data::raMerge;
        return false;
    };
    EXPECT_EQ(ds.ApplyUpdates(-1), 1);
    EXPECT_EQ(ds.ChangeCount(), 1);
}

// The server's reconcile packet: ERROR_ROW, ERROR_STATE, ERROR_MESSAGE, then
// the values it tried to write.
std::string refusal(int state, const char* message, const char* name)
{
    // A scratch dataset serves as packet writer: the field definitions must come before
    // CreateDataSet, and Post before saving, so that the row is part of the packet.
    plat::TClientDataSet ds;
    ds.FieldDefs().Add("ERROR_ROW", plat::ftInteger);
    ds.FieldDefs().Add("ERROR_STATE", plat::ftInteger);
    ds.FieldDefs().Add("ERROR_MESSAGE", plat::ftMemo);
    // The ERROR_ columns are not handed to the dialog as fields, so these two become fields[0] and
    // fields[1]; that is why the handlers reach the name with at(1).
    ds.FieldDefs().Add("COD_EMPL", plat::ftInteger);
    ds.FieldDefs().Add("NOM_EMPL", plat::ftString, 40);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("ERROR_ROW").SetAsInteger(1);
    ds.FieldByName("ERROR_STATE").SetAsInteger(state);
    ds.FieldByName("ERROR_MESSAGE").SetAsString(message);
    ds.FieldByName("COD_EMPL").SetAsInteger(1);
    ds.FieldByName("NOM_EMPL").SetAsString(name);
    ds.Post();
    return plat::SaveDataPacket(ds);
}

// The dialog gets the server's own message, the kind and the refused values;
// "correct" writes its edits into the record and leaves them to send.
TEST_F(SClientDataSetTest, TheDialogSeesTheRefusedRowAndCorrectWritesItBack)
{
    state->applyErrors = 1;
    // ERROR_STATE decides the kind the dialog is told: 8 arrives as ukModify here, and 4 as
    // ukInsert in the next test.
    state->applyReply = plat::Variant(refusal(8, "Nombre duplicado", "ANA MARIA"));
    // Off during the edit, so that Post leaves the change for the explicit ApplyUpdates below.
    ds.AutoApply = false;
    editFirstName("ANA MARIA");
    data::ReconcileRow seen;
    ds.AutoApply = true;  // the write-back posts: it must not send again
    ds.ReconcileErrorDialog = [&](SClientDataSet&, data::ReconcileRow& row, data::TReconcileAction& action) {
        // Copied before the field is overwritten, so seen keeps the refused value and not the
        // correction.
        seen = row;
        row.fields.at(1).value = plat::Variant("ANA MARÍA");
        action = data::raCorrect;
        return true;
    };
    EXPECT_EQ(ds.ApplyUpdates(-1), 1);
    EXPECT_EQ(seen.message, "Nombre duplicado");
    EXPECT_EQ(seen.kind, data::ukModify);
    ASSERT_EQ(seen.fields.size(), 2u);
    EXPECT_EQ(seen.fields[1].name, "NOM_EMPL");
    EXPECT_EQ(seen.fields[1].value.ToText(), "ANA MARIA");
    EXPECT_EQ(ds.FieldByName("NOM_EMPL").AsString(), "ANA MARÍA");
    EXPECT_EQ(ds.ChangeCount(), 1);
    EXPECT_EQ(calls("AS_ApplyUpdates"), 1) << "the write-back itself sends nothing";
}

// The forms layer installs one dialog for every dataset without its own.
TEST_F(SClientDataSetTest, TheProcessWideDialogServesDataSetsWithoutTheirOwn)
{
    state->applyErrors = 1;
    state->applyReply = plat::Variant(refusal(4, "Llave repetida", "ANA"));
    ds.AutoApply = false;
    editFirstName("ANA MARIA");
    // Starts at a different kind than expected, so ukInsert can only come from the dialog having
    // run.
    data::TUpdateKind kind = data::ukModify;
    SClientDataSet::SetDefaultReconcileDialog(
        [&](SClientDataSet&, data::ReconcileRow& row, data::TReconcileAction& action) {
            kind = row.kind;
            action = data::raCancel;
            return true;
        });
    EXPECT_EQ(ds.ApplyUpdates(-1), 1);
    // The dialog is shared by the whole process and holds a reference to the local kind, so it
    // must be removed before this test ends.
    SClientDataSet::SetDefaultReconcileDialog(nullptr);
    EXPECT_EQ(kind, data::ukInsert);
    EXPECT_EQ(ds.ChangeCount(), 0);
}

// After the dialog the record is open for editing, once the action has been
// carried out on the change log; only "cancel" leaves browse mode.
TEST_F(SClientDataSetTest, EveryActionButCancelLeavesTheDataSetInEditState)
{
    // The last two columns tell the actions apart. Merge keeps the new value but empties the log,
    // refresh empties it and returns to ANA, and correct takes the dialog's value and still has it
    // to send.
    const struct {
        const char* name;
        bool confirmed;
        data::TReconcileAction action;
        plat::TDataSetState state;
        int changes;
        const char* value;
    } cases[] = {
        {"not confirmed: abort", false, data::raSkip, plat::dsEdit, 1, "ANA MARIA"},
        {"skip", true, data::raSkip, plat::dsEdit, 1, "ANA MARIA"},
        {"abort", true, data::raAbort, plat::dsEdit, 1, "ANA MARIA"},
        {"merge", true, data::raMerge, plat::dsEdit, 0, "ANA MARIA"},
        {"correct", true, data::raCorrect, plat::dsEdit, 1, "ANA MARÍA"},
        {"refresh", true, data::raRefresh, plat::dsEdit, 0, "ANA"},
        {"cancel", true, data::raCancel, plat::dsBrowse, 0, "ANA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what the previous case left, so the Open inside editFirstName starts again from
        // the server's packet.
        ds.Close();
        state->applyErrors = 1;
        state->applyReply = plat::Variant(refusal(8, "Nombre duplicado", "ANA MARIA"));
        ds.AutoApply = false;
        editFirstName("ANA MARIA");
        ds.ReconcileErrorDialog = [&c](SClientDataSet&, data::ReconcileRow& row, data::TReconcileAction& action) {
            // Every case edits the row, which shows that actions other than correct ignore the
            // edit.
            row.fields.at(1).value = plat::Variant("ANA MARÍA");
            action = c.action;
            return c.confirmed;
        };
        EXPECT_EQ(ds.ApplyUpdates(-1), 1);
        EXPECT_EQ(static_cast<int>(ds.State()), static_cast<int>(c.state));
        EXPECT_EQ(ds.ChangeCount(), c.changes);
        EXPECT_EQ(ds.FieldByName("NOM_EMPL").AsString(), c.value);
        // Most cases end with the record open for editing; this leaves that state before the next
        // round.
        ds.Cancel();
    }

    // Called by hand, outside an apply, it opens the record at once.
    ds.ReconcileErrorDialog = [](SClientDataSet&, data::ReconcileRow&, data::TReconcileAction& action) {
        action = data::raSkip;
        return true;
    };
    data::TReconcileAction action = data::raSkip;
    SClientDataSet::MorfaReconcileError(ds, plat::EDatabaseError("Nombre duplicado"), data::ukModify, action);
    EXPECT_EQ(static_cast<int>(ds.State()), static_cast<int>(plat::dsEdit));
}

TEST_F(SClientDataSetTest, OpenWithoutRemoteServerFailsClosed)
{
    // With no connection there is nowhere to fetch from: Open must raise and must not leave the
    // dataset half open.
    ds.RemoteServer = nullptr;
    EXPECT_THROW(ds.Open(), plat::EDatabaseError);
    EXPECT_FALSE(ds.Active());
}

}  // namespace
