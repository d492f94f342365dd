// Fuzz target for Round, RoundToIncrement and RoundToTotal, against each other and Decimal's own
// rounding. The first byte picks the places (low three bits) and the increment's precision, the
// second the mode, the next eight the increment's raw value; every further eight bytes are one
// value, the low byte's bits giving its precision and shifting it down (small and huge values
// both come up). Checks that half away from zero is SetPrecision, that every mode lies between
// Floor and Ceiling and on the side its name says, that rounding to the increment of one step is
// Round, and that the lines of RoundToTotal add up, stay within a step and mirror.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "voskel/Rounding.h"

namespace {

using Wide = System::Int128;
using Mode = Voskel::RoundingMode;

constexpr std::int64_t Steps[5] = {10000, 1000, 100, 10, 1};

void Require(bool Condition) {
  if (!Condition) std::abort();
}

std::uint64_t Load(const std::uint8_t* Data) {
  std::uint64_t Value;
  std::memcpy(&Value, Data, sizeof Value);
  return Value;
}

Decimal ValueOf(std::uint64_t Bits) {
  const unsigned int Precision = (Bits & 0xff) % 5;
  const auto Shifted = static_cast<std::int64_t>(Bits) >> ((Bits >> 3) & 63);
  return Decimal(Shifted / Steps[Precision] * Steps[Precision], Precision);
}

// The result of F, or nothing when it raises Kind.
struct Outcome {
  bool Raised;
  std::int64_t Raw;
  unsigned int Precision;
  bool operator==(const Outcome& O) const {
    return Raised == O.Raised && (Raised || (Raw == O.Raw && Precision == O.Precision));
  }
};
template <typename F>
Outcome Try(F Function) {
  try {
    const Decimal R = Function();
    return {false, R.GetRaw(), R.GetPrecision()};
  } catch (const EIntOverflow&) {
    return {true, 0, 0};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 18 || Size > 10 + 8 * 256) return 0;
  const unsigned int Places = (Data[0] & 7) % 5;
  const unsigned int IncrementPrecision = (Data[0] >> 3) % 5;
  const auto M = static_cast<Mode>(Data[1] % 7);
  const std::int64_t IncrementRaw = static_cast<std::int64_t>(Load(Data + 2));
  std::vector<Decimal> Values;
  for (std::size_t At = 10; At + 8 <= Size; At += 8) Values.push_back(ValueOf(Load(Data + At)));
  if (Values.empty()) return 0;
  const Decimal& V = Values[0];
  const std::int64_t Step = Steps[Places];

  // Round: half away from zero is SetPrecision; the modes bracket the value.
  const Outcome Own = Try([&] { return Decimal(V, Places); });
  Require(Try([&] { return Round(V, Places); }) == Own);
  const Outcome Low = Try([&] { return Round(V, Places, Mode::Floor); });
  const Outcome High = Try([&] { return Round(V, Places, Mode::Ceiling); });
  const Outcome Got = Try([&] { return Round(V, Places, M); });
  if (!Low.Raised && !High.Raised) {
    Require(Low.Raw <= V.GetRaw() && V.GetRaw() <= High.Raw);
    Require(Wide(High.Raw) - Low.Raw == (Low.Raw == High.Raw ? 0 : Step));
    Require(!Got.Raised && (Got.Raw == Low.Raw || Got.Raw == High.Raw));
    Require(Got.Precision == Places);
    const bool Positive = V.GetRaw() > 0;
    if (M == Mode::TowardZero) Require(Got.Raw == (Positive ? Low.Raw : High.Raw));
    if (M == Mode::AwayFromZero) Require(Got.Raw == (Positive ? High.Raw : Low.Raw));
    if ((M == Mode::HalfEven || M == Mode::HalfTowardZero) && Low.Raw != High.Raw) {
      // the nearest; a tie as named
      const Wide Below = Wide(V.GetRaw()) - Low.Raw, Above = Wide(High.Raw) - V.GetRaw();
      if (Below != Above) Require(Got.Raw == (Below < Above ? Low.Raw : High.Raw));
      if (Below == Above && M == Mode::HalfEven) Require((Got.Raw / Step) % 2 == 0);
      if (Below == Above && M == Mode::HalfTowardZero)
        Require(Got.Raw == (Positive ? Low.Raw : High.Raw));
    }
  }

  // To an increment: one step of Places is Round; any increment brackets the value.
  Require(Try([&] { return RoundToIncrement(V, Decimal::FromSteps(1, Places), M); }) == Got);
  const std::int64_t IncrementStep = Steps[IncrementPrecision];
  const std::int64_t Increment = IncrementRaw / IncrementStep * IncrementStep;
  if (Increment > 0) {
    const Decimal By(Increment, IncrementPrecision);
    const Outcome Multiple = Try([&] { return RoundToIncrement(V, By, M); });
    if (!Multiple.Raised) {
      Require(Multiple.Raw % Increment == 0 && Multiple.Precision == IncrementPrecision);
      const Wide Off = Wide(Multiple.Raw) - V.GetRaw();
      Require(Off < Increment && Off > -Wide(Increment));
    }
  } else {
    bool Refused = false;
    try {
      RoundToIncrement(V, Decimal(Increment, IncrementPrecision), M);
    } catch (const EDivByZero&) {
      Refused = Increment == 0;
    } catch (const EInvalidOp&) {
      Refused = Increment < 0;
    }
    Require(Refused);
  }

  // To a total: one line is its own rounding half away from zero; more add up and mirror.
  Require(Try([&] { return RoundToTotal({V}, Places).at(0); }) == Own);
  std::vector<Decimal> Parts;
  try {
    Parts = RoundToTotal(Values, Places);
  } catch (const EIntOverflow&) {
    return 0;
  }
  Require(Parts.size() == Values.size());
  Wide Sum = 0, PartSum = 0;
  for (std::size_t I = 0; I < Parts.size(); ++I) {
    Require(Parts[I].GetPrecision() == Places && Parts[I].GetRaw() % Step == 0);
    const Wide Off = Wide(Parts[I].GetRaw()) - Values[I].GetRaw();
    Require(Off < Step && Off > -Wide(Step));
    Sum += Values[I].GetRaw();
    PartSum += Parts[I].GetRaw();
  }
  const Wide Twice = (Sum - PartSum) * 2;
  Require((Twice < Step && Twice > -Wide(Step)) || (Twice == Step && Sum < 0) ||
          (Twice == -Wide(Step) && Sum > 0));
  std::vector<Decimal> Negated;
  for (const Decimal& Value : Values) {
    if (Value.GetRaw() == INT64_MIN) return 0;
    Negated.push_back(-Value);
  }
  const std::vector<Decimal> Mirror = RoundToTotal(Negated, Places);
  for (std::size_t I = 0; I < Parts.size(); ++I) Require(Mirror[I].GetRaw() == -Parts[I].GetRaw());
  return 0;
}
