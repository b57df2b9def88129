#pragma once
// A field of a TClientDataSet: its definition, its display properties and
// the value it has in the dataset's active record (the current row while
// browsing, the edit buffer while editing or inserting). The dataset owns
// its fields; a field never outlives it.
//
// Reading a null field gives "" / 0 / false / 0.0 (AsVariant gives Null);
// other conversions follow plat::Variant's rules. Writing needs the dataset
// in edit or insert state (calculated fields also inside OnCalcFields);
// otherwise EDatabaseError, as for a read-only field, a number out of the
// field's range or a text that is no number for a numeric field (a text that
// is no date raises the date parser's EConvertError). Blank text clears a
// non-text field. Strings longer than Size characters are cut to Size
// characters (UTF-8 characters, not bytes).

#include "platform/EnumSet.h"
#include "platform/FieldType.h"
#include "platform/Variant.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace plat {

class TClientDataSet;

enum TFieldKind : uint8_t { fkData, fkCalculated };
enum TProviderFlag : uint8_t { pfInUpdate, pfInWhere, pfInKey, pfHidden };
using TProviderFlags = EnumSet<TProviderFlag>;
enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

class TField {
public:
    using NotifyEvent = std::function<void(TField&)>;
    // text is the output; displayText is true for DisplayText, false for Text.
    using GetTextEvent = std::function<void(TField& sender, std::string& text, bool displayText)>;
    using SetTextEvent = std::function<void(TField& sender, const std::string& text)>;

    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    // Definition (fixed once the dataset is open).
    const std::string& FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    int Size() const { return size_; }            // characters for strings, scale for BCD
    int Precision() const { return precision_; }  // BCD digits
    void SetPrecision(int digits) { precision_ = digits; }
    TFieldKind FieldKind() const { return kind_; }
    bool IsCalculated() const { return kind_ == fkCalculated; }
    int Index() const { return index_; }          // position among all fields
    int DataIndex() const { return dataIndex_; }  // position among data fields; -1 when calculated
    TClientDataSet& DataSet() const { return *dataSet_; }

    // Display and edit properties.
    const std::string& DisplayLabel() const { return displayLabel_.empty() ? name_ : displayLabel_; }
    void SetDisplayLabel(std::string label) { displayLabel_ = std::move(label); }
    const std::string& DisplayName() const { return DisplayLabel(); }
    // Number masks for numeric fields, date formats for date-time fields.
    std::string DisplayFormat;
    std::string EditFormat;
    bool Visible = true;
    bool Required = false;
    bool ReadOnly = false;
    TProviderFlags ProviderFlags{pfInUpdate, pfInWhere};
    int DisplayWidth() const;  // explicit width, else Size for strings, else 10
    void SetDisplayWidth(int width) { displayWidth_ = width; }
    TAlignment Alignment() const;  // explicit, else right for numbers, left otherwise
    void SetAlignment(TAlignment a) { alignment_ = a, alignmentSet_ = true; }

    GetTextEvent OnGetText;
    SetTextEvent OnSetText;
    NotifyEvent OnValidate;  // after the value is set; throwing restores the old value
    NotifyEvent OnChange;    // after the value is set and validated

    // Value of the active record.
    bool IsNull() const;
    void Clear();

    std::string AsString() const;
    int32_t AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    long double AsExtended() const;
    Currency AsCurrency() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    Variant AsVariant() const;  // typed after the field (String, SmallInt, Double, Date...); Null when null
    Variant Value() const { return AsVariant(); }

    void SetAsString(std::string_view text);
    void SetAsInteger(int32_t value);
    void SetAsLargeInt(int64_t value);
    void SetAsFloat(double value);
    void SetAsExtended(long double value);
    void SetAsCurrency(Currency value);
    void SetAsDateTime(TDateTime value);
    void SetAsBoolean(bool value);
    void SetAsVariant(const Variant& value);  // Null and Empty clear
    void SetValue(const Variant& value) { SetAsVariant(value); }

    // OnGetText, else DisplayFormat, else the plain text ("" for null).
    std::string DisplayText() const;
    // OnGetText (displayText false), else EditFormat, else AsString.
    std::string Text() const;
    // OnSetText, else AsString.
    void SetText(std::string_view text);

    bool IsNumeric() const;   // integer kinds, float, currency, BCD
    bool IsDateTime() const;  // date, time, date-time
    bool IsString() const;    // string, memo

private:
    friend class TClientDataSet;
    TField(TClientDataSet& owner, std::string name, TFieldType type, int size, TFieldKind kind);

    struct Converted;  // a new value in the field's storage form
    Converted fromInteger(int64_t v) const;
    Converted fromNumber(long double v) const;
    Converted fromDate(TDateTime v) const;
    Converted fromBoolean(bool v) const;
    Converted fromText(std::string_view text) const;
    void commit(const Converted& v);
    Variant calculatedValue(const Converted& v) const;
    const uint64_t* dataRow() const;  // the active row when this data field holds a value there
    [[noreturn]] void accessError(const char* asType) const;
    [[noreturn]] void rangeError(long double v, int64_t min, int64_t max) const;

    TClientDataSet* dataSet_;
    std::string name_;
    TFieldType type_;
    int size_;
    int precision_ = 0;
    TFieldKind kind_;
    int index_ = -1;
    int dataIndex_ = -1;
    int calcIndex_ = -1;
    std::string displayLabel_;
    int displayWidth_ = 0;
    TAlignment alignment_ = taLeftJustify;
    bool alignmentSet_ = false;
};

}  // namespace plat
