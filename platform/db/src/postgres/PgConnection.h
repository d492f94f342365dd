// One session with a PostgreSQL server, shared by the datasets that name it.
//
// A cursor receiving rows owns the session until its last row has arrived; any other command
// first moves that cursor's remaining rows into its own memory, so cursors never disturb each
// other. A session found broken is opened again before the next command, unless it broke inside
// a transaction: that transaction is lost and is reported so.
//
// Nothing lives in the session between transactions, so a connection pooler in transaction mode
// (pgbouncer) may hand each transaction another server session: statements are unnamed, each
// described in one round trip and run in one (parse, bind and execute together, with the
// parameter types of its description). A session that goes through a pooler (the server's
// process is not the one libpq was told of) sets nothing for the session: the transaction's
// settings (lc_monetary, DateStyle, lock_timeout and the name's "options=-c ...") go ahead of
// the first statement of each transaction, in its round trip.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../engine/StatementCancel.h"
#include "PgConnectionString.h"
#include "PgEngine.h"

namespace Db::Engine {

class TPgCursor;

class TPgConnection : public TConnection, public std::enable_shared_from_this<TPgConnection> {
 public:
  explicit TPgConnection(const std::string& DatabaseName);
  ~TPgConnection() override;

  std::unique_ptr<TCursor> Prepare(const std::string& Sql) override;
  std::string Placeholder(int Number) const override;
  std::string TypedPlaceholder(int Number, TBindValue::TKind Kind) const override;
  std::string ExactlyEquals(const std::string& Column, const std::string& Placeholder,
                            TCompareForm Form) const override;
  std::string QuoteIdentifier(const std::string& Name) const override;
  TTableInfo DescribeTable(const std::string& Table) override;
  void StartTransaction() override;
  void Commit() override;
  void Rollback() noexcept override;
  TTransactionState TransactionState() const noexcept override;

  // For cursors.
  PGconn* Handle() const noexcept { return FConn; }
  // Makes the session free for a command of Cursor (null: the connection's own): another
  // cursor's pending rows are received into its memory; a broken session is opened again.
  void Claim(const TPgCursor* Cursor);
  void StreamingStarted(TPgCursor* Cursor) noexcept { FStreaming = Cursor; }
  void StreamingEnded(const TPgCursor* Cursor) noexcept {
    if (FStreaming == Cursor) FStreaming = nullptr;
  }
  // A statement's parameters, as PQsendQueryParams takes them.
  struct TParams {
    int Count = 0;
    const Oid* Types = nullptr;
    const char* const* Values = nullptr;
    const int* Lengths = nullptr;
    const int* Formats = nullptr;
  };
  // Sends Sql (in the session's encoding) to run once; its results follow (PQgetResult until
  // null), then EndStatement. EDatabaseError when the settings that go ahead of it fail. A
  // statement that Writes and is lost outside a transaction is reported of unknown outcome.
  void Send(const std::string& Sql, const TParams& Params, bool Writes = false);
  // Sends Statements in one pipeline, Params to statement ParamsAt only (-1: none), the
  // transaction's settings ahead when due; a read, nothing at stake but the caller's open
  // transaction (none when OwnTransaction: the read's own). Each statement's result and a null
  // follow, then EndStatement. True when the settings went ahead: their result comes first.
  bool SendPipelined(const std::vector<const std::string*>& Statements, int ParamsAt,
                     const TParams& Params, bool OwnTransaction);
  // After the last result of what Send sent.
  void EndStatement() noexcept;
  // The next result of what was sent, as PQgetResult gives it. While a cancel is requested and
  // the answer has not come, the server is asked again: a request that reached it just before
  // the statement did found nothing to stop, and the statement would run to its end.
  TPgResult NextResult() noexcept;
  // Takes and frees the results still to come of what was sent, so the session is free.
  void DiscardResults() noexcept;
  // Sends Sql, waits, and returns its last result unchecked.
  TPgResult Run(const std::string& Sql, const TParams& Params, bool Writes = false);
  // The parameters and columns of Sql without running it, unchecked; Types declares the first
  // parameters' types (0: the server's choice).
  TPgResult DescribeStatement(const std::string& Sql, const std::vector<Oid>& Types);
  // Whether a pooler stands between this side and the server.
  bool Pooled() const noexcept { return FPooled; }
  bool InTransaction() const noexcept { return FInTransaction; }
  // Counts a transaction a statement ended, from its command tag (COMMIT, END and COMMIT AND
  // CHAIN answer "COMMIT"; ROLLBACK, ABORT and a COMMIT of a failed transaction "ROLLBACK").
  void Completed(const PGresult* Result) noexcept;
  const std::vector<std::string>& Secrets() const noexcept { return FOptions.Secrets; }
  // Result when it succeeded; else EDatabaseError, with what the server said last when the
  // session was lost meanwhile.
  TPgResult Check(TPgResult Result) const;
  // The session speaks UTF-8 as this side asked it to, and texts are converted here; a later
  // SET client_encoding on the session turns that off.
  bool Utf8() const noexcept { return FUtf8 && PQclientEncoding(FConn) == FUtf8Encoding; }
  bool StoresUtf8() const noexcept override { return Utf8(); }
  bool StreamsOneStatement() const noexcept override { return true; }
  // Text of the framework's code page in the session's encoding, and back; EDatabaseError
  // beginning with What for a character the other side does not have.
  std::string ToServer(std::string_view Text, const char* What) const;
  std::string FromServer(std::string_view Text, const char* What) const;
  // Raises EDatabaseError with the session's last error.
  [[noreturn]] void Fail() const;
  // The last notices and warnings the server sent ("WARNING: terminating connection ..."), in
  // the framework's code page, oldest first; never printed.
  std::vector<std::string> Notices() const;
  // Column Column (1-based) of table Table must be given a value: NOT NULL, and not filled by
  // the server (default, identity). Read once per table and session.
  bool IsRequired(Oid Table, int Column);
  // Reads the required columns of the tables not yet known (before a statement runs, since the
  // session is busy while rows arrive).
  void LoadRequired(const std::vector<Oid>& Tables);

 private:
  void Open();
  // Connects with the notice receiver in place from the start, and waits at most
  // connect_timeout for each server tried.
  TPgConn Connect(const std::vector<const char*>& Keywords, const std::vector<const char*>& Values);
  void SetUpSession();
  // Sends COMMIT and waits for its answer; past FReplicationWait, cancels the wait for a
  // synchronous standby, and sets Unreplicated when the server says it cut that wait short.
  TPgResult CommitWaitingBounded(bool& Unreplicated);
  // Message, when it tells of a lost session, with what that means for the statement sent last.
  std::string WithOutcome(std::string Message) const;
  // Whether the settings go ahead of the next statement: a pooled session outside a transaction.
  bool WithSettings() const noexcept;
  // Starts a pipeline with the settings in it, for the transaction or (Session) for the session;
  // false when none are due.
  bool StartWithSettings(bool Session);
  // Sends Sql in an open pipeline, after it (Session) the session's settings put back, then the
  // pipeline's end.
  void SendInPipeline(const std::string& Sql, const TParams& Params, bool Session);
  static void ReceiveNotice(void* Self, const PGresult* Notice) noexcept;
  // Message and, for a lost session, the last notice the server sent since the command began.
  std::string WithNotice(std::string Message) const;
  // A parameterised statement of the connection's own, its result checked.
  TPgResult Query(const char* Sql, const std::vector<std::string>& Params);

  // A cancel sends the server a cancel request for the session's running statement.
  class TCancelRequest final : public TCancelTarget {
   public:
    TCancelRequest() = default;
    TCancelRequest(const TCancelRequest&) = delete;
    TCancelRequest& operator=(const TCancelRequest&) = delete;
    ~TCancelRequest() { Reset(nullptr); }
    // Takes Cancel (PQgetCancel's, or null) in place of the one held.
    void Reset(PGcancel* Cancel) noexcept;
    void Cancel() noexcept override;

   private:
    PGcancel* FCancel = nullptr;
  };

  TPgConnectOptions FOptions;
  PGconn* FConn = nullptr;  // FOwnedConn's session
  TPgCursor* FStreaming = nullptr;
  bool FInTransaction = false;
  // Whether the session was in a transaction at the last command, whoever began it.
  bool FSessionInTransaction = false;
  std::uint64_t FCommits = 0;
  std::uint64_t FRollbacks = 0;
  TCancelRequest FCancel;  // for the current session
  bool FPooled = false;
  // The transaction's settings of a pooled session: names and values, in turn.
  std::vector<std::string> FSettings;
  std::vector<std::string> FSettingNames;
  std::string FSettingsSql;         // for the transaction
  std::string FSessionSettingsSql;  // for the session
  std::string FRestoreSql;          // the session's own again
  // A transaction ended: the next one needs them, in a transaction already or not.
  bool FSettingsDue = false;
  bool FNameSettings = false;  // the name's options give some
  // What a statement running when the session is lost leaves unknown.
  enum TAtStake { asNothing, asBefore, asWrite, asTransaction };
  TAtStake FAtStake = asNothing;
  int FReplicationWait = 0;  // seconds; 0: no bound
  bool FUtf8 = false;
  int FUtf8Encoding = -1;  // libpq's number for UTF-8
  std::map<Oid, std::vector<bool>> FRequired;
  std::deque<std::string> FNotices;  // in the session's encoding
  std::uint64_t FNoticeCount = 0;
  std::uint64_t FCommandNotices = 0;  // FNoticeCount when the current command began
  // Last, so that the session ends first, while the notice receiver's members still stand.
  TPgConn FOwnedConn;
};

}  // namespace Db::Engine
