// The change log of TClientDataSet and the stored-row readers of the packet writer.

#include "platform/TClientDataSet.h"

#include "platform/DataSetCore.h"
#include "platform/DataSetText.h"

#include <algorithm>

namespace plat {

using namespace dataset;

// --- change log ----------------------------------------------------------

void TClientDataSet::SetLogChanges(bool log) { logChanges_ = log; }

int TClientDataSet::ChangeCount() const { return core().ChangeCount(); }

void TClientDataSet::MergeChangeLog()
{
    checkActive();
    checkBrowseMode();
    core().MergeChangeLog();
}

// Undoes the logged changes, then repairs the cursor, because the row it stood on may be gone
// afterwards.
void TClientDataSet::CancelUpdates()
{
    checkActive();
    // An open edit or insert is dropped first, so the rollback finds no record still being edited.
    if (state_ == dsEdit || state_ == dsInsert)
        Cancel();
    DataSetCore& c = core();
    c.CancelUpdates();
    c.posKnown = false;
    // A rolled-back row can lose its live flag. Clearing cur makes ensurePos start at the first
    // visible row; a row that is live but out of view yields to the one at its old position.
    if (c.cur != kNoRow && (RowStore::Flags(c.store.Row(c.cur)) & kRowLive) == 0)
        c.cur = kNoRow;
    ensurePos();
    // Both flags are set only when the view is empty; otherwise neither is, even on the first or
    // last row.
    bof_ = eof_ = c.cur == kNoRow;
    calculate();
    notify(TDataChange::DataSetChanged);
}

TUpdateStatus TClientDataSet::UpdateStatus() const
{
    const DataSetCore& c = *core_;
    // A record being inserted is reported from the state alone, before any stored flags are read.
    if (state_ == dsInsert)
        return usInserted;
    if (!Active() || c.cur == kNoRow)
        return usUnmodified;
    const uint8_t flags = RowStore::Flags(c.store.Row(c.cur));
    // Tested before kRowModified, so a row carrying both flags counts as inserted.
    if (flags & kRowInserted)
        return usInserted;
    if (flags & kRowModified)
        return usModified;
    return usUnmodified;
}

std::vector<DeltaRow> TClientDataSet::Delta() const { return core().Delta(); }

int TClientDataSet::ApplyUpdates(int) { fail(Name.empty() ? std::string(kNoProvider) : Name + ": " + kNoProvider); }

// --- stored rows ---------------------------------------------------------

std::size_t TClientDataSet::StoredRowCount() const { return core().natural.size(); }

namespace {
// Here row counts in natural order, whatever the sorting or filter; VisibleStoredRows gives these
// numbers in visible order. at() throws std::out_of_range for a row past the end.
const uint64_t* storedRow(const DataSetCore& c, std::size_t row) { return c.store.Row(c.natural.at(row)); }
}  // namespace

bool TClientDataSet::RowIsNull(std::size_t row, int field) const
{
    return core().store.IsNull(storedRow(core(), row), field);
}

int64_t TClientDataSet::RowInteger(std::size_t row, int field) const
{
    return core().store.GetInteger(storedRow(core(), row), field);
}

double TClientDataSet::RowFloat(std::size_t row, int field) const
{
    const DataSetCore& c = core();
    return static_cast<double>(c.store.GetNumber(storedRow(c, row), field));
}

Currency TClientDataSet::RowCurrency(std::size_t row, int field) const
{
    const DataSetCore& c = core();
    const uint64_t* r = storedRow(c, row);
    // A Currency column is read as its scaled integer and so avoids a trip through floating point:
    // 12.34 is held as 123400. Other kinds are converted from their number.
    if (c.store.Column(field).kind == SlotKind::Currency)
        return Currency{c.store.GetCurrencyScaled(r, field)};
    return Currency::FromDouble(c.store.GetNumber(r, field));
}

TDateTime TClientDataSet::RowDateTime(std::size_t row, int field) const
{
    return core().store.GetDouble(storedRow(core(), row), field);
}

std::string_view TClientDataSet::RowString(std::size_t row, int field) const
{
    // The result is a view, not a copy, so it must not outlive the text it refers to.
    return core().store.GetText(storedRow(core(), row), field);
}

std::size_t TClientDataSet::MemoryUsage() const
{
    const DataSetCore& c = core();
    // Counts capacity rather than size, so space reserved by LoadReserve is included before rows
    // fill it.
    std::size_t bytes = c.store.MemoryBytes() + c.natural.capacity() * sizeof(RowId);
    for (const auto& index : c.indexes)
        bytes += index->MemoryBytes();
    return bytes;
}

Variant TClientDataSet::RowValue(std::size_t row, int field) const
{
    return core().Value(storedRow(core(), row), field);
}

}  // namespace plat
