#include "platform/TClientDataSet.h"

#include "platform/Abort.h"
#include "platform/DataSetCore.h"
#include "platform/RowStore.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <algorithm>

namespace plat {

namespace {

const char* const kClosed = "No se puede realizar esta operación en un conjunto de datos cerrado";
const char* const kOpen = "No se puede realizar esta operación en un conjunto de datos abierto";
const char* const kEmpty = "No se puede realizar esta operación en un conjunto de datos vacío";
const char* const kNotEditing = "El conjunto de datos no está en modo de edición o inserción";
const char* const kEditing = "No se puede realizar esta operación mientras se edita un registro";
const char* const kNoDefs = "Faltan las definiciones de campos";
const char* const kNoProvider = "Falta el proveedor de datos o el paquete de datos";

[[noreturn]] void fail(const std::string& message) { throw EDatabaseError(message); }

std::vector<std::string> splitNames(std::string_view names)
{
    std::vector<std::string> out;
    for (const std::string& part : SplitString(names, ';')) {
        std::string name = Trim(part);
        if (!name.empty())
            out.push_back(std::move(name));
    }
    return out;
}

bool listed(const std::vector<std::string>& names, std::string_view name)
{
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, name); });
}

}  // namespace

TClientDataSet::TClientDataSet(std::string name) : Name(std::move(name)), core_(std::make_unique<DataSetCore>()) {}

TClientDataSet::~TClientDataSet() = default;

// --- fields --------------------------------------------------------------

TField& TClientDataSet::AddField(std::string name, TFieldType type, int size, TFieldKind kind)
{
    if (Active())
        fail(kOpen);
    DataSetCore& c = core();
    if (c.defaultFields)
        dropFields();
    return newField(std::move(name), type, size, kind);
}

TField& TClientDataSet::newField(std::string name, TFieldType type, int size, TFieldKind kind)
{
    DataSetCore& c = core();
    if (FindField(name) != nullptr)
        fail("Nombre de campo duplicado '" + name + "'");
    if (type == ftUnknown || (type == ftString && size <= 0) || size < 0)
        fail("Tamaño de campo inválido");
    c.fields.push_back(std::unique_ptr<TField>(new TField(*this, std::move(name), type, size, kind)));
    TField& f = *c.fields.back();
    f.index_ = static_cast<int>(c.fields.size()) - 1;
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
    DataSetCore& c = core();
    c.fields.clear();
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
    for (const auto& f : core().fields)
        if (CompareTextIgnoringCase(f->FieldName(), name) == 0)
            return f.get();
    return nullptr;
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
    c.defaultFields = true;
}

void TClientDataSet::buildLayout()
{
    DataSetCore& c = core();
    if (c.dataFields.empty())
        fail(kNoDefs);
    std::vector<ColumnInfo> columns;
    for (TField* f : c.dataFields)
        columns.push_back(MakeColumnInfo(f->DataType(), f->Size()));
    c.Reset(std::move(columns));
    c.namesIndex = nullptr;
    c.defsVersion = UINT32_MAX;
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
    fire(BeforeOpen);
    DataSetCore& c = core();
    c.inOpen = true;
    try {
        InternalOpen();
        if (!c.dataReady) {
            prepareFields();
            buildLayout();
            c.dataReady = true;
        }
    } catch (...) {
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
        resetClosed();
        throw;
    }
    setCursorAt(0);
    bof_ = true;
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
    if (!Active()) {
        if (c.loading)
            AbortLoad();
        return;
    }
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
    if (c.defaultFields)
        dropFields();
    notify(TDataChange::DataSetChanged);
}

void TClientDataSet::EmptyDataSet()
{
    checkActive();
    DataSetCore& c = core();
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
    checkBrowseMode();
    fire(BeforeInsert);
    fireScroll(BeforeScroll);
    DataSetCore& c = core();
    c.insertAt = kNoPos;
    if (atCurrent && c.current == nullptr && c.cur != kNoRow) {
        const auto it = std::find(c.natural.begin(), c.natural.end(), c.cur);
        c.insertAt = static_cast<std::size_t>(it - c.natural.begin());
    }
    c.store.InitRow(c.editBuffer.data());
    c.editing = kNoRow;
    state_ = dsInsert;
    try {
        fire(OnNewRecord);
    } catch (...) {
        state_ = dsBrowse;
        modified_ = false;
        throw;
    }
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
    if (c.cur == kNoRow)
        bof_ = eof_ = true;
    calculate();
    notify(TDataChange::DataSetChanged);
    fire(AfterCancel);
}

void TClientDataSet::Delete()
{
    checkActive();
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
        const auto [first, last] =
            index->EqualRange([&](RowId r) { return index->CompareKeys(c.store.Row(r), probeRow); });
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
    if (modified_)
        Post();
    else
        Cancel();
}

// --- navigation ----------------------------------------------------------

void TClientDataSet::First()
{
    checkActive();
    checkBrowseMode();
    fireScroll(BeforeScroll);
    setCursorAt(0);
    bof_ = true;
    eof_ = core().cur == kNoRow;
    afterMove();
}

void TClientDataSet::Last()
{
    checkActive();
    checkBrowseMode();
    fireScroll(BeforeScroll);
    setCursorAt(kNoPos);
    eof_ = true;
    bof_ = core().cur == kNoRow;
    afterMove();
}

void TClientDataSet::Next() { MoveBy(1); }

void TClientDataSet::Prior() { MoveBy(-1); }

int TClientDataSet::MoveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    if (distance == 0)
        return 0;
    fireScroll(BeforeScroll);
    DataSetCore& c = core();
    ensurePos();
    const std::size_t size = view().size();
    if (size == 0) {
        bof_ = eof_ = true;
        fireScroll(AfterScroll);
        return 0;
    }
    const long long from = static_cast<long long>(c.pos);
    long long to = from + distance;
    if (distance > 0) {
        bof_ = false;
        eof_ = to >= static_cast<long long>(size);
        to = std::min(to, static_cast<long long>(size) - 1);
    } else {
        eof_ = false;
        bof_ = to < 0;
        to = std::max(to, 0LL);
    }
    if (to != from) {
        setCursorAt(static_cast<std::size_t>(to));
        calculate();
        notify(TDataChange::Scrolled);
    }
    fireScroll(AfterScroll);
    return static_cast<int>(to - from);
}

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
    const std::size_t target = static_cast<std::size_t>(std::clamp(recNo, 1, static_cast<int>(size))) - 1;
    ensurePos();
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
    if (found == kNoRow)
        return false;
    DataSetCore& c = core();
    c.cur = found;
    c.posKnown = false;
    bof_ = eof_ = false;
    afterMove();
    return true;
}

Variant TClientDataSet::Lookup(std::string_view keyFields, const Variant& keyValues, std::string_view resultFields)
{
    checkActive();
    const RowId found = findRecord(keyFields, keyValues, {});
    if (found == kNoRow)
        return Variant::Null();
    DataSetCore& c = core();
    std::vector<Variant> out;
    for (const std::string& name : splitNames(resultFields)) {
        const TField& f = FieldByName(name);
        out.push_back(f.IsCalculated() ? Variant::Null() : c.Value(c.store.Row(found), f.DataIndex()));
    }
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
        NormalizeKey(c.store.Column(column), k);
        keys.push_back({column, std::move(k), ci});
    }
    const auto matches = [&](RowId r) {
        const uint64_t* row = c.store.Row(r);
        for (const DataSetCore::Key& k : keys) {
            const bool text = c.store.Column(k.column).kind == SlotKind::String ||
                              c.store.Column(k.column).kind == SlotKind::Blob;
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
    if (!Active() || !bookmark.IsValid() || bookmark.row >= c.store.RowCount())
        return false;
    if ((RowStore::Flags(c.store.Row(bookmark.row)) & kRowLive) == 0)
        return false;
    const_cast<TClientDataSet&>(*this).syncIndexes();
    return c.PositionOf(bookmark.row) != kNoPos;
}

void TClientDataSet::DisableControls() { ++controlsDisabled_; }

void TClientDataSet::EnableControls()
{
    if (controlsDisabled_ == 0)
        return;
    if (--controlsDisabled_ == 0)
        notify(TDataChange::DataSetChanged);
}

int TClientDataSet::AddDataObserver(DataChangeEvent observer)
{
    DataSetCore& c = core();
    c.observers.emplace_back(c.nextObserver, std::move(observer));
    return c.nextObserver++;
}

void TClientDataSet::RemoveDataObserver(int id)
{
    std::erase_if(core().observers, [id](const auto& o) { return o.first == id; });
}

// --- cursor helpers ------------------------------------------------------

const std::vector<RowId>& TClientDataSet::view()
{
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
    if (c.posKnown && c.pos < view().size() && view()[c.pos] == c.cur)
        return;
    if (c.cur == kNoRow) {
        setCursorAt(0);
        return;
    }
    syncIndexes();
    const std::size_t p = c.PositionOf(c.cur);
    if (p == kNoPos) {
        setCursorAt(c.pos);
        return;
    }
    c.pos = p;
    c.posKnown = true;
}

void TClientDataSet::afterMove()
{
    calculate();
    notify(TDataChange::Scrolled);
    fireScroll(AfterScroll);
}

// --- events --------------------------------------------------------------

void TClientDataSet::fire(const DataSetEvent& event)
{
    if (event)
        event(*this);
}

void TClientDataSet::fireScroll(const DataSetEvent& event)
{
    if (event && controlsDisabled_ == 0)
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
    if (c.calcFields.empty() || state_ == dsCalcFields)
        return;
    for (Variant& v : c.calcValues)
        v = Variant::Null();
    if (!OnCalcFields || activeRow() == nullptr)
        return;
    c.stateBeforeCalc = state_;
    state_ = dsCalcFields;
    try {
        OnCalcFields(*this);
    } catch (...) {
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
    if (c.rowOverride != nullptr)
        return c.rowOverride;
    const TDataSetState s = state_ == dsCalcFields ? c.stateBeforeCalc : state_;
    if (s == dsEdit || s == dsInsert)
        return c.editBuffer.data();
    if (s == dsBrowse && c.cur != kNoRow)
        return c.store.Row(c.cur);
    return nullptr;
}

uint64_t* TClientDataSet::rowForWrite(const TField& field)
{
    if (field.IsCalculated()) {
        if (state_ != dsCalcFields && state_ != dsEdit && state_ != dsInsert)
            fail(Active() ? kNotEditing : kClosed);
        return nullptr;
    }
    if (state_ == dsCalcFields || field.ReadOnly)
        fail("El campo '" + field.DisplayLabel() + "' no se puede modificar");
    if (state_ != dsEdit && state_ != dsInsert)
        fail(Active() ? kNotEditing : kClosed);
    return core().editBuffer.data();
}

void TClientDataSet::fieldChanged(const TField& field)
{
    if (field.IsCalculated() && state_ == dsCalcFields)
        return;
    modified_ = true;
    if (!field.IsCalculated())
        calculate();
    notify(TDataChange::RecordChanged);
}

// --- indexes -------------------------------------------------------------

std::vector<IndexKeyPart> TClientDataSet::keyParts(std::string_view fields, std::string_view descFields,
                                                   std::string_view caseInsFields, TIndexOptions options) const
{
    const std::vector<std::string> desc = splitNames(descFields), ins = splitNames(caseInsFields);
    std::vector<IndexKeyPart> parts;
    for (std::string name : splitNames(fields)) {
        IndexKeyPart part;
        // "NAME:D" descending, "NAME:N" ignoring case, as the field-name lists allow.
        const std::size_t colon = name.find(':');
        std::string flags;
        if (colon != std::string::npos) {
            flags = UpperCase(name.substr(colon + 1));
            name = Trim(name.substr(0, colon));
        }
        const TField& f = FieldByName(name);
        if (f.IsCalculated())
            fail("El campo calculado '" + f.FieldName() + "' no puede usarse en un índice");
        part.column = f.DataIndex();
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
    if (!c.dataReady && !c.loading && c.store.ColumnCount() == 0)
        return;
    if (c.defsVersion == indexDefs_.Version())
        return;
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
    if (!indexFieldNames_.empty() && c.namesIndex == nullptr)
        c.namesIndex = &c.AddIndex({}, keyParts(indexFieldNames_, {}, {}, {}), false);
    c.defsVersion = indexDefs_.Version();
    selectCurrent();
}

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
    if (!parts.empty())
        c.namesIndex = &c.AddIndex({}, std::move(parts), false);
    indexFieldNames_ = std::move(fields);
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
    if (!filtered_ || (c.parsedFilter.IsEmpty() && !onFilterRecord_)) {
        if (c.FilterActive())
            c.ClearFilter();
        c.posKnown = false;
        return;
    }
    FilterExpression bound = c.parsedFilter;
    bound.Bind(
        c.store,
        [this](std::string_view name) {
            const TField* f = FindField(name);
            if (f == nullptr)
                return -1;
            if (f->IsCalculated())
                fail("El campo calculado '" + f->FieldName() + "' no puede usarse en un filtro");
            return f->DataIndex();
        },
        filterOptions_.Contains(foCaseInsensitive), !filterOptions_.Contains(foNoPartialCompare));
    std::function<bool(RowId)> extra;
    if (onFilterRecord_) {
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

// --- change log ----------------------------------------------------------

void TClientDataSet::SetLogChanges(bool log) { logChanges_ = log; }

int TClientDataSet::ChangeCount() const { return core().ChangeCount(); }

void TClientDataSet::MergeChangeLog()
{
    checkActive();
    checkBrowseMode();
    core().MergeChangeLog();
}

void TClientDataSet::CancelUpdates()
{
    checkActive();
    if (state_ == dsEdit || state_ == dsInsert)
        Cancel();
    DataSetCore& c = core();
    c.CancelUpdates();
    c.posKnown = false;
    if (c.cur != kNoRow && (RowStore::Flags(c.store.Row(c.cur)) & kRowLive) == 0)
        c.cur = kNoRow;
    ensurePos();
    bof_ = eof_ = c.cur == kNoRow;
    calculate();
    notify(TDataChange::DataSetChanged);
}

TUpdateStatus TClientDataSet::UpdateStatus() const
{
    const DataSetCore& c = *core_;
    if (state_ == dsInsert)
        return usInserted;
    if (!Active() || c.cur == kNoRow)
        return usUnmodified;
    const uint8_t flags = RowStore::Flags(c.store.Row(c.cur));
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
    return core().store.GetText(storedRow(core(), row), field);
}

std::size_t TClientDataSet::MemoryUsage() const
{
    const DataSetCore& c = core();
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
