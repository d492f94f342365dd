// Many processes posting through TTables to one SQLite file at once: W writer slots, each running
// R processes one after another, each process opening its own TTable and posting P rows, each in a
// transaction of its own. Counts the processes that failed (the goal is none), the posts per
// second and the longest single post, and checks the file holds exactly the rows acknowledged.
//   bench_ConcurrentWritersBench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "vcl/DBTables.h"

namespace {

// One process's result, sent through its pipe as raw bytes. Parent and child run the same program
// image, so the layout agrees, and with no pointers inside the bytes mean the same on both sides.
// Its 256 or so bytes fit in a pipe's buffer, so a child can write and exit before the parent
// reads.
struct TChildReport {
  int Posts = 0;
  double MaxPostMs = 0;
  // An empty text means success: both sides test the first byte, so an error must never be
  // reported as an empty string.
  char Error[240] = {};
};

// Posts Count rows with ids from First; reports over Out and ends the process.
[[noreturn]] void Writer(const std::string& file, std::int64_t first, int count, int out) {
  TChildReport report;
  try {
    // Opened after the fork, because an SQLite connection must not be carried from a parent into
    // its child.
    TTable t(nullptr);
    t.SetDatabaseName(file.c_str());
    t.SetTableName("PAYMENTS");
    t.Open();
    for (int i = 0; i < count; ++i) {
      // The clock covers Append through Post, so time spent waiting for another writer's lock
      // counts towards the longest post.
      const auto start = std::chrono::steady_clock::now();
      t.Append();
      t.FieldByName("ID")->SetAsInteger(static_cast<int>(first + i));
      t.FieldByName("AMOUNT")->SetAsCurrency(Currency::FromRaw((first + i) % 1000000 * 101));
      t.Post();
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      report.MaxPostMs = std::max(report.MaxPostMs, ms);
      // Counted after Post returns: a post that throws is not acknowledged, which is what the row
      // check in the parent relies on.
      ++report.Posts;
    }
  } catch (const Exception& e) {
    std::snprintf(report.Error, sizeof report.Error, "%s", e.Message.c_str());
  }
  const bool written = write(out, &report, sizeof report) == static_cast<ssize_t>(sizeof report);
  // _exit skips the static destructors and stdio buffers copied from the parent, which would
  // otherwise run or be flushed a second time in each child.
  _exit(report.Error[0] || !written ? 1 : 0);
}

// Returns -1 when the count can't be read; no acknowledged total is negative, so the caller's
// comparison then fails.
std::int64_t CountRows(const std::string& file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM PAYMENTS", -1, &stmt, nullptr);
  const std::int64_t n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return n;
}

// Args: writers, processes per writer, posts per process, journal mode (0 WAL, 1 rollback).
void BM_ConcurrentWriters(benchmark::State& state) {
  const int writers = static_cast<int>(state.range(0));
  const int rounds = static_cast<int>(state.range(1));
  const int posts = static_cast<int>(state.range(2));
  const bool wal = state.range(3) == 0;
  for (auto _ : state) {
    state.PauseTiming();
    char pattern[] = "/tmp/voskel-writers-XXXXXX";
    if (!mkdtemp(pattern)) return state.SkipWithError("mkdtemp failed");
    const std::filesystem::path dir = pattern;
    const std::string file = (dir / "payments.db").string();
    {
      sqlite3* db = nullptr;
      sqlite3_open(file.c_str(), &db);
      sqlite3_exec(db, wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE", nullptr,
                   nullptr, nullptr);
      sqlite3_exec(db, "CREATE TABLE PAYMENTS (ID INTEGER PRIMARY KEY, AMOUNT DECIMAL(12,4))",
                   nullptr, nullptr, nullptr);
      // Closed before the first fork, so no child inherits an open connection. WAL mode is stored
      // in the file and holds for the writers that open it later.
      sqlite3_close(db);
    }
    state.ResumeTiming();

    struct TRunning {
      int Slot;
      int Pipe;
    };
    std::map<pid_t, TRunning> running;
    // Processes launched so far in each slot; it both limits the rounds and picks the next id
    // range.
    std::vector<int> started(static_cast<std::size_t>(writers), 0);
    int failed = 0;
    std::int64_t acknowledged = 0;
    double maxPostMs = 0;
    std::string firstError;
    auto start = [&](int slot) {
      int fds[2];
      if (pipe(fds) != 0) return false;
      // Gives each process its own id range, so primary keys can't collide. With 6 rounds of 1000
      // posts, slot 2 after 3 launches starts at (2 * 6 + 3) * 1000 + 1 = 15001 and ends at 16000.
      const std::int64_t first =
          (static_cast<std::int64_t>(slot) * rounds + started[static_cast<std::size_t>(slot)]) *
              posts +
          1;
      const pid_t child = fork();
      if (child < 0) return false;
      if (child == 0) {
        close(fds[0]);
        Writer(file, first, posts, fds[1]);
      }
      // The parent must drop its write end: then a child that dies without reporting gives end of
      // file, where the read would otherwise block forever.
      close(fds[1]);
      ++started[static_cast<std::size_t>(slot)];
      running[child] = {slot, fds[0]};
      return true;
    };
    for (int w = 0; w < writers; ++w) start(w);
    while (!running.empty()) {
      int status = 0;
      // Takes children in the order they finish; the pid leads back to the slot and pipe.
      const pid_t done = waitpid(-1, &status, 0);
      if (done < 0) break;
      const auto it = running.find(done);
      if (it == running.end()) continue;
      TChildReport report;
      if (read(it->second.Pipe, &report, sizeof report) != static_cast<ssize_t>(sizeof report))
        std::snprintf(report.Error, sizeof report.Error, "no report (status %d)", status);
      close(it->second.Pipe);
      const int slot = it->second.Slot;
      running.erase(it);
      acknowledged += report.Posts;
      maxPostMs = std::max(maxPostMs, report.MaxPostMs);
      // A report with an error, death by signal and a nonzero exit code each count as a failure,
      // once per process.
      if (report.Error[0] || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ++failed;
        if (firstError.empty()) firstError = report.Error;
      }
      // The freed slot is refilled even after a failure, so at most one process per slot runs at a
      // time.
      if (started[static_cast<std::size_t>(slot)] < rounds) start(slot);
    }

    state.PauseTiming();
    const std::int64_t rows = CountRows(file);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    state.counters["processes"] = writers * rounds;
    state.counters["failed"] = failed;
    state.counters["posts"] = static_cast<double>(acknowledged);
    state.counters["posts_per_s"] =
        benchmark::Counter(static_cast<double>(acknowledged), benchmark::Counter::kIsRate);
    state.counters["max_post_ms"] = maxPostMs;
    // A child killed before reporting adds nothing to the acknowledged posts although its rows may
    // be in the file, so it shows up here as a mismatch.
    if (rows != acknowledged)
      state.SkipWithError(("the file holds " + std::to_string(rows) + " rows, " +
                           std::to_string(acknowledged) + " were acknowledged")
                              .c_str());
    else if (failed)
      state.SetLabel("first failure: " + firstError);
    state.ResumeTiming();
  }
}

// Each case is 30 * 6 = 180 processes and 180000 posts, run once. Real time is needed because the
// work happens in the children, outside the parent's own CPU time.
BENCHMARK(BM_ConcurrentWriters)
    ->ArgNames({"writers", "rounds", "posts", "rollback"})
    ->Args({30, 6, 1000, 0})
    ->Args({30, 6, 1000, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
