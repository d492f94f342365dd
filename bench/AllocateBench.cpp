// Allocate beside the naive loop that multiplies each weight into the amount and rounds to cents:
// the naive parts need not add up to the amount, so the difference is the price of being exact.
// Split beside its closed form written out, which is the least its result can cost.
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

void BM_Split(benchmark::State& State) {
  const Inputs& In = Data(3);
  const auto Parts = static_cast<unsigned int>(State.range(0));
  for (auto _ : State) {
    for (const Decimal& Amount : In.Amounts) {
      std::vector<Decimal> Shares = Split(Amount, Parts);
      benchmark::DoNotOptimize(Shares.data());
    }
  }
  Report(State);
}

// Split's result in closed form, the anchor: on |S| in steps, q = |S| / n and r = |S| mod n, the
// first r parts q + 1 steps and the rest q, each with S's sign, in a vector allocated once.
void BM_SplitClosedForm(benchmark::State& State) {
  const Inputs& In = Data(3);
  const auto Parts = static_cast<std::uint64_t>(State.range(0));
  for (auto _ : State) {
    for (const Decimal& Amount : In.Amounts) {
      const std::int64_t Steps = Amount.GetRaw() / 100;  // precision 2
      const std::uint64_t Units =
          Steps < 0 ? 0 - static_cast<std::uint64_t>(Steps) : static_cast<std::uint64_t>(Steps);
      const std::int64_t Sign = Steps < 0 ? -1 : 1;
      const std::uint64_t Q = Units / Parts, R = Units % Parts;
      const Decimal Larger = Decimal::FromSteps(Sign * static_cast<std::int64_t>(Q + 1), 2);
      const Decimal Smaller = Decimal::FromSteps(Sign * static_cast<std::int64_t>(Q), 2);
      std::vector<Decimal> Shares;
      Shares.reserve(Parts);
      for (std::uint64_t I = 0; I < Parts; ++I) Shares.push_back(I < R ? Larger : Smaller);
      benchmark::DoNotOptimize(Shares.data());
    }
  }
  Report(State);
}

}  // namespace

BENCHMARK(BM_Allocate)->Name("allocate")->Arg(3)->Arg(100);
BENCHMARK(BM_Naive)->Name("naive")->Arg(3)->Arg(100);
BENCHMARK(BM_Split)->Name("split")->Arg(3)->Arg(100);
BENCHMARK(BM_SplitClosedForm)->Name("split_closed_form")->Arg(3)->Arg(100);

BENCHMARK_MAIN();
