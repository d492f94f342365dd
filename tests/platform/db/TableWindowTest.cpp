// TTable with a window of records: moves across the window's edges against a model of the rows,
// rows other users delete, change or add between reads, and edits of rows read again. Where the
// table reads no row again (a view, a WITHOUT ROWID table, PostgreSQL outside a transaction)
// every row stays as first read. Each test also runs on PostgreSQL inside a transaction.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/db/TestDatabase.h"
#include "vcl/DBTables.h"

namespace {

using voskel::test::DatabaseTest;

// A window of 6 records: two runs of 3.
constexpr int kWindow = 6;

class TableWindowTest : public DatabaseTest {
 protected:
  void TearDown() override {
    EndTransaction();
    transaction.reset();
    DatabaseTest::TearDown();
  }
  bool InTransaction() const { return GetParam().Name.find("InTransaction") != std::string::npos; }
  // Commits the transaction the tables open in, so that other connections see what the
  // datasets wrote and may drop what they read.
  void EndTransaction() {
    if (transaction && transaction->GetInTransaction()) transaction->Commit();
  }
  void DropTables() {
    EndTransaction();
    db->Exec("DROP VIEW IF EXISTS V; DROP TABLE IF EXISTS T; DROP TABLE IF EXISTS W");
  }
  // Table T with IDs 1..Rows, each NOTE "nID" and AMOUNT ID * 1.25.
  void MakeTable(int Rows, const std::string& Definition = "ID INTEGER PRIMARY KEY, ") {
    db->Exec("CREATE TABLE T (" + Definition + "NOTE VARCHAR(30), AMOUNT DECIMAL(12,2))");
    AddRows(1, Rows);
  }
  void AddRows(int From, int To) {
    std::string sql = "INSERT INTO T (ID, NOTE, AMOUNT) VALUES ";
    for (int id = From; id <= To; ++id)
      sql += (id == From ? "(" : ", (") + std::to_string(id) + ", 'n" + std::to_string(id) + "', " +
             std::to_string(id * 125 / 100) + "." + std::to_string(id * 125 % 100 / 10) +
             std::to_string(id * 125 % 10) + ")";
    db->Exec(sql);
  }
  std::unique_ptr<TTable> Open(const char* Name = "T", int Window = kWindow) {
    if (InTransaction()) {
      if (!transaction) {
        transaction = std::make_unique<TDatabase>(nullptr);
        transaction->SetDatabaseName(db->DatabaseName());
        transaction->Open();
      }
      if (!transaction->GetInTransaction()) transaction->StartTransaction();
    }
    auto t = std::make_unique<TTable>(nullptr);
    t->SetDatabaseName(db->DatabaseName());
    t->SetTableName(Name);
    t->SetWindowSize(Window);
    t->Open();
    return t;
  }
  bool Sqlite() const { return db->Engine() == "SQLite"; }
  // Whether a table with a rowid or an integer key reads its rows again.
  bool Rereads() const { return Sqlite() || InTransaction(); }
  static int Id(const TTable& t) { return t.FieldByName("ID")->GetAsInteger(); }
  static std::string Note(const TTable& t) { return t.FieldByName("NOTE")->GetAsString().str(); }
  // The IDs from the current row to the end (Backward: to the first row).
  static std::vector<int> Walk(TTable& t, bool Backward) {
    std::vector<int> ids;
    for (; !(Backward ? t.GetBof() : t.GetEof()); Backward ? t.Prior() : t.Next())
      ids.push_back(Id(t));
    return ids;
  }
  static std::vector<int> Range(int From, int To, std::vector<int> Except = {}) {
    std::vector<int> ids;
    for (int id = From; id <= To; ++id)
      if (std::find(Except.begin(), Except.end(), id) == Except.end()) ids.push_back(id);
    return ids;
  }
  static std::vector<int> Reversed(std::vector<int> Ids) {
    std::reverse(Ids.begin(), Ids.end());
    return Ids;
  }

  std::unique_ptr<TDatabase> transaction;  // InTransaction: the tables' connection
};

// The PostgreSQL databases once more, each dataset opened in a transaction.
std::vector<voskel::test::TestDatabaseKind> InTransactionKinds() {
  std::vector<voskel::test::TestDatabaseKind> kinds;
  for (voskel::test::TestDatabaseKind kind : voskel::test::TestDatabaseKinds())
    if (kind.Name != "SQLite") {
      kind.Name += "InTransaction";
      kinds.push_back(std::move(kind));
    }
  return kinds;
}

// Random moves, each checked against a model of the list: the current row's values, RecNo,
// Bof and Eof, and RecordCount at the end.
TEST_P(TableWindowTest, EveryMoveMatchesAModelOfTheRows) {
  struct Case {
    const char* Definition;
    std::vector<long long> Ids;
  };
  const std::vector<Case> cases = {
      {"ID INTEGER PRIMARY KEY, ", {}},
      {"ID INTEGER, ", {}},                             // no key: rows by their row identity
      {"ROWID INTEGER, ID INTEGER PRIMARY KEY, ", {}},  // a column takes the rowid's name
      // Keys far apart, at both ends of the integer range.
      {"ID BIGINT PRIMARY KEY, ",
       {-9223372036854775807LL - 1, -70, -3, 0, 1, 2, 40, 41, 59, 1000000, 9223372036854775807LL}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Definition);
    DropTables();
    std::vector<long long> ids = c.Ids;
    if (ids.empty()) {
      MakeTable(23, c.Definition);
      for (int i = 1; i <= 23; ++i) ids.push_back(i);
    } else {
      db->Exec(std::string("CREATE TABLE T (") + c.Definition +
               "NOTE VARCHAR(30), AMOUNT DECIMAL(12,2))");
      // Inserted out of order, so that the rowids do not follow the keys.
      for (std::size_t i = 0; i < ids.size(); ++i) {
        const long long id = ids[(i * 7) % ids.size()];
        db->Exec("INSERT INTO T (ID, NOTE) VALUES (" + std::to_string(id) + ", 'n" +
                 std::to_string(id) + "')");
      }
    }
    std::unique_ptr<TTable> t = Open();
    const int n = static_cast<int>(ids.size());
    int at = 0;  // 0-based model position
    bool bof = true, eof = false;
    std::mt19937 random(7);
    for (int step = 0; step < 400; ++step) {
      const int op = static_cast<int>(random() % 6);
      const int arg = static_cast<int>(random() % (2 * n + 2)) - n - 1;
      SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op) + " arg " +
                   std::to_string(arg));
      switch (op) {
        case 0:
          t->Next();
          if (!eof && at + 1 < n)
            ++at, bof = false;
          else
            eof = true;
          break;
        case 1:
          t->Prior();
          if (!bof && at > 0)
            --at, eof = false;
          else
            bof = true;
          break;
        case 2: {
          const int moved = t->MoveBy(arg);
          int expect = 0;
          for (int d = arg; d > 0 && !eof; --d)
            if (at + 1 < n)
              ++at, ++expect, bof = false;
            else
              eof = true;
          for (int d = arg; d < 0 && !bof; ++d)
            if (at > 0)
              --at, --expect, eof = false;
            else
              bof = true;
          EXPECT_EQ(moved, expect);
          break;
        }
        case 3:
          t->SetRecNo(arg);
          if (arg >= 1 && arg <= n) at = arg - 1, bof = eof = false;
          break;
        case 4:
          t->First();
          at = 0, bof = true, eof = false;
          break;
        default:
          t->Last();
          at = n - 1, bof = false, eof = true;
          break;
      }
      ASSERT_EQ(t->FieldByName("ID")->GetAsString().str(), std::to_string(ids[at]));
      ASSERT_EQ(Note(*t), "n" + std::to_string(ids[at]));
      ASSERT_EQ(t->GetRecNo(), at + 1);
      ASSERT_EQ(t->GetBof(), bof);
      ASSERT_EQ(t->GetEof(), eof);
    }
    EXPECT_EQ(t->GetRecordCount(), n);
  }
}

// Rows changed by another connection after they were read: the window shows what the database
// holds when it reads a row again and never the rows others added; a dataset that keeps every
// record shows them all as first read.
TEST_P(TableWindowTest, RowsReadAgainShowWhatOthersDeletedAndChanged) {
  struct Case {
    const char* Table;
    int Window;
    bool Windowed;
  };
  const std::vector<Case> cases = {
      {"T", kWindow, Rereads()},
      {"T", 0, false},
      {"V", kWindow, false},  // a view (SQLite)
      {"W", kWindow, false},  // a table without a rowid (SQLite)
  };
  const std::vector<int> deleted = {1, 2, 4, 20, 21, 22, 23, 24};
  for (const Case& c : cases) {
    if (!Sqlite() && c.Table[0] != 'T') continue;
    for (bool backward : {false, true}) {
      SCOPED_TRACE(std::string(c.Table) + " " + std::to_string(c.Window) +
                   (backward ? " backward" : " forward"));
      DropTables();
      MakeTable(30);
      if (Sqlite())
        db->Exec(
            "CREATE VIEW V AS SELECT * FROM T; CREATE TABLE W (ID INTEGER PRIMARY KEY, NOTE "
            "VARCHAR(20), AMOUNT DECIMAL(12,2)) WITHOUT ROWID; INSERT INTO W SELECT * FROM T");
      std::unique_ptr<TTable> t = Open(c.Table, c.Window);
      t->Last();  // every row read; the window holds the last six
      const std::string other = c.Table[0] == 'V' ? "T" : c.Table;
      db->Exec("DELETE FROM " + other + " WHERE ID IN (1, 2, 4, 20, 21, 22, 23, 24)");
      db->Exec("UPDATE " + other + " SET NOTE = 'changed' WHERE ID IN (5, 19)");
      db->Exec("INSERT INTO " + other + " (ID, NOTE) VALUES (100, 'new'), (-1, 'new')");
      if (!backward) t->First();
      const std::vector<int> expected = c.Windowed ? Range(1, 30, deleted) : Range(1, 30);
      EXPECT_EQ(Walk(*t, backward), backward ? Reversed(expected) : expected);
      // At either end the first or last row left is current, numbered as the rows left are.
      EXPECT_EQ(t->GetRecNo(), backward ? 1 : static_cast<int>(expected.size()));
      EXPECT_EQ(Id(*t), backward ? expected.front() : expected.back());
      EXPECT_EQ(t->GetRecordCount(), static_cast<int>(expected.size()));
      t->SetRecNo(c.Windowed ? 2 : 5);
      EXPECT_EQ(Id(*t), 5);
      EXPECT_EQ(Note(*t), c.Windowed ? "changed" : "n5");
    }
  }
}

// The dataset's own deletes, edits (the key too), inserts and appends among moves, checked
// against a model of the list, and the table against the model at the end.
TEST_P(TableWindowTest, OwnEditsAmongMovesKeepTheListAndTheTableInStep) {
  MakeTable(20);
  struct Row {
    int Id;
    std::string Note;
  };
  std::vector<Row> model;
  for (int id = 1; id <= 20; ++id) model.push_back({id, "n" + std::to_string(id)});
  std::unique_ptr<TTable> t = Open();
  int at = 0;
  std::mt19937 random(11);
  for (int step = 0; step < 300; ++step) {
    const int n = static_cast<int>(model.size());
    const int op = static_cast<int>(random() % 10);
    const int arg = static_cast<int>(random() % static_cast<unsigned>(n)) + 1;
    SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op));
    const std::string note = "e" + std::to_string(step);
    switch (op) {
      case 0:
        t->Next();
        at = std::min(at + 1, n - 1);
        break;
      case 1:
        t->Prior();
        at = std::max(at - 1, 0);
        break;
      case 2:
        t->SetRecNo(arg);
        at = arg - 1;
        break;
      case 3:
        if (n <= 2) break;
        t->Delete();
        model.erase(model.begin() + at);
        at = std::min(at, n - 2);
        break;
      case 4:
        t->Edit();
        t->FieldByName("NOTE")->SetAsString(note.c_str());
        t->Post();
        model[static_cast<std::size_t>(at)].Note = note;
        break;
      case 5:  // the key, which is the rowid of an SQLite table
        t->Edit();
        t->FieldByName("ID")->SetAsInteger(1000 + step);
        t->Post();
        model[static_cast<std::size_t>(at)].Id = 1000 + step;
        break;
      case 6:
      case 7:
        op == 6 ? t->Insert() : t->Append();
        t->FieldByName("ID")->SetAsInteger(2000 + step);
        t->FieldByName("NOTE")->SetAsString(note.c_str());
        t->Post();
        if (op == 7) at = n;
        model.insert(model.begin() + at, Row{2000 + step, note});
        break;
      case 8:
        t->First();
        at = 0;
        break;
      default:
        t->Last();
        at = n - 1;
        break;
    }
    const Row& row = model[static_cast<std::size_t>(at)];
    ASSERT_EQ(Id(*t), row.Id);
    ASSERT_EQ(Note(*t), row.Note);
    ASSERT_EQ(t->GetRecNo(), at + 1);
  }
  EXPECT_EQ(t->GetRecordCount(), static_cast<int>(model.size()));
  EndTransaction();
  std::vector<Row> sorted = model;
  std::sort(sorted.begin(), sorted.end(), [](const Row& a, const Row& b) { return a.Id < b.Id; });
  const voskel::test::RawRows rows = db->Query("SELECT ID, NOTE FROM T ORDER BY ID");
  ASSERT_EQ(rows.size(), sorted.size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i], (voskel::test::RawRow{std::to_string(sorted[i].Id), sorted[i].Note}));
}

// Scripted moves and writes at the window's edges, each followed by the current row's ID and
// RecNo: F First, L Last, N Next, P Prior, R<n> RecNo, I<id> and A<id> an inserted or appended
// row, D Delete, K<id> the current row's key changed, X<id> another connection deleting a row
// (then only where rows are read again).
TEST_P(TableWindowTest, MovesAndWritesAtTheWindowsEdges) {
  struct Case {
    const char* Script;
    std::vector<std::pair<int, int>> After;  // ID and RecNo after each step
  };
  const std::vector<Case> cases = {
      // The run after the written one moves along with it.
      {"L F I100 R29 L P", {{30, 30}, {1, 1}, {100, 1}, {28, 29}, {30, 31}, {29, 30}}},
      {"L F D L P P", {{30, 30}, {1, 1}, {2, 1}, {30, 29}, {29, 28}, {28, 27}}},
      {"R3 K500 L F R3", {{3, 3}, {500, 3}, {30, 30}, {1, 1}, {500, 3}}},
      {"R3 D P N", {{3, 3}, {4, 3}, {2, 2}, {4, 3}}},
      {"A200 F L P", {{200, 31}, {1, 1}, {200, 31}, {30, 30}}},
      {"L R15 I300 R14 R16 F R15",
       {{30, 30}, {15, 15}, {300, 15}, {14, 14}, {15, 16}, {1, 1}, {300, 15}}},
      // Every row before the current one gone: it stays current, numbered 1.
      {"L R4 X1 X2 X3 P N", {{30, 30}, {4, 4}, {4, 4}, {4, 4}, {4, 4}, {4, 1}, {5, 2}}},
      {"L F X2 X3 X4 N N", {{30, 30}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {2, 2}, {3, 3}}},
      {"L F R10 X11 X12 X13 X14 N",
       {{30, 30}, {1, 1}, {10, 10}, {10, 10}, {10, 10}, {10, 10}, {10, 10}, {11, 11}}},
      {"L F R10 X30 X29 X28 X27 L",
       {{30, 30}, {1, 1}, {10, 10}, {10, 10}, {10, 10}, {10, 10}, {10, 10}, {26, 26}}},
      // Rows held in the window show as they were read, gone or not.
      {"L X30 L P", {{30, 30}, {30, 30}, {30, 30}, {29, 29}}},
      // A key the database gives again replaces the gone row's entry.
      {"L F R10 X30 A30 F L P",
       {{30, 30}, {1, 1}, {10, 10}, {10, 10}, {30, 30}, {1, 1}, {30, 30}, {29, 29}}},
      // Rows found gone move the run after them.
      {"L X21 R20 R28", {{30, 30}, {30, 30}, {20, 20}, {29, 28}}},
  };
  for (const Case& c : cases) {
    const std::string script = c.Script;
    if (!Rereads() && script.find('X') != std::string::npos) continue;
    SCOPED_TRACE(script);
    DropTables();
    MakeTable(30);
    std::unique_ptr<TTable> t = Open();
    std::size_t step = 0;
    for (std::size_t i = 0; i < script.size(); ++i) {
      const char op = script[i];
      if (op == ' ') continue;
      std::size_t end = i + 1;
      while (end < script.size() && script[end] != ' ') ++end;
      const int n = end > i + 1 ? std::stoi(script.substr(i + 1, end - i - 1)) : 0;
      i = end - 1;
      switch (op) {
        case 'F':
          t->First();
          break;
        case 'L':
          t->Last();
          break;
        case 'N':
          t->Next();
          break;
        case 'P':
          t->Prior();
          break;
        case 'R':
          t->SetRecNo(n);
          break;
        case 'D':
          t->Delete();
          break;
        case 'X':
          db->Exec("DELETE FROM T WHERE ID = " + std::to_string(n));
          break;
        default:
          op == 'I' ? t->Insert() : op == 'A' ? t->Append() : t->Edit();
          t->FieldByName("ID")->SetAsInteger(n);
          t->Post();
          break;
      }
      ASSERT_LT(step, c.After.size());
      EXPECT_EQ(std::make_pair(Id(*t), t->GetRecNo()), c.After[step]) << "step " << step;
      ++step;
    }
    EXPECT_EQ(step, c.After.size());
  }
}

// An edit finds its row by the values last read: those read again when the row came back into
// the window, those first read where the dataset keeps every record.
TEST_P(TableWindowTest, AnEditComparesTheValuesReadWhenTheRowLastCameIntoTheWindow) {
  MakeTable(30);
  std::unique_ptr<TTable> t = Open();
  t->Last();
  db->Exec("UPDATE T SET NOTE = 'other' WHERE ID = 2");
  t->First();
  t->Next();
  EXPECT_EQ(Note(*t), Rereads() ? "other" : "n2");
  t->Edit();
  t->FieldByName("AMOUNT")->SetAsString("9.99");
  if (Rereads()) {
    t->Post();
    EndTransaction();
    EXPECT_EQ(db->Query("SELECT NOTE, AMOUNT FROM T WHERE ID = 2"),
              (voskel::test::RawRows{{"other", "9.99"}}));
  } else {
    EXPECT_THROW(t->Post(), EDatabaseError);
    t->Cancel();
  }
  // A row changed while it is in the window is shown as read, and its edit is refused.
  db->Exec("UPDATE T SET NOTE = 'later' WHERE ID = 3");
  t->Next();
  EXPECT_EQ(Note(*t), "n3");
  t->Edit();
  t->FieldByName("AMOUNT")->SetAsString("1.00");
  EXPECT_THROW(t->Post(), EDatabaseError);
  t->Cancel();
  EXPECT_EQ(db->Query("SELECT NOTE, AMOUNT FROM T WHERE ID = 3"),
            (voskel::test::RawRows{{"later", "3.75"}}));
}

// A trigger of the table deletes another row as this dataset writes: a windowed dataset passes
// over that row once it reads it again.
TEST_P(TableWindowTest, ARowATriggerDeletedIsPassedOverWhenReadAgain) {
  MakeTable(30);
  if (Sqlite())
    db->Exec("CREATE TRIGGER TD AFTER UPDATE ON T BEGIN DELETE FROM T WHERE ID = NEW.ID + 10; END");
  else
    db->Exec(
        "CREATE FUNCTION TD() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN DELETE FROM T WHERE "
        "ID = NEW.ID + 10; RETURN NULL; END $$; CREATE TRIGGER TD AFTER UPDATE ON T FOR EACH ROW "
        "EXECUTE FUNCTION TD()");
  std::unique_ptr<TTable> t = Open();
  t->Last();
  t->First();
  t->Edit();
  t->FieldByName("NOTE")->SetAsString("edited");
  t->Post();
  EXPECT_EQ(Walk(*t, false), Rereads() ? Range(1, 30, {11}) : Range(1, 30));
  EXPECT_EQ(t->GetRecordCount(), Rereads() ? 29 : 30);
}

// A read again that fails (the table gone or its columns changed; in a transaction, the
// transaction failed) is an error of the move, which leaves the dataset on its row.
TEST_P(TableWindowTest, AFailedReadAgainLeavesTheCurrentRow) {
  const std::vector<std::string> changes = {"DROP TABLE T", "ALTER TABLE T DROP COLUMN NOTE",
                                            "ALTER TABLE T RENAME COLUMN NOTE TO TEXT"};
  for (const std::string& change : changes) {
    SCOPED_TRACE(change);
    DropTables();
    MakeTable(30);
    std::unique_ptr<TTable> t = Open();
    t->Last();
    t->SetRecNo(25);
    if (InTransaction()) {
      TQuery failing(nullptr);
      failing.SetDatabaseName(db->DatabaseName());
      failing.GetSQL()->SetText("SELECT 1 / 0");
      EXPECT_THROW(failing.Open(), EDatabaseError);
    } else {
      db->Exec(change);
    }
    if (Rereads()) {
      EXPECT_THROW(t->SetRecNo(3), EDatabaseError);
    } else {
      t->SetRecNo(3);
      EXPECT_EQ(Id(*t), 3);
      t->SetRecNo(25);
    }
    EXPECT_EQ(Id(*t), 25);
    EXPECT_EQ(t->GetRecNo(), 25);
    EXPECT_EQ(Note(*t), "n25");
    t->Next();
    EXPECT_EQ(Id(*t), 26);
    t->Close();
    if (transaction) transaction->Rollback();
  }
}

// VACUUM gives new rowids to the rows of a table whose rowid is not an INTEGER PRIMARY KEY:
// reading a row again by its old rowid would show another row, so the move fails instead, and a
// table whose rowid is its key reads on.
TEST_P(TableWindowTest, RowsRenumberedByVacuumAreNeverShownInPlaceOfOthers) {
  if (!Sqlite()) GTEST_SKIP() << "SQLite's VACUUM";
  for (const char* definition : {"ID INTEGER PRIMARY KEY, ", "ID INTEGER, "}) {
    SCOPED_TRACE(definition);
    DropTables();
    MakeTable(30, definition);
    std::unique_ptr<TTable> t = Open();
    t->Last();
    db->Exec("DELETE FROM T WHERE ID IN (1, 2)");
    db->Exec("VACUUM");
    if (std::string(definition).find("PRIMARY") == std::string::npos) {
      EXPECT_THROW(t->First(), EDatabaseError);
      EXPECT_EQ(Id(*t), 30);
    } else {
      t->First();
      EXPECT_EQ(Walk(*t, false), Range(3, 30));
    }
  }
}

// A temporary table of the same connection that takes the name of the table or view after it
// opened: the dataset reads again and writes the one it opened, never the temporary one.
TEST_P(TableWindowTest, ATableOfTheSameNameMadeLaterIsNeverReadOrWritten) {
  if (GetParam().Name.find("Pooler") != std::string::npos)
    GTEST_SKIP() << "a temporary table lives in one server session";
  const std::string temp = Sqlite() ? "temp." : "pg_temp.";
  struct Case {
    const char* Table;
    int Window;
  };
  for (const Case& c : {Case{"T", kWindow}, Case{"T", 0}, Case{"V", kWindow}}) {
    if (!Sqlite() && c.Table[0] == 'V') continue;
    SCOPED_TRACE(std::string(c.Table) + " " + std::to_string(c.Window));
    DropTables();
    MakeTable(30);
    if (Sqlite())
      db->Exec(
          "CREATE VIEW V AS SELECT * FROM T; CREATE TRIGGER VU INSTEAD OF UPDATE ON V BEGIN UPDATE "
          "T SET NOTE = NEW.NOTE WHERE ID = OLD.ID; END; CREATE TRIGGER VD INSTEAD OF DELETE ON V "
          "BEGIN DELETE FROM T WHERE ID = OLD.ID; END; CREATE TRIGGER VI INSTEAD OF INSERT ON V "
          "BEGIN INSERT INTO T (ID, NOTE) VALUES (NEW.ID, NEW.NOTE); END");
    std::unique_ptr<TTable> t = Open(c.Table, c.Window);
    t->Last();
    TQuery other(nullptr);
    other.SetDatabaseName(db->DatabaseName());
    other.GetSQL()->SetText(std::string("CREATE TEMP TABLE ") + c.Table +
                            " (ID INTEGER PRIMARY KEY, NOTE VARCHAR(30), AMOUNT DECIMAL(12,2))");
    other.ExecSQL();
    other.GetSQL()->SetText("INSERT INTO " + temp + c.Table +
                            " VALUES (1, 'temp', 0), (30, 'temp', 0)");
    other.ExecSQL();
    t->First();
    EXPECT_EQ(Note(*t), "n1");
    t->Edit();
    t->FieldByName("NOTE")->SetAsString("edited");
    t->Post();
    t->Last();
    t->Delete();
    t->Append();
    t->FieldByName("ID")->SetAsInteger(31);
    t->Post();
    EndTransaction();
    EXPECT_EQ(db->Query("SELECT ID, NOTE FROM T WHERE ID IN (1, 30, 31) ORDER BY ID"),
              (voskel::test::RawRows{{"1", "edited"}, {"31", std::nullopt}}));
    other.GetSQL()->SetText("DROP TABLE " + temp + c.Table);
    other.ExecSQL();
  }
}

TEST_P(TableWindowTest, WindowSizeIsSetWhileClosedAndNeverNegative) {
  MakeTable(3);
  std::unique_ptr<TTable> t = Open();
  EXPECT_THROW(t->SetWindowSize(10), EDatabaseError);
  t->Close();
  EXPECT_THROW(t->SetWindowSize(-1), EDatabaseError);
  EXPECT_EQ(t->GetWindowSize(), kWindow);
  t->SetWindowSize(1);  // one record in each run
  t->Open();
  EXPECT_EQ(Walk(*t, false), Range(1, 3));
  EXPECT_EQ(Walk(*t, true), Reversed(Range(1, 3)));
}

}  // namespace

VOSKEL_INSTANTIATE_DATABASE_TESTS(TableWindowTest);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TableWindowTest);
INSTANTIATE_TEST_SUITE_P(InTransaction, TableWindowTest, ::testing::ValuesIn(InTransactionKinds()),
                         [](const ::testing::TestParamInfo<voskel::test::TestDatabaseKind>& info) {
                           return info.param.Name;
                         });
