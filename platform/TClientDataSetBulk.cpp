// Rows in bulk: appending one dataset's rows to another (the merge of the
// packets that worker threads return, where a row-by-row Post per value is
// the cost), and the visible order as stored rows (for writers that read
// rows side by side).

#include "platform/TClientDataSet.h"

#include "platform/DataSetCore.h"
#include "platform/Exception.h"

#include <utility>
#include <vector>

namespace plat {

namespace {

// Target column, source column.
using ColumnPairs = std::vector<std::pair<int, int>>;

// The pairs of stored columns, or nothing when a value could not travel as stored.
bool StoredColumnPairs(const DataSetCore& target, const TClientDataSet& source, ColumnPairs& pairs)
{
    for (const TField* f : target.dataFields) {
        if (f->Required)
            return false;
        const TField* from = source.FindField(f->FieldName());
        if (!from || from->DataIndex() < 0)
            continue;
        if (from->DataType() != f->DataType())
            return false;
        // A longer text would need Post's check of the field's size.
        if (f->Size() > 0 && (from->Size() == 0 || from->Size() > f->Size()))
            return false;
        pairs.emplace_back(f->DataIndex(), from->DataIndex());
    }
    for (const auto& index : target.indexes)
        if (index->Unique())
            return false;
    return true;
}

void CopyStored(RowStore& to, uint64_t* row, const RowStore& from, const uint64_t* source, const ColumnPairs& pairs)
{
    to.InitRow(row);
    for (const auto& [t, s] : pairs) {
        if (from.IsNull(source, s))
            continue;
        switch (to.Column(t).kind) {
        case SlotKind::Integer:
        case SlotKind::Currency: to.SetInteger(row, t, from.GetInteger(source, s)); break;
        case SlotKind::Float:
        case SlotKind::DateTime: to.SetDouble(row, t, from.GetDouble(source, s)); break;
        case SlotKind::String:
        case SlotKind::Blob: to.SetText(row, t, from.GetText(source, s)); break;
        }
    }
}

}  // namespace

void TClientDataSet::AppendRecords(TClientDataSet& source)
{
    checkActive();
    if (state_ == dsEdit || state_ == dsInsert)
        throw EDatabaseError("No se puede realizar esta operación mientras se edita un registro");
    if (!source.Active() || source.IsEmpty())
        return;
    if (&source == this)
        throw EDatabaseError("No se pueden añadir los registros de un conjunto de datos a sí mismo");
    DataSetCore& c = core();
    ColumnPairs pairs;
    if (!StoredColumnPairs(c, source, pairs)) {
        const TBookmark where = source.GetBookmark();
        for (source.First(); !source.Eof(); source.Next()) {
            Append();
            for (TField* f : c.dataFields)
                if (const TField* from = source.FindField(f->FieldName()); from && !from->IsNull())
                    f->SetAsVariant(from->AsVariant());
            Post();
        }
        if (source.BookmarkValid(where))
            source.GotoBookmark(where);
        First();
        return;
    }
    const DataSetCore& s = source.core();
    std::vector<uint64_t> buffer(c.store.RowWords());
    const std::vector<RowId> rows = source.view();
    c.store.Reserve(c.store.RowCount() + rows.size());
    c.natural.reserve(c.natural.size() + rows.size());
    for (const RowId id : rows) {
        CopyStored(c.store, buffer.data(), s.store, s.store.Row(id), pairs);
        c.InsertRow(buffer.data(), kNoPos, logChanges_);
    }
    c.posKnown = false;
    notify(TDataChange::DataSetChanged);
    First();
}

std::vector<std::size_t> TClientDataSet::VisibleStoredRows()
{
    checkActive();
    DataSetCore& c = core();
    std::vector<std::size_t> stored(c.store.RowCount());
    for (std::size_t i = 0; i < c.natural.size(); ++i)
        stored[c.natural[i]] = i;
    std::vector<std::size_t> rows;
    rows.reserve(view().size());
    for (const RowId id : view())
        rows.push_back(stored[id]);
    return rows;
}

}  // namespace plat
