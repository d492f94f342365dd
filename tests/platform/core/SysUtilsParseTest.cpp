// Text to Currency and to double: the strict grammar, exact rounding of surplus decimals, the
// Currency limits and the errors.
#include <cmath>
#include <cstdint>
#include <limits>

#include "SysUtilsFixture.h"

namespace {

using StrToCurrTest = SysUtilsSettings;

TEST_F(StrToCurrTest, ReadsPlainNumbers) {
  struct Row {
    char separator;
    const char* text;
    // The expected Val counts ten-thousandths of a unit, so "1.5" is 15000. "1.23455" would be
    // 12345.5 and rounds away from zero to 12346.
    std::int64_t raw;
  };
  const Row rows[] = {
      {'.', "1.5", 15000},
      {'.', " \t-1.5\r\n", -15000},
      {'.', "+3", 30000},
      {'.', "-0", 0},
      {'.', ".5", 5000},
      {'.', "5.", 50000},
      {'.', "0000000000000000000000012.3400", 123400},
      {'.', "0.00005", 1},  // a fifth decimal rounds half away from zero
      {'.', "-0.00005", -1},
      {'.', "0.000049999999999", 0},
      {'.', "1.23455", 12346},
      {'.', "-2.99995", -30000},
      {'.', "922337203685477.5807", kMax},
      {'.', "-922337203685477.5808", kMin},
      {'.', "-922337203685477.58084999", kMin},
      {'.', "922337203685477.58069", kMax},
      {',', "1,5", 15000},
      {',', "-1234,5678", -12345678},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    // StrToCurr takes no separator argument and reads this global, so it is set afresh for each
    // row; otherwise a ',' row would change how the following rows parse.
    DecimalSeparator = r.separator;
    EXPECT_EQ(StrToCurr(r.text).Val, r.raw);
  }
}

TEST_F(StrToCurrTest, RejectsMalformedAndOutOfRangeText) {
  struct Row {
    char separator;
    const char* text;
  };
  const Row rows[] = {
      {'.', ""},
      {'.', "  "},
      {'.', "abc"},
      {'.', "-"},
      {'.', "."},
      {'.', "1.2.3"},
      {'.', "1e3"},
      {'.', "--1"},
      {'.', "+-1"},
      {'.', "1-"},
      {'.', "1 000"},
      {'.', "1,000"},
      {'.', "0x10"},
      {'.', "$5"},
      {'.', "12a"},
      {',', "1.5"},
      {'.', "922337203685477.5808"},
      {'.', "922337203685477.58075"},  // rounds past the limit
      {'.', "-922337203685477.58085"},
      {'.', "1000000000000000"},
      {'.', "99999999999999999999999999"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    DecimalSeparator = r.separator;
    // The value 777 is a marker: a refused text must leave the output argument as it was, not
    // zeroed or half filled.
    Currency value = Raw(777);
    EXPECT_FALSE(TryStrToCurr(r.text, value));
    EXPECT_EQ(value.Val, 777);
    EXPECT_THROW(StrToCurr(r.text), EConvertError);
  }
}

TEST_F(StrToCurrTest, ErrorQuotesTheText) {
  try {
    StrToCurr("12,5");
    // FAIL records the failure and returns, so a call that accepts the text cannot slip through
    // without reaching the check of the message.
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, "'12,5' is not a valid floating point value");
  }
}

using StrToFloatTest = SysUtilsSettings;

TEST_F(StrToFloatTest, ReadsNumbersWithExponents) {
  struct Row {
    char separator;
    const char* text;
    double value;
  };
  const Row rows[] = {
      {'.', "1.5", 1.5},
      {'.', " -2.5e3 ", -2500.0},
      {'.', "1E-2", 0.01},
      {'.', "+.5", 0.5},
      {'.', "7.", 7.0},
      {'.', "0.1", 0.1},
      {'.', "1.7976931348623157e308", 1.7976931348623157e308},
      {'.', "1e-400", 0.0},  // too small: zero
      {',', "1,5E+1", 15.0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    DecimalSeparator = r.separator;
    // The comparison is exact, with no tolerance: the parsed value must be the same double that
    // the compiler makes of the literal. Underflow gives zero here, while overflow such as "1e309"
    // is an error in the next test.
    EXPECT_EQ(StrToFloat(r.text), r.value);
  }
}

TEST_F(StrToFloatTest, RejectsMalformedAndOverflowingText) {
  struct Row {
    char separator;
    const char* text;
  };
  // The C library's strtod accepts "inf", "NAN" and "0x1p3", and stops quietly at the 'x' of
  // "1.5x", so these rows pin down a grammar stricter than that function's.
  const Row rows[] = {
      {'.', ""},    {'.', "e5"},    {'.', "1e"},       {'.', "1e+"},  {'.', "inf"},
      {'.', "NAN"}, {'.', "0x1p3"}, {'.', "1e309"},    {'.', "1.5x"}, {',', "1.5"},
      {'.', "1 5"}, {'.', "1e5.5"}, {'.', "-1.8e308"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    DecimalSeparator = r.separator;
    EXPECT_THROW(StrToFloat(r.text), EConvertError);
  }
}

}  // namespace

namespace {

// A double becomes the nearest ten-thousandth of its exact binary value (ties to even), over
// the whole range; anything beyond, NaN and infinities raise.
TEST(CurrencyFromDouble, RoundsTheExactValueOnceAndRefusesWhatDoesNotFit) {
  struct Case {
    double value;
    std::int64_t raw;
  };
  // Exact ties show the even rule from both sides: 0.03125 is 312.5 ten-thousandths and goes down
  // to 312, while 0.09375 is 937.5 and goes up to 938.
  const Case cases[] = {
      {0.0, 0},
      {-0.0, 0},
      {7951.09485, 79510949},  // 7951.094850000000405...: rounding the product gave ...48
      {1000000000000.0001, 10000000000000001},
      {922337203685477.5, 9223372036854775000},
      {-922337203685477.5, -9223372036854775000},
      {0.00005, 1},  // 5.0000000000000002396e-05, just above the tie
      {-0.00005, -1},
      {0.03125, 312},  // exactly 312.5 ten-thousandths: to even
      {0.09375, 938},
      {-0.09375, -938},
      {1e-300, 0},
      {std::numeric_limits<double>::denorm_min(), 0},
      {1.5, 15000},
  };
  for (const Case& c : cases) EXPECT_EQ(Currency(c.value).Val, c.raw) << c.value;
  // Doubles of this size lie 0.125 apart. The upper limit is 922337203685477.5807, so .5 still
  // fits in the table above and .625, the very next double, is the first that must raise.
  for (double bad :
       {-922337203685477.625, 922337203685477.625, 1e300, -4503599627370496.0,
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    EXPECT_THROW(Currency{bad}, EInvalidOp) << bad;
  // And back: the double nearest the exact value.
  EXPECT_EQ(static_cast<double>(Currency::FromRaw(915533473134040693)), 91553347313404.0625);
  // 79510949 is what 7951.09485 rounds to in the table above; the way back gives 7951.0949, not
  // the double it started from.
  EXPECT_EQ(static_cast<double>(Currency::FromRaw(79510949)), 7951.0949);
}

}  // namespace
