// Binding, stepping and reading SQLite statements. SQLite keeps a number in a NUMERIC column as
// an integer or as a double with 15 significant digits, so a BCD value goes in as that integer
// or double, a value it would round is refused rather than written, and a value comes out as
// SQLite's own text of it reads.
#include "SqliteCursor.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <string_view>

#include "../engine/DateTimeText.h"
#include "../engine/Values.h"
#include "SqliteReal.h"
#include "SqliteText.h"

namespace Db::Engine {

namespace {

constexpr int kExactDigits = 15;
// The largest whole number of the Currency range.
constexpr double kBcdShownLimit = 922337203685477.0;
// Whole numbers below this are fewer than 10^15 ten-thousandths.
constexpr std::int64_t kDeferredWholeLimit = 100000000000;

// Int64ToFMTBCD of a whole number deferred as its ten-thousandths.
bool WholeToFMTBCD(const TDeferredBcd& Value, Bde::FMTBcd& Bcd) noexcept {
  Bde::Int64ToFMTBCD(Value.Raw / 10000, Bcd);
  return true;
}

// SqliteRealToFMTBCD of the REAL deferred as its ten-thousandths.
bool RealToFMTBCD(const TDeferredBcd& Value, Bde::FMTBcd& Bcd) noexcept {
  return SqliteTenThousandthsToFMTBCD(Value.Raw, Bcd);
}

bool IntegralText(std::string_view text, std::int64_t& value) noexcept {
  const std::size_t point = text.find('.');
  if (point != std::string_view::npos) text = text.substr(0, point);
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && p == text.data() + text.size();
}

}  // namespace

TSqliteCursor::TSqliteCursor(std::shared_ptr<TSqliteConnection> Connection,
                             TSqliteStmt Statement) noexcept
    : FConnection(std::move(Connection)),
      FOwnedStmt(std::move(Statement)),
      FStmt(FOwnedStmt.get()) {}

int TSqliteCursor::ParamCount() const {
  return sqlite3_bind_parameter_count(FStmt);
}

void TSqliteCursor::BindExact(int Index, const Bde::FMTBcd& Value) {
  char text[Bde::MaxFMTBcdTextLength];
  const std::size_t n = Bde::FMTBCDToChars(Value, text);
  if (n == 0) DatabaseError("Invalid BCD value");
  sqlite3* db = FConnection->Handle();
  std::int64_t whole;
  if (Bde::FMTBCDIsIntegral(Value) && IntegralText(std::string_view(text, n), whole)) {
    CheckSqlite(db, sqlite3_bind_int64(FStmt, Index, whole));
    return;
  }
  if (Bde::FMTBCDSignificantDigits(Value) > kExactDigits)
    DatabaseError("The value " + AnsiString(text, static_cast<int>(n)) +
                  " has more than 15 significant digits, which SQLite would round; it was not "
                  "written");
  // A REAL, as a NUMERIC column stores it: text would compare as text wherever no column lends
  // the value its affinity (an expression, a function's argument).
  const double real = FConnection->StoredReal(std::string_view(text, n));
  CheckSqlite(db, sqlite3_bind_double(FStmt, Index, real));
}

void TSqliteCursor::Bind(int Index, const TBindValue& Value) {
  sqlite3* db = FConnection->Handle();
  // A statement run before takes new values only once reset (its outcome was read then).
  sqlite3_reset(FStmt);
  FHasRow = false;
  const int i = Index + 1;
  switch (Value.Kind) {
    case TBindValue::bkNull:
      return CheckSqlite(db, sqlite3_bind_null(FStmt, i));
    case TBindValue::bkInteger:
    case TBindValue::bkBoolean:
      return CheckSqlite(db, sqlite3_bind_int64(FStmt, i, Value.Int));
    case TBindValue::bkFloat:
      return CheckSqlite(db, sqlite3_bind_double(FStmt, i, Value.Float));
    case TBindValue::bkCurrency: {
      Bde::FMTBcd b;
      Bde::CurrToFMTBCD(Currency::FromRaw(Value.Int), b, 32, 4);
      return BindExact(i, b);
    }
    case TBindValue::bkBcd:
      return BindExact(i, Value.Bcd);
    case TBindValue::bkText:
      return CheckSqlite(db, BindSqliteText(FConnection->Utf8(), FStmt, i, Value.Text));
    case TBindValue::bkEngineText: {  // the engine's own bytes, as it handed them out
      const std::string& t = Value.Text;
      return CheckSqlite(
          db, sqlite3_bind_text(FStmt, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT));
    }
    case TBindValue::bkBlob: {
      const std::string& t = Value.Text;
      return CheckSqlite(
          db, sqlite3_bind_blob(FStmt, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT));
    }
    case TBindValue::bkDate:
    case TBindValue::bkTime:
    case TBindValue::bkDateTime: {
      const std::string t = BindValueText(Value);
      return CheckSqlite(
          db, sqlite3_bind_text(FStmt, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT));
    }
  }
}

bool TSqliteCursor::HasDefault(const char* Database, const char* Table, const char* Column) const {
  sqlite3* db = FConnection->Handle();
  TSqliteStmt owned;
  if (PrepareSqlite(db, "SELECT dflt_value FROM pragma_table_info(?1, ?2) WHERE name = ?3", -1,
                    owned) != SQLITE_OK)
    return false;
  sqlite3_stmt* stmt = owned.get();
  sqlite3_bind_text(stmt, 1, Table, -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 2, Database ? Database : "main", -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 3, Column, -1, SQLITE_TRANSIENT);
  return sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL;
}

bool TSqliteCursor::Step() {
  const int rc = sqlite3_step(FStmt);
  if (rc == SQLITE_ROW) return FHasRow = true;
  return StepEnded(rc);
}

bool TSqliteCursor::StepEnded(int Code) {
  const int rc = Code;
  FHasRow = false;
  if (rc == SQLITE_DONE) {
    // sqlite3_changes64 keeps the count of the last statement that wrote rows, which a statement
    // that writes none (CREATE, SELECT) would otherwise inherit.
    sqlite3* db = FConnection->Handle();
    FTotalChanges = sqlite3_total_changes64(db) - FTotalChangesBefore;
    FChanges = FTotalChanges != 0 ? sqlite3_changes64(db) : 0;
    return false;
  }
  // sqlite3_step's own code may be generic; the connection's message is the specific one.
  const AnsiString message = FConnection->ErrorMessage(rc);
  sqlite3_reset(FStmt);
  SqliteError(rc, message);
}

bool TSqliteCursor::Execute() {
  CheckNotCancelled();
  FConnection->CheckTransaction();
  sqlite3_reset(FStmt);
  FChanges = 0;
  FTotalChanges = 0;
  FTotalChangesBefore = sqlite3_total_changes64(FConnection->Handle());
  return Step();
}

bool TSqliteCursor::Next() {
  if (!FHasRow) return false;
  return Step();
}

int TSqliteCursor::ColumnCount() const {
  return sqlite3_column_count(FStmt);
}

TColumnDesc TSqliteCursor::Describe(int Column) const {
  TColumnDesc d = MapDeclaredType(sqlite3_column_decltype(FStmt, Column));
  d.Name = FromSqliteText(FConnection->Utf8(), sqlite3_column_name(FStmt, Column));
  if (d.DataType == ftUnknown) {
    d.Untyped = true;
    switch (FHasRow ? sqlite3_column_type(FStmt, Column) : SQLITE_NULL) {
      case SQLITE_INTEGER:
      case SQLITE_FLOAT:
        // An expression over a DECIMAL column (a sum, a product, a CASE) is an INTEGER in a row
        // where it is whole and a REAL in the next, so one row's storage class says nothing of
        // the others; a BCD column holds both exactly, as PostgreSQL's numeric does. A first
        // value beyond the Currency range, which a BCD field could not show, keeps the integer
        // or float type.
        if (std::fabs(sqlite3_column_double(FStmt, Column)) <= kBcdShownLimit) {
          d.DataType = ftBCD;
          d.Precision = 32;  // as a bare DECIMAL column
          d.Size = 4;
        } else {
          d.DataType = sqlite3_column_type(FStmt, Column) == SQLITE_INTEGER ? ftLargeint : ftFloat;
        }
        break;
      case SQLITE_BLOB:
        d.DataType = ftBlob;
        break;
      default:
        d.DataType = ftString;
        break;
    }
  }
  const char* table = sqlite3_column_table_name(FStmt, Column);
  const char* origin = sqlite3_column_origin_name(FStmt, Column);
  const char* database = sqlite3_column_database_name(FStmt, Column);
  if (table && origin) {
    int notNull = 0, primaryKey = 0, autoInc = 0;
    if (sqlite3_table_column_metadata(FConnection->Handle(), database, table, origin, nullptr,
                                      nullptr, &notNull, &primaryKey, &autoInc) == SQLITE_OK)
      // A NOT NULL column with a default gets its value from the database when left null.
      d.Required = notNull != 0 && !HasDefault(database, table, origin);
  }
  return d;
}

void TSqliteCursor::Read(int Column, const TSlot& Slot, TRecordBuffer& Record) const {
  // The column's value is looked up once: each sqlite3_column_* call finds the statement's row
  // and column again, which costs more per row than reading most values. The value needs no
  // protection of SQLite's: the connection is opened without its mutex and used by one thread
  // at a time.
  sqlite3_value* const value = sqlite3_column_value(FStmt, Column);
  if (Slot.DataType == ftBCD) {
    // A value reads as SQLite's own text of it would (15 significant digits for a double);
    // integers and most doubles are read as such, which is several times cheaper than the
    // text, and only a text that is no number needs a second look.
    Bde::FMTBcd bcd;
    switch (sqlite3_value_type(value)) {
      case SQLITE_INTEGER:
        Bde::Int64ToFMTBCD(sqlite3_value_int64(value), bcd);
        return PutSlot(Slot, Record, bcd);
      case SQLITE_FLOAT:
        if (SqliteRealToFMTBCD(sqlite3_value_double(value), bcd)) return PutSlot(Slot, Record, bcd);
        break;
      default:
        break;
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (!text) return SetSlotNull(Slot, Record);
    const std::size_t n = static_cast<std::size_t>(sqlite3_value_bytes(value));
    if (Bde::TextToFMTBCD(std::string_view(text, n), bcd)) return PutSlot(Slot, Record, bcd);
    if (sqlite3_value_type(value) == SQLITE_BLOB) ColumnError(Slot, "holds binary data");
    // raises, naming the value
    return StoreSqliteText(FConnection->Utf8(), Slot, Record, std::string_view(text, n));
  }
  switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
      return SetSlotNull(Slot, Record);
    case SQLITE_INTEGER:
      if (Slot.StringIndex < 0) return StoreInt64(Slot, Record, sqlite3_value_int64(value));
      break;
    case SQLITE_FLOAT:
      // A BCD value is taken from SQLite's own text of the double, exact to its 15 digits.
      if (Slot.StringIndex < 0 && Slot.DataType != ftBCD)
        return StoreDouble(Slot, Record, sqlite3_value_double(value));
      break;
    case SQLITE_BLOB:
      if (Slot.StringIndex < 0) ColumnError(Slot, "holds binary data");
      {
        const void* data = sqlite3_value_blob(value);
        const int n = sqlite3_value_bytes(value);
        SlotString(Slot, Record)
            .assign(static_cast<const char*>(data), static_cast<std::size_t>(n));
        Record.Data[Slot.Offset] = 1;
        return;
      }
    default:
      break;
  }
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  const int n = sqlite3_value_bytes(value);
  StoreSqliteText(FConnection->Utf8(), Slot, Record,
                  std::string_view(text ? text : "", static_cast<std::size_t>(n)));
}

inline bool TSqliteCursor::KeepDeferred(int Column, const TSlot& Slot,
                                        TRecordBuffer& Record) const {
  // A REAL that is a whole number of ten-thousandths (most amounts) is kept as that number: a
  // field reading it as Currency needs neither its record nor the record's conversion.
  if (Slot.DataType != ftBCD) return false;
  sqlite3_value* const value = sqlite3_column_value(FStmt, Column);
  std::int64_t raw;
  switch (sqlite3_value_type(value)) {
    case SQLITE_FLOAT:
      if (!SqliteRealTenThousandths(sqlite3_value_double(value), raw)) return false;
      PutDeferredBcd(Slot, Record, TDeferredBcd{raw, RealToFMTBCD, 0});
      return true;
    case SQLITE_INTEGER:
      raw = sqlite3_value_int64(value);
      if (raw >= kDeferredWholeLimit || raw <= -kDeferredWholeLimit) return false;
      PutDeferredBcd(Slot, Record, TDeferredBcd{raw * 10000, WholeToFMTBCD, 0});
      return true;
    default:
      return false;
  }
}

inline void TSqliteCursor::ReadForward(int Column, const TSlot& Slot, TRecordBuffer& Record) const {
  if (!KeepDeferred(Column, Slot, Record)) Read(Column, Slot, Record);
}

inline void TSqliteCursor::ReadRowForward(const TRecordLayout& Layout, TRecordBuffer& Record) const {
  ReadRowOf<true>(*this, Layout, Record);
}

bool TSqliteCursor::NextForward(const TRecordLayout& Layout, TRecordBuffer& Record) {
  return NextForwardOf(*this, Layout, Record);
}

void TSqliteCursor::ReadOriginals(std::string& Row) const {
  const int columns = sqlite3_column_count(FStmt);
  for (int c = 0; c < columns; ++c) {
    switch (sqlite3_column_type(FStmt, c)) {
      case SQLITE_NULL:
        AppendOriginalNull(Row);
        break;
      case SQLITE_INTEGER:
        AppendOriginalInteger(Row, sqlite3_column_int64(FStmt, c));
        break;
      case SQLITE_FLOAT:
        // The double itself: bound back, it compares equal to the stored one bit for bit.
        AppendOriginalFloat(Row, sqlite3_column_double(FStmt, c));
        break;
      case SQLITE_TEXT: {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, c));
        const int n = sqlite3_column_bytes(FStmt, c);
        AppendOriginalText(Row, std::string_view(text ? text : "", static_cast<std::size_t>(n)));
        break;
      }
      default: {
        const void* bytes = sqlite3_column_blob(FStmt, c);
        const int n = sqlite3_column_bytes(FStmt, c);
        AppendOriginalBlob(
            Row, std::string_view(static_cast<const char*>(bytes), static_cast<std::size_t>(n)));
        break;
      }
    }
  }
}

}  // namespace Db::Engine
