// Opening an SQLite file, preparing single statements, transactions and table keys.
#include "SqliteConnection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <sys/statvfs.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <type_traits>

#include "../engine/SqlText.h"
#include "SqliteAggregates.h"
#include "SqliteCursor.h"
#include "SqliteMoneyFunctions.h"
#include "SqliteText.h"

namespace Db::Engine {

namespace {

// How an existing file can be opened without changing it, decided before SQLite touches it.
struct TOpenPlan {
  bool Create = false;     // no such file: it is made now, in WAL mode
  bool ReadOnly = false;   // a write would fail, or would need what may not be made
  bool Immutable = false;  // on a read-only file system, read without locks or an index
  std::string Reason;      // why ReadOnly
};

bool Exists(const std::string& Path) {
  struct stat st;
  return stat(Path.c_str(), &st) == 0;
}

// Bytes 18 and 19 of the header say 2 for a database in WAL mode.
bool InWalMode(const std::string& Path) {
  unsigned char header[20];
#if defined(_WIN32)
  const int fd = open(Path.c_str(), O_RDONLY | O_BINARY);
  if (fd < 0) return false;
  const auto n = read(fd, header, sizeof header);
#else
  const int fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const ssize_t n = pread(fd, header, sizeof header, 0);
#endif
  close(fd);
  return n == static_cast<std::remove_const_t<decltype(n)>>(sizeof header) &&
         std::memcmp(header, "SQLite format 3", 16) == 0 && (header[18] == 2 || header[19] == 2);
}

TOpenPlan PlanOpen(const std::string& Path) {
  TOpenPlan plan;
  // No file to examine: an in-memory or temporary database, or a URI SQLite reads itself.
  if (Path.empty() || Path == ":memory:" || Path.compare(0, 5, "file:") == 0) return plan;
  struct stat st;
  if (stat(Path.c_str(), &st) != 0) {
    plan.Create = errno == ENOENT;
    return plan;
  }
  // SQLite would wait forever on a FIFO nobody writes to, or read a device as a database.
  if (!S_ISREG(st.st_mode))
    DatabaseError("Cannot open database '" + AnsiString(Path) + "': it is not a regular file");
  std::string folder = std::filesystem::path(Path).parent_path().string();
  if (folder.empty()) folder = ".";
#if defined(_WIN32)
  const bool readOnlyFs = false;  // a read-only medium shows as files that cannot be written
#else
  struct statvfs fs;
  const bool readOnlyFs = statvfs(Path.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0;
#endif
  if (readOnlyFs)
    plan.Reason = "its file system is read-only";
  else if (access(Path.c_str(), W_OK) != 0)
    plan.Reason = "the file is not writable";
  else if (access(folder.c_str(), W_OK) != 0)
    plan.Reason = "its folder is not writable";
  plan.ReadOnly = !plan.Reason.empty();
  // A reader of a WAL database needs the -shm index beside it, made on first use.
  if (plan.ReadOnly && InWalMode(Path) && !Exists(Path + "-shm") &&
      (readOnlyFs || access(folder.c_str(), W_OK) != 0)) {
    struct stat wal;
    if (stat((Path + "-wal").c_str(), &wal) == 0 && wal.st_size > 0)
      DatabaseError("Cannot open database '" + AnsiString(Path) +
                    "': its write-ahead log holds changes that can only be read with the " +
                    "log's index (-shm), which cannot be made because " + AnsiString(plan.Reason));
    if (!readOnlyFs)
      DatabaseError("Cannot open database '" + AnsiString(Path) +
                    "': a database in WAL mode is read with an index (-shm) beside it, which " +
                    "cannot be made because its folder is not writable");
    // Nothing on a read-only file system can change the file, so it is read as it stands.
    plan.Immutable = true;
  }
  return plan;
}

// "file:" URI of Path, with the characters a URI gives a meaning escaped.
std::string FileUri(const std::string& Path) {
  std::string uri = "file:";
  for (const unsigned char c : Path) {
    if (c == '%' || c == '?' || c == '#' || c <= ' ' || c >= 0x7f) {
      static const char hex[] = "0123456789ABCDEF";
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri;
}

}  // namespace

TSqliteConnection::TSqliteConnection(const std::string& Path) : FPath(Path) {
  CheckSqliteEncoding(Path);
  const TOpenPlan plan = PlanOpen(Path);
  int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
  std::string name = Path;
  if (plan.Immutable) {
    name = FileUri(Path) + "?immutable=1";
    flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
  } else if (plan.ReadOnly) {
    flags |= SQLITE_OPEN_READONLY;
  } else {
    flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  }
  const int rc = sqlite3_open_v2(name.c_str(), &FDb, flags, nullptr);
  FOwnedDb.reset(FDb);
  if (rc != SQLITE_OK) {
    const AnsiString message = FromSqliteText(true, FDb ? sqlite3_errmsg(FDb) : sqlite3_errstr(rc));
    SqliteError(rc, "Cannot open database '" + AnsiString(Path) + "': " + message);
  }
  FUtf8 = SqliteSpeaksUtf8(FDb);
  sqlite3_extended_result_codes(FDb, 1);
  FBusyRandom.seed(static_cast<std::minstd_rand::result_type>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^ getpid()));
  CheckSqlite(FDb, sqlite3_busy_handler(FDb, &TSqliteConnection::OnBusy, this));
  // Every dataset and the tool add money exactly; a plain sqlite3 user of the file is not
  // affected, since nothing is stored.
  CheckSqlite(FDb, RegisterSqliteAggregates(FDb));
  CheckSqlite(FDb, RegisterSqliteMoneyFunctions(FDb));
  sqlite3_commit_hook(FDb, &TSqliteConnection::OnCommit, this);
  sqlite3_rollback_hook(FDb, &TSqliteConnection::OnRollback, this);
  sqlite3_progress_handler(FDb, 1000, &TSqliteConnection::OnProgress, this);
  FInterrupt.Db = FDb;
  RegisterCancelTarget(&FInterrupt);
  FReadOnlyReason = plan.Reason;
  // SQLite itself opens a file it may not write read-only.
  if (FReadOnlyReason.empty() && sqlite3_db_readonly(FDb, "main") == 1)
    FReadOnlyReason = "the file is not writable";
  // A file made here is in WAL mode; any other keeps the journal mode it has, since switching
  // it would change the file on a read.
  if (plan.Create) SetWalMode(Path);
  // FULL synchronisation in either mode: a commit is on disk when COMMIT returns.
  Exec("PRAGMA synchronous=FULL");
}

// Every statement holds the connection, so none but its own is left unfinalized here; the
// members' order finalizes it before the connection closes.
TSqliteConnection::~TSqliteConnection() = default;

void TSqliteConnection::SetWalMode(const std::string& Path) {
  // The pragma answers with the mode in force; it keeps the old one when it cannot switch.
  TSqliteStmt stmt;
  CheckSqlite(FDb, PrepareSqlite(FDb, "PRAGMA journal_mode=WAL", -1, stmt));
  std::string mode;
  const int rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(stmt.get(), 0);
    mode = text ? reinterpret_cast<const char*>(text) : "";
  }
  stmt.reset();  // finalized before the error is read, which it leaves in place
  CheckSqlite(FDb, rc);
  if (mode != "wal" && mode != "memory")
    DatabaseError("Cannot use write-ahead logging for '" + AnsiString(Path) + "' (journal mode " +
                  AnsiString(mode) + ")");
}

AnsiString TSqliteConnection::ErrorMessage(int Result) const {
  if (Result == SQLITE_READONLY_ROLLBACK)
    return "Cannot read database '" + AnsiString(FPath) +
           "': an interrupted write left a journal that must be rolled back first, which needs " +
           "write access to the file and its folder";
  // A read still open on this connection keeps its older snapshot, which a write cannot start
  // from once another connection has committed; waiting would not help.
  if (Result == SQLITE_BUSY_SNAPSHOT)
    return "Cannot write to database '" + AnsiString(FPath) +
           "' now: a dataset on it is still reading it as it was before another connection's " +
           "last change; read that dataset to its end or close it, then write again";
  if ((Result & 0xff) == SQLITE_READONLY && !FReadOnlyReason.empty())
    return "Cannot write to database '" + AnsiString(FPath) + "': it is open read-only because " +
           AnsiString(FReadOnlyReason);
  return FromSqliteText(FUtf8, sqlite3_errmsg(FDb));
}

void TSqliteConnection::Check(int Result) const {
  if (Result == SQLITE_OK || Result == SQLITE_ROW || Result == SQLITE_DONE) return;
  SqliteError(Result, ErrorMessage(Result));
}

double TSqliteConnection::StoredReal(std::string_view Text) {
  // The conversion of a CAST is the one the column affinity uses.
  if (!FRealStmt) CheckSqlite(FDb, PrepareSqlite(FDb, "SELECT CAST(?1 AS REAL)", -1, FRealStmt));
  sqlite3_stmt* stmt = FRealStmt.get();
  CheckSqlite(FDb, sqlite3_bind_text(stmt, 1, Text.data(), static_cast<int>(Text.size()),
                                     SQLITE_TRANSIENT));
  const int rc = sqlite3_step(stmt);
  const double value = rc == SQLITE_ROW ? sqlite3_column_double(stmt, 0) : 0;
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  CheckSqlite(FDb, rc);
  return value;
}

int TSqliteConnection::OnBusy(void* Self, int Count) noexcept {
  // Tries again within a millisecond, at a random moment so that waiters do not move in step,
  // for up to ten seconds of one wait.
  constexpr auto kTimeout = std::chrono::seconds(10);
  auto& c = *static_cast<TSqliteConnection*>(Self);
  const auto now = std::chrono::steady_clock::now();
  if (Count == 0) c.FBusySince = now;
  // A cancel stops the wait as it stops a running statement.
  if (now - c.FBusySince >= kTimeout || CancelRequested()) return 0;
  const int cap = Count < 4 ? 50 << Count : 1000;  // microseconds
  std::uniform_int_distribution<int> pause(cap / 2, cap);
  usleep(static_cast<useconds_t>(pause(c.FBusyRandom)));
  return 1;
}

int TSqliteConnection::OnCommit(void* Self) noexcept {
  ++static_cast<TSqliteConnection*>(Self)->FCommits;
  return 0;
}

int TSqliteConnection::OnProgress(void* Self) noexcept {
  return CancelRequested() && !static_cast<TSqliteConnection*>(Self)->FEndingTransaction;
}

void TSqliteConnection::OnRollback(void* Self) noexcept {
  ++static_cast<TSqliteConnection*>(Self)->FRollbacks;
}

TTransactionState TSqliteConnection::TransactionState() const noexcept {
  return {!sqlite3_get_autocommit(FDb), FCommits, FRollbacks};
}

void TSqliteConnection::Exec(const char* Sql) {
  Check(sqlite3_exec(FDb, Sql, nullptr, nullptr, nullptr));
}

int TSqliteConnection::CharacterPosition(const std::string& Sql, int ByteOffset) const {
  if (ByteOffset < 0 || static_cast<std::size_t>(ByteOffset) > Sql.size()) return 0;
  // The framework's text has a byte a character, UTF-8 one to four: its lead bytes count.
  if (!FUtf8) return ByteOffset + 1;
  int characters = 0;
  for (int i = 0; i < ByteOffset; ++i)
    if ((static_cast<unsigned char>(Sql[static_cast<std::size_t>(i)]) & 0xC0) != 0x80) ++characters;
  return characters + 1;
}

std::unique_ptr<TCursor> TSqliteConnection::Prepare(const std::string& Sql) {
  // SQLite stops reading at a NUL, so the rest of the text would be dropped without a word.
  if (Sql.find('\0') != std::string::npos) DatabaseError("The SQL statement holds a NUL character");
  CheckNotCancelled();
  TSqliteStmt stmt;
  const char* tail = nullptr;
  const std::string sql = ToSqliteText(FUtf8, Sql, "The statement");
  const int rc = PrepareSqlite(FDb, sql.c_str(), static_cast<int>(sql.size()) + 1, stmt, &tail);
  if (rc != SQLITE_OK) {
    EDatabaseError e(AnsiString(ShortenQuotedText(ErrorMessage(rc).str())), rc, AnsiString());
    e.ErrorPosition = CharacterPosition(sql, sqlite3_error_offset(FDb));
    throw e;
  }
  if (!stmt) DatabaseError("The SQL statement is empty");
  auto cursor = std::make_unique<TSqliteCursor>(shared_from_this(), std::move(stmt));
  if (tail && *SkipBlanksAndComments(tail, ";"))
    DatabaseError("Only one SQL statement can be run at a time");
  return cursor;
}

std::string TSqliteConnection::Placeholder(int Number) const {
  return "?" + std::to_string(Number);
}

std::string TSqliteConnection::ExactlyEquals(const std::string& Column,
                                             const std::string& Placeholder,
                                             TCompareForm Form) const {
  // A value keeps the storage class it was read in, so '=' compares it exactly once a text
  // column's own collation (NOCASE, RTRIM) gives way to the bytes.
  return Column + " = " + Placeholder + (Form == cfEquals ? "" : " COLLATE BINARY");
}

TTableInfo TSqliteConnection::DescribeTable(const std::string& Table) {
  // Rows of cid, name, type, notnull, dflt_value, pk.
  if (Table.find('\0') != std::string::npos) DatabaseError("no such table: " + AnsiString(Table));
  const std::string sql = PragmaSql("table_info", Table);
  TSqliteStmt stmt;
  CheckSqlite(FDb, PrepareSqlite(FDb, sql.c_str(), -1, stmt));
  sqlite3_stmt* const raw = stmt.get();
  TSqliteCursor cursor(shared_from_this(), std::move(stmt));
  std::vector<std::pair<int, std::string>> key;
  std::vector<std::string> columns;
  for (bool row = cursor.Execute(); row; row = cursor.Next()) {
    const char* column = reinterpret_cast<const char*>(sqlite3_column_text(raw, 1));
    const int pk = sqlite3_column_int(raw, 5);
    columns.push_back(SqliteColumnName(FUtf8, column, Table));
    if (pk > 0) key.emplace_back(pk, columns.back());
  }
  if (columns.empty()) DatabaseError("no such table: " + AnsiString(Table));
  std::sort(key.begin(), key.end());
  TTableInfo info;
  for (auto& k : key) info.KeyColumns.push_back(k.second);
  // The statements name the schema the table or view is in now: one of the same name made later
  // in a schema found first (a temporary one) would take the name over.
  std::string schema;
  const bool rowidTable = IsRowidTable(Table, schema);
  if (std::string name = schema;
      !FUtf8 || Sysutils::IsAsciiText(schema) || Sysutils::TryUtf8ToAnsi(schema, name))
    info.Schema = name;
  if (IsView(Table)) {
    // A view has no rowid; it is written only through INSTEAD OF triggers (the only triggers a
    // view can have), which SQLite counts by the rows they change.
    if (!HasTriggers(Table)) info.ReadOnlyReason = Table + " is a view without INSTEAD OF triggers";
    info.WrittenByTriggers = true;
    return info;
  }
  // The rowid under a name no column hides.
  std::string rowid;
  for (const char* alias : {"rowid", "_rowid_", "oid"}) {
    bool taken = false;
    for (const std::string& c : columns) taken = taken || sqlite3_stricmp(c.c_str(), alias) == 0;
    if (!taken) {
      rowid = alias;
      break;
    }
  }
  if (info.KeyColumns.empty()) {
    if (rowid.empty())
      DatabaseError("Table " + AnsiString(Table) + " has no primary key and hides its rowid");
    info.RowIdentity = rowid;
  }
  // A virtual table's rowid may be anything its module makes of it, and a WITHOUT ROWID table
  // has none.
  if (!rowidTable || info.Schema.empty()) return info;
  info.RefetchKey = rowid;
  // Only a rowid that is a column keeps its values through a VACUUM, which raises the schema's
  // version; a key that is not the rowid has an index of its own.
  if (key.size() != 1 ||
      Count("SELECT count(*) FROM pragma_index_list(?1) WHERE origin = 'pk'", Table) != 0)
    info.RefetchGuard = "PRAGMA " + QuoteIdentifier(info.Schema) + ".schema_version";
  return info;
}

bool TSqliteConnection::IsView(const std::string& Table) {
  // SQLite finds the name as a statement does (temp, main, then the attached schemas), and says
  // it has no such table when what it finds is a view.
  const std::string name = ToSqliteText(FUtf8, Table, "The table name");
  const int rc = sqlite3_table_column_metadata(FDb, nullptr, name.c_str(), nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr);
  if (rc == SQLITE_ERROR) return true;
  CheckSqlite(FDb, rc);
  return false;
}

bool TSqliteConnection::IsRowidTable(const std::string& Table, std::string& Schema) {
  // Rows of schema, name, type, ncol, wr (WITHOUT ROWID), strict, one for each schema holding
  // the name: the one it resolves to is temp's, else main's, else the first attached one's.
  TSqliteStmt stmt;
  CheckSqlite(FDb, PrepareSqlite(FDb, PragmaSql("table_list", Table).c_str(), -1, stmt));
  sqlite3_stmt* const raw = stmt.get();
  TSqliteCursor cursor(shared_from_this(), std::move(stmt));
  int found = 3;
  bool rowid = false;
  for (bool row = cursor.Execute(); row; row = cursor.Next()) {
    const auto schema = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
    const int rank = std::strcmp(schema, "temp") == 0   ? 0
                     : std::strcmp(schema, "main") == 0 ? 1
                                                        : 2;
    if (rank >= found) continue;
    found = rank;
    Schema = schema;
    const auto type = reinterpret_cast<const char*>(sqlite3_column_text(raw, 2));
    rowid = std::strcmp(type, "table") == 0 && sqlite3_column_int(raw, 4) == 0;
  }
  return rowid;
}

std::string TSqliteConnection::PragmaSql(const char* Pragma, const std::string& Table) const {
  // The pragma as a statement: as a table-valued function it first builds a virtual table,
  // which costs more than the lookup.
  return std::string("PRAGMA ") + Pragma + "(" +
         QuoteIdentifier(ToSqliteText(FUtf8, Table, "The table name")) + ")";
}

bool TSqliteConnection::HasTriggers(const std::string& Table) {
  // A temporary trigger may serve a view of any schema.
  return Count(
             "SELECT (SELECT count(*) FROM sqlite_temp_schema WHERE type = 'trigger' AND "
             "tbl_name = ?1 COLLATE NOCASE) + (SELECT count(*) FROM sqlite_schema WHERE "
             "type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE)",
             Table) > 0;
}

std::int64_t TSqliteConnection::Count(const char* Sql, const std::string& Name) {
  TSqliteStmt stmt;
  CheckSqlite(FDb, PrepareSqlite(FDb, Sql, -1, stmt));
  sqlite3_stmt* const raw = stmt.get();
  TSqliteCursor cursor(shared_from_this(), std::move(stmt));
  TBindValue name;
  name.Kind = TBindValue::bkText;
  name.Text = Name;
  cursor.Bind(0, name);
  return cursor.Execute() ? sqlite3_column_int64(raw, 0) : 0;
}

void TSqliteConnection::CheckTransaction() const {
  if (FInTransaction && sqlite3_get_autocommit(FDb))
    DatabaseError(
        "SQLite rolled the transaction back after an earlier error; nothing of it was stored, "
        "and no statement runs until it is ended");
}

void TSqliteConnection::StartTransaction() {
  Exec("BEGIN IMMEDIATE");
  FInTransaction = true;
}

void TSqliteConnection::Commit() {
  CheckTransaction();
  FEndingTransaction = true;
  try {
    Exec("COMMIT");
  } catch (...) {
    FEndingTransaction = false;
    throw;
  }
  FEndingTransaction = false;
  FInTransaction = false;
}

void TSqliteConnection::Rollback() noexcept {
  FInTransaction = false;
  FEndingTransaction = true;
  if (!sqlite3_get_autocommit(FDb)) sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
  FEndingTransaction = false;
}

}  // namespace Db::Engine
