#pragma once
// Length-prefixed UTF-16 strings of the module's exports (the COM wide
// string): the pointer addresses the first character, the 32-bit byte
// count sits just before it and a zero character follows the last one, so
// a host can read it as a zero-terminated text too.
//
// Strings come from SysAllocString / SysAllocStringLen / BStrFromUtf8 and
// whoever holds one frees it with SysFreeString (UniqueBStr does it on
// scope exit). A null pointer is the empty string everywhere. Allocation
// failure answers nullptr, as the platform's allocator does.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

char16_t* SysAllocString(const char16_t* text);  // up to its zero; nullptr in, nullptr out
// `length` characters copied from `text`, or zeros when `text` is null.
char16_t* SysAllocStringLen(const char16_t* text, uint32_t length);
void SysFreeString(char16_t* text);
uint32_t SysStringLen(const char16_t* text);      // characters, zeros inside included
uint32_t SysStringByteLen(const char16_t* text);  // the stored byte count

char16_t* BStrFromUtf8(std::string_view text);
std::string BStrToUtf8(const char16_t* text);

struct BStrFree {
    void operator()(char16_t* text) const { SysFreeString(text); }
};
using UniqueBStr = std::unique_ptr<char16_t, BStrFree>;

}  // namespace plat
