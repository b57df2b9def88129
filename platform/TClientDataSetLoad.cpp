// Bulk loading of TClientDataSet: the data packet reader's and the server's
// fast path. One check of the field's kind per value, no allocation unless
// a text needs the arena.

#include "platform/TClientDataSet.h"

#include "platform/DataSetCore.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "platform/StrUtils.h"

namespace plat {

namespace {

std::string typeMismatch(const TField& f, const char* given)
{
    return "Tipo incompatible para el campo '" + f.FieldName() + "', se esperaba: " + FieldTypeName(f.DataType()) +
           " real: " + given;
}

}  // namespace

// Starts a load that replaces the rows. The calls run BeginLoad, optionally LoadReserve, then
// LoadAppendRow followed by the LoadSet calls for each row, and at last EndLoad, or AbortLoad to
// give up.
void TClientDataSet::BeginLoad()
{
    if (state_ == dsEdit || state_ == dsInsert)
        throw EDatabaseError("No se puede realizar esta operación mientras se edita un registro");
    DataSetCore& c = core();
    // EndLoad reads this to choose between refreshing a dataset that was already open and
    // finishing the opening of a closed one.
    c.loadWasActive = Active();
    // An open dataset keeps its fields and layout and loses only its rows; a closed one needs both
    // built before values can be stored.
    if (Active()) {
        c.ClearRows();
        for (auto& index : c.indexes)
            index->Drop();  // rebuilt from the loaded rows on first use
        c.cur = kNoRow;
        c.posKnown = true;
    } else {
        prepareFields();
        buildLayout();
    }
    c.loading = true;
    // No row exists yet, so a LoadSet call before the first LoadAppendRow is refused by loadSlot.
    c.loadRow = nullptr;
}

void TClientDataSet::LoadReserve(std::size_t rows)
{
    DataSetCore& c = core();
    // rows is the total to make room for, not an addition to what is there; AppendRecords likewise
    // passes the current count plus the new one.
    c.store.Reserve(rows);
    c.natural.reserve(rows);
}

void TClientDataSet::LoadAppendRow()
{
    DataSetCore& c = core();
    if (!c.loading)
        throw EDatabaseError("No hay una carga en curso");
    const RowId id = c.store.AppendRow();
    c.loadRow = c.store.Row(id);
    // Only the live flag is given, so UpdateStatus reports a loaded row as unmodified. The row
    // goes straight into the store and the natural order, without Post.
    RowStore::SetFlags(c.loadRow, kRowLive);
    c.natural.push_back(id);
}

// Common entry of the LoadSet methods: returns the row being filled after checking that there is
// one and that the field number is in range. A failure ends the whole load, not just this value.
uint64_t* TClientDataSet::loadSlot(int field)
{
    DataSetCore& c = core();
    if (c.loadRow == nullptr || field < 0 || field >= c.store.ColumnCount()) {
        // The message is composed before AbortLoad, since it depends on loadRow, which belongs to
        // the load being torn down.
        const std::string message = c.loadRow == nullptr ? "No hay una fila en carga"
                                                         : "Campo número " + std::to_string(field) + " fuera de rango";
        AbortLoad();
        throw EDatabaseError(message);
    }
    return c.loadRow;
}

// Abandons the load and then throws, so no half-loaded dataset stays open. Callers build their
// message first, while the fields it names are still in place.
void TClientDataSet::loadFail(const std::string& message)
{
    AbortLoad();
    throw EDatabaseError(message);
}

void TClientDataSet::LoadSetNull(int field)
{
    uint64_t* row = loadSlot(field);
    core().store.SetNull(row, field);
}

void TClientDataSet::LoadSetInteger(int field, int64_t v)
{
    uint64_t* row = loadSlot(field);
    DataSetCore& c = core();
    const ColumnInfo& col = c.store.Column(field);
    switch (col.kind) {
    case SlotKind::Integer:
        // The limits come from the column and both ends are allowed; a value outside them is
        // rejected, not truncated.
        if (v < col.minValue || v > col.maxValue) {
            const TField& f = *c.dataFields[static_cast<std::size_t>(field)];
            loadFail(IntToStr(v) + " no es un valor válido para el campo '" + f.FieldName() +
                     "'. El rango permitido es de " + IntToStr(col.minValue) + " a " + IntToStr(col.maxValue));
        }
        c.store.SetInteger(row, field, v);
        return;
    case SlotKind::Float: c.store.SetDouble(row, field, static_cast<double>(v)); return;
    case SlotKind::Currency:
        // Currency is stored times 10000, so the bound is checked by division before multiplying.
        // The largest whole amount accepted is 922337203685477, stored as 9223372036854770000,
        // which still fits in 64 bits.
        if (v > INT64_MAX / 10000 || v < INT64_MIN / 10000)
            loadFail(IntToStr(v) + " no es un valor válido para el campo '" +
                     c.dataFields[static_cast<std::size_t>(field)]->FieldName() + "'");
        c.store.SetInteger(row, field, v * 10000);
        return;
    default: loadFail(typeMismatch(*c.dataFields[static_cast<std::size_t>(field)], "Integer"));
    }
}

void TClientDataSet::LoadSetFloat(int field, double v)
{
    uint64_t* row = loadSlot(field);
    DataSetCore& c = core();
    switch (c.store.Column(field).kind) {
    case SlotKind::Float: c.store.SetDouble(row, field, v); return;
    case SlotKind::Currency: {
        Currency cur;
        // A conversion error is turned into loadFail, so that it ends the load like any other bad
        // value and reaches the caller as EDatabaseError.
        try {
            cur = Currency::FromDouble(v);
        } catch (const EConvertError& e) {
            loadFail(e.what());
        }
        c.store.SetInteger(row, field, cur.scaled);
        return;
    }
    default: loadFail(typeMismatch(*c.dataFields[static_cast<std::size_t>(field)], "Float"));
    }
}

void TClientDataSet::LoadSetCurrency(int field, Currency v)
{
    uint64_t* row = loadSlot(field);
    DataSetCore& c = core();
    switch (c.store.Column(field).kind) {
    case SlotKind::Currency: c.store.SetInteger(row, field, v.scaled); return;
    case SlotKind::Float: c.store.SetDouble(row, field, static_cast<double>(v.ToExtended())); return;
    default: loadFail(typeMismatch(*c.dataFields[static_cast<std::size_t>(field)], "Currency"));
    }
}

void TClientDataSet::LoadSetDateTime(int field, TDateTime v)
{
    uint64_t* row = loadSlot(field);
    DataSetCore& c = core();
    // Dates share the double storage with Float columns but are kept apart by kind: LoadSetFloat
    // refuses a DateTime column, and this method refuses a Float one.
    if (c.store.Column(field).kind != SlotKind::DateTime)
        loadFail(typeMismatch(*c.dataFields[static_cast<std::size_t>(field)], "DateTime"));
    c.store.SetDouble(row, field, v);
}

void TClientDataSet::LoadSetBoolean(int field, bool v)
{
    uint64_t* row = loadSlot(field);
    DataSetCore& c = core();
    // Checks the field type rather than the slot kind, because a Boolean is stored as the integer
    // 0 or 1 and the kind alone would let other integer columns through.
    if (c.store.Column(field).type != ftBoolean)
        loadFail(typeMismatch(*c.dataFields[static_cast<std::size_t>(field)], "Boolean"));
    c.store.SetInteger(row, field, v ? 1 : 0);
}

void TClientDataSet::LoadSetString(int field, std::string_view utf8)
{
    uint64_t* row = loadSlot(field);
    DataSetCore& c = core();
    const ColumnInfo& col = c.store.Column(field);
    if (col.kind != SlotKind::String && col.kind != SlotKind::Blob)
        loadFail(typeMismatch(*c.dataFields[static_cast<std::size_t>(field)], "String"));
    // More bytes than characters allowed is the only case worth counting.
    if (col.size > 0 && utf8.size() > static_cast<std::size_t>(col.size) &&
        Utf8Length(utf8) > static_cast<std::size_t>(col.size)) {
        loadFail("El valor '" + std::string(utf8) + "' excede el tamaño del campo '" +
                 c.dataFields[static_cast<std::size_t>(field)]->FieldName() + "' (" + std::to_string(col.size) +
                 " caracteres)");
    }
    c.store.SetText(row, field, utf8);
}

void TClientDataSet::LoadSetBlob(int field, std::string_view bytes) { LoadSetString(field, bytes); }

void TClientDataSet::EndLoad()
{
    DataSetCore& c = core();
    if (!c.loading)
        throw EDatabaseError("No hay una carga en curso");
    // The load is closed before anything below runs, so a later AbortLoad does nothing and a
    // LoadSet call finds no row.
    c.loading = false;
    c.loadRow = nullptr;
    c.dataReady = true;
    if (c.inOpen)
        return;  // Open finishes the job
    // A dataset that was closed goes through the rest of opening; one that was open only has its
    // filter applied again and its cursor put on the first row.
    if (!c.loadWasActive) {
        finishOpen();
        return;
    }
    applyFilter();
    First();
}

void TClientDataSet::AbortLoad()
{
    DataSetCore& c = core();
    // Does nothing outside a load, so a stray LoadSet call on an open dataset throws without
    // closing it. During a load the dataset ends up closed, even if it was open before BeginLoad.
    if (!c.loading)
        return;
    resetClosed();
}

}  // namespace plat
