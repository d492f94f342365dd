// One open SQLite database, shared by the datasets that name it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "../engine/StatementCancel.h"
#include "SqliteEngine.h"
#include "SqliteHandles.h"

namespace Db::Engine {

class TSqliteConnection : public TConnection,
                          public std::enable_shared_from_this<TSqliteConnection> {
 public:
  explicit TSqliteConnection(const std::string& Path);
  ~TSqliteConnection() override;

  std::unique_ptr<TCursor> Prepare(const std::string& Sql) override;
  std::string Placeholder(int Number) const override;
  std::string ExactlyEquals(const std::string& Column, const std::string& Placeholder,
                            TCompareForm Form) const override;
  TTableInfo DescribeTable(const std::string& Table) override;
  void StartTransaction() override;
  void Commit() override;
  void Rollback() noexcept override;
  TTransactionState TransactionState() const noexcept override;

  sqlite3* Handle() const noexcept { return FDb; }
  // The double SQLite itself makes of a number's text when it stores it in a NUMERIC column,
  // which is not always the nearest one; a parameter bound as this compares equal to the value
  // stored from the same text.
  double StoredReal(std::string_view Text);
  // The message for an error code of this connection: the engine's, or for a write to a file
  // opened read-only, why it was.
  AnsiString ErrorMessage(int Result) const;
  // EDatabaseError with ErrorMessage unless Result is SQLITE_OK, SQLITE_ROW or SQLITE_DONE.
  void Check(int Result) const;
  // Whether texts are converted to and from UTF-8 (not for a file named with encoding=cp1251).
  bool Utf8() const noexcept { return FUtf8; }
  bool StoresUtf8() const noexcept override { return FUtf8; }
  // EDatabaseError when SQLite itself rolled back the transaction StartTransaction opened (a
  // conflict clause of ROLLBACK, a full disk): a statement run then would be stored on its own.
  void CheckTransaction() const;

 private:
  // The 1-based position of the character at ByteOffset (sqlite3_error_offset) in Sql as sent to
  // SQLite; 0 for none.
  int CharacterPosition(const std::string& Sql, int ByteOffset) const;
  // Waits for a lock another connection holds: SQLite's own handler sleeps up to 100 ms between
  // tries, so under a stream of short write transactions a waiter would rarely find the lock
  // free and later writers would overtake it until it timed out.
  static int OnBusy(void* Self, int Count) noexcept;
  // The engine's own count of the transactions it ends.
  static int OnCommit(void* Self) noexcept;
  static void OnRollback(void* Self) noexcept;
  // A cancel that came just as a statement started, before sqlite3_step cleared the
  // connection's interrupt, still stops it; the caller's own COMMIT and ROLLBACK run through.
  static int OnProgress(void* Self) noexcept;
  // A cancel interrupts the statement running on the connection; registered from the handle's
  // opening until just before it closes.
  struct TInterrupt final : TCancelTarget {
    sqlite3* Db = nullptr;
    ~TInterrupt() { UnregisterCancelTarget(this); }
    void Cancel() noexcept override { sqlite3_interrupt(Db); }
  };
  void Exec(const char* Sql);
  void SetWalMode(const std::string& Path);
  std::string FPath;
  std::string FReadOnlyReason;  // empty when the file was opened for writing
  bool IsView(const std::string& Table);
  // An ordinary table with a rowid (not a view, a virtual table or a WITHOUT ROWID one).
  // Schema: the schema the name resolves to.
  bool IsRowidTable(const std::string& Table, std::string& Schema);
  bool HasTriggers(const std::string& Table);
  // The statement of the pragma (table_info, table_list) on the name Table.
  std::string PragmaSql(const char* Pragma, const std::string& Table) const;
  // The integer Sql's first row holds, with Name bound to ?1.
  std::int64_t Count(const char* Sql, const std::string& Name);
  TSqliteDb FOwnedDb;  // closes FDb, after FRealStmt below is finalized
  sqlite3* FDb = nullptr;
  std::chrono::steady_clock::time_point FBusySince;
  std::minstd_rand FBusyRandom;
  TSqliteStmt FRealStmt;  // SELECT CAST(?1 AS REAL), prepared on first use
  bool FUtf8 = true;
  bool FInTransaction = false;  // between StartTransaction and Commit or Rollback
  std::uint64_t FCommits = 0;
  bool FEndingTransaction = false;  // in Commit or Rollback
  std::uint64_t FRollbacks = 0;
  TInterrupt FInterrupt;  // after FOwnedDb, so it is unregistered first
};

}  // namespace Db::Engine
