// Writing data packets: the dataset's data fields as METADATA, its stored
// rows (or its change log) as ROW elements, all on one line.

#include "platform/DataPacket.h"

#include "platform/DataPacketCodec.h"
#include "platform/DataPacketType.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "platform/TClientDataSet.h"

namespace plat {

namespace {

constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
// Row attributes of deltas; no field may take these names.
constexpr std::string_view kReserved[] = {"RowState", "NullFields"};

// One data field as the packet carries it.
struct Column {
    // Points at the dataset's own field object, so a Column must not outlive the dataset or a
    // change to its fields.
    const TField* field;
    const DataPacketType* type;
    std::string attr;
};

// Compares without regard to case, so "ID" and "id" count as the same attribute although XML would
// tell them apart.
bool attrTaken(const std::vector<Column>& columns, std::string_view attr)
{
    for (const std::string_view r : kReserved) {
        if (SameText(r, attr))
            return true;
    }
    for (const Column& c : columns) {
        if (SameText(c.attr, attr))
            return true;
    }
    return false;
}

// Mangled names may collide ("A B" and "A_B"): later ones get a number.
std::string uniqueAttr(const std::vector<Column>& columns, const std::string& name)
{
    const std::string base = packet::AttrName(name);
    std::string attr = base;
    // The first free number wins: if both names mangle to "A_B", the second becomes "A_B_2" and a
    // third "A_B_3". Reserved names are avoided the same way.
    for (int n = 2; attrTaken(columns, attr); ++n)
        attr = base + "_" + std::to_string(n);
    return attr;
}

// Column i always stands for data field i. The row loops use the position as the field index, and
// the packet's field numbers are that position plus one, so no field may be skipped or reordered
// here. A closed dataset or a field kind without a packet type raises before any text is produced.
std::vector<Column> columnsOf(const TClientDataSet& ds)
{
    if (!ds.Active())
        throw EDatabaseError("No se puede guardar el paquete de datos de un conjunto de datos cerrado");
    std::vector<Column> columns;
    for (int i = 0; i < ds.DataFieldCount(); ++i) {
        const TField& f = ds.DataFields(i);
        const DataPacketType* type = PacketTypeFor(f.DataType());
        if (type == nullptr)
            throw EDatabaseError("El campo '" + f.FieldName() + "' no tiene un tipo que el paquete de datos admita");
        columns.push_back({&f, type, uniqueAttr(columns, f.FieldName())});
    }
    return columns;
}

// Only the value is escaped; the name goes out as it is and must already be a valid attribute
// name.
void appendAttribute(std::string& out, std::string_view name, std::string_view value)
{
    out += ' ';
    out += name;
    out += "=\"";
    packet::AppendEscaped(out, value);
    out += '"';
}

void appendField(std::string& out, const Column& c)
{
    const TField& f = *c.field;
    out += "<FIELD";
    appendAttribute(out, "attrname", c.attr);
    // The real name is written only when mangling or numbering changed it, so a reader can take
    // attrname as the field name when fieldname is absent.
    if (c.attr != f.FieldName())
        appendAttribute(out, "fieldname", f.FieldName());
    appendAttribute(out, "fieldtype", c.type->fieldtype);
    if (!c.type->subtype.empty())
        appendAttribute(out, "SUBTYPE", c.type->subtype);
    if (f.DataType() == ftString)
        appendAttribute(out, "WIDTH", std::to_string(f.Size()));
    // For a BCD field Size is the number of decimals, not the width; the width comes from
    // Precision and is left out when that is not positive.
    if (f.DataType() == ftBCD) {
        if (f.Precision() > 0)
            appendAttribute(out, "WIDTH", std::to_string(f.Precision()));
        appendAttribute(out, "DECIMALS", std::to_string(f.Size()));
    }
    if (f.Required)
        appendAttribute(out, "required", "true");
    if (f.ReadOnly)
        appendAttribute(out, "readonly", "true");
    if (f.ProviderFlags.Contains(pfHidden))
        appendAttribute(out, "hidden", "true");
    out += "/>";
}

void appendNumbers(std::string& out, const std::vector<int>& numbers)
{
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            out += ' ';
        packet::AppendInteger(out, numbers[i]);
    }
}

// Writes nothing for an empty list, so callers need not check. The leading space lets the result
// follow an element name or another attribute directly: {1, 3} under PRIMARY_KEY becomes `
// PRIMARY_KEY="1 3"`.
void appendNumbersAttribute(std::string& out, std::string_view name, const std::vector<int>& numbers)
{
    if (numbers.empty())
        return;
    out += ' ';
    out += name;
    out += "=\"";
    appendNumbers(out, numbers);
    out += '"';
}

// Gives the 1-based positions of the fields flagged pfInKey, in column order.
std::vector<int> keyFields(const std::vector<Column>& columns)
{
    std::vector<int> key;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].field->ProviderFlags.Contains(pfInKey))
            key.push_back(static_cast<int>(i) + 1);
    }
    return key;
}

// The current index as field numbers; none when it has descending fields
// or names a field the packet does not carry.
std::vector<int> defaultOrder(const TClientDataSet& ds, const std::vector<Column>& columns)
{
    std::string fields = ds.IndexFieldNames();
    // IndexFieldNames takes precedence; a named index is consulted only when it is empty.
    if (fields.empty() && !ds.IndexName().empty()) {
        const TIndexDef* index = ds.IndexDefs().Find(ds.IndexName());
        if (index == nullptr || index->Options.Contains(ixDescending) || !index->DescFields.empty())
            return {};
        fields = index->Fields;
    }
    std::vector<int> order;
    for (const std::string& name : SplitString(fields, ';')) {
        const std::string trimmed = Trim(name);
        int number = 0;
        for (std::size_t i = 0; i < columns.size() && number == 0; ++i) {
            if (SameText(columns[i].field->FieldName(), trimmed))
                number = static_cast<int>(i) + 1;
        }
        // One unknown name discards the whole order, since a partial list would describe a
        // different sort. With CITY as column 2 and NAME as column 4, "NAME;CITY" gives {4, 2}.
        if (number == 0)
            return {};
        order.push_back(number);
    }
    return order;
}

// `params` is placed straight after "<PARAMS", so it must be empty or begin with a space. ROWDATA
// and DATAPACKET are left open for the rows; kTail closes them.
void appendHead(std::string& out, const std::vector<Column>& columns, const std::string& params)
{
    out += kDeclaration;
    out += R"(<DATAPACKET Version="2.0"><METADATA><FIELDS>)";
    for (const Column& c : columns)
        appendField(out, c);
    out += "</FIELDS><PARAMS";
    out += params;
    out += "/></METADATA><ROWDATA>";
}

constexpr std::string_view kTail = "</ROWDATA></DATAPACKET>";

void appendDateValue(std::string& out, const Column& c, TDateTime v)
{
    constexpr TDateTime kFirstDay = -693593;  // 0001-01-01
    constexpr TDateTime kPastLastDay = 2958466;  // 10000-01-01
    // The upper bound is exclusive so that times on the last day pass: 2958465.5 is noon on
    // 9999-12-31. The negated form also refuses a value that compares false with both bounds, such
    // as a NaN. Pure times are exempt, as they carry no year to check.
    if (c.field->DataType() != ftTime && !(v >= kFirstDay && v < kPastLastDay))
        throw EDatabaseError("La fecha del campo '" + c.field->FieldName() +
                             "' está fuera del rango de los años 1 a 9999");
    switch (c.field->DataType()) {
    case ftDate:
        packet::AppendDate(out, v);
        return;
    case ftTime:
        packet::AppendTime(out, v);
        return;
    default:
        packet::AppendDateTime(out, v);
    }
}

// A stored value, escaped, between the quotes of its attribute.
void appendStoredValue(std::string& out, const TClientDataSet& ds, std::size_t row, int field, const Column& c)
{
    // A codec added to PacketCodec needs a case here and in appendVariantValue; without one the
    // attribute would be written empty. Base64 is not escaped because its alphabet has no
    // character that XML reserves.
    switch (c.type->codec) {
    case PacketCodec::Integer:
        packet::AppendInteger(out, ds.RowInteger(row, field));
        return;
    case PacketCodec::Boolean:
        packet::AppendBoolean(out, ds.RowBoolean(row, field));
        return;
    case PacketCodec::Float:
        packet::AppendFloat(out, ds.RowFloat(row, field));
        return;
    case PacketCodec::Fixed:
        packet::AppendCurrency(out, ds.RowCurrency(row, field));
        return;
    case PacketCodec::Date:
    case PacketCodec::Time:
    case PacketCodec::DateTime:
        appendDateValue(out, c, ds.RowDateTime(row, field));
        return;
    case PacketCodec::Text:
        packet::AppendEscaped(out, ds.RowString(row, field));
        return;
    case PacketCodec::Base64Text:
    case PacketCodec::Base64Bytes:
        packet::AppendBase64(out, ds.RowString(row, field));
        return;
    }
}

// A delta value (never Empty or Null here), as its field's kind.
void appendVariantValue(std::string& out, const Variant& v, const Column& c)
{
    // The codec comes from the field's packet type, not from what the variant holds, so the As...
    // call converts the value to the form the FIELD element declares.
    switch (c.type->codec) {
    case PacketCodec::Integer:
        packet::AppendInteger(out, v.AsInt64());
        return;
    case PacketCodec::Boolean:
        packet::AppendBoolean(out, v.AsBoolean());
        return;
    case PacketCodec::Float:
        packet::AppendFloat(out, v.AsDouble());
        return;
    case PacketCodec::Fixed:
        packet::AppendCurrency(out, v.AsCurrency());
        return;
    case PacketCodec::Date:
    case PacketCodec::Time:
    case PacketCodec::DateTime:
        appendDateValue(out, c, v.AsDateTime());
        return;
    case PacketCodec::Text:
        packet::AppendEscaped(out, v.AsString());
        return;
    case PacketCodec::Base64Text:
    case PacketCodec::Base64Bytes:
        packet::AppendBase64(out, v.AsString());
        return;
    }
}

// Leaves the quote open: the caller appends the value and then the closing '"'.
void appendAttrStart(std::string& out, const Column& c)
{
    out += ' ';
    out += c.attr;
    out += "=\"";
}

}  // namespace

// Builds the PARAMS text first because it goes into the head, ahead of the rows. The rows follow
// in stored order, not in the order of the current index, which is only recorded as DEFAULT_ORDER.
std::string SaveDataPacket(const TClientDataSet& ds)
{
    const std::vector<Column> columns = columnsOf(ds);
    std::string params;
    appendNumbersAttribute(params, "PRIMARY_KEY", keyFields(columns));
    appendNumbersAttribute(params, "DEFAULT_ORDER", defaultOrder(ds, columns));
    std::string out;
    appendHead(out, columns, params);
    const std::size_t rows = ds.StoredRowCount();
    constexpr std::size_t kSample = 1000;  // rows written before the text is sized
    const std::size_t headSize = out.size();
    for (std::size_t row = 0; row < rows; ++row) {
        // Sizes the text once from the average of the first 1000 rows plus a tenth, to avoid
        // repeated regrowth. If they took 80000 bytes and there are 50000 rows, that is 80 * 50000
        // * 11 / 10 = 4400000 bytes besides head and tail. It is only an estimate; longer rows
        // still make the string grow. Smaller datasets never get here.
        if (row == kSample)
            out.reserve(headSize + (out.size() - headSize) / kSample * rows * 11 / 10 + kTail.size());
        out += "<ROW";
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const int field = static_cast<int>(i);
            // A null is expressed by leaving the attribute out, which keeps it distinct from an
            // empty string, written as an attribute with no content.
            if (ds.RowIsNull(row, field))
                continue;
            appendAttrStart(out, columns[i]);
            appendStoredValue(out, ds, row, field, columns[i]);
            out += '"';
        }
        out += "/>";
    }
    out += kTail;
    return out;
}

// Writes the change log in two passes over the same delta: the first builds CHANGE_LOG, which
// belongs in the head, and the second writes the rows. Row numbers in the log are 1-based
// positions in the delta, so both passes must keep its order.
std::string SaveDeltaPacket(const TClientDataSet& ds)
{
    const std::vector<Column> columns = columnsOf(ds);
    const std::vector<DeltaRow> delta = ds.Delta();
    std::vector<int> changeLog;
    int original = 0;
    for (std::size_t i = 0; i < delta.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        const RowState state = delta[i].state;
        if (state == RowState::Original) {
            // Remembered for the Modified row that follows; this relies on Delta placing each
            // original before its modified version. Original rows get no log entry of their own.
            original = number;
            continue;
        }
        // Three numbers per change: the row, its original (0 unless modified) and the state. For
        // Original, Modified, Inserted the entries start 2 1 and 3 0, each followed by the state's
        // number.
        changeLog.insert(changeLog.end(),
                         {number, state == RowState::Modified ? original : 0, static_cast<int>(state)});
    }
    std::string params = R"( DATASET_DELTA="1")";
    appendNumbersAttribute(params, "PRIMARY_KEY", keyFields(columns));
    appendNumbersAttribute(params, "CHANGE_LOG", changeLog);
    std::string out;
    appendHead(out, columns, params);
    std::vector<int> nulls;
    for (const DeltaRow& row : delta) {
        out += "<ROW RowState=\"";
        // The numeric value of RowState becomes part of the packet here and in CHANGE_LOG, so
        // renumbering the enumerators changes the format.
        packet::AppendInteger(out, static_cast<int>(row.state));
        out += '"';
        nulls.clear();
        for (std::size_t i = 0; i < columns.size() && i < row.values.size(); ++i) {
            const Variant& v = row.values[i];
            // In a modified row a missing attribute could mean either not set or set to null, so
            // nulls are also listed by field number: clearing the third field yields
            // NullFields="3". Empty values are simply left out, as are nulls in other states.
            if (v.IsNull() && row.state == RowState::Modified)
                nulls.push_back(static_cast<int>(i) + 1);
            if (v.IsEmptyOrNull())
                continue;
            appendAttrStart(out, columns[i]);
            appendVariantValue(out, v, columns[i]);
            out += '"';
        }
        // Comes after the values because the list is filled while they are written. The name
        // cannot clash with a field's attribute, since uniqueAttr steers clear of the reserved
        // names.
        appendNumbersAttribute(out, "NullFields", nulls);
        out += "/>";
    }
    out += kTail;
    return out;
}

}  // namespace plat
