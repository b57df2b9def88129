// Reading data packets: the METADATA into field descriptions, then the ROW
// elements streamed straight into the dataset's bulk loader (or into delta
// rows), one attribute at a time, with no copy of plain values.

#include "platform/DataPacket.h"

#include "platform/DataPacketCodec.h"
#include "platform/DataPacketScanner.h"
#include "platform/DataPacketType.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "platform/TClientDataSet.h"

#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace plat {

namespace {

// Row attributes that carry bookkeeping instead of a field value. readRows lets them pass when no
// field claims the name, and DeltaSink reads them itself.
constexpr std::string_view kRowState = "RowState";
constexpr std::string_view kNullFields = "NullFields";
// Far beyond any real query (database engines stop at 1,600 to 4,096
// columns); keeps a hostile packet from costing minutes of field setup.
constexpr std::size_t kMaxFields = 4096;

// One FIELD of the METADATA.
struct PacketField {
    // This name identifies the field in the dataset and in error messages, while `attr` is used
    // only to match row attributes.
    std::string name;  // fieldname, else attrname
    std::string attr;  // the ROW attribute
    // Set by readField before the field is handed on. Size() dereferences it, so a field without a
    // type must not get into PacketHead.
    const DataPacketType* type = nullptr;
    // For ftBCD this is the total number of digits, which defineFields stores as the precision.
    int width = 0;     // WIDTH as written (bytes for string.uni)
    int decimals = 0;
    bool required = false, readonly = false, hidden = false;

    // For BCD the size means decimals, otherwise characters: with two bytes per character a WIDTH
    // of 40 gives 20.
    int Size() const { return type->field == ftBCD ? decimals : width / type->bytesPerChar; }
};

// What readHead gathers before the first row. Positions in `fields` are the common index for
// `byAttr`, `primaryKey` and the slots of both sinks, so the order of `fields` must not change
// afterwards. The change log stays as written, with a length that is a multiple of three.
struct PacketHead {
    std::vector<PacketField> fields;
    std::unordered_map<std::string, int> byAttr;  // lower-case attribute name -> field
    std::vector<int> primaryKey;  // from 0
    std::vector<int> changeLog;
    bool hasRows = false;  // ROWDATA was a start tag: ROW elements follow
};

// --- METADATA ----------------------------------------------------------------

bool is(const XmlTag& tag, TagKind kind, std::string_view name)
{
    return tag.kind == kind && SameText(tag.name, name);
}

bool isOpen(const XmlTag& tag, std::string_view name)
{
    // Accepts both <name> and <name/>, so a caller that expects children has to look at the kind
    // afterwards.
    return tag.kind != TagKind::End && SameText(tag.name, name);
}

std::string tagText(const XmlTag& tag)
{
    return (tag.kind == TagKind::End ? "</" : "<") + std::string(tag.name) + ">";
}

[[noreturn]] void unexpected(const DataPacketScanner& scanner, const XmlTag& tag, std::string_view expected)
{
    scanner.Fail("se esperaba " + std::string(expected) + " y se encontró " + tagText(tag));
}

void expectOpen(DataPacketScanner& scanner, XmlTag& tag, std::string_view name)
{
    scanner.Expect(tag);
    if (!isOpen(tag, name))
        unexpected(scanner, tag, "<" + std::string(name) + ">");
}

void expectEnd(DataPacketScanner& scanner, XmlTag& tag, std::string_view name)
{
    scanner.Expect(tag);
    if (!is(tag, TagKind::End, name))
        unexpected(scanner, tag, "</" + std::string(name) + ">");
}

// Skips the PARAM children of a start tag up to its end tag.
void skipParams(DataPacketScanner& scanner, XmlTag& tag, std::string_view owner)
{
    const std::string end(owner);
    for (;;) {
        scanner.Expect(tag);
        if (is(tag, TagKind::End, end))
            return;
        if (is(tag, TagKind::Empty, "PARAM"))
            continue;
        // A FIELDS element inside a field or the parameters would describe a nested dataset, and
        // it gets its own message instead of the generic one.
        if (SameText(tag.name, "FIELDS"))
            scanner.Fail("los conjuntos de datos anidados no se admiten");
        unexpected(scanner, tag, "<PARAM/> o </" + end + ">");
    }
}

const XmlAttribute* findAttribute(const XmlTag& tag, std::string_view name)
{
    // Returns the first match without regard to case. The pointer refers into the tag, so it must
    // not be used after the scanner has read another tag into it.
    for (const XmlAttribute& a : tag.attributes) {
        if (SameText(a.name, name))
            return &a;
    }
    return nullptr;
}

// An attribute of a metadata element, decoded; `found` says whether it was there.
std::string attributeText(const DataPacketScanner& scanner, const XmlTag& tag, std::string_view name,
                          bool* found = nullptr)
{
    const XmlAttribute* a = findAttribute(tag, name);
    if (found != nullptr)
        *found = a != nullptr;
    if (a == nullptr)
        return {};
    std::string buffer;
    // The decoded value may sit in the local buffer, so it is copied before that buffer goes away.
    return std::string(scanner.Value(*a, buffer, name));
}

int sizeAttribute(const DataPacketScanner& scanner, const XmlTag& tag, std::string_view name,
                  const std::string& field)
{
    const std::string text = attributeText(scanner, tag, name);
    // Absent and empty both count as 0, and readField decides for which types that is an error.
    if (text.empty())
        return 0;
    int64_t value = 0;
    // The upper bound makes the cast to int below lossless.
    if (!packet::ParseInteger(text, value) || value < 0 || value > std::numeric_limits<int32_t>::max())
        scanner.Fail("valor '" + text + "' no válido en " + std::string(name) + " del campo '" + field + "'");
    return static_cast<int>(value);
}

bool flagAttribute(const DataPacketScanner& scanner, const XmlTag& tag, std::string_view name)
{
    bool value = false;
    // An absent or unreadable flag counts as false instead of rejecting the packet.
    return packet::ParseBoolean(attributeText(scanner, tag, name), value) && value;
}

PacketField readField(DataPacketScanner& scanner, const XmlTag& tag)
{
    PacketField f;
    bool hasAttr = false, hasType = false;
    f.attr = attributeText(scanner, tag, "attrname", &hasAttr);
    if (!hasAttr || f.attr.empty())
        scanner.Fail("falta el atributo attrname en la definición de un campo");
    bool hasName = false;
    // The name is settled before the type and sizes are read because their error messages quote
    // it.
    f.name = attributeText(scanner, tag, "fieldname", &hasName);
    if (!hasName || f.name.empty())
        f.name = f.attr;
    const std::string fieldtype = attributeText(scanner, tag, "fieldtype", &hasType);
    if (!hasType)
        scanner.Fail("falta el atributo fieldtype del campo '" + f.name + "'");
    if (SameText(fieldtype, "nested"))
        scanner.Fail("los conjuntos de datos anidados no se admiten (campo '" + f.name + "')");
    f.type = FindPacketType(fieldtype, attributeText(scanner, tag, "SUBTYPE"));
    if (f.type == nullptr)
        scanner.Fail("tipo de campo '" + fieldtype + "' desconocido en el campo '" + f.name + "'");
    f.width = sizeAttribute(scanner, tag, "WIDTH", f.name);
    f.decimals = sizeAttribute(scanner, tag, "DECIMALS", f.name);
    // Testing the size in characters also catches a width too small for a single one: a WIDTH of 1
    // at two bytes per character gives 0.
    if (f.type->field == ftString && f.Size() <= 0)
        scanner.Fail("falta el ancho (WIDTH) del campo '" + f.name + "'");
    // Currency holds exactly four decimals, so a wider scale could not be represented.
    if (f.type->field == ftBCD && f.decimals > 4)
        scanner.Fail("el campo '" + f.name + "' tiene más de cuatro decimales");
    f.required = flagAttribute(scanner, tag, "required");
    f.readonly = flagAttribute(scanner, tag, "readonly");
    f.hidden = flagAttribute(scanner, tag, "hidden");
    return f;
}

void readFields(DataPacketScanner& scanner, XmlTag& tag, PacketHead& head)
{
    std::unordered_set<std::string> names;  // lower case
    expectOpen(scanner, tag, "FIELDS");
    if (tag.kind == TagKind::Empty)
        return;
    for (;;) {
        scanner.Expect(tag);
        if (is(tag, TagKind::End, "FIELDS"))
            return;
        if (!isOpen(tag, "FIELD"))
            unexpected(scanner, tag, "<FIELD> o </FIELDS>");
        // Checked before the field is read, so the definition that would exceed the limit costs no
        // further work.
        if (head.fields.size() == kMaxFields)
            scanner.Fail("el paquete tiene más de " + std::to_string(kMaxFields) + " campos");
        PacketField f = readField(scanner, tag);
        const int index = static_cast<int>(head.fields.size());
        // Field names and attribute names must each be unique without regard to case. A repeated
        // attribute name would leave the row lookup ambiguous, and a repeated field name the
        // dataset.
        if (!names.insert(LowerCase(f.name)).second || !head.byAttr.emplace(LowerCase(f.attr), index).second)
            scanner.Fail("nombre de campo duplicado '" + f.name + "'");
        head.fields.push_back(std::move(f));
        // Comes after readField because skipping the children overwrites `tag`, which holds the
        // attributes of this field.
        if (tag.kind == TagKind::Start)
            skipParams(scanner, tag, "FIELD");
    }
}

// Space-separated integers; false on anything else.
bool parseNumbers(std::string_view text, std::vector<int>& out)
{
    out.clear();
    for (const std::string& item : SplitString(Trim(text), ' ')) {
        // Runs of several blanks produce empty items. An empty text gives an empty list and counts
        // as valid.
        if (item.empty())
            continue;
        int64_t v = 0;
        if (!packet::ParseInteger(item, v) || v < 0 || v > std::numeric_limits<int32_t>::max())
            return false;
        out.push_back(static_cast<int>(v));
    }
    return true;
}

void readParams(const DataPacketScanner& scanner, const XmlTag& tag, PacketHead& head)
{
    const std::string key = attributeText(scanner, tag, "PRIMARY_KEY");
    if (!parseNumbers(key, head.primaryKey))
        scanner.Fail("PRIMARY_KEY '" + key + "' no válido");
    // The packet counts fields from 1 and the rest of the code from 0, so "1 3" becomes 0 and 2.
    // The range check needs the complete field list, which is why readFields has to run first.
    for (int& k : head.primaryKey) {
        if (k < 1 || k > static_cast<int>(head.fields.size()))
            scanner.Fail("PRIMARY_KEY '" + key + "' nombra un campo que no existe");
        --k;
    }
    const std::string log = attributeText(scanner, tag, "CHANGE_LOG");
    // The log is a flat list of triples, so a length that three does not divide is malformed.
    if (!parseNumbers(log, head.changeLog) || head.changeLog.size() % 3 != 0)
        scanner.Fail("CHANGE_LOG '" + log + "' no válido");
}

// From the start up to the ROWDATA tag (in `tag`).
PacketHead readHead(DataPacketScanner& scanner, XmlTag& tag)
{
    // The elements are taken in one fixed order, and `tag` always holds the last one read. On
    // return it is the ROWDATA tag, and the caller continues from there according to `hasRows`.
    PacketHead head;
    scanner.SkipProlog();
    expectOpen(scanner, tag, "DATAPACKET");
    if (tag.kind == TagKind::Empty)
        scanner.Fail("el paquete no tiene METADATA");
    expectOpen(scanner, tag, "METADATA");
    if (tag.kind == TagKind::Empty)
        scanner.Fail("el paquete no tiene FIELDS");
    readFields(scanner, tag, head);
    scanner.Expect(tag);
    // PARAMS is optional. When it is missing, the tag just read must already be the end of
    // METADATA, so the next one is fetched only inside this branch.
    if (isOpen(tag, "PARAMS")) {
        // Reads the attributes before skipParams replaces the contents of `tag`.
        readParams(scanner, tag, head);
        if (tag.kind == TagKind::Start)
            skipParams(scanner, tag, "PARAMS");
        scanner.Expect(tag);
    }
    if (!is(tag, TagKind::End, "METADATA"))
        unexpected(scanner, tag, "</METADATA>");
    expectOpen(scanner, tag, "ROWDATA");
    head.hasRows = tag.kind == TagKind::Start;
    return head;
}

// After </ROWDATA> (or <ROWDATA/>): only the end of the packet may follow.
void readTail(DataPacketScanner& scanner, XmlTag& tag)
{
    expectEnd(scanner, tag, "DATAPACKET");
    if (scanner.Next(tag))
        scanner.Fail("contenido tras el final del paquete");
}

// --- ROWDATA -----------------------------------------------------------------

// Which packet field a ROW attribute names. Writers put the attributes in
// field order, so the field after the last one found is tried first.
class AttributeMatcher {
public:
    explicit AttributeMatcher(const PacketHead& head) : head_(head) {}

    int Find(std::string_view name)
    {
        const int n = static_cast<int>(head_.fields.size());
        // The guess compares exact case and needs no lower-case copy of the name. If a row omits
        // field 1 of three, the guess fails at field 2, the map finds it, and guessing resumes
        // after it.
        if (next_ < n && head_.fields[static_cast<std::size_t>(next_)].attr == name)
            return next_++;
        const auto found = head_.byAttr.find(LowerCase(name));
        if (found == head_.byAttr.end())
            return -1;
        next_ = found->second + 1;
        return found->second;
    }
    void StartRow() { next_ = 0; }

private:
    // Only a reference, so the head must outlive the matcher.
    const PacketHead& head_;
    int next_ = 0;
};

// Where the values of one packet field go.
struct Slot {
    // Points into PacketHead::fields, so the head must stay alive and unchanged while slots are in
    // use.
    const PacketField* field = nullptr;
    int target = -1;             // data field index; -1: skipped
    TFieldType kind = ftUnknown;  // of the target
    // Zero means that no length limit is checked.
    int maxChars = 0;            // strings: the target's width
    int precision = 0;           // BCD: digits in all
    int scale = 0;               // BCD: decimals
};

// Whether a fixed value's whole part has at most precision - scale digits.
// More decimals than the scale are kept: the field holds four anyway.
bool fitsBcd(Currency c, int precision, int scale)
{
    // Without a known precision there is no limit to apply.
    if (precision <= 0)
        return true;
    uint64_t whole = (c.scaled < 0 ? 0 - static_cast<uint64_t>(c.scaled) : static_cast<uint64_t>(c.scaled)) / 10000;
    // Removes the allowed number of whole digits and sees whether anything is left: with precision
    // 6 and scale 2, 12345.67 is divided four times, leaves 1 and does not fit.
    for (int i = scale; i < precision && whole > 0; ++i)
        whole /= 10;
    return whole == 0;
}

// Checks and decodes one value after its packet type, then hands it to
// `out` as the target's kind wants it.
template <class Out>
void decodeValue(const Slot& slot, std::string_view text, std::string& bytes, Out& out)
{
    const PacketField& f = *slot.field;
    const std::string_view name = f.name;
    // The packet type selects the parser, while converting to the target's kind is left to the
    // sink. The same checks therefore apply to datasets and delta rows.
    switch (f.type->codec) {
    case PacketCodec::Integer: {
        const int64_t v = packet::IntegerValue(text, name);
        // Narrower integer types share this parser, so their own range is enforced here, before a
        // sink converts the value.
        if (v < f.type->min || v > f.type->max)
            packet::ThrowBadValue(text, name, "fuera de rango");
        out.Integer(slot, v);
        return;
    }
    case PacketCodec::Boolean:
        out.Boolean(slot, packet::BooleanValue(text, name));
        return;
    case PacketCodec::Float:
        out.Float(slot, packet::FloatValue(text, name));
        return;
    case PacketCodec::Fixed: {
        const Currency c = packet::CurrencyValue(text, name);
        if (!fitsBcd(c, slot.precision, slot.scale))
            packet::ThrowBadValue(text, name, "más de " + std::to_string(slot.precision - slot.scale) +
                                                  " dígitos enteros");
        out.Fixed(slot, c);
        return;
    }
    case PacketCodec::Date:
        out.DateTime(slot, packet::DateValue(text, name));
        return;
    case PacketCodec::Time:
        out.DateTime(slot, packet::TimeValue(text, name));
        return;
    case PacketCodec::DateTime:
        out.DateTime(slot, packet::DateTimeValue(text, name));
        return;
    case PacketCodec::Text:
        // UTF-8 never has fewer bytes than characters, so the characters are counted only when the
        // byte length exceeds the limit.
        if (slot.maxChars > 0 && text.size() > static_cast<std::size_t>(slot.maxChars) &&
            Utf8Length(text) > static_cast<std::size_t>(slot.maxChars))
            packet::ThrowBadValue(text, name, "más de " + std::to_string(slot.maxChars) + " caracteres");
        out.Text(slot, text);
        return;
    case PacketCodec::Base64Text:
    case PacketCodec::Base64Bytes:
        // `bytes` is a scratch buffer owned by the sink and reused for the next value, so the view
        // passed on is valid only during the call.
        if (!packet::ParseBase64(text, bytes))
            packet::ThrowBadValue(text, name, "base64");
        out.Bytes(slot, bytes);
        return;
    }
}

// Drives the ROW elements into `sink`: StartRow(scanner, tag, rowNumber),
// then Value(fieldIndex, text) for every field attribute present.
template <class Sink>
void readRows(DataPacketScanner& scanner, XmlTag& tag, const PacketHead& head, Sink& sink)
{
    AttributeMatcher matcher(head);
    // Remembers for each field the last row that set it. Rows count from 1, so 0 means not seen
    // yet, and the list never needs clearing between rows.
    std::vector<std::size_t> seenInRow(head.fields.size(), 0);
    std::string buffer;
    // A separate tag for </ROW>, because reading it into `tag` would destroy the attributes that
    // are still to be processed.
    XmlTag end;
    for (std::size_t row = 1;; ++row) {
        scanner.Expect(tag);
        if (is(tag, TagKind::End, "ROWDATA"))
            return;
        if (!isOpen(tag, "ROW"))
            unexpected(scanner, tag, "<ROW/> o </ROWDATA>");
        if (tag.kind == TagKind::Start) {
            scanner.Expect(end);
            if (!is(end, TagKind::End, "ROW"))
                scanner.Fail("los conjuntos de datos anidados no se admiten (fila " + std::to_string(row) + ")");
        }
        // Must come before the values: the dataset sink appends the row here and the delta sink
        // creates the one that its setters fill.
        sink.StartRow(scanner, tag, row);
        matcher.StartRow();
        for (const XmlAttribute& a : tag.attributes) {
            const int f = matcher.Find(a.name);
            if (f < 0) {
                // Consulted only after the field lookup has failed, so a field whose attribute is
                // really called RowState still receives its value.
                if (SameText(a.name, kRowState) || SameText(a.name, kNullFields))
                    continue;
                scanner.Fail("atributo '" + std::string(a.name) + "' desconocido en la fila " + std::to_string(row));
            }
            std::size_t& seen = seenInRow[static_cast<std::size_t>(f)];
            if (seen == row)
                scanner.Fail("atributo '" + std::string(a.name) + "' repetido en la fila " + std::to_string(row));
            seen = row;
            sink.Value(f, scanner.Value(a, buffer, head.fields[static_cast<std::size_t>(f)].name));
        }
    }
}

// --- into a dataset ------------------------------------------------------------

class DataSetSink {
public:
    // Builds one slot per packet field, in packet order, so Value can index by field number. With
    // persistent fields the target is found by name, otherwise it is the position in the packet,
    // which matches the order in which defineFields adds the definitions.
    DataSetSink(TClientDataSet& ds, const PacketHead& head, bool persistent) : ds_(ds)
    {
        for (std::size_t i = 0; i < head.fields.size(); ++i)
            slots_.push_back(persistent ? persistentSlot(head.fields[i]) : ownSlot(head.fields[i], i));
    }

    void StartRow(const DataPacketScanner&, const XmlTag&, std::size_t) { ds_.LoadAppendRow(); }

    void Value(int field, std::string_view text)
    {
        const Slot& slot = slots_[static_cast<std::size_t>(field)];
        // Values without a target are dropped undecoded, so malformed text in such a field does
        // not stop the load.
        if (slot.target >= 0)
            decodeValue(slot, text, bytes_, *this);
    }

    void Integer(const Slot& s, int64_t v)
    {
        switch (s.kind) {
        case ftFloat:
        case ftCurrency:
            ds_.LoadSetFloat(s.target, static_cast<double>(v));
            return;
        case ftBCD:
            // Currency counts ten-thousandths, so 7 is stored as 70000.
            ds_.LoadSetCurrency(s.target, Currency{v * 10000});
            return;
        default:
            ds_.LoadSetInteger(s.target, v);
        }
    }
    void Boolean(const Slot& s, bool v) { ds_.LoadSetBoolean(s.target, v); }
    void Float(const Slot& s, double v) { ds_.LoadSetFloat(s.target, v); }
    void Fixed(const Slot& s, Currency v) { ds_.LoadSetCurrency(s.target, v); }
    void DateTime(const Slot& s, TDateTime v) { ds_.LoadSetDateTime(s.target, v); }
    void Text(const Slot& s, std::string_view v) { ds_.LoadSetString(s.target, v); }
    void Bytes(const Slot& s, std::string_view v)
    {
        if (s.kind == ftMemo)
            ds_.LoadSetString(s.target, v);
        else
            ds_.LoadSetBlob(s.target, v);
    }

private:
    static Slot ownSlot(const PacketField& f, std::size_t index)
    {
        return {&f, static_cast<int>(index), f.type->field, f.type->field == ftString ? f.Size() : 0, f.width,
                f.decimals};
    }

    Slot persistentSlot(const PacketField& f) const
    {
        const TField* field = ds_.FindField(f.name);
        if (field == nullptr || field->IsCalculated())
            return {&f};
        // Type conflicts surface while the sink is being built, before a row has been appended.
        if (!ConvertsLosslessly(*f.type, field->DataType()))
            throw EDatabaseError("El campo '" + f.name + "' del paquete (" + std::string(f.type->fieldtype) +
                                 ") no se puede cargar en el campo de tipo " + FieldTypeName(field->DataType()));
        // The limits come from the dataset's own field and not from the packet's WIDTH, since that
        // is where the value has to fit.
        const int chars = field->DataType() == ftString ? field->Size() : 0;
        const bool bcd = field->DataType() == ftBCD;
        return {&f, field->DataIndex(), field->DataType(), chars, bcd ? field->Precision() : 0,
                bcd ? field->Size() : 0};
    }

    TClientDataSet& ds_;
    std::vector<Slot> slots_;
    std::string bytes_;
};

void defineFields(TFieldDefs& defs, const PacketHead& head)
{
    // Replaces the previous definitions. Adding them in packet order keeps definition positions
    // equal to packet field numbers, which both sinks count on.
    defs.Clear();
    for (const PacketField& f : head.fields) {
        TFieldDef& d = defs.Add(f.name, f.type->field, f.Size(), f.required);
        if (f.type->field == ftBCD)
            d.Precision = f.width;
        d.ReadOnly = f.readonly;
        d.Hidden = f.hidden;
    }
}

// --- into delta rows -------------------------------------------------------------

class DeltaSink {
public:
    DeltaSink(DeltaPacket& out, const PacketHead& head) : out_(out)
    {
        for (std::size_t i = 0; i < head.fields.size(); ++i) {
            const PacketField& f = head.fields[i];
            // Each packet field maps to the same position in the row's values, with the packet's
            // own type and limits.
            slots_.push_back({&f, static_cast<int>(i), f.type->field, f.type->field == ftString ? f.Size() : 0,
                              f.width, f.decimals});
        }
    }

    void StartRow(const DataPacketScanner& scanner, const XmlTag& tag, std::size_t row)
    {
        const RowState state = rowState(scanner, tag, row);
        // In a modified row a field that is not mentioned stays an unassigned Variant, so it can
        // be told apart from one listed in NullFields. Other rows have no such distinction and
        // start out as null.
        const Variant initial = state == RowState::Modified ? Variant() : Variant::Null();
        DeltaRow& r = out_.rows.emplace_back(DeltaRow{state, std::vector<Variant>(slots_.size(), initial)});
        const std::string nulls = attributeText(scanner, tag, kNullFields);
        std::vector<int> numbers;
        if (!parseNumbers(nulls, numbers))
            scanner.Fail("NullFields '" + nulls + "' no válido en la fila " + std::to_string(row));
        for (const int k : numbers) {
            if (k < 1 || k > static_cast<int>(r.values.size()))
                scanner.Fail("NullFields '" + nulls + "' nombra un campo que no existe");
            // NullFields counts from 1, so "2" clears the second value. Attribute values are
            // stored after StartRow, so a field that appears in both places ends up with its
            // value.
            r.values[static_cast<std::size_t>(k - 1)] = Variant::Null();
        }
    }

    void Value(int field, std::string_view text)
    {
        decodeValue(slots_[static_cast<std::size_t>(field)], text, bytes_, *this);
    }

    void Integer(const Slot& s, int64_t v)
    {
        // Picks the Variant type that matches the field's width. decodeValue has already checked
        // the number against the limits of the packet type.
        switch (s.kind) {
        case ftSmallint:
            return set(s, Variant(static_cast<int16_t>(v)));
        case ftWord:
            return set(s, Variant(static_cast<uint16_t>(v)));
        case ftInteger:
        case ftAutoInc:
            return set(s, Variant(static_cast<int32_t>(v)));
        default:
            return set(s, Variant(v));
        }
    }
    void Boolean(const Slot& s, bool v) { set(s, Variant(v)); }
    void Float(const Slot& s, double v) { set(s, Variant(v)); }
    void Fixed(const Slot& s, Currency v) { set(s, Variant(v)); }
    void DateTime(const Slot& s, TDateTime v) { set(s, Variant::FromDate(v)); }
    void Text(const Slot& s, std::string_view v) { set(s, Variant(v)); }
    void Bytes(const Slot& s, std::string_view v) { set(s, Variant(v)); }

private:
    // Writes to the last row, so StartRow must have added one before.
    void set(const Slot& s, Variant v) { out_.rows.back().values[static_cast<std::size_t>(s.target)] = std::move(v); }

    static RowState rowState(const DataPacketScanner& scanner, const XmlTag& tag, std::size_t row)
    {
        bool found = false;
        const std::string text = attributeText(scanner, tag, kRowState, &found);
        int64_t v = 0;
        if (!found)
            scanner.Fail("falta RowState en la fila " + std::to_string(row));
        if (!packet::ParseInteger(text, v))
            v = -1;
        // The 64 bit is ignored: 72 is read as 8 and 68 as 4. Of the rest exactly one known state
        // must remain, so a combination such as 3 is refused.
        switch (v & ~int64_t{64}) {
        case 1:
            return RowState::Original;
        case 2:
            return RowState::Deleted;
        case 4:
            return RowState::Inserted;
        case 8:
            return RowState::Modified;
        default:
            scanner.Fail("RowState '" + text + "' no válido en la fila " + std::to_string(row));
        }
    }

    DeltaPacket& out_;
    std::vector<Slot> slots_;
    std::string bytes_;
};

}  // namespace

void LoadDataPacket(TClientDataSet& ds, std::string_view xml)
{
    if (ds.Active())
        ds.Close();
    // With fields already present, the packet must fit them. Without them, its METADATA supplies
    // the definitions.
    const bool persistent = ds.FieldCount() > 0;
    // A full copy, so that the handler below can restore the definitions after defineFields has
    // replaced them.
    const TFieldDefs saved = ds.FieldDefs();
    try {
        DataPacketScanner scanner(xml);
        XmlTag tag;
        const PacketHead head = readHead(scanner, tag);
        // Built before the definitions change and before loading begins, so a type conflict is
        // found while the dataset's definitions are still as they were.
        DataSetSink sink(ds, head, persistent);  // refuses mismatched types
        if (!persistent)
            defineFields(ds.FieldDefs(), head);
        ds.BeginLoad();
        if (head.hasRows)
            readRows(scanner, tag, head, sink);
        // The tail is checked before EndLoad, so a packet with a wrong ending is abandoned as a
        // whole even though its rows were readable.
        readTail(scanner, tag);
        ds.EndLoad();
        // The key marks come from the packet only when its fields do. Persistent fields keep the
        // flags they have.
        if (!persistent) {
            for (const int k : head.primaryKey)
                ds.DataFields(k).ProviderFlags.Include(pfInKey);
        }
    } catch (...) {
        // This handler covers the whole block, so AbortLoad also runs when the failure came before
        // BeginLoad and must cope with that.
        ds.AbortLoad();
        ds.FieldDefs() = saved;
        throw;
    }
}

DeltaPacket ReadDeltaPacket(std::string_view xml)
{
    DataPacketScanner scanner(xml);
    XmlTag tag;
    const PacketHead head = readHead(scanner, tag);
    DeltaPacket out;
    // Takes the definitions from the same head that the sink uses, so position i in each row's
    // values belongs to definition i.
    defineFields(out.fields, head);
    out.primaryKey = head.primaryKey;
    out.changeLog = head.changeLog;
    // The sink keeps a reference to `out` and adds rows to it directly. If reading fails, the
    // exception discards the partial packet along with the local variable.
    DeltaSink sink(out, head);
    if (head.hasRows)
        readRows(scanner, tag, head, sink);
    readTail(scanner, tag);
    return out;
}

}  // namespace plat
