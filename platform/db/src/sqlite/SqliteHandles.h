// Owners of SQLite's handles, so that a handle is released on every way out of a scope. A
// connection closes only once its statements are finalized (sqlite3_close refuses otherwise and
// keeps the file open), so an owner of statements is destroyed before the connection's owner.
#pragma once

#include <sqlite3.h>

#include <memory>

namespace Db::Engine {

struct TSqliteClose {
  void operator()(sqlite3* Db) const noexcept { sqlite3_close(Db); }
};
struct TSqliteFinalize {
  void operator()(sqlite3_stmt* Statement) const noexcept { sqlite3_finalize(Statement); }
};

using TSqliteDb = std::unique_ptr<sqlite3, TSqliteClose>;
using TSqliteStmt = std::unique_ptr<sqlite3_stmt, TSqliteFinalize>;

// sqlite3_prepare_v2 into Statement (null for a text without a statement); SQLite's result code.
inline int PrepareSqlite(sqlite3* Db, const char* Sql, int Bytes, TSqliteStmt& Statement,
                         const char** Tail = nullptr) noexcept {
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(Db, Sql, Bytes, &raw, Tail);
  Statement.reset(raw);
  return rc;
}

}  // namespace Db::Engine
