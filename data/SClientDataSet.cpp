#include "data/SClientDataSet.h"

#include "data/SDCOMConnection.h"
#include "platform/DataPacket.h"
#include "platform/StrUtils.h"

#include <vector>

namespace data {

namespace {

// The provider interface's own "all rows" and "no limit".
constexpr int32_t kAllRecords = -1;
constexpr int32_t kNoErrorLimit = -1;

plat::Variant paramTriples(const plat::TParams& params)
{
    std::vector<plat::Variant> triples;
    for (int i = 0; i < params.Count(); ++i) {
        const plat::TParam& p = params.Items(i);
        triples.push_back(plat::VarArrayOf({p.Name, p.Value(), static_cast<int32_t>(p.DataType)}));
    }
    return plat::Variant(std::move(triples));
}

// The columns the server puts before the row's own values.
bool isErrorColumn(const std::string& name)
{
    return plat::SameText(name, "ERROR_ROW") || plat::SameText(name, "ERROR_STATE") ||
           plat::SameText(name, "ERROR_MESSAGE");
}

TUpdateKind kindOf(int state)
{
    switch (static_cast<plat::RowState>(state)) {
    case plat::RowState::Inserted:
        return ukInsert;
    case plat::RowState::Deleted:
        return ukDelete;
    default:
        return ukModify;
    }
}

// The reconcile packet: one row per change the server refused, with its
// message, its state and the values it tried to write. A reply that
// carries none still counts its errors.
std::vector<ReconcileRow> reconcileRows(const plat::Variant& reply, int errorCount)
{
    std::vector<ReconcileRow> rows;
    if (reply.IsString() && !reply.AsString().empty()) {
        try {
            plat::TClientDataSet packet;
            plat::LoadDataPacket(packet, reply.AsString());
            const plat::TField* message = packet.FindField("ERROR_MESSAGE");
            const plat::TField* state = packet.FindField("ERROR_STATE");
            for (packet.First(); message != nullptr && !packet.Eof(); packet.Next()) {
                ReconcileRow row;
                row.message = message->AsString();
                row.kind = state != nullptr ? kindOf(state->AsInteger()) : ukModify;
                for (int f = 0; f < packet.FieldCount(); ++f)
                    if (const plat::TField& field = packet.Fields(f); !isErrorColumn(field.FieldName()))
                        row.fields.push_back({field.FieldName(), field.AsVariant()});
                rows.push_back(std::move(row));
            }
        } catch (const plat::Exception&) {
            rows.clear();
        }
    }
    if (rows.empty())
        rows.push_back({"El servidor de aplicaciones rechazó " + std::to_string(errorCount) + " cambio(s)", ukModify, {}});
    return rows;
}

SClientDataSet::ReconcileDialog& defaultDialog()
{
    static SClientDataSet::ReconcileDialog dialog;
    return dialog;
}

}  // namespace

SClientDataSet::SClientDataSet(std::string name) : plat::TClientDataSet(std::move(name))
{
    OnReconcileError = &SClientDataSet::MorfaReconcileError;
    sql_.OnChange = [this] { SetCommandText(sql_.Text()); };
}

SClientDataSet::~SClientDataSet() { sql_.OnChange = nullptr; }

void SClientDataSet::SetCommandText(std::string text)
{
    plat::TClientDataSet::SetCommandText(std::move(text));
    Close();
    // The list's notification comes back here; the comparison ends the round trip.
    if (sql_.Text() != CommandText())
        sql_.SetText(CommandText());
}

void SClientDataSet::SetSQL(const TStringList& lines)
{
    if (lines.Text() == sql_.Text())
        return;
    Close();
    sql_.BeginUpdate();
    sql_.Assign(lines);
    sql_.EndUpdate();
    if (CommandText() != sql_.Text())
        SetCommandText(sql_.Text());
}

void SClientDataSet::Loaded()
{
    if (!CommandText().empty() && CommandText() != sql_.Text())
        sql_.SetText(CommandText());
}

void SClientDataSet::Post()
{
    plat::TClientDataSet::Post();
    autoApply();
}

void SClientDataSet::Delete()
{
    plat::TClientDataSet::Delete();
    autoApply();
}

int SClientDataSet::ApplyUpdates(int maxErrors)
{
    if (ChangeCount() == 0)
        return 0;
    std::vector<plat::Variant> args{ProviderName(), plat::SaveDeltaPacket(*this), static_cast<int32_t>(maxErrors),
                                    int32_t{0}, plat::Variant()};
    const plat::Variant reply = server().AppServer().Call("AS_ApplyUpdates", args);
    const int errors = args[3].IsEmptyOrNull() ? 0 : args[3].AsInteger();
    if (errors == 0) {
        MergeChangeLog();
        return 0;
    }
    // The server refused the call's rows as a whole (one transaction), so
    // an action applies to the whole change log.
    for (ReconcileRow& row : reconcileRows(reply, errors)) {
        TReconcileAction action = raSkip;
        reconciling_ = &row;
        try {
            if (OnReconcileError)
                OnReconcileError(*this, plat::EDatabaseError(row.message), row.kind, action);
        } catch (...) {
            reconciling_ = nullptr;
            editAfterReconcile_ = false;
            throw;
        }
        reconciling_ = nullptr;
        if (action == raCancel || action == raRefresh) {
            CancelUpdates();
            break;
        }
        if (action == raMerge) {
            MergeChangeLog();
            break;
        }
        if (action == raCorrect) {
            writeBack(row);
            break;
        }
        if (action == raAbort)
            break;
    }
    // Merging and cancelling need browse mode: the handler's edit state
    // comes once the action is carried out.
    if (editAfterReconcile_) {
        editAfterReconcile_ = false;
        enterEditState();
    }
    return errors;
}

void SClientDataSet::SetDefaultReconcileDialog(ReconcileDialog dialog) { defaultDialog() = std::move(dialog); }

void SClientDataSet::writeBack(const ReconcileRow& row)
{
    if (!Active() || IsEmpty() || row.kind == ukDelete)
        return;
    Edit();
    for (const ReconcileRow::Field& field : row.fields)
        if (plat::TField* target = FindField(field.name); target != nullptr && !target->ReadOnly) {
            // A dialog edits text: the field reads it as its own type.
            if (field.value.IsString())
                target->SetAsString(field.value.AsString());
            else
                target->SetAsVariant(field.value);
        }
    writingBack_ = true;
    try {
        Post();
    } catch (...) {
        writingBack_ = false;
        throw;
    }
    writingBack_ = false;
}

void SClientDataSet::MorfaReconcileError(SClientDataSet& dataSet, const plat::EDatabaseError& e, TUpdateKind kind,
                                         TReconcileAction& action)
{
    const ReconcileDialog& dialog = dataSet.ReconcileErrorDialog ? dataSet.ReconcileErrorDialog : defaultDialog();
    if (!dialog) {
        VarunoReconcileError(dataSet, e, kind, action);
        return;
    }
    // A handler called by hand, outside an apply, has only the message.
    ReconcileRow own{e.what(), kind, {}};
    ReconcileRow& row = dataSet.reconciling_ != nullptr ? *dataSet.reconciling_ : own;
    if (!dialog(dataSet, row, action))
        action = raAbort;
    if (action == raCancel)
        return;
    // The record stays open for the user to put right, as the dialog left it.
    if (dataSet.reconciling_ != nullptr)
        dataSet.editAfterReconcile_ = true;
    else
        dataSet.enterEditState();
}

void SClientDataSet::VarunoReconcileError(SClientDataSet&, const plat::EDatabaseError& e, TUpdateKind,
                                          TReconcileAction&)
{
    throw plat::EDatabaseError(e.what());
}

void SClientDataSet::enterEditState()
{
    // Edit on an empty dataset would append a record nobody asked for.
    if (Active() && !IsEmpty())
        Edit();
}

void SClientDataSet::InternalOpen()
{
    std::vector<plat::Variant> args{ProviderName(), kAllRecords,   int32_t{0}, int32_t{0},
                                    CommandText(),  paramTriples(Params()), plat::Variant()};
    const plat::Variant packet = server().AppServer().Call("AS_GetRecords", args);
    plat::LoadDataPacket(*this, packet.AsString());
}

void SClientDataSet::autoApply()
{
    if (!AutoApply || writingBack_ || ChangeCount() == 0)
        return;
    try {
        ApplyUpdates(kNoErrorLimit);
    } catch (const std::exception& e) {
        throw plat::Exception(Name + ": " + e.what());
    }
}

SDCOMConnection& SClientDataSet::server()
{
    if (RemoteServer == nullptr)
        throw plat::EDatabaseError(Name + ": falta la conexión con el servidor de aplicaciones (RemoteServer)");
    return *RemoteServer;
}

}  // namespace data
