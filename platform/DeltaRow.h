#pragma once
// One row of a dataset's change log as the data packet writer sends it
// (TClientDataSet::Delta).

#include "platform/Variant.h"

#include <cstdint>
#include <vector>

namespace plat {

enum class RowState : uint8_t { Original = 1, Deleted = 2, Inserted = 4, Modified = 8 };

// values: one per data field, in field order. Original, Deleted and Inserted
// rows carry every value (Variant::Null() for null). In a Modified row an
// unchanged field holds an Empty variant, a changed one its new value and a
// changed-to-null one Variant::Null().
struct DeltaRow {
    RowState state;
    std::vector<Variant> values;
};

}  // namespace plat
