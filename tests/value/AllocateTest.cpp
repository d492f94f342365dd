// Allocate and Split: the worked examples, the refusals, and random cases checked against an
// exact model of the largest-remainder rule built here from 128-bit fractions.
#include "vcl/Int128.h"
#include "voskel/Allocate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "DecimalTesting.h"

namespace {

using voskel_test::Raw;
using Wide = System::Int128;
using UWide = System::UInt128;

constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t StepOf[5] = {10000, 1000, 100, 10, 1};

Decimal D(const char* Text, unsigned int Precision) {
  return Decimal(AnsiString(Text), Precision);
}

std::vector<std::string> Texts(const std::vector<Decimal>& Parts) {
  std::vector<std::string> Out;
  for (const Decimal& P : Parts)
    Out.push_back(AnsiString(P).str() + "/" + std::to_string(P.GetPrecision()));
  return Out;
}

struct Example {
  const char* Amount;
  unsigned int Precision;
  std::vector<std::int64_t> Weights;
  std::vector<std::string> Parts;  // text and precision of each part
};

TEST(Allocate, Examples) {
  const Example Cases[] = {
      {"100.00", 2, {1, 1, 1}, {"33.34/2", "33.33/2", "33.33/2"}},
      {"987.65", 2, {48, 41, 11}, {"474.07/2", "404.94/2", "108.64/2"}},
      {"0.03", 2, {75, 25}, {"0.02/2", "0.01/2"}},
      {"99.99", 2, {75, 25}, {"74.99/2", "25/2"}},
      {"-100.00", 2, {1, 1, 1}, {"-33.34/2", "-33.33/2", "-33.33/2"}},
      {"-0.03", 2, {75, 25}, {"-0.02/2", "-0.01/2"}},
      {"5", 0, {1, 0, 1}, {"3/0", "0/0", "2/0"}},
      {"0.0001", 4, {1, 1, 1}, {"0.0001/4", "0/4", "0/4"}},
      {"0.1", 1, {0, 1, 1}, {"0/1", "0.1/1", "0/1"}},  // a tie goes to the earlier part
      {"0", 2, {3, 4}, {"0/2", "0/2"}},
      {"12.5",
       1,
       {7},
       {
           "12.5/1",
       }},
      {"1.00", 2, {1, 2}, {"0.33/2", "0.67/2"}},
      {"10.00", 2, {Max, Max, 2}, {"5/2", "5/2", "0/2"}},  // the weight sum needs 65 bits
      {"922337203685477.5807", 4, {1, 1}, {"461168601842738.7904/4", "461168601842738.7903/4"}},
      {"-922337203685477.5808", 4, {1}, {"-922337203685477.5808/4"}},
      {"-922337203685477.5808", 4, {1, 1}, {"-461168601842738.7904/4", "-461168601842738.7904/4"}},
  };
  for (const Example& C : Cases) {
    EXPECT_EQ(Texts(Allocate(D(C.Amount, C.Precision), C.Weights)), C.Parts) << C.Amount;
  }
  // Decimal weights count by their values: 0.75/0.25 is 3/1, whatever the precisions.
  EXPECT_EQ(Texts(Allocate(D("99.99", 2), {D("0.75", 2), D("0.2500", 4)})),
            (std::vector<std::string>{"74.99/2", "25/2"}));
  EXPECT_EQ(Texts(Allocate(D("10.00", 2), {D("0.3333", 4), D("0.6667", 4)})),
            (std::vector<std::string>{"3.33/2", "6.67/2"}));
  EXPECT_EQ(Texts(Split(D("100.00", 2), 3)),
            (std::vector<std::string>{"33.34/2", "33.33/2", "33.33/2"}));
  EXPECT_EQ(Texts(Split(D("-0.05", 2), 3)),
            (std::vector<std::string>{"-0.02/2", "-0.02/2", "-0.01/2"}));
}

// "Распределение невозможно: ..." in Windows-1251.
const std::string Prefix =
    "\xd0\xe0\xf1\xef\xf0\xe5\xe4\xe5\xeb\xe5\xed\xe8\xe5 "
    "\xed\xe5\xe2\xee\xe7\xec\xee\xe6\xed\xee: ";

std::string Refusal(const std::function<void()>& Call) {
  try {
    Call();
  } catch (const Exception& E) {
    return E.Message.str();
  }
  return "(no exception)";
}

TEST(Allocate, BadInputIsRefused) {
  const Decimal Amount = D("10.00", 2);
  const std::string NoWeights =  // не задано ни одного веса.
      Prefix +
      "\xed\xe5 \xe7\xe0\xe4\xe0\xed\xee \xed\xe8 \xee\xe4\xed\xee\xe3\xee \xe2\xe5\xf1\xe0.";
  const std::string Negative =  // отрицательный вес у части
      Prefix +
      "\xee\xf2\xf0\xe8\xf6\xe0\xf2\xe5\xeb\xfc\xed\xfb\xe9 \xe2\xe5\xf1 \xf3 "
      "\xf7\xe0\xf1\xf2\xe8 ";
  const std::string AllZero =  // все веса равны нулю.
      Prefix + "\xe2\xf1\xe5 \xe2\xe5\xf1\xe0 \xf0\xe0\xe2\xed\xfb \xed\xf3\xeb\xfe.";
  const std::string NoParts =  // число частей должно быть не меньше одной.
      Prefix +
      "\xf7\xe8\xf1\xeb\xee \xf7\xe0\xf1\xf2\xe5\xe9 \xe4\xee\xeb\xe6\xed\xee \xe1\xfb\xf2\xfc "
      "\xed\xe5 \xec\xe5\xed\xfc\xf8\xe5 \xee\xe4\xed\xee\xe9.";
  const struct {
    std::function<void()> Call;
    std::string Message;
  } Cases[] = {
      {[&] { Allocate(Amount, std::vector<std::int64_t>{}); }, NoWeights},
      {[&] { Allocate(Amount, std::vector<Decimal>{}); }, NoWeights},
      {[&] {
         Allocate(Amount, {1, -1, 2});
       },
       Negative + "2."},
      {[&] { Allocate(Amount, {Min}); }, Negative + "1."},
      {[&] {
         Allocate(Amount, {D("0.5", 1), D("-0.0001", 4)});
       },
       Negative + "2."},
      {[&] {
         Allocate(Amount, {0, 0, 0});
       },
       AllZero},
      {[&] { Allocate(Amount, {D("0", 2)}); }, AllZero},
      {[&] { Split(Amount, 0); }, NoParts},
  };
  for (const auto& C : Cases) EXPECT_EQ(Refusal(C.Call), C.Message);
}

// A million parts: the leftover steps go to the first parts in one linear pass.
TEST(Allocate, ManyParts) {
  const unsigned int Count = 1000000;
  const std::vector<Decimal> Parts = Split(Raw(1999999, 4), Count);
  ASSERT_EQ(Parts.size(), Count);
  EXPECT_EQ(Parts.front(), Raw(2, 4));
  EXPECT_EQ(Parts[Count - 2], Raw(2, 4));
  EXPECT_EQ(Parts.back(), Raw(1, 4));
}

// The model: exact shares Units * w / W as a whole part and a remainder, and the leftover steps
// to the largest remainders, ties to the earlier part, by sorting. Its buffers are kept from one
// case to the next.
class Model {
 public:
  const std::vector<std::int64_t>& Parts(std::int64_t Amount, unsigned int Precision,
                                         const std::vector<std::int64_t>& Weights) {
    const std::int64_t Step = StepOf[Precision];
    const bool Negative = Amount < 0;
    const UWide Units = static_cast<UWide>(Negative ? -static_cast<Wide>(Amount) : Amount) / Step;
    UWide Total = 0;
    for (const std::int64_t W : Weights) Total += static_cast<UWide>(W);
    const std::size_t N = Weights.size();
    FWhole.resize(N);
    FRest.resize(N);
    FOrder.resize(N);
    UWide Given = 0;
    for (std::size_t I = 0; I < N; ++I) {
      FWhole[I] = Units * static_cast<UWide>(Weights[I]) / Total;
      FRest[I] = Units * static_cast<UWide>(Weights[I]) % Total;
      Given += FWhole[I];
    }
    std::iota(FOrder.begin(), FOrder.end(), std::size_t{0});
    std::sort(FOrder.begin(), FOrder.end(), [&](std::size_t A, std::size_t B) {
      return FRest[A] != FRest[B] ? FRest[A] > FRest[B] : A < B;
    });
    for (UWide K = 0; K < Units - Given; ++K) ++FWhole[FOrder[static_cast<std::size_t>(K)]];
    FParts.clear();
    for (const UWide Q : FWhole) {
      const Wide R = static_cast<Wide>(Q) * Step;
      FParts.push_back(static_cast<std::int64_t>(Negative ? -R : R));
    }
    return FParts;
  }

 private:
  std::vector<UWide> FWhole, FRest;
  std::vector<std::size_t> FOrder;
  std::vector<std::int64_t> FParts;
};

// A random value of a random bit length up to Bits, so that small and huge values both come up.
std::int64_t Spread(std::mt19937_64& Rng, unsigned int Bits) {
  const unsigned int Length = static_cast<unsigned int>(Rng() % (Bits + 1));
  return Length == 0 ? 0 : static_cast<std::int64_t>(Rng() >> (64 - Length));
}

class AllocateRandom : public ::testing::TestWithParam<unsigned int> {};

// Each seed checks 125000 cases, so the eight seeds cover 10^6 and run in parallel.
TEST_P(AllocateRandom, MatchesTheModel) {
  std::mt19937_64 Rng(GetParam());
  std::vector<std::int64_t> Weights;
  std::vector<Decimal> DecimalWeights;
  Model Exact;
  for (int Case = 0; Case < 125000; ++Case) {
    const unsigned int Precision = static_cast<unsigned int>(Rng() % 5);
    const std::int64_t Step = StepOf[Precision];
    std::int64_t Raw;
    switch (Rng() % 8) {
      case 0:
        Raw = Max / Step * Step;
        break;
      case 1:
        Raw = Precision == 4 ? Min : Min / Step * Step;
        break;
      default:
        Raw = Spread(Rng, 63) / Step * Step;
    }
    if (Rng() % 2) Raw = Raw == Min ? Raw : -Raw;
    const Decimal Amount(Raw, Precision);

    const std::size_t Count = 1 + Rng() % 50;
    Weights.assign(Count, 0);
    const unsigned int Kind = static_cast<unsigned int>(Rng() % 4);
    const std::int64_t Same = 1 + Spread(Rng, 62);
    for (std::int64_t& W : Weights) {
      switch (Kind) {
        case 0:  // small, zeros common
          W = static_cast<std::int64_t>(Rng() % 4);
          break;
        case 1:  // equal
          W = Same;
          break;
        case 2:  // huge: sums beyond 64 bits
          W = Max - static_cast<std::int64_t>(Rng() % 1000);
          break;
        default:  // any size, some zero
          W = Rng() % 5 == 0 ? 0 : Spread(Rng, 63);
      }
    }
    if (std::all_of(Weights.begin(), Weights.end(), [](std::int64_t W) { return W == 0; }))
      Weights[Rng() % Count] = 1 + Spread(Rng, 63);

    const std::vector<Decimal> Parts = Allocate(Amount, Weights);
    const std::vector<std::int64_t>& Expected = Exact.Parts(Raw, Precision, Weights);
    ASSERT_EQ(Parts.size(), Count);
    Wide Sum = 0;
    UWide Total = 0;
    for (const std::int64_t W : Weights) Total += static_cast<UWide>(W);
    for (std::size_t I = 0; I < Count; ++I) {
      const Decimal& P = Parts[I];
      Sum += P.GetRaw();
      // Within one step of the exact share: |P * Total - Raw * w| < Step * Total, in steps, so
      // every product stays inside 128 bits.
      const Wide Exact = static_cast<Wide>(Raw / Step) * Weights[I];
      const Wide Floor = Exact / static_cast<Wide>(Total);  // toward zero
      const Wide Got = P.GetRaw() / Step;
      const bool OnShare = Exact % static_cast<Wide>(Total) == 0;
      const bool Near = Got == Floor || (!OnShare && Got == Floor + (Raw < 0 ? -1 : 1));
      ASSERT_TRUE(P.GetPrecision() == Precision && P.GetRaw() % Step == 0 && Near)
          << "case " << Case << " part " << I << " of " << Count << ": " << P << " of " << Amount;
      ASSERT_EQ(P.GetRaw(), Expected[I]) << "case " << Case << " part " << I << " of " << Amount;
    }
    ASSERT_EQ(Sum, Raw) << "case " << Case;

    // The other entry points follow the same rule: Decimal weights with the same raw values,
    // and Split as equal weights.
    if (Case % 8 == 0) {
      DecimalWeights.clear();
      for (const std::int64_t W : Weights) DecimalWeights.emplace_back(W, 4u);
      ASSERT_EQ(Texts(Allocate(Amount, DecimalWeights)), Texts(Parts)) << "case " << Case;
      Weights.assign(Count, 1);
      ASSERT_EQ(Texts(Split(Amount, static_cast<unsigned int>(Count))),
                Texts(Allocate(Amount, Weights)))
          << "case " << Case;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, AllocateRandom, ::testing::Range(1u, 9u));

}  // namespace
