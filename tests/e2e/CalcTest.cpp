// voskel calc: results and precisions follow Decimal's rules, allocate and split print the
// parts one a line, and every failure is one line.
#include <gtest/gtest.h>

#include "VoskelRun.h"

namespace e2e {
namespace {

// A call that must succeed. Exit code 0 and an empty stderr are the same for each row, so the loop
// checks them and the row holds only what varies.
struct CalcCase {
  // The words after "calc". An expression may come as several words, which are joined with spaces:
  // "1.5", "*", "0.25" is echoed as "1.5 * 0.25". The option is accepted as two words or with "=",
  // and a leading minus, as in "-1.2350", still starts an expression.
  std::vector<std::string> Args;
  // Plain expressions are echoed with their result and precision; allocate, split and round_total
  // print bare parts, so round_total(0), with no values, prints nothing.
  std::string Out;  // the whole of stdout on success
};

TEST(Calc, ResultsCarryDecimalsPrecision) {
  // Parts must add up to the amount, so units left after cutting go to the largest remainders, the
  // earlier part winning a tie. allocate(0.03; 75; 25) has exact shares 0.0225 and 0.0075, cut to
  // 0.02 and 0.00; the spare cent goes to the second. split(100; 3) at precision 2 gives 33.34
  // first, so the precision is set before dividing. round_total(2; 0.005; 0.005; 0.005) rounds the
  // sum 0.015 to 0.02, and therefore only two parts get a cent. The largest amount with equally
  // large weights needs intermediate values wider than 64 bits.
  const CalcCase cases[] = {
      {{"1.5 * 0.25"}, "1.5 * 0.25 = 0.38 (precision 2)\n"},
      {{"-1.5 * 0.25"}, "-1.5 * 0.25 = -0.38 (precision 2)\n"},
      {{"1.5 + 0.25"}, "1.5 + 0.25 = 1.75 (precision 2)\n"},
      {{"0.25 + 1.5"}, "0.25 + 1.5 = 1.75 (precision 2)\n"},
      {{"3 * 0.5000"}, "3 * 0.5000 = 1.5000 (precision 4)\n"},
      {{"0.0001 * 0.5000"}, "0.0001 * 0.5000 = 0.0000 (precision 4)\n"},
      {{"2.0000 / 3"}, "2.0000 / 3 = 0.6666 (precision 4)\n"},
      {{"-2.00 / 3"}, "-2.00 / 3 = -0.67 (precision 2)\n"},
      {{"10 / 4"}, "10 / 4 = 3 (precision 0)\n"},
      {{"7.5 % 2"}, "7.5 % 2 = 1.50 (precision 2)\n"},
      {{"-7.5 % 2"}, "-7.5 % 2 = -1.50 (precision 2)\n"},
      {{"5.1250 % (1 + 1)"}, "5.1250 % (1 + 1) = 1.13 (precision 2)\n"},
      {{"-(1.5 - 2) * --2"}, "-(1.5 - 2) * --2 = 1.0 (precision 1)\n"},
      {{"1.5", "*", "0.25"}, "1.5 * 0.25 = 0.38 (precision 2)\n"},
      {{"2.0000 / 3", "--precision", "2"},
       "2.0000 / 3 = 0.67 (precision 2; 0.6666 rounded half away from zero)\n"},
      {{"-1.2350", "--precision=2"},
       "-1.2350 = -1.24 (precision 2; -1.2350 rounded half away from zero)\n"},
      {{"1.5", "--precision", "4"}, "1.5 = 1.5000 (precision 4)\n"},
      {{"922337203685477.5807 - 0.0007"},
       "922337203685477.5807 - 0.0007 = 922337203685477.5800 (precision 4)\n"},
      // allocate and split: the parts one a line, in the amount's precision (or --precision's)
      {{"allocate(100.00; 1; 1; 1)"}, "33.34\n33.33\n33.33\n"},
      {{"allocate(987.65; 48; 41; 11)"}, "474.07\n404.94\n108.64\n"},
      {{"allocate(0.03; 75; 25)"}, "0.02\n0.01\n"},
      {{"allocate(99.99; 0.75; 0.25)"}, "74.99\n25.00\n"},
      {{"allocate(-5; 1; 0; 1)"}, "-3\n0\n-2\n"},
      {{"allocate(10 * 1.5; 2 - 1; (1 + 1))"}, "5.0\n10.0\n"},
      {{"  split( 100.00 ;3 ) "}, "33.34\n33.33\n33.33\n"},
      {{"split(-0.05; 3)"}, "-0.02\n-0.02\n-0.01\n"},
      {{"split(100; 3)", "--precision", "2"}, "33.34\n33.33\n33.33\n"},
      {{"split(1.2350; 2)", "--precision", "2"}, "0.62\n0.62\n"},
      {{"allocate(922337203685477.5807; 922337203685477.5807; 922337203685477.5807)"},
       "461168601842738.7904\n461168601842738.7903\n"},
      // round and round_to inside expressions, round_total as a whole one
      {{"round(2.345; 2; HalfEven) * 3"}, "round(2.345; 2; HalfEven) * 3 = 7.02 (precision 2)\n"},
      {{"round(2.345; 2)"}, "round(2.345; 2) = 2.35 (precision 2)\n"},
      {{"round(-2.341; 1 + 1; fLOOR)"}, "round(-2.341; 1 + 1; fLOOR) = -2.35 (precision 2)\n"},
      {{"round(1.5; 3; ceiling)"}, "round(1.5; 3; ceiling) = 1.500 (precision 3)\n"},
      {{"round_to(1.225; 0.05; HalfEven)"},
       "round_to(1.225; 0.05; HalfEven) = 1.20 (precision 2)\n"},
      {{"round_to(17; 5; Ceiling) - 1"}, "round_to(17; 5; Ceiling) - 1 = 19 (precision 0)\n"},
      {{"round(2.345; 2; HalfEven)", "--precision", "1"},
       "round(2.345; 2; HalfEven) = 2.3 (precision 1; 2.34 rounded half away from zero)\n"},
      {{"round_total(2; 0.005; 0.005; 0.005)"}, "0.01\n0.01\n0.00\n"},
      {{"round_total(2; 1.2345; 1.2345; 1.2345; -0.0001)"}, "1.24\n1.23\n1.23\n0.00\n"},
      {{"round_total(0)"}, ""},
  };
  for (const CalcCase& c : cases) {
    // The lambda is called on the spot to put the command name before the row's words.
    const RunResult r = RunVoskel([&] {
      std::vector<std::string> a = {"calc"};
      a.insert(a.end(), c.Args.begin(), c.Args.end());
      return a;
    }());
    // Args[0] is valid as a label because no row of this table has empty Args.
    EXPECT_EQ(r.ExitCode, 0) << c.Args[0] << "\n" << r.Err;
    EXPECT_EQ(r.Out, c.Out) << c.Args[0];
    EXPECT_EQ(r.Err, "") << c.Args[0];
  }
}

// A call that must fail, with its exit code and complete error line.
struct CalcError {
  std::vector<std::string> Args;
  // 2 marks wrong usage: a missing expression, a bad or inapplicable --precision, a bad PLACES or
  // rounding mode. 1 marks an expression that cannot be parsed or calculated, including a wrong
  // number of arguments.
  int ExitCode;
  // Russian text is written as UTF-8 bytes. A hex escape swallows every hex digit after it, so
  // text starting with 0-9 or a-f, in either case, must not follow one directly; a space or a new
  // literal ends it.
  std::string Err;
};

// Positions in the messages count from 1: in "split(1, 3)" the comma is at position 8. An unclosed
// parenthesis is reported where it opened, 9 for "allocate(1; 2". A malformed number is quoted up
// to the character that spoils it, so "12abc" gives '12a' and "1.2.3" gives '1.2.'.
TEST(Calc, FailuresAreOneLine) {
  // Several rows sit just past a limit. 922337203685477 + 1 exceeds the largest Decimal,
  // 922337203685477.5807; 1000001 parts is one too many; precision 5 and PLACES 5 are one above 4.
  // The 300 nested parentheses must end in an ordinary message, not in an exhausted stack. The
  // "-1" after --precision is read as its value, not as another option.
  const CalcError cases[] = {
      {{"1 / 0"},
       1,
       "voskel: \xd0\x94\xd0\xb5\xd0\xbb\xd0\xb5\xd0\xbd\xd0\xb8\xd0\xb5 "
       "\xd0\xbd\xd0\xb0 \xd0\xbd\xd0\xbe\xd0\xbb\xd1\x8c.\n"},  // Деление на ноль.
      {{"1.5 % 0"},
       1,
       "voskel: \xd0\x94\xd0\xb5\xd0\xbb\xd0\xb5\xd0\xbd\xd0\xb8\xd0\xb5 "
       "\xd0\xbd\xd0\xb0 \xd0\xbd\xd0\xbe\xd0\xbb\xd1\x8c.\n"},
      // Переполнение: значение не помещается в Decimal.
      {{"922337203685477 + 1"},
       1,
       "voskel: \xd0\x9f\xd0\xb5\xd1\x80\xd0\xb5\xd0\xbf\xd0\xbe\xd0\xbb\xd0\xbd\xd0\xb5\xd0\xbd"
       "\xd0\xb8\xd0\xb5: \xd0\xb7\xd0\xbd\xd0\xb0\xd1\x87\xd0\xb5\xd0\xbd\xd0\xb8\xd0\xb5 "
       "\xd0\xbd\xd0\xb5 \xd0\xbf\xd0\xbe\xd0\xbc\xd0\xb5\xd1\x89\xd0\xb0\xd0\xb5\xd1\x82\xd1\x81"
       "\xd1\x8f \xd0\xb2 Decimal.\n"},
      // Неправильная точность.
      {{"1 + 1", "--precision", "5"},
       2,
       "voskel: --precision: "
       "\xd0\x9d\xd0\xb5\xd0\xbf\xd1\x80\xd0\xb0\xd0\xb2\xd0\xb8\xd0\xbb\xd1\x8c\xd0\xbd"
       "\xd0\xb0\xd1\x8f \xd1\x82\xd0\xbe\xd1\x87\xd0\xbd\xd0\xbe\xd1\x81\xd1\x82\xd1\x8c.\n"},
      {{"1 + 1", "--precision", "-1"},
       2,
       "voskel: --precision: "
       "\xd0\x9d\xd0\xb5\xd0\xbf\xd1\x80\xd0\xb0\xd0\xb2\xd0\xb8\xd0\xbb\xd1\x8c\xd0\xbd"
       "\xd0\xb0\xd1\x8f \xd1\x82\xd0\xbe\xd1\x87\xd0\xbd\xd0\xbe\xd1\x81\xd1\x82\xd1\x8c.\n"},
      {{"1.23456"},
       1,
       "voskel: calc: the number '1.23456' has 5 decimals; a Decimal has at most 4\n"},
      {{"12abc"}, 1, "voskel: calc: '12a' at position 1 is not a number\n"},
      {{"1.2.3"}, 1, "voskel: calc: '1.2.' at position 1 is not a number\n"},
      {{"1."},
       1,
       "voskel: calc: the number at position 1 has no digits after its decimal separator\n"},
      {{"1 +"}, 1, "voskel: calc: the expression ends too early\n"},
      {{"(1 + 2"}, 1, "voskel: calc: the parenthesis at position 1 is not closed\n"},
      {{"1 ) 2"}, 1, "voskel: calc: unexpected ')' at position 3\n"},
      {{"2 \xc3\x97 3"}, 1, "voskel: calc: unexpected character at position 3\n"},
      {{"7 % 2.5"},
       1,
       "voskel: calc: the right operand of % (at position 5) must be a whole number\n"},
      {{" "}, 1, "voskel: calc: the expression is empty\n"},
      {{std::string(300, '(') + "1" + std::string(300, ')')},
       1,
       "voskel: calc: the expression is nested too deeply\n"},
      {{"1", "--precision", "two"}, 2, "voskel: --precision: 'two' is not a whole number\n"},
      {{}, 2, "voskel: missing EXPRESSION; usage: voskel calc EXPRESSION [options]\n"},
      // Распределение невозможно: отрицательный вес у части 2.
      {{"allocate(1; 1; -1)"},
       1,
       "voskel: \xd0\xa0\xd0\xb0\xd1\x81\xd0\xbf\xd1\x80\xd0\xb5\xd0\xb4\xd0\xb5\xd0\xbb\xd0\xb5"
       "\xd0\xbd\xd0\xb8\xd0\xb5 \xd0\xbd\xd0\xb5\xd0\xb2\xd0\xbe\xd0\xb7\xd0\xbc\xd0\xbe\xd0\xb6"
       "\xd0\xbd\xd0\xbe: \xd0\xbe\xd1\x82\xd1\x80\xd0\xb8\xd1\x86\xd0\xb0\xd1\x82\xd0\xb5\xd0\xbb"
       "\xd1\x8c\xd0\xbd\xd1\x8b\xd0\xb9 \xd0\xb2\xd0\xb5\xd1\x81 \xd1\x83 \xd1\x87\xd0\xb0\xd1\x81"
       "\xd1\x82\xd0\xb8 2.\n"},
      // Распределение невозможно: число частей должно быть не меньше одной.
      {{"split(1; 0)"},
       1,
       "voskel: \xd0\xa0\xd0\xb0\xd1\x81\xd0\xbf\xd1\x80\xd0\xb5\xd0\xb4\xd0\xb5\xd0\xbb\xd0\xb5"
       "\xd0\xbd\xd0\xb8\xd0\xb5 \xd0\xbd\xd0\xb5\xd0\xb2\xd0\xbe\xd0\xb7\xd0\xbc\xd0\xbe\xd0\xb6"
       "\xd0\xbd\xd0\xbe: \xd1\x87\xd0\xb8\xd1\x81\xd0\xbb\xd0\xbe \xd1\x87\xd0\xb0\xd1\x81\xd1\x82"
       "\xd0\xb5\xd0\xb9 \xd0\xb4\xd0\xbe\xd0\xbb\xd0\xb6\xd0\xbd\xd0\xbe \xd0\xb1\xd1\x8b\xd1\x82"
       "\xd1\x8c \xd0\xbd\xd0\xb5 \xd0\xbc\xd0\xb5\xd0\xbd\xd1\x8c\xd1\x88\xd0\xb5 \xd0\xbe\xd0\xb4"
       "\xd0\xbd\xd0\xbe\xd0\xb9.\n"},
      {{"split(1, 3)"},
       1,
       "voskel: calc: arguments are separated by ';' (',' may be the decimal separator), at "
       "position 8\n"},
      {{"split(1; 2.5)"},
       1,
       "voskel: calc: the number of parts (at position 10) must be a whole number from 1 to "
       "1000000\n"},
      {{"split(1; 1000001)"},
       1,
       "voskel: calc: the number of parts (at position 10) must be a whole number from 1 to "
       "1000000\n"},
      {{"split(1; 2; 3)"}, 1, "voskel: calc: split takes two arguments: split(AMOUNT; N)\n"},
      {{"allocate(1; 2"}, 1, "voskel: calc: the parenthesis at position 9 is not closed\n"},
      {{"allocate(1; 2) 3"}, 1, "voskel: calc: unexpected '3' at position 16\n"},
      {{"allocate(1;)"}, 1, "voskel: calc: unexpected ')' at position 12\n"},
      {{"split 3"}, 1, "voskel: calc: '(' expected after split at position 7\n"},
      {{"sum(1; 2)"},
       1,
       "voskel: calc: unknown function 'sum' at position 1; calc knows round(X; PLACES; MODE), "
       "round_to(X; INCREMENT; MODE), round_total(PLACES; X1; X2; ...), allocate(AMOUNT; W1; W2; "
       "...) and split(AMOUNT; N)\n"},
      {{"1 + split(1; 2)"},
       1,
       "voskel: calc: split(...) at position 5 is a whole expression of its own, not part of "
       "one\n"},
      {{"2 * round_total(2; 1)"},
       1,
       "voskel: calc: round_total(...) at position 5 is a whole expression of its own, not part of "
       "one\n"},
      // A bad PLACES or mode is a usage error that says what is valid.
      {{"round(1; 5)"},
       2,
       "voskel: calc: PLACES of round (at position 10) must be a whole number from 0 to 4, not "
       "5\n"},
      {{"round_total(0.5; 1)"},
       2,
       "voskel: calc: PLACES of round_total (at position 13) must be a whole number from 0 to 4, "
       "not 0.5\n"},
      {{"round(1; 2; Banker)"},
       2,
       "voskel: calc: unknown rounding mode 'Banker' at position 13; the modes are "
       "HalfAwayFromZero, HalfEven, HalfTowardZero, AwayFromZero, TowardZero, Ceiling, Floor (any "
       "case; the default is HalfAwayFromZero)\n"},
      {{"round_to(1; 0.05; 2)"},
       2,
       "voskel: calc: unknown rounding mode '2' at position 19; the modes are "
       "HalfAwayFromZero, HalfEven, HalfTowardZero, AwayFromZero, TowardZero, Ceiling, Floor (any "
       "case; the default is HalfAwayFromZero)\n"},
      {{"round_total(2; 1.005)", "--precision", "2"},
       2,
       "voskel: --precision does not apply to round_total, whose PLACES is the parts' "
       "precision\n"},
      {{"round(1)"},
       1,
       "voskel: calc: round takes two or three arguments: round(X; PLACES) or round(X; PLACES; "
       "MODE)\n"},
      {{"round_to(1; 0.05; Floor; 2)"},
       1,
       "voskel: calc: round_to takes two or three arguments: round_to(X; INCREMENT) or "
       "round_to(X; INCREMENT; MODE)\n"},
      {{"round_to(1; 0)"},
       1,
       "voskel: \xd0\x94\xd0\xb5\xd0\xbb\xd0\xb5\xd0\xbd\xd0\xb8\xd0\xb5 "
       "\xd0\xbd\xd0\xb0 \xd0\xbd\xd0\xbe\xd0\xbb\xd1\x8c.\n"},  // Деление на ноль.
      // Шаг округления должен быть больше нуля.
      {{"round_to(1; -0.05)"},
       1,
       "voskel: \xd0\xa8\xd0\xb0\xd0\xb3 \xd0\xbe\xd0\xba\xd1\x80\xd1\x83\xd0\xb3\xd0\xbb"
       "\xd0\xb5\xd0\xbd\xd0\xb8\xd1\x8f \xd0\xb4\xd0\xbe\xd0\xbb\xd0\xb6\xd0\xb5\xd0\xbd "
       "\xd0\xb1\xd1\x8b\xd1\x82\xd1\x8c \xd0\xb1\xd0\xbe\xd0\xbb\xd1\x8c\xd1\x88\xd0\xb5 "
       "\xd0\xbd\xd1\x83\xd0\xbb\xd1\x8f.\n"},
  };
  for (const CalcError& c : cases) {
    std::vector<std::string> args = {"calc"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const RunResult r = RunVoskel(args);
    // The row without an expression has no Args[0] to show, and the nested row is 601 characters
    // long, hence the fallback and the cut.
    const std::string label = c.Args.empty() ? "(none)" : c.Args[0].substr(0, 40);
    EXPECT_EQ(r.ExitCode, c.ExitCode) << label;
    // The expected text goes through TerminalText first, so the table can stay in UTF-8.
    EXPECT_EQ(r.Err, TerminalText(c.Err)) << label;
    // A failure leaves stdout empty, so a script reading it never gets a partial result.
    EXPECT_EQ(r.Out, "") << label;
  }
}

// A literal beyond the raw range is refused by the strict reader, not wrapped around.
TEST(Calc, LiteralOutOfRangeIsRefused) {
  // This is 2 to the power 63, one more than a signed 64-bit integer holds.
  const RunResult r = RunVoskel({"calc", "9223372036854775808"});
  EXPECT_EQ(r.ExitCode, 1);
  // rfind with start 0 can match only at the beginning, so this is a prefix test; the wording
  // after the quoted number is left open.
  EXPECT_EQ(r.Err.rfind("voskel: '9223372036854775808' ", 0), 0u) << r.Err;
}

}  // namespace
}  // namespace e2e
