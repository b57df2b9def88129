#pragma once
// The database named by a URI: "sqlite:PATH" or a libpq URI
// ("postgresql://user:password@host:port/db?param=value", "postgres://"
// too). Knows the URI's password only to keep it out of every message.

#include "server/db/DbConnection.h"

#include <string>
#include <string_view>
#include <vector>

namespace server {

struct DbUri {
    DbEngine engine = DbEngine::Sqlite;
    std::string target;  // the SQLite path, or the whole URI for libpq
    std::string masked;  // the URI with its password as "****"
    std::vector<std::string> secrets;  // the password as written and decoded

    // Raises plat::EDatabaseError "URI de base de datos no reconocida: ..."
    // (masked) for another scheme or an empty SQLite path.
    static DbUri Parse(const std::string& uri);

    // `text` with every secret replaced by "****".
    std::string Hide(std::string text) const;
};

}  // namespace server
