#pragma once
// Compact row storage of a dataset. Each row is a fixed run of 64-bit words
// in chunks of 4096 rows (no reallocation of old rows while growing): a
// header (row flags in the low byte, then one null bit per column) and one
// slot per column. Numbers and dates sit in their slot; a string of up to
// 7 bytes sits inline, a longer one in the text arena (offset and length in
// the slot). Rows are never moved or freed until Clear: deleted ones are
// only flagged. Strings replaced in a row stay in the arena as garbage until
// Clear, which only edits of long strings produce.
//
// The accessors take a raw row pointer so the same code serves stored rows
// and the dataset's edit buffer. They do not check the column's kind.

#include "platform/FieldType.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

using RowId = uint32_t;
constexpr RowId kNoRow = UINT32_MAX;

// How a column's value sits in its slot.
enum class SlotKind : uint8_t { Integer, Float, Currency, DateTime, String, Blob };

struct ColumnInfo {
    TFieldType type = ftUnknown;
    SlotKind kind = SlotKind::Integer;
    int size = 0;  // characters for strings (0: unlimited)
    int64_t minValue = 0, maxValue = 0;  // integer kinds
};

SlotKind SlotKindOf(TFieldType type);
ColumnInfo MakeColumnInfo(TFieldType type, int size);

// Row flags (low byte of the header word).
enum RowFlag : uint8_t {
    kRowLive = 1,       // visible data row
    kRowInserted = 2,   // logged insertion
    kRowModified = 4,   // logged modification (its before-image is another row)
    kRowImage = 8,      // before-image of a modified row, never visible
};

class RowStore {
public:
    void Reset(std::vector<ColumnInfo> columns);  // new layout, no rows
    void Clear();                                  // no rows, same layout

    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    const ColumnInfo& Column(int c) const { return columns_[static_cast<std::size_t>(c)]; }
    std::size_t RowWords() const { return rowWords_; }
    std::size_t RowCount() const { return rowCount_; }  // physical rows, dead ones included
    std::size_t MemoryBytes() const;                    // rows and arena, allocated

    RowId AppendRow();  // every column null, flags 0
    void Reserve(std::size_t rows);
    uint64_t* Row(RowId id) { return chunks_[id >> kChunkBits].get() + (id & kChunkMask) * rowWords_; }
    const uint64_t* Row(RowId id) const
    {
        return chunks_[id >> kChunkBits].get() + (id & kChunkMask) * rowWords_;
    }
    // Copies the values (not the flags) of `from` into `to`.
    void CopyValues(uint64_t* to, const uint64_t* from) const;
    void InitRow(uint64_t* row) const;  // every column null, flags 0

    static uint8_t Flags(const uint64_t* row) { return static_cast<uint8_t>(row[0] & 0xFF); }
    static void SetFlags(uint64_t* row, uint8_t flags) { row[0] = (row[0] & ~uint64_t{0xFF}) | flags; }

    bool IsNull(const uint64_t* row, int c) const
    {
        const unsigned bit = 8 + static_cast<unsigned>(c);
        return (row[bit >> 6] >> (bit & 63)) & 1;
    }
    void SetNull(uint64_t* row, int c) const;

    int64_t GetInteger(const uint64_t* row, int c) const { return static_cast<int64_t>(slot(row, c)); }
    double GetDouble(const uint64_t* row, int c) const;
    int64_t GetCurrencyScaled(const uint64_t* row, int c) const { return GetInteger(row, c); }
    std::string_view GetText(const uint64_t* row, int c) const;
    // Any numeric or date kind as a number (currency unscaled).
    long double GetNumber(const uint64_t* row, int c) const;

    void SetInteger(uint64_t* row, int c, int64_t v) const;
    void SetDouble(uint64_t* row, int c, double v) const;
    void SetText(uint64_t* row, int c, std::string_view bytes);  // may add to the arena

    // A slot and its null bit, to undo a rejected assignment.
    struct SlotImage {
        uint64_t value;
        bool null;
    };
    SlotImage SaveSlot(const uint64_t* row, int c) const { return {slot(row, c), IsNull(row, c)}; }
    void RestoreSlot(uint64_t* row, int c, SlotImage image) const;
    bool SameValue(const uint64_t* a, const uint64_t* b, int c) const;

    // Orders two rows on one column: null first, numbers numerically, texts
    // byte-wise (case-insensitively when asked).
    int Compare(const uint64_t* a, const uint64_t* b, int c, bool caseInsensitive) const;

private:
    static constexpr unsigned kChunkBits = 12;
    static constexpr RowId kChunkMask = (RowId{1} << kChunkBits) - 1;
    static constexpr std::size_t kArenaBlockBits = 20;
    static constexpr std::size_t kArenaBlock = std::size_t{1} << kArenaBlockBits;

    uint64_t slot(const uint64_t* row, int c) const { return row[headerWords_ + static_cast<std::size_t>(c)]; }
    uint64_t& slot(uint64_t* row, int c) const { return row[headerWords_ + static_cast<std::size_t>(c)]; }
    void clearNull(uint64_t* row, int c) const
    {
        const unsigned bit = 8 + static_cast<unsigned>(c);
        row[bit >> 6] &= ~(uint64_t{1} << (bit & 63));
    }
    uint64_t storeInArena(std::string_view bytes);  // the offset
    std::string_view arenaText(uint64_t offset, std::size_t length) const;

    std::vector<ColumnInfo> columns_;
    std::size_t headerWords_ = 1;
    std::size_t rowWords_ = 1;
    std::size_t rowCount_ = 0;
    std::vector<std::unique_ptr<uint64_t[]>> chunks_;
    std::vector<std::unique_ptr<char[]>> arena_;  // blocks of kArenaBlock bytes, or one big string each
    std::vector<std::size_t> arenaSizes_;
    std::size_t arenaUsed_ = 0;  // bytes used in the last normal block
    std::size_t arenaOpen_ = SIZE_MAX;  // index of the block being filled
};

// A value to find: a number (numeric and date columns) or a text.
struct KeyValue {
    bool null = false;
    long double number = 0;
    std::string text;
};

// Rounds a key's number to what the column can hold (a double for float and
// date columns), so that a literal like 1.1 equals the stored 1.1.
void NormalizeKey(const ColumnInfo& column, KeyValue& key);

// Orders a row's column against a key in the order of RowStore::Compare.
int CompareToKey(const RowStore& store, const uint64_t* row, int c, const KeyValue& key, bool caseInsensitive);

// Three-way comparison of UTF-8 texts, ignoring letter case (simple
// one-to-one mapping of plat::utf8).
int CompareTextIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);

}  // namespace plat
