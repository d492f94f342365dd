// Connecting, session set-up, transactions and table descriptions on a PostgreSQL server.
#include "PgConnection.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "../engine/SqlText.h"
#include "PgCursor.h"

namespace Db::Engine {

namespace {

// Notices kept for a message's detail.
constexpr std::size_t kKeptNotices = 8;
// Defaults for what the DatabaseName, the environment or a service file leaves unset.
constexpr int kConnectTimeoutSeconds = 10;
constexpr const char* kLockTimeout = "10s";
// How long a COMMIT waits for a synchronous standby (options=-c voskel.replication_wait=N).
constexpr int kReplicationWaitSeconds = 60;
// While a cancel is requested and a statement's answer has not come, the request is sent
// again after 20 ms, then at twice the gap each time, up to a second; a request from another
// thread is seen within 50 ms.
constexpr int kCancelFirstGapMs = 20;
constexpr int kCancelLastGapMs = 1000;
constexpr int kCancelCheckMs = 50;
constexpr const char* kKeepalives[][2] = {
    {"keepalives_idle", "30"}, {"keepalives_interval", "10"}, {"keepalives_count", "3"}};

bool StartsWithWord(const char* P, const char* Word) noexcept {
  std::size_t i = 0;
  for (; Word[i]; ++i)
    if ((P[i] & ~0x20) != Word[i]) return false;
  const char next = P[i];
  return !((next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z') ||
           (next >= '0' && next <= '9') || next == '_');
}

bool Given(const std::vector<std::string>& Keywords, const char* Keyword) {
  return std::find(Keywords.begin(), Keywords.end(), Keyword) != Keywords.end();
}

// libpq's effective value of an option (from the name, the environment or a service file).
std::string Effective(PGconn* Conn, const char* Keyword) {
  std::string value;
  if (const TPgConninfo options{PQconninfo(Conn)})
    for (const PQconninfoOption* o = options.get(); o->keyword; ++o)
      if (std::strcmp(o->keyword, Keyword) == 0 && o->val) value = o->val;
  return value;
}

}  // namespace

TPgConnection::TPgConnection(const std::string& DatabaseName)
    : FOptions(ParsePgConnectOptions(DatabaseName)) {
  Open();
}

// Every cursor holds the connection, so none is left here.
TPgConnection::~TPgConnection() = default;

void TPgConnection::Open() {
  // The framework's texts are 8-bit Windows-1251. Unless the name or PGCLIENTENCODING asks for
  // a client encoding, a session with a UTF-8 database speaks UTF-8 and this side converts what
  // is text: the SQL, text parameters, names, messages and character columns. Numbers, dates
  // and the like are ASCII, so the server converts nothing on the way out, which is most of a
  // large read. A database in another encoding converts to Windows-1251 itself (SQL_ASCII and
  // WIN1251 databases pass the bytes as they are).
  const bool encodingGiven = std::getenv("PGCLIENTENCODING") ||
                             std::find(FOptions.Keywords.begin(), FOptions.Keywords.end(),
                                       "client_encoding") != FOptions.Keywords.end();
  std::vector<std::string> texts(FOptions.Values.size());
  std::vector<const char*> keywords, values;
  for (std::size_t i = 0; i < FOptions.Keywords.size(); ++i) {
    const std::string& keyword = FOptions.Keywords[i];
    texts[i] = FOptions.Values[i];
    // Names the server compares with its catalogs, in the session's encoding.
    const bool name = keyword == "user" || keyword == "dbname" || keyword == "password" ||
                      keyword == "options" || keyword == "application_name";
    if (!encodingGiven && name && !TryAnsiToUtf8(FOptions.Values[i], texts[i]))
      DatabaseError("The " + AnsiString(keyword) + " of the PostgreSQL name (" +
                    AnsiString(FOptions.Description) +
                    ") holds a byte that is no Windows-1251 character");
    if (keyword == "password" && texts[i] != FOptions.Values[i] &&
        std::find(FOptions.Secrets.begin(), FOptions.Secrets.end(), texts[i]) ==
            FOptions.Secrets.end())
      FOptions.Secrets.push_back(texts[i]);
    keywords.push_back(keyword.c_str());
    values.push_back(texts[i].c_str());
  }
  if (!encodingGiven) {
    keywords.push_back("client_encoding");
    values.push_back("UTF8");
  }
  // A server that stops answering is found out on TCP (libpq ignores these on a Unix socket).
  for (const auto& keepalive : kKeepalives)
    if (!Given(FOptions.Keywords, keepalive[0])) {
      keywords.push_back(keepalive[0]);
      values.push_back(keepalive[1]);
    }
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  TPgConn owned = Connect(keywords, values);
  PGconn* conn = owned.get();
  // A pooler refuses the startup parameter options; its settings are then given in each
  // transaction instead (SetUpSession), so the name works both ways.
  const auto options = std::find(keywords.begin(), keywords.end() - 1, std::string("options"));
  if (PQstatus(conn) != CONNECTION_OK && options != keywords.end() - 1 &&
      std::strstr(PQerrorMessage(conn), "unsupported startup parameter: options")) {
    const std::size_t at = static_cast<std::size_t>(options - keywords.begin());
    keywords.erase(options);
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(at));
    owned = Connect(keywords, values);
    conn = owned.get();
  }
  if (PQstatus(conn) != CONNECTION_OK) {
    std::string reason = ScrubSecrets(OneLine(PQerrorMessage(conn)), FOptions.Secrets);
    if (!encodingGiven) reason = ScrubSecrets(Utf8ToAnsi(reason), FOptions.Secrets);
    DatabaseError("Cannot connect to PostgreSQL (" + AnsiString(FOptions.Description) +
                  "): " + AnsiString(reason));
  }
  bool utf8 = !encodingGiven;
  const char* serverEncoding = PQparameterStatus(conn, "server_encoding");
  if (utf8 && (!serverEncoding || std::strcmp(serverEncoding, "UTF8") != 0)) {
    utf8 = false;
    if (PQsetClientEncoding(conn, "WIN1251") != 0) {
      const std::string reason = ScrubSecrets(OneLine(PQerrorMessage(conn)), FOptions.Secrets);
      DatabaseError("Cannot speak Windows-1251 with the PostgreSQL database (" +
                    AnsiString(FOptions.Description) + "): " + AnsiString(reason));
    }
  }
  // A broken session is replaced only once a new one stands.
  FOwnedConn = std::move(owned);
  FConn = conn;
  FCancel.Reset(PQgetCancel(conn));
  FUtf8 = utf8;
  FUtf8Encoding = PQclientEncoding(conn);
  FRequired.clear();
  SetUpSession();
}

TPgConn TPgConnection::Connect(const std::vector<const char*>& Keywords,
                               const std::vector<const char*>& Values) {
  TPgConn owned{PQconnectStartParams(Keywords.data(), Values.data(), 0)};
  PGconn* conn = owned.get();
  if (!conn) DatabaseError("Out of memory connecting to PostgreSQL");
  // libpq prints what the server says unless told otherwise, even while logging in.
  PQsetNoticeReceiver(conn, ReceiveNotice, this);
  if (PQstatus(conn) == CONNECTION_BAD) return owned;
  // libpq's connect_timeout: 0 waits for ever, a value below 2 is 2, per server tried.
  const std::string given = Effective(conn, "connect_timeout");
  int seconds = kConnectTimeoutSeconds;
  if (!given.empty()) {
    seconds = std::atoi(given.c_str());
    if (seconds > 0 && seconds < 2) seconds = 2;
  }
  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
  std::string server =
      std::string(PQhost(conn) ? PQhost(conn) : "") + ":" + (PQport(conn) ? PQport(conn) : "");
  PostgresPollingStatusType status = PGRES_POLLING_WRITING;
  while (status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
    const std::string now =
        std::string(PQhost(conn) ? PQhost(conn) : "") + ":" + (PQport(conn) ? PQport(conn) : "");
    if (now != server) {  // the next server of a list: its own time
      server = now;
      deadline = Clock::now() + std::chrono::seconds(seconds);
    }
    pollfd p{PQsocket(conn), static_cast<short>(status == PGRES_POLLING_READING ? POLLIN : POLLOUT),
             0};
    int wait = -1;
    if (seconds > 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(std::min<long long>(left, INT32_MAX)) : 0;
    }
    const int ready = p.fd < 0 ? 1 : ::poll(&p, 1, wait);
    if (ready < 0 && errno == EINTR) {
      if (CancelRequested()) DatabaseError("Connecting to PostgreSQL was cancelled");
      continue;
    }
    if (ready == 0) {
      DatabaseError("Cannot connect to PostgreSQL (" + AnsiString(FOptions.Description) +
                    "): no answer within connect_timeout (" + AnsiString(std::to_string(seconds)) +
                    " s; set it with connect_timeout=SECONDS in the name)");
    }
    status = PQconnectPoll(conn);
  }
  return owned;
}

void TPgConnection::TCancelRequest::Reset(PGcancel* Cancel) noexcept {
  UnregisterCancelTarget(this);
  if (FCancel) PQfreeCancel(FCancel);
  FCancel = Cancel;
  if (FCancel) RegisterCancelTarget(this);
}

void TPgConnection::TCancelRequest::Cancel() noexcept {
  // The server answers the running statement with an error, or finishes it if it was done; a
  // request it does not take changes nothing.
  char error[256];
  PQcancel(FCancel, error, sizeof error);
}

void TPgConnection::Completed(const PGresult* Result) noexcept {
  const char* tag = PQcmdStatus(const_cast<PGresult*>(Result));
  if (std::strcmp(tag, "COMMIT") == 0) ++FCommits;
  if (std::strcmp(tag, "ROLLBACK") == 0) ++FRollbacks;
  // A transaction chained to it (COMMIT AND CHAIN) starts without the settings.
  if (std::strcmp(tag, "COMMIT") == 0 || std::strcmp(tag, "ROLLBACK") == 0) FSettingsDue = true;
}

TTransactionState TPgConnection::TransactionState() const noexcept {
  const PGTransactionStatusType status = PQtransactionStatus(FConn);
  return {status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE,
          FCommits, FRollbacks};
}

void TPgConnection::ReceiveNotice(void* Self, const PGresult* Notice) noexcept {
  auto* self = static_cast<TPgConnection*>(Self);
  try {
    const char* severity = PQresultErrorField(Notice, PG_DIAG_SEVERITY);
    const char* primary = PQresultErrorField(Notice, PG_DIAG_MESSAGE_PRIMARY);
    // In the session's encoding; converted when read, once the session's is known.
    self->FNotices.push_back(std::string(severity ? severity : "NOTICE") + ": " +
                             (primary ? primary : OneLine(PQresultErrorMessage(Notice))));
    if (self->FNotices.size() > kKeptNotices) self->FNotices.pop_front();
    ++self->FNoticeCount;
  } catch (...) {
    // Out of memory: the notice is dropped, as it would be unread.
  }
}

void TPgConnection::SetUpSession() {
  FPooled = false;
  FSettings.clear();
  FSettingNames.clear();
  FSettingsSql.clear();
  FSessionSettingsSql.clear();
  FReplicationWait = kReplicationWaitSeconds;
  FRestoreSql.clear();
  // A pooler answers in the server's stead and gives a process number of its own. Where the
  // server has no pg_settings (one that only speaks the protocol), it is taken as direct.
  TPgResult found{PQexec(FConn,
                         "SELECT pg_catalog.pg_backend_pid(), (SELECT source FROM "
                         "pg_catalog.pg_settings WHERE name = 'lock_timeout'), EXISTS (SELECT "
                         "FROM pg_catalog.pg_settings WHERE name = 'lc_monetary')")};
  const bool known = PQresultStatus(found.get()) == PGRES_TUPLES_OK && PQntuples(found.get()) == 1;
  const char* source = known ? PQgetvalue(found.get(), 0, 1) : "";
  const bool monetary = known && PQgetvalue(found.get(), 0, 2)[0] == 't';
  FPooled = known && std::atol(PQgetvalue(found.get(), 0, 0)) != PQbackendPID(FConn);
  // A lock is waited for 10 s unless the name (options=-c lock_timeout=...), PGOPTIONS, the
  // role, the database or the server's configuration says otherwise. Behind a pooler a value
  // set for the session is another client's.
  const bool lockDefault = known && (std::strcmp(source, "default") == 0 ||
                                     (FPooled && std::strcmp(source, "session") == 0));
  const char* style = PQparameterStatus(FConn, "DateStyle");
  const bool iso = style && std::strncmp(style, "ISO", 3) == 0;
  std::vector<std::pair<std::string, std::string>> settings;
  // Servers before 12 write 15 digits of a double unless asked for all of them.
  if (PQserverVersion(FConn) < 120000) settings.emplace_back("extra_float_digits", "3");
  if (!iso) settings.emplace_back("DateStyle", "ISO");
  if (monetary || !known) settings.emplace_back("lc_monetary", "C");
  if (lockDefault) settings.emplace_back("lock_timeout", kLockTimeout);
  // The options of the name (or of libpq's other sources): a server behind a pooler never saw
  // them. Their voskel.replication_wait is this side's own.
  const auto keyword = std::find(FOptions.Keywords.begin(), FOptions.Keywords.end(), "options");
  const std::string options =
      keyword != FOptions.Keywords.end()
          ? FOptions.Values[static_cast<std::size_t>(keyword - FOptions.Keywords.begin())]
          : Effective(FConn, "options");
  std::vector<std::pair<std::string, std::string>> given;
  try {
    given = PgOptionSettings(options);
  } catch (const EDatabaseError&) {
    if (FPooled) throw;  // straight to the server, options may hold more than settings
  }
  for (const auto& [name, value] : given) {
    if (name != "voskel.replication_wait") continue;
    char* end = nullptr;
    const long seconds = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end || seconds < 0 || seconds > 86400)
      DatabaseError(
          "voskel.replication_wait in the options of the PostgreSQL name takes whole "
          "seconds from 0 (no bound) to 86400");
    FReplicationWait = static_cast<int>(seconds);
  }
  if (!FPooled) {
    std::string sql;
    for (const auto& [name, value] : settings) sql += "SET " + name + " TO '" + value + "'; ";
    TPgResult r{sql.empty() ? nullptr : PQexec(FConn, sql.c_str())};
    // Servers that only speak the protocol may have no money type and no lc_monetary.
    if (r && PQresultStatus(r.get()) != PGRES_COMMAND_OK && !known) {
      sql.clear();
      for (const auto& [name, value] : settings)
        if (name != "lc_monetary") sql += "SET " + name + " TO '" + value + "'; ";
      if (!sql.empty()) Check(TPgResult{PQexec(FConn, sql.c_str())});
    }
    return;
  }
  FNameSettings = false;
  for (auto& setting : given) {
    FNameSettings = FNameSettings || setting.first != "voskel.replication_wait";
    settings.push_back(std::move(setting));
  }
  std::string sessionSql, restoreSql;
  for (const auto& [name, value] : settings) {
    const std::string n = std::to_string(FSettings.size() + 1),
                      v = std::to_string(FSettings.size() + 2);
    const char* comma = FSettingsSql.empty() ? "SELECT " : ", ";
    FSettingsSql += comma + ("pg_catalog.set_config($" + n + ", $" + v + ", true)");
    sessionSql += comma + ("pg_catalog.set_config($" + n + ", $" + v + ", false)");
    FSettingNames.push_back(ToServer(name, "A setting's name"));
    restoreSql += comma + ("pg_catalog.set_config($" + std::to_string(FSettingNames.size()) +
                           ", NULL, false)");
    FSettings.push_back(FSettingNames.back());
    FSettings.push_back(ToServer(value, "A setting's value"));
  }
  FSessionSettingsSql = sessionSql;
  FRestoreSql = restoreSql;
}

bool TPgConnection::WithSettings() const noexcept {
  return FPooled && !FSettingsSql.empty() &&
         (FSettingsDue || PQtransactionStatus(FConn) == PQTRANS_IDLE);
}

bool TPgConnection::StartWithSettings(bool Session) {
  if (!WithSettings()) return false;
  std::vector<const char*> values;
  for (const std::string& v : FSettings) values.push_back(v.c_str());
  const std::string& sql = Session ? FSessionSettingsSql : FSettingsSql;
  if (!PQenterPipelineMode(FConn) ||
      !PQsendQueryParams(FConn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                         values.data(), nullptr, nullptr, 0))
    Fail();
  FSettingsDue = false;
  return true;
}

void TPgConnection::SendInPipeline(const std::string& Sql, const TParams& Params, bool Session) {
  std::vector<const char*> names;
  for (const std::string& n : FSettingNames) names.push_back(n.c_str());
  if (!PQsendQueryParams(FConn, Sql.c_str(), Params.Count, Params.Types, Params.Values,
                         Params.Lengths, Params.Formats, 0) ||
      (Session && !PQsendQueryParams(FConn, FRestoreSql.c_str(), static_cast<int>(names.size()),
                                     nullptr, names.data(), nullptr, nullptr, 0)) ||
      !PQpipelineSync(FConn))
    Fail();
}

void TPgConnection::Send(const std::string& Sql, const TParams& Params, bool Writes) {
  const PGTransactionStatusType status = PQtransactionStatus(FConn);
  FAtStake = status == PQTRANS_INTRANS || status == PQTRANS_INERROR ? asTransaction
             : Writes                                               ? asWrite
                                                                    : asNothing;
  // A procedure or DO block may commit midway, ending settings made for the transaction: for
  // it they are the session's, put back after it in the same round trip.
  const char* start = SkipBlanksAndComments(Sql.c_str(), ";(");
  const bool session = StartsWithWord(start, "CALL") || StartsWithWord(start, "DO");
  if (!StartWithSettings(session)) {
    if (!PQsendQueryParams(FConn, Sql.c_str(), Params.Count, Params.Types, Params.Values,
                           Params.Lengths, Params.Formats, 0))
      Fail();
    return;
  }
  SendInPipeline(Sql, Params, session);
  // The settings' result, then the statement's are next.
  TPgResult settings = NextResult();
  DiscardResults();
  if (PQresultStatus(settings.get()) != PGRES_TUPLES_OK) {
    EndStatement();
    Check(std::move(settings));
  }
}

bool TPgConnection::SendPipelined(const std::vector<const std::string*>& Statements, int ParamsAt,
                                  const TParams& Params, bool OwnTransaction) {
  const PGTransactionStatusType status = PQtransactionStatus(FConn);
  FAtStake = !OwnTransaction && (status == PQTRANS_INTRANS || status == PQTRANS_INERROR)
                 ? asTransaction
                 : asNothing;
  const bool settings = StartWithSettings(false);
  if (!settings && !PQenterPipelineMode(FConn)) Fail();
  const TParams none;
  for (std::size_t i = 0; i < Statements.size(); ++i) {
    const TParams& p = static_cast<int>(i) == ParamsAt ? Params : none;
    if (!PQsendQueryParams(FConn, Statements[i]->c_str(), p.Count, p.Types, p.Values, p.Lengths,
                           p.Formats, 0))
      Fail();
  }
  if (!PQpipelineSync(FConn)) Fail();
  return settings;
}

void TPgConnection::EndStatement() noexcept {
  if (PQpipelineStatus(FConn) == PQ_PIPELINE_OFF) return;
  // What is left up to the pipeline's end; a lost session ends it too.
  for (int nulls = 0; nulls < 2 && PQstatus(FConn) == CONNECTION_OK;) {
    const TPgResult r = NextResult();
    if (!r) {
      ++nulls;
      continue;
    }
    nulls = 0;
    if (PQresultStatus(r.get()) == PGRES_PIPELINE_SYNC) break;
  }
  PQexitPipelineMode(FConn);
}

TPgResult TPgConnection::NextResult() noexcept {
  using Clock = std::chrono::steady_clock;
  // The clock is read only once a cancel is asked for: this runs for every row a read streams.
  Clock::time_point again{};
  auto gap = std::chrono::milliseconds(kCancelFirstGapMs);
  while (PQisBusy(FConn)) {
    // A cancel from another thread wakes no poll here: the flag is looked at now and then.
    int wait = kCancelCheckMs;
    if (CancelRequested()) {
      const auto now = Clock::now();
      if (now >= again) {
        FCancel.Cancel();
        again = now + gap;
        gap = std::min(gap * 2, std::chrono::milliseconds(kCancelLastGapMs));
      }
      wait = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(again - now).count() + 1);
    }
    pollfd p{PQsocket(FConn), POLLIN, 0};
    if (p.fd < 0) break;  // PQgetResult says the session is gone
    const int ready = ::poll(&p, 1, wait);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && !PQconsumeInput(FConn)) break;
  }
  return TPgResult{PQgetResult(FConn)};
}

void TPgConnection::DiscardResults() noexcept {
  while (NextResult()) {
  }
}

TPgResult TPgConnection::Run(const std::string& Sql, const TParams& Params, bool Writes) {
  const bool settings = WithSettings();
  Send(Sql, Params, Writes);
  TPgResult last;
  while (TPgResult r = NextResult()) last = std::move(r);
  EndStatement();
  // A statement that cannot run in a transaction block (VACUUM) refuses a pipeline before it
  // does anything. It can only run alone, with the pooler's session as it is: so it does when
  // the name gives no settings of its own (a search_path would pick its objects).
  if (settings && PQresultStatus(last.get()) == PGRES_FATAL_ERROR &&
      PgSqlState(last.get()) == "25001" &&
      std::strstr(PQresultErrorMessage(last.get()), "pipeline")) {
    if (FNameSettings)
      PgError(AnsiString(ShortenQuotedText(
                  PgErrorText(FConn, last.get(), FOptions.Secrets, Utf8()) +
                  "; through a connection pooler it could run only without the settings of the "
                  "name's options: run it on a connection straight to the server")),
              "25001");
    if (!PQsendQueryParams(FConn, Sql.c_str(), Params.Count, Params.Types, Params.Values,
                           Params.Lengths, Params.Formats, 0))
      Fail();
    last.reset();
    while (TPgResult r = NextResult()) last = std::move(r);
  }
  return last;
}

TPgResult TPgConnection::DescribeStatement(const std::string& Sql, const std::vector<Oid>& Types) {
  // Parse and describe in one round trip, the settings (search_path) ahead of them.
  FAtStake = FInTransaction ? asTransaction : asBefore;
  const bool settings = StartWithSettings(false);
  if (!settings && !PQenterPipelineMode(FConn)) Fail();
  if (!PQsendPrepare(FConn, "", Sql.c_str(), static_cast<int>(Types.size()), Types.data()) ||
      !PQsendDescribePrepared(FConn, "") || !PQpipelineSync(FConn))
    Fail();
  TPgResult failed;
  auto take = [&] {
    TPgResult r = NextResult();
    DiscardResults();
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (!failed && status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) failed = std::move(r);
    return r;
  };
  if (settings) take();
  take();
  TPgResult description = take();
  EndStatement();
  return failed ? std::move(failed) : std::move(description);
}

void TPgConnection::Claim(const TPgCursor* Cursor) {
  if (FStreaming && FStreaming != Cursor) FStreaming->Drain();
  FCommandNotices = FNoticeCount;
  if (PQstatus(FConn) == CONNECTION_OK) {
    FSessionInTransaction = PQtransactionStatus(FConn) != PQTRANS_IDLE;
    return;
  }
  // A transaction a statement began (a script's BEGIN) is lost as well: the statements after it
  // must not run on a new session as if it were still open. Said once; then a new session.
  const bool scriptTransaction = std::exchange(FSessionInTransaction, false);
  if (FInTransaction || scriptTransaction)
    DatabaseError(
        "The connection to the PostgreSQL server was lost during a transaction; none of its "
        "changes were committed");
  Open();
}

void TPgConnection::Fail() const {
  DatabaseError(
      AnsiString(WithOutcome(WithNotice(PgErrorText(FConn, nullptr, FOptions.Secrets, Utf8())))));
}

TPgResult TPgConnection::Check(TPgResult Result) const {
  try {
    return CheckPg(FConn, std::move(Result), FOptions.Secrets, Utf8());
  } catch (EDatabaseError& e) {
    e.SetMessage(AnsiString(ShortenQuotedText(WithOutcome(WithNotice(e.Message.str())))));
    throw;
  }
}

std::string TPgConnection::WithOutcome(std::string Message) const {
  // What a lost session means for the statement that was running: a write outside a
  // transaction may have been committed before the server went; inside one, nothing was.
  static const std::string lost = "The connection to the PostgreSQL server was lost: ";
  if (PQstatus(FConn) != CONNECTION_BAD || FAtStake == asNothing ||
      Message.compare(0, lost.size(), lost) != 0)
    return Message;
  const char* meaning =
      FAtStake == asWrite
          ? "The connection to the PostgreSQL server was lost while a statement ran outside a "
            "transaction, so whether it was stored is unknown: "
      : FAtStake == asBefore
          ? "The connection to the PostgreSQL server was lost before the statement ran, so it "
            "changed nothing: "
          : "The connection to the PostgreSQL server was lost during a transaction, so none of "
            "its changes were committed: ";
  return meaning + Message.substr(lost.size());
}

std::vector<std::string> TPgConnection::Notices() const {
  std::vector<std::string> out;
  for (const std::string& n : FNotices)
    out.push_back(ScrubSecrets(Utf8() ? Utf8ToAnsi(n) : n, FOptions.Secrets));
  return out;
}

std::string TPgConnection::WithNotice(std::string Message) const {
  // What the server said as it went ("terminating connection due to immediate shutdown
  // command") tells why a session was lost.
  if (PQstatus(FConn) != CONNECTION_BAD || FNoticeCount == FCommandNotices || FNotices.empty())
    return Message;
  const std::string& last = FNotices.back();
  return Message +
         " (the server said: " + ScrubSecrets(Utf8() ? Utf8ToAnsi(last) : last, FOptions.Secrets) +
         ")";
}

TPgResult TPgConnection::Query(const char* Sql, const std::vector<std::string>& Params) {
  std::vector<std::string> texts;
  for (const std::string& p : Params) texts.push_back(ToServer(p, "A parameter"));
  std::vector<const char*> values;
  for (const std::string& t : texts) values.push_back(t.c_str());
  TParams params;
  params.Count = static_cast<int>(values.size());
  params.Values = values.data();
  return Check(Run(ToServer(Sql, "The statement"), params));
}

std::string TPgConnection::ToServer(std::string_view Text, const char* What) const {
  std::string out;
  if (!Utf8()) return std::string(Text);
  if (!TryAnsiToUtf8(Text, out))
    DatabaseError(AnsiString(What) + " holds a byte that is no Windows-1251 character");
  return out;
}

std::string TPgConnection::FromServer(std::string_view Text, const char* What) const {
  std::string out;
  if (!Utf8()) return std::string(Text);
  if (!TryUtf8ToAnsi(Text, out))
    DatabaseError(AnsiString(What) + " holds a character that Windows-1251 does not have");
  return out;
}

std::unique_ptr<TCursor> TPgConnection::Prepare(const std::string& Sql) {
  // libpq takes the text as a C string and would send what comes before a NUL.
  if (Sql.find('\0') != std::string::npos) DatabaseError("The SQL statement holds a NUL character");
  CheckNotCancelled();
  Claim(nullptr);
  return std::make_unique<TPgCursor>(shared_from_this(), Sql);
}

std::string TPgConnection::Placeholder(int Number) const {
  return "$" + std::to_string(Number);
}

std::string TPgConnection::TypedPlaceholder(int Number, TBindValue::TKind Kind) const {
  // A cast is how the server learns a parameter's type from the statement itself; in
  // parentheses, so that what follows ("[1]") cannot join the type's name.
  const char* type = nullptr;
  switch (Kind) {
    case TBindValue::bkInteger:
      type = "int8";
      break;
    case TBindValue::bkBcd:
    case TBindValue::bkCurrency:
      type = "numeric";
      break;
    case TBindValue::bkText:
      type = "text";
      break;
    case TBindValue::bkDate:
      type = "date";
      break;
    case TBindValue::bkBoolean:
      type = "boolean";
      break;
    default:
      return Placeholder(Number);
  }
  return "(" + Placeholder(Number) + "::" + type + ")";
}

std::string TPgConnection::ExactlyEquals(const std::string& Column, const std::string& Placeholder,
                                         TCompareForm Form) const {
  switch (Form) {
    case cfEquals:
      return Column + " = " + Placeholder;
    case cfCollated:
      return Column + " = " + Placeholder + " COLLATE pg_catalog.\"C\"";
    case cfText:
      break;
  }
  // The text the server wrote the value in, made again by the type's output function (concat
  // calls it, where a cast to text may not: inet's shows its mask).
  return "pg_catalog.concat(" + Column + ") COLLATE pg_catalog.\"C\" = " + Placeholder;
}

std::string TPgConnection::QuoteIdentifier(const std::string& Name) const {
  if (Name.find('\0') != std::string::npos)
    DatabaseError("The name '" + AnsiString(Name.c_str()) + "...' holds a NUL character");
  // Quoted in the session's encoding and handed back in the framework's, like all SQL here.
  const std::string name = ToServer(Name, ("The name '" + Name + "'").c_str());
  const TPgMemory<char> quoted{PQescapeIdentifier(FConn, name.data(), name.size())};
  if (!quoted)
    DatabaseError("Cannot quote the name '" + AnsiString(Name) + "': " +
                  AnsiString(Utf8() ? Utf8ToAnsi(OneLine(PQerrorMessage(FConn)))
                                    : OneLine(PQerrorMessage(FConn))));
  return FromServer(quoted.get(), "A quoted name");
}

TTableInfo TPgConnection::DescribeTable(const std::string& Table) {
  Claim(nullptr);
  // The name exactly as written, along the search path; failing that, the name as the server
  // folds an unquoted one (CREATE TABLE ACCOUNTS makes "accounts"); failing both, a name with a
  // dot as schema and table, each part in turn as written and folded.
  auto fold = [](std::string name) {
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
  };
  std::vector<std::string> candidates{QuoteIdentifier(Table), QuoteIdentifier(fold(Table))};
  const std::size_t dot = Table.find('.');
  if (dot != std::string::npos) {
    const std::string schema = Table.substr(0, dot), name = Table.substr(dot + 1);
    candidates.push_back(QuoteIdentifier(schema) + "." + QuoteIdentifier(name));
    candidates.push_back(QuoteIdentifier(fold(schema)) + "." + QuoteIdentifier(fold(name)));
  } else {
    candidates.push_back(candidates[1]);
    candidates.push_back(candidates[1]);
  }
  // pg_relation_is_updatable: the events (insert 8, update 4, delete 16) the server carries
  // out on the relation, itself or through its rules and INSTEAD OF triggers.
  TPgResult r = Query(
      "SELECT c.oid::pg_catalog.int8, c.relkind, c.relname, "
      "pg_catalog.to_regclass($1) IS NULL AND pg_catalog.to_regclass($2) IS NULL, n.nspname, "
      "pg_catalog.pg_relation_is_updatable(c.oid, true), EXISTS (SELECT FROM "
      "pg_catalog.pg_rewrite w WHERE w.ev_class = c.oid AND w.is_instead) "
      "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
      "WHERE c.oid = coalesce(pg_catalog.to_regclass($1), pg_catalog.to_regclass($2), "
      "pg_catalog.to_regclass($3), pg_catalog.to_regclass($4))",
      candidates);
  const PGresult* d = r.get();
  if (PQntuples(d) == 0) DatabaseError("no such table: " + AnsiString(Table));
  const std::string oid = PQgetvalue(d, 0, 0);
  const char kind = PQgetvalue(d, 0, 1)[0];
  const bool qualified = PQgetvalue(d, 0, 3)[0] == 't';
  std::string found, schema;
  const bool updatable = std::strtol(PQgetvalue(d, 0, 5), nullptr, 10) != 0;
  const bool insteadRules = PQgetvalue(d, 0, 6)[0] == 't';
  found = FromServer(PQgetvalue(d, 0, 2), "A table name");
  // The statements name the schema the table is in now: one of the same name made later in a
  // schema searched first (a temporary one) would take the name over.
  const char* nspname = PQgetvalue(d, 0, 4);
  if (qualified)
    schema = FromServer(nspname, "A schema name");
  else if (!Utf8())
    schema = nspname;
  else if (!TryUtf8ToAnsi(nspname, schema))
    schema.clear();
  r = Query(
      "SELECT a.attname, a.atttypid IN ('pg_catalog.int2'::pg_catalog.regtype, "
      "'pg_catalog.int4'::pg_catalog.regtype, 'pg_catalog.int8'::pg_catalog.regtype) "
      "FROM pg_catalog.pg_index i "
      "CROSS JOIN LATERAL pg_catalog.unnest(i.indkey::pg_catalog.int2[]) WITH ORDINALITY "
      "AS k(attnum, n) "
      "JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum "
      "WHERE i.indrelid = $1::pg_catalog.oid AND i.indisprimary ORDER BY k.n",
      {oid});
  TTableInfo info;
  if (found != Table) info.Name = found;
  info.Schema = schema;
  for (int row = 0; row < PQntuples(r.get()); ++row)
    info.KeyColumns.push_back(FromServer(PQgetvalue(r.get(), row, 0), "A key column's name"));
  // A table's key of one integer column, which its index reads in ranges.
  if (info.KeyColumns.size() == 1 && PQgetvalue(r.get(), 0, 1)[0] == 't' &&
      (kind == 'r' || kind == 'p'))
    info.RefetchKey = QuoteIdentifier(info.KeyColumns[0]);
  // With '?' in place of what the code page lacks, one column's name could be another's.
  r = Query(
      "SELECT a.attname FROM pg_catalog.pg_attribute a WHERE a.attrelid = $1::pg_catalog.oid "
      "AND a.attnum > 0 AND NOT a.attisdropped",
      {oid});
  std::string name;
  for (int row = 0; row < PQntuples(r.get()); ++row) {
    if (!Utf8() || TryUtf8ToAnsi(PQgetvalue(r.get(), row, 0), name)) continue;
    DatabaseError("Table " + AnsiString(Table) + " has a column named '" + AnsiString(name) +
                  "' with characters Windows-1251 lacks ('?' here); it can be read with a query "
                  "but not edited as a table");
  }
  if (!updatable) info.ReadOnlyReason = Table + " is a relation the server does not write";
  // A view's rule is its definition; a table's INSTEAD rules replace the statement, and the
  // server refuses RETURNING with them.
  info.ReturnsNoRow = insteadRules && (kind == 'r' || kind == 'p');
  // Tables and partitioned tables have a row address; views (found again by their values)
  // and the rest do not.
  if (info.KeyColumns.empty() && (kind == 'r' || kind == 'p')) {
    // A ctid is reused once VACUUM frees it; the inserting transaction tells rows apart.
    info.RowIdentity = "ctid";
    info.RowVersion = "xmin";
  }
  return info;
}

void TPgConnection::StartTransaction() {
  Claim(nullptr);
  if (PQtransactionStatus(FConn) != PQTRANS_IDLE)
    DatabaseError("A transaction is already open on this PostgreSQL connection");
  Check(Run("BEGIN", TParams()));
  FInTransaction = true;
}

void TPgConnection::Commit() {
  // A server gone before the COMMIT is sent committed nothing: reading first tells so, by the
  // end of the connection or by the FATAL message a dying server sends ahead of it.
  if (PQstatus(FConn) == CONNECTION_OK && !FStreaming && FInTransaction) {
    const std::uint64_t before = FNoticeCount;
    for (int i = 0; i < 2 && PQconsumeInput(FConn); ++i) {
    }
    if (PQstatus(FConn) == CONNECTION_OK && FNoticeCount != before && !FNotices.empty() &&
        FNotices.back().rfind("FATAL", 0) == 0)
      DatabaseError(AnsiString(
          "The connection to the PostgreSQL server was lost during a transaction; none of its "
          "changes were committed (the server said: " +
          ScrubSecrets(Utf8() ? Utf8ToAnsi(FNotices.back()) : FNotices.back(), FOptions.Secrets) +
          ")"));
  }
  Claim(nullptr);
  bool unreplicated = false;
  TPgResult r = CommitWaitingBounded(unreplicated);
  FInTransaction = false;
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && PQstatus(FConn) == CONNECTION_BAD) {
    std::string reason = PgErrorText(FConn, r.get(), FOptions.Secrets, Utf8());
    const std::string state = PgSqlState(r.get());
    const std::string lost = "The connection to the PostgreSQL server was lost: ";
    if (reason.compare(0, lost.size(), lost) == 0) reason.erase(0, lost.size());
    PgError(
        "The connection to the PostgreSQL server was lost while committing, so whether the "
        "transaction was committed is unknown: " +
            AnsiString(reason),
        state);
  }
  r = Check(std::move(r));
  Completed(r.get());
  // COMMIT of a transaction that failed on the server succeeds as a ROLLBACK.
  const bool committed = std::strcmp(PQcmdStatus(r.get()), "COMMIT") == 0;
  if (!committed) DatabaseError("The transaction failed on the server and was rolled back");
  if (unreplicated)
    PgError("The transaction was committed on the PostgreSQL server " +
                AnsiString(std::string(PQhost(FConn) ? PQhost(FConn) : "") + " port " +
                           (PQport(FConn) ? PQport(FConn) : "")) +
                " but its synchronous standby did not confirm it within voskel.replication_wait (" +
                AnsiString(std::to_string(FReplicationWait)) +
                " s): it is stored on that server only, not yet replicated, and a failover now "
                "may lose it",
            "");
}

TPgResult TPgConnection::CommitWaitingBounded(bool& Unreplicated) {
  // The server counts a COMMIT done once it is written locally, then waits for a synchronous
  // standby for as long as it takes, past any statement_timeout; a cancel ends that wait and
  // the COMMIT succeeds with a warning.
  Unreplicated = false;
  const std::uint64_t before = FNoticeCount;
  if (!PQsendQuery(FConn, "COMMIT")) return TPgResult{PQgetResult(FConn)};
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(FReplicationWait);
  bool cancelled = false;
  while (PQisBusy(FConn) && PQstatus(FConn) == CONNECTION_OK) {
    int wait = -1;
    if (!cancelled && FReplicationWait > 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(std::min<long long>(left, INT32_MAX)) : 0;
    }
    pollfd p{PQsocket(FConn), POLLIN, 0};
    const int ready = p.fd < 0 ? 1 : ::poll(&p, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      if (PGcancel* cancel = PQgetCancel(FConn)) {
        char error[256];
        PQcancel(cancel, error, sizeof error);
        PQfreeCancel(cancel);
      }
      cancelled = true;
      continue;
    }
    if (!PQconsumeInput(FConn)) break;
  }
  TPgResult r{PQgetResult(FConn)};
  DiscardPgResults(FConn);
  // The warning comes with the COMMIT's answer: "canceling wait for synchronous replication".
  if (cancelled && FNoticeCount != before)
    for (const std::string& notice : FNotices)
      if (notice.find("synchronous replication") != std::string::npos) Unreplicated = true;
  return r;
}

void TPgConnection::Rollback() noexcept {
  FInTransaction = false;
  FSessionInTransaction = false;
  if (PQstatus(FConn) != CONNECTION_OK) return;
  if (FStreaming) FStreaming->Drain();
  if (PQtransactionStatus(FConn) == PQTRANS_IDLE) return;
  const TPgResult r{PQexec(FConn, "ROLLBACK")};
  if (PQresultStatus(r.get()) == PGRES_COMMAND_OK) Completed(r.get());
}

bool TPgConnection::IsRequired(Oid Table, int Column) {
  const auto found = FRequired.find(Table);
  if (found == FRequired.end() || Column < 1) return false;
  const std::vector<bool>& columns = found->second;
  return static_cast<std::size_t>(Column) < columns.size() &&
         columns[static_cast<std::size_t>(Column)];
}

void TPgConnection::LoadRequired(const std::vector<Oid>& Tables) {
  std::string list;
  for (Oid t : Tables) {
    if (t == InvalidOid || FRequired.count(t)) continue;
    list += (list.empty() ? "{" : ",") + std::to_string(t);
  }
  if (list.empty()) return;
  // A NOT NULL column the server fills itself (a default, serial, identity or generated
  // column) may be left null in a new row.
  const std::string sql =
      std::string(
          "SELECT attrelid::pg_catalog.int8, attnum FROM pg_catalog.pg_attribute "
          "WHERE attrelid = ANY($1::pg_catalog.oid[]) AND attnum > 0 AND attnotnull "
          "AND NOT atthasdef") +
      (PQserverVersion(FConn) >= 100000 ? " AND attidentity = ''" : "");
  const TPgResult owned = Query(sql.c_str(), {list + "}"});
  const PGresult* r = owned.get();
  for (int row = 0; row < PQntuples(r); ++row) {
    const Oid table = static_cast<Oid>(std::strtoull(PQgetvalue(r, row, 0), nullptr, 10));
    const long column = std::strtol(PQgetvalue(r, row, 1), nullptr, 10);
    if (column < 1 || column > 1600) continue;  // a table has at most 1600 columns
    std::vector<bool>& columns = FRequired[table];
    if (columns.size() <= static_cast<std::size_t>(column))
      columns.resize(static_cast<std::size_t>(column) + 1);
    columns[static_cast<std::size_t>(column)] = true;
  }
  for (Oid t : Tables) FRequired[t];  // known now, also with no NOT NULL column
}

}  // namespace Db::Engine
