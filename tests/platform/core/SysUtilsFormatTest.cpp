// Currency and double to text: the TFloatFormat layouts, the format-string grammar, the
// currency layouts and exactness over the whole Currency range.
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "SysUtilsFixture.h"
#include "vcl/Int128.h"

namespace {

using CurrToStrFTest = SysUtilsSettings;

// Compares the text made from Currency and double values with tables of expected strings, and
// fixed-point Currency text also with ExpectedFixed, a separate integer calculation, on random
// amounts. Currency inputs are given as raw ten-thousandths through Raw. The test classes are all
// names for one fixture that installs default settings before each test and restores the saved
// ones afterwards, which is why tests can assign the global separators and currency settings
// without undoing it.
TEST_F(CurrToStrFTest, DocumentedTable) {
  struct Row {
    std::int64_t raw;
    const char *general, *fixed0, *fixed2, *number2, *currency2, *exponent2;
  };
  // The digits argument means decimals for the fixed, number and currency layouts but exponent
  // digits for ffExponent, whose mantissa has 17 significant digits here. The raw value 1250 is
  // 0.125: it gives "0" at no decimals, "0.13" at two and an exponent of two digits.
  const Row rows[] = {
      {0, "0", "0", "0.00", "0.00", "$0.00", "0.0000000000000000E+00"},
      {-10000, "-1", "-1", "-1.00", "-1.00", "($1.00)", "-1.0000000000000000E+00"},
      {5000, "0.5", "1", "0.50", "0.50", "$0.50", "5.0000000000000000E-01"},
      {12345678, "1234.5678", "1235", "1234.57", "1,234.57", "$1,234.57", "1.2345678000000000E+03"},
      {-12345678, "-1234.5678", "-1235", "-1234.57", "-1,234.57", "($1,234.57)",
       "-1.2345678000000000E+03"},
      {1250, "0.125", "0", "0.13", "0.13", "$0.13", "1.2500000000000000E-01"},
      {kMax, "922337203685477.5807", "922337203685478", "922337203685477.58",
       "922,337,203,685,477.58", "$922,337,203,685,477.58", "9.2233720368547758E+14"},
      {kMin, "-922337203685477.5808", "-922337203685478", "-922337203685477.58",
       "-922,337,203,685,477.58", "($922,337,203,685,477.58)", "-9.2233720368547758E+14"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.raw);
    const Currency v = Raw(r.raw);
    EXPECT_EQ(CurrToStr(v), r.general);
    // The general layout shows the decimals the value needs, whatever digits says, so it must
    // equal CurrToStr.
    EXPECT_EQ(CurrToStrF(v, ffGeneral, 0), r.general);
    EXPECT_EQ(CurrToStrF(v, ffFixed, 0), r.fixed0);
    EXPECT_EQ(CurrToStrF(v, ffFixed, 2), r.fixed2);
    EXPECT_EQ(CurrToStrF(v, ffNumber, 2), r.number2);
    EXPECT_EQ(CurrToStrF(v, ffCurrency, 2), r.currency2);
    EXPECT_EQ(CurrToStrF(v, ffExponent, 2), r.exponent2);
  }
}

TEST_F(CurrToStrFTest, RoundsHalfAwayFromZeroAndPadsAndClampsDigits) {
  struct Row {
    std::int64_t raw;
    TFloatFormat format;
    int digits;
    const char* text;
  };
  // Raw 9999995 is 999.9995, and rounding it to two decimals carries into a new thousands group.
  // The eighteen nines exceed the 17 digits of the mantissa, so they round up to 1 and the
  // exponent rises from 13 to 14. A negative digits count acts as 0, and a format number outside
  // the enumeration gives the general text.
  const Row rows[] = {
      {1250, ffFixed, 2, "0.13"},
      {-1250, ffFixed, 2, "-0.13"},
      {-25000, ffFixed, 0, "-3"},
      {25000, ffFixed, 0, "3"},
      {10015, ffFixed, 3, "1.002"},
      {1249, ffFixed, 2, "0.12"},
      {-40, ffFixed, 2, "0.00"},  // rounds to zero: no sign
      {-40, ffCurrency, 2, "$0.00"},
      {9999995, ffNumber, 2, "1,000.00"},
      {15, ffFixed, 6, "0.001500"},
      {kMin, ffFixed, 6, "-922337203685477.580800"},
      {10000, ffFixed, -3, "1"},
      {10000, ffFixed, 99, "1.000000000000000000"},                   // at most 18 decimals
      {999999999999999999, ffExponent, 0, "1.0000000000000000E+14"},  // carry into the exponent
      {12345678, ffExponent, 4, "1.2345678000000000E+0003"},
      {1, ffExponent, 0, "1.0000000000000000E-4"},
      {12345678, static_cast<TFloatFormat>(7), 2, "1234.5678"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.raw);
    EXPECT_EQ(CurrToStrF(Raw(r.raw), r.format, r.digits), r.text);
  }
}

// Half away from zero, computed independently on the raw integer.
std::string ExpectedFixed(std::int64_t raw, int digits) {
  // The size of the last kept decimal in raw units: at 2 digits it is 0.01, or 100. The table
  // serves digits 0 to 4, the decimals a raw value has.
  const System::Int128 step = digits == 0   ? 10000
                              : digits == 1 ? 1000
                              : digits == 2 ? 100
                              : digits == 3 ? 10
                                            : 1;
  System::Int128 v = raw;
  const bool negative = v < 0;
  // Works on the magnitude, so that adding half a step rounds away from zero for both signs. In
  // 128 bits even kMin can be negated.
  if (negative) v = -v;
  // For raw -1250 at 2 digits this is (1250 + 50) / 100 = 13; the scale of 100 splits it into 0
  // and 13, giving "-0.13".
  const System::Int128 units = (v + step / 2) / step;  // in steps
  System::Int128 scale = 1;
  for (int i = 0; i < digits; ++i) scale *= 10;
  std::string whole = std::to_string(static_cast<unsigned long long>(units / scale));
  std::string frac = std::to_string(static_cast<unsigned long long>(units % scale));
  // The sign depends on the rounded amount, so a negative value that rounds to zero is written
  // without one.
  std::string text = (negative && units != 0 ? "-" : "") + whole;
  // Restores the zeros that to_string drops: 105 units at 2 digits split into 1 and 5, which must
  // read "1.05".
  if (digits > 0) text += "." + std::string(digits - frac.size(), '0') + frac;
  return text;
}

TEST_F(CurrToStrFTest, ExactOverTheWholeRange) {
  std::mt19937_64 gen(20240601);
  std::uniform_int_distribution<std::int64_t> any(kMin, kMax);
  // Values within 10000 units of zero get a range of their own, as draws from the whole range are
  // almost always huge.
  std::uniform_int_distribution<std::int64_t> small(-100000000, 100000000);
  for (int i = 0; i < 20000; ++i) {
    // The limits come first, then odd rounds draw from the whole range and even ones from the
    // small one. The digits cycle has length 5, so both sources meet each count from 0 to 4.
    const std::int64_t raw = i == 0 ? kMin : i == 1 ? kMax : (i % 2 ? any(gen) : small(gen));
    const int digits = i % 5;
    // The raw value goes into the message because the standard leaves the distribution's algorithm
    // open: the same seed may give other values with another library.
    ASSERT_EQ(CurrToStrF(Raw(raw), ffFixed, digits), ExpectedFixed(raw, digits)) << raw;
    // The general text keeps all the decimals, so reading it back must give the identical amount.
    ASSERT_EQ(StrToCurr(CurrToStr(Raw(raw))), Raw(raw)) << raw;
  }
}

TEST_F(CurrToStrFTest, EveryCurrencyLayoutWithShortAndLongSymbols) {
  const char* const kRub = "\xf0\xf3\xe1.";  // "руб." in the 8-bit code page
  struct Row {
    const char* dollar;
    const char* rub;
  };
  // The row index is the CurrencyFormat value, and below it the NegCurrFormat value. In these
  // literals the symbol's own period ends the last hex escape; a digit directly after \xe1 would
  // be taken into it.
  const Row positive[4] = {
      {"$1,234.50", "\xf0\xf3\xe1.1,234.50"},
      {"1,234.50$", "1,234.50\xf0\xf3\xe1."},
      {"$ 1,234.50", "\xf0\xf3\xe1. 1,234.50"},
      {"1,234.50 $", "1,234.50 \xf0\xf3\xe1."},
  };
  const Row negative[16] = {
      {"($1,234.50)", "(\xf0\xf3\xe1.1,234.50)"},   {"-$1,234.50", "-\xf0\xf3\xe1.1,234.50"},
      {"$-1,234.50", "\xf0\xf3\xe1.-1,234.50"},     {"$1,234.50-", "\xf0\xf3\xe1.1,234.50-"},
      {"(1,234.50$)", "(1,234.50\xf0\xf3\xe1.)"},   {"-1,234.50$", "-1,234.50\xf0\xf3\xe1."},
      {"1,234.50-$", "1,234.50-\xf0\xf3\xe1."},     {"1,234.50$-", "1,234.50\xf0\xf3\xe1.-"},
      {"-1,234.50 $", "-1,234.50 \xf0\xf3\xe1."},   {"-$ 1,234.50", "-\xf0\xf3\xe1. 1,234.50"},
      {"1,234.50 $-", "1,234.50 \xf0\xf3\xe1.-"},   {"$ 1,234.50-", "\xf0\xf3\xe1. 1,234.50-"},
      {"$ -1,234.50", "\xf0\xf3\xe1. -1,234.50"},   {"1,234.50- $", "1,234.50- \xf0\xf3\xe1."},
      {"($ 1,234.50)", "(\xf0\xf3\xe1. 1,234.50)"}, {"(1,234.50 $)", "(1,234.50 \xf0\xf3\xe1.)"},
  };
  for (int layout = 0; layout < 16; ++layout) {
    SCOPED_TRACE(layout);
    // Positive amounts have just four layouts, so from 4 on this setting is out of range and only
    // the negative text is checked.
    CurrencyFormat = static_cast<unsigned char>(layout);
    NegCurrFormat = static_cast<unsigned char>(layout);
    // One symbol has a single character and the other four, so the layouts are tried with both
    // lengths.
    for (const char* symbol : {"$", kRub}) {
      CurrencyString = symbol;
      const bool dollar = symbol[0] == '$';
      if (layout < 4) {
        EXPECT_EQ(CurrToStrF(Raw(12345000), ffCurrency, 2),
                  dollar ? positive[layout].dollar : positive[layout].rub);
      }
      EXPECT_EQ(CurrToStrF(Raw(-12345000), ffCurrency, 2),
                dollar ? negative[layout].dollar : negative[layout].rub);
    }
  }
  // The loop leaves the long symbol set, and the two checks below expect "$".
  CurrencyString = "$";
  CurrencyFormat = 9;  // out of range: the first layout
  NegCurrFormat = 200;
  EXPECT_EQ(CurrToStrF(Raw(10000), ffCurrency, 0), "$1");
  EXPECT_EQ(CurrToStrF(Raw(-10000), ffCurrency, 0), "($1)");
}

TEST_F(CurrToStrFTest, UsesBothSeparators) {
  struct Row {
    char decimal, thousand;
    TFloatFormat format;
    const char* text;
  };
  // Raw -12345678910 is -1234567.891. Grouping appears in the number and currency layouts only,
  // and the decimal separator in all of them, the mantissa of the exponent layout included. A
  // thousand separator of '\0' turns grouping off instead of writing a zero character.
  const Row rows[] = {
      {',', ' ', ffNumber, "-1 234 567,89"}, {',', '.', ffNumber, "-1.234.567,89"},
      {',', '.', ffFixed, "-1234567,89"},    {',', ' ', ffCurrency, "($1 234 567,89)"},
      {',', '\0', ffNumber, "-1234567,89"},  // no separator at all
      {',', ' ', ffGeneral, "-1234567,891"}, {',', ' ', ffExponent, "-1,2345678910000000E+06"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    // Replaces the whole set of settings with defaults plus the two separators, so nothing carries
    // over from the row before.
    Use(Separators(r.decimal, r.thousand));
    EXPECT_EQ(CurrToStrF(Raw(-12345678910), r.format, 2), r.text);
  }
  // The general text, and a format number outside the enumeration, with the separator of the
  // moment.
  Use(Separators(';', ' '));
  EXPECT_EQ(CurrToStr(Raw(-12345678910)), "-1234567;891");
  EXPECT_EQ(CurrToStrF(Raw(5), static_cast<TFloatFormat>(9), 2), "0;0005");
}

using FormatCurrTest = SysUtilsSettings;

// The documented table, run through FormatCurr and through FormatFloat on the same values.
TEST_F(FormatCurrTest, DocumentedTable) {
  struct Row {
    const char* format;
    const char* texts[5];  // 0, 1234.5678, -1234.5678, 0.5, 0.125
  };
  // A # place writes nothing when it has no digit, so "#.##" turns 0 into an empty text and 0.5
  // into ".5", while 0 places are filled: "00000" gives "01235". Sections are for positive,
  // negative and zero values; where the second is empty, as in "#,##0.00;;Zero", a negative value
  // uses the first with a minus sign.
  const Row rows[] = {
      {"0", {"0", "1235", "-1235", "1", "0"}},
      {"0.00", {"0.00", "1234.57", "-1234.57", "0.50", "0.13"}},
      {"#.##", {"", "1234.57", "-1234.57", ".5", ".13"}},
      {"#,##0.00", {"0.00", "1,234.57", "-1,234.57", "0.50", "0.13"}},
      {"#,##0.00;(#,##0.00)", {"0.00", "1,234.57", "(1,234.57)", "0.50", "0.13"}},
      {"#,##0.00;;Zero", {"Zero", "1,234.57", "-1,234.57", "0.50", "0.13"}},
      {"0.000E+00", {"0.000E+00", "1.235E+03", "-1.235E+03", "5.000E-01", "1.250E-01"}},
      {"\"$\"#,##0.00", {"$0.00", "$1,234.57", "-$1,234.57", "$0.50", "$0.13"}},
      {"00000", {"00000", "01235", "-01235", "00001", "00000"}},
  };
  // In the order of the texts columns; the loop pairs them by index.
  const std::int64_t raws[5] = {0, 12345678, -12345678, 5000, 1250};
  for (const Row& r : rows) {
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(std::string(r.format) + " on " + std::to_string(raws[i]));
      EXPECT_EQ(FormatCurr(r.format, Raw(raws[i])), r.texts[i]);
      // The same amounts as doubles must give the same text, so a change to one function's
      // handling of formats shows up against the other.
      EXPECT_EQ(FormatFloat(r.format, static_cast<double>(raws[i]) / 10000), r.texts[i]);
    }
  }
}

TEST_F(FormatCurrTest, Grammar) {
  struct Row {
    const char* format;
    std::int64_t raw;
    const char* text;
  };
  // Literals stay where they stand among the digits: 1234 in "00-00" is "12-34". The places before
  // the point set the size of the mantissa, so "00.0E+0" gives "12.3E+2". E- drops only a plus
  // sign, and at most four exponent digits are written. Once the exponent is done, further 0 and #
  // are plain text, as in "2.5E+0 kg 0#". An unclosed quote runs to the end of the format and
  // takes a semicolon with it.
  const Row rows[] = {
      // the notes' further examples
      {"#,##0.00", 9999950, "1,000.00"},
      {"0,000.00", 120000, "0,012.00"},
      {"0.00E-00", 12340000, "1.23E03"},
      {"0.00;(0.00);z", -10, "(0.00)"},  // the section follows the value before rounding
      {"0.00", -10, "-0.00"},            // and so does the sign of a single section
      {"0.00;(0.00);z", 0, "z"},
      {"\"$\"0.00", -50000, "-$5.00"},
      // general format where a section is empty
      {"", 12345678, "1234.5678"},
      {";(0)", 12345678, "1234.5678"},
      {";(0)", -12345678, "(1235)"},
      {"0;;", -12345678, "-1235"},
      {";;", -5000, "-0.5"},
      {"0;;", 0, "0"},
      // quoted and literal text
      {"'x'0'y'", 10000, "x1y"},
      {"0 \"a;b\" 0", 120000, "1 a;b 2"},
      {"0 'it''s'", 10000, "1 its"},
      {"0 'unterminated", 10000, "1 unterminated"},
      {"0 \"open;(0)", -10000, "-1 open;(0)"},
      {"00-00", 12340000, "12-34"},
      {"[0]", -10000, "-[1]"},
      {"Value: 0.0 %", 12345678, "Value: 1234.6 %"},
      {"#", 0, ""},
      {"abc", 10000, "abc"},
      // placeholders and points
      {"0.0.0", 12500, "1.25"},  // later points are ignored
      {"0.##", 15000, "1.5"},
      {"0.##", 10000, "1"},
      {"0.0#", 10000, "1.0"},
      {".00", 125000, "12.50"},  // integer digits need no placeholder
      {"#0#", 50000, "05"},
      {",0", 12345670000, "1,234,567"},
      {"#,##0", kMax, "922,337,203,685,478"},
      {"0.0000", kMin, "-922337203685477.5808"},
      {"0;(0)", kMin, "(922337203685478)"},
      {"0.00000000", kMax, "922337203685477.58070000"},
      {"#,##0.##", 12345678000000, "1,234,567,800"},
      // exponents
      {"0.0e+0", 12340000, "1.2e+3"},
      {"0.0E+00", 123, "1.2E-02"},
      {"0.0E-00", 123, "1.2E-02"},
      {"00.0E+0", 12340000, "12.3E+2"},
      {".00E+00", 12345678, ".12E+04"},
      {"0E+000000", 10000, "1E+0000"},
      {"0.00E+00", 99990, "1.00E+01"},
      {"0.##E+00", 10000000, "1E+03"},
      {"0.0E+0 'kg' 0#", 25000, "2.5E+0 kg 0#"},
      {"0.0E+00", kMin, "-9.2E+14"},
      {"E", 10000, "E"},
      {"0E", 10000, "1E"},
      // at most three sections
      {"0;(0);z;never", 0, "z"},
      {"0;(0);z;never", -10000, "(1)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.format) + " on " + std::to_string(r.raw));
    EXPECT_EQ(FormatCurr(r.format, Raw(r.raw)), r.text);
  }
}

TEST_F(FormatCurrTest, WritesTheSeparatorSettings) {
  // In a format string the comma and the period keep their fixed meaning; the settings decide
  // which characters are written for them.
  Use(Separators(',', ' '));
  EXPECT_EQ(FormatCurr("#,##0.00", Raw(-12345678910)), "-1 234 567,89");
  EXPECT_EQ(FormatFloat("#,##0.00", -1234567.891), "-1 234 567,89");
  EXPECT_EQ(FormatCurr("", Raw(15000)), "1,5");
  // With '\0' as the separator the comma in the format no longer groups anything.
  Use(Separators('.', '\0'));
  EXPECT_EQ(FormatCurr("#,##0", Raw(12345670000)), "1234567");
}

TEST_F(FormatCurrTest, ExplicitSettingsIgnoreTheGlobals) {
  // The globals are made to differ from the defaults in both separators and the symbol, so a
  // function that used them despite the argument would give another text.
  Use(Separators(',', ' '));
  CurrencyString = "EUR";
  // Holds the built-in defaults, not a copy of the globals changed above.
  const TFormatSettings us;
  EXPECT_EQ(CurrToStrF(Raw(-12345678910), ffCurrency, 2, us), "($1,234,567.89)");
  EXPECT_EQ(FormatCurr("#,##0.00", Raw(-12345678910), us), "-1,234,567.89");
  EXPECT_EQ(FloatToStr(1.5, us), "1.5");
  EXPECT_EQ(StrToCurr("1.5", us), Raw(15000));
}

using FloatToStrTest = SysUtilsSettings;

TEST_F(FloatToStrTest, GeneralFormatWithFifteenDigits) {
  struct Row {
    double value;
    const char* text;
  };
  // Values are cut to 15 significant digits, which turns 0.1 + 0.2 into "0.3". 123456789012345
  // just fits in plain notation, while 1e15 has 16 integer digits and switches to an exponent; on
  // the small side the switch falls between 0.00001 and 0.000001. Negative zero loses its sign.
  const Row rows[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1234.5, "1234.5"},
      {-1.5, "-1.5"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {-1.5e20, "-1.5E20"},
      {0.00001, "0.00001"},
      {0.000001, "1E-6"},
      {1.5e-7, "1.5E-7"},
      {1.7976931348623157e308, "1.79769313486232E308"},
      {4.9406564584124654e-324, "5E-324"},
      {std::nan(""), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(FloatToStr(r.value), r.text);
  }
  // Assigned directly to the global; the fixture puts it back after the test.
  DecimalSeparator = ',';
  EXPECT_EQ(FloatToStr(-1.25), "-1,25");
}

TEST_F(FloatToStrTest, FloatFormats) {
  struct Row {
    double value;
    TFloatFormat format;
    // Precision counts significant digits and is applied first; digits then sets the decimals, or
    // the exponent digits for ffExponent. With precision 5, 1234.5678 becomes 1234.6 and prints as
    // "1234.60". A precision of 0 acts as 1, so 1234.5 gives "1E3". When the integer part is
    // longer than the precision, ffFixed falls back to an exponent, but ffCurrency writes 1e20 in
    // full.
    int precision, digits;
    const char* text;
  };
  // 0.125 is exact in binary: a true tie, rounded away from zero.
  const Row rows[] = {
      {0.125, ffFixed, 15, 2, "0.13"},
      {0.125, ffGeneral, 2, 0, "0.13"},
      {-0.125, ffGeneral, 2, 0, "-0.13"},
      {2.5, ffFixed, 15, 0, "3"},
      {1234.5678, ffFixed, 5, 2, "1234.60"},  // rounded to the precision first
      {1234.5678, ffExponent, 5, 2, "1.2346E+03"},
      {-1234.5678, ffExponent, 1, 0, "-1E+3"},
      {1234567.891, ffNumber, 15, 2, "1,234,567.89"},
      {-1234.5, ffCurrency, 15, 2, "($1,234.50)"},
      {1e20, ffFixed, 15, 2, "1E20"},
      {1e20, ffCurrency, 15, 0, "$100,000,000,000,000,000,000"},
      {-0.001, ffFixed, 15, 2, "0.00"},
      {0.1, ffGeneral, 18, 0, "0.1"},
      {1.0 / 3, ffGeneral, 99, 0, "0.3333333333333333"},
      {1.0 / 3, ffExponent, 99, 0, "3.33333333333333300E-1"},  // at most 18 digits
      {1234.5, ffGeneral, 0, 0, "1E3"},
      {std::nan(""), ffFixed, 15, 2, "NAN"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(FloatToStrF(r.value, r.format, r.precision, r.digits), r.text);
  }
}

// A double rounds as the decimal it was written as, not as its binary approximation
// (1.365 is 1.36499999999999999911... and 2.675 is 2.67499999999999982236... in binary).
TEST_F(FloatToStrTest, RoundsTheShortestDecimalOfADouble) {
  EXPECT_EQ(FloatToStrF(1.365, ffGeneral, 3, 0), "1.37");
  EXPECT_EQ(FloatToStrF(2.675, ffFixed, 15, 2), "2.68");
  EXPECT_EQ(FormatFloat("0.00", 2.675), "2.68");
  EXPECT_EQ(FormatFloat("0.00", -1.005), "-1.01");
  // The sum needs 17 digits to be told apart from 0.3; at 16 the final 4 is rounded away and the
  // trailing zeros go.
  EXPECT_EQ(FloatToStrF(0.1 + 0.2, ffGeneral, 17, 0), "0.30000000000000004");
  EXPECT_EQ(FloatToStrF(0.1 + 0.2, ffGeneral, 16, 0), "0.3");
}

TEST_F(FloatToStrTest, FormatFloatUsesFifteenDigits) {
  struct Row {
    const char* format;
    double value;
    const char* text;
  };
  // The first row has 17 decimals, yet the 4 at the end of 0.30000000000000004 does not appear:
  // digits past the fifteenth are written as zeros. The section is chosen from the value itself,
  // so -1e-300 takes the negative one although it prints as zero, while -0.0 counts as zero.
  // Infinity and NaN ignore the format.
  const Row rows[] = {
      {"0.00000000000000000", 0.1 + 0.2, "0.30000000000000000"},
      {"0", 1e20, "100000000000000000000"},
      {"0.00", 1e-300, "0.00"},
      {"0.00;(0.00);z", -1e-300, "(0.00)"},
      {"0.00;(0.00);z", -0.0, "z"},
      {"0.000E+00", 6.02214076e23, "6.022E+23"},
      {"0.0E+0", -1.5e-300, "-1.5E-300"},
      {"", 1234.5, "1234.5"},
      {"0.00", std::numeric_limits<double>::infinity(), "INF"},
      {"0.00", std::nan(""), "NAN"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.format);
    EXPECT_EQ(FormatFloat(r.format, r.value), r.text);
  }
}

}  // namespace
