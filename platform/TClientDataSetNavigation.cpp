// Navigation, search and bookmarks of TClientDataSet.

#include "platform/TClientDataSet.h"

#include "platform/DataSetCore.h"
#include "platform/DataSetText.h"

#include <algorithm>

namespace plat {

using namespace dataset;

// --- navigation ----------------------------------------------------------

void TClientDataSet::First()
{
    checkActive();
    checkBrowseMode();
    fireScroll(BeforeScroll);
    setCursorAt(0);
    bof_ = true;
    // An empty view leaves no current row, so both bof_ and eof_ are then true.
    eof_ = core().cur == kNoRow;
    afterMove();
}

void TClientDataSet::Last()
{
    checkActive();
    checkBrowseMode();
    fireScroll(BeforeScroll);
    // kNoPos is clamped to the last row by setCursorAt, so the size need not be known here.
    setCursorAt(kNoPos);
    eof_ = true;
    bof_ = core().cur == kNoRow;
    afterMove();
}

void TClientDataSet::Next() { MoveBy(1); }

void TClientDataSet::Prior() { MoveBy(-1); }

// Moves by up to distance rows and returns the signed number really moved. From position 8 of 10
// rows (counted from 0), MoveBy(5) aims at 13, sets eof_, stops at 9 and returns 1.
int TClientDataSet::MoveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    if (distance == 0)
        return 0;
    fireScroll(BeforeScroll);
    DataSetCore& c = core();
    // The cached position may be stale after a change of rows or order, and the target is computed
    // from it.
    ensurePos();
    const std::size_t size = view().size();
    if (size == 0) {
        bof_ = eof_ = true;
        fireScroll(AfterScroll);
        return 0;
    }
    // Signed arithmetic is needed, as a backward move can aim below zero: from 1, MoveBy(-3) gives
    // -2, which sets bof_ and is clamped to 0.
    const long long from = static_cast<long long>(c.pos);
    long long to = from + distance;
    if (distance > 0) {
        bof_ = false;
        // The flag is taken from the target before clamping. Landing exactly on the last row
        // leaves eof_ false; only a step beyond it sets the flag, which is what ends a loop on
        // Eof.
        eof_ = to >= static_cast<long long>(size);
        to = std::min(to, static_cast<long long>(size) - 1);
    } else {
        eof_ = false;
        bof_ = to < 0;
        to = std::max(to, 0LL);
    }
    // At either end the row may not change: then nothing is recalculated and observers hear
    // nothing, yet AfterScroll still fires to pair with BeforeScroll. That is why afterMove is not
    // used here.
    if (to != from) {
        setCursorAt(static_cast<std::size_t>(to));
        calculate();
        notify(TDataChange::Scrolled);
    }
    fireScroll(AfterScroll);
    return static_cast<int>(to - from);
}

// Gives the position in the view counted from 1, 0 when there is no current row, and -1 while a
// record is being inserted.
int TClientDataSet::RecNo() const
{
    if (!Active())
        return 0;
    if (state_ == dsInsert)
        return -1;
    auto& self = const_cast<TClientDataSet&>(*this);  // positions are found lazily
    self.ensurePos();
    return core().cur == kNoRow ? 0 : static_cast<int>(core().pos) + 1;
}

void TClientDataSet::SetRecNo(int recNo)
{
    checkActive();
    checkBrowseMode();
    const std::size_t size = view().size();
    if (size == 0)
        return;
    // Out-of-range numbers go to the nearest end: with 5 rows, 9 selects position 4 and 0 selects
    // position 0. The empty view has returned already, so the clamp's upper bound is at least 1.
    const std::size_t target = static_cast<std::size_t>(std::clamp(recNo, 1, static_cast<int>(size))) - 1;
    ensurePos();
    // Asking for the current row fires no events and leaves bof_ and eof_ as they were.
    if (target == core().pos)
        return;
    fireScroll(BeforeScroll);
    setCursorAt(target);
    bof_ = eof_ = false;
    afterMove();
}

int TClientDataSet::RecordCount() const
{
    if (!Active())
        return 0;
    return static_cast<int>(const_cast<TClientDataSet&>(*this).view().size());
}

bool TClientDataSet::Locate(std::string_view fields, const Variant& values, TLocateOptions options)
{
    checkActive();
    checkBrowseMode();
    fireScroll(BeforeScroll);
    const RowId found = findRecord(fields, values, options);
    // A failed search leaves the cursor, bof_ and eof_ untouched.
    if (found == kNoRow)
        return false;
    DataSetCore& c = core();
    c.cur = found;
    // The search yields a row id, not a position; ensurePos works the position out when it is next
    // needed.
    c.posKnown = false;
    bof_ = eof_ = false;
    afterMove();
    return true;
}

Variant TClientDataSet::Lookup(std::string_view keyFields, const Variant& keyValues, std::string_view resultFields)
{
    checkActive();
    // Searches without options, so whole values and exact case are required, and reads the found
    // row directly. The cursor does not move and no scroll event fires.
    const RowId found = findRecord(keyFields, keyValues, {});
    if (found == kNoRow)
        return Variant::Null();
    DataSetCore& c = core();
    std::vector<Variant> out;
    for (const std::string& name : splitNames(resultFields)) {
        const TField& f = FieldByName(name);
        // Calculated fields have no stored value to read in the found row, so they come back as
        // null.
        out.push_back(f.IsCalculated() ? Variant::Null() : c.Value(c.store.Row(found), f.DataIndex()));
    }
    // One result field gives its plain value; several give an array in the order named.
    if (out.size() == 1)
        return out.front();
    return Variant(std::move(out));
}

// The first visible row whose fields equal the values (see Locate).
RowId TClientDataSet::findRecord(std::string_view fieldNames, const Variant& values, TLocateOptions options)
{
    DataSetCore& c = core();
    syncIndexes();
    std::vector<const TField*> fields;
    for (const std::string& name : splitNames(fieldNames)) {
        const TField& f = FieldByName(name);
        if (f.IsCalculated())
            fail("El campo calculado '" + f.FieldName() + "' no puede usarse en una búsqueda");
        fields.push_back(&f);
    }
    if (fields.empty())
        fail("Campo '' no encontrado");
    std::vector<Variant> given;
    // A single value may be passed bare; several fields need an array with one element for each,
    // in the same order.
    if (values.IsArray())
        given = values.Elements();
    else
        given.push_back(values);
    if (given.size() != fields.size())
        fail("El número de valores no coincide con el número de campos");
    const bool ci = options.Contains(loCaseInsensitive), partial = options.Contains(loPartialKey);
    std::vector<DataSetCore::Key> keys;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int column = fields[i]->DataIndex();
        KeyValue k;
        const Variant& v = given[i];
        if (v.IsEmptyOrNull())
            k.null = true;
        else if (fields[i]->IsString() || fields[i]->DataType() == ftBlob)
            k.text = v.AsString();
        else if (fields[i]->DataType() == ftBoolean)
            k.number = v.AsBoolean() ? 1 : 0;
        else
            k.number = v.AsExtended();
        // Keys are normalized for their column once, before both the index lookup and the row
        // comparison use them.
        NormalizeKey(c.store.Column(column), k);
        keys.push_back({column, std::move(k), ci});
    }
    const auto matches = [&](RowId r) {
        const uint64_t* row = c.store.Row(r);
        for (const DataSetCore::Key& k : keys) {
            const bool text = c.store.Column(k.column).kind == SlotKind::String ||
                              c.store.Column(k.column).kind == SlotKind::Blob;
            // A prefix match applies only when both key and stored text are non-null: "Mar" then
            // finds "Martin". Numbers and nulls are compared whole even with loPartialKey.
            if (partial && text && !k.value.null && !c.store.IsNull(row, k.column)) {
                const std::string_view t = c.store.GetText(row, k.column);
                if (!(ci ? StartsWithIgnoringCase(t, k.value.text) : t.starts_with(k.value.text)))
                    return false;
            } else if (CompareToKey(c.store, row, k.column, k.value, ci) != 0) {
                return false;
            }
        }
        return true;
    };
    std::vector<RowId> candidates;
    // When Candidates can answer, its list replaces the scan of the view, so no match there means
    // no match at all. These rows do not come from the view, hence the extra Accepts test. Partial
    // keys always scan.
    if (!partial && c.Candidates(keys, candidates)) {
        for (RowId r : candidates)
            if (matches(r) && c.Accepts(r))
                return r;
        return kNoRow;
    }
    for (RowId r : view())
        if (matches(r))
            return r;
    return kNoRow;
}

TBookmark TClientDataSet::GetBookmark() const
{
    if (!Active())
        return {};
    // A bookmark holds the row id, so it follows its row when the sort order changes.
    return {core().cur};
}

void TClientDataSet::GotoBookmark(TBookmark bookmark)
{
    checkActive();
    checkBrowseMode();
    if (!BookmarkValid(bookmark))
        fail("Registro no encontrado");
    fireScroll(BeforeScroll);
    DataSetCore& c = core();
    c.cur = bookmark.row;
    c.posKnown = false;
    bof_ = eof_ = false;
    afterMove();
}

bool TClientDataSet::BookmarkValid(TBookmark bookmark) const
{
    DataSetCore& c = core();
    // The range test must come before the row's flags are read below, since a bookmark may hold an
    // id beyond the present rows.
    if (!Active() || !bookmark.IsValid() || bookmark.row >= c.store.RowCount())
        return false;
    if ((RowStore::Flags(c.store.Row(bookmark.row)) & kRowLive) == 0)
        return false;
    const_cast<TClientDataSet&>(*this).syncIndexes();
    // A live row that is not in the current view, such as one the filter hides, is not a valid
    // target.
    return c.PositionOf(bookmark.row) != kNoPos;
}

void TClientDataSet::DisableControls() { ++controlsDisabled_; }

void TClientDataSet::EnableControls()
{
    if (controlsDisabled_ == 0)
        return;
    // Calls nest: after two DisableControls the first EnableControls is silent and the second
    // sends one general notice. Surplus calls are ignored above, so the counter cannot fall below
    // zero.
    if (--controlsDisabled_ == 0)
        notify(TDataChange::DataSetChanged);
}

int TClientDataSet::AddDataObserver(DataChangeEvent observer)
{
    DataSetCore& c = core();
    c.observers.emplace_back(c.nextObserver, std::move(observer));
    // Returns the id just stored with the observer, then advances the counter. Removing an
    // observer does not lower it, so its number is not handed to the next one.
    return c.nextObserver++;
}

void TClientDataSet::RemoveDataObserver(int id)
{
    std::erase_if(core().observers, [id](const auto& o) { return o.first == id; });
}

// --- cursor helpers ------------------------------------------------------

const std::vector<RowId>& TClientDataSet::view()
{
    // Indexes are brought up to date before the view is read, so callers should fetch it again
    // after a change rather than keep the reference.
    syncIndexes();
    return core().View();
}

// pos kNoPos: the last row. Clamped; an empty view leaves no current row.
void TClientDataSet::setCursorAt(std::size_t pos)
{
    DataSetCore& c = core();
    const std::vector<RowId>& rows = view();
    c.posKnown = true;
    if (rows.empty()) {
        c.cur = kNoRow;
        c.pos = 0;
        return;
    }
    c.pos = std::min(pos, rows.size() - 1);
    c.cur = rows[c.pos];
}

// Finds the current row's place after a change; a row that left the view
// gives way to the one now at its old place.
void TClientDataSet::ensurePos()
{
    DataSetCore& c = core();
    // The cached position is trusted only if the current row is still found there, which spares a
    // search on ordinary moves.
    if (c.posKnown && c.pos < view().size() && view()[c.pos] == c.cur)
        return;
    if (c.cur == kNoRow) {
        setCursorAt(0);
        return;
    }
    syncIndexes();
    const std::size_t p = c.PositionOf(c.cur);
    if (p == kNoPos) {
        // The old position is clamped: if the row at position 4 of 5 leaves the view, the cursor
        // goes to position 3, the new last row.
        setCursorAt(c.pos);
        return;
    }
    c.pos = p;
    c.posKnown = true;
}

void TClientDataSet::afterMove()
{
    // Calculation comes before the notices, so observers and AfterScroll handlers run after it for
    // the new row.
    calculate();
    notify(TDataChange::Scrolled);
    fireScroll(AfterScroll);
}

}  // namespace plat
