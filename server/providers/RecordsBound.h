#pragma once
// The bound of one provider answer, counted while its rows are read so
// that a read far past it stops before its packet is built. The bytes are
// the packet's, estimated from each row's values and checked exactly once
// the packet exists.
//
// AddRow and CheckBytes raise plat::Exception naming the server option
// that sets the limit passed.

#include "platform/Variant.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace server {

// 0 leaves that side unbounded.
struct RecordsLimits {
    int64_t maxRows = 0;
    std::size_t maxBytes = 0;
};

class RecordsBound {
public:
    explicit RecordsBound(const RecordsLimits& limits) : limits_(limits) {}

    // One more row of the answer, its values beside their field names.
    void AddRow(const std::vector<plat::Variant>& values, const std::vector<std::string>& names);
    void CheckBytes(std::size_t bytes) const;

private:
    RecordsLimits limits_;
    int64_t rows_ = 0;
    std::size_t bytes_ = 0;
};

}  // namespace server
