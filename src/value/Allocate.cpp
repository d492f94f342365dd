// Allocation by the largest-remainder rule, in exact integer arithmetic: 128 bits hold every
// product of a step count and a weight, and every weight sum.
#include "voskel/Allocate.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "vcl/Int128.h"
#include "vcl/SysUtils.h"

namespace Voskel {

namespace {

using Wide = System::UInt128;

// Raw units per step, by precision.
constexpr std::uint64_t Steps[5] = {10000, 1000, 100, 10, 1};

// The messages, Windows-1251.
constexpr const char* NoWeightsMessage =  // "Распределение невозможно: не задано ни одного веса."
    "\xd0\xe0\xf1\xef\xf0\xe5\xe4\xe5\xeb\xe5\xed\xe8\xe5 "
    "\xed\xe5\xe2\xee\xe7\xec\xee\xe6\xed\xee: "
    "\xed\xe5 \xe7\xe0\xe4\xe0\xed\xee \xed\xe8 \xee\xe4\xed\xee\xe3\xee \xe2\xe5\xf1\xe0.";
// "Распределение невозможно: отрицательный вес у части" and the part's number, from 1.
constexpr const char* NegativeWeightMessage =
    "\xd0\xe0\xf1\xef\xf0\xe5\xe4\xe5\xeb\xe5\xed\xe8\xe5 "
    "\xed\xe5\xe2\xee\xe7\xec\xee\xe6\xed\xee: "
    "\xee\xf2\xf0\xe8\xf6\xe0\xf2\xe5\xeb\xfc\xed\xfb\xe9 \xe2\xe5\xf1 \xf3 \xf7\xe0\xf1\xf2\xe8";
constexpr const char* ZeroWeightsMessage =  // "Распределение невозможно: все веса равны нулю."
    "\xd0\xe0\xf1\xef\xf0\xe5\xe4\xe5\xeb\xe5\xed\xe8\xe5 "
    "\xed\xe5\xe2\xee\xe7\xec\xee\xe6\xed\xee: "
    "\xe2\xf1\xe5 \xe2\xe5\xf1\xe0 \xf0\xe0\xe2\xed\xfb \xed\xf3\xeb\xfe.";
// "Распределение невозможно: число частей должно быть не меньше одной."
constexpr const char* NoPartsMessage =
    "\xd0\xe0\xf1\xef\xf0\xe5\xe4\xe5\xeb\xe5\xed\xe8\xe5 "
    "\xed\xe5\xe2\xee\xe7\xec\xee\xe6\xed\xee: "
    "\xf7\xe8\xf1\xeb\xee \xf7\xe0\xf1\xf2\xe5\xe9 \xe4\xee\xeb\xe6\xed\xee \xe1\xfb\xf2\xfc "
    "\xed\xe5 "
    "\xec\xe5\xed\xfc\xf8\xe5 \xee\xe4\xed\xee\xe9.";

// The signed raw value of a magnitude of at most 2^63 (the most negative raw value included).
std::int64_t Signed(std::uint64_t Magnitude, bool Negative) {
  if (!Negative) return static_cast<std::int64_t>(Magnitude);
  return Magnitude == 0 ? 0 : -static_cast<std::int64_t>(Magnitude - 1) - 1;
}

std::uint64_t MagnitudeOf(std::int64_t Raw) {
  return Raw < 0 ? 0 - static_cast<std::uint64_t>(Raw) : static_cast<std::uint64_t>(Raw);
}

unsigned int BitLength(std::uint64_t Value) {
  return Value == 0 ? 0 : 64 - static_cast<unsigned int>(__builtin_clzll(Value));
}

unsigned int BitLength(Wide Value) {
  const auto High = static_cast<std::uint64_t>(Value >> 64);
  return High != 0 ? 64 + BitLength(High) : BitLength(static_cast<std::uint64_t>(Value));
}

// Many divisions by one 64-bit divisor: the product with a reciprocal, rounded down, is at most
// one below the quotient (its error is below N / 2^64 < 1), and one comparison corrects it.
class Divider {
 public:
  explicit Divider(std::uint64_t Divisor)
      : FDivisor(Divisor), FReciprocal(std::numeric_limits<std::uint64_t>::max() / Divisor) {}
  std::uint64_t Quotient(std::uint64_t N) const {
    std::uint64_t Q = static_cast<std::uint64_t>(Wide(N) * FReciprocal >> 64);
    if (N - Q * FDivisor >= FDivisor) ++Q;
    return Q;
  }

 private:
  std::uint64_t FDivisor, FReciprocal;
};

// Gives one step each to the Left parts with the largest remainders, ties to the earlier part.
// Remainder(I) is part I's remainder as a Key, at most Largest; GiveStep(I) adds the step. The
// selection is narrowed down a byte at a time from the top while more than Few parts are in
// question: each pass counts the next byte of the remainders that agree with Threshold on the
// bytes decided so far. The parts above that group all get a step, and Need of its Group do.
template <typename Key, typename RemainderAt, typename GiveStepAt>
void GiveLeftSteps(std::size_t Count, std::size_t Left, Key Largest, RemainderAt Remainder,
                   GiveStepAt GiveStep) {
  constexpr std::size_t Few = 32;
  unsigned int Pass = (BitLength(Largest) + 7) / 8;
  Key Threshold = 0, Decided = 0;
  std::size_t Need = Left, Group = Count;
  while (Group > Few && Pass > 0) {
    const unsigned int Shift = --Pass * 8;
    std::size_t Counts[256] = {};
    for (std::size_t I = 0; I < Count; ++I) {
      const Key R = Remainder(I);
      if ((R & Decided) == Threshold) ++Counts[static_cast<unsigned int>(R >> Shift) & 0xff];
    }
    unsigned int Digit = 255;
    while (Counts[Digit] < Need) Need -= Counts[Digit--];  // ends: Need <= the parts counted
    Group = Counts[Digit];
    Threshold |= Key(Digit) << Shift;
    Decided |= Key(0xff) << Shift;
  }

  // A few: the best Need by remainder, then by order. Many: every byte is decided, so their
  // remainders are equal and order alone decides.
  struct Candidate {
    Key Rest;
    std::size_t Index;
  };
  Candidate Candidates[Few];
  std::size_t Found = 0;
  for (std::size_t I = 0; I < Count; ++I) {
    const Key R = Remainder(I);
    const Key Top = R & Decided;
    if (Top > Threshold) {
      GiveStep(I);
    } else if (Top == Threshold) {
      if (Group > Few) {
        if (Need > 0) GiveStep(I), --Need;
      } else if (Found < Few) {
        Candidates[Found++] = {R, I};
      }
    }
  }
  if (Group <= Few) {
    std::nth_element(Candidates, Candidates + Need, Candidates + Found,
                     [](const Candidate& A, const Candidate& B) {
                       return A.Rest != B.Rest ? A.Rest > B.Rest : A.Index < B.Index;
                     });
    for (std::size_t K = 0; K < Need; ++K) GiveStep(Candidates[K].Index);
  }
}

// Weight(I) gives the I-th weight as a non-negative 64-bit integer, or a negative one to refuse.
template <typename WeightAt>
std::vector<Decimal> AllocateBy(const Decimal& Amount, std::size_t Count, WeightAt Weight) {
  if (Count == 0) throw Exception(NoWeightsMessage);
  Wide Total = 0;
  for (std::size_t I = 0; I < Count; ++I) {
    const std::int64_t W = Weight(I);
    if (W < 0)
      throw Exception(AnsiString(NegativeWeightMessage) + " " +
                      IntToStr(static_cast<std::int64_t>(I) + 1) + ".");
    Total += static_cast<std::uint64_t>(W);  // below Count * 2^63: no overflow
  }
  if (Total == 0) throw Exception(ZeroWeightsMessage);

  const unsigned int Precision = Amount.GetPrecision();
  const std::uint64_t Step = Steps[Precision];
  const bool Negative = Amount.GetRaw() < 0;
  const std::uint64_t Magnitude = MagnitudeOf(Amount.GetRaw());
  const std::uint64_t Units = Magnitude / Step;  // a Decimal is a whole number of its steps
  constexpr std::uint64_t Narrow = std::numeric_limits<std::uint64_t>::max();
  const Divider ByTotal(Total <= Narrow ? static_cast<std::uint64_t>(Total) : 1);

  // Each part's whole steps: floor(Units * w / Total).
  std::vector<Decimal> Parts;
  Parts.reserve(Count);
  std::uint64_t Given = 0;
  for (std::size_t I = 0; I < Count; ++I) {
    const auto W = static_cast<std::uint64_t>(Weight(I));
    std::uint64_t Product, Whole;
    if (Total <= Narrow && !__builtin_mul_overflow(Units, W, &Product))
      Whole = ByTotal.Quotient(Product);
    else
      Whole = static_cast<std::uint64_t>(Wide(Units) * W / Total);  // at most Units
    Given += Whole;  // the wholes add up to at most Units
    Parts.emplace_back(Signed(Whole * Step, Negative), Precision);
  }
  const auto Left = static_cast<std::size_t>(Units - Given);  // fewer than Count
  if (Left == 0) return Parts;

  // Same precision, so no rounding; the part stays within the amount.
  const Decimal OneStep(Signed(Step, Negative), Precision);
  const auto GiveStep = [&](std::size_t I) { Parts[I] += OneStep; };
  // The remainders Units * w - Whole * Total, read back from the parts and scaled by Step, so
  // that no division is needed: Magnitude * w - |part| * Total, below Step * Total.
  if (Total <= Narrow / Step) {
    // The true value fits 64 bits, so arithmetic modulo 2^64 gives it exactly.
    const auto Total64 = static_cast<std::uint64_t>(Total);
    GiveLeftSteps<std::uint64_t>(
        Count, Left, Total64 * Step - 1,
        [&](std::size_t I) {
          return Magnitude * static_cast<std::uint64_t>(Weight(I)) -
                 MagnitudeOf(Parts[I].GetRaw()) * Total64;
        },
        GiveStep);
  } else if (Total <= ~Wide(0) / Step) {
    GiveLeftSteps<Wide>(
        Count, Left, Total * Step - 1,
        [&](std::size_t I) {
          return Wide(Magnitude) * static_cast<std::uint64_t>(Weight(I)) -
                 Wide(MagnitudeOf(Parts[I].GetRaw())) * Total;
        },
        GiveStep);
  } else {  // more weights than memory holds; in steps, unscaled
    GiveLeftSteps<Wide>(
        Count, Left, Total - 1,
        [&](std::size_t I) {
          return Wide(Units) * static_cast<std::uint64_t>(Weight(I)) -
                 Wide(MagnitudeOf(Parts[I].GetRaw()) / Step) * Total;
        },
        GiveStep);
  }
  return Parts;
}

}  // namespace

std::vector<Decimal> Allocate(const Decimal& Amount, const std::vector<std::int64_t>& Weights) {
  return AllocateBy(Amount, Weights.size(), [&](std::size_t I) { return Weights[I]; });
}

// Raw values are ten-thousandths at every precision, so their ratios are the weights' ratios.
std::vector<Decimal> Allocate(const Decimal& Amount, const std::vector<Decimal>& Weights) {
  return AllocateBy(Amount, Weights.size(), [&](std::size_t I) { return Weights[I].GetRaw(); });
}

std::vector<Decimal> Allocate(const Decimal& Amount, std::initializer_list<std::int64_t> Weights) {
  return AllocateBy(Amount, Weights.size(), [&](std::size_t I) { return Weights.begin()[I]; });
}

std::vector<Decimal> Allocate(const Decimal& Amount, std::initializer_list<Decimal> Weights) {
  return AllocateBy(Amount, Weights.size(),
                    [&](std::size_t I) { return Weights.begin()[I].GetRaw(); });
}

// Equal weights in closed form: the exact share is Units / Parts for every part, so the remainders
// are all equal and the Units mod Parts steps left over go to the first parts.
std::vector<Decimal> Split(const Decimal& Amount, unsigned int Parts) {
  if (Parts == 0) throw Exception(NoPartsMessage);
  const unsigned int Precision = Amount.GetPrecision();
  const std::uint64_t Step = Steps[Precision];
  const bool Negative = Amount.GetRaw() < 0;
  const std::uint64_t Units = MagnitudeOf(Amount.GetRaw()) / Step;
  const std::uint64_t Each = Units / Parts, Left = Units % Parts;
  // Each + 1 steps is at most the amount when any are left over; no rounding is needed.
  const Decimal Smaller(Signed(Each * Step, Negative), Precision);
  const Decimal Larger(Signed((Each + (Left != 0)) * Step, Negative), Precision);
  std::vector<Decimal> Result(Parts, Smaller);
  std::fill_n(Result.begin(), static_cast<std::size_t>(Left), Larger);
  return Result;
}

}  // namespace Voskel
