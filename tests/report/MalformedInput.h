#pragma once
// Inputs that once broke a parser, kept in malformed/ beside this file.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace rptfx {

inline std::string MalformedInput(const std::string& name)
{
    const std::filesystem::path path = std::filesystem::path(__FILE__).parent_path() / "malformed" / name;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("falta " + path.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace rptfx
