// Indexes and filters of TClientDataSet: the order and the visible rows.

#include "platform/TClientDataSet.h"

#include "platform/DataSetCore.h"
#include "platform/DataSetText.h"

#include <algorithm>

namespace plat {

using namespace dataset;

// --- indexes -------------------------------------------------------------

std::vector<IndexKeyPart> TClientDataSet::keyParts(std::string_view fields, std::string_view descFields,
                                                   std::string_view caseInsFields, TIndexOptions options) const
{
    // Both lists are split once and tested against each key field below. Neither has to be filled:
    // an empty list together with its option means the whole key.
    const std::vector<std::string> desc = splitNames(descFields), ins = splitNames(caseInsFields);
    std::vector<IndexKeyPart> parts;
    for (std::string name : splitNames(fields)) {
        IndexKeyPart part;
        // "NAME:D" descending, "NAME:N" ignoring case, as the field-name lists allow.
        const std::size_t colon = name.find(':');
        std::string flags;
        // The suffix is cut off before the field lookup, since FieldByName needs the bare name.
        // Its letters may be combined and in either case: "NAME:dn" gives the flags "DN", so the
        // part is both descending and case-insensitive.
        if (colon != std::string::npos) {
            flags = UpperCase(name.substr(colon + 1));
            name = Trim(name.substr(0, colon));
        }
        const TField& f = FieldByName(name);
        // A calculated field has data index -1, so there is no column to sort on.
        if (f.IsCalculated())
            fail("El campo calculado '" + f.FieldName() + "' no puede usarse en un índice");
        part.column = f.DataIndex();
        // The suffix wins on its own. With ixDescending and no list, each part descends; with a
        // list, just the listed names do. Without the option, listed names still descend. For
        // fields A and B with B listed, B descends and A ascends whether or not the option is set.
        part.descending = flags.find('D') != std::string::npos ||
                          (options.Contains(ixDescending) && (desc.empty() || listed(desc, name))) ||
                          (!options.Contains(ixDescending) && listed(desc, name));
        part.caseInsensitive = flags.find('N') != std::string::npos ||
                               (options.Contains(ixCaseInsensitive) && (ins.empty() || listed(ins, name))) ||
                               (!options.Contains(ixCaseInsensitive) && listed(ins, name));
        parts.push_back(part);
    }
    return parts;
}

// Keeps the maintained indexes in step with IndexDefs, IndexFieldNames and
// IndexName (cheap when nothing changed).
void TClientDataSet::syncIndexes()
{
    DataSetCore& c = core();
    // Without columns the key fields can't be resolved yet, so the work waits for a later call.
    // Because defsVersion is left alone, that call still sees the difference.
    if (!c.dataReady && !c.loading && c.store.ColumnCount() == 0)
        return;
    if (c.defsVersion == indexDefs_.Version())
        return;
    // The pointers are gathered first because removing entries while walking c.indexes could
    // invalidate the loop. The index built from IndexFieldNames is left out, as it doesn't depend
    // on IndexDefs.
    std::vector<DataSetIndex*> old;
    for (auto& index : c.indexes)
        if (index.get() != c.namesIndex)
            old.push_back(index.get());
    for (DataSetIndex* index : old)
        c.RemoveIndex(index);
    for (int i = 0; i < indexDefs_.Count(); ++i) {
        const TIndexDef& d = indexDefs_.Items(i);
        c.AddIndex(d.Name, keyParts(d.Fields, d.DescFields, d.CaseInsFields, d.Options),
                   d.Options.Contains(ixUnique) || d.Options.Contains(ixPrimary));
    }
    // Builds the index for field names that were stored while the dataset was closed. One that
    // already exists is kept.
    if (!indexFieldNames_.empty() && c.namesIndex == nullptr)
        c.namesIndex = &c.AddIndex({}, keyParts(indexFieldNames_, {}, {}, {}), false);
    // Recorded only once all indexes are built. If keyParts raises above, the versions still
    // differ and the next call rebuilds from the start.
    c.defsVersion = indexDefs_.Version();
    selectCurrent();
}

// IndexName takes precedence over IndexFieldNames. With neither set, namesIndex is null and so is
// the choice. An unknown name raises before SetCurrent, leaving the current index in place.
// Clearing posKnown makes the position be worked out again in the new order.
void TClientDataSet::selectCurrent()
{
    DataSetCore& c = core();
    DataSetIndex* chosen = nullptr;
    if (!indexName_.empty()) {
        for (auto& index : c.indexes)
            if (index.get() != c.namesIndex && SameText(index->Name(), indexName_))
                chosen = index.get();
        if (chosen == nullptr)
            fail("Índice '" + indexName_ + "' no encontrado");
    } else {
        chosen = c.namesIndex;
    }
    if (chosen != c.current)
        c.SetCurrent(chosen);
    c.posKnown = false;
}

void TClientDataSet::SetIndexFieldNames(std::string fields)
{
    // While closed, the names are only stored and not checked; syncIndexes turns them into an
    // index later.
    if (!Active()) {
        indexFieldNames_ = std::move(fields);
        indexName_.clear();
        return;
    }
    checkBrowseMode();
    syncIndexes();
    DataSetCore& c = core();
    std::vector<IndexKeyPart> parts = keyParts(fields, {}, {}, {});  // raises before anything changes
    if (c.namesIndex != nullptr) {
        c.RemoveIndex(c.namesIndex);
        c.namesIndex = nullptr;
    }
    // Empty names leave namesIndex null, so selectCurrent then picks no index.
    if (!parts.empty())
        c.namesIndex = &c.AddIndex({}, std::move(parts), false);
    indexFieldNames_ = std::move(fields);
    // Must be cleared before selectCurrent, which would otherwise choose the named index over the
    // one just built.
    indexName_.clear();
    selectCurrent();
    notify(TDataChange::DataSetChanged);
}

void TClientDataSet::SetIndexName(std::string name)
{
    if (!Active()) {
        indexName_ = std::move(name);
        indexFieldNames_.clear();
        return;
    }
    checkBrowseMode();
    syncIndexes();
    const std::string previous = indexName_;
    indexName_ = std::move(name);
    // selectCurrent reads indexName_, so the new name has to be assigned before it is known to
    // exist. If it doesn't, the previous name is put back, and the field names and their index,
    // dropped further down, are still there.
    try {
        selectCurrent();
    } catch (...) {
        indexName_ = previous;
        throw;
    }
    indexFieldNames_.clear();
    DataSetCore& c = core();
    if (c.namesIndex != nullptr) {
        c.RemoveIndex(c.namesIndex);
        c.namesIndex = nullptr;
    }
    notify(TDataChange::DataSetChanged);
}

// --- filters -------------------------------------------------------------

void TClientDataSet::SetFilter(std::string text)
{
    FilterExpression parsed = FilterExpression::Parse(text);  // raises before anything changes
    core().parsedFilter = std::move(parsed);
    // The text is moved only here because Parse had to read it first. Text and parsed form are
    // kept even while the filter is off, ready for SetFiltered.
    filterText_ = std::move(text);
    if (Active() && filtered_)
        refilter();
}

void TClientDataSet::SetFiltered(bool filtered)
{
    if (filtered == filtered_)
        return;
    filtered_ = filtered;
    if (Active())
        refilter();
}

void TClientDataSet::SetFilterOptions(TFilterOptions options)
{
    filterOptions_ = options;
    if (Active() && filtered_)
        refilter();
}

void TClientDataSet::SetOnFilterRecord(FilterRecordEvent handler)
{
    onFilterRecord_ = std::move(handler);
    if (Active() && filtered_)
        refilter();
}

// Applies the filter again but, unlike refilter, doesn't go to the first record: ensurePos works
// out the position of the current one. Both bof_ and eof_ become true only when no row is left.
void TClientDataSet::Refresh()
{
    checkActive();
    checkBrowseMode();
    applyFilter();
    core().posKnown = false;
    ensurePos();
    bof_ = eof_ = core().cur == kNoRow;
    calculate();
    notify(TDataChange::DataSetChanged);
}

void TClientDataSet::refilter()
{
    checkBrowseMode();
    applyFilter();
    First();
}

// Binds the filter to the columns and hands it to the view.
void TClientDataSet::applyFilter()
{
    DataSetCore& c = core();
    if (!Active() || c.loading)
        return;
    // Filtering needs the switch plus at least one criterion, an expression or a handler.
    // Otherwise a filter still in force is removed.
    if (!filtered_ || (c.parsedFilter.IsEmpty() && !onFilterRecord_)) {
        if (c.FilterActive())
            c.ClearFilter();
        c.posKnown = false;
        return;
    }
    // Binding is done on a copy, so parsedFilter stays free of column numbers and can be bound
    // again when this runs next.
    FilterExpression bound = c.parsedFilter;
    bound.Bind(
        c.store,
        [this](std::string_view name) {
            const TField* f = FindField(name);
            // An unknown name is reported to Bind as -1, while a calculated field raises here
            // because it has no column.
            if (f == nullptr)
                return -1;
            if (f->IsCalculated())
                fail("El campo calculado '" + f->FieldName() + "' no puede usarse en un filtro");
            return f->DataIndex();
        },
        filterOptions_.Contains(foCaseInsensitive), !filterOptions_.Contains(foNoPartialCompare));
    std::function<bool(RowId)> extra;
    if (onFilterRecord_) {
        // The row under test overrides the active one while the handler runs; calculated fields
        // read as Null meanwhile. The override must be lifted on both ways out, or later reads
        // would still see it. A handler that leaves accept alone keeps the row.
        extra = [this](RowId r) {
            DataSetCore& core = *core_;
            bool accept = true;
            core.rowOverride = core.store.Row(r);
            try {
                onFilterRecord_(*this, accept);
            } catch (...) {
                core.rowOverride = nullptr;
                throw;
            }
            core.rowOverride = nullptr;
            return accept;
        };
    }
    c.SetFilter(std::move(bound), std::move(extra));
    c.posKnown = false;
}

}  // namespace plat
