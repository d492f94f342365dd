// DBCancel: a cancel from another thread (as from a signal handler) stops the statement that is
// running on either engine, leaves nothing of it stored, and keeps statements from starting
// until it is reset.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/db/TestDatabase.h"
#include "vcl/DBCancel.h"
#include "vcl/DBTables.h"

namespace {

using voskel::test::DatabaseTest;
using voskel::test::RawRows;

class DBCancelTest : public DatabaseTest {
 protected:
  void SetUp() override {
#if VOSKEL_WITH_POSTGRESQL
    // Through the pooler a cancel goes over a server connection of its own, which the pooler
    // opens only while the pool is small: a pool of the test's own, that other tests cannot fill.
    if (GetParam().Name == "PgPooler") {
      using voskel::test::PgServerName;
      FOwn = std::make_unique<voskel::test::PgOwnDatabase>(PgServerName());
      db = std::make_unique<voskel::test::PgTestDatabase>(FOwn->On(PgServerName()),
                                                          FOwn->On(voskel::test::PgPoolerName()));
      return;
    }
#endif
    DatabaseTest::SetUp();
  }
  void TearDown() override {
    Dbcancel::ResetCancel();
    DatabaseTest::TearDown();
#if VOSKEL_WITH_POSTGRESQL
    FOwn.reset();
#endif
  }
#if VOSKEL_WITH_POSTGRESQL
  std::unique_ptr<voskel::test::PgOwnDatabase> FOwn;
#endif
};

TEST_P(DBCancelTest, ACancelStopsTheRunningStatementAndNoneStartsUntilReset) {
  db->Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
  TQuery q(nullptr);
  q.SetDatabaseName(db->DatabaseName());
  // Long enough to be running when the cancel comes, short enough to end if it never does.
  q.GetSQL()->SetText(db->Engine() == "SQLite"
                          ? "INSERT INTO T (ID) WITH RECURSIVE R(I) AS (SELECT 1 UNION ALL SELECT "
                            "I + 1 FROM R WHERE I < 200000000) SELECT I FROM R"
                          : "INSERT INTO T (ID) SELECT 1 FROM pg_sleep(60)");
  for (const bool inTransaction : {false, true}) {
    TDatabase connection(nullptr);
    connection.SetDatabaseName(db->DatabaseName());
    if (inTransaction) connection.StartTransaction();
    std::atomic<bool> done{false};
    // Asked again and again: one that comes before the statement runs would find nothing to stop.
    std::thread canceller([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      while (!done) {
        Dbcancel::CancelStatements();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    EXPECT_THROW(q.ExecSQL(), EDatabaseError);
    done = true;
    canceller.join();
    EXPECT_TRUE(Dbcancel::GetCancelRequested());
    // Still requested: no statement starts.
    TQuery other(nullptr);
    other.SetDatabaseName(db->DatabaseName());
    other.GetSQL()->SetText("INSERT INTO T (ID) VALUES (1)");
    try {
      other.ExecSQL();
      ADD_FAILURE() << "a statement started while a cancel was requested";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message, "The statement was cancelled before it started");
    }
    connection.Rollback();
    Dbcancel::ResetCancel();
    other.ExecSQL();
    EXPECT_EQ(db->Query("SELECT ID FROM T"), (RawRows{{"1"}}));
    db->Exec("DELETE FROM T");
  }
}

// A statement waiting for a lock another connection holds (the engine would wait 10 s) stops
// at the cancel too.
TEST_P(DBCancelTest, ACancelEndsAWaitForAnotherConnectionsLock) {
  db->Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
  db->Exec(db->Engine() == "SQLite" ? "BEGIN IMMEDIATE" : "BEGIN; LOCK TABLE T");
  TQuery q(nullptr);
  q.SetDatabaseName(db->DatabaseName());
  q.GetSQL()->SetText("INSERT INTO T (ID) VALUES (1)");
  std::atomic<bool> done{false};
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (!done) {
      Dbcancel::CancelStatements();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_THROW(q.ExecSQL(), EDatabaseError);
  done = true;
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5))
      << "the statement waited for the lock's timeout";
  db->Exec("COMMIT");
  Dbcancel::ResetCancel();
  q.ExecSQL();
  EXPECT_EQ(db->Query("SELECT ID FROM T"), (RawRows{{"1"}}));
}

VOSKEL_INSTANTIATE_DATABASE_TESTS(DBCancelTest);

#if VOSKEL_WITH_POSTGRESQL
// A COMMIT waiting for a synchronous standby that never answers: a cancel ends the wait, and
// the server answers that the transaction committed (locally), so the commit reports success
// and the row is there. A server of the test's own, since the setting is the server's.
TEST(DBCancel, ACancelDuringACommitsWaitForAStandbyFollowsTheServersAnswer) {
  if (voskel::test::PgServerName().empty()) GTEST_SKIP() << "no PostgreSQL server";
  voskel::test::PgServer server;
  voskel::test::PgRaw admin(server.Uri());
  admin.Exec("CREATE TABLE t (id int)");
  admin.Exec("ALTER SYSTEM SET synchronous_standby_names = 'nobody'");
  admin.Exec("SELECT pg_reload_conf()");
  // The server rereads its settings in its own time; a new session shows when it has.
  while (voskel::test::PgRaw(server.Uri()).Query("SHOW synchronous_standby_names")[0][0] !=
         "nobody")
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  TDatabase connection(nullptr);
  connection.SetDatabaseName(server.Uri().c_str());
  connection.StartTransaction();
  TQuery q(nullptr);
  q.SetDatabaseName(server.Uri().c_str());
  q.GetSQL()->SetText("INSERT INTO t VALUES (1)");
  q.ExecSQL();
  std::thread canceller([&] {
    voskel::test::PgRaw watcher(server.Uri());
    while (watcher.Query(
               "SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'SyncRep'")[0][0] == "0")
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Dbcancel::CancelStatements();
  });
  EXPECT_NO_THROW(connection.Commit());
  canceller.join();
  Dbcancel::ResetCancel();
  EXPECT_EQ(admin.Query("SELECT count(*) FROM t")[0][0], "1");
}
#endif

}  // namespace
