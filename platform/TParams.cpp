/*
 * Implements typed parameter values and the ordered list that owns them. The typed setters replace
 * value and DataType together, while SetValue fills in the type only when it is unknown. Name
 * lookups scan from the front, so the first of two equal names is found, and the const overloads
 * reuse the non-const ones.
 */
#include "platform/TParams.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

namespace plat {

namespace {

TFieldType typeOf(const Variant& v)
{
    switch (v.Type()) {
    case VarType::SmallInt:
    case VarType::Byte: return ftSmallint;
    case VarType::Integer: return ftInteger;
    case VarType::Int64: return ftLargeint;
    case VarType::Word: return ftWord;
    case VarType::Double: return ftFloat;
    case VarType::Currency: return ftCurrency;
    case VarType::Date: return ftDateTime;
    case VarType::Boolean: return ftBoolean;
    case VarType::String: return ftString;
    default: return ftUnknown;
    }
}

}  // namespace

void TParam::SetValue(const Variant& v)
{
    // An empty variant is stored as null. It gives no type below, so an unknown DataType stays
    // unknown until a later value sets it.
    value_ = v.IsEmpty() ? Variant::Null() : v;
    if (DataType == ftUnknown)
        DataType = typeOf(v);
}

void TParam::SetAsString(std::string v)
{
    value_ = Variant(std::move(v));
    DataType = ftString;
}

void TParam::SetAsInteger(int32_t v)
{
    value_ = Variant(v);
    DataType = ftInteger;
}

void TParam::SetAsSmallInt(int16_t v)
{
    value_ = Variant(v);
    DataType = ftSmallint;
}

void TParam::SetAsFloat(double v)
{
    value_ = Variant(v);
    DataType = ftFloat;
}

void TParam::SetAsDateTime(TDateTime v)
{
    value_ = Variant::FromDate(v);
    DataType = ftDateTime;
}

void TParam::SetAsBoolean(bool v)
{
    value_ = Variant(v);
    DataType = ftBoolean;
}

TParams::TParams(const TParams& other)
{
    *this = other;
}

TParams& TParams::operator=(const TParams& other)
{
    // Without this test, assigning a list to itself would clear it before the copy.
    if (this == &other)
        return *this;
    items_.clear();
    // Each parameter is copied into a new object, so the lists share no values; pointers to this
    // list's former items end with the clear above.
    for (const auto& p : other.items_)
        items_.push_back(std::make_unique<TParam>(*p));
    return *this;
}

TParam& TParams::CreateParam(TFieldType type, std::string name, TParamType paramType)
{
    items_.push_back(std::make_unique<TParam>(std::move(name), type, paramType));
    return *items_.back();
}

TParam* TParams::FindParam(std::string_view name)
{
    for (const auto& p : items_)
        if (AnsiSameText(p->Name, name))
            return p.get();
    return nullptr;
}

const TParam* TParams::FindParam(std::string_view name) const
{
    // The overload called here only reads the list, so dropping const changes nothing.
    return const_cast<TParams&>(*this).FindParam(name);
}

TParam& TParams::ParamByName(std::string_view name)
{
    TParam* p = FindParam(name);
    if (p == nullptr)
        throw EDatabaseError("Parámetro '" + std::string(name) + "' no encontrado");
    return *p;
}

const TParam& TParams::ParamByName(std::string_view name) const
{
    return const_cast<TParams&>(*this).ParamByName(name);
}

TParam& TParams::Items(int i)
{
    // Checked while still signed, because the cast below would turn -1 into a huge index.
    if (i < 0 || i >= Count())
        throw EDatabaseError("Índice de parámetro fuera de rango: " + std::to_string(i));
    return *items_[static_cast<std::size_t>(i)];
}

const TParam& TParams::Items(int i) const { return const_cast<TParams&>(*this).Items(i); }

void TParams::AssignValues(const TParams& source)
{
    // If the source repeats a name, each value goes to the same first namesake and the last one
    // stays. A DataType already known here is kept.
    for (const auto& p : source.items_)
        if (TParam* mine = FindParam(p->Name))
            mine->SetValue(p->Value());
}

bool TParams::IsEqual(const TParams& other) const
{
    if (Count() != other.Count())
        return false;
    // Compares by position, so A, B differs from B, A even with equal values. DataType and
    // ParamType play no part.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const TParam& a = *items_[i];
        const TParam& b = *other.items_[i];
        if (!AnsiSameText(a.Name, b.Name) || !a.Value().Identical(b.Value()))
            return false;
    }
    return true;
}

}  // namespace plat
