// The same commands on PostgreSQL, when VOSKEL_PG_URI names a server (scripts/test starts one):
// the example script runs there too, and the stored form shows the same grid as on SQLite. The
// test works in a schema of its own, so it meets no other suite's tables.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "VoskelRun.h"
#include "vcl/DBTables.h"

namespace e2e {
namespace {

class PostgreSql : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!VOSKEL_WITH_POSTGRESQL) GTEST_SKIP() << "No PostgreSQL engine is available";
    const char* uri = std::getenv("VOSKEL_PG_URI");
    if (!uri || !*uri) GTEST_SKIP() << "VOSKEL_PG_URI is not set";
    FSchema = "voskel_e2e_" + std::to_string(::getpid());
    FAdmin = uri;
    Exec("create schema " + FSchema);
    FUri = FAdmin + (FAdmin.find('?') == std::string::npos ? "?" : "&") +
           "options=-csearch_path%3D" + FSchema;
  }
  void TearDown() override {
    if (!FSchema.empty()) Exec("drop schema " + FSchema + " cascade");
  }
  void Exec(const std::string& Sql) {
    Dbtables::TQuery q(nullptr);
    q.SetDatabaseName(FAdmin.c_str());
    q.GetSQL()->SetText(Sql.c_str());
    q.ExecSQL();
  }

  std::string FAdmin, FSchema, FUri;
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
  const std::string uri = FAdmin + (FAdmin.find('?') == std::string::npos ? "?" : "&") +
                          "options=-csearch_path%3D" + FSchema + "%20-clock_timeout%3D0";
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

}  // namespace
}  // namespace e2e
