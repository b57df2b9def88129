/*
 * Keeps an ordered list of definitions and a hash from upper-case name to position in step, so a
 * lookup folds the name, gets an index and reads the list there.
 */
#include "platform/TFieldDefs.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

namespace plat {

TFieldDef& TFieldDefs::Add(std::string name, TFieldType type, int size, bool required)
{
    std::string key = AnsiUpperCase(name);
    if (byName_.contains(key))
        throw EDatabaseError("Nombre de campo duplicado '" + name + "'");
    if (type == ftUnknown || (type == ftString && size <= 0) || size < 0)
        throw EDatabaseError("Tamaño de campo inválido");
    // Count() is still the old size here, which is the position push_back gives the definition
    // below: with two present, the third is stored as 2.
    byName_.emplace(std::move(key), Count());
    TFieldDef def;
    def.Name = std::move(name);
    def.DataType = type;
    def.Size = size;
    def.Required = required;
    items_.push_back(std::move(def));
    return items_.back();
}

int TFieldDefs::IndexOf(std::string_view name) const
{
    const auto found = byName_.find(AnsiUpperCase(name));
    return found == byName_.end() ? -1 : found->second;
}

const TFieldDef* TFieldDefs::Find(std::string_view name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &items_[static_cast<std::size_t>(i)];
}

}  // namespace plat
