// A Post that returned is durable, and so is a script's own COMMIT: a child process stores rows
// through a TTable, or in scripts of BEGIN, two INSERTs and COMMIT, and reports each acknowledged
// id over a pipe (WriterProcess.h); the parent kills it at a random moment and finds every
// acknowledged row intact, no row that is only partly there, and no script only partly there.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>
#include <tuple>

#include "platform/db/DurabilityWriter.h"
#include "platform/db/TestDatabase.h"
#include "platform/db/WriterProcess.h"
#include "vcl/DBTables.h"

namespace {

using voskel::test::AmountRaw;
using voskel::test::WriteKind;

class Durability : public ::testing::TestWithParam<std::tuple<const char*, WriteKind>> {};

// In either journal mode a file can have; the writer keeps the file's.
TEST_P(Durability, EveryAcknowledgedWriteSurvivesAKilledWriter) {
  voskel::test::TempDir dir;
  const std::string file = (dir.Path() / "payments.db").string();
  const std::string mode = std::get<0>(GetParam());
  const WriteKind kind = std::get<1>(GetParam());
  // The rows of one write: one row a Post, two rows a script.
  const int rowsPerWrite = kind == WriteKind::Scripts ? 2 : 1;
  {
    voskel::test::SqliteRaw raw(file);
    raw.Exec("PRAGMA journal_mode=" + mode);
    raw.Exec(
        "CREATE TABLE PAYMENTS (ID INTEGER NOT NULL PRIMARY KEY, AMOUNT DECIMAL(12,4), "
        "NAME VARCHAR(40) NOT NULL)");
  }
  std::mt19937 rng(std::random_device{}());
  std::set<std::int64_t> acknowledged;
  std::set<std::int64_t> seen;  // rows found after earlier rounds
  std::int64_t next = 1;
  for (int round = 0; round < 6; ++round) {
    voskel::test::WriterProcess writer(file, next, kind);
    // Let a random number of posts be acknowledged, then kill at a random moment of the next.
    const int wanted = std::uniform_int_distribution<int>(1, 25)(rng);
    for (int i = 0; i < wanted; ++i) {
      std::int64_t id;
      ASSERT_TRUE(writer.NextId(id)) << "the writer stopped early";
      acknowledged.insert(id);
      next = id + 1;
    }
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rng)));
    writer.Kill();
    std::int64_t id;
    while (writer.NextId(id)) {
      acknowledged.insert(id);  // acknowledged before the kill landed
      next = id + 1;
    }
    ASSERT_TRUE(writer.WaitKilled()) << "the writer ended by itself";

    voskel::test::SqliteRaw raw(file);
    EXPECT_EQ(raw.Query("PRAGMA integrity_check"), (voskel::test::RawRows{{"ok"}}));
    EXPECT_EQ(raw.Query("PRAGMA journal_mode"), (voskel::test::RawRows{{mode}}));
    std::set<std::int64_t> present;
    for (const auto& row : raw.Query("SELECT ID, AMOUNT, NAME FROM PAYMENTS")) {
      const std::int64_t rid = std::stoll(*row[0]);
      present.insert(rid);
      // A row is there whole or not at all.
      Bde::FMTBcd bcd;
      ASSERT_TRUE(row[1] && TextToFMTBCD(*row[1], bcd)) << rid;
      Currency amount;
      ASSERT_TRUE(FMTBCDToCurr(bcd, amount));
      EXPECT_EQ(amount.Val, AmountRaw(rid)) << rid;
      EXPECT_EQ(row[2], "payment " + std::to_string(rid));
    }
    for (std::int64_t a : acknowledged) EXPECT_TRUE(present.count(a)) << "lost row " << a;
    // Of this round's rows, at most the write in flight when the kill landed is there
    // unacknowledged; a script's two rows are there together or not at all.
    int unacknowledged = 0;
    for (std::int64_t p : present) unacknowledged += !acknowledged.count(p) && !seen.count(p);
    EXPECT_LE(unacknowledged, rowsPerWrite);
    if (kind == WriteKind::Scripts) {
      for (std::int64_t p : present) EXPECT_TRUE(present.count(p % 2 ? p + 1 : p - 1)) << p;
    }
    seen = present;
    if (!present.empty()) next = std::max(next, *present.rbegin() + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    JournalModes, Durability,
    ::testing::Combine(::testing::Values("wal", "delete"),
                       ::testing::Values(WriteKind::Posts, WriteKind::Scripts)),
    [](const ::testing::TestParamInfo<std::tuple<const char*, WriteKind>>& info) {
      return std::string(std::get<0>(info.param)) +
             (std::get<1>(info.param) == WriteKind::Scripts ? "_scripts" : "_posts");
    });

}  // namespace
