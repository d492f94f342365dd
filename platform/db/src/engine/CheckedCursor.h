// A cursor that runs a check before each execution of the statement it wraps, for a statement
// whose results stay right only while something about the database stays as it was.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Engine.h"

namespace Db::Engine {

class TCheckedCursor final : public TCursor {
 public:
  // Check raises EDatabaseError when the statement must not run.
  TCheckedCursor(std::unique_ptr<TCursor> Cursor, std::function<void()> Check)
      : FCursor(std::move(Cursor)), FCheck(std::move(Check)) {}

  int ParamCount() const override { return FCursor->ParamCount(); }
  void Bind(int Index, const TBindValue& Value) override { FCursor->Bind(Index, Value); }
  void ReadOnceForward() override { FCursor->ReadOnceForward(); }
  bool Execute() override;
  bool Next() override { return FCursor->Next(); }
  int ColumnCount() const override { return FCursor->ColumnCount(); }
  TColumnDesc Describe(int Column) const override { return FCursor->Describe(Column); }
  void Read(int Column, const TSlot& Slot, TRecordBuffer& Record) const override {
    FCursor->Read(Column, Slot, Record);
  }
  void ReadForward(int Column, const TSlot& Slot, TRecordBuffer& Record) const override {
    FCursor->ReadForward(Column, Slot, Record);
  }
  void ReadRowForward(const TRecordLayout& Layout, TRecordBuffer& Record) const override {
    FCursor->ReadRowForward(Layout, Record);
  }
  std::int64_t RowsAffected() const override { return FCursor->RowsAffected(); }
  std::int64_t RowsChanged() const override { return FCursor->RowsChanged(); }
  void ReadOriginals(std::string& Row) const override { FCursor->ReadOriginals(Row); }

 private:
  std::unique_ptr<TCursor> FCursor;
  std::function<void()> FCheck;
};

}  // namespace Db::Engine
