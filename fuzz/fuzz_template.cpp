// Report templates read from their JSON text: any text either loads or
// raises our Spanish error.

#include "report/ReportTemplate.h"

#include "platform/Exception.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        rpt::ReportTemplate::Parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
    } catch (const plat::Exception&) {
    }
    return 0;
}
