// The same commands on PostgreSQL, when VOSKEL_PG_URI names a server (scripts/test starts one):
// the example script runs there too, and the stored form shows the same grid as on SQLite. The
// test works in a schema of its own, so it meets no other suite's tables. With VOSKEL_E2E_POOLER
// set (CTest's e2e.PostgreSql.ThroughThePooler) the tool goes through the connection pooler
// VOSKEL_PG_POOLER_URI names instead, the test's own statements straight to the server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "TerminalSession.h"
#include "VoskelRun.h"
#include "support/PgName.h"
#include "vcl/DBTables.h"

namespace e2e {
namespace {

class PostgreSql : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!VOSKEL_WITH_POSTGRESQL) GTEST_SKIP() << "No PostgreSQL engine is available";
    const std::string uri = voskel::test::PgServerName();
    if (uri.empty()) GTEST_SKIP() << "VOSKEL_PG_URI names no PostgreSQL server";
    const std::string pooler = voskel::test::PgPoolerName();
    const bool pooled = std::getenv("VOSKEL_E2E_POOLER") != nullptr;
    if (pooled && pooler.empty()) GTEST_SKIP() << "VOSKEL_PG_POOLER_URI names no pooler";
    FSchema = "voskel_e2e_" + std::to_string(::getpid());
    FAdmin = uri;
    FBase = pooled ? pooler : uri;
    if (pooled) {
      // Through the pooler a cancel goes over a server connection of its own, which the pooler
      // opens only while the pool is small: a database, and so a pool, of the test's own.
      FServer = uri;
      FDatabase = FSchema;
      Exec("create database " + FDatabase);
      FAdmin = WithDatabase(FAdmin);
      FBase = WithDatabase(FBase);
    }
    Exec("create schema " + FSchema);
    FUri = voskel::test::WithPgOption(FBase, "options", "-csearch_path=" + FSchema);
  }
  void TearDown() override {
    if (!FSchema.empty()) Exec("drop schema " + FSchema + " cascade");
    if (!FDatabase.empty()) {
      FAdmin = FServer;
      Exec("drop database " + FDatabase + " with (force)");
    }
  }
  std::string WithDatabase(const std::string& Name) const {
    return voskel::test::WithPgOption(Name, "dbname", FDatabase);
  }
  void Exec(const std::string& Sql) {
    Dbtables::TQuery q(nullptr);
    q.SetDatabaseName(FAdmin.c_str());
    q.GetSQL()->SetText(Sql.c_str());
    q.ExecSQL();
  }

  // Statements of other sessions running on the server whose text holds Text (quotes doubled).
  int Active(const std::string& Text) {
    Dbtables::TQuery q(nullptr);
    q.SetDatabaseName(FAdmin.c_str());
    q.GetSQL()->SetText(("select count(*) as N from pg_stat_activity where state = 'active' and "
                         "query like '%" +
                         Text + "%' and pid <> pg_backend_pid()")
                            .c_str());
    q.Open();
    return q.FieldByName("N")->GetAsInteger();
  }

  std::string FAdmin, FBase, FSchema, FUri;  // FBase: the server or the pooler
  std::string FServer, FDatabase;            // through the pooler: the test's own database
};

TEST_F(PostgreSql, ExampleShopGivesTheSameGrids) {
  // A password in the name is never printed, on success either: the server's own when it wants
  // one, else one that a server trusting its socket ignores.
  const char* env = std::getenv("PGPASSWORD");
  const std::string password = env && *env ? env : "s3cret-pw";
  const RunResult created = RunVoskel({"example", "--create", FUri + "&password=" + password});
  ASSERT_EQ(created.ExitCode, 0) << created.Err;
  EXPECT_EQ(created.Out.find(password), std::string::npos) << created.Out;
  EXPECT_NE(created.Out.find("password=***"), std::string::npos) << created.Out;

  ShopDatabase sqlite;
  const std::string form = ExamplesDir() + "/Invoices.dfm";
  const RunResult onPg = RunVoskel({"form", form, "--database", FUri});
  EXPECT_EQ(onPg.ExitCode, 0) << onPg.Err;
  EXPECT_EQ(onPg.Out, RunVoskel({"form", form, "--database", sqlite.File()}).Out);

  const std::string sql =
      "select AMOUNT, LEDGER_TOTAL, WEIGHT_KG from INVOICES where ID in (1, 2, 6) order by ID";
  for (const char* precision : {"0", "2", "4"}) {
    // Row 6 lies beyond the Currency range: its marker, a warning and exit code 3.
    const RunResult pg = RunVoskel({"query", FUri, sql, "--csv", "--precision", precision});
    EXPECT_EQ(pg.ExitCode, 3) << pg.Err;
    const RunResult lite =
        RunVoskel({"query", sqlite.File(), sql, "--csv", "--precision", precision});
    // PostgreSQL folds unquoted names to small letters; the values are the same.
    EXPECT_EQ(pg.Out.substr(pg.Out.find('\n')), lite.Out.substr(lite.Out.find('\n'))) << precision;
  }

  const RunResult appended = RunVoskel({"table", FUri, "invoices", "--append", "id=8",
                                        "customer_id=2", "amount=10.125", "note=on the server"});
  EXPECT_EQ(appended.ExitCode, 0) << appended.Err;
  EXPECT_NE(appended.Out.find("10.13"), std::string::npos) << appended.Out;
}

// A --raw export of the server's table imports back as it was, text Windows-1251 lacks included.
TEST_F(PostgreSql, ARawExportImportsBackAsItWas) {
  const std::string table =
      " (id int primary key, n text, a numeric(12,2), m numeric(30,10), i bigint, d date, b "
      "boolean)";
  Exec("create table " + FSchema + ".first" + table);
  Exec("create table " + FSchema + ".again" + table);
  const std::string rows =
      "id,n,a,m,i,d,b\r\n"
      "1,\"\xd0\x9f\xd1\x80\xd0\xb8 \"\"q\"\", \xf0\x9f\x98\x80\r\nline2\n\",9999999999.99,"
      "99999999999999999999.9999999999,9223372036854775807,9999-12-31,true\r\n"
      "2,\"\",-9999999999.99,-0.0000000001,-9223372036854775808,0001-01-01,false\r\n"
      "3,,,,,,\r\n";
  TempDir dir;
  std::ofstream(dir / "rows.csv", std::ios::binary) << rows;
  const RunResult imported = RunVoskel({"import", FUri, "first", dir / "rows.csv"});
  ASSERT_EQ(imported.ExitCode, 0) << imported.Err;
  const std::string sql = "select * from first order by id";
  const RunResult exported = RunVoskel({"query", FUri, sql, "--raw", "--csv"});
  EXPECT_EQ(exported.Out, rows);
  std::ofstream(dir / "rows.jsonl", std::ios::binary)
      << RunVoskel({"query", FUri, sql, "--raw", "--jsonl"}).Out;
  const RunResult again = RunVoskel({"import", FUri, "again", dir / "rows.jsonl", "--jsonl"});
  ASSERT_EQ(again.ExitCode, 0) << again.Err;
  EXPECT_EQ(RunVoskel({"query", FUri, "select * from again order by id", "--raw", "--csv"}).Out,
            rows);
  // A bad row rolls back the rows before it.
  std::ofstream(dir / "bad.csv", std::ios::binary) << "id,a\n10,1\n11,1e5\n";
  const RunResult bad = RunVoskel({"import", FUri, "again", dir / "bad.csv"});
  EXPECT_EQ(bad.ExitCode, 1);
  EXPECT_EQ(bad.Err.rfind("voskel: line 3, column a: '1e5' is not a decimal number", 0), 0u)
      << bad.Err;
  EXPECT_EQ(RunVoskel({"query", FUri, "select count(*) from again", "--csv"}).Out,
            "count\r\n3\r\n");
}

// Where the database is in Windows-1251, a text that encoding lacks characters of is refused with
// its line and column, and nothing is stored; Cyrillic text goes in.
TEST_F(PostgreSql, ImportRefusesWhatTheDatabaseCannotStore) {
  const std::string name = FSchema + "_1251";
  try {
    Exec("create database " + name +
         " encoding 'WIN1251' lc_collate 'C' lc_ctype 'C' template template0");
  } catch (const std::exception& e) {
    GTEST_SKIP() << "the server's role may not create databases: " << e.what();
  }
  const std::string uri =
      FAdmin + (FAdmin.find('?') == std::string::npos ? "?" : "&") + "dbname=" + name;
  TempDir dir;
  std::ofstream(dir / "rows.csv", std::ios::binary)
      << "id,n\n1,\xd0\x9f\xd1\x80\xd0\xb8\n2,\"emoji \xf0\x9f\x98\x80\"\n";
  std::ofstream(dir / "cyrillic.csv", std::ios::binary) << "id,n\n1,\xd0\x9f\xd1\x80\xd0\xb8\n";
  EXPECT_EQ(RunVoskel({"exec", uri, "create table t (id int primary key, n text)"}).ExitCode, 0);
  const RunResult refused = RunVoskel({"import", uri, "t", dir / "rows.csv"});
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_EQ(refused.Err,
            "voskel: line 3, column n: the text holds characters Windows-1251 lacks, which the "
            "database's encoding cannot store either; nothing was stored\n");
  const RunResult cyrillic = RunVoskel({"import", uri, "t", dir / "cyrillic.csv"});
  EXPECT_EQ(cyrillic.ExitCode, 0) << cyrillic.Err;
  EXPECT_EQ(RunVoskel({"query", uri, "select * from t", "--raw", "--csv"}).Out,
            "id,n\r\n1,\xd0\x9f\xd1\x80\xd0\xb8\r\n");
  Exec("drop database " + name + " with (force)");
}

TEST_F(PostgreSql, RawCsvCarriesTheValuesPsqlPrints) {
  const std::string t = FSchema + ".t";
  Exec("create table " + t + " (id bigint primary key, amount numeric(18,4), name text)");
  Exec("insert into " + t +
       " select g, (g::bigint * 7919 % 100000000 - 50000000) / 10000.0, 'name ' || g from "
       "generate_series(1, 3000) g");
  // Texts with commas, quotes, a line break, Cyrillic letters, characters Windows-1251 lacks.
  Exec("insert into " + t +
       " values (3001, null, null), (3002, 0, ''), (3003, 12.5, 'a, \"b\"' || chr(10) || 'c'), "
       "(3004, 99999999999999.9999, convert_from(decode("
       "'d098d0b2d0b0d0bdd0bed0b220e282ac20f09f9880', 'hex'), 'UTF8'))");
  TempDir dir;
  const std::string ours = dir / "ours.csv", theirs = dir / "psql.csv";
  RunOptions options;
  options.OutFile = ours;
  std::ofstream(ours).close();
  const RunResult r =
      RunVoskel({"query", FUri, "select * from t order by id", "--csv", "--raw"}, options);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const std::string psql = "psql -X -q --csv '" + FAdmin + "' -c 'select * from " + FSchema +
                           ".t order by id' > '" + theirs + "'";
  ASSERT_EQ(std::system(psql.c_str()), 0) << psql;
  // Every value the same: the texts and whole numbers as psql writes them, the amounts as the
  // same decimal numbers (psql writes the column's four places), nulls as empty fields.
  const std::string script = dir / "compare.py";
  std::ofstream(script) << R"(
import csv, sys
from decimal import Decimal
rows = [list(csv.reader(open(p, newline='', encoding='utf-8'))) for p in sys.argv[1:]]
ours, theirs = rows
assert ours[0] == theirs[0] and len(ours) == len(theirs), (ours[0], theirs[0], len(ours))
for x, y in zip(ours[1:], theirs[1:]):
    same = [a == b if i != 1 or a == '' or b == '' else Decimal(a) == Decimal(b)
            for i, (a, b) in enumerate(zip(x, y))]
    assert all(same), (x, y)
print('ok', len(ours) - 1)
)";
  EXPECT_EQ(RunPython({script, ours, theirs}), "ok 3004\n");
}

// A declared type goes to the server as that type; without one, the server infers it.
TEST_F(PostgreSql, TypedParametersGoAsTheirDeclaredType) {
  const RunResult r =
      RunVoskel({"query", FUri,
                 "select :T as t, pg_typeof(:T)::text, pg_typeof(:I)::text, pg_typeof(:D)::text, "
                 "pg_typeof(:W)::text, pg_typeof(:B)::text, :N::int is null, :D - 1 as d",
                 "--csv", "--param", "T:text=007", "--param", "I:int=-9223372036854775808",
                 "--param", "D:date=2024-03-01", "--param", "W:decimal=1.50", "--param",
                 "B:bool=false", "--param", "N:null"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out.substr(r.Out.find('\n') + 1),
            "007,text,bigint,date,numeric,boolean,True,2024-02-29\r\n");
  Exec("create table " + FSchema + ".inv (no int)");
  Exec("insert into " + FSchema + ".inv values (7)");
  const std::string sql = "select no from inv where no = :N";
  EXPECT_EQ(RunVoskel({"query", FUri, sql, "--csv", "--param", "N=007"}).Out, "no\r\n7\r\n");
  const RunResult text = RunVoskel({"query", FUri, sql, "--param", "N:text=007"});
  EXPECT_EQ(text.ExitCode, 1);
  EXPECT_NE(text.Err.find("integer = text"), std::string::npos) << text.Err;
}

// The server counts characters in the statement it was sent (a placeholder where :NAME stands);
// the caret stands under the character in the SQL as written.
TEST_F(PostgreSql, AnErrorShowsItsLineAndACaret) {
  const RunResult query = RunVoskel({"query", FUri, "selec 1"});
  EXPECT_EQ(query.ExitCode, 1);
  EXPECT_EQ(query.Err,
            "voskel: syntax error at or near \"selec\" (SQLSTATE 42601)\nLINE 1: selec 1\n"
            "        ^\n");
  const std::string yellow = "\xd0\x96\xd1\x91\xd0\xbb\xd1\x82\xd1\x8b\xd0\xb9";
  const RunResult placed = RunVoskel(
      {"exec", FUri, "create table t (a int);\nselect '" + yellow + "', :LONGNAME,\n  1 frm frm",
       "--param", "LONGNAME=1"});
  EXPECT_EQ(placed.ExitCode, 1);
  EXPECT_EQ(placed.Err,
            "voskel: statement 2 (line 2) failed: syntax error at or near \"frm\" (SQLSTATE "
            "42601); the 1 statement before it stays done\nLINE 3:   1 frm frm\n" +
                std::string(16, ' ') + "^\n");
}

TEST_F(PostgreSql, SchemaShowsTheColumnsAsTheDatasetsOpenThem) {
  Exec("create table " + FSchema + ".t (id int primary key, amount numeric(12,4), data bytea)");
  Exec("create table " + FSchema + ".nk (a numeric(10,2))");
  Exec("create view " + FSchema + ".v as select id, amount + 1 as more from " + FSchema + ".t");
  const RunResult list = RunVoskel({"schema", FUri});
  EXPECT_EQ(list.ExitCode, 0) << list.Err;
  EXPECT_EQ(list.Out,
            "NAME  KIND   EDITABLE\n----  -----  --------\nnk    table  yes\nt     table  yes\n"
            "v     view   yes\n(3 rows)\n");
  const RunResult t = RunVoskel({"schema", FUri, "t", "nk"});
  EXPECT_EQ(t.ExitCode, 0) << t.Err;
  EXPECT_EQ(t.Out,
            "t: table\n"
            "COLUMN  TYPE           FIELD          PRECISION  SCALE  KEY  UPDATE MODES\n"
            "------  -------------  -------------  ---------  -----  ---  "
            "--------------------------\n"
            "id      integer        TIntegerField                      1  all\n"
            "amount  numeric(12,4)  TDecimalField         12      4       upWhereAll, "
            "upWhereChanged\n"
            "data    bytea          TBlobField                            none\n"
            "(3 rows)\n"
            "A row is found by its primary key (id); UpdateMode names the other old values an "
            "UPDATE or DELETE compares.\n"
            "\n"
            "nk: table\n"
            "COLUMN  TYPE           FIELD          PRECISION  SCALE  KEY  UPDATE MODES\n"
            "------  -------------  -------------  ---------  -----  ---  "
            "--------------------------\n"
            "a       numeric(10,2)  TDecimalField         10      2       upWhereAll, "
            "upWhereChanged\n"
            "(1 row)\n"
            "No primary key: a row is found by its ctid and xmin; UpdateMode names the old values "
            "an UPDATE or DELETE compares.\n");
}

// A script with what only PostgreSQL's reader keeps whole: a dollar-quoted function body, an
// E'' text with an escaped quote, a nested comment; then its values exported exactly.
TEST_F(PostgreSql, ExecRunsAScriptAsTheServerReadsIt) {
  TempDir dir;
  const std::string script = dir / "s.sql";
  std::ofstream(script)
      << "create table t (id int, amount numeric(40,10), note text);\n"
         "create function add_one(x int) returns int as $$\n"
         "  begin return x + 1; end;\n"
         "$$ language plpgsql;\n"
         "/* a /* nested; */ comment; */\n"
         "insert into t values (add_one(0), 123456789012345678901234.5678901234,\n"
         "  E'it\\'s; fine');\n"
         "insert into t values (2, -0.0000000001, 'x'), (3, null, null);\n";
  const RunResult r = RunVoskel({"exec", FUri, "-f", script, "--transaction"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out, "4 statements, 3 rows changed\n");
  const RunResult json =
      RunVoskel({"query", FUri, "select * from t order by id", "--jsonl", "--raw"});
  EXPECT_EQ(json.ExitCode, 0) << json.Err;
  EXPECT_EQ(json.Out,
            "{\"id\":1,\"amount\":\"123456789012345678901234.5678901234\",\"note\":\"it's; "
            "fine\"}\n"
            "{\"id\":2,\"amount\":\"-0.0000000001\",\"note\":\"x\"}\n"
            "{\"id\":3,\"amount\":null,\"note\":null}\n");
  // A failing statement in the transaction leaves nothing behind.
  const RunResult failed =
      RunVoskel({"exec", FUri, "--transaction", "insert into t values (9, 1, 'a'); select 1/0;"});
  EXPECT_EQ(failed.ExitCode, 1);
  EXPECT_NE(failed.Err.find("statement 2 (line 1) failed: division by zero"), std::string::npos)
      << failed.Err;
  EXPECT_EQ(RunVoskel({"query", FUri, "select count(*) from t", "--csv", "--no-header"}).Out,
            "3\r\n");
}

// Made in one transaction: a user's view on CUSTOMERS stops the script at DROP TABLE CUSTOMERS,
// after it dropped INVOICES, and nothing is lost.
TEST_F(PostgreSql, TheExampleFailingMidwayChangesNothing) {
  ASSERT_EQ(RunVoskel({"example", "--create", FUri}).ExitCode, 0);
  Exec("create view " + FSchema + ".MINE as select * from " + FSchema + ".CUSTOMERS");
  const RunResult refused = RunVoskel({"example", "--create", FUri});
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_NE(refused.Err.find("already has a table or view named CUSTOMERS"), std::string::npos)
      << refused.Err;
  const RunResult forced = RunVoskel({"example", "--create", FUri, "--force"});
  EXPECT_EQ(forced.ExitCode, 1);
  EXPECT_NE(forced.Err.find("other objects depend on it"), std::string::npos) << forced.Err;
  EXPECT_EQ(RunVoskel({"query", FUri, "select count(*) as N from INVOICES", "--csv"}).Out,
            "n\r\n7\r\n");
}

// Killed while it waits midway (INVOICES dropped in its transaction, DROP TABLE CUSTOMERS
// waiting for a lock this test holds), the example leaves the shop as it was.
TEST_F(PostgreSql, TheExampleKilledMidwayChangesNothing) {
  ASSERT_EQ(RunVoskel({"example", "--create", FUri}).ExitCode, 0);
  Dbtables::TDatabase holder(nullptr);
  holder.SetDatabaseName(FAdmin.c_str());
  holder.StartTransaction();
  Exec("lock table " + FSchema + ".CUSTOMERS in access share mode");
  // Without a lock timeout the example waits until it is killed.
  const std::string uri = voskel::test::WithPgOption(
      FBase, "options", "-csearch_path=" + FSchema + " -clock_timeout=0");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(VOSKEL_PROGRAM, VOSKEL_PROGRAM, "example", "--create", uri.c_str(), "--force",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  Dbtables::TQuery waiting(nullptr);
  waiting.SetDatabaseName(FAdmin.c_str());
  waiting.GetSQL()->SetText(
      ("select count(*) as N from pg_locks where not granted and relation = '" + FSchema +
       ".customers'::regclass")
          .c_str());
  int status = 0;
  bool seen = false;
  while (!seen && ::waitpid(child, &status, WNOHANG) == 0) {
    waiting.Open();
    seen = waiting.FieldByName("N")->GetAsInteger() > 0;
    waiting.Close();
    if (!seen) ::usleep(10000);
  }
  ASSERT_TRUE(seen) << "the example ended before it waited, status " << status;
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  holder.Commit();
  // The server rolls the dead client's transaction back; the count waits for that.
  EXPECT_EQ(RunVoskel({"query", FUri, "select count(*) as N from INVOICES", "--csv"}).Out,
            "n\r\n7\r\n");
}

// The engine's own transaction state after each statement decides what is reported stored:
// COMMIT, ROLLBACK, END, ABORT, COMMIT AND CHAIN and a procedure that commits, in plain and
// --transaction runs.
TEST_F(PostgreSql, ScriptTransactionControlIsReportedAsTheServerHoldsIt) {
  Exec("create table " + FSchema + ".t (id int primary key)");
  Exec("create procedure " + FSchema +
       ".p() language plpgsql as $$ begin insert into t values (100); commit; insert into t "
       "values (101); end $$");
  const auto in = [](int Id) { return "insert into t values (" + std::to_string(Id) + ");\n"; };
  struct Case {
    std::vector<std::string> Options;
    std::string Script;
    int ExitCode;
    std::string Report;  // stdout, or the error after "voskel: "
    std::string Stored;
  } cases[] = {
      {{},
       "begin;\n" + in(1) + in(2),
       1,
       "the script ends inside the transaction that statement 1 (line 1) began, without a "
       "COMMIT; it was rolled back, so the 3 statements from there on changed nothing",
       ""},
      {{}, in(1) + "rollback;\n" + in(2), 0, "3 statements, 2 rows changed\n", "1 2"},
      {{},
       "begin;\n" + in(1) + "end;\nbegin;\n" + in(2) + "abort;\n" + in(3),
       0,
       "7 statements, 2 rows changed\n",
       "1 3"},
      {{}, "call p();\n", 0, "0 rows changed\n", "100 101"},
      {{},
       "begin;\n" + in(1) + "commit and chain;\n" + in(2),
       1,
       "the script ends inside the transaction that statement 3 (line 3) began, without a "
       "COMMIT; it was rolled back, so the 2 statements from there on changed nothing; the 2 "
       "statements before that stay done",
       "1"},
      {{"--transaction"},
       in(1) + in(2) + "commit;\n" + in(3),
       1,
       "--transaction runs the statements in one transaction, but statement 3 (line 3) ended it "
       "with a commit: the 3 statements up to it are stored (2 rows changed); the 1 statement "
       "after it did not run",
       "1 2"},
      {{"--transaction"},
       in(1) + "rollback;\n" + in(2),
       1,
       "--transaction runs the statements in one transaction, but statement 2 (line 2) ended it "
       "with a rollback: nothing was changed; the 1 statement after it did not run",
       ""},
      {{"--transaction"},
       in(1) + "commit and chain;\n" + in(2),
       1,
       "--transaction runs the statements in one transaction, but statement 2 (line 2) ended it "
       "with a commit: the 2 statements up to it are stored (1 row changed); the 1 statement "
       "after it did not run",
       "1"},
      {{"--transaction"},
       in(1) + "call p();\n",
       1,
       "statement 2 (line 2) failed: invalid transaction termination (SQLSTATE 2D000); the "
       "transaction was rolled back, nothing was changed",
       ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"exec", FUri, c.Script};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const RunResult r = RunVoskel(args);
    EXPECT_EQ(r.ExitCode, c.ExitCode) << c.Script;
    EXPECT_EQ(c.ExitCode == 0 ? r.Out : r.Err,
              c.ExitCode == 0 ? c.Report : "voskel: " + c.Report + "\n");
    const RunResult stored =
        RunVoskel({"query", FUri, "select string_agg(id::text, ' ' order by id) from t", "--csv",
                   "--no-header"});
    EXPECT_EQ(stored.Out, c.Stored + "\r\n") << c.Script;
    Exec("delete from " + FSchema + ".t");
  }
}

// Ctrl-C or SIGTERM while the server runs a statement: the tool asks the server to cancel it,
// rolls back, says what stays, and ends with 128 + the signal; the statement does not go on
// running on the server.
TEST_F(PostgreSql, AnInterruptCancelsTheRunningStatement) {
  Exec("create table " + FSchema + ".t (id int primary key)");
  const std::string sleeping = "select 2 from pg_sleep(60) where '" + FSchema + "' <> ''";
  const auto active = [&] { return Active("pg_sleep(60) where ''" + FSchema + "''"); };
  struct Case {
    std::vector<std::string> Args;
    int Signal;
    int ExitCode;
    std::string Err;
    std::string Stored;
  } cases[] = {
      {{"exec", FUri, "insert into t values (1);\ninsert into t " + sleeping},
       SIGINT,
       130,
       "voskel: interrupted (SIGINT) during statement 2 (line 2): canceling statement due to "
       "user request (SQLSTATE 57014); the 1 statement before it stays done\n",
       "1"},
      {{"exec", FUri, "insert into t values (1);\ninsert into t " + sleeping, "--transaction"},
       SIGTERM,
       143,
       "voskel: interrupted (SIGTERM) during statement 2 (line 2): canceling statement due to "
       "user request (SQLSTATE 57014); the transaction was rolled back, nothing was changed\n",
       ""},
      {{"query", FUri, sleeping},
       SIGINT,
       130,
       "voskel: interrupted (SIGINT): canceling statement due to user request (SQLSTATE 57014)\n",
       ""},
  };
  for (const Case& c : cases) {
    BackgroundRun tool(c.Args);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (active() == 0 && tool.Running() && std::chrono::steady_clock::now() < giveUp)
      ::usleep(10000);
    ASSERT_EQ(active(), 1) << "the statement never ran";
    tool.Signal(c.Signal);
    const RunResult r = tool.Wait();
    EXPECT_EQ(r.ExitCode, c.ExitCode) << r.Err;
    EXPECT_EQ(r.Err, c.Err);
    EXPECT_EQ(active(), 0);
    EXPECT_EQ(RunVoskel({"query", FUri, "select string_agg(id::text, ' ' order by id) from t",
                         "--csv", "--no-header"})
                  .Out,
              c.Stored + "\r\n");
    Exec("delete from " + FSchema + ".t");
  }
}

// The shell at a terminal on the server: a $$ body is one statement however many lines it takes,
// a failed statement spoils the transaction until ROLLBACK (the prompt says so), and Ctrl-C
// cancels the statement on the server while the session goes on.
TEST_F(PostgreSql, TheShellFollowsTheServersTransaction) {
  const TempDir state;
  TerminalSession t({"shell", FUri}, {{"XDG_STATE_HOME", state.Path().string()}});
  t.Expect("voskel=> ");
  t.Send("create function twice(x int) returns int as $$\n");
  t.Expect("voskel-> ");
  t.Send("  select x * 2; $$ language sql;\n");
  EXPECT_NE(t.Expect("voskel=> ").find("0 rows changed"), std::string::npos);
  t.Send("begin;\ncreate table t (id int);\ninsert into t values (twice(4));\n");
  t.Expect("1 row changed\nvoskel*> ");
  t.Send("select nope;\n");
  EXPECT_NE(t.Expect("voskel!> ").find("nope"), std::string::npos);
  t.Send("select 1;\n");
  EXPECT_NE(t.Expect("voskel!> ").find("aborted"), std::string::npos);
  t.Send("rollback;\n");
  EXPECT_NE(t.Expect("voskel=> ").find("rolled back"), std::string::npos);
  // A cancel that reaches the server before the statement does would find nothing to stop.
  const std::string sleeping = "pg_sleep(60) where '" + FSchema + "' <> ''";
  t.WaitForEditor();
  t.Send("select twice(21) as X from " + sleeping + ";\n");
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Active("pg_sleep(60) where ''" + FSchema + "''") == 0 &&
         std::chrono::steady_clock::now() < giveUp)
    ::usleep(10000);
  ASSERT_EQ(Active("pg_sleep(60) where ''" + FSchema + "''"), 1) << "the statement never ran";
  t.Send("\x03");
  EXPECT_NE(t.Expect("voskel=> ").find("canceling statement due to user request"),
            std::string::npos);
  t.Send("select twice(21) as X;\n");
  EXPECT_NE(t.Expect("voskel=> ").find("42"), std::string::npos);
  t.Send("\\q\n");
  EXPECT_EQ(t.Wait(), 0);
  EXPECT_EQ(RunVoskel({"query", FUri,
                       "select count(*) from pg_tables where tablename = 't' and "
                       "schemaname = current_schema()",
                       "--csv", "--no-header"})
                .Out,
            "0\r\n");
}

// A password in a database name leaves the process list once the arguments are read.
TEST_F(PostgreSql, APasswordIsBlankedInTheProcessList) {
  const char* env = std::getenv("PGPASSWORD");
  const std::string password = env && *env ? env : "s3cret-pw";
  const std::string marker = "blank_" + FSchema;
  BackgroundRun tool(
      {"query", FUri + "&password=" + password, "select pg_sleep(60), '" + marker + "'"});
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (bool seen = false; !seen && tool.Running() && std::chrono::steady_clock::now() < giveUp;) {
    Dbtables::TQuery q(nullptr);
    q.SetDatabaseName(FAdmin.c_str());
    q.GetSQL()->SetText(("select count(*) as N from pg_stat_activity where state = 'active' and "
                         "query like '%" +
                         marker + "''%' and pid <> pg_backend_pid()")
                            .c_str());
    q.Open();
    seen = q.FieldByName("N")->GetAsInteger() > 0;
    if (!seen) ::usleep(10000);
  }
  std::string cmdline = ReadFileBytes("/proc/" + std::to_string(tool.Pid()) + "/cmdline");
  tool.Signal(SIGINT);
  EXPECT_EQ(tool.Wait().ExitCode, 130);
  EXPECT_NE(cmdline.find(marker), std::string::npos) << "the query never ran";
  EXPECT_EQ(cmdline.find(password), std::string::npos) << cmdline;
  EXPECT_NE(cmdline.find("&password=" + std::string(password.size(), '*')), std::string::npos)
      << cmdline;
}

}  // namespace
}  // namespace e2e
