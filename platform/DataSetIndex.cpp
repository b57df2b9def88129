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
    changed();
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
    changed();
    sorted_ = {};
    pending_ = {};
    built_ = false;
}

void DataSetIndex::Clear()
{
    changed();
    sorted_.clear();
    pending_.clear();
    built_ = true;
}

void DataSetIndex::Add(RowId row)
{
    changed();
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
    changed();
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

// Sorting millions of rows by comparing them in place would wander all over
// memory; sorting compact key prefixes first leaves few ties to look up.
void DataSetIndex::sortRows(std::vector<RowId>& rows) const
{
    struct Keyed {
        uint64_t words[3];
        RowId id;
        bool whole;
    };
    std::vector<Keyed> keyed(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        keyed[i].id = rows[i];
        keyed[i].whole = keyPrefix(store_.Row(rows[i]), keyed[i].words);
    }
    std::sort(keyed.begin(), keyed.end(), [this](const Keyed& a, const Keyed& b) {
        for (int w = 0; w < 3; ++w)
            if (a.words[w] != b.words[w])
                return a.words[w] < b.words[w];
        return a.whole && b.whole ? a.id < b.id : Less(a.id, b.id);
    });
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = keyed[i].id;
}

namespace {

// Key bytes whose order is the index order: per part a null marker, then
// numbers as order-preserving big-endian words and texts with zero bytes
// escaped and a zero pair at the end (no text is a prefix of another), every
// byte inverted for a descending part. Only the first 24 bytes are kept.
class KeyEncoder {
public:
    unsigned char bytes[24] = {};
    std::size_t size = 0;
    bool whole = true;

    void Null(bool invert) { put(0, invert); }
    void Double(double d, bool invert)
    {
        if (d == 0)
            d = 0;  // -0 sorts with +0
        const uint64_t bits = std::bit_cast<uint64_t>(d);
        start(invert);
        word((bits >> 63) ? ~bits : bits | (uint64_t{1} << 63), invert);
    }
    void Integer(int64_t v, bool invert)
    {
        start(invert);
        word(static_cast<uint64_t>(v) ^ (uint64_t{1} << 63), invert);
    }
    void Text(std::string_view text, bool invert)
    {
        start(invert);
        for (char ch : text) {
            if (size >= sizeof bytes) {
                whole = false;
                return;
            }
            put(static_cast<unsigned char>(ch), invert);
            if (ch == 0)
                put(0xFF, invert);
        }
        put(0, invert);
        put(0, invert);
    }
    void Stop() { whole = false; }
    bool Full() const { return size >= sizeof bytes; }
    uint64_t Word(std::size_t w) const
    {
        uint64_t v = 0;
        for (std::size_t i = 0; i < 8; ++i)
            v = (v << 8) | bytes[w * 8 + i];
        return v;
    }

private:
    void start(bool invert) { put(1, invert); }
    void word(uint64_t v, bool invert)
    {
        for (int shift = 56; shift >= 0; shift -= 8)
            put(static_cast<unsigned char>(v >> shift), invert);
    }
    void put(unsigned char b, bool invert)
    {
        if (size < sizeof bytes)
            bytes[size++] = invert ? static_cast<unsigned char>(~b) : b;
        else
            whole = false;
    }
};

// Lookups on an unchanged index before its fence is worth building.
constexpr unsigned kLookupsBeforeFence = 8;
constexpr std::size_t kFenceMinRows = 4096;

}  // namespace

bool DataSetIndex::keyPrefix(const uint64_t* row, uint64_t (&words)[3]) const
{
    KeyEncoder e;
    for (const IndexKeyPart& p : parts_) {
        if (e.Full() || p.caseInsensitive) {
            e.Stop();  // the rest is left to the full comparison
            break;
        }
        const bool inv = p.descending;
        if (store_.IsNull(row, p.column)) {
            e.Null(inv);
            continue;
        }
        switch (store_.Column(p.column).kind) {
        case SlotKind::Float:
        case SlotKind::DateTime: e.Double(store_.GetDouble(row, p.column), inv); break;
        case SlotKind::Integer:
        case SlotKind::Currency: e.Integer(store_.GetInteger(row, p.column), inv); break;
        case SlotKind::String:
        case SlotKind::Blob: e.Text(store_.GetText(row, p.column), inv); break;
        }
    }
    for (std::size_t w = 0; w < 3; ++w)
        words[w] = e.Word(w);
    return e.whole;
}

std::pair<std::size_t, std::size_t> DataSetIndex::EqualKeys(const std::vector<const KeyValue*>& keys)
{
    const std::size_t count = std::min(keys.size(), parts_.size());
    const auto probe = [&](RowId r) {
        const uint64_t* row = store_.Row(r);
        for (std::size_t i = 0; i < count; ++i) {
            const IndexKeyPart& part = parts_[i];
            const int c = CompareToKey(store_, row, part.column, *keys[i], part.caseInsensitive);
            if (c != 0)
                return part.descending ? -c : c;
        }
        return 0;
    };
    const std::vector<RowId>& rows = Rows();
    // The fence narrows the search to a few blocks without touching rows.
    uint64_t head = 0;
    unsigned shift = 0;
    if (rows.size() < kFenceMinRows || !encodeHead(keys, count, head, shift) || !fenceReady())
        return EqualRange(probe);
    const auto masked = [shift](uint64_t v) { return shift >= 64 ? 0 : v >> shift; };
    const uint64_t p = masked(head);
    const auto firstNotBelow = std::partition_point(fence_.begin(), fence_.end(),
                                                    [&](uint64_t f) { return masked(f) < p; });
    const auto firstAbove =
        std::partition_point(firstNotBelow, fence_.end(), [&](uint64_t f) { return masked(f) <= p; });
    const std::size_t blockLo = static_cast<std::size_t>(firstNotBelow - fence_.begin());
    const std::size_t blockHi = static_cast<std::size_t>(firstAbove - fence_.begin());
    std::size_t lo = blockLo == 0 ? 0 : (blockLo - 1) * kFenceStep;
    std::size_t hi = std::min(rows.size(), blockHi * kFenceStep);
    return EqualRangeIn(probe, lo, hi);
}

// The leading bytes of the keys' encoding (at most 8, in `head`, with the
// right shift that drops the bytes beyond them). False when a key cannot be
// encoded as the rows are (a fraction for an integer column, say).
bool DataSetIndex::encodeHead(const std::vector<const KeyValue*>& keys, std::size_t count, uint64_t& head,
                              unsigned& shift) const
{
    KeyEncoder e;
    for (std::size_t i = 0; i < count && !e.Full(); ++i) {
        const IndexKeyPart& part = parts_[i];
        const KeyValue& k = *keys[i];
        if (part.caseInsensitive)
            break;
        const bool inv = part.descending;
        if (k.null) {
            e.Null(inv);
            continue;
        }
        switch (store_.Column(part.column).kind) {
        case SlotKind::Float:
        case SlotKind::DateTime: {
            const double d = static_cast<double>(k.number);
            if (static_cast<long double>(d) != k.number)
                return false;
            e.Double(d, inv);
            break;
        }
        case SlotKind::Integer:
        case SlotKind::Currency: {
            const bool currency = store_.Column(part.column).kind == SlotKind::Currency;
            const long double scaled = currency ? k.number * 10000 : k.number;
            if (!(scaled >= -9.2e18L && scaled <= 9.2e18L) || scaled != static_cast<long double>(static_cast<int64_t>(scaled)))
                return false;
            e.Integer(static_cast<int64_t>(scaled), inv);
            break;
        }
        case SlotKind::String:
        case SlotKind::Blob: e.Text(k.text, inv); break;
        }
    }
    const std::size_t used = std::min<std::size_t>(e.size, 8);
    if (used == 0)
        return false;
    head = e.Word(0);
    shift = static_cast<unsigned>(64 - 8 * used);
    return true;
}

// Built after a few lookups on an unchanged index, so that interleaved
// changes and lookups never pay for it.
bool DataSetIndex::fenceReady()
{
    if (fenceValid_)
        return true;
    if (++lookupsSinceChange_ < kLookupsBeforeFence)
        return false;
    fence_.clear();
    fence_.reserve(sorted_.size() / kFenceStep + 1);
    for (std::size_t i = 0; i < sorted_.size(); i += kFenceStep) {
        uint64_t words[3];
        keyPrefix(store_.Row(sorted_[i]), words);
        fence_.push_back(words[0]);
    }
    fenceValid_ = true;
    return true;
}

void DataSetIndex::changed()
{
    fenceValid_ = false;
    lookupsSinceChange_ = 0;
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
