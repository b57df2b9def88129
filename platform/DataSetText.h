/*
 * Holds the Spanish texts for dataset state errors, a helper that throws a message as
 * EDatabaseError, and the parsing and lookup of semicolon-separated name lists.
 */
#pragma once
// Messages and small helpers shared by the TClientDataSet sources.

#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace plat::dataset {

inline constexpr const char* kClosed = "No se puede realizar esta operación en un conjunto de datos cerrado";
inline constexpr const char* kOpen = "No se puede realizar esta operación en un conjunto de datos abierto";
inline constexpr const char* kEmpty = "No se puede realizar esta operación en un conjunto de datos vacío";
inline constexpr const char* kNotEditing = "El conjunto de datos no está en modo de edición o inserción";
inline constexpr const char* kNoDefs = "Faltan las definiciones de campos";
inline constexpr const char* kNoProvider = "Falta el proveedor de datos o el paquete de datos";

[[noreturn]] inline void fail(const std::string& message) { throw EDatabaseError(message); }

// "A; B;;C" -> {"A", "B", "C"}
inline std::vector<std::string> splitNames(std::string_view names)
{
    std::vector<std::string> out;
    for (const std::string& part : SplitString(names, ';')) {
        std::string name = Trim(part);
        // Parts are trimmed before the emptiness test, so " ; " yields no names; order and
        // duplicates are kept.
        if (!name.empty())
            out.push_back(std::move(name));
    }
    return out;
}

// SameText makes the match case-insensitive, so "id" finds "ID". Nothing is trimmed here, so the
// list should come from splitNames; an empty list gives false.
inline bool listed(const std::vector<std::string>& names, std::string_view name)
{
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, name); });
}

}  // namespace plat::dataset
