// TTable: one table's rows, each Post and Delete written through in its own transaction and
// confirmed by the rows the engine says it wrote.
#include "DataSetPrivate.h"
#include "engine/CheckedCursor.h"
#include "engine/Values.h"

namespace Dbtables {

namespace {

// The integer in the first row Cursor returns, 0 when it returns none.
std::int64_t ReadInteger(Engine::TCursor& Cursor) {
  Engine::TRecordLayout layout;
  const Engine::TSlot& slot = layout.Add(Db::ftLargeint, "value");
  Engine::TRecordBuffer value;
  layout.Init(value);
  if (!Cursor.Execute()) return 0;
  Cursor.Read(0, slot, value);
  return Engine::GetSlot<std::int64_t>(slot, value);
}

}  // namespace

struct TTable::TTableState {
  Engine::TTableInfo Info;
  std::string Quoted;           // the table name as an identifier
  std::string SelectList;       // the row identity (if any) and every column
  std::vector<int> Scales;      // per cursor column: the places a BCD column declares, or -1
  bool Windowed = false;        // keeps a window of records, read again by Info.RefetchKey
  std::int64_t Generation = 0;  // Info.RefetchGuard's value as the rows were first read
  std::shared_ptr<Engine::TConnection> Connection;
};

struct TTableWriter {
  const TTable& Table;
  Engine::TConnection& Connection;
  std::vector<Engine::TBindValue> Values;

  explicit TTableWriter(const TTable& ATable)
      : Table(ATable), Connection(*ATable.FTable->Connection) {}

  std::string Next(Engine::TBindValue v) {
    Values.push_back(std::move(v));
    return Connection.Placeholder(static_cast<int>(Values.size()));
  }
  std::unique_ptr<Engine::TCursor> Prepare(const std::string& Sql) const {
    std::unique_ptr<Engine::TCursor> cursor = Connection.Prepare(Sql);
    for (std::size_t i = 0; i < Values.size(); ++i) cursor->Bind(static_cast<int>(i), Values[i]);
    return cursor;
  }
  // A slot's value for writing, a BCD value rounded to its column's places.
  Engine::TBindValue WriteValue(int Slot, const Engine::TRecordBuffer& Record) const;
  // The WHERE clause finding Record's row; Changed marks the slots an UPDATE sets. KeyOnly:
  // by its key or row identity alone, whatever UpdateMode says.
  std::string RowWhere(const Engine::TRecordBuffer& Record, const std::vector<bool>* Changed,
                       bool KeyOnly = false);
  // The rows RowWhere finds for Record, counted by a writer of its own. AsRead: only those
  // whose changed columns all still hold their old values byte for byte (an SQLite view's);
  // -1 when one of them cannot be compared.
  static std::int64_t CountRows(const TTable& Table, const Engine::TRecordBuffer& Record,
                                const std::vector<bool>* Changed, bool AsRead = false,
                                bool KeyOnly = false);
  // The rows Where finds (all of them when it is empty), with the values bound so far.
  std::int64_t Count(const std::string& Where) const;
};

namespace {

const char* const kNotFound = "The record was not found; another user changed or deleted it";
const char* const kSeveral = "The record's key matches more than one row; nothing was written";

void RunStatement(Engine::TConnection& connection, const char* Sql) {
  connection.Prepare(Sql)->Execute();
}

// Runs Write in a transaction of its own, rolled back when it raises; inside a transaction the
// connection already has, in a savepoint, so that a failed write undoes itself alone and leaves
// that transaction usable.
template <class F>
void InTransaction(Engine::TConnection& connection, F&& Write) {
  if (connection.TransactionState().Open) {
    RunStatement(connection, "SAVEPOINT voskel_write");
    try {
      Write();
    } catch (...) {
      try {
        RunStatement(connection, "ROLLBACK TO SAVEPOINT voskel_write");
        RunStatement(connection, "RELEASE SAVEPOINT voskel_write");
      } catch (...) {
        // The write's own error says more; a connection that cannot roll back reports it next.
      }
      throw;
    }
    RunStatement(connection, "RELEASE SAVEPOINT voskel_write");
    return;
  }
  connection.StartTransaction();
  try {
    Write();
    connection.Commit();
  } catch (...) {
    connection.Rollback();
    throw;
  }
}

// The key column's slot: its exact name first, since PostgreSQL columns may differ in case alone.
int SlotByName(const Engine::TRecordLayout& layout, int hidden, const std::string& name) {
  for (int i = hidden; i < layout.GetCount(); ++i)
    if (layout[i].Name == name) return i;
  for (int i = hidden; i < layout.GetCount(); ++i)
    if (Sysutils::SameText(layout[i].Name, name)) return i;
  return -1;
}

}  // namespace

VCL_IMPLEMENT_CLASS(TTable, TDBDataSet) {
  d.Property("TableName", &TTable::FTableName, &TTable::SetTableName)
      .EnumProperty("UpdateMode", "TUpdateMode", &TTable::FUpdateMode, &TTable::SetUpdateMode,
                    {"upWhereAll", "upWhereChanged", "upWhereKeyOnly"}, Db::upWhereAll);
}

TTable::TTable(Classes::TComponent* AOwner)
    : TDBDataSet(AOwner), FTable(std::make_unique<TTableState>()) {}

TTable::~TTable() = default;

void TTable::SetTableName(const AnsiString& Value) {
  CheckInactive();
  FTableName = Value;
}

void TTable::SetWindowSize(int Value) {
  CheckInactive();
  if (Value < 0) Db::DatabaseError("WindowSize cannot be negative", this);
  FWindowSize = Value;
}

int TTable::HiddenColumns() const {
  const Engine::TTableInfo& info = FTable->Info;
  return info.RowIdentity.empty() ? (FTable->Windowed ? 1 : 0) : info.RowVersion.empty() ? 1 : 2;
}

bool TTable::CanModify() const {
  return FTable->Info.ReadOnlyReason.empty();
}

AnsiString TTable::ReadOnlyReason() const {
  return FTable->Info.ReadOnlyReason;
}

std::unique_ptr<Engine::TCursor> TTable::CreateCursor(bool& HasRow) {
  if (FTableName.IsEmpty()) Db::DatabaseError("No table name given", this);
  std::shared_ptr<Engine::TConnection> connection = Connection().Connection;
  TTableState& t = *FTable;
  try {
    t.Info = connection->DescribeTable(FTableName.str());
    t.Quoted = (t.Info.Schema.empty() ? "" : connection->QuoteIdentifier(t.Info.Schema) + ".") +
               connection->QuoteIdentifier(t.Info.Name.empty() ? FTableName.str() : t.Info.Name);
    // The key rows are read again by is hidden column 0: the row identity itself, or a column
    // of its own.
    // Where statements share one stream (PostgreSQL), only inside a transaction, the span the
    // application gave its reads: outside one each read again would be a snapshot (and, behind
    // a pooler, a session) of its own.
    t.Windowed = FWindowSize > 0 && !GetUniDirectional() && !t.Info.RefetchKey.empty() &&
                 !t.Info.ReturnsNoRow &&
                 (t.Info.RowIdentity.empty() || t.Info.RowIdentity == t.Info.RefetchKey) &&
                 (!connection->StreamsOneStatement() || connection->TransactionState().Open);
    t.SelectList = t.Info.RowIdentity.empty() ? (t.Windowed ? t.Info.RefetchKey + ", *" : "*")
                   : t.Info.RowVersion.empty()
                       ? t.Info.RowIdentity + ", *"
                       : t.Info.RowIdentity + ", " + t.Info.RowVersion + ", *";
    std::string order;
    if (!t.Info.RowIdentity.empty()) {
      order = t.Info.RowIdentity;
    } else {
      for (const std::string& k : t.Info.KeyColumns)
        order += (order.empty() ? "" : ", ") + connection->QuoteIdentifier(k);
    }
    std::unique_ptr<Engine::TCursor> cursor =
        connection->Prepare("SELECT " + t.SelectList + " FROM " + t.Quoted +
                            (order.empty() ? "" : " ORDER BY " + order));
    HasRow = cursor->Execute();
    // In the snapshot the rows are first read in.
    if (t.Windowed && !t.Info.RefetchGuard.empty())
      t.Generation = ReadInteger(*connection->Prepare(t.Info.RefetchGuard));
    t.Scales.clear();
    for (int c = 0; c < cursor->ColumnCount(); ++c) t.Scales.push_back(cursor->Describe(c).Scale);
    t.Connection = connection;
    return cursor;
  } catch (const Db::EDatabaseError& e) {
    t = TTableState();
    Db::DatabaseError(e, this);
  }
}

std::size_t TTable::WindowRecords(bool& AfterLastRow) const {
  const TTableState& t = *FTable;
  if (!t.Windowed) return 0;
  AfterLastRow = t.Connection->StreamsOneStatement();
  return static_cast<std::size_t>(FWindowSize);
}

std::unique_ptr<Engine::TCursor> TTable::RefetchCursor() {
  const TTableState& t = *FTable;
  Engine::TConnection& connection = *t.Connection;
  const std::string& key = t.Info.RefetchKey;
  try {
    std::unique_ptr<Engine::TCursor> cursor = connection.Prepare(
        "SELECT " + t.SelectList + " FROM " + t.Quoted + " WHERE " + key + " BETWEEN " +
        connection.Placeholder(1) + " AND " + connection.Placeholder(2) + " ORDER BY " + key);
    if (t.Info.RefetchGuard.empty()) return cursor;
    return std::make_unique<Engine::TCheckedCursor>(
        std::move(cursor), [this, guard = t.Info.RefetchGuard, generation = t.Generation] {
          if (ReadInteger(*FTable->Connection->Prepare(guard)) != generation)
            Db::DatabaseError(
                "The database's schema changed since the dataset was opened (a VACUUM may have "
                "given the table's rows new rowids); close and open it again",
                this);
        });
  } catch (const Db::EDatabaseError& e) {
    Db::DatabaseError(e, this);
  }
}

Engine::TBindValue TTableWriter::WriteValue(int Slot, const Engine::TRecordBuffer& Record) const {
  const Engine::TSlot& slot = Table.Private().Layout[Slot];
  Engine::TBindValue v = Engine::SlotBindValue(slot, Record);
  const int scale = Table.FTable->Scales[static_cast<std::size_t>(Slot)];
  if (v.Kind == Engine::TBindValue::bkBcd && scale >= 0 && !Bde::RoundFMTBCD(v.Bcd, scale))
    Engine::ColumnError(
        slot, "the value cannot be rounded to the column's " + std::to_string(scale) + " places");
  return v;
}

std::string TTableWriter::RowWhere(const Engine::TRecordBuffer& Record,
                                   const std::vector<bool>* Changed, bool KeyOnly) {
  TTableWriter& w = *this;
  const TTable::TTableState& t = *Table.FTable;
  const Engine::TRecordLayout& layout = Table.Private().Layout;
  const int hidden = Table.Private().Hidden;
  // A record posted without the values the engine stored (an INSTEAD rule's table) keeps none.
  const std::string* originals = layout.Originals(Record);
  if (originals && originals->empty()) originals = nullptr;
  std::string where;
  auto add = [&](const std::string& condition) {
    where += (where.empty() ? "" : " AND ") + condition;
  };
  // A column's old value exactly as the engine returned it; false when the record keeps none.
  // A key is compared by '=' too, which its index serves.
  auto compare = [&](int slot, const std::string& column, bool key) {
    if (!originals) return false;
    Engine::TBindValue old;
    Engine::TCompareForm form = Engine::cfEquals;
    if (!Engine::OriginalBindValue(*originals, slot, old, &form))
      Db::DatabaseError("Column '" + AnsiString(layout[slot].Name) +
                        "' holds a value that cannot be compared exactly, so the record cannot "
                        "be found again to be written");
    if (old.Kind == Engine::TBindValue::bkNull) {
      add(column + " IS NULL");
    } else if (key && form != Engine::cfEquals) {
      const std::string first = w.Next(old);
      add("(" + column + " = " + first + " AND " +
          w.Connection.ExactlyEquals(column, w.Next(std::move(old)), form) + ")");
    } else {
      add(w.Connection.ExactlyEquals(column, w.Next(std::move(old)), form));
    }
    return true;
  };
  std::vector<bool> isKey(static_cast<std::size_t>(layout.GetCount()), false);
  if (!t.Info.RowIdentity.empty()) {
    add(t.Info.RowIdentity + " = " + w.Next(Engine::SlotBindValue(layout[0], Record)));
    if (!t.Info.RowVersion.empty())
      add(t.Info.RowVersion + " = " + w.Next(Engine::SlotBindValue(layout[1], Record)));
  }
  for (const std::string& k : t.Info.KeyColumns) {
    const int slot = SlotByName(layout, hidden, k);
    if (slot < 0) Db::DatabaseError("Key column '" + AnsiString(k) + "' is not selected");
    isKey[static_cast<std::size_t>(slot)] = true;
    const std::string column = w.Connection.QuoteIdentifier(k);
    if (!compare(slot, column, true))
      add(column + " = " + w.Next(Engine::SlotBindValue(layout[slot], Record)));
  }
  // Without a key, and without a row version that tells a reused row identity apart (SQLite
  // hands a deleted rowid to the next row), all the row's values find it, whatever the mode.
  const bool byValues = t.Info.KeyColumns.empty() && t.Info.RowVersion.empty();
  const bool hasIdentity = !t.Info.KeyColumns.empty() || !t.Info.RowIdentity.empty();
  const Db::TUpdateMode mode = KeyOnly && hasIdentity ? Db::upWhereKeyOnly
                               : byValues             ? Db::upWhereAll
                                                      : Table.FUpdateMode;
  for (int i = hidden; i < layout.GetCount() && mode != Db::upWhereKeyOnly; ++i) {
    if (isKey[static_cast<std::size_t>(i)]) continue;
    if (mode == Db::upWhereChanged && !(Changed && (*Changed)[static_cast<std::size_t>(i)]))
      continue;
    compare(i, w.Connection.QuoteIdentifier(layout[i].Name), false);
  }
  if (where.empty())
    Db::DatabaseError(
        "The record cannot be found again: its table has no key and no column that can be "
        "compared");
  return where;
}

std::int64_t TTableWriter::CountRows(const TTable& Table, const Engine::TRecordBuffer& Record,
                                     const std::vector<bool>* Changed, bool AsRead, bool KeyOnly) {
  TTableWriter w(Table);
  std::string where = w.RowWhere(Record, Changed, KeyOnly);
  const Engine::TRecordLayout& record = Table.Private().Layout;
  const std::string* originals = record.Originals(Record);
  for (int i = Table.Private().Hidden; AsRead && i < record.GetCount(); ++i) {
    if (!(*Changed)[static_cast<std::size_t>(i)]) continue;
    Engine::TBindValue old;
    Engine::TCompareForm form = Engine::cfEquals;
    if (!originals || !Engine::OriginalBindValue(*originals, i, old, &form)) return -1;
    const std::string column = w.Connection.QuoteIdentifier(record[i].Name);
    where += old.Kind == Engine::TBindValue::bkNull
                 ? " AND " + column + " IS NULL"
                 : " AND " + w.Connection.ExactlyEquals(column, w.Next(std::move(old)), form);
  }
  return w.Count(where);
}

std::int64_t TTableWriter::Count(const std::string& Where) const {
  std::unique_ptr<Engine::TCursor> cursor = Prepare("SELECT count(*) FROM " + Table.FTable->Quoted +
                                                    (Where.empty() ? "" : " WHERE " + Where));
  return ReadInteger(*cursor);
}

void TTable::InternalPost(bool Inserting) {
  const Engine::TRecordBuffer* Old = Inserting ? nullptr : &Private().Active;
  Engine::TRecordBuffer& New = Private().Edit;
  TTableState& t = *FTable;
  const Engine::TRecordLayout& layout = Private().Layout;
  const int hidden = Private().Hidden;
  TTableWriter w(*this);
  std::vector<bool> changed(static_cast<std::size_t>(layout.GetCount()), false);
  std::string sql;
  if (Inserting) {
    std::string columns, values;
    for (int i = hidden; i < layout.GetCount(); ++i) {
      if (Engine::SlotIsNull(layout[i], New)) continue;  // leaves the column's default
      columns += (columns.empty() ? "" : ", ") + w.Connection.QuoteIdentifier(layout[i].Name);
      values += (values.empty() ? "" : ", ") + w.Next(w.WriteValue(i, New));
    }
    sql = "INSERT INTO " + t.Quoted +
          (columns.empty() ? " DEFAULT VALUES" : " (" + columns + ") VALUES (" + values + ")");
  } else {
    // Only what the edit changed is set: a column it left alone keeps its stored value.
    std::string set;
    for (int i = hidden; i < layout.GetCount(); ++i) {
      if (Engine::SameSlotValue(layout[i], *Old, New)) continue;
      changed[static_cast<std::size_t>(i)] = true;
      set += (set.empty() ? "" : ", ") + w.Connection.QuoteIdentifier(layout[i].Name) + " = " +
             w.Next(w.WriteValue(i, New));
    }
    if (set.empty()) return;  // nothing changed
    sql = "UPDATE " + t.Quoted + " SET " + set + " WHERE " + w.RowWhere(*Old, &changed);
  }
  if (!t.Info.ReturnsNoRow) sql += " RETURNING " + t.SelectList;

  Engine::TRecordBuffer fresh;
  try {
    InTransaction(w.Connection, [&] {
      if (!Inserting && t.Info.WrittenByTriggers) {
        // The triggers' count of changes says nothing of the rows they were given.
        const std::int64_t n = TTableWriter::CountRows(*this, *Old, &changed);
        if (n == 0) Db::DatabaseError(kNotFound);
        if (n > 1) Db::DatabaseError(kSeveral);
      }
      // A view's triggers may write elsewhere only: an appended row must show in the view.
      const bool viewAppend = Inserting && !t.Info.ReturnsNoRow && t.Info.KeyColumns.empty() &&
                              t.Info.RowIdentity.empty();
      const std::int64_t viewRows = viewAppend ? TTableWriter(*this).Count("") : 0;
      std::unique_ptr<Engine::TCursor> cursor = w.Prepare(sql);
      bool returned = cursor->Execute();
      if (t.Info.ReturnsNoRow) {
        // Confirmed by the count alone; the record stays as posted, and without the stored
        // values a later write would compare it is found again by its key alone.
        const std::int64_t n = cursor->RowsAffected();
        if (n > 1) Db::DatabaseError(kSeveral);
        returned = n == 1;
        fresh = New;
        if (std::string* originals = layout.Originals(fresh)) originals->clear();
      } else if (returned) {
        layout.Init(fresh);
        Engine::ReadRow(*cursor, layout, fresh);
        if (cursor->Next()) Db::DatabaseError(kSeveral);
      }
      const std::int64_t written =
          t.Info.WrittenByTriggers ? cursor->RowsChanged() : cursor->RowsAffected();
      // A view's triggers may write elsewhere only: the row must not be left as it was read.
      // A table's AFTER trigger may remove the row the statement returned: it must be there.
      const bool ownRow =
          !t.Info.WrittenByTriggers && (!t.Info.KeyColumns.empty() || !t.Info.RowIdentity.empty());
      if (returned && written > 0 &&
          (Inserting || !t.Info.WrittenByTriggers ||
           TTableWriter::CountRows(*this, *Old, &changed, true) <= 0) &&
          (!ownRow || TTableWriter::CountRows(*this, fresh, nullptr, false, true) > 0) &&
          (!viewAppend || TTableWriter(*this).Count("") > viewRows))
        return;
      if (returned && written > 0 && ownRow)
        Db::DatabaseError(std::string("The database did not store the ") +
                          (Inserting ? "record" : "change") +
                          " (a trigger of the table removed the row); nothing was written");
      if (Inserting)
        Db::DatabaseError(std::string("The database did not store the record (") +
                          (viewAppend
                               ? "the view shows no new row"
                               : "a trigger, rule or conflict clause of the table dropped it") +
                          "); nothing was written");
      if (TTableWriter::CountRows(*this, *Old, &changed) == 0) Db::DatabaseError(kNotFound);
      Db::DatabaseError(std::string("The database did not store the change (") +
                        (t.Info.WrittenByTriggers ? "the view's triggers did not store it"
                                                  : "a trigger or rule of the table dropped it") +
                        "); nothing was written");
    });
  } catch (const Db::EDatabaseError& e) {
    Db::DatabaseError(e, this);
  }
  New = std::move(fresh);
}

void TTable::InternalDelete() {
  const Engine::TRecordBuffer& Record = Private().Active;
  TTableState& t = *FTable;
  TTableWriter w(*this);
  const std::string sql = "DELETE FROM " + t.Quoted + " WHERE " + w.RowWhere(Record, nullptr);
  try {
    InTransaction(w.Connection, [&] {
      if (t.Info.WrittenByTriggers) {
        const std::int64_t n = TTableWriter::CountRows(*this, Record, nullptr);
        if (n == 0) Db::DatabaseError(kNotFound);
        if (n > 1)
          Db::DatabaseError("The record's key matches more than one row; nothing was deleted");
      }
      std::unique_ptr<Engine::TCursor> cursor = w.Prepare(sql);
      cursor->Execute();
      const std::int64_t n =
          t.Info.WrittenByTriggers ? cursor->RowsChanged() : cursor->RowsAffected();
      // The triggers' changes may all be elsewhere: the row must be gone from the view.
      if (n == 0 ||
          (t.Info.WrittenByTriggers && TTableWriter::CountRows(*this, Record, nullptr) > 0)) {
        if (n == 0 && TTableWriter::CountRows(*this, Record, nullptr) == 0)
          Db::DatabaseError(kNotFound);
        Db::DatabaseError(std::string("The database did not delete the record (") +
                          (t.Info.WrittenByTriggers ? "the view's triggers did not delete it"
                                                    : "a trigger or rule of the table kept it") +
                          ")");
      }
      if (n > 1 && !t.Info.WrittenByTriggers)
        Db::DatabaseError("The record's key matches more than one row; nothing was deleted");
    });
  } catch (const Db::EDatabaseError& e) {
    Db::DatabaseError(e, this);
  }
}

}  // namespace Dbtables
