#pragma once
// The rows of a TClientDataSet without its events: storage, insertion
// order, the maintained indexes, the filtered view and the change log. The
// dataset drives it; nothing here calls user code except the extra filter
// test the dataset installs (its OnFilterRecord).

#include "platform/CaseInsensitiveName.h"
#include "platform/DataSetIndex.h"
#include "platform/DeltaRow.h"
#include "platform/FilterExpression.h"
#include "platform/RowStore.h"
#include "platform/TClientDataSet.h"
#include "platform/Variant.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plat {

constexpr std::size_t kNoPos = static_cast<std::size_t>(-1);

class DataSetCore {
public:
    // --- the dataset's own state (driven by TClientDataSet) ---
    std::vector<std::unique_ptr<TField>> fields;
    std::vector<TField*> dataFields;
    std::vector<TField*> calcFields;
    // Keys view each field's own name (fields never move nor rename).
    std::unordered_map<std::string_view, TField*, CaseInsensitiveName::Hash, CaseInsensitiveName::Equal> fieldsByName;
    bool defaultFields = false;  // made from FieldDefs: dropped on Close
    bool dataReady = false;      // layout set and rows loaded
    DataSetIndex* namesIndex = nullptr;  // the IndexFieldNames order
    unsigned defsVersion = UINT32_MAX;
    FilterExpression parsedFilter;
    RowId cur = kNoRow;  // current row; kNoRow when the view is empty
    std::size_t pos = 0;
    bool posKnown = true;
    std::vector<uint64_t> editBuffer;
    RowId editing = kNoRow;
    std::size_t insertAt = kNoPos;
    std::vector<Variant> calcValues;
    TDataSetState stateBeforeCalc = dsBrowse;
    const uint64_t* rowOverride = nullptr;  // the row OnFilterRecord looks at
    bool loading = false;
    bool loadWasActive = false;
    bool inOpen = false;
    uint64_t* loadRow = nullptr;
    std::vector<std::pair<int, TClientDataSet::DataChangeEvent>> observers;
    int nextObserver = 1;

    RowStore store;
    std::vector<RowId> natural;  // live rows in insertion order
    std::vector<std::unique_ptr<DataSetIndex>> indexes;  // every maintained index
    DataSetIndex* current = nullptr;                      // order of navigation; null: insertion order

    // --- layout and rows ---
    void Reset(std::vector<ColumnInfo> columns);  // new layout; no rows, no indexes
    void ClearRows();                             // keeps layout and index definitions

    // --- order and view ---
    const std::vector<RowId>& OrderRows();  // every live row in the current order
    const std::vector<RowId>& View();       // the visible rows in the current order
    void SetCurrent(DataSetIndex* index);
    DataSetIndex& AddIndex(std::string name, std::vector<IndexKeyPart> parts, bool unique);
    void RemoveIndex(DataSetIndex* index);
    void EnsureBuilt(DataSetIndex& index);
    // Position of a row in View(), kNoPos when it is not visible.
    std::size_t PositionOf(RowId row);

    // --- filter ---
    // expression: bound; extra: the dataset's own test (may be empty).
    void SetFilter(FilterExpression expression, std::function<bool(RowId)> extra);
    void ClearFilter();
    bool FilterActive() const { return filterActive_; }
    void InvalidateFilter() { filterDirty_ = true; }
    bool Accepts(RowId row);  // passes the filter (true when none)

    // Rows of the best index whose leading columns equal the given keys,
    // narrowed to those keys' columns; false when no index fits (then scan).
    struct Key {
        int column;
        KeyValue value;
        bool caseInsensitive;
    };
    bool Candidates(const std::vector<Key>& keys, std::vector<RowId>& out);

    // --- changes ---
    RowId InsertRow(const uint64_t* values, std::size_t naturalPos, bool log);  // naturalPos kNoPos: at the end
    void UpdateRow(RowId row, const uint64_t* values, bool log);
    void DeleteRow(RowId row, bool log);
    int ChangeCount() const { return static_cast<int>(log_.size()); }
    void MergeChangeLog();
    void CancelUpdates();
    std::vector<DeltaRow> Delta() const;
    Variant Value(const uint64_t* row, int c) const;  // typed after the column; Null when null

private:
    struct Change {
        RowState kind;
        RowId row;
        RowId image;             // before-image of a modified or deleted-after-modify row
        std::size_t naturalPos;  // where a deleted row stood
    };

    void computeFiltered();
    void indexRemove(RowId row);
    void indexAdd(RowId row);
    void naturalInsert(RowId row, std::size_t pos);
    void naturalErase(RowId row);
    int chooseIndex(const std::vector<Key>& keys, DataSetIndex*& best);
    std::vector<Variant> values(const uint64_t* row) const;

    bool naturalInIdOrder_ = true;  // insertion order is row id order: candidates sort by id
    FilterExpression filter_;
    std::function<bool(RowId)> extra_;
    bool filterActive_ = false;
    bool filterDirty_ = true;
    std::vector<RowId> filtered_;
    std::vector<Change> log_;
};

}  // namespace plat
