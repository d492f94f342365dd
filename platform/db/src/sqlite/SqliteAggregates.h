// Exact sum(), total() and avg() for a connection, in place of SQLite's, which add doubles.
#pragma once

struct sqlite3;

namespace Db::Engine {

// Registers them on Db as window functions (so they also serve OVER clauses of any frame) that
// views and triggers may use under trusted_schema=OFF; SQLite's result code.
int RegisterSqliteAggregates(sqlite3* Db) noexcept;

}  // namespace Db::Engine
