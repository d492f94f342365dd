// Splitting a script into statements (SplitSqlScript) as it grows: a script of N short
// statements, whole or with a stray quote on its first line (which leaves the rest of it one
// unclosed text), on SQLite's reading and on PostgreSQL's. Each byte is read a bounded number of
// times, so the time per line stays the same from 10^4 to 2*10^5 lines.
#include <benchmark/benchmark.h>

#include <string>

#include "vcl/DBTables.h"

namespace {

std::string Script(std::int64_t Lines, bool StrayQuote) {
  std::string script = StrayQuote ? "select 'x;\n" : "select 1;\n";
  for (std::int64_t i = 1; i < Lines; ++i)
    script += "insert into T (ID) values (" + std::to_string(i) + ");\n";
  return script;
}

void Split(benchmark::State& State, const char* DatabaseName, bool StrayQuote) {
  const AnsiString script(Script(State.range(0), StrayQuote));
  try {
    Dbtables::SplitSqlScript(DatabaseName, "select 1;");
  } catch (const Sysutils::Exception&) {
    State.SkipWithError("no PostgreSQL engine in this build");
    return;
  }
  for (auto _ : State) benchmark::DoNotOptimize(Dbtables::SplitSqlScript(DatabaseName, script));
  State.SetItemsProcessed(State.iterations() * State.range(0));
  State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(script.Length()));
}

void SqliteWhole(benchmark::State& State) {
  Split(State, "shop.db", false);
}
void SqliteStrayQuote(benchmark::State& State) {
  Split(State, "shop.db", true);
}
void PostgresWhole(benchmark::State& State) {
  Split(State, "postgresql://localhost/shop", false);
}
void PostgresStrayQuote(benchmark::State& State) {
  Split(State, "postgresql://localhost/shop", true);
}

}  // namespace

BENCHMARK(SqliteWhole)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteStrayQuote)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(PostgresWhole)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(PostgresStrayQuote)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
