// TTable writes as the engine confirms them: views, rows the database declines to store, the
// old values an update compares to find its row (UpdateMode), and the places of a BCD column.
#include <gtest/gtest.h>

#include <functional>

#include "platform/db/TestDatabase.h"
#include "vcl/DBTables.h"
#include "vcl/TypInfo.h"

namespace {

using voskel::test::DatabaseTest;
using voskel::test::RawRow;
using voskel::test::RawRows;

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
    text.replace(at, from.size(), to), at += to.size();
  return text;
}

// The message of what Act raises, or "" when it raises nothing.
std::string ErrorOf(const std::function<void()>& Act) {
  try {
    Act();
  } catch (const Exception& e) {
    return e.Message.str();
  }
  return "";
}

class TableWriteTest : public DatabaseTest {
 protected:
  bool Pg() const { return db->Engine() == "PostgreSQL"; }
  std::unique_ptr<TTable> Open(const std::string& Name, TUpdateMode Mode = upWhereAll) {
    auto t = std::make_unique<TTable>(nullptr);
    t->SetDatabaseName(db->DatabaseName());
    t->SetTableName(Name.c_str());
    t->SetUpdateMode(Mode);
    t->Open();
    return t;
  }
};

// A view the engine cannot write opens and reads, and refuses every edit with its reason; the
// SQLite engine would otherwise accept an INSERT ... RETURNING on it and store nothing.
TEST_P(TableWriteTest, AViewTheEngineCannotWriteOnlyReads) {
  db->Exec("CREATE TABLE BASE (ID INTEGER NOT NULL PRIMARY KEY, A DECIMAL(10,2))");
  db->Exec("INSERT INTO BASE VALUES (1, 1.5)");
  // A PostgreSQL view of one table's columns is written by the server itself.
  db->Exec(Pg() ? "CREATE VIEW BV AS SELECT ID, sum(A) AS A FROM BASE GROUP BY ID"
                : "CREATE VIEW BV AS SELECT * FROM BASE");
  auto t = Open("BV");
  EXPECT_EQ(t->FieldByName("A")->GetAsString(), "1.5");
  EXPECT_FALSE(t->GetCanModify());
  const std::function<void()> edits[] = {[&] { t->Append(); }, [&] { t->Edit(); },
                                         [&] { t->Delete(); }};
  for (const auto& edit : edits) {
    const std::string message = ErrorOf(edit);
    EXPECT_NE(message.find("Cannot modify a read-only dataset ("), std::string::npos) << message;
    EXPECT_EQ(t->GetState(), dsBrowse);
  }
  EXPECT_EQ(db->Query("SELECT ID, A FROM BASE"), (RawRows{{"1", "1.5"}}));
}

// A view with INSTEAD OF triggers (PostgreSQL: one the server updates itself) is written as
// they say, its rows found by their values.
TEST_P(TableWriteTest, AWritableViewIsWrittenThroughAndItsRowsFoundByTheirValues) {
  db->Exec("CREATE TABLE BASE (ID INTEGER NOT NULL PRIMARY KEY, A DECIMAL(10,2))");
  db->Exec("INSERT INTO BASE VALUES (1, 1.5), (2, 2.5)");
  db->Exec("CREATE VIEW WV AS SELECT ID, A FROM BASE");
  if (!Pg())
    db->Exec(
        "CREATE TRIGGER WV_I INSTEAD OF INSERT ON WV BEGIN INSERT INTO BASE VALUES (NEW.ID, "
        "NEW.A); END; "
        "CREATE TRIGGER WV_U INSTEAD OF UPDATE ON WV BEGIN UPDATE BASE SET A = NEW.A WHERE ID = "
        "OLD.ID; END; "
        "CREATE TRIGGER WV_D INSTEAD OF DELETE ON WV BEGIN DELETE FROM BASE WHERE ID = OLD.ID; "
        "END;");
  auto t = Open("WV");
  EXPECT_TRUE(t->GetCanModify());
  t->Append();
  t->FieldByName("ID")->SetAsInteger(3);
  t->FieldByName("A")->SetAsString("3.5");
  t->Post();
  for (t->First(); t->FieldByName("ID")->GetAsInteger() != 1; t->Next()) {
  }
  t->Edit();
  t->FieldByName("A")->SetAsString("9");
  t->Post();
  for (t->First(); t->FieldByName("ID")->GetAsInteger() != 2; t->Next()) {
  }
  t->Delete();
  EXPECT_EQ(db->Query("SELECT ID, A FROM BASE ORDER BY ID"), (RawRows{{"1", "9"}, {"3", "3.5"}}));
  // Another user's change to the row is found, though the view has no key.
  for (t->First(); t->FieldByName("ID")->GetAsInteger() != 3; t->Next()) {
  }
  db->Exec("UPDATE BASE SET A = 4 WHERE ID = 3");
  t->Edit();
  t->FieldByName("A")->SetAsString("5");
  EXPECT_NE(ErrorOf([&] { t->Post(); }).find("another user changed or deleted it"),
            std::string::npos);
  t->Cancel();
  EXPECT_EQ(db->Query("SELECT A FROM BASE WHERE ID = 3"), (RawRows{{"4"}}));
  // A change SQLite's NOCASE calls equal is still a change its triggers stored.
  if (Pg()) return;
  db->Exec(
      "CREATE TABLE NC (ID INTEGER PRIMARY KEY, S TEXT COLLATE NOCASE); INSERT INTO NC VALUES "
      "(1, 'abc'); CREATE VIEW NV AS SELECT * FROM NC; CREATE TRIGGER NV_U INSTEAD OF UPDATE ON "
      "NV BEGIN UPDATE NC SET S = NEW.S WHERE ID = OLD.ID; END");
  auto n = Open("NV");
  n->Edit();
  n->FieldByName("S")->SetAsString("ABC");
  n->Post();
  EXPECT_EQ(db->Query("SELECT S FROM NC"), (RawRows{{"ABC"}}));
}

// A write the database silently drops (a trigger, a rule, a conflict clause) is reported as
// not stored, never as another user's change, and leaves the table as it was.
TEST_P(TableWriteTest, ARowTheDatabaseDropsIsReportedAsNotStored) {
  enum Op { Insert, Update, Delete };
  struct Case {
    const char* engine;
    const char* setup;  // creates $T (ID 1 in it) and what drops the write on $O
    Op op;
    const char* message;
    int u = 1;  // the appended row's U
  };
  const char* table =
      "CREATE TABLE $T (ID INTEGER NOT NULL PRIMARY KEY, A DECIMAL(10,2), U INTEGER"
      " UNIQUE$C); INSERT INTO $T VALUES (1, 1.5, 1); ";
  const char* stored = "did not store the record";
  const char* change = "did not store the change";
  const char* kept = "did not delete the record";
  const char* nullTrigger =
      "CREATE FUNCTION $T_f() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NULL; END $$; ";
  const Case cases[] = {
      {"SQLite", "CREATE TRIGGER $T_t BEFORE INSERT ON $T BEGIN SELECT RAISE(IGNORE); END", Insert,
       stored},
      {"SQLite", "CREATE TRIGGER $T_t BEFORE UPDATE ON $T BEGIN SELECT RAISE(IGNORE); END", Update,
       change},
      {"SQLite", "CREATE TRIGGER $T_t BEFORE DELETE ON $T BEGIN SELECT RAISE(IGNORE); END", Delete,
       kept},
      {"SQLite", "", Insert, stored},  // U = 1 again, and U's conflict clause ignores the row
      {"SQLite",
       "CREATE VIEW $T_v AS SELECT * FROM $T; "
       "CREATE TRIGGER $T_i INSTEAD OF INSERT ON $T_v BEGIN SELECT 1; END; "
       "CREATE TRIGGER $T_u INSTEAD OF UPDATE ON $T_v BEGIN SELECT 1; END; "
       "CREATE TRIGGER $T_d INSTEAD OF DELETE ON $T_v BEGIN SELECT 1; END",
       Insert, stored},
      {"SQLite", "", Update, change},  // the same view
      {"SQLite", "", Delete, kept},
      // Triggers that write elsewhere but leave the row.
      {"SQLite",
       "CREATE TABLE $T_log (N INTEGER); CREATE VIEW $T_v AS SELECT * FROM $T; "
       "CREATE TRIGGER $T_d INSTEAD OF DELETE ON $T_v BEGIN INSERT INTO $T_log VALUES (1); END; "
       "CREATE TRIGGER $T_u INSTEAD OF UPDATE ON $T_v BEGIN INSERT INTO $T_log VALUES (2); END",
       Delete, kept},
      {"SQLite", "", Update, change},
      // A view whose trigger writes only elsewhere: the appended row does not show in it.
      {"SQLite",
       "CREATE TABLE $T_log (N INTEGER); CREATE VIEW $T_v AS SELECT * FROM $T; "
       "CREATE TRIGGER $T_i INSTEAD OF INSERT ON $T_v BEGIN INSERT INTO $T_log VALUES (1); END",
       Insert, stored, 2},
      {"PostgreSQL",
       "CREATE TABLE $T_log (N INTEGER); CREATE VIEW $T_v AS SELECT * FROM $T; CREATE FUNCTION "
       "$T_g() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN INSERT INTO $T_log VALUES (1); RETURN "
       "NEW; END $$; CREATE TRIGGER $T_i INSTEAD OF INSERT ON $T_v FOR EACH ROW EXECUTE PROCEDURE "
       "$T_g()",
       Insert, stored, 2},
      // An AFTER trigger that removes the row the statement returned.
      {"SQLite",
       "CREATE TRIGGER $T_t AFTER INSERT ON $T BEGIN DELETE FROM $T WHERE ID = new.ID; END", Insert,
       stored, 2},
      {"SQLite",
       "CREATE TRIGGER $T_t AFTER UPDATE ON $T BEGIN DELETE FROM $T WHERE ID = new.ID; END", Update,
       change},
      {"PostgreSQL",
       "$N CREATE TRIGGER $T_t BEFORE INSERT ON $T FOR EACH ROW EXECUTE PROCEDURE $T_f()", Insert,
       stored},
      {"PostgreSQL",
       "$D CREATE TRIGGER $T_t AFTER INSERT ON $T FOR EACH ROW EXECUTE PROCEDURE $T_f()", Insert,
       stored, 2},
      {"PostgreSQL",
       "$D CREATE TRIGGER $T_t AFTER UPDATE ON $T FOR EACH ROW EXECUTE PROCEDURE $T_f()", Update,
       change},
      {"PostgreSQL",
       "$N CREATE TRIGGER $T_t BEFORE UPDATE ON $T FOR EACH ROW EXECUTE PROCEDURE $T_f()", Update,
       change},
      {"PostgreSQL",
       "$N CREATE TRIGGER $T_t BEFORE DELETE ON $T FOR EACH ROW EXECUTE PROCEDURE $T_f()", Delete,
       kept},
      {"PostgreSQL",
       "$N CREATE VIEW $T_v AS SELECT * FROM $T; CREATE TRIGGER $T_t INSTEAD OF INSERT OR UPDATE "
       "OR DELETE ON $T_v FOR EACH ROW EXECUTE PROCEDURE $T_f()",
       Insert, stored},
      {"PostgreSQL", "", Update, change},  // the same view
      {"PostgreSQL", "", Delete, kept},
      {"PostgreSQL", "CREATE RULE $T_r AS ON INSERT TO $T DO INSTEAD NOTHING", Insert, stored},
      {"PostgreSQL", "CREATE RULE $T_r AS ON UPDATE TO $T DO INSTEAD NOTHING", Update, change},
      {"PostgreSQL", "CREATE RULE $T_r AS ON DELETE TO $T DO INSTEAD NOTHING", Delete, kept},
  };
  const char* deleteTrigger =
      "CREATE FUNCTION $T_f() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN DELETE FROM $T WHERE "
      "ID = NEW.ID; RETURN NULL; END $$; ";
  int n = 0;
  std::string name, target;
  for (const Case& c : cases) {
    if (c.engine != db->Engine()) continue;
    if (*c.setup) {
      name = "T" + std::to_string(++n);
      db->Exec(Replaced(Replaced(table, "$C", Pg() ? "" : " ON CONFLICT IGNORE"), "$T", name));
      db->Exec(Replaced(Replaced(Replaced(c.setup, "$N", nullTrigger), "$D", deleteTrigger), "$T",
                        name));
      target = std::string(c.setup).find("$T_v") != std::string::npos ? name + "_v" : name;
    }
    SCOPED_TRACE(std::string(c.setup) + " / op " + std::to_string(c.op));
    auto t = Open(target);
    const std::string message = ErrorOf([&] {
      if (c.op == Insert) {
        t->Append();
        t->FieldByName("ID")->SetAsInteger(2);
        t->FieldByName("U")->SetAsInteger(c.u);
        t->Post();
      } else if (c.op == Update) {
        t->Edit();
        t->FieldByName("A")->SetAsString("9");
        t->Post();
      } else {
        t->Delete();
      }
    });
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_EQ(message.find("another user"), std::string::npos) << message;
    EXPECT_EQ(db->Query("SELECT ID, A, U FROM " + name), (RawRows{{"1", "1.5", "1"}}));
  }
}

// The old values an update compares: another user's change to a column the mode names is
// reported, to one it leaves out is kept, and only the edited column is set.
TEST_P(TableWriteTest, UpdateModeNamesTheOldValuesAWriteCompares) {
  struct Case {
    TUpdateMode mode;
    const char* other;  // another user's write after the table read the row
    bool refused;
    RawRow row;  // the row afterwards
  };
  const Case cases[] = {
      {upWhereAll, "UPDATE ACC SET BALANCE = 99 WHERE ID = 1", true, {"1", "alice", "99"}},
      {upWhereChanged, "UPDATE ACC SET BALANCE = 99 WHERE ID = 1", false, {"1", "ann", "99"}},
      {upWhereChanged, "UPDATE ACC SET NAME = 'al' WHERE ID = 1", true, {"1", "al", "10.5"}},
      {upWhereKeyOnly,
       "UPDATE ACC SET NAME = 'al', BALANCE = 99 WHERE ID = 1",
       false,
       {"1", "ann", "99"}},
      {upWhereAll, "UPDATE ACC SET NAME = 'alice' WHERE ID = 1", false, {"1", "ann", "10.5"}},
  };
  for (const Case& c : cases) {
    db->Exec("DROP TABLE IF EXISTS ACC");
    db->Exec(
        "CREATE TABLE ACC (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), BALANCE "
        "DECIMAL(12,4))");
    db->Exec("INSERT INTO ACC VALUES (1, 'alice', 10.5)");
    auto t = Open("ACC", c.mode);
    db->Exec(c.other);
    t->Edit();
    t->FieldByName("NAME")->SetAsString("ann");
    const std::string message = ErrorOf([&] { t->Post(); });
    EXPECT_EQ(message.find("another user changed or deleted it") != std::string::npos, c.refused)
        << c.other << ": " << message;
    EXPECT_EQ(db->Query("SELECT ID, NAME, BALANCE FROM ACC"), (RawRows{c.row})) << c.other;
  }
  // A delete compares them too.
  auto t = Open("ACC");
  db->Exec("UPDATE ACC SET BALANCE = 1 WHERE ID = 1");
  EXPECT_NE(ErrorOf([&] { t->Delete(); }).find("another user"), std::string::npos);
  EXPECT_EQ(db->Query("SELECT count(*) FROM ACC"), (RawRows{{"1"}}));
  // Published, defaulting to upWhereAll.
  const Typinfo::TPropInfo* info = Typinfo::GetPropInfo(TTable::StaticClass(), "UpdateMode");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Default, upWhereAll);
  EXPECT_EQ(TTable(nullptr).GetUpdateMode(), upWhereAll);
}

// Another user's change that the column's '=' takes for no change (a case-blind collation or
// type, 1.0 against 1.00, -0 against 0, '1 day' against '24:00:00') is seen all the same, by
// the edit that leaves the column alone (upWhereAll) and by the one that sets it
// (upWhereChanged): every column is compared exactly, by its text where '=' is not exact.
TEST_P(TableWriteTest, AChangeTheColumnsEqualityWouldMissIsSeen) {
  struct Case {
    const char* engine;
    const char* type;
    const char* stored;
    const char* other;  // another user's value, '=' to the stored one or not
    const char* mine;
  };
  const Case cases[] = {
      {"SQLite", "TEXT COLLATE NOCASE", "'abc'", "'ABC'", "x"},
      {"SQLite", "TEXT COLLATE RTRIM", "'abc'", "'abc '", "x"},
      {"SQLite", "BLOB", "X'01'", "X'02'", "x"},
      {"PostgreSQL", "public.citext", "'abc'", "'ABC'", "x"},
      {"PostgreSQL", "text COLLATE blind", "'abc'", "'ABC'", "x"},
      {"PostgreSQL", "varchar(9) COLLATE blind", "'abc'", "'ABC'", "x"},
      {"PostgreSQL", "\"char\"", "'a'", "'b'", "x"},
      {"PostgreSQL", "char(4)", "'a'", "'b'", "x"},
      {"PostgreSQL", "numeric", "1.0", "1.00", "5"},
      {"PostgreSQL", "float8", "0", "'-0'", "5"},
      {"PostgreSQL", "real", "'-0'", "0", "5"},
      {"PostgreSQL", "interval", "'1 day'", "'24:00:00'", "2 days"},
      {"PostgreSQL", "jsonb", "'{\"a\": 1}'", "'{\"a\": 2}'", "{}"},
      {"PostgreSQL", "json", "'{\"a\": 1}'", "'{\"a\":1}'", "{}"},
      {"PostgreSQL", "integer[]", "'{1,2}'", "'{1,3}'", "{9}"},
      {"PostgreSQL", "inet", "'10.0.0.1'", "'10.0.0.2'", "10.0.0.9"},
      {"PostgreSQL", "mood", "'sad'", "'happy'", "calm"},
      {"PostgreSQL", "bytea", "'\\x01'", "'\\x02'", "x"},
  };
  if (Pg()) {
    // Suites running at once on the same server create it one after the other.
    db->Exec(
        "SELECT pg_advisory_xact_lock(7303); CREATE EXTENSION IF NOT EXISTS citext SCHEMA public");
    db->Exec(
        "CREATE COLLATION blind (provider = icu, locale = 'und-u-ks-level2', deterministic = "
        "false); CREATE TYPE mood AS ENUM ('sad', 'happy', 'calm')");
  }
  for (const Case& c : cases) {
    if (c.engine != db->Engine()) continue;
    for (TUpdateMode mode : {upWhereAll, upWhereChanged}) {
      SCOPED_TRACE(std::string(c.type) + (mode == upWhereAll ? " / all" : " / changed"));
      db->Exec("DROP TABLE IF EXISTS X");
      db->Exec(std::string("CREATE TABLE X (ID INTEGER NOT NULL PRIMARY KEY, V ") + c.type +
               ", NOTE VARCHAR(9))");
      db->Exec(std::string("INSERT INTO X VALUES (1, ") + c.stored + ", 'n')");
      const RawRows changed = db->Query("SELECT CAST(V AS TEXT) FROM X");
      auto t = Open("X", mode);
      db->Exec(std::string("UPDATE X SET V = ") + c.other);
      const RawRows theirs = db->Query("SELECT CAST(V AS TEXT), NOTE FROM X");
      ASSERT_NE(db->Query("SELECT CAST(V AS TEXT) FROM X"), changed);
      t->Edit();
      t->FieldByName(mode == upWhereAll ? "NOTE" : "V")->SetAsString(c.mine);
      EXPECT_NE(ErrorOf([&] { t->Post(); }).find("another user"), std::string::npos);
      EXPECT_EQ(db->Query("SELECT CAST(V AS TEXT), NOTE FROM X"), theirs);
    }
  }
  // Unchanged, every such column finds its row.
  for (const Case& c : cases) {
    if (c.engine != db->Engine()) continue;
    SCOPED_TRACE(c.type);
    db->Exec("DROP TABLE IF EXISTS X");
    db->Exec(std::string("CREATE TABLE X (ID INTEGER NOT NULL PRIMARY KEY, V ") + c.type +
             ", NOTE VARCHAR(9))");
    db->Exec(std::string("INSERT INTO X VALUES (1, ") + c.stored + ", 'n')");
    auto t = Open("X");
    t->Edit();
    t->FieldByName("NOTE")->SetAsString("mine");
    EXPECT_EQ(ErrorOf([&] { t->Post(); }), "");
    EXPECT_EQ(db->Query("SELECT NOTE FROM X"), (RawRows{{"mine"}}));
  }
}

// A key is compared as stored: a timestamp with microseconds, which the field shows to the
// millisecond, does not send the write to the row keyed by its millisecond value.
TEST_P(TableWriteTest, AKeyIsComparedExactlyAsStored) {
  db->Exec("CREATE TABLE EV (AT TIMESTAMP NOT NULL PRIMARY KEY, NOTE VARCHAR(10))");
  db->Exec(
      "INSERT INTO EV VALUES ('2024-01-01 10:00:00.123', 'milli'), "
      "('2024-01-01 10:00:00.123456', 'micro')");
  auto t = Open("EV", upWhereKeyOnly);
  t->Next();
  ASSERT_EQ(t->FieldByName("NOTE")->GetAsString(), "micro");
  t->Edit();
  t->FieldByName("NOTE")->SetAsString("edited");
  t->Post();
  EXPECT_EQ(t->FieldByName("NOTE")->GetAsString(), "edited");
  EXPECT_EQ(db->Query("SELECT NOTE FROM EV ORDER BY AT"), (RawRows{{"milli"}, {"edited"}}));
  t->Delete();
  EXPECT_EQ(db->Query("SELECT NOTE FROM EV"), (RawRows{{"milli"}}));
}

// A BCD value is rounded to its column's declared places, half away from zero, before it is
// written: both engines store the same value.
TEST_P(TableWriteTest, ABcdValueIsRoundedToItsColumnsPlaces) {
  db->Exec("CREATE TABLE M (ID INTEGER NOT NULL PRIMARY KEY, A DECIMAL(10,2), B DECIMAL)");
  const std::pair<const char*, const char*> cases[] = {
      {"1.2345", "1.23"}, {"1.235", "1.24"}, {"-1.235", "-1.24"}, {"0.004", "0"},
      {"9.995", "10"},    {"2.5", "2.5"},    {"1.234567", "1.23"}};
  auto t = Open("M");
  int id = 0;
  auto set = [&](const char* field, const char* text) {
    FMTBcd b;
    ASSERT_TRUE(TextToFMTBCD(text, b));
    t->FieldByName(field)->SetData(&b);
  };
  for (const auto& [given, stored] : cases) {
    t->Append();
    t->FieldByName("ID")->SetAsInteger(++id);
    set("A", given);
    set("B", "1.2345");  // no declared places: kept
    t->Post();
    EXPECT_EQ(db->Query("SELECT A, B FROM M WHERE ID = " + std::to_string(id)),
              (RawRows{{stored, "1.2345"}}))
        << given;
  }
  t->Edit();
  set("A", "3.14159");
  t->Post();
  EXPECT_EQ(db->Query("SELECT A FROM M WHERE ID = " + std::to_string(id)), (RawRows{{"3.14"}}));
  EXPECT_EQ(t->FieldByName("A")->GetAsString(), "3.14");
}

// A time that rounds up to midnight starts the next day, before 1899-12-30 as after it and at
// both ends of the years a field holds; the last millisecond of 9999 stays in 9999.
TEST_P(TableWriteTest, ATimeRoundingToMidnightStartsTheNextDayOverTheWholeRange) {
  db->Exec("CREATE TABLE TS (ID INTEGER NOT NULL PRIMARY KEY, AT TIMESTAMP)");
  const std::pair<const char*, const char*> cases[] = {
      {"1650-03-10 23:59:59.9997", "1650-03-11 00:00:00"},
      {"0001-01-01 23:59:59.9999", "0001-01-02 00:00:00"},
      {"0001-01-01 00:00:01", "0001-01-01 00:00:01"},
      {"1720-06-01 23:59:59.9996", "1720-06-02 00:00:00"},
      {"1899-12-29 23:59:59.123456", "1899-12-29 23:59:59.123456"},
      {"2100-02-28 23:59:59.9996", "2100-03-01 00:00:00"},
      {"9999-12-31 23:59:59.9999", "9999-12-31 23:59:59.999"},
  };
  auto t = Open("TS");
  int id = 0;
  for (const auto& [given, shown] : cases) {
    SCOPED_TRACE(given);
    t->Append();
    t->FieldByName("ID")->SetAsInteger(++id);
    t->FieldByName("AT")->SetAsString(given);
    t->Post();
    EXPECT_EQ(t->FieldByName("AT")->GetAsString(), shown);
    EXPECT_EQ(db->Query("SELECT AT FROM TS WHERE ID = " + std::to_string(id)), (RawRows{{shown}}));
    // The stored text as given reads as the same time.
    db->Exec("INSERT INTO TS VALUES (" + std::to_string(id + 100) + ", '" + given + "')");
  }
  auto read = Open("TS");
  read->MoveBy(static_cast<int>(std::size(cases)));
  for (const auto& [given, shown] : cases) {
    ASSERT_FALSE(read->GetEof());
    EXPECT_EQ(read->FieldByName("AT")->GetAsString(), shown) << given;
    read->Next();
  }
}

VOSKEL_INSTANTIATE_DATABASE_TESTS(TableWriteTest);

// SQLite keeps a value in the storage class it was given: a date as text, a REAL in a DECIMAL
// column. Compared as stored, such a row is found again, and the columns the edit did not touch
// keep their stored values.
TEST(SqliteTableWrite, OldValuesAreComparedInTheFormTheEngineStoredThem) {
  voskel::test::SqliteTestDatabase db;
  db.Exec(
      "CREATE TABLE R (ID INTEGER PRIMARY KEY, D DATETIME, A DECIMAL(10,2), F REAL, T TEXT, B "
      "BLOB, NOTE TEXT)");
  db.Exec(
      "INSERT INTO R VALUES (1, '2024-01-15T10:30:00', 0.1 + 0.2, 0.1 + 0.2, "
      "CAST(X'610062' AS TEXT), X'00FF', 'n')");
  TTable t(nullptr);
  t.SetDatabaseName(db.DatabaseName());
  t.SetTableName("R");
  t.Open();
  t.Edit();
  t.FieldByName("NOTE")->SetAsString("edited");
  t.Post();
  EXPECT_EQ(db.Query("SELECT D, typeof(A), A = 0.1 + 0.2, F = 0.1 + 0.2, hex(T), hex(B), NOTE "
                     "FROM R"),
            (RawRows{{"2024-01-15T10:30:00", "real", "1", "1", "610062", "00FF", "edited"}}));
  // Another user's change to the BLOB, or to the text with the NUL, is seen.
  for (const char* other : {"UPDATE R SET B = X'01'", "UPDATE R SET T = 'a'"}) {
    t.Close();
    t.Open();
    db.Exec(other);
    t.Edit();
    t.FieldByName("NOTE")->SetAsString("lost");
    EXPECT_NE(ErrorOf([&] { t.Post(); }).find("another user"), std::string::npos) << other;
  }
  EXPECT_EQ(db.Query("SELECT NOTE FROM R"), (RawRows{{"edited"}}));
}

// A keyless table is written by rowid, which SQLite hands to the next row once the highest is
// deleted: the old values tell the newcomer apart, whatever the update mode.
TEST(SqliteTableWrite, ARowidReusedByAnotherRowIsNotWritten) {
  for (TUpdateMode mode : {upWhereAll, upWhereChanged, upWhereKeyOnly}) {
    voskel::test::SqliteTestDatabase db;
    db.Exec("CREATE TABLE LOG (MSG TEXT, AMOUNT DECIMAL(10,2))");
    db.Exec("INSERT INTO LOG VALUES ('first', 1), ('second', 2)");
    TTable t(nullptr);
    t.SetDatabaseName(db.DatabaseName());
    t.SetTableName("LOG");
    t.SetUpdateMode(mode);
    t.Open();
    t.Last();
    db.Exec("DELETE FROM LOG WHERE rowid = 2; INSERT INTO LOG VALUES ('newcomer', 3)");
    ASSERT_EQ(db.Query("SELECT rowid FROM LOG WHERE MSG = 'newcomer'"), (RawRows{{"2"}}));
    t.Edit();
    t.FieldByName("AMOUNT")->SetAsCurrency(Currency(9));
    EXPECT_NE(ErrorOf([&] { t.Post(); }).find("another user"), std::string::npos) << mode;
    t.Cancel();
    EXPECT_NE(ErrorOf([&] { t.Delete(); }).find("another user"), std::string::npos) << mode;
    EXPECT_EQ(db.Query("SELECT MSG, AMOUNT FROM LOG ORDER BY rowid"),
              (RawRows{{"first", "1"}, {"newcomer", "3"}}))
        << mode;
  }
}

}  // namespace
