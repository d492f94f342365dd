// Decimal text: the lenient text constructor, the strict reader, writing, and the round trip
// over random values at both separators, checked against an exact 128-bit model of the rules.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "DecimalTesting.h"
#include "value/DecimalText.h"
#include "vcl/Int128.h"
#include "vcl/Money.h"
#include "vcl/SysUtils.h"

namespace {

using voskel_test::Raw;
using voskel_test::SeparatorGuard;

using DecimalText = voskel_test::DotSeparatorTest;
using voskel_test::Max;
using voskel_test::Min;

// The tests for good values and for range errors share this row type. Raw and Separator go unread
// in the range test, where nothing is returned to compare and the fixture's '.' stays in force.
struct ReadCase {
  const char* Text;
  unsigned int Precision;
  char Separator;
  // Counted in ten-thousandths whatever the Precision, so 12.34 at 2 places is 123400 and 2.5 at 0
  // places is 30000, the rounded 3.
  std::int64_t Raw;
};

// Text without a leading number reads as 0 and raises nothing, which is why "", "abc" and "- 5"
// sit beside real numbers here. Conversion errors are left to values outside the range.
TEST_F(DecimalText, LenientReadingTakesTheNumberAtTheStart) {
  // Ties round away from zero on both sides: 1.005 at 2 places is raw 10050 and becomes 10100, and
  // -1.005 becomes -10100. The long fractions show that digits far past the precision still count
  // correctly: 0.00499999999999999999999 stays below the tie and gives 0, while
  // 0.00500000000000000000000 gives 100.
  const ReadCase Cases[] = {
      {"12.34", 2, '.', 123400},
      {"  12.34  ", 2, '.', 123400},
      {"\t\r\n12.34\x01", 2, '.', 123400},
      {"12", 2, '.', 120000},
      {"12.", 2, '.', 120000},
      {".5", 2, '.', 5000},
      {"+3.5", 2, '.', 35000},
      {"-1.25", 2, '.', -12500},
      {"-0.5", 2, '.', -5000},
      {"-.5", 2, '.', -5000},
      {"-0", 2, '.', 0},
      {"1.004", 2, '.', 10000},
      {"1.005", 2, '.', 10100},
      {"-1.005", 2, '.', -10100},
      {"1.995", 2, '.', 20000},
      {"2.5", 0, '.', 30000},
      {"-2.5", 0, '.', -30000},
      {"1.23456", 4, '.', 12346},
      {"1.5", 4, '.', 15000},
      {"", 2, '.', 0},
      {"   ", 2, '.', 0},
      {"abc", 2, '.', 0},
      {"12abc", 2, '.', 120000},
      {"1e3", 2, '.', 10000},
      {"1,234.5", 2, '.', 10000},
      {"1,5", 2, '.', 10000},
      {"1,5", 2, ',', 15000},
      {"1.5", 2, ',', 10000},
      // The fraction is the run of digits after the separator; what follows is ignored.
      {"12.5 EUR", 2, '.', 125000},
      {"1.5x", 2, '.', 15000},
      {"1.5.7", 2, '.', 15000},
      {"-1.5-", 2, '.', -15000},
      {"- 5", 2, '.', 0},
      {"-  .5", 2, '.', 0},
      {"+-5", 2, '.', 0},
      {"0.99999999999999999999999", 2, '.', 10000},
      {"0.00499999999999999999999", 2, '.', 0},
      {"0.00500000000000000000000", 2, '.', 100},
      {"0000000000000000000000000000012.5", 1, '.', 125000},
      {"922337203685477.5807", 4, '.', Max},
      {"-922337203685477.5808", 4, '.', Min},
      {"922337203685477.58074", 4, '.', Max},
      {"922337203685477.58", 2, '.', Max - 7},
      {"-922337203685477.58", 2, '.', Min + 8},
  };
  for (const ReadCase& C : Cases) {
    SCOPED_TRACE(std::string("'") + C.Text + "' at " + std::to_string(C.Precision));
    // The constructor takes the separator from the global DecimalSeparator, so the guard must
    // exist before D is built. It ends with each pass, which gives the next row '.' to start from.
    SeparatorGuard Guard(C.Separator);
    const Decimal D(AnsiString(C.Text), C.Precision);
    EXPECT_EQ(D.GetRaw(), C.Raw);
    EXPECT_EQ(D.GetPrecision(), C.Precision);
  }
  EXPECT_EQ(DecimalSeparator, '.');  // every guard put it back
}

TEST_F(DecimalText, ValuesOutsideTheRangeAreConversionErrors) {
  // The limit applies to the rounded value: 922337203685477.58075 at 4 places becomes raw Max + 1
  // and fails, while the previous test reads 922337203685477.58074 as Max. A low precision can
  // also push a value out, as 922337203685477.6 is already raw 9223372036854776000.
  const ReadCase Cases[] = {
      {"922337203685477.5808", 4, '.', 0},
      {"-922337203685477.5809", 4, '.', 0},
      {"922337203685477.58075", 4, '.', 0},  // rounds up past the top
      {"922337203685477.6", 1, '.', 0},
      {"922337203685478", 0, '.', 0},
      {"99999999999999999999999999", 2, '.', 0},
      {"-99999999999999999999999999.5xyz", 2, '.', 0},
      {"922337203685477.5808 and more", 4, '.', 0},
  };
  for (const ReadCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_THROW(Decimal(AnsiString(C.Text), C.Precision), EConvertError);
    EXPECT_THROW(StrToDecimal(C.Text, C.Precision), EConvertError);
  }
  // EXPECT_THROW cannot look at the message, so this case catches the exception by hand.
  // ADD_FAILURE is reached when the constructor returns normally.
  try {
    Decimal(AnsiString("12345678901234567890"), 2);
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message,
              "'12345678901234567890' \xe2\xed\xe5 \xe4\xe8\xe0\xef\xe0\xe7\xee\xed\xe0 "
              "Decimal.");
  }
}

TEST_F(DecimalText, WritingGivesExactlyTheDigitsOfTheValue) {
  struct Case {
    std::int64_t Raw;
    unsigned int Precision;
    char Separator;
    const char* Text;
  };
  // Zeros at the end of the fraction are dropped, and the separator goes with them when no
  // fraction is left: 20000 gives "2". Zeros of the whole part stay, so 1000000 gives "100". The
  // sign must survive a whole part of 0, as in "-0.5".
  const Case Cases[] = {
      {123400, 2, '.', "12.34"},
      {15000, 2, '.', "1.5"},
      {15000, 4, '.', "1.5"},
      {20000, 4, '.', "2"},
      {0, 2, '.', "0"},
      {500, 2, '.', "0.05"},
      {10005, 4, '.', "1.0005"},
      {1000000, 0, '.', "100"},
      {-12500, 2, '.', "-1.25"},
      {-5000, 1, '.', "-0.5"},
      {-20000, 0, '.', "-2"},
      {-1, 4, '.', "-0.0001"},
      {123400, 2, ',', "12,34"},
      {Max, 4, '.', "922337203685477.5807"},
      {Min, 4, '.', "-922337203685477.5808"},
      {Min, 4, ',', "-922337203685477,5808"},
  };
  for (const Case& C : Cases) {
    // The separator is read when the value is converted to text, so the guard has to cover the
    // conversion below.
    SeparatorGuard Guard(C.Separator);
    EXPECT_EQ(AnsiString(Raw(C.Raw, C.Precision)), C.Text);
  }
  // Precision does not pad the text: a value read from "1.50" at 2 places is written with one
  // digit.
  EXPECT_EQ(AnsiString(Decimal("1.50", 2)), "1.5");
}

// Every count of whole digits, both signs and each number of places, against the text built
// from std::to_string; the writers of Decimal (operator AnsiString, ToString, to_string) agree.
TEST_F(DecimalText, WritingIsRightAtEveryLength) {
  // Places is the least number of fraction digits to keep, not the exact number. Raw 15000 gives
  // "1.5" for 0 places and "1.5000" for 4, and raw 12340 at 2 places gives "1.234".
  const auto Expected = [](std::int64_t R, unsigned int Places) {
    // Negating in unsigned arithmetic is needed for Min, whose magnitude 2^63 does not fit in
    // int64_t.
    const std::uint64_t Magnitude =
        R < 0 ? 0 - static_cast<std::uint64_t>(R) : static_cast<std::uint64_t>(R);
    // Adding 10000 and cutting off the first digit keeps the leading zeros: a remainder of 5
    // becomes 10005 and then "0005".
    std::string Fraction = std::to_string(Magnitude % 10000 + 10000).substr(1);
    while (Fraction.size() > Places && Fraction.back() == '0') Fraction.pop_back();
    return (R < 0 ? "-" : "") + std::to_string(Magnitude / 10000) +
           (Fraction.empty() ? "" : "." + Fraction);
  };
  std::vector<std::int64_t> Values = {Max, Min, Max - 1, Min + 1};
  // Each power of ten is tried with its two neighbours, because 99, 100 and 101 lie on both sides
  // of a change in length.
  std::uint64_t Power = 1;
  for (int K = 0; K <= 15; ++K, Power *= 10)
    for (const std::uint64_t Whole : {Power - 1, Power, Power + 1})
      for (const std::int64_t Fraction : {0, 1, 10, 100, 1000, 1234, 5000, 9999}) {
        // Up to this bound Whole * 10000 + 9999 still fits in int64_t, and so does its negative.
        // Larger whole parts are skipped before the multiplication could overflow; the limits
        // themselves are in the list from the start.
        if (Whole > 922337203685476u) continue;
        const std::int64_t R = static_cast<std::int64_t>(Whole) * 10000 + Fraction;
        Values.push_back(R);
        Values.push_back(-R);
      }
  for (const std::int64_t R : Values) {
    for (unsigned int Places = 0; Places <= 4; ++Places) {
      char Out[System::Money::MaxText];
      // The length comes from the returned end pointer, so the comparison does not depend on a
      // terminating zero.
      char* End = System::Money::Write(Out, R, '.', Places);
      ASSERT_EQ(std::string(Out, static_cast<std::size_t>(End - Out)), Expected(R, Places))
          << R << " at " << Places;
    }
    // With precision 4, ToString must pad to four fraction digits, while the AnsiString conversion
    // and to_string must drop the trailing zeros. Hence the different Places passed to Expected.
    const Decimal D(R, 4);
    ASSERT_EQ(AnsiString(D).str(), Expected(R, 0));
    ASSERT_EQ(D.ToString().str(), Expected(R, 4));
    ASSERT_EQ(to_string(D), Expected(R, 0));
  }
}

// A strict case: Position is 0 for accepted text, else the 1-based position named in the error.
struct StrictCase {
  const char* Text;
  unsigned int Precision;
  std::int64_t Raw;
  int Position;
};

TEST_F(DecimalText, StrictReadingAcceptsOnlyACompleteNumber) {
  // Strict text needs digits before the separator and after it; blanks are accepted around the
  // number but not inside. Positions count leading blanks, so " 12x" fails at 4. Text that ends
  // too early names the place after its last character: "12." gives 4 and "" gives 1. In "12.5
  // EUR" the blank at 5 is named, not the letter after it.
  const StrictCase Cases[] = {
      {"12.34", 2, 123400, 0},
      {"  -12.5\t", 2, -125000, 0},
      {"+7", 0, 70000, 0},
      {"1.005", 2, 10100, 0},
      {"-922337203685477.5808", 4, Min, 0},
      {"007.50", 1, 75000, 0},
      {"", 2, 0, 1},
      {"   ", 2, 0, 4},
      {"-", 2, 0, 2},
      {"abc", 2, 0, 1},
      {".5", 2, 0, 1},
      {"12.", 2, 0, 4},
      {"12.5 EUR", 2, 0, 5},
      {" 12x", 2, 0, 4},
      {"1,234.5", 2, 0, 2},
      {"1.2.3", 2, 0, 4},
      {"1e3", 2, 0, 2},
      {"+-5", 2, 0, 2},
      {"- 5", 2, 0, 2},
      {"12 34", 2, 0, 3},
  };
  const AnsiString NotNumber =
      "\xed\xe5 \xff\xe2\xeb\xff\xe5\xf2\xf1\xff \xf7\xe8\xf1\xeb\xee\xec: "
      "\xee\xf8\xe8\xe1\xea\xe0 "
      "\xe2 \xef\xee\xe7\xe8\xf6\xe8\xe8";
  for (const StrictCase& C : Cases) {
    SCOPED_TRACE(std::string("'") + C.Text + "'");
    // A value that no row expects, with its own precision, so that the checks after a failure can
    // show that TryStrToDecimal left both parts untouched.
    Decimal Value = Raw(99, 4);
    const bool Ok = TryStrToDecimal(C.Text, C.Precision, Value);
    EXPECT_EQ(Ok, C.Position == 0);
    if (C.Position == 0) {
      EXPECT_EQ(Value.GetRaw(), C.Raw);
      EXPECT_EQ(Value.GetPrecision(), C.Precision);
      // The throwing reader must agree with TryStrToDecimal on accepted text, in value and in
      // precision.
      const Decimal Strict = StrToDecimal(C.Text, C.Precision);
      EXPECT_EQ(Strict.GetRaw(), C.Raw);
      EXPECT_EQ(Strict.GetPrecision(), C.Precision);
      continue;
    }
    EXPECT_EQ(Value.GetRaw(), 99);
    EXPECT_EQ(Value.GetPrecision(), 4u);
    try {
      StrToDecimal(C.Text, C.Precision);
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message,
                AnsiString("'") + C.Text + "' " + NotNumber + " " + IntToStr(C.Position) + ".");
    }
  }
  // Strict reading follows the global separator too, and then refuses '.'. This guard is destroyed
  // before the fixture's own, so '.' comes back first and the process's separator after it.
  SeparatorGuard Comma(',');
  EXPECT_EQ(StrToDecimal("1,5", 2).GetRaw(), 15000);
  EXPECT_THROW(StrToDecimal("1.5", 2), EConvertError);
}

TEST_F(DecimalText, PrecisionErrorComesBeforeTheText) {
  Decimal Value;
  // One valid text, one malformed and one too large: the precision error must win over each of
  // them, and TryStrToDecimal must throw it instead of returning false.
  for (const char* Text : {"1", "garbage", "99999999999999999999"}) {
    EXPECT_THROW(Decimal(AnsiString(Text), 5), Exception);
    EXPECT_THROW(StrToDecimal(Text, 5), Exception);
    EXPECT_THROW(TryStrToDecimal(Text, 5, Value), Exception);
    // EConvertError is also an Exception, so the EXPECT_THROW lines above would accept it.
    // Catching it first tells the two errors apart.
    try {
      TryStrToDecimal(Text, 7, Value);
    } catch (const EConvertError&) {
      ADD_FAILURE() << "conversion error before the precision error";
    } catch (const Exception&) {
    }
  }
}

using Wide = System::Int128;

// The reading rules on exact integers: whole part, fraction digits rounded half away from zero
// at the precision, range check. Suffix is what follows the number.
struct Model {
  bool Valid;  // within the raw range
  // Meaningful when Valid is true; otherwise it is 0.
  std::int64_t Raw;
};

// Whole and Fraction hold bare digits, and either may be empty. A null Fraction means that the
// text had no separator; an empty one adds nothing either. With the 25 digits used below, the
// largest intermediate is near 2 * 10^29, well inside 128 bits.
Model ExpectedReading(bool Negative, const std::string& Whole, const std::string* Fraction,
                      unsigned int Precision) {
  Wide W = 0;
  for (const char C : Whole) W = W * 10 + (C - '0');
  Wide Raw = W * 10000;
  if (Fraction && !Fraction->empty()) {
    Wide F = 0, Scale = 1, Step = 1;
    for (const char C : *Fraction) F = F * 10 + (C - '0'), Scale *= 10;
    // Step is the raw size of one unit in the last kept place: 100 at precision 2, 1 at precision
    // 4.
    for (unsigned int I = Precision; I < 4; ++I) Step *= 10;
    Wide Numerator = F;
    for (unsigned int I = 0; I < Precision; ++I) Numerator *= 10;
    // For "005" at precision 2, F is 5, Scale 1000 and Numerator 500, so (1000 + 1000) / 2000
    // gives 1 step of 100 raw units. For "004" it is (800 + 1000) / 2000, which is 0.
    const Wide Steps = (2 * Numerator + Scale) / (2 * Scale);  // half away from zero
    Raw += Steps * Step;
  }
  // The sign comes after rounding, so negative ties also move away from zero, and before the range
  // check, because Min reaches one unit further than Max.
  if (Negative) Raw = -Raw;
  if (Raw < Min || Raw > Max) return {false, 0};
  return {true, static_cast<std::int64_t>(Raw)};
}

TEST_F(DecimalText, RandomTextsReadAsTheExactModelSays) {
  // The fixed seed lets a failing text turn up again on the next run.
  std::mt19937_64 Rng(20240611);
  // The length is drawn from 0 to MaxLength, so empty whole parts and empty fractions occur as
  // well.
  const auto Digits = [&](int MaxLength) {
    std::string S(Rng() % (MaxLength + 1), '0');
    // Mostly nines or zeros at times, to reach the range limits and the ties.
    const int Style = static_cast<int>(Rng() % 4);
    for (char& C : S)
      C = static_cast<char>('0' + (Style == 0 ? 9 : Style == 1 ? (Rng() % 2) * 5 : Rng() % 10));
    return S;
  };
  const char* Suffixes[] = {"", "", "", " ", "x", "5", ".", ",", "e5", " EUR", "-", "\x80"};
  int Checked = 0;
  for (int I = 0; I < 50000; ++I) {
    const unsigned int Precision = static_cast<unsigned int>(Rng() % 5);
    const char Separator = Rng() % 2 ? '.' : ',';
    const int SignKind = static_cast<int>(Rng() % 3);
    // Sixteen digits lie just beyond the fifteen that the range allows, so texts fall on both
    // sides of the limit. Every seventh text may be far longer.
    const std::string Whole = Digits(I % 7 == 0 ? 25 : 16);
    const bool HasSeparator = Rng() % 4 != 0;
    const std::string Fraction = HasSeparator ? Digits(I % 5 == 0 ? 25 : 6) : "";
    const char* Suffix = Suffixes[Rng() % (sizeof Suffixes / sizeof *Suffixes)];
    std::string Text = std::string(Rng() % 2, ' ') +
                       (SignKind == 1   ? "-"
                        : SignKind == 2 ? "+"
                                        : "") +
                       Whole + (HasSeparator ? std::string(1, Separator) + Fraction : "") + Suffix +
                       std::string(Rng() % 2, '\t');
    SCOPED_TRACE(Text + " at " + std::to_string(Precision));

    const bool Negative = SignKind == 1;
    // The model gets the pieces the text was built from, not the text, so it does no parsing that
    // could share a mistake with the readers.
    const Model Expected =
        ExpectedReading(Negative, Whole, HasSeparator ? &Fraction : nullptr, Precision);
    // The leading space and trailing tab are missing from this condition because the strict reader
    // accepts them.
    const bool StrictShape = !Whole.empty() && (!HasSeparator || !Fraction.empty()) &&
                             (std::string(Suffix).find_first_not_of(' ') == std::string::npos);
    SeparatorGuard Guard(Separator);
    // The suffix may continue the number ("5" adds a digit, a separator starts a fraction), so
    // only the suffixes that cannot are compared against the model.
    const bool SuffixEndsNumber = *Suffix != '5' && *Suffix != Separator;
    if (SuffixEndsNumber) {
      ++Checked;
      // Both outcomes are checked: a returned value requires a valid model, and a conversion error
      // requires an invalid one.
      try {
        const Decimal D(AnsiString(Text), Precision);
        EXPECT_TRUE(Expected.Valid);
        EXPECT_EQ(D.GetRaw(), Expected.Raw);
      } catch (const EConvertError&) {
        EXPECT_FALSE(Expected.Valid);
      }
      Decimal Strict;
      if (TryStrToDecimal(Text, Precision, Strict)) {
        EXPECT_TRUE(StrictShape && Expected.Valid);
        EXPECT_EQ(Strict.GetRaw(), Expected.Raw);
      } else {
        EXPECT_FALSE(StrictShape && Expected.Valid);
      }
    }
    // Stops at the first text that fails, so that one fault does not flood the log with thousands
    // of reports.
    if (HasFailure()) break;
  }
  // Ten of the twelve suffixes are compared for either separator, about 41,600 texts. The bound
  // catches a change that would make the loop skip most of them.
  EXPECT_GT(Checked, 30000);
}

TEST_F(DecimalText, EveryValueComesBackFromItsText) {
  std::mt19937_64 Rng(7);
  std::vector<std::int64_t> Raws = {Max, Min, Max - 1, Min + 1, 0, 1, -1, 9999, -9999, 10000};
  for (int I = 0; I < 40000; ++I) {
    // Magnitudes of every size, both signs.
    Raws.push_back(static_cast<std::int64_t>(Rng()) >> (Rng() % 64));
  }
  for (const char Separator : {'.', ','}) {
    SeparatorGuard Guard(Separator);
    for (const std::int64_t R : Raws) {
      for (unsigned int Precision = 0; Precision <= 4; ++Precision) {
        // A raw value at this precision: the truncated multiple of the step always fits.
        std::int64_t Step = 1;
        for (unsigned int I = Precision; I < 4; ++I) Step *= 10;
        // The remainder has the sign of R, so the subtraction moves toward zero and cannot
        // overflow: Min at precision 2 has remainder -8 and becomes Min + 8. Rounding would not
        // do, since Max at precision 0 would go up to 922337203685478, outside the range.
        const Decimal D = Raw(R - R % Step, Precision);
        const AnsiString Text = D;
        const Decimal Back(Text, Precision);
        Decimal Strict;
        ASSERT_TRUE(TryStrToDecimal(Text, Precision, Strict)) << Text;
        ASSERT_EQ(Back.GetRaw(), D.GetRaw()) << Text;
        ASSERT_EQ(Strict.GetRaw(), D.GetRaw()) << Text;
        // Pos returns 0 when nothing is found, so this shows that the other separator does not
        // appear in the text.
        ASSERT_EQ(Text.Pos(Separator == '.' ? "," : "."), 0) << Text;
      }
    }
  }
}

TEST_F(DecimalText, CoreRoutinesNeverReadOutsideTheRange) {
  // The byte after the range is a digit that must not be taken.
  const char Text[] = "12.349";
  // These routines take the length and separator as arguments. Length 5 covers "12.34", and
  // precision 4 leaves room for one more digit, so reading too far would give 123490.
  const auto Reading = Voskel::ReadStrictText(Text, 5, 4, '.');
  ASSERT_EQ(Reading.Status, Voskel::TextStatus::Ok);
  EXPECT_EQ(Reading.Raw, 123400);
  // An empty range is 0 for the lenient reader but malformed for the strict one, and the '1' at
  // its start must not be read.
  EXPECT_EQ(Voskel::ReadLenientText(Text, 0, 2, '.').Raw, 0);
  EXPECT_EQ(Voskel::ReadStrictText(Text, 0, 2, '.').Status, Voskel::TextStatus::Malformed);
  // One byte more than Write may use, marked to reveal an overrun. Min has the longest text, a
  // sign, 15 digits, the separator and 4 digits, and must fill MaxText exactly.
  char Out[System::Money::MaxText + 1];
  Out[System::Money::MaxText] = '#';
  EXPECT_EQ(System::Money::Write(Out, Min, '.') - Out,
            static_cast<std::ptrdiff_t>(System::Money::MaxText));
  EXPECT_EQ(Out[System::Money::MaxText], '#');
}

}  // namespace
