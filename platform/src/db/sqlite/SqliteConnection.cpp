// Opening an SQLite file, preparing single statements, transactions and table keys.
#include "SqliteConnection.h"

#include <sqlite3.h>

#include <algorithm>

#include "../engine/SqlText.h"
#include "SqliteCursor.h"

namespace Db::Engine {

TSqliteConnection::TSqliteConnection(const std::string& Path) {
  // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use it at
  // the same time.
  const int rc =
      sqlite3_open_v2(Path.c_str(), &FDb,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and has to be closed;
    // it is null when SQLite could not allocate one.
    const AnsiString message = FDb ? sqlite3_errmsg(FDb) : sqlite3_errstr(rc);
    sqlite3_close(FDb);
    FDb = nullptr;
    DatabaseError("Cannot open database '" + AnsiString(Path) + "': " + message);
  }
  // The destructor does not run when a constructor throws, so the handle is closed here.
  try {
    sqlite3_extended_result_codes(FDb, 1);
    CheckSqlite(FDb, sqlite3_busy_timeout(FDb, 10000));
    // WAL with FULL synchronisation: a commit is on disk when COMMIT returns.
    SetWalMode(Path);
    Exec("PRAGMA synchronous=FULL");
  } catch (...) {
    sqlite3_close(FDb);
    FDb = nullptr;
    throw;
  }
}

TSqliteConnection::~TSqliteConnection() {
  // Every statement holds the connection, so none but its own is left unfinalized here.
  sqlite3_finalize(FRealStmt);
  // Must follow the finalize, because sqlite3_close refuses while a statement is still open.
  sqlite3_close(FDb);
}

void TSqliteConnection::SetWalMode(const std::string& Path) {
  // The pragma answers with the mode in force; it keeps the old one when it cannot switch.
  sqlite3_stmt* stmt = nullptr;
  CheckSqlite(FDb, sqlite3_prepare_v2(FDb, "PRAGMA journal_mode=WAL", -1, &stmt, nullptr));
  std::string mode;
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    // Copied now, because finalizing the statement frees the text.
    mode = text ? reinterpret_cast<const char*>(text) : "";
  }
  // Finalized before the checks that can raise, so the statement is not leaked.
  sqlite3_finalize(stmt);
  CheckSqlite(FDb, rc);
  // An in-memory database cannot use WAL and answers "memory", which is accepted.
  if (mode != "wal" && mode != "memory")
    DatabaseError("Cannot use write-ahead logging for '" + AnsiString(Path) + "' (journal mode " +
                  AnsiString(mode) + ")");
}

double TSqliteConnection::StoredReal(std::string_view Text) {
  // The conversion of a CAST is the one the column affinity uses.
  if (!FRealStmt)
    CheckSqlite(FDb, sqlite3_prepare_v2(FDb, "SELECT CAST(?1 AS REAL)", -1, &FRealStmt, nullptr));
  CheckSqlite(FDb, sqlite3_bind_text(FRealStmt, 1, Text.data(), static_cast<int>(Text.size()),
                                     SQLITE_TRANSIENT));
  const int rc = sqlite3_step(FRealStmt);
  const double value = rc == SQLITE_ROW ? sqlite3_column_double(FRealStmt, 0) : 0;
  // The value and rc are already saved, so the cached statement is made ready for the next call
  // before an error is raised.
  sqlite3_reset(FRealStmt);
  sqlite3_clear_bindings(FRealStmt);
  CheckSqlite(FDb, rc);
  return value;
}

void TSqliteConnection::Exec(const char* Sql) {
  CheckSqlite(FDb, sqlite3_exec(FDb, Sql, nullptr, nullptr, nullptr));
}

std::unique_ptr<TCursor> TSqliteConnection::Prepare(const std::string& Sql) {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  CheckSqlite(FDb,
              sqlite3_prepare_v2(FDb, Sql.c_str(), static_cast<int>(Sql.size()) + 1, &stmt, &tail));
  // Text with nothing but blanks or comments prepares without an error yet yields no statement.
  if (!stmt) DatabaseError("The SQL statement is empty");
  auto cursor = std::make_unique<TSqliteCursor>(shared_from_this(), stmt);
  // A closing semicolon or comment may follow: "SELECT 1;" passes, "SELECT 1; SELECT 2" raises.
  if (tail && *SkipBlanksAndComments(tail, ";"))
    DatabaseError("Only one SQL statement can be run at a time");
  return cursor;
}

std::string TSqliteConnection::Placeholder(int Number) const {
  // Numbers count from 1 while Bind counts from 0, so ?1 is filled by Bind(0).
  return "?" + std::to_string(Number);
}

TTableInfo TSqliteConnection::DescribeTable(const std::string& Table) {
  sqlite3_stmt* raw = nullptr;
  CheckSqlite(FDb, sqlite3_prepare_v2(FDb, "SELECT name, pk FROM pragma_table_info(?1)", -1, &raw,
                                      nullptr));
  TSqliteCursor cursor(shared_from_this(), raw);
  TBindValue name;
  name.Kind = TBindValue::bkText;
  name.Text = Table;
  cursor.Bind(0, name);
  std::vector<std::pair<int, std::string>> key;
  std::vector<std::string> columns;
  for (bool row = cursor.Execute(); row; row = cursor.Next()) {
    const char* column = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
    // Zero for a column outside the primary key, otherwise its place in the key counted from 1.
    const int pk = sqlite3_column_int(raw, 1);
    columns.emplace_back(column ? column : "");
    if (pk > 0) key.emplace_back(pk, columns.back());
  }
  if (columns.empty()) DatabaseError("no such table: " + AnsiString(Table));
  // Puts the key in its declared order: for columns a, b with PRIMARY KEY (b, a), the pairs (2,
  // a), (1, b) become b, a.
  std::sort(key.begin(), key.end());
  TTableInfo info;
  for (auto& k : key) info.KeyColumns.push_back(k.second);
  if (info.KeyColumns.empty()) {
    // The row identity under a name no column hides.
    for (const char* alias : {"rowid", "_rowid_", "oid"}) {
      // A column named like an alias hides it, whatever its case; a table with a column RowID gets
      // _rowid_ instead.
      bool taken = false;
      for (const std::string& c : columns) taken = taken || sqlite3_stricmp(c.c_str(), alias) == 0;
      if (!taken) {
        info.RowIdentity = alias;
        break;
      }
    }
    if (info.RowIdentity.empty())
      DatabaseError("Table " + AnsiString(Table) + " has no primary key and hides its rowid");
  }
  return info;
}

void TSqliteConnection::StartTransaction() {
  // Takes the write lock at once, so waiting for another writer happens here, under the busy
  // timeout, and not at the first write.
  Exec("BEGIN IMMEDIATE");
}

void TSqliteConnection::Commit() {
  Exec("COMMIT");
}

void TSqliteConnection::Rollback() noexcept {
  // SQLite ends the transaction itself after some errors, and a ROLLBACK would then fail. The
  // result is ignored, so the error that led here stays the one reported.
  if (!sqlite3_get_autocommit(FDb)) sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace Db::Engine
