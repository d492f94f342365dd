// The out-of-line part of the rounding functions: their own errors, and the rounding of lines to
// their total, exact in integers (128 bits hold every sum of raw values).
#include "voskel/Rounding.h"

#include <cstddef>
#include <vector>

#include "vcl/Int128.h"
#include "vcl/SysUtils.h"

namespace Voskel {

namespace {

using Wide = System::Int128;

// The messages, Windows-1251.
constexpr const char* ModeMessage =  // "Неизвестный режим округления."
    "\xcd\xe5\xe8\xe7\xe2\xe5\xf1\xf2\xed\xfb\xe9 \xf0\xe5\xe6\xe8\xec "
    "\xee\xea\xf0\xf3\xe3\xeb\xe5\xed\xe8\xff.";
constexpr const char* IncrementMessage =  // "Шаг округления должен быть больше нуля."
    "\xd8\xe0\xe3 \xee\xea\xf0\xf3\xe3\xeb\xe5\xed\xe8\xff \xe4\xee\xeb\xe6\xe5\xed "
    "\xe1\xfb\xf2\xfc \xe1\xee\xeb\xfc\xf8\xe5 \xed\xf3\xeb\xff.";

constexpr std::int64_t Steps[5] = {10000, 1000, 100, 10, 1};

// A value rounded half away from zero to whole steps, as a count of steps and what the rounding
// took from the value (Value - Count * Step, at most half a step either way). The count fits 64
// bits for every step above 1, and is the value itself at a step of 1.
struct Rounded {
  std::int64_t Count;
  std::int64_t Rest;
};
Rounded RoundToSteps(std::int64_t Value, std::int64_t Step) {
  std::int64_t Count = Value / Step, Rest = Value % Step;  // both take the value's sign
  if (Rest >= Step - Rest)
    ++Count, Rest -= Step;
  else if (-Rest >= Step + Rest)
    --Count, Rest += Step;
  return {Count, Rest};
}

// Half away from zero to whole steps, for the exact sum.
Wide RoundToSteps(Wide Value, std::int64_t Step) {
  Wide Count = Value / Step;
  const Wide Rest = Value % Step;
  if (Rest * 2 >= Step) Count += 1;
  if (Rest * 2 <= -Wide(Step)) Count -= 1;
  return Count;
}

}  // namespace

// In magnitudes, which hold the biased value of every raw one. HalfEven adds half a step less
// one and the parity of bit k of the magnitude, as for a positive value.
std::int64_t detail::RoundNearLimit(unsigned int RoundDigits, std::int64_t Raw, unsigned int Rule) {
  const Scaling& S = RoundScalings[RoundDigits];
  const ModeBiases& B = RoundingBiases[RoundDigits];
  const std::uint64_t Mask = SignMask(Raw);
  const std::uint64_t M = Magnitude(Raw, Mask);
  const std::uint64_t Bias =
      (Rule & 16) != 0 ? static_cast<std::uint64_t>(B.Bias[1]) + ((M >> B.ParityBit) & B.ParityMask)
                       : static_cast<std::uint64_t>(BiasOf(B, KindOf(Rule, Mask)));
  const std::uint64_t Shifted = (M + Bias) >> S.Shift;
  const std::uint64_t Count =
      (System::MulHigh64(Shifted, S.Reciprocal) + Shifted) >> S.ReciprocalShift;
  return SignedInRange(Count * S.Step, Mask);
}

void detail::FailMode() {
  throw Exception(ModeMessage);
}

void detail::FailIncrement(std::int64_t Increment) {
  if (Increment == 0) Fail(Fault::DivByZero);
  throw EInvalidOp(IncrementMessage);
}

// The parts start rounded half away from zero; Missing steps (a count with a sign) then go to the
// parts whose rounding took the most the other way: the rest of a part that receives a step has
// the step's sign, and its size ranks it. The rests are at most half a step, so one count a size
// finds the size from which on every part moves, and at that size the order rule decides.
std::vector<Decimal> RoundToTotal(const std::vector<Decimal>& Values, unsigned int Places) {
  const unsigned int RoundDigits = detail::RoundDigitsOf(Places);
  const std::int64_t Step = Steps[Places];
  Wide Sum = 0, Counted = 0;
  for (const Decimal& V : Values) {
    Sum += V.GetRaw();
    Counted += RoundToSteps(V.GetRaw(), Step).Count;
  }
  const Wide Gap = RoundToSteps(Sum, Step) - Counted;  // at most (n + 1) / 2 steps either way
  const bool Up = Gap > 0;
  auto Missing = static_cast<std::size_t>(Up ? Gap : -Gap);

  // Size of each rest that could take a step: its magnitude when it has the step's sign.
  const auto SizeOf = [Up](const Rounded& R) -> std::int64_t { return Up ? R.Rest : -R.Rest; };
  // A step makes a part larger in magnitude when the part is zero or has the step's sign.
  const auto Grows = [Up](const Rounded& R) { return Up ? R.Count >= 0 : R.Count <= 0; };

  std::int64_t Threshold = Step;  // above every size: no part moves
  std::size_t NeedAtThreshold = 0, GrowersAtThreshold = 0, ShrinkersAtThreshold = 0;
  if (Missing != 0) {
    std::vector<std::size_t> BySize(static_cast<std::size_t>(Step / 2) + 1);
    for (const Decimal& V : Values) {
      const std::int64_t Size = SizeOf(RoundToSteps(V.GetRaw(), Step));
      if (Size > 0) ++BySize[static_cast<std::size_t>(Size)];
    }
    // There are enough: the rests with the step's sign add up to at least Missing - 1/2 steps,
    // each at most half a step.
    Threshold = Step / 2;
    while (BySize[static_cast<std::size_t>(Threshold)] < Missing)
      Missing -= BySize[static_cast<std::size_t>(Threshold--)];
    NeedAtThreshold = Missing;
    for (const Decimal& V : Values) {
      const Rounded R = RoundToSteps(V.GetRaw(), Step);
      if (SizeOf(R) == Threshold) ++(Grows(R) ? GrowersAtThreshold : ShrinkersAtThreshold);
    }
  }
  // At the threshold the growers take steps from the first on, then the shrinkers from the last.
  const std::size_t GrowersMoving =
      NeedAtThreshold < GrowersAtThreshold ? NeedAtThreshold : GrowersAtThreshold;
  const std::size_t ShrinkersStill = ShrinkersAtThreshold - (NeedAtThreshold - GrowersMoving);

  std::vector<Decimal> Parts;
  Parts.reserve(Values.size());
  std::size_t GrowersSeen = 0, ShrinkersSeen = 0;
  for (const Decimal& V : Values) {
    Rounded R = RoundToSteps(V.GetRaw(), Step);
    const std::int64_t Size = SizeOf(R);
    bool Moves = Size > Threshold;
    if (Size == Threshold)
      Moves = Grows(R) ? GrowersSeen++ < GrowersMoving : ShrinkersSeen++ >= ShrinkersStill;
    if (Moves) R.Count += Up ? 1 : -1;  // toward the value: the count stays within 64 bits
    std::int64_t Raw;
    if (__builtin_mul_overflow(R.Count, Step, &Raw)) detail::Fail(detail::Fault::Overflow);
    Parts.push_back(detail::OnStep::Make(RoundDigits, Raw));
  }
  return Parts;
}

}  // namespace Voskel
