// Decimal in ordinary C++ code: hashing, FromRaw, ToString, stream input, to_string and the
// fmt formatter.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <unordered_set>

#include "DecimalTesting.h"

#if defined(VOSKEL_TEST_FMT)
#include "voskel/DecimalFmt.h"
#endif

namespace {

using voskel_test::Raw;
using voskel_test::SeparatorGuard;

using DecimalLibrary = voskel_test::DotSeparatorTest;
using voskel_test::Max;
using voskel_test::Min;

// Decimals that compare equal must hash alike, or an unordered container would keep both.
// Precision plays no part in equality and so must not enter the hash. The set gets four entries,
// two of them 1.5, and holds three; the lookup then finds 1.5 at a precision that was not
// inserted.
TEST_F(DecimalLibrary, EqualValuesHashAlikeAtAnyPrecision) {
  const std::hash<Decimal> Hash;
  EXPECT_EQ(Hash(Raw(15000, 1)), Hash(Raw(15000, 4)));
  EXPECT_EQ(Hash(Raw(0, 0)), Hash(Raw(0, 4)));
  EXPECT_NE(Hash(Raw(15000, 2)), Hash(Raw(15100, 2)));

  std::unordered_set<Decimal> Seen{Raw(15000, 1), Raw(15000, 2), Raw(15100, 2), Raw(Min, 4)};
  EXPECT_EQ(Seen.size(), 3u);
  EXPECT_EQ(Seen.count(Raw(15000, 4)), 1u);
}

TEST_F(DecimalLibrary, FromRawRoundsTenThousandthsToThePrecision) {
  struct Case {
    std::int64_t Raw;
    unsigned int Precision;
    std::int64_t Expected;
  } const Cases[] = {{12345, 2, 12300}, {12350, 2, 12400}, {-12350, 2, -12400}, {12345, 4, 12345},
                     {5000, 0, 10000},  {Max, 4, Max},     {Min, 4, Min}};
  for (const Case& C : Cases) {
    const Decimal D = Decimal::FromRaw(C.Raw, C.Precision);
    EXPECT_EQ(D.GetRaw(), C.Expected) << C.Raw;
    EXPECT_EQ(D.GetPrecision(), C.Precision);
  }
  // Max ends in 5807, which at precision 3 would round up to 5810, past the range. On the next
  // line the precision itself is refused.
  EXPECT_THROW(Decimal::FromRaw(Max, 3), EIntOverflow);
  EXPECT_THROW(Decimal::FromRaw(1, 5), Exception);
}

// One value with both of its texts: Written drops trailing zeros, Padded keeps as many places as
// the precision.
struct TextCase {
  std::int64_t Raw;
  unsigned int Precision;
  const char* Written;  // operator AnsiString
  const char* Padded;   // ToString
};

// Shared by the ToString and fmt tests, so a row added here is checked in both. The Min row
// matters because its magnitude does not fit the raw type.
const TextCase TextCases[] = {
    {15000, 2, "1.5", "1.50"},
    {15000, 4, "1.5", "1.5000"},
    {20000, 0, "2", "2"},
    {20000, 4, "2", "2.0000"},
    {0, 2, "0", "0.00"},
    {0, 0, "0", "0"},
    {-5000, 2, "-0.5", "-0.50"},
    {500, 2, "0.05", "0.05"},
    {1230, 3, "0.123", "0.123"},
    {Max, 4, "922337203685477.5807", "922337203685477.5807"},
    {Min, 4, "-922337203685477.5808", "-922337203685477.5808"},
    {-9223372036854770000, 0, "-922337203685477", "-922337203685477"},
};

TEST_F(DecimalLibrary, ToStringWritesEveryPlaceOfThePrecision) {
  for (const TextCase& C : TextCases) {
    const Decimal D = Raw(C.Raw, C.Precision);
    EXPECT_EQ(static_cast<AnsiString>(D).str(), C.Written);
    EXPECT_EQ(D.ToString().str(), C.Padded);
    EXPECT_EQ(to_string(D), C.Written);
  }
  // The guard lives to the end of the test, so the loop below writes and reads back with a comma.
  const SeparatorGuard Comma(',');
  EXPECT_EQ(Raw(15000, 2).ToString().str(), "1,50");
  // Read back at its precision, the padded text gives the same value.
  for (const TextCase& C : TextCases) {
    const Decimal D = Raw(C.Raw, C.Precision);
    EXPECT_EQ(StrToDecimal(D.ToString(), C.Precision).GetRaw(), D.GetRaw());
  }
}

TEST_F(DecimalLibrary, UnqualifiedToStringFindsTheDecimalOne) {
  using std::to_string;
  // The using-declaration brings in the standard overloads, while argument-dependent lookup adds
  // the one for Decimal; generic code written this way works for both.
  EXPECT_EQ(to_string(Raw(12345, 4)), "1.2345");
  EXPECT_EQ(to_string(12), "12");
}

TEST_F(DecimalLibrary, StreamInputReadsStrictlyAtTheTargetsPrecision) {
  // A number needs digits on both sides of its separator and must end at white space or at the end
  // of input, so ".5", "12." and "12.5EUR" fail. A number that is too large sets the fail state
  // and raises nothing. Text ties round away from zero: 12.345 at precision 2 gives 12.35.
  struct Case {
    const char* Input;
    unsigned int Precision;
    bool Ok;
    std::int64_t Raw;  // when not Ok: the value kept
    const char* Rest;  // what the stream still holds
  } const Cases[] = {
      {"12.345", 2, true, 123500, ""},   {"  -0.5 next", 2, true, -5000, " next"},
      {"7", 0, true, 70000, ""},         {"1.23456", 4, true, 12346, ""},
      {"12.5EUR", 2, false, 990000, ""}, {".5", 2, false, 990000, ""},
      {"12.", 2, false, 990000, ""},     {"abc", 2, false, 990000, ""},
      {"1e3", 2, false, 990000, ""},     {"", 2, false, 990000, ""},
      {"   ", 2, false, 990000, ""},     {"99999999999999999", 2, false, 990000, ""},
  };
  for (const Case& C : Cases) {
    // 99 is a marker: after a failed read the target must still hold 990000.
    Decimal Target(99, C.Precision);
    std::istringstream In(C.Input);
    In >> Target;
    // Tests fail() and not good(), because a number that reaches the end of the input may also set
    // the end-of-file state.
    EXPECT_EQ(!In.fail(), C.Ok) << C.Input;
    EXPECT_EQ(Target.GetRaw(), C.Ok ? C.Raw : Raw(990000, C.Precision).GetRaw()) << C.Input;
    EXPECT_EQ(Target.GetPrecision(), C.Precision);
    if (C.Ok) {
      In.clear();
      // Reads the buffer directly, without skipping white space, so the blank before "next" must
      // still be there.
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), C.Rest) << C.Input;
    }
  }

  // Each target reads at its own precision, and the "x" stops the chain with C unchanged.
  std::istringstream Several("1.25 2.5 x 4");
  Decimal A(0, 2), B(0, 1), C(0, 2);
  Several >> A >> B;
  EXPECT_EQ(A.GetRaw(), 12500);
  EXPECT_EQ(B.GetRaw(), 25000);
  EXPECT_FALSE(Several >> C);
  EXPECT_EQ(C.GetRaw(), 0);

  const SeparatorGuard Comma(',');
  std::istringstream Local("3,75 3.75");
  Local >> A;
  EXPECT_EQ(A.GetRaw(), 37500);
  // With a comma as separator the dot is no longer accepted, and A keeps the value of the first
  // read.
  Local >> A;
  EXPECT_TRUE(Local.fail());
  EXPECT_EQ(A.GetRaw(), 37500);
}

#if defined(VOSKEL_TEST_FMT)
TEST_F(DecimalLibrary, FmtWritesTheTextOfOperatorAnsiString) {
  for (const TextCase& C : TextCases) {
    const Decimal D = Raw(C.Raw, C.Precision);
    EXPECT_EQ(fmt::format("{}", D), C.Written);
    EXPECT_EQ(fmt::format("{:p}", D), C.Padded);
  }
  const Decimal D = Raw(15000, 2);
  // Width, fill and alignment treat the number as text, so it is left-aligned by default. A
  // trailing p picks the padded form and combines with the others, including widths passed as
  // arguments.
  struct Case {
    std::string Got;
    const char* Expected;
  } const Cases[] = {
      {fmt::format("{:>8}", D), "     1.5"},
      {fmt::format("{:<8}|", D), "1.5     |"},
      {fmt::format("{:*^9p}", D), "**1.50***"},
      {fmt::format("{:8p}", D), "1.50    "},
      {fmt::format("{:>{}}", D, 6), "   1.5"},
      {fmt::format("{0:>{1}p}", D, 6), "  1.50"},
      {fmt::format("{} and {:p}", D, Raw(7, 4)), "1.5 and 0.0007"},
      {fmt::format(fmt::runtime("{:.2}"), D), "1."},  // as for any string: at most 2 characters
  };
  for (const Case& C : Cases) EXPECT_EQ(C.Got, C.Expected);
  // fmt::runtime puts off parsing the format until the call, so a bad specification raises an
  // error that can be tested instead of stopping the build.
  EXPECT_THROW((void)fmt::format(fmt::runtime("{:d}"), D), fmt::format_error);
  EXPECT_THROW((void)fmt::format(fmt::runtime("{:dp}"), D), fmt::format_error);

  const SeparatorGuard Comma(',');
  EXPECT_EQ(fmt::format("{:p}", D), "1,50");
}
#endif

}  // namespace
