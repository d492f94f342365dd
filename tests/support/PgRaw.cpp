// Results are read as text; notices from the server are dropped, not printed.
#include "support/PgRaw.h"

#include <stdexcept>

namespace voskel::test {

// The destructor does not run when a constructor throws, so a failed connection is finished here.
// Its message is copied first, since the text belongs to the connection.
PgRaw::PgRaw(const std::string& Conninfo) : FConn(PQconnectdb(Conninfo.c_str())) {
  if (PQstatus(FConn) != CONNECTION_OK) {
    const std::string message = PQerrorMessage(FConn);
    PQfinish(FConn);
    throw std::runtime_error("cannot connect to the test server: " + message);
  }
  PQsetNoticeProcessor(
      FConn, [](void*, const char*) {}, nullptr);
}

PgRaw::~PgRaw() {
  PQfinish(FConn);
}

void PgRaw::Exec(const std::string& Sql) {
  PQclear(Run(Sql));
}

RawRows PgRaw::Query(const std::string& Sql, bool TrimNumeric) {
  PGresult* r = Run(Sql);
  RawRows rows;
  for (int row = 0; row < PQntuples(r); ++row) {
    RawRow values;
    for (int c = 0; c < PQnfields(r); ++c) {
      // Tested before the value is read, because libpq returns an empty string for NULL, the same
      // as for empty text.
      if (PQgetisnull(r, row, c)) {
        values.emplace_back(std::nullopt);
        continue;
      }
      std::string text(PQgetvalue(r, row, c), static_cast<std::size_t>(PQgetlength(r, row, c)));
      const Oid numeric = 1700;
      // The point is required so that "100" keeps its zeros; it also stops the loop, so "7.0000"
      // goes through "7." to "7".
      if (TrimNumeric && PQftype(r, c) == numeric && text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
      }
      values.emplace_back(std::move(text));
    }
    rows.push_back(std::move(values));
  }
  PQclear(r);
  return rows;
}

// The caller owns the result and must clear it. On failure it is cleared here, after its message
// is copied.
PGresult* PgRaw::Run(const std::string& Sql) {
  PGresult* r = PQexec(FConn, Sql.c_str());
  const ExecStatusType status = PQresultStatus(r);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    const std::string message = PQresultErrorMessage(r);
    PQclear(r);
    throw std::runtime_error(message + " in: " + Sql);
  }
  return r;
}

}  // namespace voskel::test
