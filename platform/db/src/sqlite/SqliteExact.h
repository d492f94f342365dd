// Exact decimal numbers of SQLite values for the connection's own SQL functions: a value is read
// as the number its text is (a REAL by its 15 significant digits, as the datasets read it), and a
// result goes back as an INTEGER or as the REAL whose 15-digit text is that result, never rounded
// on the way.
//   INTEGER 30          -> 30, no places, an integer
//   REAL 0.1            -> 0.1 (its text "0.1"), 1 place
//   TEXT ' 1.50 '       -> 1.5, 1 place;  TEXT 'abc', a BLOB, Inf -> an error naming them
//   result 0.3          -> REAL 0.3;      result 1234567890123456.7 -> an error (17 digits)
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "vcl/Int128.h"

namespace Db::Engine {

// Places an exact number keeps: an input with more is refused.
inline constexpr int kMaxExactPlaces = 18;
// Significant digits a REAL result carries exactly.
inline constexpr int kRealDigits = 15;

struct TExactNumber {
  System::Int128 Coefficient = 0;  // the value times 10^Places
  int Places = 0;                  // 0 to kMaxExactPlaces, the last place not zero
  // An INTEGER, or text of a whole number written without a point or an exponent that fits 64
  // bits, as SQLite itself tells integers from other numbers in sum().
  bool Integer = false;
};

enum class TExactRead { Number, Null, Failed };

// Value as an exact number. Failed, with an error naming Function and the value set on Context,
// for text that is no number, a BLOB, NaN, an infinity, more than kMaxExactPlaces places or more
// than 38 digits.
TExactRead ReadExact(sqlite3_context* Context, sqlite3_value* Value, const char* Function,
                     TExactNumber& Number);

// Number as the function's result: an INTEGER when Number.Integer (SQLite's "integer overflow"
// when it does not fit 64 bits), otherwise the REAL whose 15-digit text is Number, or an error
// saying that it has more than 15 significant digits.
void ResultExact(sqlite3_context* Context, const char* Function, TExactNumber Number);

// Sets the error "Function(): What" on Context.
void ExactError(sqlite3_context* Context, const char* Function, const std::string& What);

// 10^N, N 0 to 38.
System::Int128 Pow10Wide(int N) noexcept;
// A += B, or false (A untouched) beyond the 128-bit range.
bool AddWide(System::Int128& A, System::Int128 B) noexcept;
// A *= 10^N (N 0 to 38), or false (A untouched) beyond the 128-bit range.
bool ScaleWide(System::Int128& A, int N) noexcept;
// Dividend / Divisor (above 0) rounded half away from zero; |Dividend| and 2 * Divisor below
// 2^127.
System::Int128 DivideRounded(System::Int128 Dividend, System::Int128 Divisor) noexcept;
// Drops trailing zeros of the fraction.
void Normalize(TExactNumber& Number) noexcept;
// Digits from the first non-zero one to the last non-zero one (0 for zero): 1200 and 0.0012
// have 2.
int SignificantDigits(TExactNumber Number) noexcept;
// Coefficient / 10^Places as plain text ("-0.05", "30").
std::string ExactText(System::Int128 Coefficient, int Places);

}  // namespace Db::Engine
