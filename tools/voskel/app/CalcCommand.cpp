// The calc command: evaluates an expression with Decimal and prints the exact result with its
// precision, optionally rounded to another precision with SetPrecision; or divides an amount
// into parts with Allocate or Split, or rounds lines to their total with RoundToTotal, and prints
// one part a line.
#include "CalcCommand.h"

#include <iostream>
#include <optional>
#include <vector>

#include "Arguments.h"
#include "Calculator.h"
#include "Commands.h"
#include "Encoding.h"

namespace cli {

// Evaluates the trimmed expression and prints either one line with the exact result and its
// precision, or one part a line. RunCalc checks --precision first, then offers the text to
// EvaluateParts; an empty optional from there means an ordinary expression, which goes to
// EvaluateExpression from the start. The precision is used differently on the two paths: the parts
// evaluator receives it and applies it to the amount before dividing, while an ordinary result is
// rounded here, after evaluation. Errors leave as exceptions, so the return value is 0 whenever
// RunCalc returns.
const CommandSyntax& CalcSyntax() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. RunCalc reads the option by the same key, "precision", and the expression as positional
  // 0.
  static const CommandSyntax syntax = {
      "calc",
      CommandSummary("calc"),
      {"EXPRESSION"},
      true,
      {{"precision", OptionKind::Value, "N",
        "round the result to N decimals (0 to 4), half away from zero"}},
      "EXPRESSION uses + - * / %, parentheses, unary minus and literals such as 12, 1.5 or\n"
      "0.0001. A literal's precision is its number of decimals (at most 4). Results follow\n"
      "Decimal's rules: + - * / between two values take the higher precision, products and\n"
      "quotients are cut to ten-thousandths and then rounded half away from zero, and %\n"
      "(by a whole number) gives precision 2.\n"
      "\n"
      "EXPRESSION may instead be allocate(AMOUNT; W1; W2; ...), which divides AMOUNT by the\n"
      "weights, or split(AMOUNT; N), N equal parts (N up to 1000000); ';' separates the\n"
      "arguments (',' may be the decimal separator) and each is an expression. The parts are\n"
      "in steps of AMOUNT's precision (after --precision, which rounds AMOUNT first) and add\n"
      "up to it exactly: each part gets the whole steps of its exact share, and the steps left\n"
      "over go one each to the parts whose shares lost the most, ties to the earlier part.\n"
      "One part a line.\n"
      "\n"
      "round(X; PLACES; MODE) rounds X to PLACES decimals (a whole number 0 to 4) and\n"
      "round_to(X; INCREMENT; MODE) to a multiple of INCREMENT (above zero, say 0.05), at\n"
      "INCREMENT's precision; both may stand inside an expression. MODE is one of\n"
      "HalfAwayFromZero (the default when left out), HalfEven, HalfTowardZero, AwayFromZero,\n"
      "TowardZero, Ceiling or Floor, in any case. round_total(PLACES; X1; X2; ...), a whole\n"
      "expression, rounds each X to PLACES so that the parts add up to the sum of the Xs\n"
      "rounded half away from zero; one part a line. --precision rounds the result of an\n"
      "expression, round and round_to included, once more, half away from zero; with\n"
      "round_total it is refused (PLACES is the parts' precision). A bad PLACES or MODE\n"
      "exits with 2.\n"
      "\n"
      "  $ voskel calc '1.5 * 0.25'\n"
      "  1.5 * 0.25 = 0.38 (precision 2)\n"
      "  $ voskel calc '2.0000 / 3' --precision 2\n"
      "  2.0000 / 3 = 0.67 (precision 2; 0.6666 rounded half away from zero)\n"
      "  $ voskel calc 'allocate(99.99; 75; 25)'\n"
      "  74.99\n"
      "  25.00\n"
      "  $ voskel calc 'split(100; 3)' --precision 2\n"
      "  33.34\n"
      "  33.33\n"
      "  33.33\n"
      "  $ voskel calc 'round(2.345; 2; HalfEven) * 3'\n"
      "  round(2.345; 2; HalfEven) * 3 = 7.02 (precision 2)\n"
      "  $ voskel calc 'round_to(1.23; 0.05)'\n"
      "  round_to(1.23; 0.05) = 1.25 (precision 2)\n"
      "  $ voskel calc 'round_total(2; 0.005; 0.005; 0.005)'\n"
      "  0.01\n"
      "  0.01\n"
      "  0.00\n"};
  return syntax;
}

namespace {

// Strips spaces and tabs at both ends: "  1 + 2 " has its first other character at 2 and its last
// at 6, so 6 - 2 + 1 = 5 characters remain. Blank text becomes empty, which the parser reports as
// an empty expression. Positions in error messages count from the trimmed text.
std::string Trim(const std::string& Text) {
  const std::size_t first = Text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return Text.substr(first, Text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

int RunCalc(const ParsedArguments& Args) {
  const std::string expression = Trim(Args.Positional(0));
  const std::string* precisionText = Args.Value("precision");
  // The 0 stands in when the option is absent and is not used then; precisionText tells "absent"
  // from a real --precision 0.
  const unsigned int precision = precisionText ? ParsePrecision(*precisionText, "precision") : 0;
  if (precisionText) {
    // Decimal's own check, so that a precision it refuses is a usage error like any bad value.
    try {
      Decimal().SetPrecision(precision);
    } catch (const Sysutils::Exception& e) {
      throw UsageError("--precision: " + ToTerminal(e.Message));
    }
  }

  // All parts are computed before the first is printed, so a failing expression prints none.
  if (const std::optional<std::vector<Decimal>> parts = EvaluateParts(
          expression, precisionText ? std::optional<unsigned int>(precision) : std::nullopt)) {
    for (const Decimal& part : *parts) std::cout << ToTerminal(part.ToString()) << "\n";
    return 0;
  }
  const Decimal exact = EvaluateExpression(expression);
  // The copy starts with exact's own precision, and exact stays unrounded for the comparison and
  // the note below.
  Decimal result(exact);
  if (precisionText) result.SetPrecision(precision);

  std::cout << expression << " = " << ToTerminal(result.ToString()) << " (precision "
            << result.GetPrecision();
  // For 2.0000 / 3 with --precision 2, exact is 0.6666 and result 0.67, so the note is printed.
  // Without the option the two are equal and it is left out.
  if (result != exact)
    std::cout << "; " << ToTerminal(exact.ToString()) << " rounded half away from zero";
  std::cout << ")\n";
  return 0;
}

}  // namespace cli
