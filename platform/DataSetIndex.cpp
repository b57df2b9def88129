#include "platform/DataSetIndex.h"

#include <algorithm>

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
    std::sort(sorted_.begin(), sorted_.end(), [this](RowId a, RowId b) { return Less(a, b); });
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

void DataSetIndex::mergePending()
{
    const auto less = [this](RowId a, RowId b) { return Less(a, b); };
    if (pending_.size() < kInsertOneByOne) {
        for (RowId row : pending_)
            sorted_.insert(std::upper_bound(sorted_.begin(), sorted_.end(), row, less), row);
    } else {
        std::sort(pending_.begin(), pending_.end(), less);
        const std::size_t middle = sorted_.size();
        sorted_.insert(sorted_.end(), pending_.begin(), pending_.end());
        std::inplace_merge(sorted_.begin(), sorted_.begin() + static_cast<std::ptrdiff_t>(middle), sorted_.end(),
                           less);
    }
    pending_.clear();
}

}  // namespace plat
