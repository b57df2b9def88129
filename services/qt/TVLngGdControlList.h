#pragma once
// The controls registered with one language definition, in order of
// registration. Owns its items; references to them stay valid while the
// list lives.

#include "services/qt/TVLngGdControlItem.h"

#include <deque>

class TVLngGdControlList {
public:
    TVLngGdControlItem& Add() { return items_.emplace_back(); }
    int Count() const { return static_cast<int>(items_.size()); }
    TVLngGdControlItem& Items(int index) { return items_.at(static_cast<std::size_t>(index)); }
    const TVLngGdControlItem& Items(int index) const { return items_.at(static_cast<std::size_t>(index)); }
    int CountActivos() const;

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::deque<TVLngGdControlItem> items_;
};
