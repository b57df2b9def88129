/*
 * Keeps index definitions in a list searched from the front, and raises a version number in Add
 * and Clear so that a holder can notice the change.
 */
#include "platform/TIndexDefs.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

namespace plat {

TIndexDef& TIndexDefs::Add(std::string name, std::string fields, TIndexOptions options, std::string descFields)
{
    if (IndexOf(name) >= 0)
        throw EDatabaseError("Nombre de índice duplicado '" + name + "'");
    items_.push_back({std::move(name), std::move(fields), options, std::move(descFields), {}});
    ++version_;
    // The reference points into the vector, so a later Add may move the definitions and leave it
    // dangling.
    return items_.back();
}

void TIndexDefs::Clear()
{
    items_.clear();
    ++version_;
}

int TIndexDefs::IndexOf(std::string_view name) const
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (SameText(items_[i].Name, name))
            return static_cast<int>(i);
    return -1;
}

const TIndexDef* TIndexDefs::Find(std::string_view name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &items_[static_cast<std::size_t>(i)];
}

}  // namespace plat
