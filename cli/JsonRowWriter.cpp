/*
 * Turns dataset rows into JSON text collected in one buffer, which goes to the stream when it
 * grows large, on Flush or on destruction. WriteRows prepares the columns once, sorted and with
 * their keys already escaped, then picks a path. If every column can be read from the stored rows,
 * worker threads format blocks and the calling thread appends them in order; otherwise the cursor
 * walks the rows on the calling thread. Both paths share the Append helpers and must give the same
 * text for the same data. Buffer, stream and callback are touched by the calling thread alone.
 */
#include "cli/JsonRowWriter.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/TField.h"
#include "platform/Utf8.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <ostream>
#include <string_view>
#include <thread>

namespace cli {

// One field as it is written: its key with the comma before it, where its value is.
struct JsonRowWriter::Column {
    std::string key;  // ,"NAME":
    const plat::TField* field = nullptr;
    // -1 when the value must be read through the cursor; one such column sends the whole dataset
    // down that path.
    int stored = -1;  // its place among the stored fields
    plat::TFieldType type = plat::ftUnknown;
};

namespace {

// A threshold, not a cap: the size is tested after a whole row or block is appended, so the buffer
// can pass it.
constexpr std::size_t kFlushBytes = 1 << 20;
constexpr unsigned kMostThreads = 8;
// Blocks formatted ahead of the one being written: bounds what waits in memory.
constexpr std::size_t kBlocksAhead = 32;

bool PlainAscii(unsigned char c)
{
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

void AppendString(std::string& out, std::string_view text, const std::string& fieldName)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        // Most text needs no escape: copied a run at a time.
        std::size_t plain = i;
        while (plain < text.size() && PlainAscii(static_cast<unsigned char>(text[plain])))
            ++plain;
        out.append(text.substr(i, plain - i));
        if ((i = plain) == text.size())
            break;
        const auto c = static_cast<unsigned char>(text[i]);
        // Decode moves i past the whole sequence, whose bytes are then copied unchanged. The
        // continue matters: the ++i at the end of the loop would skip the character that follows.
        if (c >= 0x80) {
            const std::size_t from = i;
            if (plat::utf8::Decode(text, i) == plat::utf8::kInvalid)
                throw plat::Exception("El campo " + fieldName + " tiene un texto que no es UTF-8 válido");
            out.append(text.substr(from, i - from));
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
            out.append(escaped, sizeof escaped);
        }
        }
        ++i;
    }
    out += '"';
}

void AppendDate(std::string& out, plat::TDateTime value)
{
    // The time of day is dropped, for date-time fields as well.
    const plat::DateParts p = plat::DecodeDate(value);
    char text[32];
    std::snprintf(text, sizeof text, "\"%04d-%02d-%02d\"", p.year, p.month, p.day);
    out += text;
}

void AppendInteger(std::string& out, int64_t value)
{
    // The longest int64_t takes 20 characters with its sign, so the conversion cannot run out of
    // room.
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void AppendFloat(std::string& out, double value)
{
    // JSON has no spelling for NaN or the infinities.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // The library's own shortest form, so that every number reads as before.
    char text[64];
    out.append(text, nlohmann::detail::to_chars(text, text + sizeof text, value));
}

bool IsInteger(plat::TFieldType type)
{
    return type == plat::ftSmallint || type == plat::ftInteger || type == plat::ftWord || type == plat::ftAutoInc ||
           type == plat::ftLargeint;
}

bool IsDate(plat::TFieldType type)
{
    return type == plat::ftDate || type == plat::ftDateTime;
}

// Through the cursor, as the field reads.
void AppendValue(std::string& out, const plat::TField& field)
{
    if (field.IsNull()) {
        out += "null";
        return;
    }
    const plat::TFieldType type = field.DataType();
    if (IsDate(type))
        AppendDate(out, field.AsDateTime());
    else if (IsInteger(type))
        AppendInteger(out, field.AsLargeInt());
    else if (type == plat::ftFloat || type == plat::ftCurrency || type == plat::ftBCD)
        AppendFloat(out, field.AsFloat());
    else if (type == plat::ftBoolean)
        out += field.AsBoolean() ? "true" : "false";
    else
        AppendString(out, field.AsString(), field.FieldName());
}

// From the stored row, for the kinds whose stored value is what the field reads.
void AppendStored(std::string& out, const plat::TClientDataSet& ds, std::size_t row, int column,
                  plat::TFieldType type, const std::string& name)
{
    if (ds.RowIsNull(row, column))
        out += "null";
    else if (IsDate(type))
        AppendDate(out, ds.RowDateTime(row, column));
    else if (IsInteger(type))
        AppendInteger(out, ds.RowInteger(row, column));
    else if (type == plat::ftFloat)
        AppendFloat(out, ds.RowFloat(row, column));
    else if (type == plat::ftBoolean)
        out += ds.RowBoolean(row, column) ? "true" : "false";
    else
        AppendString(out, ds.RowString(row, column), name);
}

bool Stored(const plat::TField& field)
{
    // Currency and BCD are left out on purpose of this list, though AppendValue can write them:
    // they go through the cursor. A type added here needs a matching branch in AppendStored, or it
    // is written as a string.
    const plat::TFieldType type = field.DataType();
    return field.DataIndex() >= 0 && (type == plat::ftString || type == plat::ftFloat || type == plat::ftBoolean ||
                                      IsDate(type) || IsInteger(type));
}

}  // namespace

void JsonRowWriter::Flush()
{
    if (buffer_.empty())
        return;
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
}

void JsonRowWriter::maybeFlush()
{
    if (buffer_.size() >= kFlushBytes)
        Flush();
}

void JsonRowWriter::WriteRows(plat::TClientDataSet& ds, const RowsWritten& rowsWritten)
{
    buffer_ += '[';
    if (ds.Active()) {
        const std::vector<Column> fields = columns(ds);
        const bool stored = std::all_of(fields.begin(), fields.end(), [](const Column& c) { return c.stored >= 0; });
        if (stored)
            writeInBlocks(ds, fields, rowsWritten);
        else
            writeByCursor(ds, fields, rowsWritten);
    }
    // Written for an inactive or empty dataset too, which gives "[" and "]" on two lines. The tail
    // stays in the buffer until the next flush.
    buffer_ += "\n]";
}

std::vector<JsonRowWriter::Column> JsonRowWriter::columns(const plat::TClientDataSet& ds) const
{
    std::vector<Column> fields;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const plat::TField& f = ds.Fields(i);
        fields.push_back({"", &f, Stored(f) ? f.DataIndex() : -1, f.DataType()});
    }
    // The library's objects keep their keys sorted byte by byte.
    std::sort(fields.begin(), fields.end(),
              [](const Column& a, const Column& b) { return a.field->FieldName() < b.field->FieldName(); });
    // Each key as it is written before its value, spelled once for all rows.
    for (std::size_t k = 0; k < fields.size(); ++k) {
        // The comma belongs to the key, so the row loops need no separator logic: fields B and A
        // become "A": and ,"B": in that order.
        fields[k].key = k == 0 ? "" : ",";
        AppendString(fields[k].key, fields[k].field->FieldName(), fields[k].field->FieldName());
        fields[k].key += ':';
    }
    return fields;
}

void JsonRowWriter::writeByCursor(plat::TClientDataSet& ds, const std::vector<Column>& fields,
                                  const RowsWritten& rowsWritten)
{
    bool first = true;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        buffer_ += first ? "\n {" : ",\n {";
        first = false;
        for (const Column& c : fields) {
            buffer_ += c.key;
            AppendValue(buffer_, *c.field);
        }
        buffer_ += '}';
        maybeFlush();
        if (rowsWritten)
            rowsWritten(1);
    }
}

// Workers format blocks ahead of the writer, which takes them in order.
void JsonRowWriter::writeInBlocks(plat::TClientDataSet& ds, const std::vector<Column>& fields,
                                  const RowsWritten& rowsWritten)
{
    const std::vector<std::size_t> rows = ds.VisibleStoredRows();
    // Rounds up: 5000 rows give 7047 / 2048 = 3 blocks, and no rows give none.
    const std::size_t count = (rows.size() + kBlockRows - 1) / kBlockRows;
    struct Block {
        std::string text;
        std::exception_ptr failure;
        bool ready = false;
    };
    // Sized once and never resized. The blocks, next, written and stop are shared between threads
    // and are read and changed under the mutex.
    std::vector<Block> blocks(count);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0, written = 0;
    bool stop = false;

    // Runs without the lock, so it may only read the dataset, the columns and the row list, and
    // none of them may change until the workers are joined. The last block is cut short: of 5000
    // rows, block 2 takes 4096 to 4999.
    const auto format = [&](std::size_t b) {
        std::string text;
        for (std::size_t r = b * kBlockRows; r < std::min(rows.size(), (b + 1) * kBlockRows); ++r) {
            text += r == 0 ? "\n {" : ",\n {";
            for (const Column& c : fields) {
                text += c.key;
                AppendStored(text, ds, rows[r], c.stored, c.type, c.field->FieldName());
            }
            text += '}';
        }
        return text;
    };
    const auto work = [&] {
        std::unique_lock lock(mutex);
        while (true) {
            // The window limits memory: with nothing written, blocks 0 to 31 can be claimed and
            // block 32 waits until block 0 is taken. Blocks are claimed in order, so the one the
            // writer waits for is never held back by the window.
            changed.wait(lock, [&] { return stop || next >= count || next < written + kBlocksAhead; });
            if (stop || next >= count)
                return;
            const std::size_t b = next++;
            lock.unlock();
            std::string text;
            std::exception_ptr failure;
            try {
                text = format(b);
            } catch (...) {
                // An exception leaving a thread function would end the process, so it is carried
                // to the calling thread through the block.
                failure = std::current_exception();
            }
            lock.lock();
            // A failed block is marked ready as well; otherwise the writer would wait for it
            // forever.
            blocks[b] = {std::move(text), failure, true};
            // Writer and workers wait on the same condition variable, so waking just one thread
            // could wake the wrong one.
            changed.notify_all();
        }
    };
    // hardware_concurrency may return 0, hence the lower bound of 1. On 16 cores, 3 blocks start 3
    // threads and 40 blocks start 8.
    const unsigned threads = std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), kMostThreads,
                                                    std::max<std::size_t>(count, 1)});
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads && count > 0; ++i)
        workers.emplace_back(work);
    const auto finish = [&] {
        {
            // Setting stop under the mutex keeps a worker from testing the condition just before
            // the change and then sleeping through the notification.
            std::lock_guard lock(mutex);
            stop = true;
        }
        changed.notify_all();
        for (std::thread& w : workers)
            w.join();
    };
    try {
        for (std::size_t b = 0; b < count; ++b) {
            std::string text;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return blocks[b].ready; });
                // Failures surface in block order, so the text of all earlier blocks is already in
                // the buffer when one is raised.
                if (blocks[b].failure)
                    std::rethrow_exception(blocks[b].failure);
                // The swap leaves the block empty, so its memory is released at the end of this
                // pass rather than with the whole vector.
                text.swap(blocks[b].text);
                ++written;
            }
            changed.notify_all();
            buffer_ += text;
            maybeFlush();
            // The last block reports what is left: for 5000 rows, min(5000, 6144) - 4096 = 904.
            if (rowsWritten)
                rowsWritten(std::min(rows.size(), (b + 1) * kBlockRows) - b * kBlockRows);
        }
    } catch (...) {
        // The workers use this function's locals and must be joined before these go away. This
        // also covers an exception thrown by the callback.
        finish();
        throw;
    }
    finish();
}

}  // namespace cli
