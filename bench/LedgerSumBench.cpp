// sum() of a DECIMAL(12,2) column of 10^6 rows stored as the engine stores them (REAL amounts,
// INTEGER whole ones): the connection's exact sum through a TQuery, beside SQLite's own float
// sum on a plain sqlite3 connection to the same file and PostgreSQL's sum(numeric) of the same
// amounts (when VOSKEL_PG_URI names a server, or one can be started). Each run checks the exact
// answer; the float sum is checked to be within a cent of it.
//
//   taskset -c 1 bench_LedgerSumBench --benchmark_repetitions=7
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// (one command line)
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "DbBenchFixture.h"
#include "vcl/Bde.h"
#include "vcl/DBTables.h"
#if VOSKEL_WITH_POSTGRESQL
#include "PgBenchFixture.h"
#endif

namespace {

using voskel::bench::Check;
using voskel::bench::TempRoot;

constexpr std::int64_t kRows = 1000000;

struct TLedger {
  std::string File;
  std::vector<std::string> Amounts;  // as text, for the PostgreSQL copy
  std::int64_t Cents = 0;            // the exact sum
};

// Cents up to 10^8 of both signs; one amount in five whole, which the column keeps as INTEGER.
const TLedger& Ledger() {
  static const TLedger ledger = [] {
    TLedger l;
    l.File = TempRoot() + "/ledger.db";
    sqlite3* db = nullptr;
    Check(db, sqlite3_open(l.File.c_str(), &db));
    Check(db, sqlite3_exec(db,
                           "CREATE TABLE LEDGER (ID INTEGER PRIMARY KEY, AMOUNT DECIMAL(12,2)); "
                           "BEGIN",
                           nullptr, nullptr, nullptr));
    sqlite3_stmt* ins = nullptr;
    Check(db, sqlite3_prepare_v2(db, "INSERT INTO LEDGER (AMOUNT) VALUES (?1)", -1, &ins, nullptr));
    std::mt19937_64 rng(24);
    std::uniform_int_distribution<std::int64_t> cents(-10000000000, 10000000000);
    char text[32];
    for (std::int64_t i = 0; i < kRows; ++i) {
      std::int64_t c = cents(rng);
      if (i % 5 == 0) c -= c % 100;
      const std::uint64_t m = c < 0 ? 0 - static_cast<std::uint64_t>(c) : c;
      const int n = std::snprintf(text, sizeof text, "%s%llu.%02llu", c < 0 ? "-" : "",
                                  static_cast<unsigned long long>(m / 100),
                                  static_cast<unsigned long long>(m % 100));
      l.Cents += c;
      l.Amounts.emplace_back(text, static_cast<std::size_t>(n));
      // Text in a DECIMAL column is stored as the engine binds a BCD value: the REAL of the same
      // conversion, an INTEGER for a whole amount.
      sqlite3_bind_text(ins, 1, text, n, SQLITE_TRANSIENT);
      Check(db, sqlite3_step(ins));
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    Check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    sqlite3_close(db);
    return l;
  }();
  return ledger;
}

// The sum through a TQuery as cents, or -1 with the run marked failed.
std::int64_t DatasetSum(::benchmark::State& State, const System::AnsiString& DatabaseName,
                        const char* Sql) {
  TQuery q(nullptr);
  q.SetDatabaseName(DatabaseName);
  q.GetSQL()->SetText(Sql);
  q.Open();
  Bde::FMTBcd bcd;
  Currency c;
  if (!q.GetFields()->GetField(0)->GetData(&bcd) || !Bde::FMTBCDToCurr(bcd, c)) {
    State.SkipWithError("no sum");
    return -1;
  }
  return c.Val / 100;
}

void ReportRows(::benchmark::State& State) {
  State.SetItemsProcessed(State.iterations() * kRows);
}

void BM_SqliteOwnFloatSum(::benchmark::State& state) {
  const TLedger& l = Ledger();
  sqlite3* db = nullptr;
  Check(db, sqlite3_open_v2(l.File.c_str(), &db, voskel::bench::kRawOpenFlags, nullptr));
  sqlite3_stmt* stmt = nullptr;
  Check(db, sqlite3_prepare_v2(db, "SELECT sum(AMOUNT) FROM LEDGER", -1, &stmt, nullptr));
  for (auto _ : state) {
    Check(db, sqlite3_step(stmt));
    const double sum = sqlite3_column_double(stmt, 0);
    sqlite3_reset(stmt);
    if (std::fabs(sum * 100 - static_cast<double>(l.Cents)) > 1) state.SkipWithError("sum off");
    ::benchmark::DoNotOptimize(sum);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  ReportRows(state);
}

void BM_SqliteExactSum(::benchmark::State& state) {
  const TLedger& l = Ledger();
  TQuery keeper(nullptr);  // the connection stays open between runs, as the raw one does
  keeper.SetDatabaseName(l.File);
  keeper.GetSQL()->SetText("SELECT 1");
  keeper.Open();
  for (auto _ : state)
    if (DatasetSum(state, l.File, "SELECT sum(AMOUNT) FROM LEDGER") != l.Cents)
      state.SkipWithError("wrong sum");
  ReportRows(state);
}

#if VOSKEL_WITH_POSTGRESQL
void BM_PostgresNumericSum(::benchmark::State& state) {
  const TLedger& l = Ledger();
  static const bool made = [&] {
    PGconn* conn = voskel::bench::BenchServer::Connect(voskel::bench::Server().Name());
    PQclear(voskel::bench::Exec(conn,
                                "CREATE TABLE ledger (id serial PRIMARY KEY, amount "
                                "numeric(12,2) NOT NULL)"));
    PQclear(PQexec(conn, "COPY ledger (amount) FROM STDIN"));
    for (const std::string& a : l.Amounts) {
      const std::string line = a + "\n";
      PQputCopyData(conn, line.data(), static_cast<int>(line.size()));
    }
    PQputCopyEnd(conn, nullptr);
    while (PGresult* r = PQgetResult(conn)) PQclear(r);
    PQclear(voskel::bench::Exec(conn, "VACUUM ANALYZE ledger"));
    PQfinish(conn);
    return true;
  }();
  ::benchmark::DoNotOptimize(made);
  const System::AnsiString name = voskel::bench::Server().Name();
  TQuery keeper(nullptr);
  keeper.SetDatabaseName(name);
  keeper.GetSQL()->SetText("SELECT 1");
  keeper.Open();
  for (auto _ : state)
    if (DatasetSum(state, name, "SELECT sum(amount) FROM ledger") != l.Cents)
      state.SkipWithError("wrong sum");
  ReportRows(state);
}
#endif

double Least(const std::vector<double>& Runs) {
  return *std::min_element(Runs.begin(), Runs.end());
}

BENCHMARK(BM_SqliteOwnFloatSum)->Unit(::benchmark::kMillisecond)->ComputeStatistics("min", Least);
BENCHMARK(BM_SqliteExactSum)->Unit(::benchmark::kMillisecond)->ComputeStatistics("min", Least);
#if VOSKEL_WITH_POSTGRESQL
BENCHMARK(BM_PostgresNumericSum)->Unit(::benchmark::kMillisecond)->ComputeStatistics("min", Least);
#endif

}  // namespace

BENCHMARK_MAIN();
