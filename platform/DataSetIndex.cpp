#include "platform/DataSetIndex.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace plat {

namespace {
// Below this many pending rows a binary insertion each beats sort and merge.
constexpr std::size_t kInsertOneByOne = 16;
}  // namespace

DataSetIndex::DataSetIndex(const RowStore& store, std::string name, std::vector<IndexKeyPart> parts, bool unique)
    : store_(store), name_(std::move(name)), parts_(std::move(parts)), unique_(unique)
{
}

int DataSetIndex::CompareKeys(const uint64_t* a, const uint64_t* b) const
{
    for (const IndexKeyPart& p : parts_) {
        const int r = store_.Compare(a, b, p.column, p.caseInsensitive);
        if (r != 0)
            return p.descending ? -r : r;
    }
    return 0;
}

bool DataSetIndex::Less(RowId a, RowId b) const
{
    const int r = CompareKeys(store_.Row(a), store_.Row(b));
    return r != 0 ? r < 0 : a < b;
}

void DataSetIndex::Build(const std::vector<RowId>& rows)
{
    sorted_.clear();
    sorted_.shrink_to_fit();
    sorted_.reserve(rows.size());
    sorted_.assign(rows.begin(), rows.end());
    sortRows(sorted_);
    pending_.clear();
    built_ = true;
}

void DataSetIndex::Drop()
{
    sorted_ = {};
    pending_ = {};
    built_ = false;
}

void DataSetIndex::Clear()
{
    sorted_.clear();
    pending_.clear();
    built_ = true;
}

void DataSetIndex::Add(RowId row)
{
    if (!built_)
        return;
    // Rows that arrive in key order (the usual bulk append) go straight on.
    if (pending_.empty() && (sorted_.empty() || Less(sorted_.back(), row)))
        sorted_.push_back(row);
    else
        pending_.push_back(row);
}

void DataSetIndex::Remove(RowId row)
{
    if (!built_)
        return;
    const auto p = std::find(pending_.rbegin(), pending_.rend(), row);
    if (p != pending_.rend()) {
        pending_.erase(std::next(p).base());
        return;
    }
    const auto it =
        std::lower_bound(sorted_.begin(), sorted_.end(), row, [this](RowId a, RowId b) { return Less(a, b); });
    if (it != sorted_.end() && *it == row)
        sorted_.erase(it);
}

const std::vector<RowId>& DataSetIndex::Rows()
{
    if (!pending_.empty())
        mergePending();
    return sorted_;
}

std::size_t DataSetIndex::Find(RowId row)
{
    const std::vector<RowId>& r = Rows();
    const auto it = std::lower_bound(r.begin(), r.end(), row, [this](RowId a, RowId b) { return Less(a, b); });
    return it != r.end() && *it == row ? static_cast<std::size_t>(it - r.begin()) : std::size_t(-1);
}

// Sorting millions of rows by comparing them in place would wander all over
// memory; sorting compact key prefixes first leaves few ties to look up.
void DataSetIndex::sortRows(std::vector<RowId>& rows) const
{
    struct Keyed {
        uint64_t hi, lo;
        RowId id;
        bool whole;
    };
    std::vector<Keyed> keyed(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        keyed[i].id = rows[i];
        keyed[i].whole = keyPrefix(store_.Row(rows[i]), keyed[i].hi, keyed[i].lo);
    }
    std::sort(keyed.begin(), keyed.end(), [this](const Keyed& a, const Keyed& b) {
        if (a.hi != b.hi)
            return a.hi < b.hi;
        if (a.lo != b.lo)
            return a.lo < b.lo;
        return a.whole && b.whole ? a.id < b.id : Less(a.id, b.id);
    });
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = keyed[i].id;
}

bool DataSetIndex::keyPrefix(const uint64_t* row, uint64_t& hi, uint64_t& lo) const
{
    unsigned char bytes[16] = {};
    std::size_t n = 0;
    bool whole = true;
    const auto put = [&](unsigned char b, bool invert) {
        if (n < sizeof bytes)
            bytes[n++] = invert ? static_cast<unsigned char>(~b) : b;
        else
            whole = false;
    };
    const auto putWord = [&](uint64_t v, bool invert) {
        for (int shift = 56; shift >= 0; shift -= 8)
            put(static_cast<unsigned char>(v >> shift), invert);
    };
    for (const IndexKeyPart& p : parts_) {
        if (n >= sizeof bytes || p.caseInsensitive) {
            whole = false;  // the rest is left to the full comparison
            break;
        }
        const bool inv = p.descending;
        if (store_.IsNull(row, p.column)) {
            put(0, inv);
            continue;
        }
        put(1, inv);
        switch (store_.Column(p.column).kind) {
        case SlotKind::Float:
        case SlotKind::DateTime: {
            double d = store_.GetDouble(row, p.column);
            if (d == 0)
                d = 0;  // -0 sorts with +0
            const uint64_t bits = std::bit_cast<uint64_t>(d);
            putWord((bits >> 63) ? ~bits : bits | (uint64_t{1} << 63), inv);
            break;
        }
        case SlotKind::Integer:
        case SlotKind::Currency:
            putWord(static_cast<uint64_t>(store_.GetInteger(row, p.column)) ^ (uint64_t{1} << 63), inv);
            break;
        case SlotKind::String:
        case SlotKind::Blob: {
            // Zero bytes escaped and a zero pair at the end: no key is a
            // prefix of another, so byte order is text order.
            for (char ch : store_.GetText(row, p.column)) {
                if (n >= sizeof bytes) {
                    whole = false;
                    break;
                }
                put(static_cast<unsigned char>(ch), inv);
                if (ch == 0)
                    put(0xFF, inv);
            }
            put(0, inv);
            put(0, inv);
            break;
        }
        }
    }
    uint64_t h = 0, l = 0;
    for (std::size_t i = 0; i < 8; ++i)
        h = (h << 8) | bytes[i];
    for (std::size_t i = 8; i < 16; ++i)
        l = (l << 8) | bytes[i];
    hi = h;
    lo = l;
    return whole;
}

void DataSetIndex::mergePending()
{
    const auto less = [this](RowId a, RowId b) { return Less(a, b); };
    if (pending_.size() < kInsertOneByOne) {
        for (RowId row : pending_)
            sorted_.insert(std::upper_bound(sorted_.begin(), sorted_.end(), row, less), row);
    } else {
        sortRows(pending_);
        const std::size_t middle = sorted_.size();
        sorted_.insert(sorted_.end(), pending_.begin(), pending_.end());
        std::inplace_merge(sorted_.begin(), sorted_.begin() + static_cast<std::ptrdiff_t>(middle), sorted_.end(),
                           less);
    }
    pending_.clear();
}

}  // namespace plat
