#pragma once
// A fuzzer's input taken apart front to back: single bytes to choose a
// path or a setting, raw numbers, and texts that end at a zero byte (or at
// the end). Past the end every read gives zeros and empty texts.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, std::size_t size) : text_(reinterpret_cast<const char*>(data), size) {}

    uint8_t Byte()
    {
        if (text_.empty())
            return 0;
        const auto b = static_cast<uint8_t>(text_.front());
        text_.remove_prefix(1);
        return b;
    }

    // Any bit pattern: NaN, infinities and denormals included.
    template <typename T>
    T Raw()
    {
        T value{};
        const std::size_t n = text_.size() < sizeof(T) ? text_.size() : sizeof(T);
        std::memcpy(&value, text_.data(), n);
        text_.remove_prefix(n);
        return value;
    }

    std::string_view Text()
    {
        const std::size_t end = text_.find('\0');
        const std::string_view text = text_.substr(0, end);
        text_.remove_prefix(end == std::string_view::npos ? text_.size() : end + 1);
        return text;
    }

    // The next `n` bytes, or what is left.
    std::string_view Bytes(std::size_t n)
    {
        const std::string_view bytes = text_.substr(0, n);
        text_.remove_prefix(bytes.size());
        return bytes;
    }

    std::string_view Rest() const { return text_; }

private:
    std::string_view text_;
};
