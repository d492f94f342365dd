// The money kernel: rounding against a 128-bit model to both 64-bit limits, and the text reader
// and writer, their stops, limits and round trip.
#include "vcl/Money.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "vcl/SysUtils.h"

namespace {

namespace Money = System::Money;

constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();

// Half away from zero at 10^Digits written out in 128 bits; false when it leaves 64 bits.
bool ModelRound(unsigned int Digits, std::int64_t Raw, std::int64_t& Result) {
  System::Int128 Step = 1;
  // Stopping at 10^20 keeps Step inside 128 bits for a large Digits and changes no result: twice
  // the largest 64-bit magnitude is about 1.8 * 10^19, still below the step, so every value
  // already rounds to 0.
  for (unsigned int I = 0; I < Digits && I < 20; ++I) Step *= 10;
  const System::Int128 Value = Raw;
  // The remainder takes the sign of Raw, so Value - Rest is the multiple towards zero. For -1500
  // at 3 digits Rest is -500 and Rounded -1000; twice Rest reaches -Step, which moves it on to
  // -2000.
  const System::Int128 Rest = Value % Step;
  System::Int128 Rounded = Value - Rest;
  if (2 * Rest >= Step) Rounded += Step;
  if (2 * Rest <= -Step) Rounded -= Step;
  if (Rounded < Min || Rounded > Max) return false;
  Result = static_cast<std::int64_t>(Rounded);
  return true;
}

TEST(MoneyRound, RoundsHalfAwayFromZeroAtEveryPower) {
  // Digits 0 to 4 are also Decimal's RoundRaw, whose own test has the common cases.
  struct Case {
    unsigned int Digits;
    std::int64_t Raw;
    std::int64_t Expected;
  };
  // Worked for 4 digits: Max ends in 5807, so Max - 2000 ends in 3807 and drops to the multiple at
  // Max - 5807. Min + 6808 is 1000 short of the multiple at Min + 5808 and moves outward to it. At
  // 19 digits the half-step is 5 * 10^18, so 4999999999999999999 still goes to 0.
  const Case Cases[] = {
      {0, Min, Min},  // the row of 10^0 at the minimum, where the cut's sum wraps
      {3, -1500, -2000},
      {4, Max - 2000, Max - 5807},  // the half-step overflows, the result rounds inward
      {4, Min + 5808 + 1000, Min + 5808},
      {5, 150000, 200000},
      {5, -149999, -100000},
      {9, 1499999999, 1000000000},
      {18, Max, 9000000000000000000},
      {18, Min, -9000000000000000000},
      {19, 4999999999999999999, 0},
      {19, -4999999999999999999, 0},
      {40, Max, 0},
      {40, Min, 0},
  };
  for (const Case& C : Cases) {
    // Starts at a value no row expects, so the rows that expect 0 show that the result was really
    // written.
    std::int64_t Result = 7;
    EXPECT_TRUE(Money::TryRound(C.Digits, C.Raw, Result)) << C.Digits << " " << C.Raw;
    EXPECT_EQ(Result, C.Expected) << C.Digits << " " << C.Raw;
    EXPECT_EQ(Money::Round(C.Digits, C.Raw), C.Expected) << C.Digits << " " << C.Raw;
  }
}

TEST(MoneyRound, OverflowIsReportedOrRaised) {
  // Max ends in ...5807 and Min in ...5808: both round outward at 1, 3, 4 and 19 digits.
  for (const unsigned int Digits : {1u, 3u, 4u, 19u}) {
    for (const std::int64_t Raw : {Max, Min}) {
      std::int64_t Result = 7;
      EXPECT_FALSE(Money::TryRound(Digits, Raw, Result)) << Digits << " " << Raw;
      EXPECT_EQ(Result, 7) << "a failed rounding leaves the result alone";
      EXPECT_THROW(Money::Round(Digits, Raw), Sysutils::EIntOverflow) << Digits << " " << Raw;
    }
  }
  // Caught by hand because the message is compared too; FAIL covers the case where nothing is
  // thrown.
  try {
    Money::Round(1, Max);
    FAIL() << "no exception";
  } catch (const Sysutils::EIntOverflow& E) {
    EXPECT_STREQ(E.Message.c_str(),
                 "Integer overflow: 9223372036854775807 rounded to a multiple of 10^1 does not fit "
                 "64 bits");
  }
}

TEST(MoneyRound, AgreesWithTheModelNearZeroAndBothLimits) {
  std::mt19937_64 Random(20261225);
  for (unsigned int Digits = 0; Digits <= 20; ++Digits) {
    for (int I = 0; I < 20000; ++I) {
      const std::int64_t Offset = static_cast<std::int64_t>(Random() % 200000);
      // A quarter of the values each lie just under Max, just above Min, around zero and anywhere.
      // Offsets below 200000 put values on both sides of the last multiple that fits, at least for
      // the small powers.
      const std::int64_t Raw = I % 4 == 0   ? Max - Offset
                               : I % 4 == 1 ? Min + Offset
                               : I % 4 == 2 ? Offset - 100000
                                            : static_cast<std::int64_t>(Random());
      std::int64_t Expected = 0, Result = 0;
      const bool Fits = ModelRound(Digits, Raw, Expected);
      ASSERT_EQ(Money::TryRound(Digits, Raw, Result), Fits) << Digits << " " << Raw;
      if (Fits) {
        ASSERT_EQ(Result, Expected) << Digits << " " << Raw;
      }
      // The quotient is the rounded value in steps, and exists even where the value overflows.
      System::Int128 Step = 1;
      for (unsigned int K = 0; K < Digits; ++K) Step *= 10;
      const System::Int128 Rest = System::Int128(Raw) % Step;
      // The division is exact once Rest is taken off, and the two comparisons add or subtract one
      // step. For Max at 1 digit Rest is 7, so the quotient is 922337203685477580 + 1, though ten
      // times that no longer fits 64 bits.
      const System::Int128 Steps =
          (System::Int128(Raw) - Rest) / Step + (2 * Rest >= Step) - (2 * Rest <= -Step);
      ASSERT_EQ(Money::RoundedQuotient(Digits, Raw), static_cast<std::int64_t>(Steps))
          << Digits << " " << Raw;
    }
  }
}

struct ReadCase {
  const char* Text;
  unsigned int Places;
  char Separator;
  Money::ReadStatus Status;
  std::int64_t Raw;
  // Checked for failures too: "-." has no digits but still counts 2 characters.
  std::size_t Read;  // characters read
};

TEST(MoneyRead, ReadsExactlyAndStopsAtTheFirstForeignCharacter) {
  using S = Money::ReadStatus;
  // Rounding happens once, from all the digits: "0.994999" at 2 places gives 0.99, where going
  // through 0.995 would give 1.00. The range is judged after rounding, so 922337203685477.58074999
  // still yields Max while ...58075 is out of range. Rows that fail expect a raw value of 0.
  const ReadCase Cases[] = {
      {"12.345", 2, '.', S::Ok, 123500, 6},
      {"12.345", 4, '.', S::Ok, 123450, 6},
      {"-12.345", 2, '.', S::Ok, -123500, 7},
      {"-0.995", 2, '.', S::Ok, -10000, 6},
      {"0.994999", 2, '.', S::Ok, 9900, 8},
      {"1.23455", 4, '.', S::Ok, 12346, 7},
      {"7.5", 0, '.', S::Ok, 80000, 3},
      {"-7.49999", 0, '.', S::Ok, -70000, 8},
      {"1,5", 4, ',', S::Ok, 15000, 3},
      {"1.5", 4, ',', S::Ok, 10000, 1},  // not the separator: stops there
      {"+3", 4, '.', S::Ok, 30000, 2},
      {"-.5x", 4, '.', S::Ok, -5000, 3},
      {"5.", 4, '.', S::Ok, 50000, 2},
      {"12 3", 4, '.', S::Ok, 120000, 2},
      {" 1", 4, '.', S::NoDigits, 0, 0},  // blanks are the caller's
      {"x", 4, '.', S::NoDigits, 0, 0},
      {"+", 4, '.', S::NoDigits, 0, 1},
      {"-.", 4, '.', S::NoDigits, 0, 2},
      {"", 4, '.', S::NoDigits, 0, 0},
      {"00000000000000000000000000012.3400", 4, '.', S::Ok, 123400, 34},
      {"922337203685477.5807", 4, '.', S::Ok, Max, 20},
      {"922337203685477.58074999", 4, '.', S::Ok, Max, 24},
      {"922337203685477.58075", 4, '.', S::OutOfRange, 0, 21},
      {"922337203685477.5808", 4, '.', S::OutOfRange, 0, 20},
      {"-922337203685477.5808", 4, '.', S::Ok, Min, 21},
      {"-922337203685477.5809", 4, '.', S::OutOfRange, 0, 21},
      {"922337203685477.58", 2, '.', S::Ok, Max - 7, 18},
      {"922337203685477.6", 1, '.', S::OutOfRange, 0, 17},
      {"99999999999999999999999999", 4, '.', S::OutOfRange, 0, 26},
      {"5.123456", 9, '.', S::Ok, 51235, 8},  // more than 4 places is 4
  };
  for (const ReadCase& C : Cases) {
    const char* End = C.Text + std::strlen(C.Text);
    const Money::Reading R = Money::Read(C.Text, End, C.Places, C.Separator);
    EXPECT_EQ(R.Status, C.Status) << C.Text;
    EXPECT_EQ(R.Raw, C.Raw) << C.Text;
    EXPECT_EQ(static_cast<std::size_t>(R.End - C.Text), C.Read) << C.Text;
  }
}

TEST(MoneyRead, SaysWhereItsPartsStartAndNeverReadsPastTheEnd) {
  const std::string Text = "-12.5000";
  // A range that ends inside the text: the digits beyond it are never looked at.
  const Money::Reading R = Money::Read(Text.data(), Text.data() + 5, 4, '.');
  EXPECT_EQ(R.Status, Money::ReadStatus::Ok);
  EXPECT_EQ(R.Raw, -125000);
  // Whole points behind the sign and Fraction behind the separator; when the range ends before a
  // separator, as in the second reading, Fraction is null.
  EXPECT_EQ(R.Whole, Text.data() + 1);
  EXPECT_EQ(R.Fraction, Text.data() + 4);
  const Money::Reading Whole = Money::Read(Text.data(), Text.data() + 3, 4, '.');
  EXPECT_EQ(Whole.Raw, -120000);
  EXPECT_EQ(Whole.Fraction, nullptr);
}

TEST(MoneyWrite, WritesTheShortestTextWithAtLeastThePlaces) {
  struct Case {
    std::int64_t Raw;
    char Separator;
    unsigned int Places;
    const char* Expected;
  };
  // Places is a minimum, not a rounding: 12345678 keeps its four decimals at 0 places, while
  // 120000 at 2 is padded to "12.00". More than 4 places counts as 4. The Min row matters because
  // its magnitude has no signed 64-bit form.
  const Case Cases[] = {
      {12345678, ',', 0, "1234,5678"},
      {120000, '.', 0, "12"},
      {120000, '.', 2, "12.00"},
      {125000, '.', 1, "12.5"},
      {125000, '.', 3, "12.500"},
      {-5, '.', 0, "-0.0005"},
      {-5000, '.', 0, "-0.5"},
      {0, '.', 0, "0"},
      {0, '.', 4, "0.0000"},
      {0, '.', 9, "0.0000"},
      {Max, '.', 0, "922337203685477.5807"},
      {Min, '.', 0, "-922337203685477.5808"},
      {Min + 5808, '.', 2, "-922337203685477.00"},
  };
  for (const Case& C : Cases) {
    char Buffer[Money::MaxText];
    const char* End = Money::Write(Buffer, C.Raw, C.Separator, C.Places);
    // The length comes from the returned pointer, so the check does not depend on a terminating
    // zero.
    EXPECT_EQ(std::string(Buffer, static_cast<std::size_t>(End - Buffer)), C.Expected) << C.Raw;
  }
}

TEST(MoneyWrite, WrittenTextReadsBackExactly) {
  std::mt19937_64 Random(7);
  for (int I = 0; I < 100000; ++I) {
    // The first two rounds force the limits, which random values would hardly ever hit.
    const std::int64_t Raw = I < 2 ? (I == 0 ? Max : Min) : static_cast<std::int64_t>(Random());
    const unsigned int Places = static_cast<unsigned int>(I % 5);
    char Buffer[Money::MaxText];
    const char* End = Money::Write(Buffer, Raw, ',', Places);
    // Reading at 4 places keeps every digit a raw value can have, whatever minimum the writer was
    // given.
    const Money::Reading R = Money::Read(Buffer, End, 4, ',');
    ASSERT_EQ(R.Status, Money::ReadStatus::Ok) << Raw;
    ASSERT_EQ(R.Raw, Raw);
    ASSERT_EQ(R.End, End);
  }
}

}  // namespace
