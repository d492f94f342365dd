// Exact sum(), total() and avg(). Integers are added in one 128-bit sum, other numbers in
// another at the most places any of them has (at most 18), raised when a value with more comes;
// a window's inverse step takes a value out again exactly. A REAL is taken by its 15-digit text,
// read from its bits without the text where that is certain (SqliteRealDigits).
#include "SqliteAggregates.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "SqliteExact.h"
#include "SqliteReal.h"

namespace Db::Engine {

using System::Int128;

namespace {

enum class TKind { Sum, Total, Avg };

constexpr const char* Name(TKind Kind) noexcept {
  return Kind == TKind::Sum ? "sum" : Kind == TKind::Total ? "total" : "avg";
}

// Divisibility by 5^k, k 0 to 18, by multiplication: a multiple of 5^k times the inverse of 5^k
// modulo 2^64 is its quotient, which is at most (2^64 - 1) / 5^k; no other number's product is.
struct TFivePowers {
  std::uint64_t Inverse[19] = {};
  std::uint64_t Limit[19] = {};
  std::uint64_t Ten[19] = {};
  constexpr TFivePowers() {
    std::uint64_t five = 1, ten = 1;
    for (int k = 0; k <= 18; ++k, five *= 5, ten *= 10) {
      std::uint64_t y = five;  // Newton's iteration doubles the correct low bits each time
      for (int i = 0; i < 6; ++i) y *= 2 - five * y;
      Inverse[k] = y;
      Limit[k] = ~std::uint64_t{0} / five;
      Ten[k] = ten;
    }
  }
};
constexpr TFivePowers kFive;

struct TSumState {
  bool Started;
  int Places;                                  // of Scaled; never lowered
  std::int64_t Count;                          // values in the sum
  std::int64_t NotWhole;                       // of them, values that are no integers
  Int128 Whole;                                // the integers
  Int128 Scaled;                               // the others, times 10^Places
  std::int64_t AtPlaces[kMaxExactPlaces + 1];  // avg(): values by their places
};

// SQLite aligns the memory to 8 bytes, a 128-bit integer wants 16: the state starts at the
// first boundary of its alignment inside it.
TSumState* State(sqlite3_context* Context, bool Create) {
  void* memory =
      sqlite3_aggregate_context(Context, Create ? sizeof(TSumState) + alignof(TSumState) : 0);
  if (!memory) return nullptr;
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t mask = alignof(TSumState) - 1;
  memory = reinterpret_cast<void*>((at + mask) & ~mask);
  bool started;
  std::memcpy(&started, memory, sizeof started);  // SQLite hands new memory zeroed
  return started ? static_cast<TSumState*>(memory)
                 : new (memory) TSumState{true, 0, 0, 0, 0, 0, {}};
}

bool RangeError(sqlite3_context* Context, TKind Kind) {
  ExactError(Context, Name(Kind), "the exact sum is beyond 38 digits");
  return false;
}

// Adds Value (Sign 1) or takes it out (Sign -1).
bool Add(sqlite3_context* Context, TKind Kind, TSumState& S, const TExactNumber& Value, int Sign) {
  const Int128 c = Sign < 0 ? -Value.Coefficient : Value.Coefficient;
  if (Value.Integer) {
    if (!AddWide(S.Whole, c)) return RangeError(Context, Kind);
  } else {
    if (Value.Places > S.Places) {
      if (!ScaleWide(S.Scaled, Value.Places - S.Places)) return RangeError(Context, Kind);
      S.Places = Value.Places;
    }
    Int128 scaled = c;
    if (!ScaleWide(scaled, S.Places - Value.Places) || !AddWide(S.Scaled, scaled))
      return RangeError(Context, Kind);
    S.NotWhole += Sign;
  }
  S.Count += Sign;
  if (Kind == TKind::Avg) S.AtPlaces[Value.Places] += Sign;
  return true;
}

// A REAL whose digits need no more places than the sum has, added without the general reading;
// false for any other value, which the general reading then takes.
bool AddRealInPlace(sqlite3_value* Value, TSumState& S, int Sign) noexcept {
  const double x = sqlite3_value_double(Value);
  std::uint64_t digits;
  int exponent;
  if (!SqliteRealDigits(std::fabs(x), digits, exponent)) return false;
  const int k = 14 - exponent - S.Places;  // the value is digits / 10^k at the sum's places
  Int128 v;
  if (k <= 0) {
    v = Int128(static_cast<std::int64_t>(digits)) * static_cast<std::int64_t>(kFive.Ten[-k]);
  } else {
    if (digits & ((std::uint64_t{1} << k) - 1)) return false;
    const std::uint64_t q = (digits >> k) * kFive.Inverse[k];
    if (q > kFive.Limit[k]) return false;
    v = static_cast<std::int64_t>(q);
  }
  if ((x < 0) != (Sign < 0)) v = -v;
  if (!AddWide(S.Scaled, v)) return false;
  S.NotWhole += Sign;
  S.Count += Sign;
  return true;
}

template <TKind Kind>
void Accumulate(sqlite3_context* Context, sqlite3_value* Value, int Sign) {
  const int type = sqlite3_value_type(Value);
  if (type == SQLITE_NULL) return;
  TSumState* s = State(Context, true);
  if (!s) return sqlite3_result_error_nomem(Context);
  if (type == SQLITE_INTEGER) {
    if (AddWide(s->Whole, Int128(sqlite3_value_int64(Value)) * Sign)) {
      s->Count += Sign;
      if (Kind == TKind::Avg) s->AtPlaces[0] += Sign;
    } else {
      RangeError(Context, Kind);
    }
    return;
  }
  // avg() counts each value's places, which this path does not learn.
  if (Kind != TKind::Avg && type == SQLITE_FLOAT && AddRealInPlace(Value, *s, Sign)) return;
  TExactNumber n;
  if (ReadExact(Context, Value, Name(Kind), n) == TExactRead::Number)
    Add(Context, Kind, *s, n, Sign);
}

// The exact sum, false (an error set) beyond 38 digits.
bool ExactSum(sqlite3_context* Context, TKind Kind, const TSumState& S, TExactNumber& Sum) {
  Sum.Coefficient = S.Whole;
  Sum.Places = S.Places;
  Sum.Integer = false;
  if (!ScaleWide(Sum.Coefficient, S.Places) || !AddWide(Sum.Coefficient, S.Scaled))
    return RangeError(Context, Kind);
  return true;
}

// Sum / Count rounded half away from zero at Places places, from the exact quotient.
bool Quotient(const TExactNumber& Sum, std::int64_t Count, int Places, Int128& Result) {
  Int128 n = Sum.Coefficient, d = Count;
  if (Places >= Sum.Places) {
    if (!ScaleWide(n, Places - Sum.Places)) return false;
  } else {
    d = d * Pow10Wide(Sum.Places - Places);  // below 2^63 * 10^18
  }
  Result = DivideRounded(n, d);
  return true;
}

void Average(sqlite3_context* Context, const TSumState& S) {
  TExactNumber sum;
  if (!ExactSum(Context, TKind::Avg, S, sum)) return;
  int most = 0;
  for (int p = kMaxExactPlaces; p > 0 && most == 0; --p)
    if (S.AtPlaces[p] > 0) most = p;
  // Four places more than the values have, fewer where the quotient would need more than 15
  // significant digits: each try rounds from the exact quotient, so it is rounded once.
  TExactNumber avg;
  avg.Places = most + 4 < kMaxExactPlaces ? most + 4 : kMaxExactPlaces;
  for (;;) {
    if (!Quotient(sum, S.Count, avg.Places, avg.Coefficient)) {
      RangeError(Context, TKind::Avg);
      return;
    }
    const int excess = SignificantDigits(avg) - kRealDigits;
    if (excess <= 0 || avg.Places == 0) break;
    avg.Places = excess < avg.Places ? avg.Places - excess : 0;
  }
  ResultExact(Context, Name(TKind::Avg), avg);
}

template <TKind Kind>
void Result(sqlite3_context* Context) {
  const TSumState* s = State(Context, false);
  if (!s || s->Count == 0) {
    if (Kind == TKind::Total)
      sqlite3_result_double(Context, 0.0);
    else
      sqlite3_result_null(Context);
    return;
  }
  if (Kind == TKind::Avg) return Average(Context, *s);
  TExactNumber sum;
  if (s->NotWhole == 0) {
    sum.Coefficient = s->Whole;
    // total() never overflows: beyond 64 bits it is the REAL of the sum, where one holds it.
    sum.Integer = Kind == TKind::Sum || (s->Whole >= INT64_MIN && s->Whole <= INT64_MAX);
  } else if (!ExactSum(Context, Kind, *s, sum)) {
    return;
  }
  ResultExact(Context, Name(Kind), sum);
}

template <TKind Kind>
void Step(sqlite3_context* Context, int, sqlite3_value** Arguments) {
  Accumulate<Kind>(Context, Arguments[0], 1);
}

template <TKind Kind>
void Inverse(sqlite3_context* Context, int, sqlite3_value** Arguments) {
  Accumulate<Kind>(Context, Arguments[0], -1);
}

template <TKind Kind>
int Register(sqlite3* Db) noexcept {
  return sqlite3_create_window_function(
      Db, Name(Kind), 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
      &Step<Kind>, &Result<Kind>, &Result<Kind>, &Inverse<Kind>, nullptr);
}

}  // namespace

int RegisterSqliteAggregates(sqlite3* Db) noexcept {
  int rc = Register<TKind::Sum>(Db);
  if (rc == SQLITE_OK) rc = Register<TKind::Total>(Db);
  if (rc == SQLITE_OK) rc = Register<TKind::Avg>(Db);
  return rc;
}

}  // namespace Db::Engine
