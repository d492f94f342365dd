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
  void TearDown() override {
    Dbcancel::ResetCancel();
    DatabaseTest::TearDown();
  }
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

VOSKEL_INSTANTIATE_DATABASE_TESTS(DBCancelTest);

}  // namespace
