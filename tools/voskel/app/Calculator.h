// The calc command's expressions, evaluated with Decimal's own operators so that every result
// has the precision and rounding Decimal gives it:
//
//   expression = term { ("+" | "-") term }
//   term       = unary { ("*" | "/" | "%") unary }
//   unary      = ("-" | "+") unary | "(" expression ")" | function | literal
//   function   = "round(" expression ";" expression [ ";" mode ] ")"
//              | "round_to(" expression ";" expression [ ";" mode ] ")"
//   literal    = digits [ separator digits ]      (separator: '.' or DecimalSeparator)
//
// round is Round to PLACES (a whole number 0 to 4), round_to RoundToIncrement; a mode is a
// RoundingMode's name in any case, half away from zero when left out. A bad PLACES or mode is a
// UsageError that lists what is valid.
//
// A literal's precision is its number of decimals, 0 to 4 ("1.50" is 1.50 at precision 2); more
// decimals are an error rather than a silent rounding. The right operand of % must be a whole
// number (Decimal's remainder takes an int), and the result of % has precision 2.
//
// A whole expression may instead divide an amount into parts, with ';' between the arguments
// (',' may be the decimal separator), each argument an expression as above:
//
//   allocate(AMOUNT; W1; W2; ...)   Allocate: one part per weight, by the largest remainder
//   split(AMOUNT; N)                Split: N equal parts, the odd steps to the first ones
//   round_total(PLACES; X1; ...)    RoundToTotal: the values rounded to PLACES, adding up to
//                                   their sum rounded half away from zero
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "voskel/Decimal.h"

namespace cli {

// Failure naming the position (1-based) for text that is no expression; Decimal's own
// exceptions (EDivByZero, EIntOverflow, EConvertError for a literal out of range) pass through.
Decimal EvaluateExpression(const std::string& Expression);

// The parts of allocate(...) or split(...), or nothing when Expression does not begin with a
// name (it is then an expression for EvaluateExpression). Precision, when given, rounds AMOUNT
// first (half away from zero), so that the parts come in its steps; round_total refuses it with
// a UsageError, since its PLACES gives the parts' precision. Failures name the position; the
// library's own refusals (a negative weight, 0 parts) pass through.
std::optional<std::vector<Decimal>> EvaluateParts(const std::string& Expression,
                                                  std::optional<unsigned int> Precision);

}  // namespace cli
