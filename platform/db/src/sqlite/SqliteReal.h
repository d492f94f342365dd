// A REAL value as the BCD record SQLite's own text of it reads as, made from the double's bits.
#pragma once

#include <cstdint>

#include "vcl/Bde.h"

namespace Db::Engine {

// SQLite hands a REAL out as text of 15 significant digits (trailing zeros of the fraction
// dropped, one place kept, an exponent below 10^-4 and from 10^15 up). Sets Bcd to what
// TextToFMTBCD makes of that text, without the text, and returns true; returns false, leaving
// Bcd untouched, where it cannot be sure of SQLite's digits (a magnitude outside 10^-4 to 10^15,
// zero, NaN, an infinity, a double within an eighth of a unit of the 15th digit from halfway
// between two texts), so that the caller reads SQLite's text instead.
bool SqliteRealToFMTBCD(double Value, Bde::FMTBcd& Bcd) noexcept;

// The same digits as a number: Magnitude (not negative) is Digits * 10^(Exponent - 14) as SQLite
// writes it, Digits of 15 digits (10^14 to 10^15 - 1), Exponent -4 to 14. False, leaving both
// untouched, where SqliteRealToFMTBCD gives false.
bool SqliteRealDigits(double Magnitude, std::uint64_t& Digits, int& Exponent) noexcept;

// Whether Value is exactly Raw ten-thousandths, 0 < |Raw| < 10^15, as SQLite's text of it reads:
// Raw / 10^4 rounded to a double is Value, so that 15 significant digits of Value are Raw's. Then
// SqliteRealToFMTBCD takes Value and its record holds Raw ten-thousandths exactly. False, leaving
// Raw untouched, for any other double.
[[gnu::always_inline]] inline bool SqliteRealTenThousandths(double Value,
                                                            std::int64_t& Raw) noexcept {
  const double scaled = Value * 1e4;
  if (!(scaled < 1e15 && scaled > -1e15)) return false;  // NaN too
  // Rounded to the nearest whole number, or the one beside it, which the check refuses.
  const std::int64_t whole = static_cast<std::int64_t>(scaled + (scaled < 0 ? -0.5 : 0.5));
  if (whole == 0 || static_cast<double>(whole) / 1e4 != Value) return false;
  Raw = whole;
  return true;
}

// SqliteRealToFMTBCD of the double Raw / 10^4, for a Raw that SqliteRealTenThousandths gave.
bool SqliteTenThousandthsToFMTBCD(std::int64_t Raw, Bde::FMTBcd& Bcd) noexcept;

}  // namespace Db::Engine
