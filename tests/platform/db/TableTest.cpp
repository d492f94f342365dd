// TTable: navigation, and edits written through to the table, checked with the engine's own
// client; failed writes leave the record buffer and the database as they were.
#include <gtest/gtest.h>

#include "platform/db/TestDatabase.h"
#include "vcl/DBTables.h"

namespace {

using voskel::test::DatabaseTest;
using voskel::test::RawRows;

// Each test gets a fresh ACCOUNTS table of three rows and a closed TTable pointed at it, which the
// test opens itself so that it can first set handlers or properties. Changes go in through the
// TTable and are checked through db, which queries the database directly, so a change that reached
// only the dataset's own buffer would show up as a mismatch. Tests that need other columns or
// names create their own table and a local TTable beside the shared one. The suite is
// parameterized by database, apart from a separate SQLite test at the end.
class TableTest : public DatabaseTest {
 protected:
  // The base SetUp must run first, since db is used straight after it. NAME is UNIQUE and carol's
  // BALANCE is NULL so that tests can provoke a constraint failure and read a null.
  void SetUp() override {
    DatabaseTest::SetUp();
    db->Exec(
        "CREATE TABLE ACCOUNTS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30) UNIQUE, "
        "BALANCE DECIMAL(12,4))");
    db->Exec(
        "INSERT INTO ACCOUNTS VALUES (1, 'alice', 10.5), (2, 'bob', -3.25), (3, 'carol', "
        "NULL)");
    table = std::make_unique<TTable>(nullptr);
    table->SetName("Accounts");
    table->SetDatabaseName(db->DatabaseName());
    table->SetTableName("ACCOUNTS");
  }
  // The table is destroyed before the base class tears down the database it may still have open.
  void TearDown() override {
    table.reset();
    DatabaseTest::TearDown();
  }
  // Reads past the dataset, ordered by ID, so an index into the result follows the key and not the
  // dataset's own order. Values come back as text, with nullopt for NULL.
  RawRows Rows() { return db->Query("SELECT ID, NAME, BALANCE FROM ACCOUNTS ORDER BY ID"); }
  // Looks the field up on each call and raises EDatabaseError for an unknown name, which
  // ModeAndFieldChecks relies on.
  TField* F(const char* name) { return table->FieldByName(name); }

  std::unique_ptr<TTable> table;
};

TEST_P(TableTest, NavigatesInKeyOrder) {
  table->Open();
  EXPECT_TRUE(table->GetBof());
  EXPECT_FALSE(table->GetEof());
  EXPECT_EQ(table->GetRecordCount(), 3);
  std::vector<std::string> names;
  for (table->First(); !table->GetEof(); table->Next())
    names.push_back(F("NAME")->GetAsString().str());
  EXPECT_EQ(names, (std::vector<std::string>{"alice", "bob", "carol"}));
  EXPECT_EQ(F("NAME")->GetAsString(), "carol");  // Eof stays on the last record
  EXPECT_EQ(table->GetRecNo(), 3);
  // Eof is a flag set on the last record, not a position beyond it, so Prior goes from carol to
  // bob rather than back to carol.
  table->Prior();
  EXPECT_EQ(F("NAME")->GetAsString(), "bob");
  table->First();
  // Prior on the first record stays there and sets Bof.
  table->Prior();
  EXPECT_TRUE(table->GetBof());
  // MoveBy returns how far it really went: from record 1 of 3, a request for 5 moves 2 and stops
  // on record 3.
  EXPECT_EQ(table->MoveBy(5), 2);
  EXPECT_EQ(table->GetRecNo(), 3);
  table->SetRecNo(2);
  EXPECT_EQ(F("ID")->GetAsInteger(), 2);
  table->Last();
  EXPECT_TRUE(table->GetEof());
  EXPECT_EQ(F("ID")->GetAsInteger(), 3);
}

TEST_P(TableTest, EditInsertAppendAndDeleteAreWrittenThrough) {
  table->Open();
  table->Next();  // bob
  table->Edit();
  EXPECT_EQ(table->GetState(), dsEdit);
  // Currency holds ten-thousandths, so raw 12345 is 1.2345, which just fits the four decimals of
  // the column.
  F("BALANCE")->SetAsCurrency(Currency::FromRaw(12345));
  F("NAME")->SetAsString("bobby");
  table->Post();
  EXPECT_EQ(table->GetState(), dsBrowse);

  // Insert puts the new record before the current one, so the dataset now runs alice, dave, bobby,
  // carol, although dave's ID of 10 sorts after the others.
  table->Insert();
  F("ID")->SetAsInteger(10);
  F("NAME")->SetAsString("dave");
  F("BALANCE")->SetAsString("99.99");
  table->Post();
  EXPECT_EQ(F("ID")->GetAsInteger(), 10);

  table->Append();
  F("ID")->SetAsInteger(11);
  table->Post();  // NAME and BALANCE stay null

  table->First();  // alice; dave was inserted before bob, where the cursor stood
  table->Delete();
  EXPECT_EQ(F("NAME")->GetAsString(), "dave");  // the next record takes its place

  // Three rows plus two added less alice leaves four. They come in ID order here, so dave is third
  // although he is second in the dataset.
  const RawRows rows = Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (voskel::test::RawRow{"2", "bobby", "1.2345"}));
  EXPECT_EQ(rows[1], (voskel::test::RawRow{"3", "carol", std::nullopt}));
  EXPECT_EQ(rows[2], (voskel::test::RawRow{"10", "dave", "99.99"}));
  EXPECT_EQ(rows[3], (voskel::test::RawRow{"11", std::nullopt, std::nullopt}));
}

TEST_P(TableTest, CancelDiscardsAndNavigationPostsPendingEdits) {
  table->Open();
  table->Edit();
  F("NAME")->SetAsString("changed");
  table->Cancel();
  EXPECT_EQ(F("NAME")->GetAsString(), "alice");
  // Cancelling an insert drops the new record and returns to the row the cursor was on, here alice
  // with ID 1.
  table->Insert();
  F("ID")->SetAsInteger(20);
  table->Cancel();
  EXPECT_EQ(F("ID")->GetAsInteger(), 1);

  table->Edit();
  F("BALANCE")->SetAsCurrency(Currency(7));
  table->Next();  // posts
  EXPECT_EQ(Rows()[0][2], "7");
  // The Next above moved to bob, so this edit is on the second row, and that row is checked once
  // Close has dropped the change.
  table->Edit();
  F("NAME")->SetAsString("lost");
  table->Close();  // cancels
  EXPECT_EQ(Rows()[1][1], "bob");
}

TEST_P(TableTest, AFailedPostKeepsTheBufferAndLeavesTheDatabaseUnchanged) {
  table->Open();
  // Taken before the failed insert, so the comparison after it covers each column of each row.
  const RawRows before = Rows();
  table->Insert();
  F("ID")->SetAsInteger(4);
  F("NAME")->SetAsString("alice");  // UNIQUE violation
  F("BALANCE")->SetAsCurrency(Currency(5));
  EXPECT_THROW(table->Post(), EDatabaseError);
  EXPECT_EQ(table->GetState(), dsInsert);
  EXPECT_EQ(F("NAME")->GetAsString(), "alice");
  // The buffer still holds the value typed in: 5 is stored as 5 * 10000.
  EXPECT_EQ(F("BALANCE")->GetAsCurrency().Val, 50000);
  EXPECT_EQ(Rows(), before);
  F("NAME")->SetAsString("erin");  // the user fixes it and posts again
  table->Post();
  EXPECT_EQ(Rows().size(), 4u);

  table->First();  // erin, inserted before alice
  table->Next();
  table->Edit();
  // ID 2 belongs to bob. The refused value stays in the buffer until Cancel brings back 1.
  F("ID")->SetAsInteger(2);  // primary key violation
  EXPECT_THROW(table->Post(), EDatabaseError);
  EXPECT_EQ(table->GetState(), dsEdit);
  EXPECT_EQ(F("ID")->GetAsInteger(), 2);
  table->Cancel();
  EXPECT_EQ(F("ID")->GetAsInteger(), 1);
  EXPECT_EQ(Rows()[0][0], "1");
}

TEST_P(TableTest, ARowChangedBehindTheTablesBackIsNotOverwritten) {
  table->Open();
  // Goes round the dataset, which still holds alice as its current record. Edit therefore
  // succeeds, and the loss is noticed when Post finds no row to update.
  db->Exec("DELETE FROM ACCOUNTS WHERE ID = 1");
  table->Edit();
  F("NAME")->SetAsString("ghost");
  try {
    table->Post();
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    // Pos counts from 1 and returns 0 when the text is absent, so this checks that the message
    // contains the phrase.
    EXPECT_NE(e.Message.Pos("Accounts: The record was not found"), 0) << e.Message;
  }
  table->Cancel();
  // After Cancel the dataset is still on the vanished row, so Delete has nothing to remove and
  // must report it too. Bob and carol remain.
  EXPECT_THROW(table->Delete(), EDatabaseError);
  EXPECT_EQ(Rows().size(), 2u);
}

TEST_P(TableTest, ModeAndFieldChecks) {
  table->Open();
  struct Case {
    const char* what;
    std::function<void()> act;
    const char* message;
  };
  const Case cases[] = {
      {"set outside edit", [&] { F("NAME")->SetAsString("x"); },
       "Accounts: Dataset not in edit or insert mode"},
      {"post outside edit", [&] { table->Post(); }, "Accounts: Dataset not in edit or insert mode"},
      {"unknown field", [&] { F("NOPE"); }, "Accounts: Field 'NOPE' not found"},
      {"required field",
       [&] {
         table->Insert();
         table->Post();
       },
       "Accounts: Field 'ID' must have a value"},
  };
  for (const Case& c : cases) {
    try {
      c.act();
      // ADD_FAILURE records the failure without leaving the test, so the remaining cases still
      // run.
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EDatabaseError& e) {
      // PostgreSQL folds unquoted column names to lower case.
      EXPECT_TRUE(SameText(e.Message, c.message)) << c.what << ": " << e.Message;
    }
    // The last case leaves the dataset in insert mode. In the earlier cases it is still browsing,
    // where Cancel must do no harm.
    table->Cancel();
  }
  F("NAME")->SetReadOnly(true);
  table->Edit();
  EXPECT_THROW(F("NAME")->SetAsString("x"), EDatabaseError);
  table->Cancel();
  EXPECT_THROW(table->SetTableName("OTHER"), EDatabaseError);  // open
}

// A handler of OnNewRecord that raises leaves no half-made record for a later move to post.
TEST_P(TableTest, AFailingNewRecordHandlerLeavesNothingToPost) {
  table->Open();
  table->Next();
  // Fills in a valid ID before raising, so a record left behind could be posted successfully and
  // would show as a fourth row.
  table->OnNewRecord = [this](TDataSet*) {
    F("ID")->SetAsInteger(9);
    F("BALANCE")->SetAsCurrency(Currency(1000));
    throw Exception("no new accounts today");
  };
  EXPECT_THROW(table->Append(), Exception);
  EXPECT_EQ(table->GetState(), dsBrowse);
  EXPECT_THROW(table->Insert(), Exception);
  EXPECT_EQ(F("ID")->GetAsInteger(), 2);  // still on the row it was on
  // Moves post pending changes, so these two, on to carol and then to Eof, would write out any
  // leftover record.
  table->Next();
  table->Next();
  EXPECT_EQ(Rows().size(), 3u);
}

// A forward-only table takes appends, which end its scan, but no edits or deletes: its open
// scan would meet the rows it writes again.
TEST_P(TableTest, AForwardOnlyTableAppendsButRefusesEdits) {
  // Set before Open, as it decides how the table is read.
  table->SetUniDirectional(true);
  table->Open();
  // True because appends are allowed, even though Edit and Delete are refused.
  EXPECT_TRUE(table->GetCanModify());
  EXPECT_THROW(table->Edit(), EDatabaseError);
  EXPECT_THROW(table->Delete(), EDatabaseError);
  EXPECT_EQ(table->GetState(), dsBrowse);
  EXPECT_EQ(Rows().size(), 3u);
  table->Append();
  F("ID")->SetAsInteger(4);
  F("BALANCE")->SetAsString("1.5");
  table->Post();
  EXPECT_EQ(F("BALANCE")->GetAsString(), "1.5");
  EXPECT_EQ(Rows().back(), (voskel::test::RawRow{"4", std::nullopt, "1.5"}));
  table->Next();  // the scan ended with the append
  EXPECT_TRUE(table->GetEof());
  EXPECT_EQ(F("ID")->GetAsInteger(), 4);
  // The end of the scan does not lift the refusal, not even for the record just appended.
  EXPECT_THROW(table->Edit(), EDatabaseError);
}

TEST_P(TableTest, EventsComeInTheFrameworksOrder) {
  std::vector<std::string> log;
  // Each handler keeps a reference to log and a copy of the pointer to its name. The names are
  // string literals, so the pointers stay valid.
  auto note = [&](const char* what) { return [&log, what](TDataSet*) { log.push_back(what); }; };
  table->BeforeOpen = note("BeforeOpen");
  table->AfterOpen = note("AfterOpen");
  table->BeforeInsert = note("BeforeInsert");
  table->OnNewRecord = [&](TDataSet* ds) {
    log.push_back("OnNewRecord");
    ds->FieldByName("ID")->SetAsInteger(30);  // defaults go in here
  };
  table->AfterInsert = note("AfterInsert");
  table->BeforePost = note("BeforePost");
  table->AfterPost = note("AfterPost");
  table->BeforeDelete = note("BeforeDelete");
  table->AfterDelete = note("AfterDelete");
  table->BeforeClose = note("BeforeClose");
  table->AfterClose = note("AfterClose");
  table->Open();
  table->Append();
  table->Post();
  // Removes the record just appended, which is still current, so the table ends with its original
  // three rows.
  table->Delete();
  table->Close();
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeOpen", "AfterOpen", "BeforeInsert", "OnNewRecord",
                                           "AfterInsert", "BeforePost", "AfterPost", "BeforeDelete",
                                           "AfterDelete", "BeforeClose", "AfterClose"}));
  EXPECT_EQ(Rows().size(), 3u);
}

TEST_P(TableTest, TableNamesAreAlwaysQuoted) {
  for (const std::string name : {"order", "my \"odd\" table", "x; DROP TABLE ACCOUNTS; --"}) {
    std::string quoted = "\"";
    // Inside a quoted identifier a double quote is written twice: my "odd" table becomes "my
    // ""odd"" table". The TTable is given the plain name and has to do this quoting itself.
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += "\"";
    db->Exec("CREATE TABLE " + quoted + " (K INTEGER NOT NULL PRIMARY KEY, V VARCHAR(10))");
    TTable t(nullptr);
    t.SetDatabaseName(db->DatabaseName());
    t.SetTableName(name.c_str());
    t.Open();
    t.Insert();
    t.FieldByName("K")->SetAsInteger(1);
    t.FieldByName("V")->SetAsString("v");
    t.Post();
    t.Edit();
    t.FieldByName("V")->SetAsString("w");
    t.Post();
    EXPECT_EQ(db->Query("SELECT V FROM " + quoted)[0][0], "w") << name;
    t.Delete();
    EXPECT_TRUE(db->Query("SELECT V FROM " + quoted).empty()) << name;
  }
  // ACCOUNTS still has its rows, so the DROP TABLE inside the third name was taken as part of a
  // name and not run.
  EXPECT_EQ(Rows().size(), 3u);
  TTable missing(nullptr);
  missing.SetDatabaseName(db->DatabaseName());
  missing.SetTableName("NO_SUCH_TABLE");
  EXPECT_THROW(missing.Open(), EDatabaseError);
  EXPECT_FALSE(missing.GetActive());
}

// Rows of every length the record cache packs (empty, null, lengths on both sides of one
// length byte, one beyond a storage block) read back as stored, in both directions and after
// edits in the middle.
TEST_P(TableTest, HeldRecordsReadBackAsStored) {
  db->Exec("CREATE TABLE NOTES (ID INTEGER NOT NULL PRIMARY KEY, BODY VARCHAR(2000000))");
  std::string sql = "INSERT INTO NOTES VALUES ";
  for (int i = 1; i <= 3000; ++i) {
    if (i > 1) sql += ", ";
    sql += "(" + std::to_string(i) + ", ";
    // Every seventh body is NULL. The others have i % 300 characters, so 29 gives 29 times 'd',
    // 255 and 256 give lengths either side of one byte's range, and 300 gives an empty string.
    sql += i % 7 == 0 ? "NULL" : "'" + std::string(i % 300, static_cast<char>('a' + i % 26)) + "'";
    sql += ")";
  }
  db->Exec(sql);
  db->Exec("INSERT INTO NOTES VALUES (3001, '" + std::string(1500000, 'z') + "')");
  TTable t(nullptr);
  t.SetDatabaseName(db->DatabaseName());
  t.SetTableName("NOTES");
  // Compares from the last record back to the first, with the row count checked beforehand. The
  // final Prior, made on the first record, has to set Bof. A failed ASSERT leaves just this
  // lambda, not the test.
  const auto sameAsStored = [&] {
    const RawRows rows = db->Query("SELECT ID, BODY FROM NOTES ORDER BY ID");
    ASSERT_EQ(t.GetRecordCount(), static_cast<int>(rows.size()));
    t.Last();
    for (auto row = rows.rbegin(); row != rows.rend(); ++row, t.Prior()) {
      ASSERT_FALSE(t.GetBof());
      ASSERT_EQ(t.FieldByName("ID")->GetAsString().str(), *(*row)[0]);
      // Null and empty must stay distinct: IsNull has to agree with the missing value, and an
      // empty string is compared as text.
      ASSERT_EQ(t.FieldByName("BODY")->IsNull(), !(*row)[1]);
      if ((*row)[1]) {
        ASSERT_EQ(t.FieldByName("BODY")->GetAsString().str(), *(*row)[1]);
      }
    }
    ASSERT_TRUE(t.GetBof());
  };
  t.Open();
  sameAsStored();
  // Row 1500 holds an empty string, as 1500 % 300 is 0, so this edit makes a record in the middle
  // much longer.
  t.SetRecNo(1500);
  t.Edit();
  t.FieldByName("BODY")->SetAsString(System::AnsiString(std::string(1000, 'e').c_str()));
  t.Post();
  // Row 14 was stored as NULL, as 14 is a multiple of 7, and now changes to an empty string.
  t.SetRecNo(14);
  t.Edit();
  t.FieldByName("BODY")->SetAsString("");
  t.Post();
  // 5000 is above every other ID, so the appended record is last in key order too and the
  // comparison by position still holds.
  t.Append();
  t.FieldByName("ID")->SetAsInteger(5000);
  t.Post();
  // Record 3001 is the 1,500,000-character one; the append went after it and did not shift its
  // number.
  t.SetRecNo(3001);
  t.Delete();
  sameAsStored();
  // Reopening reads the rows afresh, so this last comparison does not depend on records held since
  // the edits.
  t.Close();
  t.Open();
  sameAsStored();
}

// GoogleTest expands the suite when the tests are registered to run, so the TEST_P below this line
// is included as well.
VOSKEL_INSTANTIATE_DATABASE_TESTS(TableTest);

// A NOT NULL column with a default need not be given a value: the database fills it in, and
// the posted record shows it.
TEST_P(TableTest, NotNullColumnsWithADefaultAreNotRequired) {
  db->Exec(
      "CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, STATUS VARCHAR(10) NOT NULL "
      "DEFAULT 'new')");
  TTable t(nullptr);
  t.SetDatabaseName(db->DatabaseName());
  t.SetTableName("ORDERS");
  t.Open();
  // Both columns are NOT NULL, but ID has no default and so still needs a value from the user.
  EXPECT_TRUE(t.FieldByName("ID")->GetRequired());
  EXPECT_FALSE(t.FieldByName("STATUS")->GetRequired());
  t.Append();
  t.FieldByName("ID")->SetAsInteger(1);
  t.Post();
  EXPECT_EQ(t.FieldByName("STATUS")->GetAsString(), "new");
}

// SQLite tables without a primary key are written by rowid, which the dataset keeps hidden.
TEST(SqliteTable, TablesWithoutAKeyAreWrittenByRowid) {
  voskel::test::SqliteTestDatabase db;
  db.Exec("CREATE TABLE LOG (MSG TEXT, AMOUNT DECIMAL(10,2))");
  // The two rows are equal in each column, so only their rowids, 1 and 2, tell them apart. A match
  // on column values would hit both.
  db.Exec("INSERT INTO LOG VALUES ('same', 1), ('same', 1)");
  // Declared after db, so it is destroyed first, while the database still exists.
  TTable t(nullptr);
  t.SetDatabaseName(db.DatabaseName());
  t.SetTableName("LOG");
  t.Open();
  EXPECT_EQ(t.GetFieldCount(), 2);
  EXPECT_EQ(t.GetFieldDefs()->GetCount(), 2);
  t.Next();
  t.Edit();
  t.FieldByName("AMOUNT")->SetAsCurrency(Currency(2));
  t.Post();
  t.First();
  t.Delete();
  // The edit reached the second row and the delete the first, which leaves rowid 2 with the new
  // amount.
  EXPECT_EQ(db.Query("SELECT rowid, MSG, AMOUNT FROM LOG"), (RawRows{{"2", "same", "2"}}));
}

}  // namespace
