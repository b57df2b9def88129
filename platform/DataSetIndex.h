#pragma once
// One maintained order of a dataset's rows: the row ids sorted by the key
// columns (each ascending or descending, case-sensitive or not), ties by
// row id. New rows wait in a pending list and are merged on the next read,
// so appending many rows costs a sort, not a shift per row. Remove must be
// called while the row still holds the values it was sorted by.

#include "platform/RowStore.h"

#include <string>
#include <vector>

namespace plat {

struct IndexKeyPart {
    int column = 0;
    bool descending = false;
    bool caseInsensitive = false;
};

class DataSetIndex {
public:
    DataSetIndex(const RowStore& store, std::string name, std::vector<IndexKeyPart> parts, bool unique);

    const std::string& Name() const { return name_; }
    const std::vector<IndexKeyPart>& Parts() const { return parts_; }
    bool Unique() const { return unique_; }
    bool Built() const { return built_; }
    std::size_t MemoryBytes() const
    {
        return (sorted_.capacity() + pending_.capacity()) * sizeof(RowId) + fence_.capacity() * sizeof(uint64_t);
    }

    void Build(const std::vector<RowId>& rows);  // sorts from scratch
    void Drop();                                 // back to unbuilt (nothing maintained)
    void Clear();                                // built and empty
    void Add(RowId row);                         // no-op while unbuilt
    void Remove(RowId row);
    const std::vector<RowId>& Rows();  // sorted, pending rows merged

    // Key order of two rows (a may be the edit buffer), then row id.
    int CompareKeys(const uint64_t* a, const uint64_t* b) const;
    bool Less(RowId a, RowId b) const;
    // Puts rows in this index's order.
    void Sort(std::vector<RowId>& rows) const { sortRows(rows); }

    // [first, last) of Rows() whose key on the first parts.size() columns
    // compares equal under probe(rowId) (negative: row key before the
    // probe; positive: after). The probe must agree with the index order.
    template <typename Probe>
    std::pair<std::size_t, std::size_t> EqualRange(Probe probe)
    {
        return EqualRangeIn(probe, 0, Rows().size());
    }
    // The same within [lo, hi) of Rows(), which must hold the whole range.
    template <typename Probe>
    std::pair<std::size_t, std::size_t> EqualRangeIn(Probe probe, std::size_t lo, std::size_t hi)
    {
        const std::vector<RowId>& r = Rows();
        const std::size_t end = hi;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (probe(r[mid]) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        std::size_t first = lo;
        hi = end;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (probe(r[mid]) <= 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return {first, lo};
    }

    // [first, last) of Rows() whose first keys.size() columns equal the
    // keys (one per leading part), as CompareToKey compares.
    std::pair<std::size_t, std::size_t> EqualKeys(const std::vector<const KeyValue*>& keys);

private:
    static constexpr std::size_t kFenceStep = 32;

    void mergePending();
    void changed();  // the order changed: the fence is stale
    bool fenceReady();
    bool encodeHead(const std::vector<const KeyValue*>& keys, std::size_t count, uint64_t& head,
                    unsigned& shift) const;
    void sortRows(std::vector<RowId>& rows) const;
    // The first 24 bytes of the row's key in an encoding whose byte order is
    // the index order, as three words. Returns true when they hold the whole
    // key; otherwise equal prefixes need the full comparison.
    bool keyPrefix(const uint64_t* row, uint64_t (&words)[3]) const;

    const RowStore& store_;
    std::string name_;
    std::vector<IndexKeyPart> parts_;
    bool unique_;
    bool built_ = false;
    std::vector<RowId> sorted_;
    std::vector<RowId> pending_;
    // Every kFenceStep-th row's leading key word: a small array that a lookup
    // searches before it reads any row.
    std::vector<uint64_t> fence_;
    bool fenceValid_ = false;
    unsigned lookupsSinceChange_ = 0;
};

}  // namespace plat
