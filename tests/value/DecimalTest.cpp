// Decimal values: construction, precision, assignment, conversions and the operators, as tables
// of small cases, plus the errors that replace overflow, zero divisors and unusable doubles.
#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cmath>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "DecimalTesting.h"

namespace {

using voskel_test::Apply;
using voskel_test::Op;
using voskel_test::Operand;
using voskel_test::Raw;

// Raw values count ten-thousandths, so these ends are 922337203685477.5807 and
// -922337203685477.5808. Many cases below depend on those last four digits, 5807 and 5808.
constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// The precision error is told from other exceptions of the same base class by this text, compared
// byte for byte.
const AnsiString PrecisionMessage =
    "\xcd\xe5\xef\xf0\xe0\xe2\xe8\xeb\xfc\xed\xe0\xff \xf2\xee\xf7\xed\xee\xf1\xf2\xfc.";

// Value is evaluated once, into a copy, so an expression with side effects such as D++ can be
// passed. The do/while makes the macro one statement, which lets it follow an if without braces.
#define EXPECT_DECIMAL(Value, ExpectedRaw, ExpectedPrecision) \
  do {                                                        \
    const Decimal Actual_ = (Value);                          \
    EXPECT_EQ(Actual_.GetRaw(), ExpectedRaw);                 \
    EXPECT_EQ(Actual_.GetPrecision(), ExpectedPrecision);     \
  } while (0)

TEST(Decimal, DefaultIsZeroAtPrecisionTwo) {
  EXPECT_DECIMAL(Decimal(), 0, 2u);
}

TEST(Decimal, RawValuesRoundHalfAwayFromZero) {
  struct Case {
    std::int64_t Raw;
    unsigned int Precision;
    std::int64_t Expected;
  };
  // At precision P the step is 10^(4-P) raw units, and half a step moves away from zero: 12350 at
  // 2 has step 100 and remainder 50, so it becomes 12400, while 12349 becomes 12300. Max ends in
  // 5807 and Min in 5808, so at precision 2 they lose 7 and 8 and still fit.
  const Case Cases[] = {
      {12345, 2, 12300},
      {12350, 2, 12400},
      {-12350, 2, -12400},
      {12349, 2, 12300},
      {25000, 0, 30000},
      {-25000, 0, -30000},
      {24999, 0, 20000},
      {5000, 0, 10000},
      {4999, 0, 0},
      {-4999, 0, 0},
      {15, 3, 20},
      {-15, 3, -20},
      {14, 3, 10},
      {1234567, 4, 1234567},
      {Max, 4, Max},
      {Min, 4, Min},
      {Max, 2, Max - 7},
      {Min, 2, Min + 8},
      {Max - 5807, 0, Max - 5807},
      {-499, 1, 0},
      {-500, 1, -1000},
      {Max - 807, 3, Max - 807},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Raw) + " at " + std::to_string(C.Precision));
    EXPECT_DECIMAL(Decimal(C.Raw, C.Precision), C.Expected, C.Precision);
  }
}

// 0.00005 is held just above the tie and 0.00015 just below, though the double products
// 0.00005 * 10000 and 0.00015 * 10000 are 0.5 and 1.4999999999999998.
TEST(Decimal, DoublesRoundFromTheirExactValueTiesToEven) {
  struct Case {
    double Value;
    unsigned int Precision;
    std::int64_t Expected;
  };
  // Ties exist only where the double is exactly halfway: 2.5 goes to 2 and 3.5 to 4. 1.005 and
  // 2.675 are stored slightly below their decimal text and go down, 0.135 slightly above and goes
  // up to 0.14.
  const Case Cases[] = {
      {2.5, 0, 20000},
      {3.5, 0, 40000},
      {-2.5, 0, -20000},
      {0.5, 0, 0},
      {1.5, 0, 20000},
      {-1.5, 0, -20000},
      {0.125, 2, 1200},
      {0.375, 2, 3800},
      {1.005, 2, 10000},
      {2.675, 2, 26700},
      {0.135, 2, 1400},
      {0.1, 4, 1000},
      {-0.125, 2, -1200},
      {0.00005, 4, 1},
      {0.00015, 4, 1},
      {1e-300, 4, 0},
      {-0.0, 2, 0},
      {922337203685477.5, 4, 9223372036854775000},
      {-922337203685476.5, 0, -9223372036854760000},
      {123456789.12345678, 4, 1234567891235},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Value) + " at " + std::to_string(C.Precision));
    EXPECT_DECIMAL(Decimal(C.Value, C.Precision), C.Expected, C.Precision);
  }
}

TEST(Decimal, DoublesFollowTheCurrentRoundingMode) {
  // Volatile keeps the conversion from being computed at compile time, where the mode set on the
  // next line would not count.
  volatile double Value = 2.1;
  ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
  const std::int64_t Up = Decimal(Value, 0).GetRaw();
  std::fesetround(FE_TONEAREST);
  EXPECT_EQ(Up, 30000);
  EXPECT_EQ(Decimal(Value, 0).GetRaw(), 20000);
  // The conversion must leave the caller's rounding mode as it found it.
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);

  // In every mode, against the exact product in extended precision rounded by the same mode:
  // whole numbers and halves, near them, and arbitrary values.
  std::mt19937_64 Rng(99);
  for (const int Mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    int Mismatches = 0;
    for (int I = 0; I < 20000; ++I) {
      const unsigned int P = static_cast<unsigned int>(Rng() % 5);
      const double Scale = std::pow(10.0, P);
      const double Base = static_cast<double>(static_cast<std::int64_t>(Rng() % 2000001) - 1000000);
      // I % 3 picks halves of a step, whole steps, or a value scaled by a power of two from -40 to
      // 19. I % 2 below then moves every other value to a neighbouring double, so each of the
      // three kinds is tried both as computed and just beside it.
      double X = I % 3 == 0   ? (Base + 0.5) / Scale
                 : I % 3 == 1 ? Base / Scale
                              : std::ldexp(Base, static_cast<int>(Rng() % 60) - 40);
      if (I % 2) X = std::nextafter(X, Rng() % 2 ? 1e300 : -1e300);
      // The mode is set only after X is ready, so the input does not depend on it, and is put back
      // before anything is reported.
      std::fesetround(Mode);
      // A double has 53 significant bits and 10000 is 625 * 16, which adds at most 10, so the
      // product is exact where long double keeps 64 bits.
      const long double Exact = static_cast<long double>(X) * static_cast<long double>(Scale);
      const bool Fits = std::fabs(Exact) < 9e14L * static_cast<long double>(Scale);
      // llrint rounds by the current mode and gives a count of steps; the factor turns it into raw
      // units. At precision 2 Scale is 100, so each step counts 100.
      const std::int64_t Expected =
          Fits ? std::llrint(Exact) * static_cast<std::int64_t>(10000 / Scale) : 0;
      const std::int64_t Actual = Fits ? Decimal(X, P).GetRaw() : 0;
      std::fesetround(FE_TONEAREST);
      // At most four mismatches are printed for each mode; the first already fails the test.
      if (Actual != Expected && ++Mismatches < 5)
        ADD_FAILURE() << "mode " << Mode << ": " << X << " at " << P << " gave " << Actual
                      << ", expected " << Expected;
    }
  }
}

TEST(Decimal, IntsAreWholeUnits) {
  EXPECT_DECIMAL(Decimal(7, 0), 70000, 0u);
  EXPECT_DECIMAL(Decimal(-3, 2), -30000, 2u);
  // Widened to 64 bits before multiplying, since INT_MIN * 10000 does not fit an int.
  EXPECT_DECIMAL(Decimal(INT_MIN, 4), std::int64_t{INT_MIN} * 10000, 4u);
  EXPECT_DECIMAL(Decimal(INT_MAX, 0), std::int64_t{INT_MAX} * 10000, 0u);
}

// The factories read counts of steps and of whole units, where the constructor reads raw values.
TEST(Decimal, FactoriesTakeStepsAndWholeUnits) {
  // 1999 steps of 0.01 are 19.99, raw 199900. The constructor takes the same 1999 as 0.1999 and
  // rounds it to 0.20, raw 2000, as the contrast line below shows.
  EXPECT_DECIMAL(Decimal::FromSteps(1999, 2), 199900, 2u);
  EXPECT_DECIMAL(Decimal::FromSteps(-7, 0), -70000, 0u);
  EXPECT_DECIMAL(Decimal::FromSteps(12345, 4), 12345, 4u);
  EXPECT_DECIMAL(Decimal::FromSteps(Max, 4), Max, 4u);
  EXPECT_DECIMAL(Decimal::FromSteps(Min / 10, 3), Min / 10 * 10, 3u);
  EXPECT_DECIMAL(Decimal::FromUnits(5, 2), 50000, 2u);
  EXPECT_DECIMAL(Decimal::FromUnits(-922337203685477, 0), -9223372036854770000, 0u);
  EXPECT_DECIMAL(Decimal::FromUnits(0, 4), 0, 4u);
  EXPECT_EQ(Decimal(1999LL, 2).GetRaw(), 2000);  // the constructor's rule, for contrast
  // One step more than Max / 10 no longer fits once multiplied by 10. For whole units the limit is
  // 922337203685477, so 922337203685478 fails with either sign.
  EXPECT_THROW(Decimal::FromSteps(Max / 10 + 1, 3), EIntOverflow);
  EXPECT_THROW(Decimal::FromSteps(Min, 2), EIntOverflow);
  EXPECT_THROW(Decimal::FromUnits(922337203685478, 2), EIntOverflow);
  EXPECT_THROW(Decimal::FromUnits(-922337203685478, 2), EIntOverflow);
  // Max would overflow at any precision below 4, so with precision 5 the kind of exception shows
  // which check ran first. EIntOverflow is caught before Exception, its base, or the wrong error
  // would land in the general handler.
  for (const auto& Make : {Decimal::FromSteps, Decimal::FromUnits}) {
    try {
      Make(Max, 5);  // the precision is checked first
      ADD_FAILURE() << "precision 5 accepted";
    } catch (const EIntOverflow&) {
      ADD_FAILURE() << "overflow reported before the precision";
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message, PrecisionMessage);
    }
  }
}

// Which constructor an ordinary call picks: 64-bit integers are raw, smaller ones whole units,
// floating point goes through double, text is read. The rule goes by width, so long and size_t
// (64 bits on 64-bit Linux, 32 on Win32) fall on either side.
TEST(Decimal, OrdinaryCallsPickTheExpectedConstructor) {
  const std::int64_t Int64 = 5;
  const std::size_t Size = 5;
  // The expected raw value for an integer 5 of the given size: 5 itself when it is 8 bytes wide,
  // 50000 when it is narrower and counts whole units.
  const auto RawOf5 = [](std::size_t Bytes) -> std::int64_t { return Bytes == 8 ? 5 : 50000; };
  EXPECT_EQ(Decimal(5LL, 4).GetRaw(), 5);
  EXPECT_EQ(Decimal(5L, 4).GetRaw(), RawOf5(sizeof(long)));
  EXPECT_EQ(Decimal(Int64, 4).GetRaw(), 5);
  EXPECT_EQ(Decimal(5ULL, 4).GetRaw(), 5);
  EXPECT_EQ(Decimal(Size, 4).GetRaw(), RawOf5(sizeof(std::size_t)));
  EXPECT_EQ(Decimal(12345LL, 2).GetRaw(), 12300);
  EXPECT_EQ(Decimal(5, 4).GetRaw(), 50000);
  EXPECT_EQ(Decimal(5u, 4).GetRaw(), 50000);
  // An unsigned value above INT_MAX still counts as whole units and must not turn negative on the
  // way.
  EXPECT_EQ(Decimal(4294967295u, 4).GetRaw(), 42949672950000);
  EXPECT_EQ(Decimal(static_cast<short>(-5), 4).GetRaw(), -50000);
  EXPECT_EQ(Decimal(static_cast<unsigned char>(5), 4).GetRaw(), 50000);
  EXPECT_EQ(Decimal(true, 4).GetRaw(), 10000);
  EXPECT_EQ(Decimal(2.5, 0).GetRaw(), 20000);
  EXPECT_EQ(Decimal(2.5f, 0).GetRaw(), 20000);
  EXPECT_EQ(Decimal(2.5L, 0).GetRaw(), 20000);
  // Text rounds half away from zero, so "2.5" gives 3 where the double 2.5 above gives 2.
  EXPECT_EQ(Decimal("2.5", 0).GetRaw(), 30000);
  EXPECT_EQ(Decimal(std::string("1.5"), 2).GetRaw(), 15000);
  // The largest unsigned 64-bit value has no signed raw counterpart, so it is refused rather than
  // wrapped to -1.
  EXPECT_THROW(Decimal(18446744073709551615ULL, 4), EIntOverflow);
  // The product, 1e600, is beyond a double whether long double holds it or is already infinite, so
  // both kinds of platform expect the same error.
  EXPECT_THROW(Decimal(1e300L * 1e300L, 2), EInvalidOp);
  EXPECT_THROW(Decimal(std::numeric_limits<long double>::quiet_NaN(), 2), EInvalidOp);
}

// Detects whether an expression compiles, to pin down what the overload set accepts.
template <typename A, typename B, typename = void>
struct CanAdd : std::false_type {};
// Chosen only when the sum compiles; otherwise the primary template answers false. An ambiguous
// call counts as not compiling, just like a missing operator.
template <typename A, typename B>
struct CanAdd<A, B, std::void_t<decltype(std::declval<A>() + std::declval<B>())>> : std::true_type {
};
template <typename A, typename B, typename = void>
struct CanLess : std::false_type {};
template <typename A, typename B>
struct CanLess<A, B, std::void_t<decltype(std::declval<A>() < std::declval<B>())>>
    : std::true_type {};
template <typename A, typename B, typename = void>
struct CanAssign : std::false_type {};
// The target is taken as an lvalue, since assignment to a temporary is not the question here.
template <typename A, typename B>
struct CanAssign<A, B, std::void_t<decltype(std::declval<A&>() = std::declval<B>())>>
    : std::true_type {};

static_assert(CanAdd<Decimal, Decimal>::value && CanAdd<Decimal, int>::value &&
              CanAdd<Decimal, double>::value && CanAdd<Decimal, short>::value);
// The Decimal must stand on the left, even though it converts implicitly to int and double. Adding
// an overload or a converting constructor can change these answers, so the refusals are pinned as
// well as the accepted forms.
static_assert(!CanAdd<int, Decimal>::value && !CanAdd<double, Decimal>::value);
static_assert(!CanAdd<Decimal, long long>::value && !CanAdd<Decimal, unsigned>::value);
static_assert(CanLess<Decimal, Decimal>::value && CanLess<Decimal, int>::value &&
              CanLess<Decimal, double>::value);
static_assert(!CanLess<Decimal, long>::value && !CanLess<Decimal, float>::value);
static_assert(CanAssign<Decimal, int>::value && CanAssign<Decimal, double>::value &&
              CanAssign<Decimal, Decimal>::value && !CanAssign<Decimal, long long>::value);
static_assert(std::is_convertible_v<Decimal, double> && std::is_convertible_v<Decimal, int> &&
              std::is_convertible_v<Decimal, AnsiString>);
static_assert(!std::is_constructible_v<bool, Decimal>, "if (d) must not compile");
// A precision must come with the value: a lone int does not make a Decimal.
static_assert(std::is_constructible_v<Decimal, long long, int> &&
              std::is_constructible_v<Decimal, unsigned long, unsigned int> &&
              std::is_constructible_v<Decimal, const char*, int> &&
              !std::is_constructible_v<Decimal, int>);
static_assert(std::is_nothrow_copy_constructible_v<Decimal> && sizeof(Decimal) == 16);

TEST(Decimal, PrecisionChangesRoundOnlyWhenLowered) {
  // 1.2345 becomes 1.23 at precision 2, and going back to 4 does not bring the lost digits back.
  // Lowering to 0 then rounds 1.23 to 1.
  Decimal D = Raw(12345, 4);
  D.SetPrecision(2);
  EXPECT_DECIMAL(D, 12300, 2u);
  D.SetPrecision(4);
  EXPECT_DECIMAL(D, 12300, 4u);
  D.SetPrecision(4);
  EXPECT_DECIMAL(D, 12300, 4u);
  D.SetPrecision(0);
  EXPECT_DECIMAL(D, 10000, 0u);
}

// Expects exactly the precision error: an Exception of the base class with its message.
template <typename F>
void ExpectPrecisionError(F Call) {
  // The derived classes are caught before Exception, their base; in the other order each of them
  // would reach the last handler and be judged by its message alone.
  try {
    Call();
    ADD_FAILURE() << "no exception";
  } catch (const EIntError&) {
    ADD_FAILURE() << "an integer error instead of the precision error";
  } catch (const EMathError&) {
    ADD_FAILURE() << "a floating-point error instead of the precision error";
  } catch (const EConvertError&) {
    ADD_FAILURE() << "a conversion error instead of the precision error";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message, PrecisionMessage);
  }
}

TEST(Decimal, PrecisionAboveFourIsRefusedBeforeAnyChange) {
  // 5 is the first value out of range and UINT_MAX the last. Several calls below also carry a
  // value that is bad in itself, such as NaN or ~0ULL, so they prove that the precision is checked
  // before the value.
  for (const unsigned int Bad : {5u, 17u, UINT_MAX}) {
    SCOPED_TRACE(Bad);
    Decimal D = Raw(12345, 4);
    ExpectPrecisionError([&] { D.SetPrecision(Bad); });
    EXPECT_DECIMAL(D, 12345, 4u);
    ExpectPrecisionError([&] { Decimal(std::int64_t{1}, Bad); });
    ExpectPrecisionError([&] { Decimal(1, Bad); });
    ExpectPrecisionError([&] { Decimal(NaN, Bad); });  // before the double is looked at
    ExpectPrecisionError([&] { Decimal(D, Bad); });
    ExpectPrecisionError([&] { Decimal(AnsiString("1e999999999999999999999"), Bad); });
    ExpectPrecisionError([&] { Decimal(1.5f, Bad); });
    ExpectPrecisionError([&] { Decimal(~0ULL, Bad); });
  }
  // -1 becomes a huge unsigned number and is refused like any other precision above 4.
  ExpectPrecisionError([] { Decimal(1, -1); });
}

TEST(Decimal, CopiesKeepTheSourcePrecisionAssignmentsKeepTheTarget) {
  const Decimal Source = Raw(12355, 4);
  EXPECT_DECIMAL(Decimal(Source), 12355, 4u);
  EXPECT_DECIMAL(Decimal(Source, 2), 12400, 2u);
  Decimal Target = Raw(0, 2);
  // Assignment rounds 1.2355 to the target's two places, giving 1.24, and leaves the source alone.
  // Only construction takes over the source's precision.
  Target = Source;
  EXPECT_DECIMAL(Target, 12400, 2u);
  EXPECT_DECIMAL(Source, 12355, 4u);
  Target = 5;
  EXPECT_DECIMAL(Target, 50000, 2u);
  Decimal Whole = Raw(0, 0);
  // A double is assigned by the double rule, so the tie 2.5 goes to the even 2.
  Whole = 2.5;
  EXPECT_DECIMAL(Whole, 20000, 0u);
  Decimal Self = Raw(12355, 4);
  Decimal& Alias = Self;
  // Self-assignment must change neither the value nor the precision.
  Self = Alias;
  EXPECT_DECIMAL(Self, 12355, 4u);
  Decimal Moved = Raw(0, 1);
  // Assigning from a temporary follows the same rule as from a named value: the target stays at
  // precision 1.
  Moved = Decimal(Raw(12355, 4));
  EXPECT_DECIMAL(Moved, 12000, 1u);
}

TEST(Decimal, ConvertsToIntByTruncationAndToDouble) {
  EXPECT_EQ(static_cast<int>(Raw(19999, 4)), 1);
  EXPECT_EQ(static_cast<int>(Raw(-19999, 4)), -1);
  EXPECT_EQ(static_cast<int>(Raw(-5000, 4)), 0);
  // The fraction is dropped before the range is checked, so INT_MAX plus 0.9999 still fits; the
  // first value refused is INT_MAX + 1.
  EXPECT_EQ(static_cast<int>(Raw(std::int64_t{INT_MAX} * 10000 + 9999, 4)), INT_MAX);
  EXPECT_EQ(static_cast<int>(Raw(std::int64_t{INT_MIN} * 10000 - 9999, 4)), INT_MIN);
  EXPECT_THROW(static_cast<void>(static_cast<int>(Raw((std::int64_t{INT_MAX} + 1) * 10000, 4))),
               EIntOverflow);
  EXPECT_THROW(static_cast<void>(static_cast<int>(Raw(Min, 4))), EIntOverflow);
  EXPECT_EQ(static_cast<double>(Raw(12345, 4)), 1.2345);
  EXPECT_EQ(static_cast<double>(Raw(-1, 4)), -0.0001);
  EXPECT_EQ(static_cast<double>(Raw(Max, 4)), 922337203685477.5807);
  const double Implicit = Raw(15000, 1);
  const int Whole = Raw(25000, 1);
  EXPECT_EQ(Implicit, 1.5);
  EXPECT_EQ(Whole, 2);
}

// One row of the operator table: the operands, the operator, and the raw value and precision of
// the result.
struct OpCase {
  const char* Name;
  Decimal Left;
  Op O;
  Operand Right;
  std::int64_t Raw;
  unsigned int Precision;
};

TEST(Decimal, OperatorsFollowThePrecisionAndRoundingRules) {
  // The rows fix two steps of rounding. A product or quotient is first cut toward zero to
  // ten-thousandths, so 2.0000 / 3.0000 is 0.6666, and then rounded half away from zero to the
  // result's precision, so 2.00 / 3 is 0.67. Two Decimals give the larger precision, while a
  // compound operator keeps the left one. A double is first rounded to the left precision: 1.5 *
  // 0.26 becomes 1.5 * 0.3, or 0.45, then 0.5. A plain % answers at precision 2, with the sign of
  // the dividend.
  const OpCase Cases[] = {
      {"1.5 + 0.25", Raw(15000, 1), Op::Add, Raw(2500, 2), 17500, 2},
      {"0.25 + 1.5", Raw(2500, 2), Op::Add, Raw(15000, 1), 17500, 2},
      {"1.5 += 0.25", Raw(15000, 1), Op::AddAssign, Raw(2500, 2), 18000, 1},
      {"-1.5 += -0.25", Raw(-15000, 1), Op::AddAssign, Raw(-2500, 2), -18000, 1},
      {"1.5 -= 0.25", Raw(15000, 1), Op::SubAssign, Raw(2500, 2), 13000, 1},
      {"1.5 - 0.25", Raw(15000, 1), Op::Sub, Raw(2500, 2), 12500, 2},
      {"1.5 * 0.25", Raw(15000, 1), Op::Mul, Raw(2500, 2), 3800, 2},
      {"-1.5 * 0.25", Raw(-15000, 1), Op::Mul, Raw(2500, 2), -3800, 2},
      {"3 * 0.5000", Raw(30000, 0), Op::Mul, Raw(5000, 4), 15000, 4},
      {"3 *= 0.5000", Raw(30000, 0), Op::MulAssign, Raw(5000, 4), 20000, 0},
      {"-3 *= 0.5000", Raw(-30000, 0), Op::MulAssign, Raw(5000, 4), -20000, 0},
      {"0.0001 * 0.5000", Raw(1, 4), Op::Mul, Raw(5000, 4), 0, 4},
      {"0.0003 * 0.5000", Raw(3, 4), Op::Mul, Raw(5000, 4), 1, 4},
      {"2.0000 / 3.0000", Raw(20000, 4), Op::Div, Raw(30000, 4), 6666, 4},
      {"2.00 / 3", Raw(20000, 2), Op::Div, 3, 6700, 2},
      {"-2.00 / 3", Raw(-20000, 2), Op::Div, 3, -6700, 2},
      {"1.00 / 3", Raw(10000, 2), Op::Div, 3, 3300, 2},
      {"10 / 4", Raw(100000, 0), Op::Div, 4, 30000, 0},
      {"-10 / 4", Raw(-100000, 0), Op::Div, 4, -30000, 0},
      {"1.00 / -1", Raw(10000, 2), Op::Div, -1, -10000, 2},
      {"1.00 /= 0.3000", Raw(10000, 2), Op::DivAssign, Raw(3000, 4), 33300, 2},
      {"1.5 * 0.26 (double)", Raw(15000, 1), Op::Mul, 0.26, 5000, 1},
      {"1.00 + 0.125 (double)", Raw(10000, 2), Op::Add, 0.125, 11200, 2},
      {"1.00 - 0.135 (double)", Raw(10000, 2), Op::Sub, 0.135, 8600, 2},
      {"1.00 / 0.5 (double)", Raw(10000, 2), Op::Div, 0.5, 20000, 2},
      {"1.00 *= 2.5 (double)", Raw(10000, 0), Op::MulAssign, 2.5, 20000, 0},
      {"1.25 + 2", Raw(12500, 2), Op::Add, 2, 32500, 2},
      {"1.25 - 2", Raw(12500, 2), Op::Sub, 2, -7500, 2},
      {"1.25 * -3", Raw(12500, 2), Op::Mul, -3, -37500, 2},
      {"7.5 % 2", Raw(75000, 1), Op::Mod, 2, 15000, 2},
      {"-7.5 % 2", Raw(-75000, 1), Op::Mod, 2, -15000, 2},
      {"7.5 % -2", Raw(75000, 1), Op::Mod, -2, 15000, 2},
      {"7.5 %= 2", Raw(75000, 1), Op::ModAssign, 2, 15000, 1},
      {"5.1234 % 2", Raw(51234, 4), Op::Mod, 2, 11200, 2},
      {"5.1250 % 2", Raw(51250, 4), Op::Mod, 2, 11300, 2},
      {"5.1234 %= 2", Raw(51234, 4), Op::ModAssign, 2, 11234, 4},
      {"7 % 2 at precision 0", Raw(70000, 0), Op::Mod, 2, 10000, 2},
  };
  for (const OpCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Decimal Left = C.Left;
    EXPECT_DECIMAL(Apply(C.O, Left, C.Right), C.Raw, C.Precision);
    // A plain operator must leave its left operand as it was; the compound ones are meant to
    // change it.
    if (!voskel_test::IsCompound(C.O)) EXPECT_DECIMAL(Left, C.Left.GetRaw(), C.Left.GetPrecision());
  }
}

TEST(Decimal, IncrementsAddOneUnitAndUnaryOperatorsKeepThePrecision) {
  Decimal D = Raw(12500, 2);
  // The postfix form returns the old value as a copy; the prefix form returns the object itself,
  // which the address comparison below checks.
  EXPECT_DECIMAL(D++, 12500, 2u);
  EXPECT_DECIMAL(D, 22500, 2u);
  EXPECT_EQ(&++D, &D);
  EXPECT_DECIMAL(D, 32500, 2u);
  EXPECT_DECIMAL(D--, 32500, 2u);
  EXPECT_EQ(&--D, &D);
  EXPECT_DECIMAL(D, 12500, 2u);
  // The step is one whole unit at any precision and crosses zero normally: -0.5 becomes 0.5.
  Decimal Half = Raw(-5000, 2);
  ++Half;
  EXPECT_DECIMAL(Half, 5000, 2u);

  EXPECT_DECIMAL(-Raw(12500, 2), -12500, 2u);
  EXPECT_DECIMAL(-Raw(0, 2), 0, 2u);
  EXPECT_DECIMAL(-Raw(Max, 4), -Max, 4u);
  EXPECT_DECIMAL(!Raw(12500, 2), 0, 2u);
  EXPECT_DECIMAL(!Raw(-1, 4), 0, 4u);
  // Not-zero is one ten-thousandth, which exists only at precision 4. At precision 3 and 0 a raw 1
  // rounds away, so the result there is 0 and cannot serve as a truth value.
  EXPECT_DECIMAL(!Raw(0, 4), 1, 4u);
  EXPECT_DECIMAL(!Raw(0, 3), 0, 3u);
  EXPECT_DECIMAL(!Raw(0, 0), 0, 0u);
}

TEST(Decimal, ComparisonsLookAtTenThousandthsOnly) {
  EXPECT_TRUE(Raw(15000, 1) == Raw(15000, 2));
  EXPECT_TRUE(Raw(15000, 1) < Raw(15100, 2));
  EXPECT_TRUE(Raw(20000, 2) == 2);
  EXPECT_TRUE(Raw(25000, 2) > 2);
  EXPECT_TRUE(Raw(19900, 2) < 2);
  EXPECT_TRUE(Raw(-1, 4) < 0);
  // The double is rounded to ten-thousandths before comparing, so 1.23004 equals 1.23 while
  // 1.23006 becomes 1.2301 and is greater.
  EXPECT_TRUE(Raw(12300, 2) == 1.23004);
  EXPECT_TRUE(Raw(12300, 2) < 1.23006);
  // Unlike in arithmetic, the double is not rounded to the left operand's precision; 5.4 would
  // otherwise become 5 and compare equal.
  EXPECT_FALSE(Raw(50000, 0) == 5.4);
  // Exact ties in binary: 10312.5 and 10937.5 ten-thousandths go to the even neighbour.
  EXPECT_TRUE(Raw(10312, 4) == 1.03125);
  // 10937.5 goes up to 10938 and 10312.5 down to 10312, which is why 10313 is greater than 1.03125
  // in the next check.
  EXPECT_TRUE(Raw(10938, 4) == 1.09375);
  EXPECT_TRUE(Raw(10313, 4) > 1.03125);

  // Every relation against every kind of right operand, below, equal and above.
  const Decimal Value = Raw(20000, 2);
  // Step places the right operand below, at or above Value: by 0.01 for the Decimal and the
  // double, by 1 for the int.
  for (const int Step : {-1, 0, 1}) {
    const Decimal D = Raw(20000 + Step * 100, 2);
    const int I = 2 + Step;
    const double X = 2.0 + Step * 0.01;
    const bool Results[3][6] = {
        {Value == D, Value != D, Value<D, Value> D, Value <= D, Value >= D},
        {Value == I, Value != I, Value<I, Value> I, Value <= I, Value >= I},
        {Value == X, Value != X, Value<X, Value> X, Value <= X, Value >= X},
    };
    // Same order as the columns above: ==, !=, <, >, <=, >=. With Step 1 the right operand is
    // larger, so !=, < and <= hold.
    const bool Expected[6] = {Step == 0, Step != 0, Step > 0, Step < 0, Step >= 0, Step <= 0};
    for (const auto& Row : Results)
      for (int R = 0; R < 6; ++R) EXPECT_EQ(Row[R], Expected[R]) << "step " << Step << " rel " << R;
  }
}

TEST(Decimal, ExactIntermediatesGiveResultsThatFit) {
  // The raw product or the scaled dividend alone would not fit 64 bits.
  EXPECT_DECIMAL(Raw(1000000000000, 4) * Raw(50000000, 4), 5000000000000000, 4u);
  EXPECT_DECIMAL(Raw(-1000000000000, 4) * Raw(50000000, 4), -5000000000000000, 4u);
  EXPECT_DECIMAL(Raw(1000000000000000, 4) / Raw(20000, 4), 500000000000000, 4u);
  // Dividing scales the dividend by 10000 first, so even Max / 1 needs more than 64 bits on the
  // way to a result that fits.
  EXPECT_DECIMAL(Raw(Max, 4) / Raw(10000, 4), Max, 4u);
  // Half of -2^63 with the sign turned is 2^62; negating Min on its own would not fit.
  EXPECT_DECIMAL(Raw(Min, 4) / Raw(-20000, 4), std::int64_t{1} << 62, 4u);
  EXPECT_DECIMAL(Raw(Max, 4) * Raw(10000, 0), Max, 4u);
  EXPECT_DECIMAL(Raw(Max, 4) * Raw(-10000, 0), -Max, 4u);
  EXPECT_DECIMAL(Raw(Max, 4) * 1, Max, 4u);
  EXPECT_DECIMAL(Raw(Min, 4) / 1, Min, 4u);
  // Raw products at the ends of the 64-bit range: exactly -2^63, and one whose half-step for the
  // rounding would not fit.
  EXPECT_DECIMAL(Raw(-4294967296, 4) * Raw(2147483648, 4), -922337203685477, 4u);
  // The product comes to 922337203685477 ten-thousandths after the cut, and precision 2 rounds its
  // last two digits, 77, up to the next hundred. The same factors at precision 4, two lines below,
  // keep the 477.
  EXPECT_DECIMAL(Raw(50790640300, 2) * Raw(181595900, 2), 922337203685500, 2u);
  EXPECT_DECIMAL(Raw(-50790640300, 2) * Raw(181595900, 2), -922337203685500, 2u);
  EXPECT_DECIMAL(Raw(50790640300, 2) * Raw(181595900, 4), 922337203685477, 4u);
  // A sum just past the top that rounds back into range at the left operand's precision.
  Decimal Top = Raw(Max - 7, 2);
  // The exact sum is Max + 1, whose last digits 5808 round to 5800, which is Max - 7 again.
  // Checking the range before rounding would wrongly refuse it.
  Top += Raw(8, 4);
  EXPECT_DECIMAL(Top, Max - 7, 2u);
  Decimal Bottom = Raw(Min + 8, 2);
  // The mirror case: Min - 1 ends in 5809 and rounds back to Min + 8.
  Bottom -= Raw(9, 4);
  EXPECT_DECIMAL(Bottom, Min + 8, 2u);
}

// One operation expected to throw; the exception type is given to ExpectFailures for the whole
// list.
struct FailCase {
  const char* Name;
  Decimal Left;
  Op O;
  Operand Right;
};

template <typename E>
void ExpectFailures(const std::vector<FailCase>& Cases) {
  for (const FailCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Works on a copy, then compares it with the untouched original: a failed operation, compound
    // ones included, must not leave a half-made result or a changed precision.
    Decimal Left = C.Left;
    EXPECT_THROW(Apply(C.O, Left, C.Right), E);
    EXPECT_DECIMAL(Left, C.Left.GetRaw(), C.Left.GetPrecision());
  }
}

TEST(Decimal, ZeroDivisorsRaiseAndChangeNothing) {
  const Decimal A = Raw(12300, 2);
  // The divisor counts as zero after rounding to the left precision: 0.004 at precision 2 and 0.4
  // at precision 0 are both 0 by the time of the division. With Max as the dividend the error is
  // still the zero divisor, not an overflow.
  ExpectFailures<EDivByZero>({
      {"/ Decimal 0", A, Op::Div, Raw(0, 2)},
      {"/= Decimal 0", A, Op::DivAssign, Raw(0, 4)},
      {"/ 0", A, Op::Div, 0},
      {"/= 0", A, Op::DivAssign, 0},
      {"% 0", A, Op::Mod, 0},
      {"%= 0", A, Op::ModAssign, 0},
      {"/ 0.0", A, Op::Div, 0.0},
      {"/ 0.004 at precision 2", A, Op::Div, 0.004},
      {"/= -0.004 at precision 2", A, Op::DivAssign, -0.004},
      {"/ 0.4 at precision 0", Raw(10000, 0), Op::Div, 0.4},
      {"/ 0 at the limit", Raw(Max, 4), Op::Div, Raw(0, 0)},
  });
}

TEST(Decimal, ResultsOutsideTheRawRangeRaiseAndChangeNothing) {
  // Min * -1 and Min / -1 give 2^63, one more than Max. In the last row the sum itself is exactly
  // Max and fits, but its fraction .5807 rounds up at precision 0 to 922337203685478, which does
  // not.
  ExpectFailures<EIntOverflow>({
      {"max + 0.0001", Raw(Max, 4), Op::Add, Raw(1, 4)},
      {"max += 1", Raw(Max, 4), Op::AddAssign, 1},
      {"min - 0.0001", Raw(Min, 4), Op::Sub, Raw(1, 4)},
      {"min -= 1", Raw(Min, 4), Op::SubAssign, 1},
      {"max - min", Raw(Max, 4), Op::Sub, Raw(Min, 4)},
      {"max + 1.0 (double)", Raw(Max - 7, 2), Op::Add, 1.0},
      {"max * 2", Raw(Max, 4), Op::Mul, 2},
      {"min * -1", Raw(Min, 4), Op::Mul, -1},
      {"min / -1", Raw(Min, 4), Op::Div, -1},
      {"min /= -1", Raw(Min, 4), Op::DivAssign, -1},
      {"max * 1.0001", Raw(Max, 4), Op::Mul, Raw(10001, 4)},
      {"10^11 * 10^11", Raw(1000000000000000, 0), Op::MulAssign, Raw(1000000000000000, 0)},
      {"max / 0.5", Raw(Max, 4), Op::Div, Raw(5000, 4)},
      {"10^14 / 0.0001", Raw(1000000000000000000, 0), Op::Div, Raw(1, 4)},
      {"min / -0.0001", Raw(Min, 4), Op::DivAssign, Raw(-1, 4)},
      {"max rounds up at precision 0", Raw(Max - 5807, 0), Op::AddAssign, Raw(5807, 4)},
  });
  // 922337203685477 is the largest whole number that fits, so one more unit fails in both forms.
  // Neither may have changed the value when it throws.
  Decimal Top = Raw(Max - 5807, 0);
  EXPECT_THROW(++Top, EIntOverflow);
  EXPECT_THROW(Top++, EIntOverflow);
  EXPECT_DECIMAL(Top, Max - 5807, 0u);
  Decimal Bottom = Raw(Min + 5808, 0);
  EXPECT_THROW(--Bottom, EIntOverflow);
  EXPECT_THROW(Bottom--, EIntOverflow);
  EXPECT_DECIMAL(Bottom, Min + 5808, 0u);
  // The range has one more negative value than positive ones, so Min has no opposite.
  EXPECT_THROW(-Raw(Min, 4), EIntOverflow);

  Decimal Fine = Raw(Max, 4);
  // Rounding can overflow without any arithmetic: .5807 goes up to the next whole unit here, to .6
  // at precision 1 and to .581 at precision 3, all above Max.
  EXPECT_THROW(Fine.SetPrecision(0), EIntOverflow);
  EXPECT_DECIMAL(Fine, Max, 4u);
  Decimal Coarse = Raw(0, 0);
  EXPECT_THROW(Coarse = Fine, EIntOverflow);
  EXPECT_DECIMAL(Coarse, 0, 0u);
  EXPECT_THROW(Decimal(Fine, 1), EIntOverflow);
  EXPECT_THROW(Decimal(Max, 3), EIntOverflow);
  EXPECT_THROW(Decimal(Min, 0), EIntOverflow);
}

TEST(Decimal, UnusableDoublesRaiseInvalidOpAndChangeNothing) {
  const Decimal A = Raw(12300, 2);
  std::vector<FailCase> Cases;
  // 1e15 is an ordinary double but needs 1e19 ten-thousandths, above the limit of about 9.22e18.
  // Every operator that takes a double must refuse it with EInvalidOp, not with the integer
  // overflow error.
  for (const double X : {NaN, Inf, -Inf, 1e15, -1e15, 1e300}) {
    for (const Op O : {Op::Add, Op::Sub, Op::Mul, Op::Div, Op::AddAssign, Op::SubAssign,
                       Op::MulAssign, Op::DivAssign})
      Cases.push_back({"arithmetic", A, O, X});
  }
  ExpectFailures<EInvalidOp>(Cases);

  for (const double X : {NaN, Inf, -Inf, 1e19, -1e19}) {
    SCOPED_TRACE(X);
    EXPECT_THROW(Decimal(X, 0), EInvalidOp);
    Decimal D = Raw(12300, 2);
    EXPECT_THROW(D = X, EInvalidOp);
    EXPECT_DECIMAL(D, 12300, 2u);
    // Comparisons convert the double too, so even == and != raise for NaN and infinity instead of
    // answering false or true.
    EXPECT_THROW(static_cast<void>(D == X), EInvalidOp);
    EXPECT_THROW(static_cast<void>(D != X), EInvalidOp);
    EXPECT_THROW(static_cast<void>(D < X), EInvalidOp);
    EXPECT_THROW(static_cast<void>(D > X), EInvalidOp);
    EXPECT_THROW(static_cast<void>(D <= X), EInvalidOp);
    EXPECT_THROW(static_cast<void>(D >= X), EInvalidOp);
  }
  // The limits themselves: the top double below 2^63 ten-thousandths fits at precision 4.
  EXPECT_THROW(Decimal(922337203685477.6, 4), EInvalidOp);
  EXPECT_THROW(Decimal(-922337203685477.6, 4), EInvalidOp);
  // Doubles of this size lie 0.125 apart: .5 is held exactly and fits, while .6 is stored as .625
  // and passes the limit of .5807.
  EXPECT_NO_THROW(Decimal(922337203685477.5, 4));
  EXPECT_THROW(Decimal(922337203685478.0, 0), EInvalidOp);
  EXPECT_EQ(Decimal(-922337203685477.0, 0).GetRaw(), -9223372036854770000);
  // Max - 807 ends in 5000, that is .5, the same value as the double.
  EXPECT_TRUE(Raw(Max - 807, 4) == 922337203685477.5);
}

TEST(Decimal, StreamsWriteTheTextWithWidthAndFill) {
  std::ostringstream Out;
  // Trailing zeros are not written, whatever the precision: 1.5 at precision 4 is "1.5". The width
  // pads the whole text on the left and holds for one value only, so -0.5 after it is not padded.
  Out << Raw(123400, 2) << '|' << std::setw(6) << Raw(15000, 4) << '|' << Raw(-5000, 1) << '|'
      << Raw(Min, 4);
  EXPECT_EQ(Out.str(), "12.34|   1.5|-0.5|-922337203685477.5808");
}

}  // namespace
