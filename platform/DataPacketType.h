#pragma once
// The field types of the data packet (fieldtype and SUBTYPE of a FIELD)
// and how they meet the dataset's field kinds, both ways. The packet has
// integer kinds the dataset lacks (i1, ui1, ui4): they load into the
// nearest wider kind and are written back as that kind.

#include "platform/FieldType.h"

#include <cstdint>
#include <string_view>

namespace plat {

// How a value of the type is written in a ROW attribute.
enum class PacketCodec : uint8_t {
    Integer, Boolean, Float, Fixed, Date, Time, DateTime, Text, Base64Text, Base64Bytes
};

struct DataPacketType {
    std::string_view fieldtype;
    std::string_view subtype;  // "" when the type has none
    TFieldType field;          // the kind a dataset gets for it
    PacketCodec codec;
    int64_t min = 0, max = 0;  // integer kinds: the values the type holds
    int bytesPerChar = 1;      // string.uni counts WIDTH in bytes, two per character
};

// Names without regard to case; an unknown SUBTYPE falls back to the
// type's plain row (a FixedChar string is a string). nullptr when unknown.
const DataPacketType* FindPacketType(std::string_view fieldtype, std::string_view subtype);
// What a field of kind `field` is written as; nullptr for ftUnknown.
const DataPacketType* PacketTypeFor(TFieldType field);
// Whether a field of kind `to` holds every value of the type exactly.
bool ConvertsLosslessly(const DataPacketType& from, TFieldType to);

}  // namespace plat
