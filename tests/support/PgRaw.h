// Raw access to a PostgreSQL server with libpq, outside the platform: to prepare what a test
// reads and to check what was really written.
#pragma once

#include <libpq-fe.h>

#include <string>

#include "support/RawRows.h"

namespace voskel::test {

class PgRaw {
 public:
  // std::runtime_error when the server cannot be reached.
  explicit PgRaw(const std::string& Conninfo);
  ~PgRaw();
  PgRaw(const PgRaw&) = delete;
  PgRaw& operator=(const PgRaw&) = delete;

  // Runs Sql (several statements allowed); std::runtime_error on failure.
  void Exec(const std::string& Sql);
  // Rows as the server writes them, NULL as nullopt; with TrimNumeric, NUMERIC values without
  // the trailing zeros of their scale ("7.5000" as "7.5", "7.0000" as "7"), the way SQLite
  // writes numbers.
  RawRows Query(const std::string& Sql, bool TrimNumeric = false);

  PGconn* Handle() const { return FConn; }

 private:
  PGresult* Run(const std::string& Sql);

  PGconn* FConn;
};

}  // namespace voskel::test
