// voskel exec: statements and scripts through ExecSQL, split where the engine ends a statement,
// stopping at the first error (all or nothing with --transaction); and the SQL of query and exec
// from the argument, a file or standard input.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <signal.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>

#include "VoskelRun.h"
#include "vcl/DBTables.h"

namespace e2e {
namespace {

// Every test gets its own FDb, which also provides the directory for the script files that Write
// makes. Value reads the database back through voskel query, so a test can check what exec left
// behind.
class Statements : public ::testing::Test {
 protected:
  RunResult Run(std::vector<std::string> Args, const RunOptions& Options = {}) {
    for (std::string& a : Args)
      if (a == "DB") a = FDb.File();
    return RunVoskel(Args, Options);
  }
  // Binary mode keeps the bytes as given on every platform, which matters for the byte order mark,
  // the NUL byte and the line numbers tested below. The stream closes within the statement, so the
  // file is complete when its path is returned.
  std::string Write(const std::string& Name, const std::string& Text) {
    const std::string path = FDb / Name;
    std::ofstream(path, std::ios::binary) << Text;
    return path;
  }
  // The one value the query returns, from its CSV.
  std::string Value(const std::string& Sql) {
    // Without a header the first CSV line is the value itself, and CSV lines end in CR LF, where
    // the result is cut.
    const RunResult r = Run({"query", "DB", Sql, "--csv", "--no-header"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    return r.Out.substr(0, r.Out.find("\r\n"));
  }

  ShopDatabase FDb;
};

TEST_F(Statements, ExecRunsOneStatementWithParameters) {
  // The semicolon in NOTE belongs to a parameter's value, so it must not end the statement.
  const RunResult r = Run({"exec", "DB", "update INVOICES set NOTE = :NOTE where AMOUNT > :MIN",
                           "--param", "NOTE=big; really", "--param", "MIN=2"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out, "2 rows changed\n");
  EXPECT_EQ(Value("select count(*) from INVOICES where NOTE = 'big; really'"), "2");
  // DDL changes no rows.
  EXPECT_EQ(Run({"exec", "DB", "create table X (A int)"}).Out, "0 rows changed\n");
}

const char kScript[] =
    "-- a comment; not a statement\n"
    "create table LOG (ID int, WHAT text);\n"
    "create trigger T after insert on CUSTOMERS begin\n"
    "  insert into LOG values (NEW.ID, 'one;');\n"
    "  insert into LOG values (NEW.ID, 'two');\n"
    "end;\n"
    "insert into CUSTOMERS (ID, NAME) values (10, 'it''s; fine'); /* ; */\n"
    "insert into CUSTOMERS (ID, NAME) values (1, 'taken');\n"
    "insert into CUSTOMERS (ID, NAME) values (11, 'never');\n";

TEST_F(Statements, ScriptStopsAtTheFirstErrorNamingItsLine) {
  const std::string script = Write("s.sql", kScript);
  struct Case {
    std::vector<std::string> Options;
    std::string Error;
    std::string Customers;  // customers 10 and 11 afterwards
  } cases[] = {
      {{}, "; the 3 statements before it stay done", "1"},
      {{"--transaction"}, "; the transaction was rolled back, nothing was changed", "0"},
  };
  for (const Case& c : cases) {
    // Each case needs a new shop: the run without a transaction leaves LOG, the trigger and
    // customer 10 behind, and the next run would fail on its first statement.
    ShopDatabase fresh;
    std::vector<std::string> args = {"exec", fresh.File(), "-f", script};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const RunResult r = RunVoskel(args);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "voskel: statement 4 (line 8) failed: UNIQUE constraint failed: CUSTOMERS.ID" +
                         c.Error + "\n");
    // Counts 1 when customer 10 stays and 0 after the rollback; 2 would mean that the script went
    // on after the error.
    const RunResult n = RunVoskel(
        {"query", fresh.File(), "select count(*) from CUSTOMERS where ID >= 10", "--csv"});
    EXPECT_EQ(n.Out, "count(*)\r\n" + c.Customers + "\r\n") << n.Err;
  }
  // Without the failing statement the whole script runs, the trigger's body whole (the rows
  // a trigger writes are not counted).
  std::string good = kScript;
  // The comma after the 1 keeps the search from matching customers 10 and 11.
  good.erase(good.find("insert into CUSTOMERS (ID, NAME) values (1,"),
             std::string("insert into CUSTOMERS (ID, NAME) values (1, 'taken');\n").size());
  // The lone dash reads the SQL from standard input, which the last member of the options takes
  // from the file just written.
  const RunResult r =
      Run({"exec", "DB", "--transaction", "-"}, {{}, false, "", Write("g.sql", good)});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out, "4 statements, 2 rows changed\n");
  // Two inserted customers fire the trigger twice, and both statements of its body run each time.
  EXPECT_EQ(Value("select group_concat(WHAT, '|') from LOG"), "one;|two|one;|two");
}

// A script's own BEGIN, COMMIT, ROLLBACK, SAVEPOINT and RELEASE: the engine's transaction state
// after each statement decides what is reported stored, and the report matches the file.
TEST_F(Statements, ScriptTransactionControlIsReportedAsTheFileHoldsIt) {
  const auto in = [](int Id) {
    return "insert into CUSTOMERS (ID, NAME) values (" + std::to_string(Id) + ", 'n');\n";
  };
  struct Case {
    std::vector<std::string> Options;
    std::string Script;
    int ExitCode;
    std::string Report;  // stdout, or the error after "voskel: "
    std::string Stored;  // the customers from 50 on afterwards
  } cases[] = {
      {{},
       "begin;\n" + in(50) + in(51),
       1,
       "the script ends inside the transaction that statement 1 (line 1) began, without a "
       "COMMIT; it was rolled back, so the 3 statements from there on changed nothing",
       ""},
      {{},
       in(50) + "begin;\n" + in(51) + in(1),
       1,
       "statement 4 (line 4) failed: UNIQUE constraint failed: CUSTOMERS.ID; the transaction "
       "that statement 2 (line 2) began was rolled back; the 1 statement before that stays done",
       "50"},
      {{},
       in(50) + in(1),
       1,
       "statement 2 (line 2) failed: UNIQUE constraint failed: CUSTOMERS.ID; the 1 statement "
       "before it stays done",
       "50"},
      {{},
       "begin",
       1,
       "the SQL opens a transaction and does not end it; it was rolled back, nothing was changed",
       ""},
      {{},
       "begin;\n" + in(50) + "end;\nbegin;\n" + in(51) + "rollback;\n" + in(52),
       0,
       "7 statements, 2 rows changed\n",
       "50 52"},
      {{},
       "savepoint a;\n" + in(50) + "release a;\nsavepoint b;\n" + in(51),
       1,
       "the script ends inside the transaction that statement 4 (line 4) began, without a "
       "COMMIT; it was rolled back, so the 2 statements from there on changed nothing; the 3 "
       "statements before that stay done",
       "50"},
      {{"--transaction"},
       in(50) + in(51) + "commit;\n" + in(52),
       1,
       "--transaction runs the statements in one transaction, but statement 3 (line 3) ended it "
       "with a commit: the 3 statements up to it are stored (2 rows changed); the 1 statement "
       "after it did not run",
       "50 51"},
      {{"--transaction"},
       in(50) + "rollback;\n" + in(51),
       1,
       "--transaction runs the statements in one transaction, but statement 2 (line 2) ended it "
       "with a rollback: nothing was changed; the 1 statement after it did not run",
       ""},
      {{"--transaction"},
       in(50) + "savepoint a;\n" + in(51) + "release a;\n",
       0,
       "4 statements, 2 rows changed\n",
       "50 51"},
  };
  for (const Case& c : cases) {
    ShopDatabase fresh;
    std::vector<std::string> args = {"exec", fresh.File(), c.Script};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const RunResult r = RunVoskel(args);
    EXPECT_EQ(r.ExitCode, c.ExitCode) << c.Script;
    EXPECT_EQ(c.ExitCode == 0 ? r.Out : r.Err,
              c.ExitCode == 0 ? c.Report : "voskel: " + c.Report + "\n");
    const RunResult stored =
        RunVoskel({"query", fresh.File(),
                   "select group_concat(ID, ' ') from (select ID from CUSTOMERS "
                   "where ID >= 50 order by ID)",
                   "--csv", "--no-header"});
    EXPECT_EQ(stored.Out, c.Stored + "\r\n") << c.Script;
  }
}

// A stray quote on line 1 of a long script leaves the rest one unclosed text: the script fails
// as one statement, and the error quotes at most 80 characters of it.
TEST_F(Statements, AStrayQuoteFailsWithAShortMessage) {
  std::string script = "select 'x;\n";
  for (int i = 0; i < 200000; ++i)
    script += "insert into CUSTOMERS (ID) values (" + std::to_string(i + 100) + ");\n";
  const RunResult r = Run({"exec", "DB", "-f", Write("stray.sql", script)});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(
      r.Err,
      "voskel: unrecognized token: \"'x; insert into CUSTOMERS (ID) values (100); insert into "
      "CUSTOMERS (ID) values (...\"\nLINE 1: select 'x;\n               ^\n");
}

#if !defined(_WIN32)
// Ctrl-C while a statement waits for another connection's lock: it stops, nothing of it is
// stored, and voskel exits 130. The signal comes once voskel has the database open, which it
// opens after its handlers are in place.
TEST_F(Statements, AnInterruptStopsAStatementWaitingForALock) {
  Dbtables::TDatabase holder(nullptr);
  holder.SetDatabaseName(FDb.File().c_str());
  holder.StartTransaction();  // BEGIN IMMEDIATE: the write lock
  BackgroundRun tool({"exec", FDb.File(), "insert into CUSTOMERS (ID, NAME) values (50, 'n')"});
  while (!tool.HasOpen(FDb.File()) && tool.Running()) ::usleep(1000);
  tool.Signal(SIGINT);
  const RunResult r = tool.Wait();
  holder.Rollback();
  EXPECT_EQ(r.ExitCode, 130) << r.Err;
  // Before the statement began, or while it waited.
  EXPECT_EQ(r.Err.rfind("voskel: interrupted (SIGINT) ", 0), 0u) << r.Err;
  EXPECT_EQ(Value("select count(*) from CUSTOMERS where ID = 50"), "0");
}
#endif

TEST_F(Statements, SqlComesFromTheArgumentAFileOrStandardInput) {
  // The SQL starts with two dashes, so given as an argument it must be read as a comment and not
  // as an option.
  const std::string sql = "-- the amounts\n/* of two */ select ID from INVOICES where ID < 3";
  // Only the file has a byte order mark and a closing semicolon; neither may change the result.
  const std::string file = Write("q.sql", "\xEF\xBB\xBF" + sql + ";\n");
  const std::string expected = "ID\r\n1\r\n2\r\n";
  const RunOptions fromStdin{{}, false, "", file};
  struct Case {
    std::vector<std::string> Args;
    RunOptions Options;
  } cases[] = {
      {{"query", "DB", sql, "--csv"}, {}},
      {{"query", "--csv", "DB", "--", sql}, {}},
      {{"query", "DB", "--csv", sql}, {}},
      {{"query", "DB", "-f", file, "--csv"}, {}},
      {{"query", "DB", "--csv", "--file=" + file}, {}},
      {{"query", "DB", "-", "--csv"}, fromStdin},
      {{"query", "DB", "--csv", "-f", "-"}, fromStdin},
  };
  for (const Case& c : cases) {
    const RunResult r = Run(c.Args, c.Options);
    EXPECT_EQ(r.ExitCode, 0) << r.Err << c.Args[2];
    EXPECT_EQ(r.Out, expected) << c.Args[2];
  }
}

TEST_F(Statements, BadSqlSourcesAreRefused) {
  const std::string nul = Write("with-nul.sql", std::string("select 1;\nselect '\0';\n", 22));
  struct Case {
    std::vector<std::string> Args;
    int ExitCode;
    std::string Err;
  } cases[] = {
      {{"exec", "DB", "select 1", "-f", nul}, 2, "voskel: give the SQL or --file, not both\n"},
      {{"exec", "DB"},
       2,
       "voskel: missing SQL (give it, or - for standard input, or --file FILE); usage: voskel "
       "exec DATABASE SQL [options]\n"},
      {{"exec", "DB", "-f", nul},
       1,
       "voskel: " + nul + " holds a NUL byte at offset 18 (line 2)\n"},
      {{"query", "DB", "-f", FDb.Path().string()},
       1,
       "voskel: cannot read " + FDb.Path().string() + ": it is a directory\n"},
      {{"query", "DB", "-f", FDb / "none.sql"},
       1,
       "voskel: cannot read " + FDb / "none.sql" + ": No such file or directory\n"},
      {{"exec", "DB", "-- nothing but a comment;"},
       1,
       "voskel: the SQL holds no statement to run\n"},
      {{"exec", "DB", "delete from INVOICES where ID = :ID"},
       2,
       "voskel: the SQL has the parameter :ID; give it a value with --param ID=VALUE\n"},
      {{"exec", "DB", "select 1; select :B", "--param", "A=1", "--param", "B=2"},
       2,
       "voskel: --param A: the SQL has no parameter :A\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = Run(c.Args);
    EXPECT_EQ(r.ExitCode, c.ExitCode) << c.Err;
    EXPECT_EQ(r.Err, c.Err);
  }
#if !defined(_WIN32)
  // Read up to the first NUL, not to the end of an endless source.
  const RunResult zero = Run({"exec", "DB", "-f", "/dev/zero"});
  EXPECT_EQ(zero.ExitCode, 1);
  EXPECT_EQ(zero.Err, "voskel: /dev/zero holds a NUL byte at offset 0 (line 1)\n");
#endif
  // Every statement's parameters are checked before the first runs.
  const RunResult late =
      Run({"exec", "DB", "delete from INVOICES;\ndelete from CUSTOMERS where ID = :ID"});
  EXPECT_EQ(late.ExitCode, 2);
  EXPECT_EQ(late.Err,
            "voskel: statement 2 (line 2) has the parameter :ID; give it a value with --param "
            "ID=VALUE\n");
  EXPECT_EQ(Value("select count(*) from INVOICES"), "7");
}

}  // namespace
}  // namespace e2e
