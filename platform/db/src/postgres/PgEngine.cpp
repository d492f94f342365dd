// The PostgreSQL engine object, its registration, the column type mapping and the one result
// check.
#include "PgEngine.h"

#include <charconv>
#include <cstring>

#include <memory>
#include <string>

#include "../engine/DatabaseName.h"
#include "PgConnection.h"
#include "PgConnectionString.h"
#include "PgScript.h"

namespace Db::Engine {

namespace {

using namespace PgTypes;

class TPgEngine : public TEngine {
 public:
  const char* Name() const noexcept override { return "postgresql"; }
  bool Accepts(std::string_view DatabaseName) const noexcept override {
    return IsPostgresDatabaseName(DatabaseName);
  }
  std::shared_ptr<TConnection> Connect(const std::string& DatabaseName) override {
    return std::make_shared<TPgConnection>(DatabaseName);
  }
  std::size_t StatementEnd(std::string_view Script, std::size_t From) const override {
    return PgStatementEnd(Script, From);
  }
  bool NestedComments() const noexcept override { return true; }
};

// Registered when the library is loaded, ahead of any dataset.
const bool kRegistered = (RegisterEngine(&PgEngine()), true);

constexpr int kVarHeader = 4;  // type modifiers count the length word of a value

}  // namespace

TEngine& PgEngine() {
  static TPgEngine engine;
  (void)kRegistered;
  return engine;
}

TColumnDesc MapPgType(Oid Type, int TypeMod) {
  TColumnDesc d;
  switch (Type) {
    case kNumeric:
      d.DataType = ftBCD;
      if (TypeMod < kVarHeader) {
        d.Precision = 32;
        d.Size = 4;
      } else {
        const int mod = TypeMod - kVarHeader;
        int precision = (mod >> 16) & 0xffff;
        // The scale is 11 bits, signed: numeric(3,-2) holds multiples of 100, numeric(2,4)
        // values below 0.01.
        const int scale = ((mod & 0x7ff) ^ 1024) - 1024;
        if (scale < 0) precision -= scale;
        if (scale > precision) precision = scale;
        d.Precision = precision < 1
                          ? 1
                          : (precision > Bde::MaxFMTBcdDigits ? Bde::MaxFMTBcdDigits : precision);
        const int places = scale < 0 ? 0 : scale;
        d.Size = places > Bde::MaxFMTBcdPlaces ? Bde::MaxFMTBcdPlaces : places;
        if (d.Size > d.Precision) d.Size = d.Precision;
        // A negative scale is the server's to round (to tens, hundreds...).
        if (scale >= 0) d.Scale = d.Size;
      }
      break;
    case kInt2:
      d.DataType = ftSmallint;
      break;
    case kInt4:
      d.DataType = ftInteger;
      break;
    case kInt8:
    case kOid:
      d.DataType = ftLargeint;
      break;
    case kFloat4:
    case kFloat8:
      d.DataType = ftFloat;
      break;
    case kMoney:
      d.DataType = ftCurrency;
      break;
    case kBool:
      d.DataType = ftBoolean;
      break;
    case kBytea:
      d.DataType = ftBlob;
      break;
    case kDate:
      d.DataType = ftDate;
      break;
    case kTime:
      d.DataType = ftTime;
      break;
    case kTimestamp:
      d.DataType = ftDateTime;
      break;
    case kTimestamptz:
    case kTimetz:
      // A TDateTime has no zone: the server's text keeps the offset (in the session's time
      // zone) and every digit of the second. A declared date-time field reads the instant in
      // the session's time zone, a time field a timetz's time at its own offset.
      d.DataType = ftString;
      d.ZonedAs = Type == kTimestamptz ? ftDateTime : ftTime;
      break;
    case kBpchar:
    case kVarchar:
      d.DataType = ftString;
      d.Size = TypeMod > kVarHeader ? TypeMod - kVarHeader : 0;
      break;
    case kChar:
      d.DataType = ftString;
      d.Size = 1;
      break;
    case kName:
      d.DataType = ftString;
      d.Size = 63;
      break;
    default:
      d.DataType = ftString;
      break;
  }
  return d;
}

std::string PgErrorText(PGconn* Connection, const PGresult* Result,
                        const std::vector<std::string>& Secrets, bool Utf8) {
  std::string text;
  if (Result) {
    const char* primary = PQresultErrorField(Result, PG_DIAG_MESSAGE_PRIMARY);
    if (primary) {
      text = primary;
      if (const char* detail = PQresultErrorField(Result, PG_DIAG_MESSAGE_DETAIL))
        text += std::string("; ") + detail;
    } else {
      text = OneLine(PQresultErrorMessage(Result));
    }
    if (text.empty() && PQresultStatus(Result) == PGRES_EMPTY_QUERY)
      text = "The SQL statement is empty";
    if (const char* state = PQresultErrorField(Result, PG_DIAG_SQLSTATE)) {
      // Which limit ran out, and where it is set.
      if (std::strcmp(state, "55P03") == 0 && text.find("lock timeout") != std::string::npos)
        text += "; the wait for a lock is bounded by lock_timeout (options=-c lock_timeout=...)";
      // A standby refuses writes as any read-only transaction would; it says which it is.
      const char* standby = Connection ? PQparameterStatus(Connection, "in_hot_standby") : nullptr;
      if (std::strcmp(state, "25006") == 0 && standby && std::strcmp(standby, "on") == 0)
        text += std::string("; the server ") + (PQhost(Connection) ? PQhost(Connection) : "") +
                " port " + (PQport(Connection) ? PQport(Connection) : "") +
                " is a standby (in_hot_standby), which takes no writes: name the primary, or "
                "list the servers with target_session_attrs=read-write";
      text += std::string(" (SQLSTATE ") + state + ")";
    }
  }
  if (text.empty() && Connection) text = OneLine(PQerrorMessage(Connection));
  if (text.empty()) text = Result ? PQresStatus(PQresultStatus(Result)) : "out of memory";
  // An error libpq made itself (no SQLSTATE) may come from a write to a server that is gone,
  // before libpq has read the end of the connection: reading once settles whether it is lost.
  if (Connection && PQstatus(Connection) != CONNECTION_BAD &&
      (!Result || !PQresultErrorField(Result, PG_DIAG_SQLSTATE)))
    PQconsumeInput(Connection);
  if (Connection && PQstatus(Connection) == CONNECTION_BAD)
    text = "The connection to the PostgreSQL server was lost: " + text;
  // Secrets go in the form the server may echo, and again in the framework's form.
  text = ScrubSecrets(std::move(text), Secrets);
  return Utf8 ? ScrubSecrets(Utf8ToAnsi(text), Secrets) : text;
}

std::string PgSqlState(const PGresult* Result) {
  const char* state = Result ? PQresultErrorField(Result, PG_DIAG_SQLSTATE) : nullptr;
  return state ? state : "";
}

void PgError(const AnsiString& Message, const std::string& SqlState, int Position) {
  EDatabaseError e(Message, 0, AnsiString(SqlState));
  e.ErrorPosition = Position;
  throw e;
}

int PgErrorPosition(const PGresult* Result) {
  const char* text = Result ? PQresultErrorField(Result, PG_DIAG_STATEMENT_POSITION) : nullptr;
  if (!text) return 0;
  int position = 0;
  const std::size_t n = std::strlen(text);
  const auto [end, ec] = std::from_chars(text, text + n, position);
  return ec == std::errc() && end == text + n && position > 0 ? position : 0;
}

TPgResult CheckPg(PGconn* Connection, TPgResult Result, const std::vector<std::string>& Secrets,
                  bool Utf8) {
  const ExecStatusType status = Result ? PQresultStatus(Result.get()) : PGRES_FATAL_ERROR;
  switch (status) {
    case PGRES_COMMAND_OK:
    case PGRES_TUPLES_OK:
    case PGRES_SINGLE_TUPLE:
      return Result;
    case PGRES_COPY_IN:
    case PGRES_COPY_OUT:
    case PGRES_COPY_BOTH: {
      // Leave the copy state, so the connection serves the next statement.
      if (status == PGRES_COPY_OUT) {
        char* row = nullptr;
        while (PQgetCopyData(Connection, &row, 0) > 0) PQfreemem(row);
      } else {
        PQputCopyEnd(Connection, "COPY through a dataset is not supported");
      }
      DiscardPgResults(Connection);
      DatabaseError("COPY through a dataset is not supported");
    }
    default: {
      const std::string message = PgErrorText(Connection, Result.get(), Secrets, Utf8);
      const std::string state = PgSqlState(Result.get());
      PgError(AnsiString(message), state, PgErrorPosition(Result.get()));
    }
  }
}

}  // namespace Db::Engine
