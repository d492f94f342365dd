// Reading SQLite values as exact decimals and handing exact results back as SQLite numbers.
#include "SqliteExact.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "SqliteReal.h"
#include "vcl/Bde.h"

namespace Db::Engine {

using System::Int128;
using System::UInt128;

namespace {

constexpr int kMaxWideDigits = 38;  // every number of 38 digits fits 128 bits

// Filled at compile time, with entry N holding 10^N. The last, 10^38, still lies below 2^127
// (about 1.7 * 10^38); one more entry would overflow Int128.
struct TPowers {
  Int128 Of[kMaxWideDigits + 1] = {};
  constexpr TPowers() {
    Of[0] = 1;
    for (int i = 1; i <= kMaxWideDigits; ++i) Of[i] = Of[i - 1] * 10;
  }
};
constexpr TPowers kWidePowers;

// Indexed by the number of places or of trailing zeros, so an index must be checked against 22
// before use. 10^22 is the last power of ten a double holds exactly.
constexpr double kRealPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool Negative(Int128 V) noexcept {
  return V < 0;
}

// Negates in unsigned arithmetic, since -V would overflow for the lowest Int128; that value gives
// 2^127 here.
UInt128 Magnitude(Int128 V) noexcept {
  const UInt128 u = static_cast<UInt128>(V);
  return Negative(V) ? UInt128(0) - u : u;
}

// Zero counts as one digit, and 10^38 or more gives 39. The bound on n is tested first, so the
// table is not read past its end.
int DigitCount(UInt128 V) noexcept {
  int n = 1;
  while (n <= kMaxWideDigits && V >= static_cast<UInt128>(kWidePowers.Of[n])) ++n;
  return n;
}

// A value for a message: text as it stands (control characters as '?', at most 40 bytes), a
// BLOB as its first bytes in hex.
std::string Shown(sqlite3_value* Value) {
  if (sqlite3_value_type(Value) == SQLITE_BLOB) {
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_value_blob(Value));
    const int n = sqlite3_value_bytes(Value);
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "the BLOB x'";
    for (int i = 0; i < n && i < 16; ++i) {
      out += hex[bytes[i] >> 4];
      out += hex[bytes[i] & 15];
    }
    out += n > 16 ? "...'" : "'";
    return out;
  }
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(Value));
  // The byte count is taken after sqlite3_value_text, because that call may convert the value and
  // the count must be that of the UTF-8 text.
  const std::string_view all(text ? text : "",
                             static_cast<std::size_t>(sqlite3_value_bytes(Value)));
  std::string out = "'";
  const std::size_t n = all.size() > 40 ? 40 : all.size();
  // all[end] is the first byte left out. If it is a continuation byte, the cut moves back to the
  // start of that character: a two-byte character at bytes 39 and 40 is dropped whole and end
  // becomes 39.
  std::size_t end = n;
  // A cut inside a character would leave malformed text in the message.
  if (n < all.size())
    while (end > 0 && (static_cast<unsigned char>(all[end]) & 0xC0) == 0x80) --end;
  for (std::size_t i = 0; i < end; ++i) {
    const unsigned char c = static_cast<unsigned char>(all[i]);
    out += c < 32 || c == 127 ? '?' : all[i];
    if (c == '\'') out += '\'';
  }
  out += end < all.size() ? "...'" : "'";
  return out;
}

// Looks only at how the number is written, so "30" passes while "30.0" and "3e1" do not. It does
// not check that the text is a number; ReadText has parsed it by then.
bool WholeNumberText(std::string_view Text) noexcept {
  return Text.find_first_of(".eE") == std::string_view::npos;
}

TExactRead Refuse(sqlite3_context* Context, const char* Function, const std::string& What) {
  ExactError(Context, Function, What);
  return TExactRead::Failed;
}

// SQLite's text of the value (a REAL's 15 significant digits) read exactly.
TExactRead ReadText(sqlite3_context* Context, sqlite3_value* Value, const char* Function,
                    bool MayBeInteger, TExactNumber& Number) {
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(Value));
  if (!text) return TExactRead::Null;  // out of memory: SQLite reports it
  const std::string_view t(text, static_cast<std::size_t>(sqlite3_value_bytes(Value)));
  Bde::FMTBcd bcd;
  if (!Bde::TextToFMTBCD(t, bcd)) {
    // SQLite's own reading tells a number too long for a BCD record from text that is none.
    sqlite3_value* copy = sqlite3_value_dup(Value);
    // Asked of a copy because sqlite3_value_numeric_type may convert the value it is given, and
    // the messages below must show the text as it came. If the copy fails for lack of memory, the
    // value counts as plain text.
    const int type = copy ? sqlite3_value_numeric_type(copy) : SQLITE_TEXT;
    sqlite3_value_free(copy);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
      return Refuse(Context, Function,
                    Shown(Value) + " has more than " + std::to_string(kMaxWideDigits) + " digits");
    return Refuse(Context, Function, Shown(Value) + " is not a number");
  }
  const int precision = bcd.iPrecision;
  int places = bcd.iSignSpecialPlaces & Bde::FMTBcdPlacesMask;
  // Two digits are packed in each byte, the even-numbered one in the high half.
  const auto digit = [&](int I) {
    const std::uint8_t b = bcd.iFraction[I / 2];
    return I % 2 == 0 ? b >> 4 : b & 15;
  };
  int last = precision;  // trailing zeros of the fraction are no places
  while (places > 0 && digit(last - 1) == 0) --last, --places;
  // Digits 0150 with 2 places end as first 1, last 3 and places 1, which the loop below reads as
  // 15, that is 1.5. The limits are checked only after this trimming, so padding zeros do not
  // count against them.
  int first = 0;
  while (first < last && digit(first) == 0) ++first;
  if (places > kMaxExactPlaces)
    return Refuse(Context, Function,
                  Shown(Value) + " has more than " + std::to_string(kMaxExactPlaces) + " places");
  if (last - first > kMaxWideDigits)
    return Refuse(Context, Function,
                  Shown(Value) + " has more than " + std::to_string(kMaxWideDigits) + " digits");
  Int128 c = 0;
  for (int i = first; i < last; ++i) c = c * 10 + digit(i);
  if (bcd.iSignSpecialPlaces & Bde::FMTBcdNegative) c = -c;
  Number.Coefficient = c;
  Number.Places = places;
  // Text such as "30.0" has no places left but is still no integer, nor is a whole number beyond
  // 64 bits; ResultExact treats both as REAL values.
  Number.Integer = MayBeInteger && places == 0 && WholeNumberText(t) &&
                   c >= std::numeric_limits<std::int64_t>::min() &&
                   c <= std::numeric_limits<std::int64_t>::max();
  return TExactRead::Number;
}

}  // namespace

// N is not checked here and indexes the table directly, so the caller must keep it from 0 to 38.
Int128 Pow10Wide(int N) noexcept {
  return kWidePowers.Of[N];
}

// The sum is formed unsigned, where wrapping is defined. It overflowed exactly when both operands
// have one sign and the result has the other.
bool AddWide(Int128& A, Int128 B) noexcept {
  const Int128 r = static_cast<Int128>(static_cast<UInt128>(A) + static_cast<UInt128>(B));
  if (Negative(A) == Negative(B) && Negative(r) != Negative(A)) return false;
  A = r;
  return true;
}

bool ScaleWide(Int128& A, int N) noexcept {
  if (N == 0 || A == 0) return true;
  if (N > kMaxWideDigits) return false;
  const UInt128 m = Magnitude(A);
  // The largest magnitude that can still be multiplied, tested beforehand because signed overflow
  // is undefined. For N = 38 the limit is 1, so 1 can be scaled and 2 is refused.
  const UInt128 limit = (~UInt128(0) >> 1) / static_cast<UInt128>(kWidePowers.Of[N]);
  if (m > limit) return false;
  A = A * kWidePowers.Of[N];
  return true;
}

// Division truncates toward zero and the remainder takes the dividend's sign, so at most one
// correction applies. 7 / 2 gives 3 rest 1, corrected to 4; -7 / 2 gives -3 rest -1, corrected to
// -4.
Int128 DivideRounded(Int128 Dividend, Int128 Divisor) noexcept {
  Int128 q = Dividend / Divisor;
  const Int128 rest = Dividend % Divisor;
  if (rest * 2 >= Divisor) q += 1;
  if (rest * -2 >= Divisor) q -= 1;
  return q;
}

// Zeros of a whole number stay, since Places never goes below 0: 1200 is unchanged, and a zero
// with places ends with none.
void Normalize(TExactNumber& Number) noexcept {
  while (Number.Places > 0 && Number.Coefficient % 10 == 0) {
    Number.Coefficient /= 10;
    --Number.Places;
  }
}

int SignificantDigits(TExactNumber Number) noexcept {
  // Zero must leave here, as the loop that strips zeros below would not end for it.
  if (Number.Coefficient == 0) return 0;
  Normalize(Number);
  Int128 c = Number.Coefficient;
  if (Number.Places == 0)
    while (c % 10 == 0) c /= 10;
  return DigitCount(Magnitude(c));
}

std::string ExactText(Int128 Coefficient, int Places) {
  UInt128 m = Magnitude(Coefficient);
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  } while (m != 0);
  if (Places > 0) {
    // Pads so that a digit stands before the point: -5 with 2 places becomes "005", then "0.05",
    // then "-0.05".
    if (static_cast<int>(digits.size()) <= Places)
      digits.insert(0, static_cast<std::size_t>(Places) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(Places), 1, '.');
  }
  return Negative(Coefficient) ? "-" + digits : digits;
}

void ExactError(sqlite3_context* Context, const char* Function, const std::string& What) {
  const std::string message = std::string(Function) + "(): " + What;
  sqlite3_result_error(Context, message.c_str(), static_cast<int>(message.size()));
}

// Branches on the stored type, so text goes through the decimal parser and not through a double.
// Number is written only when the result is TExactRead::Number.
TExactRead ReadExact(sqlite3_context* Context, sqlite3_value* Value, const char* Function,
                     TExactNumber& Number) {
  switch (sqlite3_value_type(Value)) {
    case SQLITE_NULL:
      return TExactRead::Null;
    case SQLITE_INTEGER:
      Number.Coefficient = sqlite3_value_int64(Value);
      Number.Places = 0;
      Number.Integer = true;
      return TExactRead::Number;
    case SQLITE_FLOAT: {
      const double x = sqlite3_value_double(Value);
      if (std::isnan(x)) return Refuse(Context, Function, "NaN is not a number");
      if (std::isinf(x))
        return Refuse(Context, Function,
                      std::string(x < 0 ? "-Inf" : "Inf") + " is not a finite number");
      std::uint64_t digits;
      int exponent;
      if (!SqliteRealDigits(std::fabs(x), digits, exponent))
        return ReadText(Context, Value, Function, false, Number);
      const Int128 c = static_cast<std::int64_t>(digits);
      Number.Coefficient = x < 0 ? -c : c;
      // The value is digits / 10^(14 - exponent). Digits 100000000000000 with exponent -1 give 15
      // places, which Normalize reduces to 1 with 1 place, that is 0.1.
      Number.Places = 14 - exponent;  // 0 to 18
      Number.Integer = false;
      Normalize(Number);
      return TExactRead::Number;
    }
    case SQLITE_BLOB:
      return Refuse(Context, Function, Shown(Value) + " is not a number");
    default:
      return ReadText(Context, Value, Function, true, Number);
  }
}

void ResultExact(sqlite3_context* Context, const char* Function, TExactNumber Number) {
  if (Number.Integer) {
    // Compared at 128 bits, before the cast could lose the high part.
    if (Number.Coefficient < std::numeric_limits<std::int64_t>::min() ||
        Number.Coefficient > std::numeric_limits<std::int64_t>::max())
      return sqlite3_result_error(Context, "integer overflow", -1);
    return sqlite3_result_int64(Context, static_cast<std::int64_t>(Number.Coefficient));
  }
  Normalize(Number);
  // This limit also makes the later cast of the significand to 64 bits lossless, since 15 digits
  // fit easily.
  if (SignificantDigits(Number) > kRealDigits)
    return ExactError(Context, Function,
                      "the exact result " + ExactText(Number.Coefficient, Number.Places) +
                          " has more than 15 significant digits, which a REAL would round");
  // A whole number's trailing zeros are no significant digits either: 10^20 is a REAL.
  Int128 significand = Number.Coefficient;
  // 10^20 becomes significand 1 with 20 zeros. The loop tests for zero because a zero significand
  // would never stop dividing.
  int zeros = 0;
  if (Number.Places == 0)
    while (significand != 0 && significand % 10 == 0) significand /= 10, ++zeros;
  // Fewer than 2^53 and a power of ten up to 10^22 are both exact doubles, so one division or
  // multiplication gives the nearest double, whose 15-digit text is the number again.
  const double s = static_cast<double>(static_cast<std::int64_t>(significand));
  if (Number.Places > 0) return sqlite3_result_double(Context, s / kRealPowers[Number.Places]);
  if (zeros <= 22) return sqlite3_result_double(Context, s * kRealPowers[zeros]);
  // Past 10^22 the power itself is no exact double, so multiplying could round twice. The number
  // is converted from text in one step instead, 10^23 as "1e23".
  const std::string text = ExactText(significand, 0) + "e" + std::to_string(zeros);
  sqlite3_result_double(Context, std::strtod(text.c_str(), nullptr));
}

}  // namespace Db::Engine
