// Allocation by the largest-remainder rule, in exact integer arithmetic: 128 bits hold every
// product of a step count and a weight, and every weight sum.
#include "voskel/Allocate.h"

#include <cstddef>
#include <limits>

namespace Voskel {

namespace {

using Wide = unsigned __int128;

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

unsigned int BitLength(Wide Value) {
  const auto High = static_cast<std::uint64_t>(Value >> 64);
  if (High != 0) return 128 - static_cast<unsigned int>(__builtin_clzll(High));
  const auto Low = static_cast<std::uint64_t>(Value);
  return Low == 0 ? 0 : 64 - static_cast<unsigned int>(__builtin_clzll(Low));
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
  const bool NarrowTotal = Total <= std::numeric_limits<std::uint64_t>::max();

  // Each part's whole steps: floor(Units * w / Total).
  std::vector<Decimal> Parts;
  Parts.reserve(Count);
  std::uint64_t Given = 0;
  for (std::size_t I = 0; I < Count; ++I) {
    const auto W = static_cast<std::uint64_t>(Weight(I));
    std::uint64_t Product, Whole;
    if (NarrowTotal && !__builtin_mul_overflow(Units, W, &Product))
      Whole = Product / static_cast<std::uint64_t>(Total);
    else
      Whole = static_cast<std::uint64_t>(Wide(Units) * W / Total);  // at most Units
    Given += Whole;  // the wholes add up to at most Units
    Parts.emplace_back(Signed(Whole * Step, Negative), Precision);
  }
  std::size_t Left = static_cast<std::size_t>(Units - Given);  // fewer than Count
  if (Left == 0) return Parts;

  // The remainders Units * w - Whole * Total, read back from the parts: scaled by Step when the
  // scaled range fits 128 bits (no division then), in steps otherwise.
  const bool Scaled = Total <= std::numeric_limits<Wide>::max() / Step;
  const std::uint64_t Base = Scaled ? Magnitude : Units;
  const std::uint64_t Divisor = Scaled ? 1 : Step;
  const auto Remainder = [&](std::size_t I) {
    const std::uint64_t Held = MagnitudeOf(Parts[I].GetRaw());
    const std::uint64_t Whole = Divisor == 1 ? Held : Held / Divisor;
    return Wide(Base) * static_cast<std::uint64_t>(Weight(I)) - Wide(Whole) * Total;
  };

  // The Left-th largest remainder, Threshold, found a byte at a time from the top: each pass
  // counts the next byte of the remainders that agree with the bytes chosen so far. Need ends as
  // the number of parts at Threshold itself that still get a step.
  const Wide Largest = (Scaled ? Total * Step : Total) - 1;
  const unsigned int Bytes = (BitLength(Largest) + 7) / 8;
  Wide Threshold = 0, Decided = 0;
  std::size_t Need = Left;
  for (unsigned int Pass = Bytes; Pass-- > 0;) {
    const unsigned int Shift = Pass * 8;
    std::size_t Counts[256] = {};
    for (std::size_t I = 0; I < Count; ++I) {
      const Wide R = Remainder(I);
      if ((R & Decided) == Threshold) ++Counts[static_cast<unsigned int>(R >> Shift) & 0xff];
    }
    unsigned int Digit = 255;
    while (Counts[Digit] < Need) Need -= Counts[Digit--];  // ends: Need <= the parts counted
    Threshold |= Wide(Digit) << Shift;
    Decided |= Wide(0xff) << Shift;
  }

  // One step more for every part above Threshold and for the first Need parts at it.
  for (std::size_t I = 0; I < Count && Left > 0; ++I) {
    const Wide R = Remainder(I);
    if (R > Threshold || (R == Threshold && Need > 0)) {
      if (R == Threshold) --Need;
      --Left;
      const std::uint64_t Held = MagnitudeOf(Parts[I].GetRaw());
      Parts[I] = Decimal(Signed(Held + Step, Negative), Precision);  // at most Magnitude
    }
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

std::vector<Decimal> Split(const Decimal& Amount, unsigned int Parts) {
  if (Parts == 0) throw Exception(NoPartsMessage);
  return AllocateBy(Amount, Parts, [](std::size_t) { return std::int64_t{1}; });
}

}  // namespace Voskel
