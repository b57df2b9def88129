#pragma once
// The client dataset of every remote query. Its rows come from a provider
// of the application server that RemoteServer reaches (AS_GetRecords with
// CommandText and Params), and its changes go back through AS_ApplyUpdates,
// at once after each Post and Delete while AutoApply is on.
//
// The statement lives twice, as CommandText and as the SQL line list, kept
// equal both ways; setting the command text closes the dataset.
//
// Failures: opening and applying raise what the connection or the server
// raise; an automatic apply that fails raises plat::Exception
// "<Name>: <message>" and leaves the changes pending. Errors the server
// reports per row go to OnReconcileError (by default MorfaReconcileError).
// The dataset does not own RemoteServer, which must outlive its use.

#include "data/ReconcileRow.h"
#include "data/TStringList.h"
#include "platform/Exception.h"
#include "platform/TClientDataSet.h"

#include <functional>
#include <string>

namespace data {

class SDCOMConnection;

class SClientDataSet : public plat::TClientDataSet {
public:
    using ReconcileErrorEvent =
        std::function<void(SClientDataSet&, const plat::EDatabaseError&, TUpdateKind, TReconcileAction&)>;
    // The standard reconcile-error dialog, which the forms layer supplies:
    // true when confirmed with OK, the chosen action in `action`; for
    // "correct" it leaves the edited values in `row`.
    using ReconcileDialog = std::function<bool(SClientDataSet&, ReconcileRow& row, TReconcileAction& action)>;

    explicit SClientDataSet(std::string name = {});
    ~SClientDataSet() override;

    SDCOMConnection* RemoteServer = nullptr;
    bool AutoApply = true;

    // Accepted and ignored: reading gives 0 or "".
    int Company() const { return 0; }
    void SetCompany(int) {}
    std::string Criteria() const { return {}; }
    void SetCriteria(const std::string&) {}
    std::string SortCriteria() const { return {}; }
    void SetSortCriteria(const std::string&) {}

    // Stored only: nothing here reads them.
    std::string SMainTable;
    bool SAuditFields = false;
    bool DebugMode = false;
    std::string CriteriaCR;
    std::string SUser;

    // The statement as lines. Changing the list changes the command text.
    TStringList& SQL() { return sql_; }
    const TStringList& SQL() const { return sql_; }
    // The same lines change nothing (an open dataset stays open).
    void SetSQL(const TStringList& lines);
    void SetCommandText(std::string text) override;
    // After the properties were read from a form resource.
    void Loaded();

    void Post() override;
    void Delete() override;
    // Sends the change log; 0 and no call when there is nothing to send.
    // On success the log is merged; with errors it stays and each error
    // goes to OnReconcileError. Returns the server's error count.
    int ApplyUpdates(int maxErrors) override;

    ReconcileErrorEvent OnReconcileError;
    // This dataset's dialog; when empty, the process-wide one (below).
    ReconcileDialog ReconcileErrorDialog;
    // The dialog of every dataset that has none of its own: the forms layer
    // installs its Qt dialog once; the batch command and the server do not.
    static void SetDefaultReconcileDialog(ReconcileDialog dialog);

    // The dialog's action ("abort" when not confirmed); without any dialog,
    // as VarunoReconcileError. "Correct" writes the edited values into the
    // current record (no automatic apply): the change stays pending. Unless
    // the action is "cancel", the dataset is left in edit state (inside an
    // apply, once the action is carried out on the change log).
    static void MorfaReconcileError(SClientDataSet& dataSet, const plat::EDatabaseError& e, TUpdateKind kind,
                                    TReconcileAction& action);
    // Raises EDatabaseError with the server's message.
    static void VarunoReconcileError(SClientDataSet& dataSet, const plat::EDatabaseError& e, TUpdateKind kind,
                                     TReconcileAction& action);

protected:
    void InternalOpen() override;

private:
    void autoApply();
    void writeBack(const ReconcileRow& row);
    void enterEditState();
    SDCOMConnection& server();

    TStringList sql_;
    ReconcileRow* reconciling_ = nullptr;  // the row the handler is deciding on
    bool writingBack_ = false;
    bool editAfterReconcile_ = false;  // the handler asked for edit state
};

}  // namespace data
