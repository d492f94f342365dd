// FMTBcd: the record layout, exact text conversions, Currency conversions and their failures.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "vcl/Bde.h"
#include "vcl/Money.h"

namespace {

// Checks conversions between packed decimal records, text, Currency and 64-bit integers, with
// rounding and refusals. Failure tests start from a record filled with 0xAB bytes and compare it
// afterwards, so even a partial write shows; Currency targets start from a marker such as 42 for
// the same reason. Most inputs are parsed from text first, so an error in the parser can surface
// in tests of other conversions. The random tests use fixed seeds and compare the results with a
// model or a round trip.
FMTBcd Sentinel() {
  FMTBcd b;
  std::memset(&b, 0xAB, sizeof b);
  return b;
}

// Compares the whole record, so a write to any byte counts, digits beyond the precision included.
bool Untouched(const FMTBcd& b) {
  const FMTBcd s = Sentinel();
  return std::memcmp(&b, &s, sizeof b) == 0;
}

// ASSERT_TRUE needs a function returning void, so a failed parse is recorded here with EXPECT_TRUE
// and the calling test goes on.
FMTBcd FromText(const std::string& text) {
  FMTBcd b;
  EXPECT_TRUE(TextToFMTBCD(text, b)) << text;
  return b;
}

TEST(FMTBcd, LayoutIsTheDocumentedOne) {
  FMTBcd b;
  // Currency counts ten-thousandths, so raw 12345600 is 1234.56. With precision 10 and 2 places
  // the digits are padded on the left to 0000123456, two per byte, which gives the bytes 00 00 12
  // 34 56 after the two header bytes.
  ASSERT_TRUE(CurrToFMTBCD(Currency::FromRaw(12345600), b, 10, 2));
  const unsigned char expected[] = {0x0A, 0x02, 0x00, 0x00, 0x12, 0x34, 0x56};
  EXPECT_EQ(std::memcmp(&b, expected, sizeof expected), 0);
  // Ten digits fill bytes 0 to 4 of the fraction; the rest must be zero.
  for (std::size_t i = 5; i < sizeof b.iFraction; ++i) EXPECT_EQ(b.iFraction[i], 0) << i;

  ASSERT_TRUE(CurrToFMTBCD(Currency::FromRaw(-5), b, 32, 4));
  // The sign bit 0x80 and the 4 places share this byte.
  EXPECT_EQ(b.iSignSpecialPlaces, 0x84);
  EXPECT_EQ(FMTBCDToText(b), "-0.0005");
}

TEST(FMTBcd, TextConversionIsExact) {
  struct Case {
    std::string text;
    std::string back;
    int precision;
    int places;
  };
  const std::string nines64(64, '9');
  // Precision counts the digits kept on both sides of the point. "-0012.340" drops its leading
  // zeros but keeps the trailing one, giving 12340 with 5 digits and 3 places. A zero value loses
  // its minus sign, yet "-0.00" keeps its 2 places.
  const Case cases[] = {
      {"1234.56", "1234.56", 6, 2},
      {"-0012.340", "-12.340", 5, 3},
      {"0", "0", 1, 0},
      {"-0.00", "0.00", 2, 2},
      {"1.23456789012346e+19", "12345678901234600000", 20, 0},
      {"1234567890123.46", "1234567890123.46", 15, 2},
      {"5e-3", "0.005", 3, 3},
      {"2.5E-1", "0.25", 2, 2},
      {"1E2", "100", 3, 0},
      {" +7 ", "7", 1, 0},
      {".5", "0.5", 1, 1},
      {"5.", "5", 1, 0},
      {"1e63", "1" + std::string(63, '0'), 64, 0},
      {nines64, nines64, 64, 0},
      // Trailing zeros beyond the 64 digits are dropped, never significant digits.
      {"1." + std::string(70, '0'), "1", 1, 0},
  };
  for (const Case& c : cases) {
    FMTBcd b;
    ASSERT_TRUE(TextToFMTBCD(c.text, b)) << c.text;
    EXPECT_TRUE(IsValidFMTBcd(b)) << c.text;
    EXPECT_EQ(FMTBCDToText(b), c.back) << c.text;
    EXPECT_EQ(b.iPrecision, c.precision) << c.text;
    // The mask takes off the sign bit, which would otherwise be counted into the places.
    EXPECT_EQ(b.iSignSpecialPlaces & FMTBcdPlacesMask, c.places) << c.text;
  }
}

TEST(FMTBcd, MalformedOrTooLongTextFailsAndLeavesTheTargetUntouched) {
  // One digit more than a record holds. In the list below, "1e64" would also need 65 digits, and
  // "1e-64" would need 64 places.
  const std::string tooLong = std::string(65, '9');
  for (const std::string& text :
       {std::string(""), std::string("."), std::string("1,5"), std::string("1e"),
        std::string("abc"), std::string("1..2"), std::string("--1"), std::string("1e+"),
        std::string("0x10"), std::string("nan"), std::string("inf"), std::string("1 2"),
        std::string("1e64"), tooLong, std::string("1e-64"), std::string("'1'")}) {
    FMTBcd b = Sentinel();
    EXPECT_FALSE(TextToFMTBCD(text, b)) << text;
    EXPECT_TRUE(Untouched(b)) << text;
  }
}

TEST(FMTBcd, ToCurrencyIsExactToFourPlacesAndRoundsHalfAwayFromZeroBeyond) {
  struct Case {
    const char* text;
    std::int64_t raw;
  };
  // The fifth decimal decides: 1.23455 is 12345.5 ten-thousandths and becomes 12346, while
  // 1.23454999 stays at 12345. Near the upper limit, ...5807 followed by a 4 still rounds down to
  // INT64_MAX and fits.
  const Case cases[] = {
      {"1.2345", 12345},
      {"1.23455", 12346},
      {"-1.23455", -12346},
      {"1.23454999", 12345},
      {"0.00005", 1},
      {"-0.00005", -1},
      {"0.00004", 0},
      {"12", 120000},
      {"922337203685477.5807", INT64_MAX},
      {"922337203685477.58074", INT64_MAX},
      {"-922337203685477.5808", INT64_MIN},
      {"0000000000000000000000000000001.5", 15000},
  };
  for (const Case& c : cases) {
    Currency v;
    ASSERT_TRUE(FMTBCDToCurr(FromText(c.text), v)) << c.text;
    EXPECT_EQ(v.Val, c.raw) << c.text;
  }
  // The first is one ten-thousandth above the largest Currency. The second starts within range
  // once cut, but its final 5 rounds it away from zero and past INT64_MIN.
  for (const char* text : {"922337203685477.5808", "-922337203685477.58085", "1e20",
                           "99999999999999999999999999999999"}) {
    Currency v = Currency::FromRaw(42);
    EXPECT_FALSE(FMTBCDToCurr(FromText(text), v)) << text;
    EXPECT_EQ(v.Val, 42) << text;
  }
}

// Cut instead of rounded beyond four places, with what rounding would have added, on the short
// (up to 16 digits) and the long reading alike; what fails either way fails both ways.
TEST(FMTBcd, ToCurrencyCanCutAndTellsWhetherRoundingGoesAway) {
  struct Case {
    const char* text;
    std::int64_t cut;
    bool roundsAway;
  };
  // The flag tells whether the dropped digits are half a unit or more: 1.234951 leaves 0.51 of a
  // unit after 12349, so rounding would give 12350. Cutting can succeed where rounding overflows,
  // as ...58075 shows.
  const Case cases[] = {
      {"1.234951", 12349, true},
      {"-1.234951", -12349, true},
      {"1.23454999", 12345, false},
      {"-0.00005", 0, true},
      {"0.00004", 0, false},
      {"1.2345", 12345, false},
      {"12", 120000, false},
      {"12345678901.234951", 123456789012349, true},
      {"-12345678901.2349499999", -123456789012349, false},
      {"922337203685477.58075", INT64_MAX, true},  // rounded, it does not fit
      {"922337203685477.58065", INT64_MAX - 1, true},
      {"-922337203685477.58085", INT64_MIN, true},
      {"-922337203685477.5808", INT64_MIN, false},
  };
  for (const Case& c : cases) {
    const FMTBcd b = FromText(c.text);
    Currency cut;
    // Starts as the opposite of the expected answer, so a call that never sets the flag fails the
    // check.
    bool away = !c.roundsAway;
    ASSERT_TRUE(FMTBCDToCurr(b, cut, 4, TBcdPlaces::Cut, &away)) << c.text;
    EXPECT_EQ(cut.Val, c.cut) << c.text;
    EXPECT_EQ(away, c.roundsAway) << c.text;
    // Rounding is the cut value one step further from zero, or a value that does not fit.
    Currency rounded = Currency::FromRaw(42), plain = Currency::FromRaw(42);
    const bool fits = FMTBCDToCurr(b, rounded, 4, TBcdPlaces::Round);
    // The two-argument form must act as 4 places with rounding. Both targets start at 42, so their
    // values can be compared after a refusal too.
    EXPECT_EQ(FMTBCDToCurr(b, plain), fits) << c.text;
    EXPECT_EQ(plain.Val, rounded.Val) << c.text;
    const bool negative = c.text[0] == '-';
    // A cut value already at the limit of its sign has no room for one more step, so this is where
    // rounding is refused although cutting worked.
    const bool atLimit = c.cut == (negative ? INT64_MIN : INT64_MAX);
    EXPECT_EQ(fits, !(c.roundsAway && atLimit)) << c.text;
    if (fits) {
      EXPECT_EQ(rounded.Val, c.cut + (c.roundsAway ? (negative ? -1 : 1) : 0)) << c.text;
    }
  }
  for (const char* text : {"922337203685477.5808", "-922337203685477.5809", "1e20"}) {
    Currency v = Currency::FromRaw(42);
    bool away = true;
    EXPECT_FALSE(FMTBCDToCurr(FromText(text), v, 4, TBcdPlaces::Cut, &away)) << text;
    EXPECT_EQ(v.Val, 42) << text;
    // A refused conversion leaves the flag alone as well as the value.
    EXPECT_TRUE(away) << text;
  }
}

// Rounding at fewer places straight from the digits is the money rounding of the value cut to
// four places, on random records of every length (both readings) and around the limits; where
// the value cut to four places does not fit, a rounded answer can only lie next to a limit.
TEST(FMTBcd, ToCurrencyAtFewerPlacesIsTheMoneyRoundingOfTheCutValue) {
  // The engine's sequence is set by the C++ standard, so a failing text comes up again on the next
  // run.
  std::mt19937_64 rng(20261225);
  auto digits = [&](std::size_t n) {
    std::string d;
    for (std::size_t k = 0; k < n; ++k) d += static_cast<char>('0' + rng() % 10);
    return d;
  };
  for (int i = 0; i < 100000; ++i) {
    const std::size_t places = rng() % 9;
    // Every fourth text takes the whole part of the largest Currency, the others up to 18 random
    // digits. None at all becomes "0" below.
    std::string whole = i % 4 == 0 ? "922337203685477" : digits(rng() % 19);
    // One above that whole part, so these values are out of range for either sign, whatever the
    // fraction.
    if (i % 8 == 0) whole = "922337203685478";
    std::string text = (rng() % 2 ? "-" : "") + (whole.empty() ? "0" : whole);
    if (places > 0) text += "." + (i % 16 == 0 ? std::string(places, '9') : digits(places));
    FMTBcd b;
    ASSERT_TRUE(TextToFMTBCD(text, b)) << text;
    Currency cut;
    // The cut value is the model's input. It can be out of range while a rounded one fits:
    // 922337203685477.581 does not fit cut to four places, but at two places it becomes
    // 922337203685477.58, which does.
    const bool cutFits = FMTBCDToCurr(b, cut, 4, TBcdPlaces::Cut);
    for (unsigned int p = 0; p < 4; ++p) {  // at 4 it is the plain conversion
      Currency at = Currency::FromRaw(42);
      const bool fits = FMTBCDToCurr(b, at, p, TBcdPlaces::Round);
      if (!cutFits) {
        if (fits) {
          // Adding 1 before negating keeps INT64_MIN from overflowing; it maps to INT64_MAX. The
          // bound of 10000 is one whole currency unit.
          EXPECT_GE(at.Val < 0 ? -(at.Val + 1) : at.Val, INT64_MAX - 10000) << text << p;
        }
        continue;
      }
      std::int64_t model = 42;
      // The first argument is how many of the four decimals go: 2 when p is 2.
      const bool modelFits = System::Money::TryRound(4 - p, cut.Val, model);
      ASSERT_EQ(fits, modelFits) << text << " at " << p;
      ASSERT_EQ(at.Val, model) << text << " at " << p;
    }
  }
  Currency v = Currency::FromRaw(42);
  EXPECT_TRUE(FMTBCDToCurr(FromText("-1.23455"), v, 4, TBcdPlaces::Round));
  EXPECT_EQ(v.Val, -12346);
  v = Currency::FromRaw(42);
  // Currency has four places, so asking for five is refused rather than treated as four.
  EXPECT_FALSE(FMTBCDToCurr(FromText("1.5"), v, 5, TBcdPlaces::Round));
  EXPECT_EQ(v.Val, 42);
}

// Digits are read eight characters and sixteen nibbles at a time: every length and every place
// of the point around those steps, and nibbles just inside and just outside the precision.
TEST(FMTBcd, DigitsAcrossWordBoundariesAreExact) {
  const std::string digits = "1234567890123456789";
  for (int n = 1; n <= 19; ++n) {
    // With places equal to n the integer part is empty: "-.12" is read as two digits, and the zero
    // before the point appears only in the text written back.
    for (int places = 0; places <= n; ++places) {
      const std::string intPart = digits.substr(0, static_cast<std::size_t>(n - places));
      const std::string frac =
          digits.substr(static_cast<std::size_t>(n - places), static_cast<std::size_t>(places));
      const std::string text = "-" + intPart + (places ? "." + frac : "");
      const FMTBcd b = FromText(text);
      EXPECT_EQ(b.iPrecision, n) << text;
      // Even positions are the high half of a byte and odd ones the low half, hence the shift by 4
      // or 0.
      for (int k = n; k < 64; ++k)  // the record is zero after its digits
        ASSERT_EQ((b.iFraction[k / 2] >> (k % 2 ? 0 : 4)) & 0x0F, 0) << text << " nibble " << k;
      EXPECT_EQ(FMTBCDToText(b),
                "-" + (intPart.empty() ? "0" : intPart) + (places ? "." + frac : ""))
          << text;
      // What remains has at most 14 integer digits and 4 places, so the raw value is exact and
      // within 18 digits.
      if (places > 4 || n - places > 14) continue;
      Currency v;
      ASSERT_TRUE(FMTBCDToCurr(b, v)) << text;
      std::int64_t raw = std::stoll(digits.substr(0, static_cast<std::size_t>(n)));
      // Scales up to ten-thousandths: 12.3 gives 123, then 123000.
      for (int k = places; k < 4; ++k) raw *= 10;
      EXPECT_EQ(v.Val, -raw) << text;
    }
  }
  // One digit below, at and above the sixteen-nibble step.
  for (int prec : {15, 16, 17}) {
    FMTBcd b = FromText("1." + std::string(static_cast<std::size_t>(prec - 1), '1'));
    Currency v;
    // A non-digit nibble after the last digit is outside the value.
    b.iFraction[prec / 2] |= prec % 2 ? 0x0F : 0xF0;
    ASSERT_TRUE(FMTBCDToCurr(b, v)) << prec;
    EXPECT_EQ(v.Val, 11111) << prec;
    // ORing in 0xF turns the last digit into 15. For 15 digits that is the high half of byte 7,
    // for 16 the low half.
    b.iFraction[(prec - 1) / 2] |= prec % 2 ? 0xF0 : 0x0F;  // the last digit itself
    EXPECT_FALSE(FMTBCDToCurr(b, v)) << prec;
  }
}

TEST(FMTBcd, InvalidRecordsAreRefused) {
  // Three digits with one place; each copy below breaks one rule.
  FMTBcd good = FromText("12.5");
  FMTBcd badNibble = good;
  badNibble.iFraction[0] = 0xA1;
  FMTBcd special = good;
  special.iSignSpecialPlaces |= FMTBcdSpecial;
  FMTBcd noDigits = good;
  noDigits.iPrecision = 0;
  FMTBcd tooManyPlaces = good;
  // Five places cannot come out of three digits.
  tooManyPlaces.iSignSpecialPlaces = 5;
  for (const FMTBcd& b : {badNibble, special, noDigits, tooManyPlaces}) {
    EXPECT_FALSE(IsValidFMTBcd(b));
    Currency v = Currency::FromRaw(7);
    EXPECT_FALSE(FMTBCDToCurr(b, v));
    EXPECT_EQ(v.Val, 7);
    char out[MaxFMTBcdTextLength];
    // The buffer form reports a bad record by returning 0, while the text form throws.
    EXPECT_EQ(FMTBCDToChars(b, out), 0u);
    EXPECT_THROW(FMTBCDToText(b), EConvertError);
  }
}

TEST(FMTBcd, FromCurrencyIsExactOrFails) {
  FMTBcd b;
  // The default precision and decimals must hold the widest Currency, which has 19 digits with 4
  // places.
  ASSERT_TRUE(CurrToFMTBCD(Currency::FromRaw(INT64_MIN), b));
  EXPECT_EQ(FMTBCDToText(b), "-922337203685477.5808");
  // Precision 3 is just enough here: the two trailing zeros of 1.2300 are dropped to reach 2
  // decimals, which loses nothing.
  ASSERT_TRUE(CurrToFMTBCD(Currency::FromRaw(12300), b, 3, 2));
  EXPECT_EQ(FMTBCDToText(b), "1.23");

  struct Case {
    std::int64_t raw;
    int precision, decimals;
  };
  const Case failing[] = {
      {10050, 10, 2},      // 1.005 needs 3 places
      {123450000, 5, 2},   // 12345 needs 5 integer digits, 3 allowed
      {10000, 0, 0},       // precision below 1
      {10000, 65, 0},      // precision above 64
      {10000, 10, 5},      // more than 4 decimals
      {10000, 2, 3},       // decimals above precision
      {INT64_MAX, 18, 4},  // 19 digits
  };
  for (const Case& c : failing) {
    FMTBcd t = Sentinel();
    EXPECT_FALSE(CurrToFMTBCD(Currency::FromRaw(c.raw), t, c.precision, c.decimals)) << c.raw;
    EXPECT_TRUE(Untouched(t)) << c.raw;
  }
}

TEST(FMTBcd, RandomCurrencyValuesRoundTripThroughText) {
  std::mt19937_64 rng(20261222);
  for (int i = 0; i < 20000; ++i) {
    std::int64_t raw = static_cast<std::int64_t>(rng());
    // The remainder keeps its sign, so small negative amounts, below 10000 in size, come up too.
    if (i % 3 == 0) raw %= 100000000;  // small amounts too
    FMTBcd b;
    ASSERT_TRUE(CurrToFMTBCD(Currency::FromRaw(raw), b));
    FMTBcd again;
    ASSERT_TRUE(TextToFMTBCD(FMTBCDToText(b).str(), again));
    Currency back;
    ASSERT_TRUE(FMTBCDToCurr(again, back));
    ASSERT_EQ(back.Val, raw);
  }
}

TEST(FMTBcd, IntegersAndDigitCounts) {
  FMTBcd b;
  // The positive counterpart of INT64_MIN does not fit in 64 signed bits, so this catches a plain
  // negation.
  Int64ToFMTBCD(INT64_MIN, b);
  EXPECT_EQ(FMTBCDToText(b), "-9223372036854775808");
  Int64ToFMTBCD(0, b);
  EXPECT_EQ(FMTBCDToText(b), "0");

  struct Case {
    const char* text;
    int significant;
    bool integral;
  };
  // Zeros at either end do not count as significant, so 1200 and 0.0012 both have 2 and a zero has
  // none. Integral goes by value, not by places: 12.000 counts.
  const Case cases[] = {{"1200", 2, true},   {"0.0012", 2, false},
                        {"0.000", 0, true},  {"123456789012345.6", 16, false},
                        {"12.000", 2, true}, {"-1234567890123.4567", 17, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(FMTBCDSignificantDigits(FromText(c.text)), c.significant) << c.text;
    EXPECT_EQ(FMTBCDIsIntegral(FromText(c.text)), c.integral) << c.text;
  }
}

// Rounding to a column's places, half away from zero, carries included.
TEST(FMTBcd, RoundsToPlacesHalfAwayFromZero) {
  struct Case {
    const char* text;
    int places;
    const char* rounded;  // null: refused
  };
  const std::string sixtyFourNines(64, '9');
  const std::string belowOne = "0." + sixtyFourNines.substr(1);  // 63 places
  // Rounding never adds places: 2.5 at two places stays 2.5. A carry may add a digit, as 9.995 to
  // 10.00, and a result of zero drops its minus sign but keeps its places.
  const Case cases[] = {{"1.2345", 2, "1.23"}, {"1.235", 2, "1.24"},   {"-1.235", 2, "-1.24"},
                        {"-0.004", 2, "0.00"}, {"9.995", 2, "10.00"},  {"0.5", 0, "1"},
                        {"0.49", 0, "0"},      {"-0.5", 0, "-1"},      {"2.5", 2, "2.5"},
                        {"12", 2, "12"},       {"0.0009", 3, "0.001"}, {belowOne.c_str(), 0, "1"}};
  for (const Case& c : cases) {
    FMTBcd b = FromText(c.text);
    ASSERT_TRUE(RoundFMTBCD(b, c.places)) << c.text;
    EXPECT_TRUE(IsValidFMTBcd(b)) << c.text;
    EXPECT_EQ(FMTBCDToText(b), c.rounded) << c.text << " to " << c.places;
  }
  // The widest carry still fits: 63 nines and a place become 1 and 63 zeros.
  FMTBcd b = FromText(sixtyFourNines.substr(1) + ".9");
  ASSERT_TRUE(RoundFMTBCD(b, 0));
  EXPECT_EQ(FMTBCDToText(b), "1" + std::string(63, '0'));
  b = Sentinel();  // an invalid record
  // The fill byte 0xAB makes the precision 171, far over 64.
  EXPECT_FALSE(RoundFMTBCD(b, 2));
  EXPECT_TRUE(Untouched(b));
}

}  // namespace

// Random short and long plain texts, leading zeros and signs included, against a digit-by-digit
// model of the record; a stray character anywhere must fail and leave the target alone.
TEST(FMTBcd, RandomPlainTextMatchesADigitByDigitModel) {
  std::mt19937_64 rng(1222);
  // Zero appears four times among the thirteen characters, which makes leading zeros common.
  const char alphabet[] = "0000123456789";
  for (int i = 0; i < 50000; ++i) {
    const std::size_t len = 1 + rng() % 22;
    std::string body;
    for (std::size_t k = 0; k < len; ++k) body += alphabet[rng() % (sizeof alphabet - 1)];
    const bool withPoint = rng() % 4 != 0;
    // The point may land before the first digit or after the last, as in ".5" and "5.".
    if (withPoint) body.insert(rng() % (body.size() + 1), 1, '.');
    const int sign = static_cast<int>(rng() % 3);
    const std::string text = (sign == 0 ? "" : sign == 1 ? "-" : "+") + body;

    const std::size_t point = body.find('.');
    std::string intPart = body.substr(0, point), frac;
    if (point != std::string::npos) frac = body.substr(point + 1);
    // Only zeros ahead of the point go; those in the fraction count as digits. An integer part of
    // nothing but zeros becomes empty.
    intPart.erase(0, intPart.find_first_not_of('0') == std::string::npos
                         ? intPart.size()
                         : intPart.find_first_not_of('0'));
    const std::string all = intPart + frac;
    FMTBcd expected;
    // The comparison below covers the whole record, so the unused bytes have to be zero here too.
    std::memset(&expected, 0, sizeof expected);
    // A text such as "000" leaves no digits, yet its record still has one digit, a zero.
    expected.iPrecision = static_cast<std::uint8_t>(all.empty() ? 1 : all.size());
    const bool nonzero = all.find_first_not_of('0') != std::string::npos;
    expected.iSignSpecialPlaces =
        static_cast<std::uint8_t>(frac.size() | (sign == 1 && nonzero ? FMTBcdNegative : 0));
    for (std::size_t k = 0; k < all.size(); ++k)
      expected.iFraction[k / 2] |= static_cast<std::uint8_t>((all[k] - '0') << (k % 2 ? 0 : 4));

    FMTBcd b = Sentinel();
    if (body == ".") {
      EXPECT_FALSE(TextToFMTBCD(text, b)) << text;
      continue;
    }
    ASSERT_TRUE(TextToFMTBCD(text, b)) << text;
    ASSERT_EQ(std::memcmp(&b, &expected, sizeof b), 0) << text << " -> " << FMTBCDToText(b);

    std::string bad = text;
    bad[rng() % bad.size()] = "x /,e"[rng() % 5];
    b = Sentinel();
    // A stray e or blank can leave valid text, 105 turning into 1e5 or a leading sign into a
    // space, so those two are not expected to fail.
    if (bad.find_first_not_of("+-.0123456789") != std::string::npos &&
        bad.find_first_of("e ") == std::string::npos) {
      EXPECT_FALSE(TextToFMTBCD(bad, b)) << bad;
      EXPECT_TRUE(Untouched(b)) << bad;
    }
  }
}
