// The open state of a dataset: its cursor, record layout, fetched records and edit buffer.
// Shared by TDataSet and the DBTables datasets, never by applications.
#pragma once

#include <memory>

#include "engine/Engine.h"
#include "engine/RecordCache.h"
#include "vcl/Db.h"

namespace Db {

struct TDataSet::TPrivate {
  std::unique_ptr<Engine::TCursor> Cursor;  // null once every row is fetched
  Engine::TRecordLayout Layout;             // one slot per cursor column, hidden ones first
  int Hidden = 0;
  // Every fetched row, or a window of them (Engine::TRecordCache); none in a unidirectional
  // dataset.
  Engine::TRecordCache Records;
  // The current row as a record: Records[Current], or a unidirectional dataset's only row.
  Engine::TRecordBuffer Active;
  bool HasRow = false;            // a unidirectional dataset's Active holds a row
  Engine::TRecordBuffer Scratch;  // the row being read into the records, kept only once complete
  int Current = -1;               // index into Records (0 for the row of a unidirectional one)
  // 1-based number of the current row: Current + 1, or a unidirectional dataset's RecNo.
  int Position = 0;
  Engine::TRecordBuffer Edit;
  int InsertAt = 0;  // where an inserted record goes
  int SavedCurrent = -1;
  bool SavedBof = true, SavedEof = true;
  bool RereadAfterLastRow = false;  // see TDataSet::RefetchCursor

  // Rows held: those fetched, or a unidirectional dataset's one.
  int Held(bool UniDirectional) const noexcept {
    return UniDirectional ? HasRow : static_cast<int>(Records.Size());
  }
  // Makes row Index (-1 for none) the current one. A windowed row read again that another user
  // deleted is passed over for the nearest one after it (Backward: before it); false when none
  // is left that way, the current row staying as it was.
  bool Seat(bool UniDirectional, int Index, bool Backward = false) {
    if (UniDirectional || Index < 0) {
      Current = Index;
      if (!UniDirectional) Position = 0;
      return true;
    }
    if (Records.Windowed()) return SeatInWindow(Index, Backward);
    Records.Load(static_cast<std::size_t>(Index), Active);
    Current = Index;
    Position = Index + 1;
    return true;
  }
  // Seat where the records are a window, kept out of the way of the cached datasets' moves.
  bool SeatInWindow(int Index, bool Backward);

  // Reads the cursor's next row into the records (or a unidirectional dataset's Active); false
  // at the end, where the cursor goes.
  bool FetchNext(bool UniDirectional);
  // Reads the cursor's current row into Active, where a unidirectional dataset keeps its one row
  // (shaped by Layout while the cursor is open). A read that fails part-way leaves no row.
  // FetchNext of a unidirectional dataset, kept inline in its Next: the row is read in place
  // into Active (shaped by Layout while the cursor is open).
  bool FetchForward() {
    if (!Cursor) return false;
    bool read;
    try {
      read = Cursor->NextForward(Layout, Active);
    } catch (...) {
      if (Active.Data.empty()) DropTornRow();
      throw;
    }
    if (!read) {
      Cursor.reset();  // frees the statement (and the engine's read snapshot)
      return false;
    }
    HasRow = true;
    return true;
  }
  // After a read into Active that failed part-way: the values are partly of the new row and
  // partly of the old one, so neither is shown, and the scan ends.
  void DropTornRow() noexcept;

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
