// Through a connection pooler in transaction mode (VOSKEL_PG_POOLER_URI, scripts/pg-pooler, two
// server sessions): each transaction may get another session, other clients' session settings and
// prepared statements stay on those sessions, and the name's settings are given per transaction.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>

#include "platform/db/PgTestDatabase.h"
#include "vcl/DBTables.h"

namespace {

using voskel::test::PgRaw;
using voskel::test::PgServerName;
using voskel::test::PgTestDatabase;
using voskel::test::RawRows;
using voskel::test::WithPgOption;

class PgPoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FPooler = voskel::test::PgPoolerName();
    if (PgServerName().empty()) GTEST_SKIP() << "VOSKEL_PG_URI names no PostgreSQL server";
    if (FPooler.empty()) GTEST_SKIP() << "VOSKEL_PG_POOLER_URI names no pooler";
    db = std::make_unique<PgTestDatabase>(PgServerName(), FPooler);
    db->Exec("CREATE TABLE t (id integer PRIMARY KEY, amount numeric(12,2), cash money, due date)");
  }
  // The test's database through the pooler as another client (libpq's application_name tells
  // the names, and so the connections, apart).
  std::string Client(const std::string& Name) const {
    return WithPgOption(db->DatabaseName().str(), "application_name", Name);
  }
  static std::string One(const std::string& Database, const std::string& Sql) {
    TQuery q(nullptr);
    q.SetDatabaseName(Database.c_str());
    q.GetSQL()->SetText(Sql.c_str());
    q.Open();
    return q.GetFields()->GetField(0)->GetAsString().str();
  }
  static void Exec(const std::string& Database, const std::string& Sql) {
    TQuery q(nullptr);
    q.SetDatabaseName(Database.c_str());
    q.GetSQL()->SetText(Sql.c_str());
    q.ExecSQL();
  }
  std::string FPooler;
  std::unique_ptr<PgTestDatabase> db;
};

// Other clients leave settings and a prepared statement of the old naming on both server
// sessions; every statement still runs with this side's settings, and none of them stays behind.
TEST_F(PgPoolerTest, NothingDependsOnOrLeaksIntoTheServerSessions) {
  {
    PgRaw first(FPooler), second(FPooler);
    for (PgRaw* c : {&first, &second}) c->Exec("BEGIN");  // each holds a session of its own
    // A lock_timeout other than this side's, yet long enough for what parallel tests run alone
    // on these sessions (CREATE INDEX CONCURRENTLY waits for every open transaction).
    for (PgRaw* c : {&first, &second})
      c->Exec(
          "DEALLOCATE ALL; SET search_path TO public; SET lock_timeout TO '59s'; "
          "SET DateStyle TO 'German, DMY'; "
          "PREPARE voskel_1 AS SELECT 1");
    for (PgRaw* c : {&first, &second}) c->Exec("COMMIT");
  }
  const std::string a = Client("a"), b = Client("b");
  TTable table(nullptr);
  table.SetDatabaseName(a.c_str());
  table.SetTableName("t");
  table.Open();
  for (int id = 1; id <= 6; ++id) {
    table.Append();
    table.FieldByName("id")->SetAsInteger(id);
    table.FieldByName("amount")->SetAsString("1234.56");
    table.FieldByName("cash")->SetAsString("-1234.56");
    table.FieldByName("due")->SetAsString("2024-02-29");
    table.Post();
    // Another client in between, on whichever session is free.
    EXPECT_EQ(One(b, "SELECT count(*) FROM t"), std::to_string(id));
    EXPECT_EQ(One(b, "SELECT current_setting('lock_timeout')"), "10s");
  }
  TQuery q(nullptr);
  q.SetDatabaseName(b.c_str());
  q.GetSQL()->SetText(
      "SELECT sum(amount) AS s, sum(cash) AS c, min(due) AS d FROM t WHERE id > :n");
  q.ParamByName("n")->SetAsInteger(0);
  q.Open();
  EXPECT_EQ(q.FieldByName("s")->GetAsString().str(), "7407.36");
  EXPECT_EQ(q.FieldByName("c")->GetAsString().str(), "-7407.36");
  EXPECT_EQ(q.FieldByName("d")->GetAsString().str(), "2024-02-29");
  q.Close();
  table.Close();
  // What a plain client of the pooler sees afterwards, on whichever session: none of this
  // side's settings or statements.
  PgRaw plain(FPooler);
  for (int i = 0; i < 4; ++i) {
    const RawRows rows = plain.Query(
        "SELECT current_setting('lock_timeout') <> '10s', current_setting('search_path') NOT "
        "LIKE '%voskel_test_%', (SELECT count(*) FROM pg_prepared_statements WHERE name <> "
        "'voskel_1')");
    EXPECT_EQ(*rows.at(0).at(0), "t");
    EXPECT_EQ(*rows.at(0).at(1), "t");
    EXPECT_EQ(*rows.at(0).at(2), "0");
  }
}

// A TDatabase transaction keeps one server session from its start to its end while other clients
// go on; committed, all of its rows are there, rolled back, none.
TEST_F(PgPoolerTest, ATransactionIsAtomicBesideInterleavedClients) {
  const std::string a = Client("a"), b = Client("b");
  for (const bool commit : {false, true}) {
    TDatabase database(nullptr);
    database.SetDatabaseName(a.c_str());
    database.Open();
    database.StartTransaction();
    for (int i = 1; i <= 5; ++i) {
      Exec(a, "INSERT INTO t (id, amount) VALUES (" + std::to_string(commit * 10 + i) + ", 1)");
      EXPECT_EQ(One(b, "SELECT count(*) FROM t"), "0");
      EXPECT_EQ(One(a, "SELECT count(*) FROM t"), std::to_string(i));
    }
    if (commit)
      database.Commit();
    else
      database.Rollback();
    EXPECT_EQ(One(b, "SELECT count(*) FROM t"), commit ? "5" : "0");
  }
}

// The name's options never reach the pooler, which refuses them, yet bound every transaction:
// a write waits for a lock no longer than its lock_timeout.
TEST_F(PgPoolerTest, TheNamesSettingsBoundEachTransaction) {
  const std::string name =
      WithPgOption(FPooler, "options", "-c search_path=" + db->Schema() + " -c lock_timeout=300ms");
  EXPECT_EQ(One(name, "SELECT current_setting('lock_timeout')"), "300ms");
  EXPECT_EQ(One(db->DatabaseName().str(), "SELECT current_setting('lock_timeout')"), "10s");
  PgRaw holder(db->ProgramName());
  holder.Exec("BEGIN; LOCK TABLE t");
  const auto start = std::chrono::steady_clock::now();
  try {
    Exec(name, "INSERT INTO t (id) VALUES (1)");
    ADD_FAILURE() << "the insert did not wait for the lock";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message.str().find("lock timeout"), std::string::npos) << e.Message.str();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  holder.Exec("ROLLBACK");
  EXPECT_THROW(Exec(WithPgOption(FPooler, "options", "-d 5"), "SELECT 1"), EDatabaseError);
}

// A statement that cannot run in a transaction block refuses the settings' pipeline before it
// does anything; it runs alone when the name gives no settings of its own, and is refused when
// it would run without them.
TEST_F(PgPoolerTest, AStatementThatMayNotRunInATransactionRunsAloneOrIsRefused) {
  // Run alone, it gets whatever settings a session of the pool holds, and CREATE INDEX
  // CONCURRENTLY waits for every transaction of its database: a database and pool of its own.
  const voskel::test::PgOwnDatabase own(PgServerName());
  PgRaw server(own.On(PgServerName()));
  server.Exec("CREATE TABLE t (id integer PRIMARY KEY, due date)");
  Exec(own.On(FPooler), "VACUUM t");
  Exec(own.On(FPooler), "CREATE INDEX CONCURRENTLY t_due ON t (due)");
  EXPECT_EQ(*server.Query("SELECT count(*) FROM pg_indexes WHERE indexname = 't_due'").at(0).at(0),
            "1");
  try {
    Exec(db->DatabaseName().str(), "VACUUM t");
    ADD_FAILURE() << "VACUUM ran without the name's search_path";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message.str().find("only without the settings of the name's options"),
              std::string::npos)
        << e.Message.str();
  }
}

// Processes that each append rows through the pooler at once, all of them over its few server
// sessions: every row acknowledged is stored once, and none that was not.
TEST_F(PgPoolerTest, ManyProcessesLoseAndDoubleNothing) {
  db->Exec("CREATE TABLE rows (writer integer, n integer)");  // no key: a row twice would show
  constexpr int kProcesses = 12, kRows = 40;
  std::vector<std::pair<pid_t, int>> children;
  for (int w = 0; w < kProcesses; ++w) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      int acknowledged = 0;
      try {
        TQuery q(nullptr);
        q.SetDatabaseName(Client("w" + std::to_string(w)).c_str());
        q.GetSQL()->SetText("INSERT INTO rows VALUES (:w, :n)");
        for (int n = 0; n < kRows; ++n) {
          q.ParamByName("w")->SetAsInteger(w);
          q.ParamByName("n")->SetAsInteger(n);
          q.ExecSQL();
          ++acknowledged;
        }
      } catch (...) {
      }
      const bool written = write(fds[1], &acknowledged, sizeof acknowledged) == sizeof acknowledged;
      _exit(written ? 0 : 1);
    }
    close(fds[1]);
    children.emplace_back(pid, fds[0]);
  }
  int acknowledged = 0;
  for (auto& [pid, fd] : children) {
    int n = 0;
    EXPECT_EQ(read(fd, &n, sizeof n), static_cast<ssize_t>(sizeof n));
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    acknowledged += n;
  }
  EXPECT_EQ(acknowledged, kProcesses * kRows);
  const RawRows counts = db->ServerQuery("SELECT count(*), count(DISTINCT (writer, n)) FROM rows");
  EXPECT_EQ(*counts.at(0).at(0), std::to_string(acknowledged));
  EXPECT_EQ(*counts.at(0).at(1), std::to_string(acknowledged));
}

}  // namespace
