// The PostgreSQL engine, through libpq: chosen for a DatabaseName that is a "postgresql://" URI
// or a libpq keyword string (see PgConnectionString.h for the password's sources). Values travel
// as text both ways, so NUMERIC values stay exact at any length. Statements are prepared on the
// server with "$1" placeholders; rows come one at a time (libpq's single-row mode), so reading a
// result of any size takes the same memory. Server errors carry the server's message and its
// SQLSTATE.
//
// A session is set up with lc_monetary 'C' (money columns are read and written as "$1,234.56")
// and DateStyle ISO; timestamptz and timetz values are the server's text, in the session's time
// zone with the offset. Unless the DatabaseName (or the environment, a service file, the role)
// sets them, a connection attempt gives up after connect_timeout 10 s, a statement waits at most
// lock_timeout 10 s for a lock, and a TCP connection probes a silent server with keepalives
// (after 30 s idle, every 10 s, 3 times); there is no statement_timeout. Notices the server sends
// are kept by the session, never printed (TPgConnection::Notices). Text travels in the session's
// client encoding, byte for byte: the database's encoding unless the DatabaseName
// (client_encoding=WIN1251) or PGCLIENTENCODING names another.
#pragma once

#include <libpq-fe.h>

#include <string>
#include <vector>

#include "../engine/Engine.h"
#include "PgHandles.h"

namespace Db::Engine {

TEngine& PgEngine();

// Type numbers of the built-in types (pg_type.oid), fixed since the first releases.
namespace PgTypes {
enum : Oid {
  kBool = 16,
  kBytea = 17,
  kChar = 18,
  kName = 19,
  kInt8 = 20,
  kInt2 = 21,
  kInt4 = 23,
  kText = 25,
  kOid = 26,
  kFloat4 = 700,
  kFloat8 = 701,
  kMoney = 790,
  kBpchar = 1042,
  kVarchar = 1043,
  kDate = 1082,
  kTime = 1083,
  kTimestamp = 1114,
  kTimestamptz = 1184,
  kInterval = 1186,
  kTimetz = 1266,
  kNumeric = 1700,
  kUuid = 2950
};
}  // namespace PgTypes

// The field type, size and precision of a column of type Oid with modifier TypeMod (PQfmod):
//   numeric(p,s)           ftBCD, Size s, Precision p; numeric without them: Size 4,
//                          Precision 32 (the platform's default for a bare DECIMAL)
//   int2 int4 int8         ftSmallint ftInteger ftLargeint (oid: ftLargeint)
//   float4 float8          ftFloat             money       ftCurrency
//   bool                   ftBoolean           bytea       ftBlob
//   date time(tz) timestamp(tz)                ftDate ftTime ftDateTime
//   varchar(n) char(n)     ftString, Size n    text and every other type: ftString, Size 0
TColumnDesc MapPgType(Oid Type, int TypeMod);

// The message for a failed Result (null: the connection's own error): the server's message, its
// detail and "(SQLSTATE xxxxx)", prefixed with a notice when the connection is lost; Secrets
// removed. Utf8: the session speaks UTF-8, and the message is put in the framework's code page.
std::string PgErrorText(PGconn* Connection, const PGresult* Result,
                        const std::vector<std::string>& Secrets, bool Utf8);

// The server's SQLSTATE of a failed Result ("23505"); empty when it has none (an error libpq
// made itself, or no Result).
std::string PgSqlState(const PGresult* Result);

// Raises EDatabaseError with Message, SqlState and Position (where the server placed the error
// in the statement): every failure the server reports goes through here.
[[noreturn]] void PgError(const AnsiString& Message, const std::string& SqlState, int Position = 0);
// The statement position of the error Result reports, 1 for its first character; 0 for none.
int PgErrorPosition(const PGresult* Result);

// The one check of every libpq result: returns Result when its status is a success, otherwise
// frees it and raises EDatabaseError with PgErrorText.
TPgResult CheckPg(PGconn* Connection, TPgResult Result, const std::vector<std::string>& Secrets,
                  bool Utf8);

}  // namespace Db::Engine
