/*
 * Runs an in-memory dataset through its life cycle: defining fields, opening, editing one record
 * at a time and closing. Opening turns persistent fields or FieldDefs into a column layout, then
 * puts the cursor on the first visible row. Edits go to a separate buffer in the core and reach
 * the stored rows only through Post, so Cancel has nothing to undo there. The state decides which
 * record fields read and whether they may be written. Changes such as Post and Delete recompute
 * calculated fields first, then notify observers, then fire the After event.
 */
#include "platform/TClientDataSet.h"

#include "platform/DataSetCore.h"
#include "platform/DataSetText.h"

#include <algorithm>

namespace plat {

using namespace dataset;

TClientDataSet::TClientDataSet(std::string name) : Name(std::move(name)), core_(std::make_unique<DataSetCore>()) {}

// Defined here because destroying the unique_ptr needs the complete DataSetCore, which the header
// only declares.
TClientDataSet::~TClientDataSet() = default;

// --- fields --------------------------------------------------------------

TField& TClientDataSet::AddField(std::string name, TFieldType type, int size, TFieldKind kind)
{
    if (Active())
        fail(kOpen);
    DataSetCore& c = core();
    // Fields made from FieldDefs are not mixed with persistent ones; they are dropped, and
    // references to them end.
    if (c.defaultFields)
        dropFields();
    return newField(std::move(name), type, size, kind);
}

TField& TClientDataSet::newField(std::string name, TFieldType type, int size, TFieldKind kind)
{
    DataSetCore& c = core();
    // Name and size are checked before anything is stored, so a rejected field leaves the lists as
    // they were.
    if (c.fieldsByName.contains(name))
        fail("Nombre de campo duplicado '" + name + "'");
    if (type == ftUnknown || (type == ftString && size <= 0) || size < 0)
        fail("Tamaño de campo inválido");
    c.fields.push_back(std::unique_ptr<TField>(new TField(*this, std::move(name), type, size, kind)));
    TField& f = *c.fields.back();
    // The name was moved into the field above, so the key has to come from the field.
    c.fieldsByName.emplace(f.FieldName(), &f);
    f.index_ = static_cast<int>(c.fields.size()) - 1;
    // Each kind is also numbered on its own. With data A, calculated B and data C, C has index 2
    // but data index 1, its column in the stored row.
    if (kind == fkData) {
        f.dataIndex_ = static_cast<int>(c.dataFields.size());
        c.dataFields.push_back(&f);
    } else {
        f.calcIndex_ = static_cast<int>(c.calcFields.size());
        c.calcFields.push_back(&f);
    }
    return f;
}

void TClientDataSet::dropFields()
{
    // The name map and the data and calculated lists hold raw pointers into fields, so all are
    // emptied together.
    DataSetCore& c = core();
    c.fields.clear();
    c.fieldsByName.clear();
    c.dataFields.clear();
    c.calcFields.clear();
    c.defaultFields = false;
}

int TClientDataSet::FieldCount() const { return static_cast<int>(core().fields.size()); }

TField& TClientDataSet::Fields(int i) const
{
    DataSetCore& c = core();
    if (i < 0 || static_cast<std::size_t>(i) >= c.fields.size())
        fail("Índice de campo fuera de rango: " + std::to_string(i));
    return *c.fields[static_cast<std::size_t>(i)];
}

TField& TClientDataSet::FieldByName(std::string_view name) const
{
    TField* f = FindField(name);
    if (f == nullptr)
        fail("Campo '" + std::string(name) + "' no encontrado");
    return *f;
}

TField* TClientDataSet::FindField(std::string_view name) const
{
    const auto& byName = core().fieldsByName;
    const auto found = byName.find(name);
    return found == byName.end() ? nullptr : found->second;
}

int TClientDataSet::DataFieldCount() const { return static_cast<int>(core().dataFields.size()); }

TField& TClientDataSet::DataFields(int i) const
{
    DataSetCore& c = core();
    if (i < 0 || static_cast<std::size_t>(i) >= c.dataFields.size())
        fail("Índice de campo fuera de rango: " + std::to_string(i));
    return *c.dataFields[static_cast<std::size_t>(i)];
}

// The fields the rows are laid out by: the persistent ones (FieldDefs then
// mirror them) or new ones made from FieldDefs.
void TClientDataSet::prepareFields()
{
    DataSetCore& c = core();
    if (!c.fields.empty() && !c.defaultFields) {
        fieldDefs_.Clear();
        for (TField* f : c.dataFields) {
            TFieldDef& d = fieldDefs_.Add(f->FieldName(), f->DataType(), f->Size(), f->Required);
            d.Precision = f->Precision();
            d.ReadOnly = f->ReadOnly;
        }
        return;
    }
    // Fields made at an earlier opening are discarded, so changes to FieldDefs take effect.
    dropFields();
    if (fieldDefs_.Count() == 0)
        fail(kNoDefs);
    for (int i = 0; i < fieldDefs_.Count(); ++i) {
        const TFieldDef& d = fieldDefs_.Items(i);
        TField& f = newField(d.Name, d.DataType, d.Size, fkData);
        f.SetPrecision(d.Precision);
        f.Required = d.Required;
        f.ReadOnly = d.ReadOnly;
        f.Visible = !d.Hidden;
    }
    // Set after dropFields, which clears it. It marks the fields as disposable for resetClosed and
    // AddField.
    c.defaultFields = true;
}

void TClientDataSet::buildLayout()
{
    DataSetCore& c = core();
    if (c.dataFields.empty())
        fail(kNoDefs);
    std::vector<ColumnInfo> columns;
    // Columns follow the order of dataFields, so DataIndex() finds a field's value both in a
    // stored row and in the edit buffer.
    for (TField* f : c.dataFields)
        columns.push_back(MakeColumnInfo(f->DataType(), f->Size()));
    c.Reset(std::move(columns));
    c.namesIndex = nullptr;
    c.defsVersion = UINT32_MAX;
    // One row's worth of words in the new layout, so this has to come after Reset.
    c.editBuffer.assign(c.store.RowWords(), 0);
    c.calcValues.assign(c.calcFields.size(), Variant::Null());
    c.cur = kNoRow;
    c.pos = 0;
    c.posKnown = true;
    syncIndexes();
}

// --- opening and closing -------------------------------------------------

void TClientDataSet::CreateDataSet()
{
    if (Active())
        fail(kOpen);
    fire(BeforeOpen);
    prepareFields();
    buildLayout();
    core().dataReady = true;
    finishOpen();
}

void TClientDataSet::Open()
{
    if (Active())
        return;
    // Fired outside the try block: an exception from the handler leaves the closed dataset
    // untouched.
    fire(BeforeOpen);
    DataSetCore& c = core();
    c.inOpen = true;
    try {
        InternalOpen();
        // If InternalOpen returns without having made the data ready, the dataset opens empty with
        // a layout from its fields or FieldDefs.
        if (!c.dataReady) {
            prepareFields();
            buildLayout();
            c.dataReady = true;
        }
    } catch (...) {
        // A failed opening clears the flag too and discards whatever was loaded before the error
        // goes on to the caller.
        c.inOpen = false;
        resetClosed();
        throw;
    }
    c.inOpen = false;
    finishOpen();
}

void TClientDataSet::InternalOpen()
{
    fail(Name.empty() ? std::string(kNoProvider) : Name + ": " + kNoProvider);
}

void TClientDataSet::finishOpen()
{
    DataSetCore& c = core();
    state_ = dsBrowse;
    modified_ = false;
    try {
        syncIndexes();
        applyFilter();
    } catch (...) {
        // A failure while ordering or filtering closes the dataset again instead of leaving it
        // half open.
        resetClosed();
        throw;
    }
    setCursorAt(0);
    bof_ = true;
    // Without a visible row both ends are reported, so a loop running until Eof does not start.
    eof_ = c.cur == kNoRow;
    calculate();
    notify(TDataChange::DataSetChanged);
    fire(AfterOpen);
    if (c.cur != kNoRow)
        fireScroll(AfterScroll);
}

void TClientDataSet::Close()
{
    DataSetCore& c = core();
    // A load may be under way while the dataset still counts as closed; closing then undoes it.
    if (!Active()) {
        if (c.loading)
            AbortLoad();
        return;
    }
    // A pending edit is not posted: it is lost with the rows. An exception from this handler keeps
    // the dataset open.
    fire(BeforeClose);
    resetClosed();
    fire(AfterClose);
}

// Back to closed without events: rows, log and made fields gone.
void TClientDataSet::resetClosed()
{
    DataSetCore& c = core();
    state_ = dsInactive;
    modified_ = false;
    bof_ = eof_ = true;
    c.loading = false;
    c.loadRow = nullptr;
    c.dataReady = false;
    c.Reset({});
    c.namesIndex = nullptr;
    c.defsVersion = UINT32_MAX;
    c.cur = kNoRow;
    c.pos = 0;
    c.posKnown = true;
    c.editing = kNoRow;
    c.calcValues.assign(c.calcFields.size(), Variant::Null());
    // Persistent fields stay for the next opening; only those made from FieldDefs go.
    if (c.defaultFields)
        dropFields();
    notify(TDataChange::DataSetChanged);
}

void TClientDataSet::EmptyDataSet()
{
    checkActive();
    DataSetCore& c = core();
    // An edit in progress is abandoned without Cancel's events; fields and layout stay.
    state_ = dsBrowse;
    modified_ = false;
    c.ClearRows();
    c.cur = kNoRow;
    c.pos = 0;
    c.posKnown = true;
    bof_ = eof_ = true;
    calculate();
    notify(TDataChange::DataSetChanged);
}

void TClientDataSet::ClearFields()
{
    if (state_ != dsEdit && state_ != dsInsert)
        fail(kNotEditing);
    DataSetCore& c = core();
    // Writes straight to the buffer, so read-only fields are cleared as well. Calculated ones are
    // recomputed below.
    for (TField* f : c.dataFields)
        c.store.SetNull(c.editBuffer.data(), f->DataIndex());
    modified_ = true;
    calculate();
    notify(TDataChange::RecordChanged);
}

// --- editing -------------------------------------------------------------

void TClientDataSet::Append() { beginInsert(false); }

void TClientDataSet::Insert() { beginInsert(true); }

void TClientDataSet::beginInsert(bool atCurrent)
{
    checkActive();
    // The record being left is posted or dropped first; if that post fails, no insertion begins.
    checkBrowseMode();
    fire(BeforeInsert);
    fireScroll(BeforeScroll);
    DataSetCore& c = core();
    c.insertAt = kNoPos;
    // A place among the rows makes sense only in insertion order, so with a current index insertAt
    // stays kNoPos. With rows 5, 2, 9 and 9 current, insertAt becomes 2.
    if (atCurrent && c.current == nullptr && c.cur != kNoRow) {
        const auto it = std::find(c.natural.begin(), c.natural.end(), c.cur);
        c.insertAt = static_cast<std::size_t>(it - c.natural.begin());
    }
    c.store.InitRow(c.editBuffer.data());
    // There is no stored row behind the buffer yet. The cursor row is left alone, so Cancel can
    // return to it.
    c.editing = kNoRow;
    state_ = dsInsert;
    try {
        // The state is already dsInsert, so the handler may write default values to the fields.
        fire(OnNewRecord);
    } catch (...) {
        state_ = dsBrowse;
        modified_ = false;
        throw;
    }
    // Defaults set by OnNewRecord do not count as changes: a new record the user leaves untouched
    // is dropped, not posted.
    modified_ = false;
    bof_ = eof_ = false;
    calculate();
    notify(TDataChange::StateChanged);
    fire(AfterInsert);
    fireScroll(AfterScroll);
}

void TClientDataSet::Edit()
{
    checkActive();
    if (state_ == dsEdit || state_ == dsInsert)
        return;
    if (IsEmpty()) {
        Append();
        return;
    }
    fire(BeforeEdit);
    DataSetCore& c = core();
    ensurePos();
    // Editing works on a copy, so the stored row keeps its old values until Post.
    std::copy_n(c.store.Row(c.cur), c.store.RowWords(), c.editBuffer.data());
    c.editing = c.cur;
    state_ = dsEdit;
    modified_ = false;
    notify(TDataChange::StateChanged);
    fire(AfterEdit);
}

void TClientDataSet::Post()
{
    checkActive();
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    // Runs before the checks, so a handler can still fill in required or key fields. If it or a
    // check raises, the record stays in edit or insert state.
    fire(BeforePost);
    checkRequired();
    checkUnique();
    DataSetCore& c = core();
    if (state_ == dsInsert) {
        c.cur = c.InsertRow(c.editBuffer.data(), c.insertAt, logChanges_);
    } else {
        c.UpdateRow(c.editing, c.editBuffer.data(), logChanges_);
        c.cur = c.editing;
    }
    c.editing = kNoRow;
    // New key values may have moved the row within the order, so the remembered position no longer
    // holds.
    c.posKnown = false;
    state_ = dsBrowse;
    modified_ = false;
    bof_ = eof_ = false;
    calculate();
    notify(TDataChange::DataSetChanged);
    fire(AfterPost);
}

void TClientDataSet::Cancel()
{
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    fire(BeforeCancel);
    DataSetCore& c = core();
    state_ = dsBrowse;
    modified_ = false;
    c.editing = kNoRow;
    // Cancelling an insertion with no row to return to restores both flags, which beginInsert had
    // cleared.
    if (c.cur == kNoRow)
        bof_ = eof_ = true;
    calculate();
    notify(TDataChange::DataSetChanged);
    fire(AfterCancel);
}

void TClientDataSet::Delete()
{
    checkActive();
    // The new record is not stored yet, so dropping the buffer is enough.
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        fail(kEmpty);
    fire(BeforeDelete);
    fireScroll(BeforeScroll);
    DataSetCore& c = core();
    state_ = dsBrowse;
    modified_ = false;
    c.editing = kNoRow;
    ensurePos();
    // Taken before the deletion, because the following row moves into this position: deleting
    // position 2 of five rows makes the former position 3 current.
    const std::size_t at = c.pos;
    c.DeleteRow(c.cur, logChanges_);
    c.cur = kNoRow;
    setCursorAt(at);
    bof_ = eof_ = c.cur == kNoRow;
    calculate();
    notify(TDataChange::DataSetChanged);
    fire(AfterDelete);
    fireScroll(AfterScroll);
}

void TClientDataSet::checkRequired() const
{
    const DataSetCore& c = *core_;
    // Read-only fields are exempt, since rowForWrite would refuse to let the user fill them.
    for (TField* f : c.dataFields)
        if (f->Required && !f->ReadOnly && c.store.IsNull(c.editBuffer.data(), f->DataIndex()))
            fail("El campo '" + f->DisplayLabel() + "' debe tener un valor");
}

void TClientDataSet::checkUnique()
{
    DataSetCore& c = core();
    for (auto& index : c.indexes) {
        if (!index->Unique())
            continue;
        c.EnsureBuilt(*index);
        const uint64_t* probeRow = c.editBuffer.data();
        // Binary search for the stored rows whose key equals that of the edit buffer; the index
        // must be built and sorted for it.
        const auto [first, last] =
            index->EqualRange([&](RowId r) { return index->CompareKeys(c.store.Row(r), probeRow); });
        // An edited row may find itself here and is passed over. While inserting, editing is
        // kNoRow, so a match with a stored row is a violation.
        for (std::size_t i = first; i < last; ++i)
            if (index->Rows()[i] != c.editing)
                fail("Violación de clave");
    }
}

// Leaving a record: a changed one is posted, an untouched one dropped.
void TClientDataSet::checkBrowseMode()
{
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    // Post is virtual, so a derived class's version runs here too.
    if (modified_)
        Post();
    else
        Cancel();
}

// --- events --------------------------------------------------------------

void TClientDataSet::fire(const DataSetEvent& event)
{
    if (event)
        event(*this);
}

// Scroll events fire even while controls are disabled: walks with controls
// disabled still drive the master-detail coupling of the data modules.
void TClientDataSet::fireScroll(const DataSetEvent& event)
{
    if (event)
        event(*this);
}

void TClientDataSet::notify(TDataChange change)
{
    if (controlsDisabled_ > 0)
        return;
    const auto observers = core().observers;  // an observer may remove itself
    for (const auto& o : observers)
        o.second(*this, change);
}

void TClientDataSet::calculate()
{
    DataSetCore& c = core();
    // The state test keeps a handler that causes another calculation from entering itself again.
    if (c.calcFields.empty() || state_ == dsCalcFields)
        return;
    // Cleared first, so a field the handler does not set reads null rather than the previous
    // record's value.
    for (Variant& v : c.calcValues)
        v = Variant::Null();
    if (!OnCalcFields || activeRow() == nullptr)
        return;
    // activeRow needs the former state during the handler to choose between the edit buffer and
    // the stored row.
    c.stateBeforeCalc = state_;
    state_ = dsCalcFields;
    try {
        OnCalcFields(*this);
    } catch (...) {
        // Restored on failure too; otherwise the dataset would stay in dsCalcFields and refuse
        // edits.
        state_ = c.stateBeforeCalc;
        throw;
    }
    state_ = c.stateBeforeCalc;
}

void TClientDataSet::checkActive() const
{
    if (!Active())
        fail(kClosed);
}

// --- field access (TField) -----------------------------------------------

const uint64_t* TClientDataSet::activeRow() const
{
    const DataSetCore& c = *core_;
    // An override wins over state and cursor, so fields can be read from another row without
    // moving.
    if (c.rowOverride != nullptr)
        return c.rowOverride;
    const TDataSetState s = state_ == dsCalcFields ? c.stateBeforeCalc : state_;
    if (s == dsEdit || s == dsInsert)
        return c.editBuffer.data();
    if (s == dsBrowse && c.cur != kNoRow)
        return c.store.Row(c.cur);
    // No record to read: the dataset is closed, or browsing without a current row.
    return nullptr;
}

uint64_t* TClientDataSet::rowForWrite(const TField& field)
{
    // Calculated values live outside the row, so there is no buffer to return. They may be set by
    // OnCalcFields or while editing.
    if (field.IsCalculated()) {
        if (state_ != dsCalcFields && state_ != dsEdit && state_ != dsInsert)
            fail(Active() ? kNotEditing : kClosed);
        return nullptr;
    }
    // OnCalcFields may not alter data fields, even while the record is being edited.
    if (state_ == dsCalcFields || field.ReadOnly)
        fail("El campo '" + field.DisplayLabel() + "' no se puede modificar");
    if (state_ != dsEdit && state_ != dsInsert)
        fail(Active() ? kNotEditing : kClosed);
    return core().editBuffer.data();
}

void TClientDataSet::fieldChanged(const TField& field)
{
    // Values set by OnCalcFields are not user changes; counting them would mark a record modified
    // merely by computing it.
    if (field.IsCalculated() && state_ == dsCalcFields)
        return;
    modified_ = true;
    // Only data fields trigger a recalculation: after a calculated field is set by hand, it would
    // wipe the value just written.
    if (!field.IsCalculated())
        calculate();
    notify(TDataChange::RecordChanged);
}

}  // namespace plat
