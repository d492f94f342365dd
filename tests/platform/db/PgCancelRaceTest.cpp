// A cancel that reaches PostgreSQL just before the statement does (a Ctrl-C while the statement
// is on its way) finds nothing running there; the statement must stop all the same. The
// program's send, which libpq calls, holds the marked statement back until the cancel is sent.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>

#include "platform/db/TestDatabase.h"
#include "vcl/DBCancel.h"
#include "vcl/DBTables.h"

namespace {

// The text of the statement to cancel just before it leaves; null: none.
std::atomic<const char*> gCancelBefore{nullptr};

// The protocol's message that runs a statement (Execute, of the unnamed portal, all rows): after
// the statement's text it runs that statement, which a description asked before does not.
constexpr char kExecute[] = {'E', 0, 0, 0, 9, 0, 0, 0, 0, 0};

}  // namespace

extern "C" ssize_t send(int Socket, const void* Buffer, size_t Length, int Flags) {
  const char* marker = gCancelBefore.load();
  const char* text = static_cast<const char*>(Buffer);
  const char* at = marker
                       ? static_cast<const char*>(memmem(text, Length, marker, std::strlen(marker)))
                       : nullptr;
  if (at && memmem(at, Length - static_cast<size_t>(at - text), kExecute, sizeof kExecute) &&
      gCancelBefore.compare_exchange_strong(marker, nullptr))
    Dbcancel::CancelStatements();
  return syscall(SYS_sendto, Socket, Buffer, Length, Flags, nullptr, 0);
}

namespace {

using voskel::test::PgOwnDatabase;
using voskel::test::PgTestDatabase;
using voskel::test::RawRows;

// Straight to the server, and through the pooler when there is one.
std::vector<std::string> Sessions() {
  std::vector<std::string> names{"PostgreSQL"};
  if (!voskel::test::PgPoolerName().empty()) names.push_back("PgPooler");
  return names;
}

class PgCancelRaceTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const std::string server = voskel::test::PgServerName();
    if (server.empty()) GTEST_SKIP() << "VOSKEL_PG_URI names no PostgreSQL server";
    const bool pooled = GetParam() == "PgPooler";
    // Through the pooler a cancel needs a server connection of its own, which the pooler opens
    // only while the pool is small: a pool of the test's own.
    own = std::make_unique<PgOwnDatabase>(server);
    db = std::make_unique<PgTestDatabase>(
        own->On(server), pooled ? own->On(voskel::test::PgPoolerName()) : std::string());
  }
  void TearDown() override {
    gCancelBefore = nullptr;
    Dbcancel::ResetCancel();
    db.reset();
    own.reset();
  }
  std::unique_ptr<PgOwnDatabase> own;
  std::unique_ptr<PgTestDatabase> db;
};

TEST_P(PgCancelRaceTest, ACancelJustBeforeTheStatementReachesTheServerStopsIt) {
  db->Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
  struct Case {
    const char* Sql;
    bool Reads;  // opened and read, else run
    bool InTransaction;
  };
  for (const Case& c : {Case{"SELECT 1 FROM pg_sleep(30)", true, false},
                        Case{"INSERT INTO T (ID) SELECT 1 FROM pg_sleep(30)", false, false},
                        Case{"INSERT INTO T (ID) SELECT 1 FROM pg_sleep(30)", false, true}}) {
    SCOPED_TRACE(std::string(c.Sql) + (c.InTransaction ? " in a transaction" : ""));
    TDatabase connection(nullptr);
    connection.SetDatabaseName(db->DatabaseName());
    if (c.InTransaction) connection.StartTransaction();
    TQuery q(nullptr);
    q.SetDatabaseName(db->DatabaseName());
    q.GetSQL()->SetText(c.Sql);
    gCancelBefore = "pg_sleep(30)";
    const auto started = std::chrono::steady_clock::now();
    try {
      c.Reads ? q.Open() : q.ExecSQL();
      ADD_FAILURE() << "the statement was not cancelled";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.Message.c_str()).find("(SQLSTATE 57014)"), std::string::npos)
          << e.Message.c_str();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10))
        << "the statement ran to its end";
    EXPECT_EQ(gCancelBefore.load(), nullptr) << "the statement was never sent";
    q.Close();
    connection.Rollback();
    Dbcancel::ResetCancel();
    EXPECT_EQ(db->Query("SELECT count(*) FROM T"), (RawRows{{"0"}}));
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, PgCancelRaceTest, ::testing::ValuesIn(Sessions()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

}  // namespace
