// TDatabase's transactions over several queries, and splitting scripts where each engine ends a
// statement.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <iterator>
#include <random>

#include "platform/db/TestDatabase.h"
#include "vcl/DBTables.h"

namespace {

using voskel::test::DatabaseTest;
using voskel::test::RawRows;

// Checks transactions that span a TDatabase and separate TQuery objects, the naming of result
// columns, and the splitting of SQL scripts. The queries hold no pointer to the TDatabase: giving
// both the same database name is what joins them in one transaction. Results are read back through
// the test database helper rather than the query under test. The splitting tests need no tables,
// since the database name alone selects the engine's rules, and compare each statement's text with
// the line it starts on.
class TransactionTest : public DatabaseTest {
 protected:
  // The base class goes first, since the table and both names below are taken from db.
  void SetUp() override {
    DatabaseTest::SetUp();
    db->Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
    database = std::make_unique<TDatabase>(nullptr);
    database->SetDatabaseName(db->DatabaseName());
    q = std::make_unique<TQuery>(nullptr);
    q->SetDatabaseName(db->DatabaseName());
  }
  // The query and the database are released before the base class tears down what they were using.
  void TearDown() override {
    q.reset();
    database.reset();
    DatabaseTest::TearDown();
  }
  void Exec(const char* Sql) {
    q->GetSQL()->SetText(Sql);
    q->ExecSQL();
  }

  std::unique_ptr<TDatabase> database;
  std::unique_ptr<TQuery> q;
};

TEST_P(TransactionTest, QueriesOnTheSameNameShareTheTransaction) {
  database->StartTransaction();
  EXPECT_TRUE(database->GetInTransaction());
  // Transactions do not nest. The refused call leaves the first one open, as the Rollback below
  // still undoes both inserts.
  EXPECT_THROW(database->StartTransaction(), EDatabaseError);
  Exec("INSERT INTO T (ID) VALUES (1)");
  Exec("INSERT INTO T (ID) VALUES (2)");
  database->Rollback();
  EXPECT_FALSE(database->GetInTransaction());
  EXPECT_EQ(db->Query("SELECT COUNT(*) FROM T"), (RawRows{{"0"}}));

  database->StartTransaction();
  Exec("INSERT INTO T (ID) VALUES (3)");
  // The name is fixed while a transaction is open. The refusal does no harm to it: the Commit that
  // follows stores row 3.
  EXPECT_THROW(database->SetDatabaseName("other.db"), EDatabaseError);
  database->Commit();
  EXPECT_THROW(database->Commit(), EDatabaseError);
  EXPECT_EQ(db->Query("SELECT ID FROM T"), (RawRows{{"3"}}));

  // Going away with the transaction open rolls it back.
  database->StartTransaction();
  Exec("INSERT INTO T (ID) VALUES (4)");
  database.reset();
  EXPECT_EQ(db->Query("SELECT ID FROM T"), (RawRows{{"3"}}));
}

// Columns of the same name each get a field of their own: a later one takes NAME_1 (NAME_2,
// ...), the first such name no column before took.
TEST_P(TransactionTest, ColumnsOfTheSameNameKeepTheirOwnValues) {
  q->GetSQL()->SetText("SELECT 1 AS id, 2 AS id, 3 AS id_1, 4 AS id");
  q->Open();
  ASSERT_EQ(q->GetFieldCount(), 4);
  // The second id takes id_1, so the third column finds its own name gone and becomes id_1_1. For
  // the fourth, id_1 is taken as well, which leaves id_2.
  const char* names[] = {"id", "id_1", "id_1_1", "id_2"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(q->GetFields()->GetField(i)->GetFieldName(), names[i]);
    EXPECT_EQ(q->GetFields()->GetField(i)->GetAsInteger(), i + 1);
  }
}

VOSKEL_INSTANTIATE_DATABASE_TESTS(TransactionTest);

// SQLite itself rolls a transaction back on some errors (a conflict clause of ROLLBACK, a full
// disk): the statements after it must not be stored one by one outside it, and Commit says so.
TEST(SqliteTransaction, ATransactionTheEngineRolledBackTakesNoFurtherStatement) {
  voskel::test::SqliteTestDatabase db;
  // With this clause a duplicate key makes SQLite undo the whole transaction, not just the failing
  // insert.
  db.Exec("CREATE TABLE T (ID INTEGER PRIMARY KEY ON CONFLICT ROLLBACK)");
  TDatabase database(nullptr);
  database.SetDatabaseName(db.DatabaseName());
  TQuery q(nullptr);
  q.SetDatabaseName(db.DatabaseName());
  auto exec = [&](const char* Sql) {
    q.GetSQL()->SetText(Sql);
    q.ExecSQL();
  };
  database.StartTransaction();
  exec("INSERT INTO T VALUES (1)");
  // Takes row 1 away with it, while the TDatabase has not been told to end anything.
  EXPECT_THROW(exec("INSERT INTO T VALUES (1)"), EDatabaseError);
  try {
    // The key is new, so SQLite on its own would accept this row and store it at once; the refusal
    // has to come from the layer above.
    exec("INSERT INTO T VALUES (2)");
    ADD_FAILURE() << "a statement ran outside the transaction";
  } catch (const EDatabaseError& e) {
    // Pos returns 0 when the text is not found.
    EXPECT_NE(e.Message.Pos("rolled the transaction back"), 0) << e.Message.str();
  }
  try {
    // Throws, but still ends the transaction: GetInTransaction is false afterwards and a new one
    // can start.
    database.Commit();
    ADD_FAILURE() << "Commit reported success";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message.Pos("rolled the transaction back"), 0) << e.Message.str();
  }
  EXPECT_FALSE(database.GetInTransaction());
  EXPECT_EQ(db.Query("SELECT count(*) FROM T"), (RawRows{{"0"}}));
  // Once ended, the connection works as before.
  database.StartTransaction();
  exec("INSERT INTO T VALUES (3)");
  database.Commit();
  EXPECT_EQ(db.Query("SELECT ID FROM T"), (RawRows{{"3"}}));
}

struct SplitCase {
  const char* Script;
  std::vector<std::pair<std::string, int>> Statements;  // text and line
};

// Turns the statements into plain pairs, which can be compared with the expected list in one step
// and printed when they differ.
std::vector<std::pair<std::string, int>> Split(const char* DatabaseName,
                                               const std::string& Script) {
  std::vector<std::pair<std::string, int>> out;
  for (const TSqlStatement& s : SplitSqlScript(DatabaseName, Script))
    out.emplace_back(s.Text.str(), s.Line);
  return out;
}

TEST(SplitSqlScript, BothEnginesKeepQuotesAndCommentsWhole) {
  if (!VOSKEL_WITH_POSTGRESQL) GTEST_SKIP() << "No PostgreSQL engine is available";
  const SplitCase cases[] = {
      {"select 1; select 2", {{"select 1;", 1}, {"select 2", 1}}},
      {"-- a; comment\n\n  select ';' ;\n;;\n/* ; */ select \"a;b\";  -- tail",
       {{"select ';' ;", 3}, {"select \"a;b\";", 5}}},
      {"select 'it''s; fine';\nselect 2;\n", {{"select 'it''s; fine';", 1}, {"select 2;", 2}}},
      {"  \n-- only comments\n", {}},
  };
  std::vector<const char*> names{"shop.db"};
  if (VOSKEL_WITH_POSTGRESQL) names.push_back("postgresql://localhost/x");
  for (const char* name : names)
    for (const SplitCase& c : cases)
      EXPECT_EQ(Split(name, c.Script), c.Statements) << name << c.Script;
}

TEST(SplitSqlScript, SqliteKeepsTriggerBodiesWhole) {
  const char* trigger =
      "CREATE TRIGGER tr AFTER INSERT ON T BEGIN\n"
      "  INSERT INTO L VALUES (NEW.ID);\n"
      "  UPDATE C SET N = N + 1;\n"
      "END;";
  EXPECT_EQ(Split("shop.db", std::string(trigger) + "\nselect 1;"),
            (std::vector<std::pair<std::string, int>>{{trigger, 1}, {"select 1;", 5}}));
}

TEST(SplitSqlScript, PostgresKnowsItsOwnQuotingAndBodies) {
  if (!VOSKEL_WITH_POSTGRESQL) GTEST_SKIP() << "No PostgreSQL engine is available";
  const SplitCase cases[] = {
      {"select E'a\\'; b'; select 2;", {{"select E'a\\'; b';", 1}, {"select 2;", 1}}},
      // A plain string takes the backslash literally.
      {"select 'a\\'; select 2;", {{"select 'a\\';", 1}, {"select 2;", 1}}},
      {"create function f() returns int as $$ begin return 1; end; $$ language plpgsql;\nselect 2;",
       {{"create function f() returns int as $$ begin return 1; end; $$ language plpgsql;", 1},
        {"select 2;", 2}}},
      {"do $body$ begin perform ';$$'; end $body$; select $1;",
       {{"do $body$ begin perform ';$$'; end $body$;", 1}, {"select $1;", 1}}},
      {"select /* a /* nested; */ still; */ 1; /* b /* c; */ d; */ select 2;",
       {{"select /* a /* nested; */ still; */ 1;", 1}, {"select 2;", 1}}},
      {"CREATE OR REPLACE FUNCTION g() RETURNS int LANGUAGE sql BEGIN ATOMIC\n"
       "  SELECT CASE WHEN true THEN 1 END;\n  SELECT 2;\nEND;\nselect 3;",
       {{"CREATE OR REPLACE FUNCTION g() RETURNS int LANGUAGE sql BEGIN ATOMIC\n"
         "  SELECT CASE WHEN true THEN 1 END;\n  SELECT 2;\nEND;",
         1},
        {"select 3;", 5}}},
      // BEGIN as a transaction, and a rule's bracketed actions.
      {"begin; create rule r as on insert to t do also (select 1; select 2); commit;",
       {{"begin;", 1},
        {"create rule r as on insert to t do also (select 1; select 2);", 1},
        {"commit;", 1}}},
      {"select a$b$c; select 'x';", {{"select a$b$c;", 1}, {"select 'x';", 1}}},
  };
  for (const SplitCase& c : cases)
    EXPECT_EQ(Split("postgresql://localhost/x", c.Script), c.Statements) << c.Script;
}

// Random scripts of the tokens sqlite3_complete cares about: each statement ends at the first
// ';' at which sqlite3_complete takes the text from its start as complete, as SQLite itself
// reads it.
TEST(SplitSqlScript, SqliteEndsAStatementWhereSqlite3CompleteDoes) {
  const char* const pieces[] = {
      "create ", "CREATE ", "trigger ", "temp ", "temporary ", "end ", "end", "END ", "explain ",
      "x",       "$y ",     ";",        ";",     "; ",         " ",    "\n",  "'",    "\"",
      "`",       "[",       "]",        "--",    "/*",         "*/",   "/",   "-",    "\xd0\xb6"};
  std::mt19937 rng(20251);
  for (int round = 0; round < 50000; ++round) {
    std::string script;
    const int length = std::uniform_int_distribution<int>(1, 16)(rng);
    for (int i = 0; i < length; ++i)
      script += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(rng)];
    const std::vector<TSqlStatement> statements = SplitSqlScript("shop.db", script);
    for (std::size_t s = 0; s < statements.size(); ++s) {
      const std::string& text = statements[s].Text.str();
      // No earlier ';' completes it; the one it ends with does, unless the script ends first.
      for (std::size_t semi = text.find(';'); semi != std::string::npos && semi + 1 < text.size();
           semi = text.find(';', semi + 1)) {
        EXPECT_FALSE(sqlite3_complete(text.substr(0, semi + 1).c_str())) << script << " | " << text;
      }
      if (s + 1 < statements.size()) {
        EXPECT_TRUE(sqlite3_complete(text.c_str())) << script;
      }
    }
  }
}

// PostgreSQL refuses a comment left open; a /* inside one needs its own */. SQLite reads an
// open comment to the end of the text as a comment.
TEST(SplitSqlScript, PostgresRefusesAnUnclosedNestedComment) {
  if (!VOSKEL_WITH_POSTGRESQL) GTEST_SKIP() << "No PostgreSQL engine is available";
  const std::string script =
      "insert into t values (1);\n\n/* a /* b */\ninsert into t values (2);\n";
  try {
    Split("postgresql://localhost/x", script);
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message,
              "syntax error: the /* comment that begins on line 3 of the script is not closed (a "
              "/* inside a comment opens another)");
  }
  EXPECT_EQ(Split("shop.db", script),
            (std::vector<std::pair<std::string, int>>{{"insert into t values (1);", 1},
                                                      {"insert into t values (2);", 4}}));
}

TEST(SplitSqlScript, NulByteIsRefusedWithItsLine) {
  try {
    // The length is given because a string built from the bare literal would stop at the NUL. All
    // 21 characters are counted, the line break and the NUL included.
    Split("shop.db", std::string("select 1;\nselect '\0';", 21));
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message, "The SQL script holds a NUL byte on line 2");
  }
}

}  // namespace
