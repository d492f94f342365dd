// The calc command's expressions, evaluated with Decimal's own operators so that every result
// has the precision and rounding Decimal gives it:
//
//   expression = term { ("+" | "-") term }
//   term       = unary { ("*" | "/" | "%") unary }
//   unary      = ("-" | "+") unary | "(" expression ")" | literal
//   literal    = digits [ separator digits ]      (separator: '.' or DecimalSeparator)
//
// A literal's precision is its number of decimals, 0 to 4 ("1.50" is 1.50 at precision 2); more
// decimals are an error rather than a silent rounding. The right operand of % must be a whole
// number (Decimal's remainder takes an int), and the result of % has precision 2.
#pragma once

#include <string>

#include "voskel/Decimal.h"

namespace cli {

// Failure naming the position (1-based) for text that is no expression; Decimal's own
// exceptions (EDivByZero, EIntOverflow, EConvertError for a literal out of range) pass through.
Decimal EvaluateExpression(const std::string& Expression);

// The value with exactly as many decimals as its precision: 1.5 at precision 2 is "1.50".
AnsiString FixedText(const Decimal& Value);

}  // namespace cli
