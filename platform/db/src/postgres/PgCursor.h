// A statement described by the PostgreSQL server and the rows of its last execution.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "PgConnection.h"

namespace Db::Engine {

class TPgCursor final : public TCursor {
 public:
  // Reads Sql's parameter and column descriptions from the server.
  TPgCursor(std::shared_ptr<TPgConnection> Connection, std::string Sql);
  ~TPgCursor() override;

  int ParamCount() const override { return static_cast<int>(FParamTypes.size()); }
  void Bind(int Index, const TBindValue& Value) override;
  void ReadOnceForward() override { FReadOnce = true; }
  bool Execute() override;
  bool Next() override;
  int ColumnCount() const override { return static_cast<int>(FColumns.size()); }
  TColumnDesc Describe(int Column) const override;
  void Read(int Column, const TSlot& Slot, TRecordBuffer& Record) const override;
  void ReadForward(int Column, const TSlot& Slot, TRecordBuffer& Record) const override;
  std::int64_t RowsAffected() const override;
  void ReadOriginals(std::string& Row) const override;

  // Receives every row still to come into memory (the connection needs the session); an error
  // among them is raised when Next reaches it.
  void Drain() noexcept;

 private:
  // How a column's text is read.
  enum TKind { ckPlain, ckMoney, ckBytea, ckZoned };
  struct TColumn {
    TColumnDesc Desc;
    Oid Type = InvalidOid;
    int TypeMod = -1;
    Oid Table = InvalidOid;
    int TableColumn = 0;
    TKind Kind = ckPlain;
    TCompareForm Compare = cfText;  // how its text, sent back, finds the value exactly
  };
  struct TParam {
    bool Null = true;
    bool Binary = false;
    std::string Value;
  };

  void DescribeStatement();
  // Whether Result has the columns described.
  bool SameColumns(const PGresult* Result) const noexcept;
  // Describes the statement again with parameter Index declared as Type, keeping what is bound.
  void Retype(int Index, Oid Type);
  // The columns of a statement's description; the tables they come from in Tables.
  void ReadColumns(const PGresult* Description, std::vector<Oid>& Tables);
  bool FetchRow();
  // A read once forward through a cursor on the server, a batch of rows a round trip, in a
  // transaction of its own or (with a savepoint around the DECLARE) the caller's: 1 or 0 for
  // whether it is on a first row; -1, with nothing run, when the server does not declare the
  // cursor.
  int ExecuteBatched(const TPgConnection::TParams& Params);
  // The first result of each of Statements, sent in one round trip.
  std::vector<TPgResult> RunPipelined(const std::vector<const std::string*>& Statements,
                                      int ParamsAt = -1, const TPgConnection::TParams& Params = {});
  // The result of the FETCH sent ahead, or null when none was.
  TPgResult ReceivePending() noexcept;
  // Takes a FETCH's rows; at their end, closes the cursor (and commits its transaction).
  bool TakeBatch(TPgResult Fetched);
  // Closes the cursor and ends its own transaction (Commit: by COMMIT, else ROLLBACK); the
  // session is free after it.
  void CloseBatched(bool Commit);
  // The batched read is over after an error: its own transaction rolled back.
  void EndBatchedFailed() noexcept;
  // The current row's text of Column; false when it is null.
  bool CurrentText(int Column, std::string_view& Text) const;
  // The end of a result: takes the remaining results and frees the session.
  void Finish() noexcept;
  // Stops receiving rows nobody will read.
  void Abandon() noexcept;
  void ClearRows() noexcept;
  std::string ParamText(int Index, const TBindValue& Value) const;
  // Any text but a BCD column's plain number, kept out of the common path.
  [[gnu::noinline]] void ReadText(TKind Kind, std::string_view Text, const TSlot& Slot,
                                  TRecordBuffer& Record) const;

  std::shared_ptr<TPgConnection> FConnection;
  std::string FSql;
  std::string FServerSql;     // in the session's encoding
  bool FOnlyReads = false;    // a SELECT, which may be cancelled when abandoned
  bool FCancellable = false;  // the running statement may be cancelled
  std::vector<Oid> FParamTypes;
  std::vector<Oid> FDeclaredTypes;  // the types the statement is prepared with (0: the server's)
  std::vector<TParam> FParams;
  std::vector<TColumn> FColumns;
  // A row received ahead of its reading, kept compactly (a result of one row is kilobytes).
  struct TStoredRow {
    std::string Text;                 // the values one after another
    std::vector<std::uint32_t> Ends;  // where each value ends in Text
    std::vector<bool> Null;
  };
  // Keeps every row of Result in FReceived.
  void Store(const PGresult* Result);

  TPgResult FRow;  // the result holding the current row, or null
  int FRowIndex = 0;
  int FRowCount = 0;   // the rows of FRow
  TStoredRow FStored;  // the current row when it was received ahead
  bool FRowStored = false;
  std::deque<TStoredRow> FReceived;
  std::string FReceivedError;
  std::string FReceivedState;  // its SQLSTATE
  bool FStreaming = false;
  bool FReadOnce = false;
  bool FBatchable = false;       // a query a cursor may be declared for (SELECT, VALUES, TABLE)
  bool FBatched = false;         // the rows come from FCursorName
  bool FOwnTransaction = false;  // the batched read began the transaction it runs in
  std::string FCursorName;
  std::string FFetchSql;
  bool FPending = false;          // a FETCH was sent ahead
  bool FPendingSettings = false;  // with the settings before it
  bool FColumnsChecked = false;
  std::int64_t FRowsAffected = 0;
};

}  // namespace Db::Engine
