#pragma once
// The result rows of "nmqolba report --format json", written straight from
// the dataset: one object per row, keys in byte order, every value spelled
// as the JSON library spells it (the output does not change with the
// writer), with no object built per row.
//
// The stream belongs to the caller; the writer only buffers. A text that
// is not UTF-8 raises plat::Exception before its row is written.

#include "platform/TClientDataSet.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

class JsonRowWriter {
public:
    explicit JsonRowWriter(std::ostream& out) : out_(out) {}
    ~JsonRowWriter() { Flush(); }
    JsonRowWriter(const JsonRowWriter&) = delete;
    JsonRowWriter& operator=(const JsonRowWriter&) = delete;

    // "[" then "\n " + row for the first row, ",\n " + row for the others, then "\n]".
    // rowWritten, when given, hears each row.
    template <typename OnRow>
    void WriteRows(plat::TClientDataSet& ds, OnRow rowWritten);
    void WriteRows(plat::TClientDataSet& ds)
    {
        WriteRows(ds, [] {});
    }
    void WriteText(const std::string& text) { buffer_ += text; }
    void Flush();

private:
    void beginRows(plat::TClientDataSet& ds);
    void writeRow(const plat::TClientDataSet& ds);
    void writeValue(const plat::TField& field);
    void writeString(const std::string& text, const plat::TField& field);
    void maybeFlush();

    std::ostream& out_;
    std::string buffer_;
    std::vector<int> order_;         // the dataset's fields in key order
    std::vector<std::string> keys_;  // "KEY": (with its comma) in that order
};

template <typename OnRow>
void JsonRowWriter::WriteRows(plat::TClientDataSet& ds, OnRow rowWritten)
{
    buffer_ += '[';
    if (ds.Active()) {
        beginRows(ds);
        bool first = true;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            buffer_ += first ? "\n " : ",\n ";
            first = false;
            writeRow(ds);
            maybeFlush();
            rowWritten();
        }
    }
    buffer_ += "\n]";
}

}  // namespace cli
