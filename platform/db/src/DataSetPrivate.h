// The open state of a dataset: its cursor, record layout, fetched records and edit buffer.
// Shared by TDataSet and the DBTables datasets, never by applications.
#pragma once

#include <memory>

#include "engine/Engine.h"
#include "engine/RecordStore.h"
#include "vcl/Db.h"

namespace Db {

struct TDataSet::TPrivate {
  std::unique_ptr<Engine::TCursor> Cursor;  // null once every row is fetched
  Engine::TRecordLayout Layout;             // one slot per cursor column, hidden ones first
  int Hidden = 0;
  Engine::TRecordStore Records;  // every fetched row; none in a unidirectional dataset
  // The current row as a record: Records[Current], or a unidirectional dataset's only row.
  Engine::TRecordBuffer Active;
  bool HasRow = false;            // a unidirectional dataset's Active holds a row
  Engine::TRecordBuffer Scratch;  // the row being read, kept only once complete
  int Current = -1;               // index into Records (0 for the row of a unidirectional one)
  int Position = 0;  // 1-based number of the current row (a unidirectional dataset's RecNo)
  Engine::TRecordBuffer Edit;
  int InsertAt = 0;  // where an inserted record goes
  int SavedCurrent = -1;
  bool SavedBof = true, SavedEof = true;

  // Rows held: those fetched, or a unidirectional dataset's one.
  int Held(bool UniDirectional) const noexcept {
    return UniDirectional ? HasRow : static_cast<int>(Records.Size());
  }
  // Makes row Index (-1 for none) the current one.
  void Seat(bool UniDirectional, int Index) {
    Current = Index;
    if (!UniDirectional && Index >= 0) Records.Load(static_cast<std::size_t>(Index), Active);
  }

  // Keeps the row just read into Scratch.
  void KeepFetched(bool UniDirectional) {
    if (UniDirectional) {
      // Member by member: the buffers trade their storage without a moved-from temporary.
      Active.Data.swap(Scratch.Data);
      Active.Strings.swap(Scratch.Strings);
      Active.EngineTexts.swap(Scratch.EngineTexts);
      HasRow = true;
    } else {
      Records.Append(Scratch);
    }
  }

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
