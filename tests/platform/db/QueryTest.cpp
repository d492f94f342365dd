// TQuery: parameters bound by the engine, ExecSQL, forward-only reading and its errors.
#include <gtest/gtest.h>

#include "platform/db/TestDatabase.h"
#include "vcl/DBTables.h"

namespace {

using voskel::test::DatabaseTest;
using voskel::test::RawRows;

class QueryTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    db->Exec(
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(80), AMOUNT "
        "DECIMAL(12,4))");
    q = std::make_unique<TQuery>(nullptr);
    q->SetName("Query1");
    q->SetDatabaseName(db->DatabaseName());
  }
  void TearDown() override {
    q.reset();
    DatabaseTest::TearDown();
  }
  void Sql(const char* text) { q->GetSQL()->SetText(text); }

  std::unique_ptr<TQuery> q;
};

TEST_P(QueryTest, ParametersAreBoundNeverSplicedIntoTheText) {
  Sql("INSERT INTO T (ID, NAME, AMOUNT) VALUES (:ID, :NAME, :AMOUNT)");
  ASSERT_EQ(q->GetParamCount(), 3);
  const char* hostile = "x'); DROP TABLE T; -- :ID \"y\"";
  q->ParamByName("id")->SetAsInteger(1);
  q->ParamByName("NAME")->SetAsString(hostile);
  q->ParamByName("AMOUNT")->SetAsCurrency(Currency::FromRaw(-12345678));
  q->ExecSQL();
  EXPECT_EQ(q->GetRowsAffected(), 1);
  q->ParamByName("ID")->SetAsInteger(2);
  q->ParamByName("AMOUNT")->Clear();
  q->ExecSQL();
  EXPECT_EQ(db->Query("SELECT ID, NAME, AMOUNT FROM T ORDER BY ID"),
            (RawRows{{"1", hostile, "-1234.5678"}, {"2", hostile, std::nullopt}}));

  // The same name twice is one parameter; names in quotes and comments are text.
  Sql("SELECT ID, ':ID' AS LIT /* :NAME */ FROM T WHERE ID = :ID OR ID = :id + 0 -- :AMOUNT\n");
  ASSERT_EQ(q->GetParamCount(), 1);
  q->ParamByName("ID")->SetAsInteger(2);
  q->Open();
  EXPECT_EQ(q->FieldByName("ID")->GetAsInteger(), 2);
  EXPECT_EQ(q->FieldByName("LIT")->GetAsString(), ":ID");
  q->Next();
  EXPECT_TRUE(q->GetEof());
}

// Every parameter type compares as its value, also where no column lends it a type (an
// expression), and alike on every engine.
TEST_P(QueryTest, ParametersCompareAsTheirValuesOnEveryEngine) {
  db->Exec(
      "CREATE TABLE P (I INTEGER, L BIGINT, F FLOAT, A DECIMAL(12,4), E DECIMAL(20,8), "
      "B BOOLEAN, D TIMESTAMP, S VARCHAR(20))");
  // -63.23526764 is a value whose text SQLite turns into a double one unit off the nearest.
  db->Exec(
      "INSERT INTO P VALUES (7, 1099511627776, 1.5, 1.5, -63.23526764, TRUE, "
      "'2020-01-02 03:04:05', 'x')");
  auto bcd = [](const char* text) {
    FMTBcd b;
    EXPECT_TRUE(TextToFMTBCD(text, b)) << text;
    return b;
  };
  struct Case {
    const char* where;
    std::function<void(TParam*)> set;
    int rows;
  };
  const Case cases[] = {
      {"I = :P", [](TParam* p) { p->SetAsInteger(7); }, 1},
      {"I + 0 = :P", [](TParam* p) { p->SetAsInteger(7); }, 1},
      {"L + 0 = :P", [](TParam* p) { p->SetAsLargeInt(1099511627776); }, 1},
      {"F + 0 = :P", [](TParam* p) { p->SetAsFloat(1.5); }, 1},
      {"A + 0 > :P", [](TParam* p) { p->SetAsCurrency(Currency::FromRaw(14000)); }, 1},
      {"A + 0 > :P", [](TParam* p) { p->SetAsCurrency(Currency::FromRaw(16000)); }, 0},
      {"A + 0 = :P", [](TParam* p) { p->SetAsCurrency(Currency::FromRaw(15000)); }, 1},
      {"A = :P", [](TParam* p) { p->SetAsCurrency(Currency::FromRaw(15000)); }, 1},
      {"A + 0 < :P", [](TParam* p) { p->SetAsCurrency(Currency::FromRaw(20000)); }, 1},
      {"A + 0 > :P", [&](TParam* p) { p->SetAsBCD(bcd("1.4")); }, 1},
      {"A + 0 < :P", [&](TParam* p) { p->SetAsBCD(bcd("2")); }, 1},
      {"E + 0 = :P", [&](TParam* p) { p->SetAsBCD(bcd("-63.23526764")); }, 1},
      {"E = :P", [&](TParam* p) { p->SetAsBCD(bcd("-63.23526764")); }, 1},
      {"E + 0 < :P", [&](TParam* p) { p->SetAsBCD(bcd("100000000000000000000")); }, 1},
      {"E + 0 > :P", [&](TParam* p) { p->SetAsBCD(bcd("-100000000000000000000")); }, 1},
      {"B = :P", [](TParam* p) { p->SetAsBoolean(true); }, 1},
      {"B = :P", [](TParam* p) { p->SetAsBoolean(false); }, 0},
      {"D = :P", [](TParam* p) { p->SetAsDateTime(43832 + (3 * 3600 + 4 * 60 + 5) / 86400.0); }, 1},
      {"S = :P", [](TParam* p) { p->SetAsString("x"); }, 1},
      {"S = :P", [](TParam* p) { p->SetAsVariant(Variant::Null()); }, 0},
      {"A + 0 = :P", [](TParam* p) { p->SetAsVariant(Variant(Currency::FromRaw(15000))); }, 1},
  };
  for (const Case& c : cases) {
    Sql((std::string("SELECT COUNT(*) AS N FROM P WHERE ") + c.where).c_str());
    c.set(q->ParamByName("P"));
    q->Open();
    EXPECT_EQ(q->FieldByName("N")->GetAsInteger(), c.rows)
        << c.where << " with " << q->ParamByName("P")->GetAsString();
    q->Close();
  }
}

// A colon inside quoted text of any form, a quoted name or a comment is text; only :NAME
// outside them is a parameter.
TEST(QueryParameters, OnlyNamesOutsideQuotesAndCommentsAreParameters) {
  struct Case {
    const char* sql;
    std::vector<std::string> params;
  } cases[] = {
      {"SELECT ':a' || \":b\" || `:c` FROM T WHERE X = :d", {"d"}},
      {"SELECT 'it''s :a', :b", {"b"}},
      {"SELECT E'it\\'s :a', :b", {"b"}},                 // E'' with a backslash escape
      {"SELECT e'\\\\', :a, E'\\\\\\'' :b", {"a", "b"}},  // \\ and \' inside
      {"SELECT NAME'x', ':a'", {}},                       // no E prefix: NAME is a word
      {"SELECT TYPE'\\', :a", {"a"}},                     // a backslash is text in '...'
      {"SELECT $$:a$$, :b", {"b"}},
      {"SELECT $f$ :a $$ :b $f$, :c", {"c"}},  // a tag, $$ inside it is text
      {"SELECT $f$ :a $g$ :b $f$ :c $g$", {"c"}},
      {"SELECT $1, :a, $2$", {"a"}},  // $1 is a placeholder, not a tag
      {"SELECT a$b$ :c", {"c"}},      // a $ inside a name opens nothing
      {"SELECT $$ :a", {}},           // open to the end
      {"SELECT 1::integer, :a::text", {"a"}},
      {"SELECT 1 -- :a\n, :b /* :c */ , :d", {"b", "d"}},
  };
  for (const Case& c : cases) {
    TQuery q(nullptr);
    q.GetSQL()->SetText(c.sql);
    std::vector<std::string> names;
    for (int i = 0; i < q.GetParamCount(); ++i)
      names.push_back(q.GetParams()->GetItem(i)->GetName().str());
    EXPECT_EQ(names, c.params) << c.sql;
  }
}

// Whether SQL returns rows is told by preparing it, on every engine, without running it: an
// INSERT with RETURNING returns rows, a DELETE none, and neither changes a thing.
TEST_P(QueryTest, ReturnsRowsPreparesWithoutRunning) {
  db->Exec("INSERT INTO T (ID, NAME) VALUES (1, 'a')");
  const struct {
    const char* Sql;
    bool Rows;
  } cases[] = {
      {"SELECT ID FROM T WHERE ID = :ID", true},
      {"INSERT INTO T (ID, NAME) VALUES (2, 'b') RETURNING ID", true},
      {"DELETE FROM T", false},
      {"CREATE TABLE U (X INTEGER)", false},
  };
  for (const auto& c : cases) {
    Sql(c.Sql);
    EXPECT_EQ(q->ReturnsRows(), c.Rows) << c.Sql;
  }
  EXPECT_EQ(db->Query("SELECT ID, NAME FROM T"), (RawRows{{"1", "a"}}));
  Sql("SELECT NOPE FROM T");
  EXPECT_THROW(q->ReturnsRows(), EDatabaseError);
}

TEST_P(QueryTest, ChangingTheSqlKeepsValuesOfParametersThatRemain) {
  Sql("SELECT * FROM T WHERE ID = :ID");
  q->ParamByName("ID")->SetAsInteger(5);
  Sql("SELECT * FROM T WHERE NAME = :NAME AND ID = :ID");
  ASSERT_EQ(q->GetParamCount(), 2);
  EXPECT_EQ(q->GetParams()->GetItem(0)->GetName(), "NAME");
  EXPECT_EQ(q->ParamByName("ID")->GetAsInteger(), 5);
  EXPECT_FALSE(q->ParamByName("NAME")->GetBound());
}

TEST_P(QueryTest, ErrorsAreDatabaseErrorsWithClearMessages) {
  db->Exec("INSERT INTO T VALUES (1, 'a', 1)");
  struct Case {
    const char* sql;
    std::function<void()> act;
    const char* contains;
  };
  const Case cases[] = {
      {"SELECT * FROM T WHERE ID = :ID", [&] { q->Open(); }, "No value for parameter 'ID'"},
      {"SELECT * FROM T", [&] { q->ParamByName("X"); }, "Parameter 'X' not found"},
      {"SELEKT * FROM T", [&] { q->Open(); }, "Query1: "},
      {"SELECT * FROM NOWHERE", [&] { q->Open(); }, "NOWHERE"},
      {"DELETE FROM T", [&] { q->Open(); }, "run it with ExecSQL"},
      {"SELECT 1; SELECT 2", [&] { q->Open(); }, "one SQL statement"},
      {"", [&] { q->ExecSQL(); }, "empty"},
  };
  for (const Case& c : cases) {
    Sql(c.sql);
    try {
      c.act();
      ADD_FAILURE() << c.sql << ": no error";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(e.Message.UpperCase().Pos(AnsiString(c.contains).UpperCase()), 0)
          << c.sql << " gave: " << e.Message;
    }
    EXPECT_FALSE(q->GetActive()) << c.sql;
  }
  EXPECT_EQ(db->Query("SELECT COUNT(*) FROM T")[0][0], "1");  // the DELETE never ran
  EXPECT_THROW(q->Edit(), EDatabaseError);                    // closed
  Sql("SELECT * FROM T");
  q->Open();
  EXPECT_THROW(q->Edit(), EDatabaseError);  // a query's rows are read-only
  TQuery unnamed(nullptr);
  unnamed.GetSQL()->SetText("SELECT 1");
  EXPECT_THROW(unnamed.Open(), EDatabaseError);  // no database name
}

TEST_P(QueryTest, UniDirectionalReadsForwardOnly) {
  Sql("INSERT INTO T (ID, AMOUNT) VALUES (:ID, :A)");
  for (int i = 1; i <= 50; ++i) {
    q->ParamByName("ID")->SetAsInteger(i);
    q->ParamByName("A")->SetAsCurrency(Currency::FromRaw(i * 1111));
    q->ExecSQL();
  }
  Sql("UPDATE T SET NAME = 'n' WHERE ID > 40");
  q->ExecSQL();
  EXPECT_EQ(q->GetRowsAffected(), 10);
  // A statement that writes no rows counts none, whatever the one before it wrote.
  Sql("CREATE TABLE U (X INTEGER)");
  q->ExecSQL();
  EXPECT_EQ(q->GetRowsAffected(), 0);

  q->SetUniDirectional(true);
  Sql("SELECT ID, AMOUNT FROM T ORDER BY ID");
  q->Open();
  std::int64_t sum = 0;
  int rows = 0;
  for (; !q->GetEof(); q->Next()) {
    sum += q->FieldByName("AMOUNT")->GetAsCurrency().Val;
    ++rows;
    EXPECT_EQ(q->GetRecNo(), rows);
  }
  EXPECT_EQ(rows, 50);
  EXPECT_EQ(sum, 1111LL * 50 * 51 / 2);
  EXPECT_EQ(q->FieldByName("ID")->GetAsInteger(), 50);  // Eof stays on the last row
  EXPECT_THROW(q->Prior(), EDatabaseError);
  EXPECT_THROW(q->First(), EDatabaseError);
  EXPECT_THROW(q->GetRecordCount(), EDatabaseError);
  EXPECT_THROW(q->SetUniDirectional(false), EDatabaseError);  // open
}

// A forward-only dataset reads each row over the one before it: a row the engine fails to hand
// over leaves the last whole row showing.
TEST_P(QueryTest, AForwardOnlyRowThatFailsKeepsTheRowBeforeIt) {
  // PostgreSQL may fail the statement before its first row is shown; SQLite fails at the row.
  if (db->Engine() != "SQLite") GTEST_SKIP() << "the failing row is SQLite's";
  db->Exec("INSERT INTO T VALUES (1, 'a', 1.25), (2, 'b', 2.5), (3, 'c', 3.75)");
  q->SetUniDirectional(true);
  Sql("SELECT ID, NAME, AMOUNT, abs(-9223372036854775805 - ID) AS X FROM T ORDER BY ID");
  q->Open();
  q->Next();
  ASSERT_EQ(q->FieldByName("ID")->GetAsInteger(), 2);
  EXPECT_THROW(q->Next(), EDatabaseError);  // integer overflow in row 3
  EXPECT_FALSE(q->GetEof());
  EXPECT_EQ(q->GetRecNo(), 2);
  EXPECT_EQ(q->FieldByName("ID")->GetAsInteger(), 2);
  EXPECT_EQ(q->FieldByName("NAME")->GetAsString(), "b");
  EXPECT_EQ(q->FieldByName("AMOUNT")->GetAsCurrency().Val, 25000);
  q->Next();
  EXPECT_TRUE(q->GetEof());
}

TEST_P(QueryTest, ExpressionColumnsTakeTheirTypeFromTheValue) {
  db->Exec("INSERT INTO T VALUES (1, 'a', 5)");
  Sql("SELECT 7 AS I, 1.5 AS F, 'x' AS S, AMOUNT FROM T");
  q->Open();
  // PostgreSQL types literals itself: 7 is an integer, 1.5 a numeric. SQLite declares no type
  // for them, and a number there is BCD, which holds integers and REALs alike.
  const bool typed = db->Engine() == "PostgreSQL";
  EXPECT_EQ(q->FieldByName("I")->GetDataType(), typed ? ftInteger : ftBCD);
  EXPECT_EQ(q->FieldByName("F")->GetDataType(), ftBCD);
  EXPECT_EQ(q->FieldByName("S")->GetDataType(), ftString);
  EXPECT_EQ(q->FieldByName("AMOUNT")->ClassType(), TBCDField::StaticClass());
  EXPECT_EQ(q->FieldByName("AMOUNT")->GetAsCurrency().Val, 50000);
}

TEST_P(QueryTest, DatasetsNamingOneDatabaseShareItsConnection) {
  TQuery writer(nullptr);
  writer.SetDatabaseName(db->DatabaseName());
  writer.GetSQL()->SetText("INSERT INTO T (ID) VALUES (9)");
  writer.ExecSQL();
  Sql("SELECT COUNT(*) AS N FROM T");
  q->Open();
  EXPECT_EQ(q->FieldByName("N")->GetAsInteger(), 1);
}

// A NUL would end the text where the engine reads it, so the rest would be dropped unseen.
TEST_P(QueryTest, SqlHoldingANulIsRefusedWhole) {
  db->Exec("INSERT INTO T VALUES (1, 'a', 1)");
  q->GetSQL()->SetText(AnsiString(std::string("DELETE FROM T WHERE ID = 2\0 OR ID = 1", 37)));
  try {
    q->ExecSQL();
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message.Pos("holds a NUL character"), 0) << e.Message;
  }
  EXPECT_EQ(db->Query("SELECT COUNT(*) FROM T")[0][0], "1");
}

VOSKEL_INSTANTIATE_DATABASE_TESTS(QueryTest);

TEST(DatabaseName, HoldingANulIsRefusedNotCut) {
  voskel::test::TempDir dir;
  const std::string file = (dir.Path() / "shop.db").string();
  voskel::test::SqliteRaw(file).Exec("CREATE TABLE T (ID INTEGER)");
  for (const std::string& name : {file + std::string(1, '\0') + ".other",
                                  "host=/nowhere" + std::string(1, '\0') + " port=1"}) {
    TQuery q(nullptr);
    q.SetDatabaseName(AnsiString(name));
    q.GetSQL()->SetText("SELECT * FROM T");
    try {
      q.Open();
      ADD_FAILURE() << "opened " << name.c_str();
    } catch (const EDatabaseError& e) {
      EXPECT_NE(e.Message.Pos("The database name holds a NUL character"), 0) << e.Message;
    }
  }
}

TEST(MemoryDatabase, LivesWhileADatasetNamesIt) {
  TQuery ddl(nullptr);
  ddl.SetDatabaseName(":memory:");
  ddl.GetSQL()->SetText("CREATE TABLE M (V INTEGER)");
  ddl.ExecSQL();
  ddl.GetSQL()->SetText("INSERT INTO M VALUES (42)");
  ddl.ExecSQL();
  TTable t(nullptr);
  t.SetDatabaseName(":memory:");
  t.SetTableName("M");
  t.Open();
  EXPECT_EQ(t.FieldByName("V")->GetAsInteger(), 42);
}

}  // namespace
