#pragma once
// Inputs that once broke a parser, kept in <layer>/malformed/ beside this file.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace testfx {

inline std::string MalformedInput(const std::string& layer, const std::string& name)
{
    const std::filesystem::path path = std::filesystem::path(__FILE__).parent_path() / layer / "malformed" / name;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("falta " + path.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace testfx
