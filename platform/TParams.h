#pragma once
// Query parameters: ordered, looked up by name without regard to case.
// TParams owns its TParam items (stable addresses until Clear). A null
// parameter reads as "" / 0 / 0.0; ParamByName raises EDatabaseError
// "Parámetro '<name>' no encontrado". (TParam sits here as the list's
// element type.)

#include "platform/FieldType.h"
#include "platform/Variant.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum TParamType : uint8_t { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam {
public:
    TParam(std::string name, TFieldType type = ftUnknown, TParamType paramType = ptInput)
        : Name(std::move(name)), DataType(type), ParamType(paramType)
    {
    }

    std::string Name;
    TFieldType DataType;
    TParamType ParamType;

    const Variant& Value() const { return value_; }
    // Assigning a value of a known kind sets DataType when it was unknown.
    void SetValue(const Variant& v);
    bool IsNull() const { return value_.IsEmptyOrNull(); }
    void Clear() { value_ = Variant::Null(); }

    std::string AsString() const { return value_.ToText(); }
    int32_t AsInteger() const { return IsNull() ? 0 : value_.AsInteger(); }
    double AsFloat() const { return IsNull() ? 0.0 : value_.AsDouble(); }
    TDateTime AsDateTime() const { return IsNull() ? 0.0 : value_.AsDateTime(); }
    bool AsBoolean() const { return IsNull() ? false : value_.AsBoolean(); }
    void SetAsString(std::string v);
    void SetAsInteger(int32_t v);
    void SetAsSmallInt(int16_t v);
    void SetAsFloat(double v);
    void SetAsDateTime(TDateTime v);
    void SetAsBoolean(bool v);

private:
    Variant value_ = Variant::Null();
};

class TParams {
public:
    TParams() = default;
    TParams(const TParams& other);
    TParams& operator=(const TParams& other);
    TParams(TParams&&) noexcept = default;
    TParams& operator=(TParams&&) noexcept = default;

    TParam& CreateParam(TFieldType type, std::string name, TParamType paramType = ptInput);
    TParam& ParamByName(std::string_view name);
    const TParam& ParamByName(std::string_view name) const;
    TParam* FindParam(std::string_view name);
    const TParam* FindParam(std::string_view name) const;
    TParam& Items(int i);
    const TParam& Items(int i) const;
    TParam& operator[](int i) { return Items(i); }
    int Count() const { return static_cast<int>(items_.size()); }
    void Clear() { items_.clear(); }
    // Copies the value of every parameter of `source` that has a namesake here.
    void AssignValues(const TParams& source);
    // Same count, and each parameter has the name and an identical value of
    // its counterpart at the same position.
    bool IsEqual(const TParams& other) const;
    friend bool operator==(const TParams& a, const TParams& b) { return a.IsEqual(b); }

private:
    std::vector<std::unique_ptr<TParam>> items_;
};

}  // namespace plat
