#pragma once
// Field definitions of a dataset: what CreateDataSet and BeginLoad build the
// fields from when the dataset has no persistent fields. Owned by the
// dataset; the definitions are plain values (TFieldDef sits here as the
// list's element type).

#include "platform/FieldType.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plat {

struct TFieldDef {
    std::string Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;       // characters for strings, scale for BCD
    int Precision = 0;  // BCD digits
    bool Required = false;
    bool ReadOnly = false;
    bool Hidden = false;
};

// Names are looked up through a hash of their upper-case text (the case
// AnsiSameText ignores), so a packet of thousands of fields reads at once;
// a definition's Name is therefore fixed once it is added.
class TFieldDefs {
public:
    // Raises EDatabaseError "Nombre de campo duplicado '<name>'" and, for a
    // string without width, "Tamaño de campo inválido".
    TFieldDef& Add(std::string name, TFieldType type, int size = 0, bool required = false);
    void Clear()
    {
        items_.clear();
        byName_.clear();
    }
    int Count() const { return static_cast<int>(items_.size()); }
    const TFieldDef& Items(int i) const { return items_.at(static_cast<std::size_t>(i)); }
    TFieldDef& Items(int i) { return items_.at(static_cast<std::size_t>(i)); }
    int IndexOf(std::string_view name) const;  // case-insensitive; -1 when absent
    const TFieldDef* Find(std::string_view name) const;

private:
    std::vector<TFieldDef> items_;
    std::unordered_map<std::string, int> byName_;  // upper-case name -> index
};

}  // namespace plat
