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

struct ReconcileItem {
    std::string message;
    TUpdateKind kind;
};

plat::Variant paramTriples(const plat::TParams& params)
{
    std::vector<plat::Variant> triples;
    for (int i = 0; i < params.Count(); ++i) {
        const plat::TParam& p = params.Items(i);
        triples.push_back(plat::VarArrayOf({p.Name, p.Value(), static_cast<int32_t>(p.DataType)}));
    }
    return plat::Variant(std::move(triples));
}

TUpdateKind kindOf(plat::RowState state)
{
    switch (state) {
    case plat::RowState::Inserted:
        return ukInsert;
    case plat::RowState::Deleted:
        return ukDelete;
    default:
        return ukModify;
    }
}

// The reconcile packet: the rows the server refused, each with its
// ERROR_MESSAGE. A reply that carries none still counts its errors.
std::vector<ReconcileItem> reconcileItems(const plat::Variant& reply, int errorCount)
{
    std::vector<ReconcileItem> items;
    if (reply.IsString() && !reply.AsString().empty()) {
        try {
            const plat::DeltaPacket packet = plat::ReadDeltaPacket(reply.AsString());
            int message = -1;
            for (int f = 0; f < packet.fields.Count(); ++f) {
                if (plat::SameText(packet.fields.Items(f).Name, "ERROR_MESSAGE"))
                    message = f;
            }
            for (const plat::DeltaRow& row : packet.rows) {
                if (message >= 0 && row.state != plat::RowState::Original)
                    items.push_back({row.values.at(static_cast<std::size_t>(message)).ToText(), kindOf(row.state)});
            }
        } catch (const plat::Exception&) {
            items.clear();
        }
    }
    if (items.empty())
        items.push_back({"El servidor de aplicaciones rechazó " + std::to_string(errorCount) + " cambio(s)", ukModify});
    return items;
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
    for (const ReconcileItem& item : reconcileItems(reply, errors)) {
        TReconcileAction action = raSkip;
        if (OnReconcileError)
            OnReconcileError(*this, plat::EDatabaseError(item.message), item.kind, action);
        if (action == raCancel || action == raRefresh) {
            CancelUpdates();
            break;
        }
        if (action == raMerge) {
            MergeChangeLog();
            break;
        }
        if (action == raAbort)
            break;
    }
    return errors;
}

void SClientDataSet::MorfaReconcileError(SClientDataSet& dataSet, const plat::EDatabaseError& e, TUpdateKind kind,
                                         TReconcileAction& action)
{
    if (!dataSet.ReconcileErrorDialog) {
        VarunoReconcileError(dataSet, e, kind, action);
        return;
    }
    if (!dataSet.ReconcileErrorDialog(dataSet, e, kind, action))
        action = raAbort;
}

void SClientDataSet::VarunoReconcileError(SClientDataSet&, const plat::EDatabaseError& e, TUpdateKind,
                                          TReconcileAction&)
{
    throw plat::EDatabaseError(e.what());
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
    if (!AutoApply || ChangeCount() == 0)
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
