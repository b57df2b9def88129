#pragma once
// The in-memory client dataset: typed fields, rows kept compactly in the
// dataset's own storage, indexes, filters, a change log and the events the
// forms and data modules hook. Every remote query derives from it.
//
// Ownership: the dataset owns its fields, field and index definitions,
// parameters and rows. TField references stay valid until the field is
// removed (persistent fields: never; fields made from FieldDefs: on Close).
// Failures raise EDatabaseError with the platform's Spanish messages; an
// EAbort thrown by a Before... handler cancels the operation silently and
// leaves the dataset as it was. Single-threaded: one thread owns a dataset.
//
// Order of navigation: the current index (IndexName or IndexFieldNames),
// else insertion order. With Filtered on, only the rows that pass Filter and
// OnFilterRecord are visible; RecNo and RecordCount count those. A filter
// that is a conjunction of equalities on a prefix of any index's fields is
// answered by a binary search on that index, not by a scan.

#include "platform/DeltaRow.h"
#include "platform/EnumSet.h"
#include "platform/TField.h"
#include "platform/TFieldDefs.h"
#include "platform/TIndexDefs.h"
#include "platform/TParams.h"
#include "platform/Variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class DataSetCore;
struct IndexKeyPart;

enum TDataSetState : uint8_t { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };
enum TUpdateStatus : uint8_t { usUnmodified, usModified, usInserted, usDeleted };
enum TLocateOption : uint8_t { loCaseInsensitive, loPartialKey };
using TLocateOptions = EnumSet<TLocateOption>;
enum TFilterOption : uint8_t { foCaseInsensitive, foNoPartialCompare };
using TFilterOptions = EnumSet<TFilterOption>;
// What a data-aware control hears (not sent while controls are disabled).
enum class TDataChange : uint8_t { DataSetChanged, RecordChanged, Scrolled, StateChanged };

// A row's identity, valid until the dataset is closed or emptied.
struct TBookmark {
    uint32_t row = UINT32_MAX;
    bool IsValid() const { return row != UINT32_MAX; }
    friend bool operator==(TBookmark, TBookmark) = default;
};

class TClientDataSet {
public:
    using DataSetEvent = std::function<void(TClientDataSet&)>;
    using FilterRecordEvent = std::function<void(TClientDataSet&, bool& accept)>;
    using DataChangeEvent = std::function<void(TClientDataSet&, TDataChange)>;

    explicit TClientDataSet(std::string name = {});
    virtual ~TClientDataSet();
    TClientDataSet(const TClientDataSet&) = delete;
    TClientDataSet& operator=(const TClientDataSet&) = delete;

    std::string Name;  // component name, for messages of later layers

    // --- Fields -----------------------------------------------------------
    // A persistent field (closed dataset only). Raises "Nombre de campo
    // duplicado '<name>'"; a string needs a width ("Tamaño de campo inválido").
    TField& AddField(std::string name, TFieldType type, int size = 0, TFieldKind kind = fkData);
    int FieldCount() const;
    TField& Fields(int i) const;
    TField& FieldByName(std::string_view name) const;  // "Campo '<name>' no encontrado"
    TField* FindField(std::string_view name) const;    // case-insensitive; nullptr when absent
    int DataFieldCount() const;                        // data (not calculated) fields
    TField& DataFields(int i) const;                   // i = index among data fields
    TFieldDefs& FieldDefs() { return fieldDefs_; }
    TIndexDefs& IndexDefs() { return indexDefs_; }
    const TIndexDefs& IndexDefs() const { return indexDefs_; }

    // --- Opening and closing ---------------------------------------------
    // Creates an empty, open dataset from the persistent fields (FieldDefs
    // are refreshed from them) or, without them, from FieldDefs.
    void CreateDataSet();
    // Runs InternalOpen, which loads the rows; the base class has no
    // provider and raises "Falta el proveedor de datos o el paquete de datos".
    void Open();
    // Closing drops the rows and the change log (there is nowhere to keep them).
    void Close();
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return state_; }
    void EmptyDataSet();  // every row and the change log; stays open
    void ClearFields();   // every data field of the edit buffer to null (edit or insert)

    // --- Editing ----------------------------------------------------------
    void Append();  // new row at the end of the order
    void Insert();  // new row before the current one (insertion order only)
    void Edit();    // on an empty dataset: Append, as the platform does
    virtual void Post();
    void Cancel();
    virtual void Delete();  // in insert state: Cancel
    bool Modified() const { return modified_; }

    // --- Navigation -------------------------------------------------------
    // Moving while editing posts a modified record first (cancels an
    // untouched one).
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);  // rows actually moved
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    int RecNo() const;          // 1-based in the visible order; 0 when empty, -1 while inserting
    void SetRecNo(int recNo);   // clamped to 1..RecordCount
    int RecordCount() const;    // visible rows
    bool IsEmpty() const { return RecordCount() == 0; }

    // fields "A;B"; values one Variant or an array with one per field.
    // Moves to the first visible match and returns true; else stays and
    // returns false. Exact equality on an index's leading fields uses it.
    bool Locate(std::string_view fields, const Variant& values, TLocateOptions options = {});
    // The result fields ("X" or "X;Y" -> array) of the first visible match,
    // Null when there is none; the position does not change. Calculated
    // result fields read Null (they exist for the current record only).
    Variant Lookup(std::string_view keyFields, const Variant& keyValues, std::string_view resultFields);

    TBookmark GetBookmark() const;  // invalid when empty
    // Raises "Registro no encontrado" when the row is gone or hidden.
    void GotoBookmark(TBookmark bookmark);
    bool BookmarkValid(TBookmark bookmark) const;

    // While disabled (counted) the data observers (grids) do not fire; the
    // last EnableControls tells them once. The scroll events (BeforeScroll,
    // AfterScroll) still fire: master-detail couplings walk on them, and a
    // reader that must not move its details sets them aside. Calculated
    // fields are still computed.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return controlsDisabled_ > 0; }
    int AddDataObserver(DataChangeEvent observer);  // returns an id for RemoveDataObserver
    void RemoveDataObserver(int id);

    // --- Indexes ----------------------------------------------------------
    // Setting one clears the other; "" means insertion order. The current
    // row stays current. Unknown names raise "Índice '<name>' no encontrado".
    const std::string& IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(std::string fields);
    const std::string& IndexName() const { return indexName_; }
    void SetIndexName(std::string name);

    // --- Filters ----------------------------------------------------------
    // Comparisons (= <> < > <= >=) of fields, quoted strings ('O''Brien') and
    // numbers ('.' decimal point), IS [NOT] NULL, AND, OR, NOT, parentheses,
    // [bracketed names]. A bad text raises "Error en la expresión del filtro
    // en la posición <n>: se esperaba <what>" when set. Changing the filter
    // of an open, filtered dataset moves to the first visible row.
    const std::string& Filter() const { return filterText_; }
    void SetFilter(std::string text);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);
    TFilterOptions FilterOptions() const { return filterOptions_; }
    void SetFilterOptions(TFilterOptions options);
    const FilterRecordEvent& OnFilterRecord() const { return onFilterRecord_; }
    void SetOnFilterRecord(FilterRecordEvent handler);
    // Re-applies filter and order after a handler's conditions changed.
    void Refresh();

    // --- Change log -------------------------------------------------------
    bool LogChanges() const { return logChanges_; }
    void SetLogChanges(bool log);
    int ChangeCount() const;
    void MergeChangeLog();   // accepts every change: the log empties
    void CancelUpdates();    // undoes every logged change
    TUpdateStatus UpdateStatus() const;  // of the current row
    // In change order; each Modified row is preceded by its Original.
    std::vector<DeltaRow> Delta() const;
    // Sends the change log to the provider; the base class has none and
    // raises "Falta el proveedor de datos o el paquete de datos".
    virtual int ApplyUpdates(int maxErrors);

    // --- Remote query properties (used by later layers) -------------------
    TParams& Params() { return params_; }
    const TParams& Params() const { return params_; }
    const std::string& ProviderName() const { return providerName_; }
    virtual void SetProviderName(std::string name) { providerName_ = std::move(name); }
    const std::string& CommandText() const { return commandText_; }
    virtual void SetCommandText(std::string text) { commandText_ = std::move(text); }

    // --- Events -----------------------------------------------------------
    DataSetEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    DataSetEvent BeforeScroll, AfterScroll;
    DataSetEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    DataSetEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    DataSetEvent BeforeDelete, AfterDelete;
    DataSetEvent OnNewRecord;
    DataSetEvent OnCalcFields;  // sets the calculated fields of the active record

    // --- Bulk loading (data packet reader, server) ------------------------
    // Fast path: no events, no change log, no required checks; types and
    // widths are enforced (a value that does not fit raises EDatabaseError
    // and the load is undone: dataset empty and closed).
    // field = index among data fields, in field order. With persistent
    // fields those define the layout (FieldDefs are rewritten from them), so
    // a reader should map its columns by name (FindField) in that case.
    // Appends a copy of every visible row of `source`, in its order, fields
    // matched by name (those the source lacks stay null), then goes to the
    // first row. Browse state only. Rows are logged as insertions when
    // LogChanges. Between datasets of the same layout the values are copied
    // as stored, without per-row events; otherwise, or when a unique index
    // or a required field asks for Post's checks, row by row through Post,
    // whose failure leaves the rows appended before it.
    void AppendRecords(TClientDataSet& source);

    void BeginLoad();  // fields defined (persistent or FieldDefs); clears rows; not in edit/insert
    void LoadReserve(std::size_t rows);  // optional capacity hint
    void LoadAppendRow();                // appends a row whose fields are all null
    void LoadSetNull(int field);
    void LoadSetInteger(int field, int64_t v);  // smallint/integer/largeint/word/autoinc/boolean(0/1); float kinds too
    void LoadSetFloat(int field, double v);     // float/currency/BCD
    void LoadSetCurrency(int field, Currency v);  // float/currency/BCD
    void LoadSetDateTime(int field, TDateTime v);  // date/time/datetime
    void LoadSetBoolean(int field, bool v);
    void LoadSetString(int field, std::string_view utf8);  // string/memo; raises if longer than Size characters
    void LoadSetBlob(int field, std::string_view bytes);   // blob/memo
    void EndLoad();    // builds indexes, opens (browse), first row, AfterOpen and calc fields as Open would
    void AbortLoad();  // undoes a failed load: dataset empty and closed; harmless when no load runs

    // --- Stored rows, for the data packet writer --------------------------
    // Every live row in insertion order, ignoring filter and index (an
    // unposted edit is not included). row in 0..StoredRowCount()-1, field =
    // index among data fields. The readers do not check the field's type:
    // RowInteger for integer kinds and Boolean (0/1), RowFloat for float,
    // currency and BCD, RowCurrency for BCD, RowDateTime for date kinds,
    // RowString for string, memo and blob (bytes; valid until the next
    // change of the dataset). A null value reads as 0 / "".
    std::size_t StoredRowCount() const;
    // The visible rows in the current order (filter and index applied), each
    // as its row number for the readers below: several threads may then read
    // them in that order while nothing changes the dataset.
    std::vector<std::size_t> VisibleStoredRows();
    bool RowIsNull(std::size_t row, int field) const;
    int64_t RowInteger(std::size_t row, int field) const;
    double RowFloat(std::size_t row, int field) const;
    Currency RowCurrency(std::size_t row, int field) const;
    TDateTime RowDateTime(std::size_t row, int field) const;
    bool RowBoolean(std::size_t row, int field) const { return RowInteger(row, field) != 0; }
    std::string_view RowString(std::size_t row, int field) const;
    Variant RowValue(std::size_t row, int field) const;  // typed as the field's AsVariant
    // Bytes held by rows, texts, insertion order and built indexes.
    std::size_t MemoryUsage() const;

protected:
    // Loads the rows for Open (BeginLoad ... EndLoad); raises when it cannot.
    virtual void InternalOpen();

private:
    friend class TField;

    DataSetCore& core() const { return *core_; }

    TField& newField(std::string name, TFieldType type, int size, TFieldKind kind);
    void dropFields();
    void prepareFields();
    void buildLayout();
    void finishOpen();
    void resetClosed();
    void beginInsert(bool atCurrent);
    void checkRequired() const;
    void checkUnique();
    void checkBrowseMode();
    void checkActive() const;
    uint32_t findRecord(std::string_view fields, const Variant& values, TLocateOptions options);
    const std::vector<uint32_t>& view();
    void setCursorAt(std::size_t pos);
    void ensurePos();
    void afterMove();
    void fire(const DataSetEvent& event);
    void fireScroll(const DataSetEvent& event);
    void notify(TDataChange change);
    void calculate();
    std::vector<IndexKeyPart> keyParts(std::string_view fields, std::string_view descFields,
                                       std::string_view caseInsFields, TIndexOptions options) const;
    void syncIndexes();
    void selectCurrent();
    void refilter();
    void applyFilter();
    uint64_t* loadSlot(int field);
    [[noreturn]] void loadFail(const std::string& message);
    // For TField: the record it reads, the buffer it writes (raises when
    // the state forbids it; nullptr for calculated fields).
    const uint64_t* activeRow() const;
    uint64_t* rowForWrite(const TField& field);
    void fieldChanged(const TField& field);

    TFieldDefs fieldDefs_;
    TIndexDefs indexDefs_;
    TParams params_;
    std::string providerName_;
    std::string commandText_;
    std::string indexFieldNames_;
    std::string indexName_;
    std::string filterText_;
    bool filtered_ = false;
    TFilterOptions filterOptions_;
    FilterRecordEvent onFilterRecord_;
    bool logChanges_ = true;
    TDataSetState state_ = dsInactive;
    bool modified_ = false;
    bool bof_ = true;
    bool eof_ = true;
    int controlsDisabled_ = 0;
    std::unique_ptr<DataSetCore> core_;  // fields, rows, indexes, view, change log
};

}  // namespace plat
