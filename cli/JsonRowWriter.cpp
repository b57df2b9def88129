#include "cli/JsonRowWriter.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/TField.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace cli {

namespace {

constexpr std::size_t kFlushBytes = 1 << 20;

// The length of the UTF-8 sequence starting at text[i]; 0 when it is none.
std::size_t SequenceLength(const std::string& text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned minimum = 0;
    unsigned code = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1Fu, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0Fu, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07u, minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool PlainAscii(unsigned char c)
{
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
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

void JsonRowWriter::beginRows(plat::TClientDataSet& ds)
{
    order_.resize(static_cast<std::size_t>(ds.FieldCount()));
    for (int i = 0; i < ds.FieldCount(); ++i)
        order_[static_cast<std::size_t>(i)] = i;
    // The library's objects keep their keys sorted byte by byte.
    std::sort(order_.begin(), order_.end(),
              [&ds](int a, int b) { return ds.Fields(a).FieldName() < ds.Fields(b).FieldName(); });
    // Each key as it is written before its value, spelled once for all rows.
    keys_.clear();
    std::string rows;
    rows.swap(buffer_);
    for (std::size_t k = 0; k < order_.size(); ++k) {
        const plat::TField& field = ds.Fields(order_[k]);
        buffer_ = k == 0 ? "" : ",";
        writeString(field.FieldName(), field);
        buffer_ += ':';
        keys_.push_back(buffer_);
    }
    buffer_.swap(rows);
}

void JsonRowWriter::writeRow(const plat::TClientDataSet& ds)
{
    buffer_ += '{';
    for (std::size_t k = 0; k < order_.size(); ++k) {
        buffer_ += keys_[k];
        writeValue(ds.Fields(order_[k]));
    }
    buffer_ += '}';
}

void JsonRowWriter::writeValue(const plat::TField& field)
{
    if (field.IsNull()) {
        buffer_ += "null";
        return;
    }
    char text[64];
    switch (field.DataType()) {
    case plat::ftDate:
    case plat::ftDateTime: {
        const plat::DateParts p = plat::DecodeDate(field.AsDateTime());
        std::snprintf(text, sizeof text, "\"%04d-%02d-%02d\"", p.year, p.month, p.day);
        buffer_ += text;
        return;
    }
    case plat::ftSmallint:
    case plat::ftInteger:
    case plat::ftWord:
    case plat::ftAutoInc:
    case plat::ftLargeint: {
        const auto end = std::to_chars(text, text + sizeof text, field.AsLargeInt()).ptr;
        buffer_.append(text, end);
        return;
    }
    case plat::ftFloat:
    case plat::ftCurrency:
    case plat::ftBCD: {
        const double value = field.AsFloat();
        if (!std::isfinite(value)) {
            buffer_ += "null";
            return;
        }
        // The library's own shortest form, so that every number reads as before.
        buffer_.append(text, nlohmann::detail::to_chars(text, text + sizeof text, value));
        return;
    }
    case plat::ftBoolean: buffer_ += field.AsBoolean() ? "true" : "false"; return;
    default: writeString(field.AsString(), field);
    }
}

void JsonRowWriter::writeString(const std::string& text, const plat::TField& field)
{
    static constexpr char kHex[] = "0123456789abcdef";
    buffer_ += '"';
    for (std::size_t i = 0; i < text.size();) {
        // Most text needs no escape: copied a run at a time.
        std::size_t plain = i;
        while (plain < text.size() && PlainAscii(static_cast<unsigned char>(text[plain])))
            ++plain;
        buffer_.append(text, i, plain - i);
        if ((i = plain) == text.size())
            break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = SequenceLength(text, i);
            if (length == 0)
                throw plat::Exception("El campo " + field.FieldName() + " tiene un texto que no es UTF-8 válido");
            buffer_.append(text, i, length);
            i += length;
            continue;
        }
        switch (c) {
        case '"': buffer_ += "\\\""; break;
        case '\\': buffer_ += "\\\\"; break;
        case '\b': buffer_ += "\\b"; break;
        case '\f': buffer_ += "\\f"; break;
        case '\n': buffer_ += "\\n"; break;
        case '\r': buffer_ += "\\r"; break;
        case '\t': buffer_ += "\\t"; break;
        default:
            if (c < 0x20) {
                const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
                buffer_.append(escaped, sizeof escaped);
            } else {
                buffer_ += static_cast<char>(c);
            }
        }
        ++i;
    }
    buffer_ += '"';
}

}  // namespace cli
