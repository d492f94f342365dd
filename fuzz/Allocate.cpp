// Fuzz target for Allocate and Split. The first byte picks the precision, the next eight the
// amount's raw value, and every further eight bytes one weight: the low byte's bits shift the
// value down (small, huge and zero weights all come up) and, when both top bits are set, make it
// negative. Checks that only bad weights are refused, that the parts add up to the amount and
// lie within one step of their exact shares, that each leftover step went to a larger (or equal
// and earlier) remainder than every part left without one, and that the Decimal weights and
// Split agree.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "voskel/Allocate.h"

namespace {

using Wide = __int128;

void Require(bool Condition) {
  if (!Condition) std::abort();
}

std::uint64_t Load(const std::uint8_t* Data) {
  std::uint64_t Value;
  std::memcpy(&Value, Data, sizeof Value);
  return Value;
}

std::int64_t WeightOf(std::uint64_t Bits) {
  const auto Low = static_cast<unsigned int>(Bits & 0xff);
  const std::uint64_t Magnitude = (Bits >> 1) >> (Low & 63);
  return (Low & 0xc0) == 0xc0 ? -static_cast<std::int64_t>(Magnitude) - 1
                              : static_cast<std::int64_t>(Magnitude);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 9 || Size > 9 + 8 * 512) return 0;
  static constexpr std::int64_t Steps[5] = {10000, 1000, 100, 10, 1};
  const unsigned int Precision = Data[0] % 5;
  const std::int64_t Step = Steps[Precision];
  const std::int64_t Raw = static_cast<std::int64_t>(Load(Data + 1)) / Step * Step;
  const Decimal Amount(Raw, Precision);

  std::vector<std::int64_t> Weights;
  for (std::size_t At = 9; At + 8 <= Size; At += 8) Weights.push_back(WeightOf(Load(Data + At)));
  bool Bad = Weights.empty(), AllZero = true;
  Wide Total = 0;
  for (const std::int64_t W : Weights) {
    Bad = Bad || W < 0;
    AllZero = AllZero && W == 0;
    Total += W;
  }
  Bad = Bad || AllZero;

  std::vector<Decimal> Parts;
  try {
    Parts = Allocate(Amount, Weights);
    Require(!Bad);
  } catch (const Exception&) {
    Require(Bad);
    return 0;
  }

  const std::size_t Count = Weights.size();
  Require(Parts.size() == Count);
  Wide Sum = 0;
  std::vector<Wide> Rest(Count);
  std::vector<bool> Stepped(Count);
  for (std::size_t I = 0; I < Count; ++I) {
    const Decimal& P = Parts[I];
    Require(P.GetPrecision() == Precision && P.GetRaw() % Step == 0);
    Sum += P.GetRaw();
    // In steps, so that every product stays inside 128 bits.
    const Wide Exact = static_cast<Wide>(Raw / Step) * Weights[I];
    const Wide Floor = Exact / Total;  // toward zero
    const Wide Got = P.GetRaw() / Step;
    Rest[I] = Exact % Total;
    if (Rest[I] < 0) Rest[I] = -Rest[I];
    Stepped[I] = Got != Floor;
    Require(!Stepped[I] || (Rest[I] != 0 && Got == Floor + (Raw < 0 ? -1 : 1)));
    Require(Weights[I] != 0 || P.GetRaw() == 0);
  }
  Require(Sum == Raw);
  for (std::size_t I = 0; I < Count; ++I) {
    if (!Stepped[I]) continue;
    for (std::size_t J = 0; J < Count; ++J)
      if (!Stepped[J]) Require(Rest[I] > Rest[J] || (Rest[I] == Rest[J] && I < J));
  }

  std::vector<Decimal> DecimalWeights;
  for (const std::int64_t W : Weights) DecimalWeights.emplace_back(W, 4u);
  const std::vector<Decimal> Again = Allocate(Amount, DecimalWeights);
  for (std::size_t I = 0; I < Count; ++I) Require(Again[I].GetRaw() == Parts[I].GetRaw());

  const std::vector<Decimal> Equal = Split(Amount, static_cast<unsigned int>(Count));
  const std::vector<Decimal> Ones = Allocate(Amount, std::vector<std::int64_t>(Count, 1));
  for (std::size_t I = 0; I < Count; ++I) Require(Equal[I].GetRaw() == Ones[I].GetRaw());
  return 0;
}
