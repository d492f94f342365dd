// Decimal against an independent model: every operator, precision and operand kind on random
// operands, computed here with exact 128-bit integers and an exact reading of doubles (their
// binary significand and exponent), comparing values, precisions and the exception raised.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "DecimalTesting.h"
#include "value/RoundRaw.h"
#include "vcl/Int128.h"

namespace {

using voskel_test::Apply;
using voskel_test::Op;
using voskel_test::Operand;
using Wide = System::Int128;

constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();

// Describe indexes its name table by these values, so the order here and the order of the names
// there must stay the same.
enum class Kind { Value, Overflow, DivByZero, InvalidOp, OtherError };

// Either a value or an error. Raw, Precision and Flags count only while K is Value; with an error
// kind they keep their defaults and the comparison ignores them.
struct Outcome {
  Kind K = Kind::Value;
  std::int64_t Raw = 0;
  unsigned int Precision = 0;
  int Flags = 0;  // comparisons: one bit per relation

  bool operator==(const Outcome& O) const {
    return K == O.K &&
           (K != Kind::Value || (Raw == O.Raw && Precision == O.Precision && Flags == O.Flags));
  }
};

std::string Describe(const Outcome& O) {
  const char* Names[] = {"value", "EIntOverflow", "EDivByZero", "EInvalidOp", "other error"};
  std::ostringstream S;
  S << Names[static_cast<int>(O.K)];
  if (O.K == Kind::Value) S << " raw " << O.Raw << " p" << O.Precision << " flags " << O.Flags;
  return S.str();
}

// Works in 128 bits and gives 1 for N = 0. Callers pass 4 - P as an unsigned number, so P must not
// exceed 4, or N would wrap to a huge count.
Wide Pow10(unsigned int N) {
  Wide P = 1;
  while (N--) P *= 10;
  return P;
}

bool Fits(Wide V) {
  return V >= Min && V <= Max;
}

// RoundRaw as its rule is written: add the signed half-step, divide truncating, multiply back.
Wide ModelRound(unsigned int Digits, Wide V) {
  // The sum below is done in 128 bits, so adding the half-step to a value near Max or Min cannot
  // overflow. With two digits, Step is 100 and Half 50: 12350 becomes 12400 / 100 * 100 = 12400,
  // 12349 becomes 12399 and then 12300, and -12350 goes to -12400.
  if (Digits == 0) return V;
  const Wide Step = Pow10(Digits), Half = Step / 2;
  return (V + (V < 0 ? -Half : Half)) / Step * Step;
}

// X * 10^P rounded to the nearest integer, ties to even, from the exact binary value of X.
// False for NaN and infinities. Magnitudes far beyond the raw range come back as 2^100.
bool ScaledDouble(double X, unsigned int P, Wide& Result) {
  if (!std::isfinite(X)) return false;
  int E = 0;
  // frexp leaves a fraction in [0.5, 1), so scaling it by 2^53 gives a whole number holding each
  // significant bit of X, subnormals included. The sign is set aside here and put back at the end,
  // which lets the shifts and the tie test work on a magnitude.
  const double M = std::frexp(X, &E);
  const bool Negative = M < 0;
  Wide Magnitude = static_cast<Wide>(static_cast<std::int64_t>(std::ldexp(std::fabs(M), 53)));
  // The significand is below 2^53 and 10^P is at most 10^4, so the product stays below 2^67 and is
  // exact.
  Magnitude *= Pow10(P);
  const int Shift = 53 - E;  // X * 10^P = Magnitude / 2^Shift
  if (Shift <= 0) {
    // A shift of up to 40 keeps the magnitude below 2^107, within 128 bits. Beyond that the exact
    // number no longer matters, and 2^100 stands for "too large", which ModelDouble refuses.
    Magnitude = -Shift > 40 ? Wide(1) << 100 : Magnitude << -Shift;  // 2^40 is out of range
  } else if (Shift > 100) {
    Magnitude = 0;  // below 2^-33
  } else {
    // For 2.5 at P = 0, Whole is 2 and Rest equals Half; 2 is even, so it stays 2. For 3.5, Whole
    // is 3, which is odd, and the tie goes up to 4.
    const Wide Whole = Magnitude >> Shift;
    const Wide Rest = Magnitude - (Whole << Shift);
    const Wide Half = Wide(1) << (Shift - 1);
    Magnitude = Whole + (Rest > Half || (Rest == Half && (Whole & 1)) ? 1 : 0);
  }
  Result = Negative ? -Magnitude : Magnitude;
  return true;
}

// The raw value of X stored at precision P, or InvalidOp.
Outcome ModelDouble(double X, unsigned int P) {
  Wide N;
  if (!ScaledDouble(X, P, N)) return {Kind::InvalidOp};
  // Even the 2^100 marker times 10^4 stays below 2^127, so this product is valid before the range
  // test on the next line. A double outside the raw range counts as InvalidOp, whereas an
  // arithmetic result outside it is an Overflow in Result.
  const Wide RawValue = N * Pow10(4 - P);
  if (N > (Wide(1) << 70) || N < -(Wide(1) << 70) || !Fits(RawValue)) return {Kind::InvalidOp};
  return {Kind::Value, static_cast<std::int64_t>(RawValue), P};
}

// Rounding comes before the range test, and the order matters both ways. At precision 2, Max + 1
// ends in 5808, rounds down to 5800 and fits again. At precision 0, Max itself fits but rounds up
// past the range and becomes an Overflow.
Outcome Result(Wide V, unsigned int Precision) {
  const Wide Rounded = ModelRound(4 - Precision, V);
  if (!Fits(Rounded)) return {Kind::Overflow};
  return {Kind::Value, static_cast<std::int64_t>(Rounded), Precision};
}

// Brings the right operand to ten-thousandths in R, picks the precision of the result, then
// computes exactly and leaves rounding and range to Result. A compound operator keeps the left
// precision; a binary one with a Decimal on the right takes the larger of the two.
Outcome ModelOperator(Op O, const Decimal& Left, const Operand& Right) {
  const Wide A = Left.GetRaw();
  const unsigned int PA = Left.GetPrecision();
  const bool Compound = voskel_test::IsCompound(O);
  Wide R = 0;
  unsigned int Precision = PA;
  if (const Decimal* B = std::get_if<Decimal>(&Right)) {
    R = B->GetRaw();
    if (!Compound && B->GetPrecision() > PA) Precision = B->GetPrecision();
  } else if (const int* N = std::get_if<int>(&Right)) {
    R = Wide(*N) * 10000;
  } else {
    // A double is rounded at the left operand's precision before the arithmetic, so 0.004 at
    // precision 2 becomes 0 and divides as zero. If it cannot be converted, that error is the
    // outcome, whichever operator was asked for.
    const Outcome X = ModelDouble(std::get<double>(Right), PA);
    if (X.K != Kind::Value) return X;
    R = X.Raw;
  }
  switch (O) {
    case Op::Add:
    case Op::AddAssign:
      return Result(A + R, Precision);
    case Op::Sub:
    case Op::SubAssign:
      return Result(A - R, Precision);
    case Op::Mul:
    case Op::MulAssign:
      // The product of two raw values is at most 2^126, so it is exact here. The division drops
      // the digits past ten-thousandths before Result rounds: 3 * 5000 / 10000 gives 1, not 2.
      return Result(A * R / 10000, Precision);
    case Op::Div:
    case Op::DivAssign:
      if (R == 0) return {Kind::DivByZero};
      // Scaling the dividend first keeps four places in the quotient: 20000 * 10000 / 30000 is
      // 6666, cut toward zero.
      return Result(A * 10000 / R, Precision);
    case Op::Mod:
    case Op::ModAssign:
      if (R == 0) return {Kind::DivByZero};
      // The remainder takes the sign of the left operand: -75000 % 20000 is -15000. The binary
      // form is stored at precision 2 whatever the left precision is, the compound form at the
      // left one.
      return Result(A % R, O == Op::Mod ? 2 : PA);
  }
  return {Kind::OtherError};
}

// Draws operands that crowd around the places where rounding, ties and range checks change their
// answer. The seed is fixed, so a failure comes back on the next run of the same build.
class Generator {
 public:
  explicit Generator(std::uint64_t Seed) : FRng(Seed) {}

  std::uint64_t Next() { return FRng(); }
  // Gives a number from 0 to N - 1; N must be positive.
  std::int64_t Below(std::int64_t N) { return static_cast<std::int64_t>(FRng() % N); }

  std::int64_t RawValue() {
    switch (Below(6)) {
      case 0:
        return Below(2000001) - 1000000;
      case 1:  // every magnitude
        // Shifting random bits right by 0 to 63 places gives each bit length a similar share;
        // plain random bits would nearly all be huge.
        return static_cast<std::int64_t>(FRng()) >> Below(64);
      case 2:
        // Within 30000 of an end of the range, that is within three units, so small additions and
        // rounding often cross it.
        return Below(2) ? Max - Below(30000) : Min + Below(30000);
      case 3:
        return (Below(2000001) - 1000000) * 10000;
      case 4: {  // halfway between steps of some precision
        const std::int64_t Step =
            static_cast<std::int64_t>(Pow10(static_cast<unsigned>(Below(4)) + 1));
        return (Below(200001) - 100000) * Step + (Below(2) ? Step / 2 : -Step / 2);
      }
      default: {
        const std::int64_t Small[] = {0, 1, -1, 10000, -10000, 5000, -5000};
        return Small[Below(7)];
      }
    }
  }

  // Cutting R toward zero to a multiple of the step means the constructor has nothing left to
  // round and cannot overflow. At P = 2, 12350 becomes 12300 and -12350 becomes -12300.
  Decimal Value() {
    const unsigned int P = static_cast<unsigned int>(Below(5));
    const std::int64_t Step = static_cast<std::int64_t>(Pow10(4 - P));
    const std::int64_t R = RawValue();
    return Decimal(R - R % Step, P);
  }

  // The first range, -10 to 10, makes zero divisors common. INT_MIN and INT_MAX test the
  // whole-unit scaling at its ends.
  int Int() {
    switch (Below(4)) {
      case 0:
        return static_cast<int>(Below(21) - 10);
      case 1:
        return static_cast<int>(static_cast<std::uint32_t>(FRng()));
      case 2:
        return Below(2) ? INT_MAX : INT_MIN;
      default:
        return static_cast<int>(Below(20001) - 10000);
    }
  }

  // Mixes doubles that are exact ties, doubles one representable step away from a tie, and values
  // that cannot be stored.
  double Double() {
    switch (Below(7)) {
      case 0:
        return static_cast<double>(RawValue()) / 10000.0;
      case 1:  // exact binary fractions, many of them ties at some precision
        return static_cast<double>(Below(200001) - 100000) / static_cast<double>(1 << Below(12));
      case 2:
        return static_cast<double>(Below(2000001) - 1000000) /
               static_cast<double>(
                   static_cast<std::int64_t>(Pow10(static_cast<unsigned>(Below(7)))));
      case 3: {  // near a tie at some precision, held just above or below it
        const double Tie =
            (static_cast<double>(Below(20001) - 10000) + 0.5) /
            static_cast<double>(static_cast<std::int64_t>(Pow10(static_cast<unsigned>(Below(5)))));
        return Below(3) == 0 ? std::nextafter(Tie, Below(2) ? 1e300 : -1e300) : Tie;
      }
      case 4:
        return std::ldexp(static_cast<double>(Below(2000001) - 1000000),
                          static_cast<int>(Below(80)) - 40);
      case 5: {
        // Near 9.2e14 neighbouring doubles are 0.125 apart, so 922337203685477.5 is the last one
        // under the top raw value and 922337203685477.625 the first above it. The count passed to
        // Below must match the number of entries.
        const double Special[] = {std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  0.0,
                                  -0.0,
                                  1e15,
                                  -1e15,
                                  1e19,
                                  922337203685477.5,
                                  -922337203685477.5,
                                  922337203685477.625,
                                  9007199254740993.0,
                                  1e-300,
                                  DBL_MAX,
                                  std::numeric_limits<double>::denorm_min()};
        return Special[Below(15)];
      }
      default:
        return static_cast<double>(static_cast<std::int64_t>(FRng()) >> Below(64)) / 10000.0;
    }
  }

  // Modulo is drawn with int divisors alone; the other operators get each of the three operand
  // kinds.
  Operand Right(Op O) {
    if (O == Op::Mod || O == Op::ModAssign) return Int();
    switch (Below(3)) {
      case 0:
        return Value();
      case 1:
        return Int();
      default:
        return Double();
    }
  }

 private:
  std::mt19937_64 FRng;
};

// Turns a raised error into an Outcome. The handler for Exception has to stay last, since the
// classes above it derive from it and would otherwise be reported as OtherError.
template <typename F>
Outcome Observe(F Call) {
  try {
    return Call();
  } catch (const EDivByZero&) {
    return {Kind::DivByZero};
  } catch (const EIntOverflow&) {
    return {Kind::Overflow};
  } catch (const EInvalidOp&) {
    return {Kind::InvalidOp};
  } catch (const Exception&) {
    return {Kind::OtherError};
  }
}

Outcome Of(const Decimal& D) {
  return {Kind::Value, D.GetRaw(), D.GetPrecision()};
}

std::string Show(const Decimal& D) {
  return std::to_string(D.GetRaw()) + "p" + std::to_string(D.GetPrecision());
}

std::string Show(const Operand& O) {
  if (const Decimal* D = std::get_if<Decimal>(&O)) return "Decimal " + Show(*D);
  if (const int* N = std::get_if<int>(&O)) return "int " + std::to_string(*N);
  std::ostringstream S;
  // Seventeen significant digits are enough to restore the exact double from a failure message.
  S.precision(17);
  S << "double " << std::get<double>(O);
  return S.str();
}

// Packs the six relations into one number, so that inconsistent operators show up too: equal gives
// 49, less 22, greater 42. ActualRelations must use the same bit order.
int Relations(std::int64_t A, Wide R) {
  return (A == R) | (A != R) << 1 | (A < R) << 2 | (A > R) << 3 | (A <= R) << 4 | (A >= R) << 5;
}

template <typename T>
int ActualRelations(const Decimal& A, const T& B) {
  return (A == B) | (A != B) << 1 | (A < B) << 2 | (A > B) << 3 | (A <= B) << 4 | (A >= B) << 5;
}

TEST(DecimalDifferential, OperatorsMatchTheExactModel) {
  Generator G(0x5eed2024);
  constexpr int Cases = 300000;
  int Failures = 0;
  const auto Check = [&](const Outcome& Actual, const Outcome& Expected, const std::string& What) {
    if (Actual == Expected) return;
    ADD_FAILURE() << What << ": got " << Describe(Actual) << ", model " << Describe(Expected);
    ++Failures;
  };
  const Op Ops[] = {Op::Add,       Op::Sub,       Op::Mul,       Op::Div,       Op::Mod,
                    Op::AddAssign, Op::SubAssign, Op::MulAssign, Op::DivAssign, Op::ModAssign};

  // Ten mismatches end the run, so one broken rule does not bury the log under thousands of
  // failures.
  for (int I = 0; I < Cases && Failures < 10; ++I) {
    const Decimal Left = G.Value();
    const int Family = static_cast<int>(G.Below(10));
    if (Family < 6) {  // binary and compound operators
      const Op O = Ops[G.Below(10)];
      const Operand Right = G.Right(O);
      // Apply may change its left operand, so it gets a copy; the model and the messages read the
      // untouched Left.
      Decimal Target = Left;
      const Outcome Actual = Observe([&] { return Of(Apply(O, Target, Right)); });
      const Outcome Expected = ModelOperator(O, Left, Right);
      const std::string What =
          Show(Left) + " op" + std::to_string(static_cast<int>(O)) + " " + Show(Right);
      Check(Actual, Expected, What);
      // A failed operator, and every binary one, leaves the left operand as it was.
      const bool Changes = voskel_test::IsCompound(O) && Actual.K == Kind::Value;
      Check(Of(Target), Changes ? Actual : Of(Left), What + " (left operand)");
    } else if (Family == 6) {  // comparisons
      const Operand Right = G.Right(Op::Add);
      Outcome Expected{Kind::Value, 0, 0};
      Outcome Actual{Kind::Value, 0, 0};
      if (const Decimal* B = std::get_if<Decimal>(&Right)) {
        Expected.Flags = Relations(Left.GetRaw(), B->GetRaw());
        Actual.Flags = ActualRelations(Left, *B);
      } else if (const int* N = std::get_if<int>(&Right)) {
        Expected.Flags = Relations(Left.GetRaw(), Wide(*N) * 10000);
        Actual.Flags = ActualRelations(Left, *N);
      } else {
        const double X = std::get<double>(Right);
        // Comparisons read a double at precision 4 whatever the left precision is, unlike
        // arithmetic, which uses the left one.
        const Outcome R = ModelDouble(X, 4);
        if (R.K != Kind::Value)
          Expected = R;
        else
          Expected.Flags = Relations(Left.GetRaw(), R.Raw);
        Actual = Observe([&] { return Outcome{Kind::Value, 0, 0, ActualRelations(Left, X)}; });
      }
      Check(Actual, Expected, Show(Left) + " compared with " + Show(Right));
    } else if (Family == 7) {  // unary operators, increments, operator int
      const int Which = static_cast<int>(G.Below(7));
      Decimal Target = Left;
      const Wide A = Left.GetRaw();
      const unsigned int P = Left.GetPrecision();
      Outcome Expected;
      Outcome Actual;
      switch (Which) {
        case 0:
          // In 128 bits -Min is 2^63, one past Max, so this is the one negation that overflows.
          Expected = Fits(-A) ? Outcome{Kind::Value, static_cast<std::int64_t>(-A), P}
                              : Outcome{Kind::Overflow};
          Actual = Observe([&] { return Of(-Target); });
          break;
        case 1:
          // The "true" result is one ten-thousandth rounded to the precision, so it survives at
          // precision 4 and becomes 0 at any lower one.
          Expected = {Kind::Value, static_cast<std::int64_t>(A == 0 ? ModelRound(4 - P, 1) : 0), P};
          Actual = Observe([&] { return Of(!Target); });
          break;
        case 2:
        case 3:
          Expected = Result(A + 10000, P);
          Actual = Observe([&] { return Of(Which == 2 ? ++Target : Target++); });
          // The postfix forms return the old value, so the changed Target is compared with the
          // model instead; prefix and postfix can then share one expectation.
          if (Which == 3 && Actual.K == Kind::Value) Actual = Of(Target);
          break;
        case 4:
        case 5:
          Expected = Result(A - 10000, P);
          Actual = Observe([&] { return Of(Which == 4 ? --Target : Target--); });
          if (Which == 5 && Actual.K == Kind::Value) Actual = Of(Target);
          break;
        default: {
          const Wide Whole = A / 10000;
          // The range test looks at the truncated number, so a fraction beyond INT_MAX or INT_MIN
          // still converts.
          Expected = Whole >= INT_MIN && Whole <= INT_MAX
                         ? Outcome{Kind::Value, static_cast<std::int64_t>(Whole), 0}
                         : Outcome{Kind::Overflow};
          Actual = Observe([&] { return Outcome{Kind::Value, static_cast<int>(Target), 0}; });
        }
      }
      Check(Actual, Expected, Show(Left) + " unary " + std::to_string(Which));
      if (Actual.K != Kind::Value) Check(Of(Target), Of(Left), "unchanged after failure");
    } else if (Family == 8) {  // assignments and precision changes
      const int Which = static_cast<int>(G.Below(4));
      Decimal Target = Left;
      const unsigned int P = Left.GetPrecision();
      Outcome Expected;
      Outcome Actual;
      std::string What = Show(Left);
      if (Which == 0) {
        const Decimal Source = G.Value();
        What += " = " + Show(Source);
        Expected = Result(Source.GetRaw(), P);
        Actual = Observe([&] { return Of(Target = Source); });
      } else if (Which == 1) {
        const int N = G.Int();
        What += " = int " + std::to_string(N);
        // No rounding or range test is needed: an int times 10000 is a whole number of units and
        // stays far inside 64 bits.
        Expected = {Kind::Value, static_cast<std::int64_t>(Wide(N) * 10000), P};
        Actual = Observe([&] { return Of(Target = N); });
      } else if (Which == 2) {
        const double X = G.Double();
        What += " = " + Show(Operand(X));
        Expected = ModelDouble(X, P);
        Actual = Observe([&] { return Of(Target = X); });
      } else {
        const unsigned int To = static_cast<unsigned int>(G.Below(5));
        What += " SetPrecision " + std::to_string(To);
        Expected = Result(Left.GetRaw(), To);
        Actual = Observe([&] {
          Target.SetPrecision(To);
          return Of(Target);
        });
      }
      Check(Actual, Expected, What);
      if (Actual.K != Kind::Value) Check(Of(Target), Of(Left), What + " (unchanged)");
    } else {  // constructors and RoundRaw on arbitrary raw values and doubles
      const unsigned int P = static_cast<unsigned int>(G.Below(5));
      const int Which = static_cast<int>(G.Below(3));
      if (Which == 0) {
        const std::int64_t V = G.RawValue();
        // Moves up to nine ten-thousandths toward zero, so R can leave the rounding steps without
        // overflowing at either end.
        const std::int64_t R = V >= 0 ? V - G.Below(10) : V + G.Below(10);  // off the steps
        Check(Observe([&] { return Of(Decimal(R, P)); }), Result(R, P),
              "Decimal(raw " + std::to_string(R) + ", " + std::to_string(P) + ")");
        // RoundRaw is called directly on the same input and must agree with the constructor in
        // both value and error. P is copied into the outcome merely to match the model's.
        const Outcome Rounded = Observe([&] {
          return Outcome{Kind::Value, Voskel::RoundRaw(4 - P, R), P};
        });
        Check(Rounded, Result(R, P), "RoundRaw");
      } else if (Which == 1) {
        const double X = G.Double();
        Check(Observe([&] { return Of(Decimal(X, P)); }), ModelDouble(X, P),
              "Decimal(" + Show(Operand(X)) + ", " + std::to_string(P) + ")");
      } else {
        Check(Observe([&] { return Of(Decimal(Left, P)); }), Result(Left.GetRaw(), P),
              "Decimal(" + Show(Left) + ", " + std::to_string(P) + ")");
      }
    }
  }
}

}  // namespace
