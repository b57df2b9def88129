#pragma once
// The result rows of "nmqolba report --format json", written straight from
// the dataset: one object per row, keys in byte order, every value spelled
// as the JSON library spells them (the output does not change with the
// writer), with no object built per row. A dataset of stored fields of the
// plain kinds (texts, dates, integers, floats, Booleans) is formatted by a
// few threads in blocks of rows that are written in order; any other, row
// by row through its cursor.
//
// The stream belongs to the caller; the writer only buffers. A text that
// is not UTF-8 raises plat::Exception; the rows before it may be written.

#include "platform/TClientDataSet.h"

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

class JsonRowWriter {
public:
    // Hears how many rows were written since it last heard, on the caller's thread.
    using RowsWritten = std::function<void(std::size_t rows)>;

    explicit JsonRowWriter(std::ostream& out) : out_(out) {}
    ~JsonRowWriter() { Flush(); }
    JsonRowWriter(const JsonRowWriter&) = delete;
    JsonRowWriter& operator=(const JsonRowWriter&) = delete;

    // "[" then "\n " + row for the first row, ",\n " + row for the others, then "\n]".
    void WriteRows(plat::TClientDataSet& ds, const RowsWritten& rowsWritten = {});
    void WriteText(const std::string& text) { buffer_ += text; }
    void Flush();

    // Rows per block that one thread formats.
    static constexpr std::size_t kBlockRows = 2048;

private:
    struct Column;

    std::vector<Column> columns(const plat::TClientDataSet& ds) const;
    void writeByCursor(plat::TClientDataSet& ds, const std::vector<Column>& columns, const RowsWritten& rowsWritten);
    void writeInBlocks(plat::TClientDataSet& ds, const std::vector<Column>& columns, const RowsWritten& rowsWritten);
    void maybeFlush();

    std::ostream& out_;
    std::string buffer_;
};

}  // namespace cli
