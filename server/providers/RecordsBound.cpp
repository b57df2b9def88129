#include "server/providers/RecordsBound.h"

#include "platform/Exception.h"

namespace server {

namespace {

// The least text a value takes in a packet row: the estimate never refuses
// a packet that fits, and stays near enough to stop a read far past it.
std::size_t packetBytesOf(const plat::Variant& v, std::size_t nameSize)
{
    constexpr std::size_t kAttribute = 4;  // space, =, quotes
    constexpr std::size_t kNumber = 1;
    if (v.IsEmptyOrNull())
        return 0;
    return nameSize + kAttribute + (v.IsString() ? v.AsString().size() : kNumber);
}

[[noreturn]] void refuse(const std::string& limit, const char* option)
{
    throw plat::Exception("La respuesta excede el límite de " + limit + " (opción " + option +
                          " del servidor de aplicaciones): restrinja la consulta");
}

}  // namespace

void RecordsBound::AddRow(const std::vector<plat::Variant>& values, const std::vector<std::string>& names)
{
    constexpr std::size_t kRowTag = 6;  // <ROW/>
    if (limits_.maxRows > 0 && ++rows_ > limits_.maxRows)
        refuse(std::to_string(limits_.maxRows) + " filas", "--max-rows");
    bytes_ += kRowTag;
    for (std::size_t c = 0; c < values.size() && c < names.size(); ++c)
        bytes_ += packetBytesOf(values[c], names[c].size());
    CheckBytes(bytes_);
}

void RecordsBound::CheckBytes(std::size_t bytes) const
{
    if (limits_.maxBytes > 0 && bytes > limits_.maxBytes)
        refuse(std::to_string(limits_.maxBytes) + " bytes", "--max-answer-bytes");
}

}  // namespace server
