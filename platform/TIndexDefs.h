#pragma once
// Named indexes of a dataset. Fields are "A;B;C"; ixDescending makes every
// field descending unless descFields names the descending ones. Owned by
// the dataset; changing the list while the dataset is open rebuilds its
// indexes on next use. (TIndexDef sits here as the list's element type.)

#include "platform/EnumSet.h"

#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum TIndexOption : uint8_t { ixPrimary, ixUnique, ixDescending, ixCaseInsensitive };
using TIndexOptions = EnumSet<TIndexOption>;

struct TIndexDef {
    std::string Name;
    std::string Fields;
    TIndexOptions Options;
    std::string DescFields;     // "TIP_CONC": descending fields when not all are
    std::string CaseInsFields;  // case-insensitive fields when not all are
};

class TIndexDefs {
public:
    // Raises EDatabaseError "Nombre de índice duplicado '<name>'".
    TIndexDef& Add(std::string name, std::string fields, TIndexOptions options = {}, std::string descFields = {});
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    const TIndexDef& Items(int i) const { return items_.at(static_cast<std::size_t>(i)); }
    int IndexOf(std::string_view name) const;  // case-insensitive; -1 when absent
    const TIndexDef* Find(std::string_view name) const;
    // Bumped on every change, so the dataset knows to rebuild.
    unsigned Version() const { return version_; }

private:
    std::vector<TIndexDef> items_;
    unsigned version_ = 0;
};

}  // namespace plat
