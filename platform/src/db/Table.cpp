// TTable: one table's rows, each Post and Delete written through in its own transaction.
#include "DataSetPrivate.h"
#include "engine/Values.h"

namespace Dbtables {

// What CreateCursor learned about the table. InternalPost and InternalDelete build their
// statements from it, so it must match the query behind the open cursor.
struct TTable::TTableState {
  Engine::TTableInfo Info;
  std::string Quoted;      // the table name as an identifier
  std::string SelectList;  // the row identity (if any) and every column
  std::shared_ptr<Engine::TConnection> Connection;
};

namespace {

// Runs Write in a transaction of its own; the transaction is rolled back when it raises.
template <class F>
void InTransaction(Engine::TConnection& connection, F&& Write) {
  // Started outside the try, so a transaction that could not begin is not rolled back.
  connection.StartTransaction();
  try {
    Write();
    // A failing commit also reaches the handler, which rolls back and passes the same error on.
    connection.Commit();
  } catch (...) {
    connection.Rollback();
    throw;
  }
}

}  // namespace

VCL_IMPLEMENT_CLASS(TTable, TDBDataSet) {
  d.Property("TableName", &TTable::FTableName, &TTable::SetTableName);
}

TTable::TTable(Classes::TComponent* AOwner)
    : TDBDataSet(AOwner), FTable(std::make_unique<TTableState>()) {}

TTable::~TTable() = default;

void TTable::SetTableName(const AnsiString& Value) {
  CheckInactive();
  FTableName = Value;
}

// Counts the columns that SelectList puts ahead of the star: none without a row identity, one with
// it, two when a version follows. The two must agree, because RowWhere reads slots 0 and 1 by
// position.
int TTable::HiddenColumns() const {
  const Engine::TTableInfo& info = FTable->Info;
  return info.RowIdentity.empty() ? 0 : info.RowVersion.empty() ? 1 : 2;
}

std::unique_ptr<Engine::TCursor> TTable::CreateCursor(bool& HasRow) {
  if (FTableName.IsEmpty()) Db::DatabaseError("No table name given", this);
  std::shared_ptr<Engine::TConnection> connection = Connection().Connection;
  TTableState& t = *FTable;
  try {
    t.Info = connection->DescribeTable(FTableName.str());
    // Schema and name are quoted separately and joined by a dot. The name as given is used when
    // DescribeTable leaves Info.Name empty.
    t.Quoted = (t.Info.Schema.empty() ? "" : connection->QuoteIdentifier(t.Info.Schema) + ".") +
               connection->QuoteIdentifier(t.Info.Name.empty() ? FTableName.str() : t.Info.Name);
    t.SelectList = t.Info.RowIdentity.empty() ? "*"
                   : t.Info.RowVersion.empty()
                       ? t.Info.RowIdentity + ", *"
                       : t.Info.RowIdentity + ", " + t.Info.RowVersion + ", *";
    std::string order;
    // Sorting by the identity, or by all key columns in turn, gives the rows a repeatable order.
    if (!t.Info.RowIdentity.empty()) {
      order = t.Info.RowIdentity;
    } else {
      for (const std::string& k : t.Info.KeyColumns)
        order += (order.empty() ? "" : ", ") + connection->QuoteIdentifier(k);
    }
    std::unique_ptr<Engine::TCursor> cursor =
        connection->Prepare("SELECT " + t.SelectList + " FROM " + t.Quoted + " ORDER BY " + order);
    HasRow = cursor->Execute();
    // Kept so that later writes go through the connection that read the rows.
    t.Connection = connection;
    return cursor;
  } catch (const Db::EDatabaseError& e) {
    // Drops a partly filled state, so a failed open leaves no table description behind.
    t = TTableState();
    Db::DatabaseError(e.Message, this);
  }
}

namespace {

// Collects a statement's values while its text is built. The third call of Next stores the value
// at index 2 and returns placeholder 3, so the later loop can bind by index alone.
struct TWriteContext {
  Engine::TConnection& Connection;
  const Engine::TRecordLayout& Layout;
  int Hidden;
  std::vector<Engine::TBindValue> Values;
  std::string Sql;

  std::string Next(const Engine::TBindValue& v) {
    Values.push_back(v);
    return Connection.Placeholder(static_cast<int>(Values.size()));
  }
};

// A row of a table without a key: its identity, and its version where the engine has one.
std::string RowWhere(const Engine::TTableInfo& Info, TWriteContext& w,
                     const Engine::TRecordBuffer& Record) {
  // Compares with the values the row had when it was read. If its version has changed since, the
  // statement matches no row and the caller raises.
  std::string where = Info.RowIdentity + " = " + w.Next(Engine::SlotBindValue(w.Layout[0], Record));
  if (!Info.RowVersion.empty())
    where += " AND " + Info.RowVersion + " = " + w.Next(Engine::SlotBindValue(w.Layout[1], Record));
  return where;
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

// Writes the record and reads it back in the same transaction, so New also receives the defaults
// the engine filled in. Old is used for an update only.
void TTable::InternalPost(bool Inserting, const Engine::TRecordBuffer* Old,
                          Engine::TRecordBuffer& New) {
  TTableState& t = *FTable;
  const Engine::TRecordLayout& layout = Private().Layout;
  const int hidden = Private().Hidden;
  TWriteContext w{*t.Connection, layout, hidden, {}, {}};
  if (Inserting) {
    std::string columns, values;
    for (int i = hidden; i < layout.GetCount(); ++i) {
      if (Engine::SlotIsNull(layout[i], New)) continue;  // leaves the column's default
      columns += (columns.empty() ? "" : ", ") + w.Connection.QuoteIdentifier(layout[i].Name);
      values += (values.empty() ? "" : ", ") + w.Next(Engine::SlotBindValue(layout[i], New));
    }
    w.Sql = "INSERT INTO " + t.Quoted +
            (columns.empty() ? " DEFAULT VALUES" : " (" + columns + ") VALUES (" + values + ")");
  } else {
    std::string set;
    for (int i = hidden; i < layout.GetCount(); ++i) {
      // Only changed columns are set, so the statement does not write back old values of the
      // others.
      if (Engine::SameSlotValue(layout[i], *Old, New)) continue;
      set += (set.empty() ? "" : ", ") + w.Connection.QuoteIdentifier(layout[i].Name) + " = " +
             w.Next(Engine::SlotBindValue(layout[i], New));
    }
    if (set.empty()) return;  // nothing changed
    std::string where;
    if (!t.Info.RowIdentity.empty()) {
      where = RowWhere(t.Info, w, *Old);
    } else {
      // The old key values find the row, which lets an update change the key itself. With one
      // changed column and a two-column key, the new value takes placeholder 1 and the key 2 and
      // 3.
      for (const std::string& k : t.Info.KeyColumns) {
        const int slot = SlotByName(layout, hidden, k);
        if (slot < 0) Db::DatabaseError("Key column '" + AnsiString(k) + "' is not selected", this);
        where += (where.empty() ? "" : " AND ") + w.Connection.QuoteIdentifier(k) + " = " +
                 w.Next(Engine::SlotBindValue(layout[slot], *Old));
      }
    }
    w.Sql = "UPDATE " + t.Quoted + " SET " + set + " WHERE " + where;
  }
  // The same column list as the cursor's SELECT, so the returned row fits the layout, hidden slots
  // included.
  w.Sql += " RETURNING " + t.SelectList;

  Engine::TRecordBuffer fresh;
  try {
    InTransaction(w.Connection, [&] {
      std::unique_ptr<Engine::TCursor> cursor = w.Connection.Prepare(w.Sql);
      for (std::size_t i = 0; i < w.Values.size(); ++i)
        cursor->Bind(static_cast<int>(i), w.Values[i]);
      if (!cursor->Execute())
        Db::DatabaseError("The record was not found; another user changed or deleted it");
      layout.Init(fresh);
      Engine::ReadRow(*cursor, layout, fresh);
      // A second row means the key is not unique; raising inside the transaction undoes the change
      // to every matched row.
      if (cursor->Next())
        Db::DatabaseError("The record's key matches more than one row; nothing was written");
    });
  } catch (const Db::EDatabaseError& e) {
    Db::DatabaseError(e.Message, this);
  }
  // Assigned only after the commit, so a failed write leaves the caller's buffer unchanged.
  New = std::move(fresh);
}

void TTable::InternalDelete(const Engine::TRecordBuffer& Record) {
  TTableState& t = *FTable;
  const Engine::TRecordLayout& layout = Private().Layout;
  const int hidden = Private().Hidden;
  TWriteContext w{*t.Connection, layout, hidden, {}, {}};
  std::string where;
  if (!t.Info.RowIdentity.empty()) {
    where = RowWhere(t.Info, w, Record);
  } else {
    for (const std::string& k : t.Info.KeyColumns) {
      const int slot = SlotByName(layout, hidden, k);
      if (slot < 0) Db::DatabaseError("Key column '" + AnsiString(k) + "' is not selected", this);
      where += (where.empty() ? "" : " AND ") + w.Connection.QuoteIdentifier(k) + " = " +
               w.Next(Engine::SlotBindValue(layout[slot], Record));
    }
  }
  w.Sql = "DELETE FROM " + t.Quoted + " WHERE " + where;
  try {
    InTransaction(w.Connection, [&] {
      std::unique_ptr<Engine::TCursor> cursor = w.Connection.Prepare(w.Sql);
      for (std::size_t i = 0; i < w.Values.size(); ++i)
        cursor->Bind(static_cast<int>(i), w.Values[i]);
      cursor->Execute();
      // There is no RETURNING here, so the count shows whether exactly one row matched. It is read
      // before the commit, while a wrong count can still be rolled back.
      const std::int64_t n = cursor->RowsAffected();
      if (n == 0) Db::DatabaseError("The record was not found; another user changed or deleted it");
      if (n > 1)
        Db::DatabaseError("The record's key matches more than one row; nothing was deleted");
    });
  } catch (const Db::EDatabaseError& e) {
    Db::DatabaseError(e.Message, this);
  }
}

}  // namespace Dbtables
