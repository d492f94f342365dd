// Shared pieces of the database read benchmarks: a throw-away SQLite file with N rows of a
// DECIMAL(12,4) column (made once per size and process), the raw sqlite3 loop every dataset is
// compared with, and a counting allocator that reports the peak heap of a run (C++ allocations
// plus SQLite's own). Include this header in exactly one source file of a benchmark program: it
// replaces the global operator new and delete.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <stdexcept>
#include <string>

#include "support/TempDir.h"

namespace voskel::bench {

inline std::atomic<std::int64_t> gHeapNow{0};
inline std::atomic<std::int64_t> gHeapPeak{0};

inline void NoteAlloc(void* p) noexcept {
  const std::int64_t now = gHeapNow.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p))) +
                           static_cast<std::int64_t>(malloc_usable_size(p));
  std::int64_t peak = gHeapPeak.load();
  while (now > peak && !gHeapPeak.compare_exchange_weak(peak, now)) {
  }
}

// Peak heap while a run is measured: start it before the loop, read it after.
class PeakHeap {
 public:
  PeakHeap() : FBase(gHeapNow.load()) {
    gHeapPeak.store(FBase);
    sqlite3_memory_highwater(1);
  }
  // Bytes above the start: C++ heap peak plus SQLite's peak.
  double KiB() const {
    const double cpp = static_cast<double>(gHeapPeak.load() - FBase);
    const double lite = static_cast<double>(sqlite3_memory_highwater(0));
    return (cpp + lite) / 1024.0;
  }

 private:
  std::int64_t FBase;
};

// One database file per row count, with the sum of its amounts in ten-thousandths and the bytes
// its NOTE texts take in UTF-8 and in Windows-1251.
struct BenchDatabase {
  std::string File;
  std::int64_t Rows = 0;
  std::int64_t RawSum = 0;
  std::int64_t NoteUtf8Bytes = 0;
  std::int64_t NoteAnsiBytes = 0;
};

inline std::string TempRoot() {
  static const voskel::test::TempDir root("voskel-bench-");
  return root.Path().string();
}

inline void Check(sqlite3* db, int rc) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(sqlite3_errmsg(db));
}

// Amounts with four places up to 10^8, written as decimal text (SQLite keeps them as REAL), and
// a ledger's descriptions beside them: every other one Russian, the rest ASCII.
inline const BenchDatabase& Database(std::int64_t rows) {
  static std::map<std::int64_t, BenchDatabase> made;
  auto found = made.find(rows);
  if (found != made.end()) return found->second;
  BenchDatabase d;
  d.File = TempRoot() + "/bench-" + std::to_string(rows) + ".db";
  d.Rows = rows;
  sqlite3* db = nullptr;
  Check(db, sqlite3_open(d.File.c_str(), &db));
  Check(db, sqlite3_exec(db,
                         "PRAGMA journal_mode=WAL; CREATE TABLE BENCH (ID INTEGER PRIMARY KEY, "
                         "AMOUNT DECIMAL(12,4), NOTE VARCHAR(80)); BEGIN",
                         nullptr, nullptr, nullptr));
  sqlite3_stmt* ins = nullptr;
  Check(db, sqlite3_prepare_v2(db, "INSERT INTO BENCH (AMOUNT, NOTE) VALUES (?1, ?2)", -1, &ins,
                               nullptr));
  // "Оплата по счёту №" ... " от ООО «Ромашка»": 34 characters, one byte each in Windows-1251,
  // 63 bytes in UTF-8.
  const std::string russianHead =
      "\xd0\x9e\xd0\xbf\xd0\xbb\xd0\xb0\xd1\x82\xd0\xb0 \xd0\xbf\xd0\xbe "
      "\xd1\x81\xd1\x87\xd1\x91\xd1\x82\xd1\x83 \xe2\x84\x96";
  const std::string russianTail =
      " \xd0\xbe\xd1\x82 \xd0\x9e\xd0\x9e\xd0\x9e \xc2\xab\xd0\xa0\xd0\xbe\xd0\xbc\xd0\xb0"
      "\xd1\x88\xd0\xba\xd0\xb0\xc2\xbb";
  const std::int64_t russianAnsi = 34;
  std::mt19937_64 rng(12);
  std::uniform_int_distribution<std::int64_t> amount(-1000000000000, 1000000000000);
  char text[32];
  for (std::int64_t i = 0; i < rows; ++i) {
    const std::int64_t raw = amount(rng);
    const std::uint64_t mag = raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : raw;
    const int n = std::snprintf(text, sizeof text, "%s%llu.%04llu", raw < 0 ? "-" : "",
                                static_cast<unsigned long long>(mag / 10000),
                                static_cast<unsigned long long>(mag % 10000));
    d.RawSum += raw;
    const std::string number = std::to_string(i);
    const std::string note =
        i % 2 ? russianHead + number + russianTail : "Invoice " + number + " paid by bank transfer";
    d.NoteUtf8Bytes += static_cast<std::int64_t>(note.size());
    d.NoteAnsiBytes += i % 2 ? russianAnsi + static_cast<std::int64_t>(number.size())
                             : static_cast<std::int64_t>(note.size());
    sqlite3_bind_text(ins, 1, text, n, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 2, note.data(), static_cast<int>(note.size()), SQLITE_TRANSIENT);
    Check(db, sqlite3_step(ins));
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  Check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
  sqlite3_close(db);
  return made.emplace(rows, d).first->second;
}

// Exact decimal text to ten-thousandths: the conversion a hand-written loop would do. Texts with
// more than four places or an exponent are not produced by the data above.
inline bool ParseRaw(const char* p, std::int64_t& out) {
  bool negative = *p == '-';
  if (negative || *p == '+') ++p;
  std::int64_t v = 0;
  int places = -1;
  for (; *p; ++p) {
    if (*p == '.' && places < 0) {
      places = 0;
    } else if (*p >= '0' && *p <= '9') {
      if (places >= 4) return false;
      v = v * 10 + (*p - '0');
      if (places >= 0) ++places;
    } else {
      return false;
    }
  }
  for (int i = places < 0 ? 0 : places; i < 4; ++i) v *= 10;
  out = negative ? -v : v;
  return true;
}

// The raw loops open the file as the engine does: without SQLite's serialized-mode mutex, which
// would cost them a lock and unlock around every call the engine makes without one.
constexpr int kRawOpenFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;

// The peer: sqlite3 stepping over the same column and converting the same text.
inline std::int64_t RawSqliteSum(const BenchDatabase& d) {
  sqlite3* db = nullptr;
  Check(db, sqlite3_open_v2(d.File.c_str(), &db, kRawOpenFlags, nullptr));
  sqlite3_stmt* stmt = nullptr;
  Check(db, sqlite3_prepare_v2(db, "SELECT AMOUNT FROM BENCH", -1, &stmt, nullptr));
  std::int64_t sum = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::int64_t raw = 0;
    if (!ParseRaw(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), raw))
      throw std::runtime_error("unexpected text");
    sum += raw;
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return sum;
}

// Runs Sum over the size's database as a benchmark, checks its result and reports rows per
// second and the peak heap of the run.
template <class F>
void RunSum(::benchmark::State& state, F&& Sum) {
  const BenchDatabase& d = Database(state.range(0));
  double peak = 0;
  for (auto _ : state) {
    PeakHeap heap;
    const std::int64_t sum = Sum(d);
    peak = std::max(peak, heap.KiB());
    if (sum != d.RawSum) {
      state.SkipWithError("wrong sum");
      break;
    }
    ::benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * d.Rows);
  state.counters["peak_KiB"] = peak;
}

}  // namespace voskel::bench

// Not inlined, so the compiler does not take the replaced pair for a mismatched one.
__attribute__((noinline)) void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  voskel::bench::NoteAlloc(p);
  return p;
}
__attribute__((noinline)) void operator delete(void* p) noexcept {
  if (!p) return;
  voskel::bench::gHeapNow.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
  std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}
