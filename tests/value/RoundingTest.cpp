// Rounding by mode, to an increment and to a total: the header's examples as tables, the errors,
// and random values up to the range against exact models written another way (floor division
// and a sort where the library counts).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "DecimalTesting.h"
#include "vcl/Int128.h"
#include "voskel/Rounding.h"

namespace {

using voskel_test::Raw;
using Wide = System::Int128;
using Mode = Voskel::RoundingMode;

constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t Steps[5] = {10000, 1000, 100, 10, 1};  // raw units a step, by precision
constexpr Mode Modes[] = {
    Mode::HalfAwayFromZero, Mode::HalfEven, Mode::TowardZero, Mode::HalfTowardZero,
    Mode::AwayFromZero,     Mode::Ceiling,  Mode::Floor};

const AnsiString PrecisionMessage =
    "\xcd\xe5\xef\xf0\xe0\xe2\xe8\xeb\xfc\xed\xe0\xff \xf2\xee\xf7\xed\xee\xf1\xf2\xfc.";

// A Decimal from its text, at as many places as the text has.
Decimal D(const char* Text) {
  const std::string T(Text);
  const std::size_t Dot = T.find('.');
  return StrToDecimal(Text,
                      Dot == std::string::npos ? 0 : static_cast<unsigned>(T.size() - Dot - 1));
}

std::string Text(const Decimal& Value) {
  return Value.ToString().str();
}

TEST(Rounding, ModesRoundAsTheTableSays) {
  struct Case {
    const char* Value;
    unsigned int Places;
    Mode M;
    const char* Expected;
  };
  const Case Cases[] = {
      {"2.345", 2, Mode::HalfAwayFromZero, "2.35"},
      {"2.345", 2, Mode::HalfEven, "2.34"},
      {"2.345", 2, Mode::HalfTowardZero, "2.34"},
      {"2.345", 2, Mode::AwayFromZero, "2.35"},
      {"2.345", 2, Mode::TowardZero, "2.34"},
      {"2.345", 2, Mode::Ceiling, "2.35"},
      {"2.345", 2, Mode::Floor, "2.34"},
      {"-2.345", 2, Mode::HalfAwayFromZero, "-2.35"},
      {"-2.345", 2, Mode::HalfEven, "-2.34"},
      {"-2.345", 2, Mode::HalfTowardZero, "-2.34"},
      {"-2.345", 2, Mode::AwayFromZero, "-2.35"},
      {"-2.345", 2, Mode::TowardZero, "-2.34"},
      {"-2.345", 2, Mode::Ceiling, "-2.34"},
      {"-2.345", 2, Mode::Floor, "-2.35"},
      {"2.341", 2, Mode::AwayFromZero, "2.35"},
      {"2.341", 2, Mode::Ceiling, "2.35"},
      {"2.341", 2, Mode::HalfAwayFromZero, "2.34"},
      {"-2.341", 2, Mode::Floor, "-2.35"},
      {"-2.341", 2, Mode::Ceiling, "-2.34"},
      {"2.355", 2, Mode::HalfEven, "2.36"},
      {"2.5", 0, Mode::HalfEven, "2"},
      {"3.5", 0, Mode::HalfEven, "4"},
      {"-2.5", 0, Mode::HalfEven, "-2"},
      {"0.5", 0, Mode::HalfTowardZero, "0"},
      {"-0.0001", 0, Mode::Floor, "-1"},
      {"-0.0001", 0, Mode::Ceiling, "0"},
      {"0.0001", 3, Mode::AwayFromZero, "0.001"},
      {"1.5", 3, Mode::Floor, "1.500"},
      {"7", 4, Mode::AwayFromZero, "7.0000"},
      {"1.2345", 4, Mode::HalfEven, "1.2345"},
  };
  for (const Case& C : Cases) {
    const Decimal R = Round(D(C.Value), C.Places, C.M);
    EXPECT_EQ(Text(R), C.Expected) << C.Value << " " << static_cast<int>(C.M);
    EXPECT_EQ(R.GetPrecision(), C.Places) << C.Value;
  }
  EXPECT_EQ(Text(Round(D("2.345"), 2)), "2.35");  // the default mode
}

TEST(Rounding, IncrementsRoundToTheirMultiples) {
  struct Case {
    const char* Value;
    const char* Increment;
    Mode M;
    const char* Expected;
  };
  const Case Cases[] = {
      {"1.23", "0.05", Mode::HalfAwayFromZero, "1.25"},
      {"1.225", "0.05", Mode::HalfAwayFromZero, "1.25"},
      {"1.225", "0.05", Mode::HalfEven, "1.20"},
      {"1.275", "0.05", Mode::HalfEven, "1.30"},
      {"-1.225", "0.05", Mode::HalfEven, "-1.20"},
      {"17", "5", Mode::HalfAwayFromZero, "15"},
      {"17", "5", Mode::HalfEven, "15"},
      {"17", "5", Mode::Ceiling, "20"},
      {"-17", "5", Mode::Ceiling, "-15"},
      {"-17", "5", Mode::Floor, "-20"},
      {"0.0437", "0.0025", Mode::HalfAwayFromZero, "0.0425"},
      {"-1.23", "0.05", Mode::Floor, "-1.25"},
      {"12.5", "1", Mode::HalfAwayFromZero, "13"},
      {"12.5", "1", Mode::HalfEven, "12"},
      {"12.5", "1", Mode::HalfTowardZero, "12"},
      {"0.125", "0.25", Mode::HalfEven, "0.00"},
      {"0.375", "0.25", Mode::HalfEven, "0.50"},
      {"1.2", "0.0005", Mode::AwayFromZero, "1.2000"},
      {"1.2", "0.1", Mode::TowardZero, "1.2"},
  };
  for (const Case& C : Cases) {
    const Decimal Increment = D(C.Increment);
    const Decimal R = RoundToIncrement(D(C.Value), Increment, C.M);
    EXPECT_EQ(Text(R), C.Expected) << C.Value << " to " << C.Increment;
    EXPECT_EQ(R.GetPrecision(), Increment.GetPrecision()) << C.Value;
  }
}

TEST(Rounding, LinesAddUpToTheirRoundedTotal) {
  struct Case {
    std::vector<const char*> Values;
    unsigned int Places;
    std::vector<const char*> Expected;
  };
  const Case Cases[] = {
      {{"0.005", "0.005", "0.005"}, 2, {"0.01", "0.01", "0.00"}},
      {{"-0.005", "-0.005", "-0.005"}, 2, {"-0.01", "-0.01", "0.00"}},
      {{"0.004", "0.004", "0.004"}, 2, {"0.01", "0.00", "0.00"}},
      {{"-0.005", "0.005"}, 2, {"-0.01", "0.01"}},
      {{"1.2345", "1.2345", "1.2345", "-0.0001"}, 2, {"1.24", "1.23", "1.23", "0.00"}},
      {{}, 2, {}},
      {{"0.3", "0.3", "0.4"}, 0, {"0", "0", "1"}},     // 0.4 lost the most
      {{"1.5", "2.50", "-0.5"}, 0, {"2", "3", "-1"}},  // they add up already
      {{"0.6", "-1.4", "0.6"}, 0, {"1", "-2", "1"}},   // a grower before shrinkers
      {{"0.6", "0.6", "-0.2"}, 0, {"1", "0", "0"}},    // the latest shrinker
      {{"0.25", "0.25", "0.25", "0.25"}, 1, {"0.3", "0.3", "0.2", "0.2"}},
      {{"1.23", "4.5"}, 4, {"1.2300", "4.5000"}},
  };
  for (const Case& C : Cases) {
    std::vector<Decimal> Values;
    for (const char* V : C.Values) Values.push_back(D(V));
    const std::vector<Decimal> Parts = RoundToTotal(Values, C.Places);
    std::vector<std::string> Got;
    for (const Decimal& P : Parts) {
      Got.push_back(Text(P));
      EXPECT_EQ(P.GetPrecision(), C.Places);
    }
    EXPECT_EQ(Got, std::vector<std::string>(C.Expected.begin(), C.Expected.end()))
        << (C.Values.empty() ? "(none)" : C.Values[0]);
  }
}

TEST(Rounding, BadArgumentsRaiseBeforeAnyResult) {
  const Decimal Value = D("1.25");
  for (const unsigned int Places : {5u, ~0u}) {
    try {
      Round(Value, Places, Mode::HalfEven);
      ADD_FAILURE() << "places " << Places << " accepted";
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message, PrecisionMessage);
    }
    EXPECT_THROW(RoundToTotal({}, Places), Exception);
  }
  EXPECT_THROW(RoundToIncrement(Value, D("0.00")), EDivByZero);
  EXPECT_THROW(RoundToIncrement(Value, D("-0.05")), EInvalidOp);
  EXPECT_THROW(RoundToIncrement(Value, Raw(Min, 4)), EInvalidOp);
  EXPECT_THROW(Round(Value, 2, static_cast<Mode>(7)), Exception);
  EXPECT_THROW(RoundToIncrement(Value, D("0.05"), static_cast<Mode>(-1)), Exception);
}

TEST(Rounding, ResultsBeyondTheRangeRaise) {
  // Max ends in ...5807 and Min in ...5808.
  EXPECT_THROW(Round(Raw(Max, 4), 0), EIntOverflow);
  EXPECT_THROW(Round(Raw(Max, 4), 3, Mode::Ceiling), EIntOverflow);
  EXPECT_THROW(Round(Raw(Min, 4), 3, Mode::Floor), EIntOverflow);
  EXPECT_EQ(Round(Raw(Max, 4), 3, Mode::Floor).GetRaw(), Max - 7);
  EXPECT_EQ(Round(Raw(Min, 4), 0, Mode::TowardZero).GetRaw(), Min + 5808);
  EXPECT_EQ(Round(Raw(Min, 4), 4, Mode::Floor).GetRaw(), Min);
  EXPECT_THROW(RoundToIncrement(Raw(Max, 4), Raw(Max - 1, 4), Mode::AwayFromZero), EIntOverflow);
  EXPECT_EQ(RoundToIncrement(Raw(Max, 4), Raw(Max, 4), Mode::AwayFromZero).GetRaw(), Max);
  EXPECT_EQ(RoundToIncrement(Raw(Min, 4), Raw(Max, 4), Mode::HalfEven).GetRaw(), -Max);
  EXPECT_THROW(RoundToIncrement(Raw(Min, 4), Raw(3, 4), Mode::Floor), EIntOverflow);
  // Parts beyond the range raise; a sum beyond it does not.
  EXPECT_THROW(RoundToTotal({Raw(Max, 4)}, 0), EIntOverflow);
  const std::vector<Decimal> Big = {Raw(Max - 7, 2), Raw(Max - 7, 2), Raw(Max - 7, 2)};
  EXPECT_EQ(RoundToTotal(Big, 2), Big);
  // Max - 7 is ...477.58, at 0 places ...478, beyond the range: a part that moves back is in it.
  EXPECT_EQ(RoundToTotal({Raw(6000, 1), Raw(Max - 7, 2)}, 0),
            (std::vector<Decimal>{Raw(10000, 0), Raw(Max - 5807, 0)}));
  EXPECT_THROW(RoundToTotal({Raw(Max - 7, 2), Raw(Max - 7, 2)}, 0), EIntOverflow);
}

// The exact model: Value = Floor * Step + Fraction with 0 <= Fraction < Step (floor division),
// and the mode picks Floor or Floor + 1 from the fraction's half, the sign and the parity.
Wide ModelRound(std::int64_t Value, std::int64_t Step, Mode M) {
  std::int64_t Floor = Value / Step, Fraction = Value % Step;
  if (Fraction < 0) Fraction += Step, Floor -= 1;
  const Wide Down = Wide(Floor) * Step, Up = Down + Step;
  if (Fraction == 0) return Down;
  const Wide Twice = Wide(Fraction) * 2;
  const bool Positive = Value > 0, Tie = Twice == Step, Above = Twice > Step;
  switch (M) {
    case Mode::HalfAwayFromZero:
      return Tie ? (Positive ? Up : Down) : Above ? Up : Down;
    case Mode::HalfEven:
      return Tie ? (Floor % 2 == 0 ? Down : Up) : Above ? Up : Down;
    case Mode::HalfTowardZero:
      return Tie ? (Positive ? Down : Up) : Above ? Up : Down;
    case Mode::AwayFromZero:
      return Positive ? Up : Down;
    case Mode::TowardZero:
      return Positive ? Down : Up;
    case Mode::Ceiling:
      return Up;
    case Mode::Floor:
      return Down;
  }
  return 0;
}

bool Fits(Wide Value) {
  return Value >= Min && Value <= Max;
}

// A random raw value at a random precision: small, large, near either end of the range, or a
// tie or near-tie at some number of places.
struct RandomValues {
  std::mt19937_64 Rng{20270104};

  Decimal Next() {
    const unsigned int Precision = static_cast<unsigned int>(Rng() % 5);
    const std::int64_t Step = Steps[Precision];
    std::int64_t R;
    switch (Rng() % 6) {
      case 0:
        R = static_cast<std::int64_t>(Rng() % 2000000) - 1000000;
        break;
      case 1:
        R = static_cast<std::int64_t>(Rng());
        break;
      case 2:
        R = Max - static_cast<std::int64_t>(Rng() % 100000);
        break;
      case 3:
        R = Min + static_cast<std::int64_t>(Rng() % 100000);
        break;
      default: {  // a tie at Places, moved by -1, 0 or +1 steps of the value's precision
        const unsigned int Places = static_cast<unsigned int>(Rng() % 4);
        const std::int64_t Half = Steps[Places] / 2;
        const std::int64_t Count = static_cast<std::int64_t>(Rng() % 2000001) - 1000000;
        const unsigned int Fine = std::max(Precision, Places + 1);
        R = Count * Steps[Places] + Half + (static_cast<std::int64_t>(Rng() % 3) - 1) * Steps[Fine];
        if (Rng() % 2) R = -R;
        return Raw(R, Fine);
      }
    }
    R = R / Step * Step;
    return Raw(R, Precision);
  }
};

// Round with M known to the compiler, which takes the shortest form of each mode's bias (in an
// optimised build: the call is inlined here), against Round with M read at run time, which takes
// the general form.
template <Mode M>
__attribute__((flatten)) Decimal RoundKnown(const Decimal& V, unsigned int Places) {
  return Round(V, Places, M);
}

Decimal RoundBothWays(const Decimal& V, unsigned int Places, Mode M) {
  volatile Mode Opaque = M;
  const Decimal AtRunTime = Round(V, Places, Opaque);
  std::optional<Decimal> Known;  // assignment would keep a precision of its own
  switch (M) {
    case Mode::HalfAwayFromZero:
      Known.emplace(RoundKnown<Mode::HalfAwayFromZero>(V, Places));
      break;
    case Mode::HalfEven:
      Known.emplace(RoundKnown<Mode::HalfEven>(V, Places));
      break;
    case Mode::HalfTowardZero:
      Known.emplace(RoundKnown<Mode::HalfTowardZero>(V, Places));
      break;
    case Mode::AwayFromZero:
      Known.emplace(RoundKnown<Mode::AwayFromZero>(V, Places));
      break;
    case Mode::TowardZero:
      Known.emplace(RoundKnown<Mode::TowardZero>(V, Places));
      break;
    case Mode::Ceiling:
      Known.emplace(RoundKnown<Mode::Ceiling>(V, Places));
      break;
    case Mode::Floor:
      Known.emplace(RoundKnown<Mode::Floor>(V, Places));
      break;
  }
  EXPECT_EQ(Known->GetRaw(), AtRunTime.GetRaw()) << V.GetRaw() << " mode " << static_cast<int>(M);
  EXPECT_EQ(Known->GetPrecision(), AtRunTime.GetPrecision());
  return AtRunTime;
}

TEST(Rounding, AMillionValuesMatchTheExactModelInEveryMode) {
  RandomValues Values;
  constexpr std::int64_t Increments[] = {500, 1000, 2500, 50000, 5, 10000};
  const unsigned int IncrementPrecisions[] = {2, 1, 2, 0, 4, 0};
  std::mt19937_64 Rng(7);
  for (int I = 0; I < 1000000; ++I) {
    const Decimal V = Values.Next();
    const unsigned int Places = static_cast<unsigned int>(Rng() % 5);
    const std::size_t Which = Rng() % 6;
    const Decimal Increment = Raw(Increments[Which], IncrementPrecisions[Which]);
    for (const Mode M : Modes) {
      const Wide Expected = ModelRound(V.GetRaw(), Steps[Places], M);
      if (Fits(Expected)) {
        const Decimal R = RoundBothWays(V, Places, M);
        ASSERT_EQ(R.GetRaw(), static_cast<std::int64_t>(Expected))
            << V.GetRaw() << " at " << Places << " mode " << static_cast<int>(M);
        ASSERT_EQ(R.GetPrecision(), Places);
      } else {
        ASSERT_THROW(RoundBothWays(V, Places, M), EIntOverflow) << V.GetRaw() << " at " << Places;
      }
      const Wide ExpectedMultiple = ModelRound(V.GetRaw(), Increment.GetRaw(), M);
      if (Fits(ExpectedMultiple)) {
        const Decimal R = RoundToIncrement(V, Increment, M);
        ASSERT_EQ(R.GetRaw(), static_cast<std::int64_t>(ExpectedMultiple))
            << V.GetRaw() << " to " << Increment.GetRaw() << " mode " << static_cast<int>(M);
        ASSERT_EQ(R.GetPrecision(), Increment.GetPrecision());
      } else {
        ASSERT_THROW(RoundToIncrement(V, Increment, M), EIntOverflow) << V.GetRaw();
      }
    }
    // Half away from zero is Decimal's own rounding.
    const Wide Expected = ModelRound(V.GetRaw(), Steps[Places], Mode::HalfAwayFromZero);
    if (Fits(Expected)) {
      ASSERT_EQ(Decimal(V, Places).GetRaw(), Round(V, Places).GetRaw());
    }
  }
}

// The parts by the rule as stated, with a sort: start half away from zero, rank the parts whose
// rest has the sign of the missing steps by its size, growers before shrinkers, growers earliest
// first and shrinkers latest first, and move the first ones. Empty when a part does not fit.
std::vector<std::int64_t> ModelTotal(const std::vector<Decimal>& Values, unsigned int Places) {
  const std::int64_t Step = Steps[Places];
  std::vector<Wide> Counts;
  std::vector<std::int64_t> Rests;
  Wide Sum = 0, Counted = 0;
  for (const Decimal& V : Values) {
    const Wide Rounded = ModelRound(V.GetRaw(), Step, Mode::HalfAwayFromZero);
    Counts.push_back(Rounded / Step);
    Rests.push_back(static_cast<std::int64_t>(Wide(V.GetRaw()) - Rounded));
    Sum += V.GetRaw();
    Counted += Rounded / Step;
  }
  // The sum rounded half away from zero, in steps.
  Wide Total = Sum / Step;
  const Wide Rest = Sum % Step;
  if (Rest * 2 >= Step) Total += 1;
  if (Rest * 2 <= -Wide(Step)) Total -= 1;
  const Wide Gap = Total - Counted;
  const int Sign = Gap > 0 ? 1 : -1;
  std::vector<std::size_t> Order;
  for (std::size_t I = 0; I < Values.size(); ++I)
    if (Rests[I] * Sign > 0) Order.push_back(I);
  const auto Grows = [&](std::size_t I) { return Counts[I] * Wide(Sign) >= 0; };
  std::sort(Order.begin(), Order.end(), [&](std::size_t A, std::size_t B) {
    if (Rests[A] * Sign != Rests[B] * Sign) return Rests[A] * Sign > Rests[B] * Sign;
    if (Grows(A) != Grows(B)) return Grows(A);
    return Grows(A) ? A < B : A > B;
  });
  const std::size_t Moves = static_cast<std::size_t>(Gap > 0 ? Gap : -Gap);
  EXPECT_LE(Moves, Order.size());
  for (std::size_t K = 0; K < Moves && K < Order.size(); ++K) Counts[Order[K]] += Sign;
  std::vector<std::int64_t> Parts;
  for (const Wide& C : Counts) {
    if (!Fits(C * Step)) return {};
    Parts.push_back(static_cast<std::int64_t>(C * Step));
  }
  return Parts;
}

TEST(Rounding, RoundedLinesKeepTheirPromises) {
  std::mt19937_64 Rng(11);
  RandomValues Random;
  for (int Round = 0; Round < 20000; ++Round) {
    const unsigned int Places = static_cast<unsigned int>(Rng() % 5);
    const std::size_t Count = Rng() % 51;
    const bool Huge = Rng() % 8 == 0;
    std::vector<Decimal> Values;
    for (std::size_t I = 0; I < Count; ++I) {
      Decimal V = Random.Next();
      // Mostly amounts of invoice size; now and then the whole range, sums beyond it included.
      if (!Huge)
        V = Raw(V.GetRaw() % 100000000 / Steps[V.GetPrecision()] * Steps[V.GetPrecision()],
                V.GetPrecision());
      if (V.GetRaw() == Min) V = Raw(Min + 10000, V.GetPrecision());
      Values.push_back(V);
    }
    const std::vector<std::int64_t> Expected = ModelTotal(Values, Places);
    if (Expected.size() != Values.size()) {
      ASSERT_THROW(RoundToTotal(Values, Places), EIntOverflow);
      continue;
    }
    const std::vector<Decimal> Parts = RoundToTotal(Values, Places);
    ASSERT_EQ(Parts.size(), Values.size());
    Wide Sum = 0, PartSum = 0;
    bool AlreadyAddUp = true;
    for (std::size_t I = 0; I < Parts.size(); ++I) {
      ASSERT_EQ(Parts[I].GetRaw(), Expected[I]) << "part " << I << " of " << Count;
      ASSERT_EQ(Parts[I].GetPrecision(), Places);
      const Wide Off = Wide(Parts[I].GetRaw()) - Values[I].GetRaw();
      ASSERT_TRUE(Off < Steps[Places] && Off > -Wide(Steps[Places])) << "part " << I;
      Sum += Values[I].GetRaw();
      PartSum += Parts[I].GetRaw();
      AlreadyAddUp = AlreadyAddUp && Values[I].GetRaw() % Steps[Places] == 0;
    }
    // The parts' total is the sum rounded half away from zero: within half a step of it, a tie
    // away from zero.
    const Wide Twice = (Sum - PartSum) * 2, Step = Steps[Places];
    ASSERT_TRUE((Twice < Step && Twice > -Step) || (Twice == Step && Sum < 0) ||
                (Twice == -Step && Sum > 0))
        << "total of " << Count;
    if (AlreadyAddUp) {
      for (std::size_t I = 0; I < Parts.size(); ++I) ASSERT_EQ(Parts[I], Values[I]);
    }
    // A credit note mirrors its invoice.
    std::vector<Decimal> Negated;
    for (const Decimal& V : Values) Negated.push_back(-V);
    const std::vector<Decimal> Mirror = RoundToTotal(Negated, Places);
    for (std::size_t I = 0; I < Parts.size(); ++I)
      ASSERT_EQ(Mirror[I].GetRaw(), -Parts[I].GetRaw());
  }
}

}  // namespace
