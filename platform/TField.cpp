/*
 * Converts field values between the form the row store holds and the types callers ask for. Reads
 * find the active row through dataRow, take the value straight from the store where the types
 * match, and otherwise go through a Variant. Writes first turn the input into a Converted, and
 * commit then stores it, validates it and tells the dataset. Calculated fields have no column;
 * their values sit in the core's calcValues, so both directions branch on the field kind.
 */
#include "platform/TField.h"

#include "platform/DataSetCore.h"
#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/NumberFormat.h"
#include "platform/StrUtils.h"
#include "platform/TClientDataSet.h"

#include <cmath>

namespace plat {

namespace {

// Booleans and BCD are left out although both are also written as integers: their numbers mean a
// flag and a scaled amount, so the range checks and casts for integers don't apply to them.
bool isIntegerType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}

}  // namespace

// The kind tells which one of the three members counts. Integer also carries booleans as 0 or 1
// and BCD as its scaled amount; Double also carries dates. A default-constructed value is Null,
// which is what commit({}) and blank text rely on.
struct TField::Converted {
    enum class Kind : uint8_t { Null, Integer, Double, Text } kind = Kind::Null;
    int64_t integer = 0;
    double number = 0;
    std::string text;

    static Converted Int(int64_t v) { return {Kind::Integer, v, 0, {}}; }
    static Converted Dbl(double v) { return {Kind::Double, 0, v, {}}; }
    static Converted Txt(std::string_view v) { return {Kind::Text, 0, 0, std::string(v)}; }
};

// The three index members keep their -1 here. Reads and writes use dataIndex_ or calcIndex_ to
// reach the value, so the right one must be set before the field is used.
TField::TField(TClientDataSet& owner, std::string name, TFieldType type, int size, TFieldKind kind)
    : dataSet_(&owner), name_(std::move(name)), type_(type), size_(size), kind_(kind)
{
}

int TField::DisplayWidth() const
{
    // Zero or less counts as not set. A string field of size 30 is then 30 wide, a memo 10.
    if (displayWidth_ > 0)
        return displayWidth_;
    return type_ == ftString ? size_ : 10;
}

TAlignment TField::Alignment() const
{
    // A separate flag is needed because alignment_ starts as taLeftJustify, which is also a valid
    // explicit choice, for instance on a number.
    if (alignmentSet_)
        return alignment_;
    return IsNumeric() ? taRightJustify : taLeftJustify;
}

bool TField::IsNumeric() const
{
    return isIntegerType(type_) || type_ == ftFloat || type_ == ftCurrency || type_ == ftBCD;
}

bool TField::IsDateTime() const { return type_ == ftDate || type_ == ftTime || type_ == ftDateTime; }

bool TField::IsString() const { return type_ == ftString || type_ == ftMemo; }

// --- reading -------------------------------------------------------------

const uint64_t* TField::dataRow() const
{
    // The null pointer stands for three cases: a calculated field, no active row, and a null
    // column. Readers needn't tell them apart, as they fall back to AsVariant, which does.
    if (kind_ == fkCalculated)
        return nullptr;
    const uint64_t* row = dataSet_->activeRow();
    if (row == nullptr || dataSet_->core().store.IsNull(row, dataIndex_))
        return nullptr;
    return row;
}

bool TField::IsNull() const
{
    // dataRow gives nullptr for a calculated field whatever its value, so the Variant has to be
    // asked instead.
    if (kind_ == fkCalculated)
        return AsVariant().IsEmptyOrNull();
    return dataRow() == nullptr;
}

Variant TField::AsVariant() const
{
    const DataSetCore& c = dataSet_->core();
    // calcValues holds the values of one record only. While a filter handler looks at another row
    // through rowOverride they would belong to the wrong record, so Null is given.
    if (kind_ == fkCalculated)
        return c.rowOverride != nullptr ? Variant::Null() : c.calcValues[static_cast<std::size_t>(calcIndex_)];
    const uint64_t* row = dataRow();
    return row == nullptr ? Variant::Null() : c.Value(row, dataIndex_);
}

std::string TField::AsString() const
{
    // Direct path for data fields holding a value. Types not handled here, such as BCD and
    // boolean, carry on to the Variant path below.
    if (const uint64_t* row = dataRow()) {
        const RowStore& s = dataSet_->core().store;
        switch (type_) {
        case ftString:
        case ftMemo:
        case ftBlob: return std::string(s.GetText(row, dataIndex_));
        case ftDate: return DateToStr(s.GetDouble(row, dataIndex_));
        case ftTime: return TimeToStr(s.GetDouble(row, dataIndex_));
        case ftDateTime: return DateTimeToStr(s.GetDouble(row, dataIndex_));
        case ftFloat:
        case ftCurrency: return FloatToStr(s.GetDouble(row, dataIndex_));
        default: break;
        }
        if (isIntegerType(type_))
            return IntToStr(s.GetInteger(row, dataIndex_));
    }
    const Variant v = AsVariant();
    if (v.IsEmptyOrNull())
        return {};
    // Calculated dates arrive here, since they have no row; they are formatted by the same
    // functions as stored ones.
    switch (type_) {
    case ftDate: return DateToStr(v.AsDateTime());
    case ftTime: return TimeToStr(v.AsDateTime());
    case ftDateTime: return DateTimeToStr(v.AsDateTime());
    default: return v.AsString();
    }
}

int32_t TField::AsInteger() const
{
    // ftLargeint is kept out of the direct path because the cast would silently cut a value wider
    // than 32 bits; it is converted by the Variant instead.
    if (isIntegerType(type_) && type_ != ftLargeint)
        if (const uint64_t* row = dataRow())
            return static_cast<int32_t>(dataSet_->core().store.GetInteger(row, dataIndex_));
    const Variant v = AsVariant();
    return v.IsEmptyOrNull() ? 0 : v.AsInteger();
}

int64_t TField::AsLargeInt() const
{
    if (isIntegerType(type_))
        if (const uint64_t* row = dataRow())
            return dataSet_->core().store.GetInteger(row, dataIndex_);
    const Variant v = AsVariant();
    return v.IsEmptyOrNull() ? 0 : v.AsInt64();
}

long double TField::AsExtended() const
{
    if (IsNumeric() || IsDateTime())
        if (const uint64_t* row = dataRow())
            return dataSet_->core().store.GetNumber(row, dataIndex_);
    const Variant v = AsVariant();
    return v.IsEmptyOrNull() ? 0 : v.AsExtended();
}

double TField::AsFloat() const
{
    if (type_ == ftFloat || type_ == ftCurrency || IsDateTime())
        if (const uint64_t* row = dataRow())
            return dataSet_->core().store.GetDouble(row, dataIndex_);
    // Integers and BCD come this way and are narrowed from long double; calculated fields do too.
    return static_cast<double>(AsExtended());
}

Currency TField::AsCurrency() const
{
    // The scaled integer is taken as it is, so a BCD value reaches Currency without passing
    // through floating point.
    if (type_ == ftBCD)
        if (const uint64_t* row = dataRow())
            return Currency{dataSet_->core().store.GetCurrencyScaled(row, dataIndex_)};
    const Variant v = AsVariant();
    return v.IsEmptyOrNull() ? Currency{} : v.AsCurrency();
}

TDateTime TField::AsDateTime() const
{
    if (IsDateTime() || type_ == ftFloat || type_ == ftCurrency)
        if (const uint64_t* row = dataRow())
            return dataSet_->core().store.GetDouble(row, dataIndex_);
    const Variant v = AsVariant();
    return v.IsEmptyOrNull() ? 0.0 : v.AsDateTime();
}

bool TField::AsBoolean() const
{
    if (type_ == ftBoolean)
        if (const uint64_t* row = dataRow())
            return dataSet_->core().store.GetInteger(row, dataIndex_) != 0;
    const Variant v = AsVariant();
    return v.IsEmptyOrNull() ? false : v.AsBoolean();
}

std::string TField::DisplayText() const
{
    // The handler replaces all formatting below and is called for null values too, so it can show
    // a text for them. The cast is needed because the event takes a non-const field.
    if (OnGetText) {
        std::string text;
        OnGetText(const_cast<TField&>(*this), text, true);
        return text;
    }
    if (IsNull())
        return {};
    if (!DisplayFormat.empty()) {
        if (IsNumeric())
            return FormatFloat(DisplayFormat, AsExtended());
        if (IsDateTime())
            return FormatDateTime(DisplayFormat, AsDateTime());
        if (type_ == ftBoolean) {  // "yes;no"
            // The first word is for true, the second for false. With "yes" alone, false shows as
            // an empty text.
            const std::vector<std::string> words = SplitString(DisplayFormat, ';');
            return AsBoolean() ? words[0] : (words.size() > 1 ? words[1] : std::string());
        }
    }
    if (type_ == ftCurrency)
        return Format("%m", {AsFloat()});
    return AsString();
}

std::string TField::Text() const
{
    if (OnGetText) {
        std::string text;
        OnGetText(const_cast<TField&>(*this), text, false);
        return text;
    }
    if (IsNull())
        return {};
    // As the platform does, the display mask stands in for a missing edit mask.
    const std::string& mask = EditFormat.empty() ? DisplayFormat : EditFormat;
    // Only numbers use the mask here. Dates are given in the plain form of AsString even when
    // DisplayFormat is set, and a currency field without a mask gets no currency sign, unlike in
    // DisplayText.
    if (IsNumeric() && !mask.empty())
        return FormatFloat(mask, AsExtended());
    return AsString();
}

// --- writing -------------------------------------------------------------

void TField::Clear() { commit({}); }
// In this and the following setters the conversion is finished before commit starts, so an input
// that can't be converted raises while the record and its old value are untouched.
void TField::SetAsString(std::string_view text) { commit(fromText(text)); }
void TField::SetAsInteger(int32_t value) { commit(fromInteger(value)); }
void TField::SetAsLargeInt(int64_t value) { commit(fromInteger(value)); }
void TField::SetAsFloat(double value) { commit(fromNumber(value)); }
void TField::SetAsExtended(long double value) { commit(fromNumber(value)); }
void TField::SetAsDateTime(TDateTime value) { commit(fromDate(value)); }
void TField::SetAsBoolean(bool value) { commit(fromBoolean(value)); }

void TField::SetAsCurrency(Currency value)
{
    // For BCD the scaled amount is passed on unchanged; other types take the route through long
    // double, with its rounding and range check for integers.
    commit(type_ == ftBCD ? Converted::Int(value.scaled) : fromNumber(value.ToExtended()));
}

void TField::SetText(std::string_view text)
{
    // A handler takes over the write completely: unless it sets the field itself, nothing is
    // stored.
    if (OnSetText)
        OnSetText(*this, std::string(text));
    else
        SetAsString(text);
}

void TField::SetAsVariant(const Variant& value)
{
    switch (value.Type()) {
    case VarType::Empty:
    case VarType::Null: Clear(); return;
    case VarType::String: SetAsString(value.AsString()); return;
    case VarType::Boolean:
        // String and memo fields take the Variant's own text for a boolean, not the single letter
        // that SetAsBoolean would store.
        if (IsString())
            SetAsString(value.AsString());
        else
            SetAsBoolean(value.AsBoolean());
        return;
    case VarType::Date: SetAsDateTime(value.AsDateTime()); return;
    case VarType::Currency: SetAsCurrency(value.AsCurrency()); return;
    case VarType::Double: SetAsExtended(value.AsExtended()); return;
    // accessError doesn't return, so this case can't run on into the default, which handles the
    // integer types.
    case VarType::Array: accessError("Array");
    default: SetAsLargeInt(value.AsInt64()); return;
    }
}

TField::Converted TField::fromInteger(int64_t v) const
{
    // The limits come from the column type, so the value is known to fit before it is stored or
    // narrowed.
    if (isIntegerType(type_)) {
        const ColumnInfo range = MakeColumnInfo(type_, 0);
        if (v < range.minValue || v > range.maxValue)
            rangeError(static_cast<long double>(v), range.minValue, range.maxValue);
        return Converted::Int(v);
    }
    switch (type_) {
    case ftBoolean: return Converted::Int(v != 0 ? 1 : 0);
    case ftBCD: return Converted::Int(Currency::FromDouble(static_cast<long double>(v)).scaled);
    case ftString:
    case ftMemo: return fromText(IntToStr(v));
    case ftBlob: accessError("Integer");
    // Floats, currencies and dates share fromNumber; for a date field the integer becomes a whole
    // number of days there.
    default: return fromNumber(static_cast<long double>(v));
    }
}

TField::Converted TField::fromNumber(long double v) const
{
    if (isIntegerType(type_)) {
        const ColumnInfo range = MakeColumnInfo(type_, 0);
        // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. Infinity and NaN skip
        // the rounding and are refused by the next test. That test is written as a negated "inside
        // the range" because every comparison with NaN is false; asking for "outside" would let
        // NaN through to the cast.
        const long double r = std::isfinite(v) ? RoundHalfEven(v) : v;
        if (!(r >= static_cast<long double>(range.minValue) && r <= static_cast<long double>(range.maxValue)))
            rangeError(v, range.minValue, range.maxValue);
        return Converted::Int(static_cast<int64_t>(r));
    }
    switch (type_) {
    // Not rounded first, so 0.4 counts as true.
    case ftBoolean: return Converted::Int(v != 0 ? 1 : 0);
    case ftFloat:
    case ftCurrency: return Converted::Dbl(static_cast<double>(v));
    case ftBCD: return Converted::Int(Currency::FromDouble(v).scaled);
    case ftDate:
    case ftTime:
    case ftDateTime: return fromDate(static_cast<double>(v));
    case ftString:
    case ftMemo: return fromText(FloatToStr(v));
    default: accessError("Float");
    }
}

TField::Converted TField::fromDate(TDateTime v) const
{
    // Date and time fields keep just their own part: 2.75 is stored as 2 in a date field and as
    // 0.75 in a time field.
    switch (type_) {
    case ftDate: return Converted::Dbl(DateOf(v));
    case ftTime: return Converted::Dbl(TimeOf(v));
    case ftDateTime: return Converted::Dbl(v);
    case ftString:
    case ftMemo: return fromText(DateTimeToStr(v));
    case ftBoolean:
    case ftBlob: accessError("DateTime");
    // This can't loop: fromNumber calls back only for the three date types, which are all handled
    // above.
    default: return fromNumber(v);
    }
}

TField::Converted TField::fromBoolean(bool v) const
{
    if (type_ == ftBoolean)
        return Converted::Int(v ? 1 : 0);
    // Built directly as text, so the size limit applied in fromText plays no part. Types other
    // than boolean, string and memo are refused, numbers included.
    if (IsString())
        return Converted::Txt(v ? "T" : "F");  // the platform's string fields keep one letter
    accessError("Boolean");
}

TField::Converted TField::fromText(std::string_view text) const
{
    // Size counts characters. With size 5, "señora" has 7 bytes and 6 characters and is cut to
    // "señor", while "niño" has 5 bytes and passes without a count. Returning here also keeps
    // blank text as text in string fields.
    if (type_ == ftString) {
        // Bytes bound characters from above: count only when it could matter.
        if (text.size() > static_cast<std::size_t>(size_) && Utf8Length(text) > static_cast<std::size_t>(size_))
            return Converted::Txt(Utf8Left(text, static_cast<std::size_t>(size_)));
        return Converted::Txt(text);
    }
    if (type_ == ftMemo || type_ == ftBlob)
        return Converted::Txt(text);
    // For the types left, blank text means null. The boolean test further down depends on this,
    // since an empty text would match as the start of "True".
    if (Trim(text).empty())
        return {};
    const std::string shown(text);
    if (isIntegerType(type_)) {
        int64_t v = 0;
        if (!TryStrToInt64(text, v))
            throw EDatabaseError("'" + shown + "' no es un valor entero válido para el campo '" + DisplayLabel() + "'");
        // Parsing only proves that the text fits 64 bits; fromInteger then checks the narrower
        // limits of the field.
        return fromInteger(v);
    }
    switch (type_) {
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
        long double v = 0;
        if (!TryStrToFloat(text, v))
            throw EDatabaseError("'" + shown + "' no es un valor de punto flotante válido para el campo '" +
                                 DisplayLabel() + "'");
        return fromNumber(v);
    }
    case ftDate: return fromDate(StrToDate(text));
    case ftTime: return fromDate(StrToTime(text));
    case ftDateTime: return fromDate(StrToDateTime(text));
    case ftBoolean: {
        const std::string t = Trim(text);
        // Any leading part of a word is accepted in either case: "t", "TRU" and "fal" all work.
        // The length test comes first so that the view never reaches past the end of the word.
        for (const char* word : {"True", "False"})
            if (t.size() <= std::char_traits<char>::length(word) && SameText(t, std::string_view(word, t.size())))
                return Converted::Int(word[0] == 'T' ? 1 : 0);
        throw EDatabaseError("'" + shown + "' no es un valor booleano válido para el campo '" + DisplayLabel() + "'");
    }
    default: accessError("String");
    }
}

// Gives calculated fields the Variant type that matches the field. The narrowing casts lose
// nothing because fromInteger and fromNumber have already checked the range. For BCD the integer
// is already scaled, so it is put into Currency without multiplying.
Variant TField::calculatedValue(const Converted& v) const
{
    if (v.kind == Converted::Kind::Null)
        return Variant::Null();
    switch (type_) {
    case ftString:
    case ftMemo:
    case ftBlob: return Variant(v.text);
    case ftSmallint: return Variant(static_cast<int16_t>(v.integer));
    case ftInteger:
    case ftAutoInc: return Variant(static_cast<int32_t>(v.integer));
    case ftWord: return Variant(static_cast<uint16_t>(v.integer));
    case ftLargeint: return Variant(v.integer);
    case ftBoolean: return Variant(v.integer != 0);
    case ftBCD: return Variant(Currency{v.integer});
    case ftDate:
    case ftTime:
    case ftDateTime: return Variant::FromDate(v.number);
    default: return Variant(v.number);
    }
}

void TField::commit(const Converted& v)
{
    // Asked before anything is changed, so if the dataset refuses the write the old value stays.
    // The row itself is used only for data fields.
    uint64_t* row = dataSet_->rowForWrite(*this);
    DataSetCore& c = dataSet_->core();
    if (kind_ == fkCalculated) {
        Variant& slot = c.calcValues[static_cast<std::size_t>(calcIndex_)];
        Variant previous = std::move(slot);
        // The new value is in place before OnValidate runs, so the handler can read it from the
        // field. If it throws, the old value is moved back and the exception goes on.
        slot = calculatedValue(v);
        if (OnValidate) {
            try {
                OnValidate(*this);
            } catch (...) {
                slot = std::move(previous);
                throw;
            }
        }
    } else {
        RowStore& s = c.store;
        // The image is taken before the write because it is the only way back to the old content,
        // null state included, when validation fails.
        const RowStore::SlotImage previous = s.SaveSlot(row, dataIndex_);
        switch (v.kind) {
        case Converted::Kind::Null: s.SetNull(row, dataIndex_); break;
        case Converted::Kind::Integer: s.SetInteger(row, dataIndex_, v.integer); break;
        case Converted::Kind::Double: s.SetDouble(row, dataIndex_, v.number); break;
        case Converted::Kind::Text: s.SetText(row, dataIndex_, v.text); break;
        }
        if (OnValidate) {
            try {
                OnValidate(*this);
            } catch (...) {
                s.RestoreSlot(row, dataIndex_, previous);
                throw;
            }
        }
    }
    // Reached only when validation has passed; from here on the value isn't rolled back. The
    // dataset is told last, after OnChange has returned.
    if (OnChange)
        OnChange(*this);
    dataSet_->fieldChanged(*this);
}

// Being marked as not returning, it can end a switch case or a whole conversion function without a
// return value.
void TField::accessError(const char* asType) const
{
    throw EDatabaseError("No se puede acceder al campo '" + DisplayLabel() + "' como tipo " + asType);
}

void TField::rangeError(long double v, int64_t min, int64_t max) const
{
    throw EDatabaseError(FloatToStr(v) + " no es un valor válido para el campo '" + DisplayLabel() +
                         "'. El rango permitido es de " + IntToStr(min) + " a " + IntToStr(max));
}

}  // namespace plat
