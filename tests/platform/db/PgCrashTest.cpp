// A PostgreSQL server killed while a TTable posts rows: every Post that returned is in the table
// after the server recovers, the one in flight is there whole or not at all, the failure is a
// clear error, and the same table goes on posting once the server is back. The test runs its
// own server, so the other tests keep theirs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "platform/db/PgTestDatabase.h"
#include "vcl/DBTables.h"

namespace {

using voskel::test::PgRaw;
using voskel::test::PgServer;

// The values a row with this id is posted with, as the server writes them.
std::string AmountText(int id) {
  const std::int64_t raw = static_cast<std::int64_t>(id) * 10101;  // 1.0101 per id
  std::string places = std::to_string(raw % 10000);
  places.insert(0, 4 - places.size(), '0');
  return std::to_string(raw / 10000) + "." + places;
}
std::string NameText(int id) {
  return "payment " + std::to_string(id);
}
std::string NoteText(int id) {
  std::string note;
  for (int i = 0; i < 20; ++i) note += "line " + std::to_string(id) + "; ";
  return note;
}

// The ids in the table once the server is back, each row checked to be whole.
std::set<int> StoredIds(const PgServer& Server) {
  std::set<int> found;
  for (const auto& row : PgRaw(Server.Uri()).Query("SELECT id, amount, name, note FROM payments")) {
    const int id = std::stoi(*row[0]);
    found.insert(id);
    EXPECT_EQ(row[1], AmountText(id)) << id;
    EXPECT_EQ(row[2], NameText(id)) << id;
    EXPECT_EQ(row[3], NoteText(id)) << id;
  }
  return found;
}

// Kills the server a random while after the round's first acknowledged write (Written turns
// non-zero), so a slow reconnection on a loaded machine cannot leave a round with nothing in
// flight.
std::thread KillAfterFirst(PgServer& Server, const std::atomic<int>& Written, std::mt19937& Rng) {
  const auto delay = std::chrono::milliseconds(100 + Rng() % 300);
  return std::thread([&Server, &Written, delay] {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Written.load() == 0 && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(delay);
    Server.Kill();
  });
}

TEST(PgCrash, AKilledServerLosesNoAcknowledgedPostAndLeavesNoPartialRow) {
  if (voskel::test::PgServerName().empty())
    GTEST_SKIP() << "VOSKEL_PG_URI names no PostgreSQL server";
  PgServer server;
  PgRaw(server.Uri())
      .Exec(
          "CREATE TABLE payments (id integer PRIMARY KEY, amount numeric(18,4) NOT NULL, "
          "name varchar(40) NOT NULL, note text NOT NULL)");
  TTable table(nullptr);
  table.SetDatabaseName(server.Uri().c_str());
  table.SetTableName("payments");
  table.Open();

  std::mt19937 rng(std::random_device{}());
  std::set<int> acknowledged;
  int next = 1;
  for (int round = 0; round < 3; ++round) {
    std::atomic<int> postedThisRound{0};
    std::thread killer = KillAfterFirst(server, postedThisRound, rng);
    int inFlight = 0;
    std::string error;
    const int first = next;
    for (;;) {
      inFlight = next++;
      try {
        table.Append();
        table.FieldByName("id")->SetAsInteger(inFlight);
        table.FieldByName("amount")->SetAsCurrency(Currency::FromRaw(inFlight * 10101LL));
        table.FieldByName("name")->SetAsString(NameText(inFlight).c_str());
        table.FieldByName("note")->SetAsString(NoteText(inFlight).c_str());
        table.Post();
        acknowledged.insert(inFlight);
        ++postedThisRound;
      } catch (const EDatabaseError& e) {
        error = e.Message.str();
        table.Cancel();
        break;
      }
    }
    killer.join();
    EXPECT_NE(error.find("connection to the PostgreSQL server was lost"), std::string::npos)
        << error;
    EXPECT_GT(inFlight, first) << "round " << round << " posted nothing before the kill";

    server.Start();  // recovers from the WAL
    const std::set<int> found = StoredIds(server);
    for (int id : acknowledged)
      EXPECT_EQ(found.count(id), 1u) << "acknowledged row " << id << " lost";
    for (int id : found)
      EXPECT_TRUE(acknowledged.count(id) || id == inFlight) << "row " << id << " never posted";
    // The Post in flight may have committed before the server died; then it is there whole.
    if (found.count(inFlight)) acknowledged.insert(inFlight);
  }
  // The table's session comes back with the server.
  table.Append();
  table.FieldByName("id")->SetAsInteger(next);
  table.FieldByName("amount")->SetAsCurrency(Currency::FromRaw(next * 10101LL));
  table.FieldByName("name")->SetAsString(NameText(next).c_str());
  table.FieldByName("note")->SetAsString(NoteText(next).c_str());
  table.Post();
  EXPECT_EQ(PgRaw(server.Uri()).Query("SELECT count(*) FROM payments")[0][0],
            std::to_string(acknowledged.size() + 1));
}

// The same for scripts with their own transaction control, run as voskel exec runs them: BEGIN,
// two INSERTs and COMMIT through a TQuery on a TDatabase's connection. A script whose COMMIT
// returned is there whole; the one in flight is there whole or not at all.
TEST(PgCrash, AKilledServerLosesNoCommittedScriptAndLeavesNoPartialOne) {
  if (voskel::test::PgServerName().empty())
    GTEST_SKIP() << "VOSKEL_PG_URI names no PostgreSQL server";
  PgServer server;
  PgRaw(server.Uri())
      .Exec(
          "CREATE TABLE payments (id integer PRIMARY KEY, amount numeric(18,4) NOT NULL, "
          "name varchar(40) NOT NULL, note text NOT NULL)");
  TDatabase connection(nullptr);
  connection.SetDatabaseName(server.Uri().c_str());
  connection.Open();
  TQuery q(nullptr);
  q.SetDatabaseName(server.Uri().c_str());
  const auto run = [&](const char* Sql) {
    q.GetSQL()->SetText(Sql);
    q.ExecSQL();
  };
  std::mt19937 rng(std::random_device{}());
  std::set<int> acknowledged;
  int next = 1;
  for (int round = 0; round < 3; ++round) {
    std::atomic<int> committedThisRound{0};
    std::thread killer = KillAfterFirst(server, committedThisRound, rng);
    int inFlight = 0;
    std::string error;
    for (;;) {
      inFlight = next;
      next += 2;
      try {
        run("BEGIN");
        for (const int id : {inFlight, inFlight + 1}) {
          q.GetSQL()->SetText(
              "INSERT INTO payments (id, amount, name, note) VALUES (:ID, :AMOUNT, :NAME, :NOTE)");
          q.ParamByName("ID")->SetAsInteger(id);
          q.ParamByName("AMOUNT")->SetAsCurrency(Currency::FromRaw(id * 10101LL));
          q.ParamByName("NAME")->SetAsString(NameText(id).c_str());
          q.ParamByName("NOTE")->SetAsString(NoteText(id).c_str());
          q.ExecSQL();
        }
        run("COMMIT");
        ASSERT_FALSE(connection.GetTransactionState().Open);
        acknowledged.insert({inFlight, inFlight + 1});
        ++committedThisRound;
      } catch (const EDatabaseError& e) {
        error = e.Message.str();
        connection.Rollback();  // as a script runner ends what failed
        break;
      }
    }
    killer.join();
    EXPECT_NE(error.find("connection to the PostgreSQL server was lost"), std::string::npos)
        << error;
    // The session is gone, and with it the transaction: the engine says none is open.
    EXPECT_FALSE(connection.GetTransactionState().Open);

    server.Start();
    const std::set<int> found = StoredIds(server);
    for (int id : acknowledged) EXPECT_EQ(found.count(id), 1u) << "committed row " << id << " lost";
    for (int id : found)
      EXPECT_TRUE(acknowledged.count(id) || id == inFlight || id == inFlight + 1)
          << "row " << id << " never written";
    EXPECT_EQ(found.count(inFlight), found.count(inFlight + 1))
        << "script " << inFlight << " is there in part";
    if (found.count(inFlight)) acknowledged.insert({inFlight, inFlight + 1});
  }
}

}  // namespace

namespace {

// What the server says as it goes (a warning to every session at an immediate shutdown) is
// never printed; it is the lost session's reason in the error.
TEST(PgCrash, AnImmediateShutdownIsOneErrorWithTheServersReasonAndNothingPrinted) {
  if (voskel::test::PgServerName().empty())
    GTEST_SKIP() << "VOSKEL_PG_URI names no PostgreSQL server";
  PgServer server;
  TQuery q(nullptr);
  q.SetDatabaseName(server.Uri().c_str());
  q.GetSQL()->SetText("SELECT 1");
  q.Open();
  q.Close();
  server.Kill();
  ::testing::internal::CaptureStderr();
  std::string message;
  try {
    q.Open();
  } catch (const EDatabaseError& e) {
    message = e.Message.str();
  }
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "");
  EXPECT_NE(message.find("connection to the PostgreSQL server was lost"), std::string::npos)
      << message;
  EXPECT_NE(message.find("the server said: WARNING: terminating connection"), std::string::npos)
      << message;
}

}  // namespace
