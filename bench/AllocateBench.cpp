// Allocate beside the naive loop that multiplies each weight into the amount and rounds to cents:
// the naive parts need not add up to the amount, so the difference is the price of being exact.
// Amounts at precision 2 and weights are random and prepared before timing; every iteration
// allocates a batch of Batch amounts and reports ns per call in the ns/op counter.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "voskel/Allocate.h"

namespace {

constexpr int Batch = 256;

struct Inputs {
  std::vector<Decimal> Amounts;
  std::vector<std::int64_t> Weights;
  int Total = 0;

  explicit Inputs(std::size_t Count) {
    std::mt19937_64 Rng(42);
    for (int I = 0; I < Batch; ++I)
      Amounts.emplace_back(static_cast<std::int64_t>(Rng() % 200000000) * 100 - 10000000000, 2u);
    for (std::size_t I = 0; I < Count; ++I) {
      Weights.push_back(1 + static_cast<std::int64_t>(Rng() % 1000));
      Total += static_cast<int>(Weights.back());
    }
  }
};

const Inputs& Data(std::size_t Count) {
  static const Inputs Three(3), Hundred(100);
  return Count == 3 ? Three : Hundred;
}

void Report(benchmark::State& State) {
  State.counters["ns/op"] = benchmark::Counter(
      Batch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Allocate(benchmark::State& State) {
  const Inputs& In = Data(static_cast<std::size_t>(State.range(0)));
  for (auto _ : State) {
    for (const Decimal& Amount : In.Amounts) {
      std::vector<Decimal> Parts = Allocate(Amount, In.Weights);
      benchmark::DoNotOptimize(Parts.data());
    }
  }
  Report(State);
}

// Amount * w / W with Decimal's own operators, each rounding to cents, into a vector like
// Allocate's result.
void BM_Naive(benchmark::State& State) {
  const Inputs& In = Data(static_cast<std::size_t>(State.range(0)));
  for (auto _ : State) {
    for (const Decimal& Amount : In.Amounts) {
      std::vector<Decimal> Parts;
      Parts.reserve(In.Weights.size());
      for (const std::int64_t W : In.Weights)
        Parts.push_back(Amount * static_cast<int>(W) / In.Total);
      benchmark::DoNotOptimize(Parts.data());
    }
  }
  Report(State);
}

}  // namespace

BENCHMARK(BM_Allocate)->Name("allocate")->Arg(3)->Arg(100);
BENCHMARK(BM_Naive)->Name("naive")->Arg(3)->Arg(100);

BENCHMARK_MAIN();
