/*
 * Stores dataset rows as runs of 64-bit words and reads, writes and compares single columns in
 * them. Reset fixes the layout and must come before rows are added; the accessors then find a
 * value from the row pointer and column number alone. A setter clears the null bit and fills the
 * slot, and text too long for the slot goes to the arena, with its place kept in the slot. Compare
 * orders two rows and CompareToKey orders a row against a search key, both with nulls first.
 */
#include "platform/RowStore.h"

#include "platform/Utf8.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace plat {

// Inline text starts at the slot's second byte in memory, which leaves the tag and length free
// only if the lowest byte comes first.
static_assert(std::endian::native == std::endian::little, "inline strings rely on little-endian slots");

namespace {

// String slot: bit 0 set = inline (bits 1..3 length, bytes 1..7 the text);
// clear = arena (bits 1..23 length, bits 24..63 offset). A length that does
// not fit 23 bits is kLongText in the slot and 8 bytes in front of the text.
constexpr uint64_t kLongText = 0x7FFFFF;
// The eight bytes of a slot less the one holding tag and length.
constexpr std::size_t kInlineMax = 7;

struct IntRange {
    int64_t min, max;
};

IntRange rangeOf(TFieldType type)
{
    switch (type) {
    case ftSmallint: return {INT16_MIN, INT16_MAX};
    case ftInteger:
    case ftAutoInc: return {INT32_MIN, INT32_MAX};
    case ftWord: return {0, UINT16_MAX};
    case ftBoolean: return {0, 1};
    // Types without a narrower range, the non-integer ones included, get the full 64 bits.
    default: return {INT64_MIN, INT64_MAX};
    }
}

}  // namespace

// The names cross here: ftCurrency is kept as a double, while ftBCD takes the Currency slot, an
// integer scaled by 10000. Booleans and types not listed are stored as integers.
SlotKind SlotKindOf(TFieldType type)
{
    switch (type) {
    case ftFloat:
    case ftCurrency: return SlotKind::Float;
    case ftBCD: return SlotKind::Currency;
    case ftDate:
    case ftTime:
    case ftDateTime: return SlotKind::DateTime;
    case ftString:
    case ftMemo: return SlotKind::String;
    case ftBlob: return SlotKind::Blob;
    default: return SlotKind::Integer;
    }
}

ColumnInfo MakeColumnInfo(TFieldType type, int size)
{
    ColumnInfo info;
    info.type = type;
    info.kind = SlotKindOf(type);
    // Only ftString keeps a declared size; a memo is left at 0, meaning unlimited.
    info.size = type == ftString ? size : 0;
    const IntRange r = rangeOf(type);
    info.minValue = r.min;
    info.maxValue = r.max;
    return info;
}

void RowStore::Reset(std::vector<ColumnInfo> columns)
{
    columns_ = std::move(columns);
    // Eight flag bits plus one null bit per column, rounded up to whole words: 56 columns fill one
    // word exactly (127 / 64 = 1) and 57 need two.
    headerWords_ = (8 + columns_.size() + 63) / 64;
    rowWords_ = headerWords_ + columns_.size();
    // Old chunks were cut for the former row width, so they cannot outlive a layout change.
    Clear();
}

void RowStore::Clear()
{
    chunks_.clear();
    arena_.clear();
    arenaSizes_.clear();
    arenaUsed_ = 0;
    // SIZE_MAX means no block is open, so the next short arena string allocates one.
    arenaOpen_ = SIZE_MAX;
    rowCount_ = 0;
}

std::size_t RowStore::MemoryBytes() const
{
    std::size_t bytes = chunks_.size() * (std::size_t{1} << kChunkBits) * rowWords_ * sizeof(uint64_t);
    for (std::size_t s : arenaSizes_)
        bytes += s;
    return bytes;
}

void RowStore::Reserve(std::size_t rows)
{
    // Reserves only the table of chunk pointers; the chunks themselves are allocated as AppendRow
    // reaches them.
    chunks_.reserve((rows >> kChunkBits) + 1);
}

RowId RowStore::AppendRow()
{
    // Stops early enough that kNoRow never becomes the id of a real row.
    if (rowCount_ >= std::numeric_limits<RowId>::max() - 1)
        throw std::length_error("demasiadas filas");
    const RowId id = static_cast<RowId>(rowCount_);
    // Ids are consecutive, so at most one new chunk is needed: row 4096 opens the second. The
    // count rises only afterwards, so a failed allocation leaves it unchanged.
    if ((id >> kChunkBits) >= chunks_.size())
        chunks_.push_back(std::make_unique<uint64_t[]>((std::size_t{1} << kChunkBits) * rowWords_));
    ++rowCount_;
    InitRow(Row(id));
    return id;
}

void RowStore::InitRow(uint64_t* row) const
{
    std::fill(row, row + rowWords_, 0);
    for (int c = 0; c < ColumnCount(); ++c)
        SetNull(row, c);
}

void RowStore::CopyValues(uint64_t* to, const uint64_t* from) const
{
    const uint8_t flags = Flags(to);
    // The copy brings the null bits along with the flags, hence the saved flags. Long texts are
    // copied as arena offsets, so both rows then share the same bytes; this works because stored
    // text is not overwritten before Clear.
    std::copy(from, from + rowWords_, to);
    SetFlags(to, flags);
}

void RowStore::SetNull(uint64_t* row, int c) const
{
    // Null bits start after the eight flag bits, so column 56 is bit 64: word 1, bit 0.
    const unsigned bit = 8 + static_cast<unsigned>(c);
    row[bit >> 6] |= uint64_t{1} << (bit & 63);
    // A zero slot has its inline bit clear, which is what lets GetText recognise a null after
    // testing that bit.
    slot(row, c) = 0;
}

double RowStore::GetDouble(const uint64_t* row, int c) const
{
    return std::bit_cast<double>(slot(row, c));
}

long double RowStore::GetNumber(const uint64_t* row, int c) const
{
    switch (Column(c).kind) {
    case SlotKind::Float:
    case SlotKind::DateTime: return GetDouble(row, c);
    // The slot holds ten-thousandths: 12345 reads as 1.2345.
    case SlotKind::Currency: return static_cast<long double>(GetInteger(row, c)) / 10000.0L;
    default: return static_cast<long double>(GetInteger(row, c));
    }
}

std::string_view RowStore::GetText(const uint64_t* row, int c) const
{
    const uint64_t* s = row + headerWords_ + static_cast<std::size_t>(c);
    const uint64_t v = *s;
    // The view points into the row itself, so it lasts only as long as that slot is unchanged. A
    // view of arena text stays valid until Clear or Reset.
    if (v & 1)
        return {reinterpret_cast<const char*>(s) + 1, static_cast<std::size_t>((v >> 1) & 7)};
    // Without this test the zero slot of a null would be read as offset 0 of the first arena
    // block.
    if (IsNull(row, c))
        return {};
    return arenaText(v >> 24, static_cast<std::size_t>((v >> 1) & kLongText));
}

void RowStore::SetInteger(uint64_t* row, int c, int64_t v) const
{
    clearNull(row, c);
    slot(row, c) = static_cast<uint64_t>(v);
}

void RowStore::SetDouble(uint64_t* row, int c, double v) const
{
    clearNull(row, c);
    slot(row, c) = std::bit_cast<uint64_t>(v);
}

void RowStore::SetText(uint64_t* row, int c, std::string_view bytes)
{
    clearNull(row, c);
    uint64_t& s = slot(row, c);
    if (bytes.size() <= kInlineMax) {
        // The low byte holds tag and length: "abc" gives 1 | 3 << 1 = 7. Empty text gives 1, which
        // together with the cleared null bit keeps it distinct from null.
        s = 1 | (uint64_t{bytes.size()} << 1);
        if (!bytes.empty())
            std::memcpy(reinterpret_cast<char*>(&s) + 1, bytes.data(), bytes.size());
        return;
    }
    const uint64_t length = bytes.size() >= kLongText ? kLongText : bytes.size();
    s = (storeInArena(bytes) << 24) | (length << 1);
}

uint64_t RowStore::storeInArena(std::string_view bytes)
{
    const bool long_ = bytes.size() >= kLongText;
    const std::size_t need = bytes.size() + (long_ ? sizeof(uint64_t) : 0);
    char* at = nullptr;
    uint64_t offset = 0;
    // Strings needing more than a quarter of a block get their own, and the open block stays in
    // use. That bounds the tail wasted when a block is closed.
    if (need > kArenaBlock / 4) {  // a block of its own
        arena_.push_back(std::make_unique<char[]>(need));
        arenaSizes_.push_back(need);
        at = arena_.back().get();
        // The offset is the block index above the low 20 bits. A string in its own block starts at
        // position 0, so it may be longer than those bits could address.
        offset = uint64_t{arena_.size() - 1} << kArenaBlockBits;
    } else {
        if (arenaOpen_ == SIZE_MAX || arenaUsed_ + need > kArenaBlock) {
            arena_.push_back(std::make_unique<char[]>(kArenaBlock));
            arenaSizes_.push_back(kArenaBlock);
            arenaOpen_ = arena_.size() - 1;
            arenaUsed_ = 0;
        }
        at = arena_[arenaOpen_].get() + arenaUsed_;
        offset = (uint64_t{arenaOpen_} << kArenaBlockBits) | arenaUsed_;
        arenaUsed_ += need;
    }
    // The length in front may fall on any byte, so it is written and read with memcpy rather than
    // through a uint64_t pointer.
    if (long_) {
        const uint64_t size = bytes.size();
        std::memcpy(at, &size, sizeof size);
        at += sizeof size;
    }
    std::memcpy(at, bytes.data(), bytes.size());
    return offset;
}

std::string_view RowStore::arenaText(uint64_t offset, std::size_t length) const
{
    const char* at = arena_[offset >> kArenaBlockBits].get() + (offset & (kArenaBlock - 1));
    if (length == kLongText) {
        uint64_t size = 0;
        std::memcpy(&size, at, sizeof size);
        return {at + sizeof size, static_cast<std::size_t>(size)};
    }
    return {at, length};
}

void RowStore::RestoreSlot(uint64_t* row, int c, SlotImage image) const
{
    if (image.null) {
        SetNull(row, c);
    } else {
        clearNull(row, c);
        // An old arena offset can be put back as it was, because the text it points to remains
        // there until Clear.
        slot(row, c) = image.value;
    }
}

bool RowStore::SameValue(const uint64_t* a, const uint64_t* b, int c) const
{
    const bool na = IsNull(a, c), nb = IsNull(b, c);
    if (na || nb)
        return na == nb;
    const SlotKind k = Column(c).kind;
    // Equal long texts usually sit at different offsets, so the bytes are compared, not the slots.
    if (k == SlotKind::String || k == SlotKind::Blob)
        return GetText(a, c) == GetText(b, c);
    // Numbers are compared bit for bit, which is stricter than Compare: 0.0 and -0.0 differ here
    // but order as equal there.
    return slot(a, c) == slot(b, c);
}

int RowStore::Compare(const uint64_t* a, const uint64_t* b, int c, bool caseInsensitive) const
{
    const bool na = IsNull(a, c), nb = IsNull(b, c);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    switch (Column(c).kind) {
    case SlotKind::Float:
    case SlotKind::DateTime: {
        const double x = GetDouble(a, c), y = GetDouble(b, c);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case SlotKind::Integer:
    case SlotKind::Currency: {
        // Both sides carry the same scale, so currency is ordered exactly without dividing.
        const int64_t x = GetInteger(a, c), y = GetInteger(b, c);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case SlotKind::String:
    case SlotKind::Blob: break;
    }
    const std::string_view x = GetText(a, c), y = GetText(b, c);
    if (caseInsensitive)
        return CompareTextIgnoringCase(x, y);
    const int r = x.compare(y);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void NormalizeKey(const ColumnInfo& column, KeyValue& key)
{
    // The comparison in CompareToKey is made in long double, where 1.1L and the double 1.1 differ;
    // the key therefore has to be rounded before the search.
    if (column.kind == SlotKind::Float || column.kind == SlotKind::DateTime)
        key.number = static_cast<double>(key.number);
}

int CompareToKey(const RowStore& store, const uint64_t* row, int c, const KeyValue& key, bool caseInsensitive)
{
    const bool null = store.IsNull(row, c);
    if (null || key.null)
        return null == key.null ? 0 : (null ? -1 : 1);
    const SlotKind kind = store.Column(c).kind;
    if (kind == SlotKind::String || kind == SlotKind::Blob) {
        const std::string_view text = store.GetText(row, c);
        if (caseInsensitive)
            return CompareTextIgnoringCase(text, key.text);
        const int r = text.compare(key.text);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    // GetNumber removes the currency scale, so a key for 1.5 is given as 1.5 and not 15000.
    const long double x = store.GetNumber(row, c);
    return x < key.number ? -1 : (key.number < x ? 1 : 0);
}

int CompareTextIgnoringCase(std::string_view a, std::string_view b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
        if (ca < 0x80 && cb < 0x80) {  // the common case, without decoding
            // Folding to upper case also decides the order: '_' (95) sorts after the letters,
            // since 'z' counts as 'Z' (90).
            const int ua = (ca >= 'a' && ca <= 'z') ? ca - 32 : ca;
            const int ub = (cb >= 'a' && cb <= 'z') ? cb - 32 : cb;
            if (ua != ub)
                return ua < ub ? -1 : 1;
            ++i, ++j;
            continue;
        }
        // One non-ASCII side is enough to decode both. Decode moves `i` and `j` past the whole
        // character, which may differ in length between the texts.
        const char32_t x = utf8::ToUpper(utf8::Decode(a, i));
        const char32_t y = utf8::ToUpper(utf8::Decode(b, j));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // One text is a prefix of the other, and the shorter one sorts first.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    std::size_t i = 0, j = 0;
    // Compares character by character, because the two cases of a letter can differ in UTF-8
    // length. An empty prefix matches any text.
    while (j < prefix.size()) {
        if (i >= text.size())
            return false;
        if (utf8::ToUpper(utf8::Decode(text, i)) != utf8::ToUpper(utf8::Decode(prefix, j)))
            return false;
    }
    return true;
}

}  // namespace plat
