#pragma once

// zlib's deflate at its default level, as a PDF's FlateDecode filter reads
// it. One stream per thread is kept and reset for each call: setting one
// up allocates a quarter megabyte, and mapping and unmapping that much per
// page would stall every other thread of the process. Raises
// plat::Exception "Error al generar el PDF: memoria insuficiente".

#include <string>
#include <string_view>

namespace rpt {

std::string Deflate(std::string_view raw);

}  // namespace rpt
