// The open state of a dataset: its cursor, record layout, fetched records and edit buffer.
// Shared by TDataSet and the DBTables datasets, never by applications.
#pragma once

#include <deque>
#include <memory>

#include "engine/Engine.h"
#include "vcl/Db.h"

namespace Db {

struct TDataSet::TPrivate {
  std::unique_ptr<Engine::TCursor> Cursor;  // null once every row is fetched
  Engine::TRecordLayout Layout;             // one slot per cursor column, hidden ones first
  int Hidden = 0;
  std::deque<Engine::TRecordBuffer> Records;  // a unidirectional dataset keeps at most one
  Engine::TRecordBuffer Scratch;              // the row being read, kept only once complete
  int Current = -1;                           // index into Records, -1 when empty
  int Position = 0;  // 1-based number of the current row (a unidirectional dataset's RecNo)
  Engine::TRecordBuffer Edit;
  int InsertAt = 0;  // where an inserted record goes
  int SavedCurrent = -1;
  bool SavedBof = true, SavedEof = true;

  const Engine::TSlot& SlotOf(const TField* Field) const {
    return Layout[Hidden + Field->GetFieldNo() - 1];
  }
};

}  // namespace Db

#include "vcl/DBTables.h"

namespace Dbtables {

struct TDBDataSet::TConnectionHolder {
  std::shared_ptr<Db::Engine::TConnection> Connection;
};

}  // namespace Dbtables
