// A primary with a synchronous standby (scripts/pg-cluster), named together by one multi-host
// name: the primary killed and the standby promoted under concurrent writers, transactions lost
// before and during their COMMIT, reads on the standby, a write sent to it, and what a read there
// sees after a write. Each test runs its own pair of servers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "platform/db/PgTestDatabase.h"
#include "support/Scripts.h"
#include "vcl/DBTables.h"

namespace {

using voskel::test::PgRaw;
using voskel::test::TempDir;
using Clock = std::chrono::steady_clock;

// The servers DIR/a (first the primary) and DIR/b (first the standby), stopped at the end.
class PgCluster {
 public:
  PgCluster() : FName(Run("start")) {}
  ~PgCluster() {
    try {
      Run("stop");
    } catch (...) {
    }
  }
  PgCluster(const PgCluster&) = delete;
  PgCluster& operator=(const PgCluster&) = delete;

  // Both servers, for a session of the kind Attrs names (libpq's target_session_attrs), each
  // server tried for at most 2 s.
  std::string Name(const std::string& Attrs, const std::string& Extra = "") const {
    return FName + "&target_session_attrs=" + Attrs + "&connect_timeout=2" + Extra;
  }
  // One server, "a" or "b", for the test's own statements.
  std::string Node(const char* Which) const {
    return "postgresql:///voskel_test?host=" + (FDir.Path() / Which).string() + "&user=voskel";
  }
  std::string Run(const std::string& Command) {
    return voskel::test::RunScript("pg-cluster", {Command, FDir.Path().string()});
  }

 private:
  TempDir FDir;
  std::string FName;
};

class PgFailover : public ::testing::Test {
 protected:
  void SetUp() override {
    if (voskel::test::PgServerName().empty())
      GTEST_SKIP() << "VOSKEL_PG_URI names no PostgreSQL server";
    cluster = std::make_unique<PgCluster>();
    PgRaw(cluster->Node("a")).Exec("CREATE TABLE t (id integer PRIMARY KEY, note text)");
  }
  std::set<int> Stored(const char* Node) {
    std::set<int> ids;
    for (const auto& row : PgRaw(cluster->Node(Node)).Query("SELECT id FROM t"))
      ids.insert(std::stoi(*row.at(0)));
    return ids;
  }
  static void Insert(const std::string& Database, int Id) {
    TQuery q(nullptr);
    q.SetDatabaseName(Database.c_str());
    q.GetSQL()->SetText("INSERT INTO t (id, note) VALUES (:id, 'written')");
    q.ParamByName("id")->SetAsInteger(Id);
    q.ExecSQL();
  }
  std::unique_ptr<PgCluster> cluster;
};

// One writer process's reports, a line per attempt: "A id" acknowledged, "U id" reported of
// unknown outcome, "F id message" reported failed; "P" marks the first attempt after the
// promotion became known to it.
struct Reports {
  std::set<int> Acknowledged, Unknown, Failed, AfterPromotion;
  std::vector<std::string> Messages;
};

// Writers insert their own ids through the multi-host name while the primary is killed and the
// standby promoted: every acknowledged write is on the new primary, every stored one was
// attempted, none that was reported failed is stored, and the writers find the new primary by
// themselves within connect_timeout for each server listed.
TEST_F(PgFailover, WritersLoseNoAcknowledgedWriteAndFindTheNewPrimary) {
  TempDir reports;
  const std::string name = cluster->Name("read-write");
  const std::string promoted = (reports.Path() / "promoted").string();
  const std::string stop = (reports.Path() / "stop").string();
  constexpr int kWriters = 4;
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::ofstream out(reports.Path() / std::to_string(w), std::ios::app);
      const std::string mine = name + "&application_name=writer" + std::to_string(w);
      bool announced = false, found = false;
      Clock::time_point seenAt;
      for (int i = 0; i < 100000 && !std::filesystem::exists(stop); ++i) {
        if (!announced && std::filesystem::exists(promoted)) {
          out << "P\n" << std::flush;
          announced = true;
          seenAt = Clock::now();
        }
        const int id = w * 100000 + i;
        try {
          Insert(mine, id);
          out << "A " << id << "\n" << std::flush;
          if (announced && !found) {
            found = true;
            out << "R "
                << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - seenAt)
                       .count()
                << "\n"
                << std::flush;
          }
        } catch (const EDatabaseError& e) {
          const std::string m = e.Message.str();
          const bool unknown = m.find("whether it was stored is unknown") != std::string::npos;
          out << (unknown ? "U " : "F ") << id << " " << m << "\n" << std::flush;
          ::usleep(20000);
        }
      }
      out.close();
      ::_exit(0);
    }
    writers.push_back(pid);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  cluster->Run("kill-primary");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  cluster->Run("promote");
  std::ofstream(promoted).close();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  std::ofstream(stop).close();
  for (pid_t pid : writers) {
    int status = 0;
    for (int waited = 0; ::waitpid(pid, &status, WNOHANG) == 0; ++waited) {
      if (waited == 3000) ::kill(pid, SIGKILL);  // 30 s: a writer that hangs fails the test
      ::usleep(10000);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer did not end by itself";
  }

  const std::set<int> stored = Stored("b");
  int acknowledged = 0, unknown = 0;
  for (int w = 0; w < kWriters; ++w) {
    std::ifstream in(reports.Path() / std::to_string(w));
    Reports r;
    bool after = false;
    int acknowledgedAfter = 0;
    for (std::string line; std::getline(in, line);) {
      if (line == "P") {
        after = true;
        continue;
      }
      // The next connection finds the new primary within connect_timeout (2 s) for each of the
      // two servers listed; a second more for a loaded machine.
      if (line[0] == 'R') {
        EXPECT_LT(std::stoi(line.substr(2)), 2 * 2000 + 1000) << "writer " << w;
        continue;
      }
      const int id = std::stoi(line.substr(2));
      const char kind = line[0];
      (kind == 'A' ? r.Acknowledged : kind == 'U' ? r.Unknown : r.Failed).insert(id);
      if (kind == 'A' && after) ++acknowledgedAfter;
      if (kind != 'A') r.Messages.push_back(line);
    }
    for (int id : r.Acknowledged) EXPECT_TRUE(stored.count(id)) << "acknowledged " << id;
    for (int id : r.Failed) EXPECT_FALSE(stored.count(id)) << "reported failed but stored " << id;
    EXPECT_GT(acknowledgedAfter, 0) << "writer " << w << " never wrote to the new primary";
    acknowledged += static_cast<int>(r.Acknowledged.size());
    unknown += static_cast<int>(r.Unknown.size());
    for (int id : stored) {
      if (id / 100000 != w) continue;
      EXPECT_TRUE(r.Acknowledged.count(id) || r.Unknown.count(id) || r.Failed.count(id))
          << "stored but never attempted: " << id;
    }
    for (const std::string& m : r.Messages)
      EXPECT_TRUE(m.find("whether it was stored is unknown") != std::string::npos ||
                  m.find("before the statement ran, so it changed nothing") != std::string::npos ||
                  m.find("Cannot connect to PostgreSQL") != std::string::npos)
          << m;
  }
  EXPECT_GT(acknowledged, 0);
  // Nothing twice: the key refuses it, and the count of rows is that of the ids.
  EXPECT_EQ(*PgRaw(cluster->Node("b")).Query("SELECT count(*) FROM t").at(0).at(0),
            std::to_string(stored.size()));
  std::cout << acknowledged << " acknowledged, " << unknown << " of unknown outcome, "
            << stored.size() << " stored\n";
}

// A TDatabase transaction whose server dies before its COMMIT is reported failed and its rows
// are nowhere; one whose server dies while the COMMIT waits for the standby is reported of
// unknown outcome.
TEST_F(PgFailover, ATransactionLostBeforeItsCommitFailsAndDuringItIsUnknown) {
  {
    TDatabase database(nullptr);
    database.SetDatabaseName(cluster->Name("read-write").c_str());
    database.Open();
    database.StartTransaction();
    Insert(cluster->Name("read-write"), 1);
    Insert(cluster->Name("read-write"), 2);
    cluster->Run("kill-primary");
    try {
      database.Commit();
      ADD_FAILURE() << "the commit of a lost transaction succeeded";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(e.Message.str().find("none of its changes were committed"), std::string::npos)
          << e.Message.str();
    }
  }
  cluster->Run("promote");
  EXPECT_TRUE(Stored("b").empty());
  cluster->Run("rejoin");  // a, a standby of b now, and no synchronous one

  PgRaw primary(cluster->Node("b"));
  primary.Exec("ALTER SYSTEM SET synchronous_standby_names = 'standby'");
  primary.Exec("SELECT pg_reload_conf()");
  cluster->Run("kill-standby");
  TempDir reports;
  const std::string report = (reports.Path() / "commit").string();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::ofstream out(report);
    try {
      TDatabase database(nullptr);
      database.SetDatabaseName(cluster->Name("read-write", "&application_name=committer").c_str());
      database.Open();
      database.StartTransaction();
      Insert(cluster->Name("read-write", "&application_name=committer"), 3);
      database.Commit();
      out << "committed\n";
    } catch (const EDatabaseError& e) {
      out << e.Message.str() << "\n";
    }
    out.close();
    ::_exit(0);
  }
  const auto giveUp = Clock::now() + std::chrono::seconds(30);
  bool waiting = false;
  while (!waiting && Clock::now() < giveUp) {
    waiting = primary
                  .Query(
                      "SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                      "'committer' AND wait_event = 'SyncRep'")
                  .at(0)
                  .at(0) == std::optional<std::string>("1");
    if (!waiting) ::usleep(10000);
  }
  EXPECT_TRUE(waiting) << "the commit never waited for the standby";
  cluster->Run("kill-primary");
  int status = 0;
  for (int waited = 0; ::waitpid(pid, &status, WNOHANG) == 0; ++waited) {
    if (waited == 3000) ::kill(pid, SIGKILL);
    ::usleep(10000);
  }
  std::ifstream in(report);
  std::string said;
  std::getline(in, said);
  EXPECT_NE(said.find("whether the transaction was committed is unknown"), std::string::npos)
      << said;
}

// A COMMIT whose synchronous standby is gone waits no longer than voskel.replication_wait, then
// is reported as the server answers the cancel: committed there, not replicated; a write outside
// a transaction waits until the server ends it (Ctrl-C in the tool).
TEST_F(PgFailover, ACommitWaitingForALostStandbyIsBoundedAndSaidToBeUnreplicated) {
  cluster->Run("kill-standby");
  const std::string name = cluster->Name("read-write", "&options=-c%20voskel.replication_wait%3D1");
  TDatabase database(nullptr);
  database.SetDatabaseName(name.c_str());
  database.Open();
  database.StartTransaction();
  Insert(name, 1);
  const auto start = Clock::now();
  try {
    database.Commit();
    ADD_FAILURE() << "the commit did not wait for the standby";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message.str().find("did not confirm it within voskel.replication_wait (1 s): it "
                                   "is stored on that server only, not yet replicated"),
              std::string::npos)
        << e.Message.str();
  }
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_LT(waited, std::chrono::seconds(10));
  EXPECT_EQ(Stored("a"), std::set<int>{1});
}

// Reads through prefer-standby go to the standby and go on while the primary dies; a write
// there names the server and says it is a standby.
TEST_F(PgFailover, StandbyReadsSurviveThePrimaryAndAWriteThereSaysWhereItWent) {
  PgRaw(cluster->Node("a")).Exec("INSERT INTO t VALUES (1, 'one')");
  const std::string name = cluster->Name("prefer-standby");
  TQuery q(nullptr);
  q.SetDatabaseName(name.c_str());
  q.GetSQL()->SetText("SELECT count(*) AS n, pg_is_in_recovery() AS standby FROM t");
  for (int i = 0; i < 40; ++i) {
    if (i == 10) cluster->Run("kill-primary");
    q.Open();
    EXPECT_EQ(q.FieldByName("n")->GetAsInteger(), 1) << i;
    EXPECT_TRUE(q.FieldByName("standby")->GetAsBoolean());
    q.Close();
  }
  try {
    Insert(name, 2);
    ADD_FAILURE() << "the standby took a write";
  } catch (const EDatabaseError& e) {
    const std::string m = e.Message.str();
    EXPECT_NE(m.find("read-only transaction"), std::string::npos) << m;
    EXPECT_NE(m.find("/b port 5432 is a standby (in_hot_standby)"), std::string::npos) << m;
    EXPECT_EQ(e.SqlState.str(), "25006");
  }
}

// What a read on the standby sees right after a write on the primary: with the standby's replay
// behind (paused here, as a busy standby may be), not the write, though the commit waited for
// the standby to have it; under synchronous_commit = remote_apply, always the write.
TEST_F(PgFailover, AReadOnTheStandbySeesAWriteOnlyOnceApplied) {
  PgRaw standby(cluster->Node("b"));
  const std::string primary = cluster->Name("read-write");
  const std::string reader = cluster->Name("standby");
  const auto seen = [&](int Id) {
    TQuery q(nullptr);
    q.SetDatabaseName(reader.c_str());
    q.GetSQL()->SetText(("SELECT count(*) AS n FROM t WHERE id = " + std::to_string(Id)).c_str());
    q.Open();
    return q.FieldByName("n")->GetAsInteger() == 1;
  };
  standby.Exec("SELECT pg_wal_replay_pause()");
  Insert(primary, 1);
  EXPECT_FALSE(seen(1));
  standby.Exec("SELECT pg_wal_replay_resume()");
  const std::string applied = primary + "&options=" + "-c%20synchronous_commit%3Dremote_apply";
  for (int id = 2; id < 40; ++id) {
    Insert(applied, id);
    EXPECT_TRUE(seen(id)) << id;
  }
}

}  // namespace
