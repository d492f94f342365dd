// What every engine does alike, each with its own column types and its own error codes: declared
// types get their field classes and values, decimal parameters are bound as the engine's own
// numbers, a stored value no field can hold reads as a marker while the rest of the table reads
// on, and errors carry the engine's code and leave nothing written. What only one engine has is in
// SqliteEngineTest.cpp and PgEngineTest.cpp.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/TestDatabase.h"
#include "vcl/DBTables.h"

namespace {

using voskel::test::DatabaseTest;
using voskel::test::RawRows;

class EngineTest : public DatabaseTest {
 protected:
  bool Sqlite() const { return db->Engine() == "SQLite"; }
  std::unique_ptr<TQuery> Query(const std::string& Sql) {
    auto q = std::make_unique<TQuery>(nullptr);
    q->SetName("Query1");
    q->SetDatabaseName(db->DatabaseName());
    q->GetSQL()->SetText(Sql.c_str());
    return q;
  }
  static std::string BcdText(const TField* Field) {
    FMTBcd bcd;
    if (!Field->GetData(&bcd)) return "null";
    return FMTBCDToText(bcd).str();
  }
};

// A column's field: its class, type, size and precision, and the value of the first row (for a
// BCD field the exact text of its record; "server" for the text the server writes). The second
// row is all NULL.
struct TypeCase {
  const char* Name;
  TMetaClass* Class;
  TFieldType Type;
  int Size, Precision;
  std::string Text;
};

struct EngineTypes {
  const char* Create;
  const char* Insert;
  const char* Select;
  std::vector<TypeCase> Cases;
};

EngineTypes SqliteTypes() {
  return {
      "CREATE TABLE types (A MONEY, B CURRENCY, C BLOB, D TEXT, E NUMERIC, F INT8, G TINYINT, "
      "H FLOAT, I NVARCHAR(7), J DATETIME, K WHATEVER, L NUMERIC(10))",
      "INSERT INTO types VALUES (1.5, 2, x'00ff', 't', 3, 4, 5, 6.5, 'i', "
      "'2020-01-02 03:04:05', 'w', 12); INSERT INTO types DEFAULT VALUES",
      "SELECT * FROM types ORDER BY rowid",
      {
          {"A", TCurrencyField::StaticClass(), ftCurrency, 0, 0, "1.5"},
          {"B", TCurrencyField::StaticClass(), ftCurrency, 0, 0, "2"},
          {"C", TBlobField::StaticClass(), ftBlob, 0, 0, std::string("\0\xff", 2)},
          {"D", TStringField::StaticClass(), ftString, 0, 0, "t"},
          {"E", TBCDField::StaticClass(), ftBCD, 4, 32, "3"},
          {"F", TLargeintField::StaticClass(), ftLargeint, 0, 0, "4"},
          {"G", TLargeintField::StaticClass(), ftLargeint, 0, 0, "5"},
          {"H", TFloatField::StaticClass(), ftFloat, 0, 0, "6.5"},
          {"I", TStringField::StaticClass(), ftString, 7, 0, "i"},
          {"J", TDateTimeField::StaticClass(), ftDateTime, 0, 0, "2020-01-02 03:04:05"},
          {"K", TStringField::StaticClass(), ftString, 0, 0, "w"},
          {"L", TBCDField::StaticClass(), ftBCD, 0, 10, "12"},
      }};
}

EngineTypes PgTypes() {
  return {
      "CREATE TABLE types (id integer PRIMARY KEY, price numeric(12,4), bare numeric, big "
      "numeric(30,4), cash money, qty smallint, cnt bigint, rate double precision, ratio "
      "real, note text, code varchar(7), flag char(3), paid boolean, due date, stamp "
      "timestamp, zoned timestamptz, at time, atz timetz, raw bytea)",
      "INSERT INTO types VALUES (1, 1234.5678, 1.23456789012345678901, "
      "-12345678901234567890.1234, -1234.56, -7, 5000000000, 0.1, 0.25, 'long text', 'abc', "
      "'ab', true, '2024-02-29', '2024-02-29 13:45:30.125', '2024-02-29 13:45:30', "
      "'13:45:30', '13:45:30+05:30', '\\x00ff41'); INSERT INTO types (id) VALUES (2)",
      "SELECT * FROM types ORDER BY id",
      {
          {"price", TBCDField::StaticClass(), ftBCD, 4, 12, "1234.5678"},
          {"bare", TBCDField::StaticClass(), ftBCD, 4, 32, "1.23456789012345678901"},
          {"big", TBCDField::StaticClass(), ftBCD, 4, 30, "-12345678901234567890.1234"},
          {"cash", TCurrencyField::StaticClass(), ftCurrency, 0, 0, "-1234.56"},
          {"qty", TSmallintField::StaticClass(), ftSmallint, 0, 0, "-7"},
          {"cnt", TLargeintField::StaticClass(), ftLargeint, 0, 0, "5000000000"},
          {"rate", TFloatField::StaticClass(), ftFloat, 0, 0, "0.1"},
          {"ratio", TFloatField::StaticClass(), ftFloat, 0, 0, "0.25"},
          {"note", TStringField::StaticClass(), ftString, 0, 0, "long text"},
          {"code", TStringField::StaticClass(), ftString, 7, 0, "abc"},
          {"flag", TStringField::StaticClass(), ftString, 3, 0, "ab "},
          {"paid", TBooleanField::StaticClass(), ftBoolean, 0, 0, "True"},
          {"due", TDateField::StaticClass(), ftDate, 0, 0, "2024-02-29"},
          {"stamp", TDateTimeField::StaticClass(), ftDateTime, 0, 0, "2024-02-29 13:45:30.125"},
          // the server's text, with the offset
          {"zoned", TStringField::StaticClass(), ftString, 0, 0, "server"},
          {"at", TTimeField::StaticClass(), ftTime, 0, 0, "13:45:30"},
          {"atz", TStringField::StaticClass(), ftString, 0, 0, "server"},
          {"raw", TBlobField::StaticClass(), ftBlob, 0, 0,
           std::string("\0\xff"
                       "A",
                       3)},
      }};
}

TEST_P(EngineTest, DeclaredTypesGetTheirFieldsAndValues) {
  const EngineTypes types = Sqlite() ? SqliteTypes() : PgTypes();
  db->Exec(types.Create);
  db->Exec(types.Insert);
  auto q = Query(types.Select);
  q->Open();
  for (const TypeCase& c : types.Cases) {
    SCOPED_TRACE(c.Name);
    const TFieldDef* def = q->GetFieldDefs()->Find(c.Name);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->GetDataType(), c.Type);
    EXPECT_EQ(def->GetSize(), c.Size);
    EXPECT_EQ(def->GetPrecision(), c.Precision);
    TField* f = q->FieldByName(c.Name);
    EXPECT_EQ(f->ClassType(), c.Class);
    EXPECT_EQ(f->GetSize(), c.Size);
    if (c.Type == ftBCD)
      EXPECT_EQ(BcdText(f), c.Text);
    else if (c.Text == "server")
      EXPECT_EQ(f->GetAsString().str(),
                db->Query("SELECT " + std::string(c.Name) + " FROM types WHERE id = 1")[0][0]);
    else
      EXPECT_EQ(f->GetAsString().str(), c.Text);
  }
  if (Sqlite()) {
    EXPECT_EQ(q->FieldByName("A")->GetDisplayText(), "$1.50");
    EXPECT_EQ(q->FieldByName("C")->GetDisplayText(), "(BLOB)");
  } else {
    EXPECT_TRUE(q->GetFieldDefs()->Find("id")->GetRequired());
    EXPECT_FALSE(q->GetFieldDefs()->Find("price")->GetRequired());
    EXPECT_DOUBLE_EQ(q->FieldByName("cash")->GetAsFloat(), -1234.56);
  }
  q->Next();
  for (const TypeCase& c : types.Cases) EXPECT_TRUE(q->FieldByName(c.Name)->IsNull()) << c.Name;
}

// A decimal parameter's text and what the statement makes of it (null: refused).
struct ParamCase {
  const char* Text;
  const char* Result;
};

struct EngineParams {
  const char* Sql;  // R from the decimal :P, D from the Currency :C
  std::vector<ParamCase> Cases;
  std::int64_t CurrencyRaw;
  const char* CurrencyResult;
};

EngineParams SqliteParams() {
  return {"SELECT typeof(:P) AS R, typeof(:C) AS D",
          {
              {"1.5", "real"},
              {"2.0000", "integer"},
              {"-9223372036854775808", "integer"},
              {"100000000000000000000", "real"},
              {"0.123456789012345", "real"},
              {"0.1234567890123456", nullptr},
              {"123456789012345678901", nullptr},
          },
          15000,
          "real"};
}

EngineParams PgParams() {
  return {"SELECT :P + 1 AS R, :C * 2 AS D",
          {
              {"1.5", "2.5"},
              {"-0.0001", "0.9999"},
              {"2.00", "3"},
              {"123456789012.5", "123456789013.5"},
          },
          12500,
          "2.5"};
}

// A decimal parameter is bound as the number the engine keeps: on SQLite the REAL or INTEGER a
// column would store (a value SQLite would round is refused), on PostgreSQL the numeric it is
// where the server would take an integer from the statement (a whole one stays an integer).
TEST_P(EngineTest, DecimalParametersAreBoundAsTheEnginesOwnNumbers) {
  const EngineParams params = Sqlite() ? SqliteParams() : PgParams();
  auto q = Query(params.Sql);
  for (const ParamCase& c : params.Cases) {
    SCOPED_TRACE(c.Text);
    FMTBcd b;
    ASSERT_TRUE(TextToFMTBCD(c.Text, b));
    q->ParamByName("P")->SetAsBCD(b);
    q->ParamByName("C")->SetAsCurrency(Currency::FromRaw(params.CurrencyRaw));
    if (!c.Result) {
      EXPECT_THROW(q->Open(), EDatabaseError);
      continue;
    }
    q->Open();
    EXPECT_EQ(q->FieldByName("R")->GetAsString(), c.Result);
    EXPECT_EQ(q->FieldByName("D")->GetAsString(), params.CurrencyResult);
    q->Close();
  }
}

// A stored value: its SQL literal, and the states and display text its fields get.
struct MarkerCase {
  const char* V;  // in a decimal column
  const char* D;  // in a date column and a date-time one
  TValueState VState;
  const char* VText;
  TValueState DState;
};

struct EngineMarkers {
  const char* Create;
  std::vector<MarkerCase> Cases;
  int Mended;  // a row whose v is unreadable, and how the engine's client writes it and its d
  const char* MendedV;
  const char* MendedD;
};

EngineMarkers SqliteMarkers() {
  return {"CREATE TABLE w (id INTEGER PRIMARY KEY, v DECIMAL(10,2), d DATE, s DATETIME, t TEXT)",
          {
              {"1e200", "'2024-02-29'", vsOverflow, "BCD Overflow", vsValue},
              {"-1e200", "'2024-13-45'", vsOverflow, "BCD Overflow", vsUnreadable},
              {"1e-100", "'2023-02-29'", vsValue, "0", vsUnreadable},  // below every scale: 0
              {"-1e-100", "'x'", vsValue, "0", vsUnreadable},
              {"1e40", "NULL", vsValue, "BCD Overflow", vsNull},  // beyond Currency, as before
              {"9e999", "'2024-01-01'", vsUnreadable, "Invalid Value", vsValue},  // infinity
              {"-9e999", "'2024-01-01'", vsUnreadable, "Invalid Value", vsValue},
              {"'twelve'", "'2024-01-01'", vsUnreadable, "Invalid Value", vsValue},
              {"x'01'", "'2024-01-01'", vsUnreadable, "Invalid Value", vsValue},
              {"'1.5e-70'", "'2024-01-01'", vsValue, "0", vsValue},
              {"1.25", "'2024-01-01'", vsValue, "1.25", vsValue},
              {"1.25", "0.5", vsValue, "1.25", vsUnreadable},  // a Julian day of 4714 BC
              {"1.25", "-9e999", vsValue, "1.25", vsUnreadable},
          },
          6,
          "Inf",
          "2024-01-01"};
}

EngineMarkers PgMarkers() {
  return {"CREATE TABLE w (id integer PRIMARY KEY, v numeric, d date, s timestamp, t text)",
          {
              {"1e64", "'2024-02-29'", vsOverflow, "BCD Overflow", vsValue},
              {"-1e64", "'infinity'", vsOverflow, "BCD Overflow", vsUnreadable},
              {"'NaN'", "'-infinity'", vsUnreadable, "Invalid Value", vsUnreadable},
              {"'Infinity'", "'2024-01-01'", vsUnreadable, "Invalid Value", vsValue},
              {"'-Infinity'", "'2024-01-01'", vsUnreadable, "Invalid Value", vsValue},
              {"1e-100", "NULL", vsValue, "0", vsNull},  // below every scale a field shows: 0
              {"1e40", "'2024-01-01'", vsValue, "BCD Overflow", vsValue},  // beyond Currency
              {"1.25", "'2024-01-01'", vsValue, "1.25", vsValue},
          },
          3,
          "NaN",
          "-infinity"};
}

// One stored value no field can hold never stops a read: it keeps a state of its own, shows a
// marker and makes the getters raise, and the rest of the row and the rows after it read.
TEST_P(EngineTest, AValueNoFieldCanHoldShowsAMarkerAndTheRestReads) {
  const EngineMarkers markers = Sqlite() ? SqliteMarkers() : PgMarkers();
  db->Exec(markers.Create);
  int id = 0;
  for (const MarkerCase& c : markers.Cases) {
    const std::string n = std::to_string(++id);
    db->Exec("INSERT INTO w VALUES (" + n + ", " + c.V + ", " + c.D + ", " + c.D + ", 'row " + n +
             "')");
  }
  auto t = OpenTable("w");
  TField* v = t->FieldByName("v");
  TField* d = t->FieldByName("d");
  TField* s = t->FieldByName("s");
  id = 0;
  for (const MarkerCase& c : markers.Cases) {
    ++id;
    SCOPED_TRACE(c.V);
    ASSERT_FALSE(t->GetEof());
    EXPECT_EQ(t->FieldByName("t")->GetAsString(), "row " + std::to_string(id));
    EXPECT_EQ(v->GetValueState(), c.VState);
    EXPECT_EQ(v->GetDisplayText(), c.VText);
    EXPECT_EQ(v->GetEditText(), c.VText);
    EXPECT_FALSE(v->IsNull());
    EXPECT_EQ(d->GetValueState(), c.DState);
    EXPECT_EQ(s->GetValueState(), c.DState);
    if (c.DState == vsUnreadable) {
      EXPECT_EQ(d->GetDisplayText(), "Invalid Value");
      EXPECT_THROW(d->GetAsDateTime(), EDatabaseError);
    }
    if (c.VState != vsValue) {
      FMTBcd bcd;
      EXPECT_THROW(v->GetData(&bcd), EDatabaseError);
      EXPECT_THROW(v->GetAsCurrency(), EDatabaseError);
      EXPECT_THROW(v->GetAsString(), EDatabaseError);
      EXPECT_THROW(v->GetAsVariant(), EDatabaseError);
      try {
        v->GetAsFloat();
        ADD_FAILURE() << "no error";
      } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message.Pos("Field 'v'"), 0) << e.Message;
      }
    }
    t->Next();
  }
  EXPECT_TRUE(t->GetEof());
  // The row can be mended: another column is written, the unread value left as it is; the
  // value that cannot be read is only ever replaced.
  const std::string where = " FROM w WHERE id = " + std::to_string(markers.Mended);
  t->First();
  t->MoveBy(markers.Mended - 1);
  ASSERT_EQ(v->GetValueState(), vsUnreadable);
  t->Edit();
  t->FieldByName("t")->SetAsString("seen");
  t->Post();
  EXPECT_EQ(db->Query("SELECT v, d, t" + where),
            (RawRows{{markers.MendedV, markers.MendedD, "seen"}}));
  t->Edit();
  v->SetAsString("2.5");
  t->Post();
  EXPECT_EQ(db->Query("SELECT v, t" + where), (RawRows{{"2.5", "seen"}}));
  if (Sqlite()) return;
  // Places beyond the 63 a record holds are cut, not rounded, so that rounding at any scale
  // afterwards is the value's own: 0.00499...95 stays below 0.005.
  const std::string nines(61, '9');
  db->Exec("INSERT INTO w (id, v) VALUES (100, 0.004" + nines + "995)");
  auto q = Query("SELECT v FROM w WHERE id = 100");
  q->Open();
  EXPECT_EQ(BcdText(q->FieldByName("v")), "0.004" + nines.substr(1));  // 63 places
}

// A statement: its text, run as a query (Open) or not (ExecSQL); for one the engine refuses, what
// its message says, the engine's code (SQLite's extended result code) or SQLSTATE, and whether
// the message starts with the dataset's name (as one the statement's preparation raises does).
struct ErrorCase {
  const char* Sql;
  bool Open;
  std::vector<const char*> Contains;  // none: it runs
  int Code;
  const char* State;
  bool Named;
};

struct EngineErrors {
  std::vector<ErrorCase> Statements;
  ErrorCase Duplicate, Check;  // a table's post of a duplicate key and of a value failing a check
  RawRows Stored;              // what the table holds at the end
};

EngineErrors SqliteErrors() {
  return {{
              {"SELEKT 1", false, {"syntax error"}, SQLITE_ERROR, "", true},
              {"INSERT INTO a VALUES (1, 2)",
               false,
               {"UNIQUE constraint failed: a.id"},
               SQLITE_CONSTRAINT_PRIMARYKEY,
               "",
               false},
              {"INSERT INTO a VALUES (3, -1)",
               false,
               {"CHECK constraint failed"},
               SQLITE_CONSTRAINT_CHECK,
               "",
               false},
              {"INSERT INTO a VALUES (3, NULL)",
               false,
               {"NOT NULL constraint failed: a.v"},
               SQLITE_CONSTRAINT_NOTNULL,
               "",
               false},
              {"INSERT INTO a VALUES (3, 2)", false, {}, 0, "", false},
          },
          {"", false, {"UNIQUE constraint failed: a.id"}, SQLITE_CONSTRAINT_PRIMARYKEY, "", false},
          {"", false, {"CHECK constraint failed"}, SQLITE_CONSTRAINT_CHECK, "", false},
          {{"1", "1"}, {"2", "5"}, {"3", "2"}}};
}

EngineErrors PgErrors() {
  return {{
              {"SELEKT 1", true, {"syntax error"}, 0, "42601", true},
              {"SELECT * FROM nowhere",
               true,
               {"relation \"nowhere\" does not exist (SQLSTATE 42P01)"},
               0,
               "42P01",
               true},
              {"SELECT 1/0", true, {"division by zero"}, 0, "22012", false},
              {"SELECT 1; SELECT 2", true, {"Only one SQL statement"}, 0, "42601", true},
              {"SELECT ';' AS a; -- one", true, {}, 0, "", false},
              {"SELECT $$ ; $$ AS a", true, {}, 0, "", false},
              {"INSERT INTO a VALUES (3, NULL)",
               false,
               {"violates not-null constraint"},
               0,
               "23502",
               false},
          },
          {"",
           false,
           {"duplicate key value violates unique constraint", "Key (id)=(1) already exists."},
           0,
           "23505",
           false},
          {"", false, {"violates check constraint"}, 0, "23514", false},
          {{"1", "1"}, {"2", "5"}}};
}

// Engine errors carry the engine's own code, also through a named dataset's message prefix, and
// leave nothing written; the session is usable after them.
TEST_P(EngineTest, ErrorsCarryTheEnginesCodeAndLeaveNothingWritten) {
  const EngineErrors errors = Sqlite() ? SqliteErrors() : PgErrors();
  db->Exec("CREATE TABLE a (id integer PRIMARY KEY, v numeric(6,2) NOT NULL CHECK (v >= 0))");
  db->Exec("INSERT INTO a VALUES (1, 1)");
  const auto expectError = [](const ErrorCase& Expected, const EDatabaseError& e) {
    for (const char* text : Expected.Contains) EXPECT_NE(e.Message.Pos(text), 0) << e.Message;
    EXPECT_EQ(e.ErrorCode, Expected.Code) << e.Message;
    EXPECT_EQ(e.SqlState, Expected.State) << e.Message;
  };
  for (const ErrorCase& c : errors.Statements) {
    SCOPED_TRACE(c.Sql);
    auto q = Query(c.Sql);
    try {
      if (c.Open)
        q->Open();
      else
        q->ExecSQL();
      EXPECT_TRUE(c.Contains.empty()) << "no error";
    } catch (const EDatabaseError& e) {
      ASSERT_FALSE(c.Contains.empty()) << e.Message;
      expectError(c, e);
      EXPECT_EQ(e.Message.Pos("Query1: ") == 1, c.Named) << e.Message;
    }
  }
  auto t = OpenTable("a");
  t->Append();
  t->FieldByName("id")->SetAsInteger(1);
  t->FieldByName("v")->SetAsInteger(5);
  try {
    t->Post();
    FAIL() << "duplicate key posted";
  } catch (const EDatabaseError& e) {
    expectError(errors.Duplicate, e);
  }
  t->FieldByName("id")->SetAsInteger(2);
  t->FieldByName("v")->SetAsInteger(-5);
  try {
    t->Post();
    FAIL() << "check constraint passed";
  } catch (const EDatabaseError& e) {
    expectError(errors.Check, e);
  }
  t->FieldByName("v")->SetAsInteger(5);
  t->Post();
  EXPECT_EQ(db->Query("SELECT id, v FROM a ORDER BY id"), errors.Stored);
}

VOSKEL_INSTANTIATE_DATABASE_TESTS(EngineTest);

}  // namespace
