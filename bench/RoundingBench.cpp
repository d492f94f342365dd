// Round in each mode and RoundToIncrement beside Decimal's own rounding (SetPrecision), on a pool
// of 65,536 values made before timing, too many for the branch predictor to learn: amounts up to
// 10^7 at a random precision with mixed signs, a third of them ties at two places. Each row
// rounds the whole pool, to two places (`places2`) or to a random number of places per value
// (`places_random`); `mode_random` draws the mode per value as well.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "voskel/Decimal.h"
#include "voskel/Rounding.h"

namespace {

constexpr int Pool = 65536;
// Raw ten-thousandths in one step at each precision from 0 to 4, so the index must stay below 5:
// Steps[2] is 100, which is 0.01.
constexpr std::int64_t Steps[5] = {10000, 1000, 100, 10, 1};

struct Inputs {
  std::vector<Decimal> Values;
  std::vector<unsigned int> Places;
  std::vector<Voskel::RoundingMode> Modes;
  std::vector<Decimal> Increments;
};

// Builds the pool on the first call and returns that same one afterwards. Each benchmark calls
// this before its timing loop, so the building is not measured. The seed is fixed and the draws
// come in a set order, so every row and every run rounds the same values; adding or moving a draw
// changes the values after it.
const Inputs& Data() {
  static const Inputs In = [] {
    std::mt19937_64 Rng(26);
    Inputs I;
    const Decimal Increments[] = {Decimal::FromSteps(5, 2),  Decimal::FromSteps(1, 1),
                                  Decimal::FromSteps(25, 2), Decimal::FromUnits(5, 0),
                                  Decimal::FromSteps(5, 4),  Decimal::FromUnits(1, 0)};
    for (int K = 0; K < Pool; ++K) {
      const unsigned int Precision = static_cast<unsigned int>(Rng() % 5);
      // The remainder runs from 0 to 10^11 inclusive, and 10^11 ten-thousandths is
      // 10,000,000.0000.
      std::int64_t Raw = static_cast<std::int64_t>(Rng() % 100000000001);
      // For example 123456 becomes 123450, which is 12.3450, halfway between 12.34 and 12.35.
      if (K % 3 == 0) Raw = Raw / 100 * 100 + 50;  // a tie at two places
      // Leaves no digits beyond the precision: at precision 1, 123456 becomes 123000, or 12.3.
      Raw = Raw / Steps[Precision] * Steps[Precision];
      if (Rng() % 2) Raw = -Raw;
      I.Values.emplace_back(Raw, Precision);
      I.Places.push_back(static_cast<unsigned int>(Rng() % 5));
      // The cast relies on the seven modes being numbered 0 to 6.
      I.Modes.push_back(static_cast<Voskel::RoundingMode>(Rng() % 7));
      // The divisor must match the number of entries in the local array of increments.
      I.Increments.push_back(Increments[Rng() % 6]);
    }
    return I;
  }();
  return In;
}

// Times Op over all pool indexes. The results go to a buffer allocated before the loop, and the
// two calls after each pass make the compiler treat that buffer as read, so the rounding cannot be
// dropped as unused.
template <typename F>
void Stream(benchmark::State& State, F Op) {
  std::vector<std::int64_t> Out(Pool);
  for (auto _ : State) {
    for (int K = 0; K < Pool; ++K) Out[K] = Op(K);
    benchmark::DoNotOptimize(Out.data());
    benchmark::ClobberMemory();
  }
  // Pool times the iterations over the elapsed time is a rate, and inverting it gives seconds per
  // value: a pass of 131.072 microseconds shows as 2n.
  State.counters["ns/op"] = benchmark::Counter(
      Pool, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The choice is a compile-time constant, so the fixed rows pass a plain 2 and do not read Places.
template <bool RandomPlaces>
unsigned int PlacesOf(const Inputs& In, int K) {
  return RandomPlaces ? In.Places[K] : 2;
}

template <bool RandomPlaces>
void BM_SetPrecision(benchmark::State& State) {
  const Inputs& In = Data();
  Stream(State, [&](int K) {
    // SetPrecision changes its object, so it works on a copy; otherwise later passes would round
    // values already rounded.
    Decimal V = In.Values[K];
    V.SetPrecision(PlacesOf<RandomPlaces>(In, K));
    return V.GetRaw();
  });
}

// M is a template argument, so the call sees a constant mode, unlike the row that reads Modes for
// each value.
template <bool RandomPlaces, Voskel::RoundingMode M>
void BM_Round(benchmark::State& State) {
  const Inputs& In = Data();
  Stream(State, [&](int K) {
    return Voskel::Round(In.Values[K], PlacesOf<RandomPlaces>(In, K), M).GetRaw();
  });
}

template <bool RandomPlaces>
void BM_RoundRandomMode(benchmark::State& State) {
  const Inputs& In = Data();
  Stream(State, [&](int K) {
    return Voskel::Round(In.Values[K], PlacesOf<RandomPlaces>(In, K), In.Modes[K]).GetRaw();
  });
}

template <Voskel::RoundingMode M>
void BM_RoundToIncrement(benchmark::State& State) {
  const Inputs& In = Data();
  const Decimal Cash = Decimal::FromSteps(5, 2);
  Stream(State, [&](int K) { return Voskel::RoundToIncrement(In.Values[K], Cash, M).GetRaw(); });
}
void BM_RoundToIncrementRandom(benchmark::State& State) {
  const Inputs& In = Data();
  Stream(State, [&](int K) {
    return Voskel::RoundToIncrement(In.Values[K], In.Increments[K], In.Modes[K]).GetRaw();
  });
}

// One call takes the whole pool, so the time includes creating the returned vector; the counter
// still spreads it over the single values.
void BM_RoundToTotal(benchmark::State& State) {
  const Inputs& In = Data();
  for (auto _ : State) benchmark::DoNotOptimize(Voskel::RoundToTotal(In.Values, 2).data());
  State.counters["ns/op"] = benchmark::Counter(
      Pool, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

using Voskel::RoundingMode;
// Prefix must be a string literal, since it is joined to the row name by literal concatenation. A
// further mode needs its own row here.
#define VOSKEL_ROUND_ROWS(Random, Prefix)                                                       \
  BENCHMARK_TEMPLATE(BM_SetPrecision, Random)->Name(Prefix "/SetPrecision");                    \
  BENCHMARK_TEMPLATE(BM_Round, Random, RoundingMode::HalfAwayFromZero)                          \
      ->Name(Prefix "/Round/HalfAwayFromZero");                                                 \
  BENCHMARK_TEMPLATE(BM_Round, Random, RoundingMode::HalfEven)->Name(Prefix "/Round/HalfEven"); \
  BENCHMARK_TEMPLATE(BM_Round, Random, RoundingMode::HalfTowardZero)                            \
      ->Name(Prefix "/Round/HalfTowardZero");                                                   \
  BENCHMARK_TEMPLATE(BM_Round, Random, RoundingMode::AwayFromZero)                              \
      ->Name(Prefix "/Round/AwayFromZero");                                                     \
  BENCHMARK_TEMPLATE(BM_Round, Random, RoundingMode::TowardZero)                                \
      ->Name(Prefix "/Round/TowardZero");                                                       \
  BENCHMARK_TEMPLATE(BM_Round, Random, RoundingMode::Ceiling)->Name(Prefix "/Round/Ceiling");   \
  BENCHMARK_TEMPLATE(BM_Round, Random, RoundingMode::Floor)->Name(Prefix "/Round/Floor");       \
  BENCHMARK_TEMPLATE(BM_RoundRandomMode, Random)->Name(Prefix "/Round/mode_random");
VOSKEL_ROUND_ROWS(false, "places2")
VOSKEL_ROUND_ROWS(true, "places_random")
BENCHMARK_TEMPLATE(BM_RoundToIncrement, RoundingMode::HalfAwayFromZero)
    ->Name("increment_0.05/RoundToIncrement/HalfAwayFromZero");
BENCHMARK_TEMPLATE(BM_RoundToIncrement, RoundingMode::HalfEven)
    ->Name("increment_0.05/RoundToIncrement/HalfEven");
BENCHMARK(BM_RoundToIncrementRandom)->Name("increment_random/RoundToIncrement/mode_random");
BENCHMARK(BM_RoundToTotal)->Name("lines/RoundToTotal/places2");

}  // namespace

BENCHMARK_MAIN();
