#pragma once
// Hash and equality of names without regard to letter case, exactly as
// CompareTextIgnoringCase compares them (letters beyond ASCII too), for
// hashed look-ups by a string_view that allocate nothing.

#include "platform/RowStore.h"
#include "platform/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plat {

struct CaseInsensitiveName {
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const
        {
            uint64_t h = 14695981039346656037ull;  // FNV-1a over the upper-case code points
            for (std::size_t i = 0; i < name.size();) {
                const auto c = static_cast<unsigned char>(name[i]);
                char32_t cp = c;
                if (c < 0x80) {
                    cp = (c >= 'a' && c <= 'z') ? c - 32 : c;
                    ++i;
                } else {
                    cp = utf8::ToUpper(utf8::Decode(name, i));
                }
                h = (h ^ cp) * 1099511628211ull;
            }
            return static_cast<std::size_t>(h);
        }
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return CompareTextIgnoringCase(a, b) == 0; }
    };
};

}  // namespace plat
