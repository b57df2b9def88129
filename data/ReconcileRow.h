#pragma once
// One row the server refused to write, as its reconcile packet gives it:
// the server's message, the kind of change and the values it tried to
// write. A reconcile dialog shows it and, for "correct", edits the values,
// which the dataset then writes back into its current record.

#include "platform/Variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace data {

enum TUpdateKind : uint8_t { ukModify, ukInsert, ukDelete };
enum TReconcileAction : uint8_t { raSkip, raAbort, raMerge, raCorrect, raCancel, raRefresh };

struct ReconcileRow {
    struct Field {
        std::string name;
        plat::Variant value;
    };

    std::string message;
    TUpdateKind kind = ukModify;
    std::vector<Field> fields;
};

}  // namespace data
