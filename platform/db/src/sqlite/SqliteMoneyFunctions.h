// The exact arithmetic SQL would do in doubles, with the rules of the money type (at most four
// places, the Currency range): money_add, money_sub, money_mul, money_div, money_round and
// money_cmp.
#pragma once

struct sqlite3;

namespace Db::Engine {

// Registers them on Db, deterministic and usable from views, indexes, generated columns and
// CHECK constraints under trusted_schema=OFF; SQLite's result code.
int RegisterSqliteMoneyFunctions(sqlite3* Db) noexcept;

}  // namespace Db::Engine
