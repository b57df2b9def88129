/*
 * Keeps a table's rows, their insertion order, sorted indexes, a filtered view and an undoable log
 * of edits in step with one another. Edits change the shared store and pass the row id on to the
 * insertion list, the indexes and the log. Sorting and filtering wait for a read: View() refilters
 * only when filterDirty_ is set. Indexes find a row by reading its key from the store, so values
 * must be written before indexAdd and stay unchanged until indexRemove. The log can then be
 * reported, accepted or played backwards.
 */
#include "platform/DataSetCore.h"

#include <algorithm>

namespace plat {

void DataSetCore::Reset(std::vector<ColumnInfo> columns)
{
    // The indexes refer to columns of the old layout, so they go before the store takes the new
    // one. current points into this list and would dangle.
    indexes.clear();
    current = nullptr;
    store.Reset(std::move(columns));
    ClearRows();
    ClearFilter();
}

void DataSetCore::ClearRows()
{
    store.Clear();
    natural = {};
    // An empty list is in id order again; nothing else sets this flag back to true.
    naturalInIdOrder_ = true;
    // A built index is emptied but stays built, so rows inserted next go straight into it. An
    // unbuilt one waits for EnsureBuilt.
    for (auto& index : indexes)
        if (index->Built())
            index->Clear();
    filtered_.clear();
    filterDirty_ = true;
    log_.clear();
}

// --- order and view ------------------------------------------------------

const std::vector<RowId>& DataSetCore::OrderRows()
{
    if (current == nullptr)
        return natural;
    // Rows() also merges rows added since the last read, so even reading can change the index.
    // Don't hold the returned reference across an edit.
    EnsureBuilt(*current);
    return current->Rows();
}

const std::vector<RowId>& DataSetCore::View()
{
    if (!filterActive_)
        return OrderRows();
    if (filterDirty_)
        computeFiltered();
    return filtered_;
}

void DataSetCore::SetCurrent(DataSetIndex* index)
{
    current = index;
    // filtered_ stores rows in the order of the previous index, so a new order makes it stale even
    // though the filter is the same.
    filterDirty_ = true;
}

DataSetIndex& DataSetCore::AddIndex(std::string name, std::vector<IndexKeyPart> parts, bool unique)
{
    // Each index has its own heap allocation, so the returned reference survives growth of the
    // list and ends with RemoveIndex or Reset.
    indexes.push_back(std::make_unique<DataSetIndex>(store, std::move(name), std::move(parts), unique));
    return *indexes.back();
}

void DataSetCore::RemoveIndex(DataSetIndex* index)
{
    // Navigation must leave the index before it is destroyed, or current would dangle.
    if (current == index)
        SetCurrent(nullptr);
    std::erase_if(indexes, [index](const auto& p) { return p.get() == index; });
}

void DataSetCore::EnsureBuilt(DataSetIndex& index)
{
    if (!index.Built())
        index.Build(natural);
}

std::size_t DataSetCore::PositionOf(RowId row)
{
    const std::vector<RowId>& view = View();
    if (current != nullptr) {
        // Less breaks equal keys by row id, so no two rows tie and lower_bound lands on the row
        // itself if it is visible. This holds for the filtered view too, as it keeps the same
        // order.
        const auto it = std::lower_bound(view.begin(), view.end(), row,
                                         [this](RowId a, RowId b) { return current->Less(a, b); });
        return it != view.end() && *it == row ? static_cast<std::size_t>(it - view.begin()) : kNoPos;
    }
    const auto it = std::find(view.begin(), view.end(), row);
    return it != view.end() ? static_cast<std::size_t>(it - view.begin()) : kNoPos;
}

// --- filter --------------------------------------------------------------

void DataSetCore::SetFilter(FilterExpression expression, std::function<bool(RowId)> extra)
{
    filter_ = std::move(expression);
    extra_ = std::move(extra);
    filterActive_ = true;
    filterDirty_ = true;
}

void DataSetCore::ClearFilter()
{
    filter_ = FilterExpression();
    extra_ = nullptr;
    filterActive_ = false;
    filtered_ = {};
    filterDirty_ = true;
}

bool DataSetCore::Accepts(RowId row)
{
    if (!filterActive_)
        return true;
    // The extra test runs only for rows that the expression has already accepted.
    return filter_.Matches(store, store.Row(row)) && (!extra_ || extra_(row));
}

// Returns how many leading parts of the best index have a usable key, with best null when that is
// 0. Keys on columns 2 and 5 against parts 2, 7, 5 give 1: column 7 has no key, so the later match
// on 5 cannot narrow the range.
int DataSetCore::chooseIndex(const std::vector<Key>& keys, DataSetIndex*& best)
{
    int bestLength = 0;
    best = nullptr;
    for (auto& index : indexes) {
        int length = 0;
        for (const IndexKeyPart& part : index->Parts()) {
            const auto key = std::find_if(keys.begin(), keys.end(), [&](const Key& k) {
                // A case-insensitive part still yields every exact match; the
                // reverse would lose rows.
                return k.column == part.column && (!k.caseInsensitive || part.caseInsensitive);
            });
            if (key == keys.end())
                break;
            ++length;
        }
        // Prefer the longer prefix, then an index already built, then the current one.
        const bool better = length > bestLength ||
                            (length == bestLength && length > 0 && index->Built() && !best->Built()) ||
                            (length == bestLength && length > 0 && index.get() == current &&
                             index->Built() == best->Built());
        if (better) {
            bestLength = length;
            best = index.get();
        }
    }
    return bestLength;
}

// The result may hold too many rows, since keys past the matched prefix are not tested and a
// case-insensitive part matches more loosely. The caller must test each row again, as
// computeFiltered does with Accepts.
bool DataSetCore::Candidates(const std::vector<Key>& keys, std::vector<RowId>& out)
{
    DataSetIndex* best = nullptr;
    const int length = chooseIndex(keys, best);
    if (length == 0)
        return false;
    EnsureBuilt(*best);
    std::vector<const KeyValue*> probeKeys;
    for (int i = 0; i < length; ++i) {
        const IndexKeyPart& part = best->Parts()[static_cast<std::size_t>(i)];
        // The same test as in chooseIndex, so a key is sure to be found for each of the first
        // length parts. The pointers refer into keys, which outlives the lookup.
        probeKeys.push_back(&std::find_if(keys.begin(), keys.end(), [&](const Key& k) {
                                 return k.column == part.column && (!k.caseInsensitive || part.caseInsensitive);
                             })->value);
    }
    const auto [first, last] = best->EqualKeys(probeKeys);
    const std::vector<RowId>& rows = best->Rows();
    out.assign(rows.begin() + static_cast<std::ptrdiff_t>(first), rows.begin() + static_cast<std::ptrdiff_t>(last));
    // Rows from another index come in that index's order and must be put into the order of the
    // view.
    if (best != current) {
        if (current == nullptr && !naturalInIdOrder_)
            return false;  // insertion order is not the ids' order: let the caller scan
        if (current != nullptr)
            current->Sort(out);
        else
            std::sort(out.begin(), out.end());
    }
    return true;
}

void DataSetCore::computeFiltered()
{
    filtered_.clear();
    std::vector<Key> keys;
    for (const FilterExpression::Equality& e : filter_.Equalities())
        keys.push_back({e.column, e.value, filter_.CaseInsensitive()});
    std::vector<RowId> candidates;
    if (!keys.empty() && Candidates(keys, candidates)) {
        for (RowId r : candidates)
            if (Accepts(r))
                filtered_.push_back(r);
    } else {
        // Also reached when Candidates filled its list but returned false; that list is then
        // ignored.
        for (RowId r : OrderRows())
            if (Accepts(r))
                filtered_.push_back(r);
    }
    filterDirty_ = false;
}

// --- changes -------------------------------------------------------------

void DataSetCore::indexAdd(RowId row)
{
    // Add does nothing on an unbuilt index, which picks the row up from natural when it is built.
    for (auto& index : indexes)
        index->Add(row);
}

void DataSetCore::indexRemove(RowId row)
{
    for (auto& index : indexes)
        index->Remove(row);
}

void DataSetCore::naturalInsert(RowId row, std::size_t at)
{
    // kNoPos is the largest size_t, so it lands here and appends.
    if (at >= natural.size()) {
        if (!natural.empty() && natural.back() > row)
            naturalInIdOrder_ = false;
        natural.push_back(row);
        return;
    }
    // The flag may be pessimistic: putting row 1 back between 0 and 2 clears it although the list
    // is sorted. That only costs a scan instead of an index lookup.
    naturalInIdOrder_ = false;
    natural.insert(natural.begin() + static_cast<std::ptrdiff_t>(at), row);
}

void DataSetCore::naturalErase(RowId row)
{
    // Searches from the back, where recently appended rows are found soonest. Erasing cannot upset
    // id order, so the flag stays.
    const auto it = std::find(natural.rbegin(), natural.rend(), row);
    if (it != natural.rend())
        natural.erase(std::next(it).base());
}

RowId DataSetCore::InsertRow(const uint64_t* values, std::size_t naturalPos, bool log)
{
    const RowId id = store.AppendRow();
    uint64_t* row = store.Row(id);
    // The values must be in place before indexAdd, which compares the new row's key.
    store.CopyValues(row, values);
    RowStore::SetFlags(row, static_cast<uint8_t>(kRowLive | (log ? kRowInserted : 0)));
    naturalInsert(id, naturalPos);
    indexAdd(id);
    if (log)
        log_.push_back({RowState::Inserted, id, kNoRow, 0});
    filterDirty_ = true;
    return id;
}

void DataSetCore::UpdateRow(RowId id, const uint64_t* values, bool log)
{
    uint8_t flags = RowStore::Flags(store.Row(id));
    // Only the first logged change takes a before-image. Updating 5 to 7 and then to 9 leaves one
    // entry whose image holds 5. A row inserted since the last merge needs none, as its entry
    // reports its current values.
    if (log && (flags & (kRowInserted | kRowModified)) == 0) {
        const RowId image = store.AppendRow();
        store.CopyValues(store.Row(image), store.Row(id));
        RowStore::SetFlags(store.Row(image), kRowImage);
        flags |= kRowModified;
        RowStore::SetFlags(store.Row(id), flags);
        log_.push_back({RowState::Modified, id, image, 0});
    }
    // Only rows whose key moves need to leave and re-enter an index.
    std::vector<DataSetIndex*> moved;
    for (auto& index : indexes) {
        if (index->Built() && index->CompareKeys(store.Row(id), values) != 0) {
            // Remove finds the row by its stored key, so it must run before CopyValues below; Add
            // must run after it.
            index->Remove(id);
            moved.push_back(index.get());
        }
    }
    store.CopyValues(store.Row(id), values);
    for (DataSetIndex* index : moved)
        index->Add(id);
    filterDirty_ = true;
}

void DataSetCore::DeleteRow(RowId id, bool log)
{
    uint64_t* row = store.Row(id);
    const uint8_t flags = RowStore::Flags(row);
    const auto where = std::find(natural.begin(), natural.end(), id);
    // Taken before the erase, so CancelUpdates can put the row back in its place.
    const std::size_t naturalPos = static_cast<std::size_t>(where - natural.begin());
    indexRemove(id);
    naturalErase(id);
    if (filterActive_ && !filterDirty_) {
        // Removing one row keeps the rest of the view valid, so no refilter is needed.
        const auto f = std::find(filtered_.begin(), filtered_.end(), id);
        if (f != filtered_.end())
            filtered_.erase(f);
    }
    // Only the flags are cleared. The values stay in the slot for Delta and CancelUpdates.
    RowStore::SetFlags(row, 0);
    const auto entry = std::find_if(log_.rbegin(), log_.rend(), [id](const Change& c) { return c.row == id; });
    if (flags & kRowInserted) {
        // Inserted and deleted before anyone saw it: no trace left.
        if (entry != log_.rend())
            log_.erase(std::next(entry).base());
        return;
    }
    RowId image = kNoRow;
    if (flags & kRowModified) {
        if (entry != log_.rend()) {
            image = entry->image;
            log_.erase(std::next(entry).base());
        }
    }
    // The deletion takes over the image of the earlier modification, so one entry replaces the
    // two. Such a row is logged even when log is false.
    if (log || image != kNoRow)
        log_.push_back({RowState::Deleted, id, image, naturalPos});
}

void DataSetCore::MergeChangeLog()
{
    for (const Change& c : log_) {
        uint64_t* row = store.Row(c.row);
        // Drops the inserted and modified marks, so the next logged update takes a fresh image.
        // Deleted rows have no live bit and stay dead.
        RowStore::SetFlags(row, static_cast<uint8_t>(RowStore::Flags(row) & kRowLive));
        if (c.image != kNoRow)
            RowStore::SetFlags(store.Row(c.image), 0);
    }
    log_.clear();
}

void DataSetCore::CancelUpdates()
{
    // Newest first, because each naturalPos was recorded after the earlier deletions. Deleting A
    // and then B from A, B, C logs position 0 twice; undoing B and then A restores A, B, C, while
    // the other way round gives B, A, C.
    for (auto c = log_.rbegin(); c != log_.rend(); ++c) {
        uint64_t* row = store.Row(c->row);
        switch (c->kind) {
        case RowState::Inserted:
            indexRemove(c->row);
            naturalErase(c->row);
            RowStore::SetFlags(row, 0);
            break;
        case RowState::Modified:
            // Leaves the indexes under the changed key and re-enters them under the restored one.
            indexRemove(c->row);
            store.CopyValues(row, store.Row(c->image));
            RowStore::SetFlags(row, kRowLive);
            indexAdd(c->row);
            break;
        case RowState::Deleted:
            if (c->image != kNoRow)
                store.CopyValues(row, store.Row(c->image));
            RowStore::SetFlags(row, kRowLive);
            naturalInsert(c->row, c->naturalPos);
            indexAdd(c->row);
            break;
        case RowState::Original: break;
        }
        if (c->image != kNoRow)
            RowStore::SetFlags(store.Row(c->image), 0);
    }
    log_.clear();
    filterDirty_ = true;
}

Variant DataSetCore::Value(const uint64_t* row, int c) const
{
    if (store.IsNull(row, c))
        return Variant::Null();
    const ColumnInfo& col = store.Column(c);
    switch (col.type) {
    case ftString:
    case ftMemo:
    case ftBlob: return Variant(store.GetText(row, c));
    case ftSmallint: return Variant(static_cast<int16_t>(store.GetInteger(row, c)));
    case ftInteger:
    case ftAutoInc: return Variant(static_cast<int32_t>(store.GetInteger(row, c)));
    case ftWord: return Variant(static_cast<uint16_t>(store.GetInteger(row, c)));
    case ftLargeint: return Variant(store.GetInteger(row, c));
    case ftBoolean: return Variant(store.GetInteger(row, c) != 0);
    case ftFloat:
    case ftCurrency: return Variant(store.GetDouble(row, c));
    // Passed on as the scaled integer, without going through a double.
    case ftBCD: return Variant(Currency{store.GetCurrencyScaled(row, c)});
    case ftDate:
    case ftTime:
    case ftDateTime: return Variant::FromDate(store.GetDouble(row, c));
    case ftUnknown: break;
    }
    return Variant::Null();
}

std::vector<Variant> DataSetCore::values(const uint64_t* row) const
{
    std::vector<Variant> out;
    out.reserve(static_cast<std::size_t>(store.ColumnCount()));
    for (int c = 0; c < store.ColumnCount(); ++c)
        out.push_back(Value(row, c));
    return out;
}

std::vector<DeltaRow> DataSetCore::Delta() const
{
    std::vector<DeltaRow> out;
    for (const Change& c : log_) {
        const uint64_t* row = store.Row(c.row);
        switch (c.kind) {
        // Later updates of an inserted row add no entry, so this gives its latest values.
        case RowState::Inserted: out.push_back({RowState::Inserted, values(row)}); break;
        case RowState::Deleted:
            // Reports the values from before any logged change, not those the row had when
            // deleted.
            out.push_back({RowState::Deleted, values(c.image != kNoRow ? store.Row(c.image) : row)});
            break;
        case RowState::Modified: {
            const uint64_t* image = store.Row(c.image);
            out.push_back({RowState::Original, values(image)});
            // A modification yields two rows: the full original, then one with only the changed
            // fields filled in. Changing (1, a, 5) to (1, b, 5) sets just the second value; the
            // others stay default Variants.
            DeltaRow changed{RowState::Modified, std::vector<Variant>(static_cast<std::size_t>(store.ColumnCount()))};
            for (int f = 0; f < store.ColumnCount(); ++f)
                if (!store.SameValue(image, row, f))
                    changed.values[static_cast<std::size_t>(f)] = Value(row, f);
            out.push_back(std::move(changed));
            break;
        }
        case RowState::Original: break;
        }
    }
    return out;
}

}  // namespace plat
