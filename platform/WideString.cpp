/*
 * Builds length-prefixed UTF-16 strings on malloc: a 32-bit byte count, the characters, then a
 * terminating zero. Callers hold a pointer to the first character, and the length readers and
 * SysFreeString step back by kPrefix from it. A string must therefore come from the allocators
 * here and be released with SysFreeString, not with plain free.
 */
#include "platform/WideString.h"

#include "platform/StrUtils.h"

#include <cstdlib>
#include <cstring>

namespace plat {

namespace {

constexpr std::size_t kPrefix = sizeof(uint32_t);

const unsigned char* countOf(const char16_t* text)
{
    return reinterpret_cast<const unsigned char*>(text) - kPrefix;
}

}  // namespace

char16_t* SysAllocString(const char16_t* text)
{
    // The length ends at the first zero; text with embedded zeros needs SysAllocStringLen.
    return text ? SysAllocStringLen(text, static_cast<uint32_t>(std::u16string_view(text).size())) : nullptr;
}

char16_t* SysAllocStringLen(const char16_t* text, uint32_t length)
{
    // Keeps prefix, characters and terminator together within 32 bits.
    if (length > (UINT32_MAX - kPrefix - sizeof(char16_t)) / sizeof(char16_t))
        return nullptr;
    const uint32_t bytes = length * static_cast<uint32_t>(sizeof(char16_t));
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(char16_t)));
    if (!block)
        return nullptr;
    std::memcpy(block, &bytes, kPrefix);
    auto* chars = reinterpret_cast<char16_t*>(block + kPrefix);
    // Null text gives a zeroed string of the requested length.
    if (text)
        std::memcpy(chars, text, bytes);
    else
        std::memset(chars, 0, bytes);
    chars[length] = u'\0';
    return chars;
}

void SysFreeString(char16_t* text)
{
    if (text)
        std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

uint32_t SysStringByteLen(const char16_t* text)
{
    if (!text)
        return 0;
    uint32_t bytes = 0;
    std::memcpy(&bytes, countOf(text), kPrefix);
    return bytes;
}

uint32_t SysStringLen(const char16_t* text)
{
    return SysStringByteLen(text) / static_cast<uint32_t>(sizeof(char16_t));
}

char16_t* BStrFromUtf8(std::string_view text)
{
    const std::u16string wide = Utf8ToUtf16(text);
    return SysAllocStringLen(wide.data(), static_cast<uint32_t>(wide.size()));
}

std::string BStrToUtf8(const char16_t* text)
{
    // Taking the length from the prefix keeps embedded zeros.
    return text ? Utf16ToUtf8(std::u16string_view(text, SysStringLen(text))) : std::string();
}

}  // namespace plat
