// Reading a DECIMAL(12,4) column through a forward-only TDecimalQuery and TDecimalField (as
// Currency at precisions 2 and 4, and as Decimal), beside TQuery with the platform's TBCDField and
// the raw sqlite3 loop, at 10^5 and 10^6 rows, in one run; and each accessor alone.
//   taskset -c 1 bench_DecimalFieldBench --benchmark_counters_tabular=true
#include <cmath>
#include <map>

#include "DbBenchFixture.h"
#include "value/RoundRaw.h"
#include "vcl/DBTables.h"
#include "voskel/DecimalField.h"
#include "voskel/DecimalQuery.h"

namespace {

using voskel::bench::BenchDatabase;

// The sum of the amounts rounded to Precision, computed once per size outside the timed runs by
// the raw loop, as the answer the decimal field must give.
std::int64_t RoundedSum(const BenchDatabase& d, unsigned int Precision) {
  // Google Benchmark may enter a benchmark function several times while it settles the iteration
  // count, so the sum is kept per pair of row count and precision and the table is scanned once
  // for each pair.
  static std::map<std::pair<std::int64_t, unsigned int>, std::int64_t> sums;
  const auto key = std::make_pair(d.Rows, Precision);
  auto found = sums.find(key);
  if (found != sums.end()) return found->second;
  sqlite3* db = nullptr;
  voskel::bench::Check(db, sqlite3_open_v2(d.File.c_str(), &db, SQLITE_OPEN_READONLY, nullptr));
  sqlite3_stmt* stmt = nullptr;
  voskel::bench::Check(db, sqlite3_prepare_v2(db, "SELECT AMOUNT FROM BENCH", -1, &stmt, nullptr));
  std::int64_t sum = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::int64_t raw = 0;
    voskel::bench::ParseRaw(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), raw);
    // Each row is rounded before it is added, as the field rounds each value it returns. At
    // precision 2 two digits are dropped: two amounts of 0.0049 (raw 49) add up to 0, while
    // rounding their sum, 98, would give 100. At precision 4 no digit is dropped.
    sum += Voskel::RoundRaw(4 - Precision, raw);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return sums.emplace(key, sum).first->second;
}

// Like the fixture's RunSum, against the rounded sum.
template <class F>
void RunRounded(benchmark::State& state, unsigned int Precision, F&& Sum) {
  const BenchDatabase& d = voskel::bench::Database(state.range(0));
  const std::int64_t expected = RoundedSum(d, Precision);
  double peak = 0;
  for (auto _ : state) {
    // The heap meter starts before Sum opens its query, so the figure covers opening as well as
    // reading; the counter keeps the largest figure of the iterations.
    voskel::bench::PeakHeap heap;
    const std::int64_t sum = Sum(d);
    peak = std::max(peak, heap.KiB());
    if (sum != expected) {
      // SkipWithError marks the run as failed but does not leave the loop, hence the break.
      state.SkipWithError("wrong sum");
      break;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * d.Rows);
  state.counters["peak_KiB"] = peak;
}

// Shared by both query classes so that they run the same statement in the same mode. Every
// property is set while the query is still closed; Open comes last.
template <class Q>
void Open(Q& q, const BenchDatabase& d) {
  q.SetDatabaseName(d.File.c_str());
  q.SetUniDirectional(true);
  q.GetSQL()->SetText("SELECT AMOUNT FROM BENCH");
  q.Open();
}

std::int64_t PlainSum(const BenchDatabase& d) {
  TQuery q(nullptr);
  Open(q, d);
  // The field is looked up once: the same TField object gives the value of whichever record Next
  // has made current. Val is the scaled 64-bit integer inside Currency, so the sums are exact and
  // can be compared for equality.
  TField* amount = q.FieldByName("AMOUNT");
  std::int64_t sum = 0;
  for (; !q.GetEof(); q.Next()) sum += amount->GetAsCurrency().Val;
  return sum;
}

// Through the virtual accessor, as an application holding a TField* reads it.
std::int64_t DecimalCurrencySum(const BenchDatabase& d, unsigned int Precision) {
  TDecimalQuery q(nullptr);
  Open(q, d);
  TField* amount = q.FieldByName("AMOUNT");
  // The cast is unchecked and relies on TDecimalQuery creating a TDecimalField for this column.
  // The precision is set before the first read, so that every row is rounded alike, as in
  // RoundedSum.
  static_cast<TDecimalField*>(amount)->SetPrecision(Precision);
  std::int64_t sum = 0;
  for (; !q.GetEof(); q.Next()) sum += amount->GetAsCurrency().Val;
  return sum;
}

std::int64_t DecimalDecimalSum(const BenchDatabase& d, unsigned int Precision) {
  TDecimalQuery q(nullptr);
  Open(q, d);
  auto* amount = static_cast<TDecimalField*>(q.FieldByName("AMOUNT"));
  amount->SetPrecision(Precision);
  std::int64_t sum = 0;
  // Read through the TDecimalField pointer rather than a TField*. GetRaw counts ten-thousandths,
  // like Currency's Val, so both accessors are checked against the same expected sum.
  for (; !q.GetEof(); q.Next()) sum += amount->GetAsDecimal().GetRaw();
  return sum;
}

// The floor for a forward-only read: the raw loop taking the number SQLite stores (a REAL) as
// a double and scaling it to ten-thousandths, without the text the other raw loop asks for.
std::int64_t RawDoubleSum(const BenchDatabase& d) {
  sqlite3* db = nullptr;
  voskel::bench::Check(db,
                       sqlite3_open_v2(d.File.c_str(), &db, voskel::bench::kRawOpenFlags, nullptr));
  sqlite3_stmt* stmt = nullptr;
  voskel::bench::Check(db, sqlite3_prepare_v2(db, "SELECT AMOUNT FROM BENCH", -1, &stmt, nullptr));
  std::int64_t sum = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW)
    sum += std::llround(sqlite3_column_double(stmt, 0) * 1e4);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return sum;
}

void BM_RawSqlite(benchmark::State& state) {
  voskel::bench::RunSum(state, voskel::bench::RawSqliteSum);
}

void BM_RawSqliteDouble(benchmark::State& state) {
  voskel::bench::RunSum(state, RawDoubleSum);
}

void BM_TQueryBCDField(benchmark::State& state) {
  // PlainSum does not round, so it is checked by the fixture's RunSum and not by RunRounded.
  voskel::bench::RunSum(state, PlainSum);
}

void BM_TDecimalFieldAsCurrencyP2(benchmark::State& state) {
  RunRounded(state, 2, [](const BenchDatabase& d) { return DecimalCurrencySum(d, 2); });
}

void BM_TDecimalFieldAsCurrencyP4(benchmark::State& state) {
  // At precision 4 the expected sum is that of the stored digits, so set beside the P2 run this
  // one shows what rounding to cents costs.
  RunRounded(state, 4, [](const BenchDatabase& d) { return DecimalCurrencySum(d, 4); });
}

void BM_TDecimalFieldAsDecimalP2(benchmark::State& state) {
  RunRounded(state, 2, [](const BenchDatabase& d) { return DecimalDecimalSum(d, 2); });
}

// The accessor alone, on the current record of an open query: what the field adds per value.
template <class Q, class Read>
void RunAccessor(benchmark::State& state, unsigned int Precision, Read&& Value) {
  Q q(nullptr);
  // Opening stays outside the timed loop, and the loop never calls Next, so the same first record
  // is read in each iteration. The size is fixed here because the accessor benchmarks are
  // registered without an Arg, and state.range(0) would have nothing to return.
  Open(q, voskel::bench::Database(100000));
  TField* amount = q.FieldByName("AMOUNT");
  // With TQuery the field is a TBCDField, the cast gives null, and Precision is ignored; the 4
  // those benchmarks pass has no effect.
  if (auto* decimal = dynamic_cast<TDecimalField*>(amount)) decimal->SetPrecision(Precision);
  for (auto _ : state) benchmark::DoNotOptimize(Value(amount));
}

void BM_AccessorTBCDFieldAsCurrency(benchmark::State& state) {
  RunAccessor<TQuery>(state, 4, [](TField* f) { return f->GetAsCurrency().Val; });
}

void BM_AccessorTDecimalFieldAsCurrencyP2(benchmark::State& state) {
  RunAccessor<TDecimalQuery>(state, 2, [](TField* f) { return f->GetAsCurrency().Val; });
}

void BM_AccessorTDecimalFieldAsDecimalP2(benchmark::State& state) {
  RunAccessor<TDecimalQuery>(
      state, 2, [](TField* f) { return static_cast<TDecimalField*>(f)->GetAsDecimal().GetRaw(); });
}

void BM_AccessorTBCDFieldAsFloat(benchmark::State& state) {
  RunAccessor<TQuery>(state, 4, [](TField* f) { return f->GetAsFloat(); });
}

void BM_AccessorTDecimalFieldAsFloatP2(benchmark::State& state) {
  RunAccessor<TDecimalQuery>(state, 2, [](TField* f) { return f->GetAsFloat(); });
}

void BM_AccessorTBCDFieldAsString(benchmark::State& state) {
  RunAccessor<TQuery>(state, 4, [](TField* f) { return f->GetAsString(); });
}

void BM_AccessorTDecimalFieldAsStringP2(benchmark::State& state) {
  RunAccessor<TDecimalQuery>(state, 2, [](TField* f) { return f->GetAsString(); });
}

void BM_AccessorTBCDFieldDisplayText(benchmark::State& state) {
  RunAccessor<TQuery>(state, 4, [](TField* f) { return f->GetDisplayText(); });
}

void BM_AccessorTDecimalFieldDisplayTextP2(benchmark::State& state) {
  RunAccessor<TDecimalQuery>(state, 2, [](TField* f) { return f->GetDisplayText(); });
}

BENCHMARK(BM_AccessorTBCDFieldAsCurrency);
BENCHMARK(BM_AccessorTDecimalFieldAsCurrencyP2);
BENCHMARK(BM_AccessorTDecimalFieldAsDecimalP2);
BENCHMARK(BM_AccessorTBCDFieldAsFloat);
BENCHMARK(BM_AccessorTDecimalFieldAsFloatP2);
BENCHMARK(BM_AccessorTBCDFieldAsString);
BENCHMARK(BM_AccessorTDecimalFieldAsStringP2);
BENCHMARK(BM_AccessorTBCDFieldDisplayText);
BENCHMARK(BM_AccessorTDecimalFieldDisplayTextP2);

#define VOSKEL_READ_BENCH(name) \
  BENCHMARK(name)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
VOSKEL_READ_BENCH(BM_RawSqlite);
VOSKEL_READ_BENCH(BM_RawSqliteDouble);
VOSKEL_READ_BENCH(BM_TQueryBCDField);
VOSKEL_READ_BENCH(BM_TDecimalFieldAsCurrencyP2);
VOSKEL_READ_BENCH(BM_TDecimalFieldAsCurrencyP4);
VOSKEL_READ_BENCH(BM_TDecimalFieldAsDecimalP2);

}  // namespace

BENCHMARK_MAIN();
