// A prepared SQLite statement and its current row.
#pragma once

#include <memory>

#include "SqliteConnection.h"

namespace Db::Engine {

class TSqliteCursor final : public TCursor {
 public:
  TSqliteCursor(std::shared_ptr<TSqliteConnection> Connection, TSqliteStmt Statement) noexcept;

  int ParamCount() const override;
  void Bind(int Index, const TBindValue& Value) override;
  bool Execute() override;
  bool Next() override;
  int ColumnCount() const override;
  TColumnDesc Describe(int Column) const override;
  void Read(int Column, const TSlot& Slot, TRecordBuffer& Record) const override;
  [[gnu::always_inline]] inline void ReadForward(int Column, const TSlot& Slot,
                                                 TRecordBuffer& Record) const override;
  [[gnu::always_inline]] inline void ReadRowForward(const TRecordLayout& Layout,
                                                    TRecordBuffer& Record) const override;
  bool NextForward(const TRecordLayout& Layout, TRecordBuffer& Record) override;
  std::int64_t RowsAffected() const override { return FChanges; }
  std::int64_t RowsChanged() const override { return FTotalChanges; }
  void ReadOriginals(std::string& Row) const override;

 private:
  bool Step();
  // Step past the last row or on an error: the counts, or the error raised.
  [[gnu::noinline]] bool StepEnded(int Code);
  // A BCD value ReadForward leaves deferred; false for one that is read as usual.
  [[gnu::always_inline]] inline bool KeepDeferred(int Column, const TSlot& Slot,
                                                  TRecordBuffer& Record) const;
  bool HasDefault(const char* Database, const char* Table, const char* Column) const;
  void BindExact(int Index, const Bde::FMTBcd& Value);

  // Declared after the connection, so the statement is finalized before the connection may close.
  std::shared_ptr<TSqliteConnection> FConnection;
  TSqliteStmt FOwnedStmt;
  sqlite3_stmt* FStmt;  // FOwnedStmt's statement
  bool FHasRow = false;
  std::int64_t FChanges = 0;
  std::int64_t FTotalChanges = 0;
  std::int64_t FTotalChangesBefore = 0;
};

}  // namespace Db::Engine
