#pragma once
// The functions the suite's statements expect of an engine, added to a
// SQLite connection: UPPER and LOWER of every letter (numbers pass
// through, so UPPER(COD_EMPR) = :CODE still compares numbers), CHR(n),
// NVL(a, b), and TO_DATE(text [, format]) read in the engines' notation
// or, without a format, in the session's short date format.

struct sqlite3;

namespace server {

class SqliteConnection;

// Raises through `connection` when a function cannot be registered.
void RegisterSuiteFunctions(sqlite3* db, SqliteConnection& connection);

}  // namespace server
