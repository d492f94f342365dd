// The Bde unit: the FMTBcd record in which a BCD field's value lives in the record buffer, and
// its exact conversions to and from Currency and decimal text. No floating point is involved
// anywhere here; none of these routines allocates except FMTBCDToText.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vcl/SysUtils.h"
#include "vcl/System.h"

namespace Bde {

// The units this one uses, named unqualified here as framework code names them.
using namespace System;
using namespace Sysutils;

// 34 bytes, unaligned: iPrecision digits are held in iFraction, two a byte, high nibble first,
// starting at the first digit; the last (iSignSpecialPlaces & 0x3F) of them are after the point.
// Bit 7 of iSignSpecialPlaces marks a negative value, bit 6 a special (not a number) value.
// 1234.56 at precision 10 with 2 places: 0A 02 | 00 00 12 34 56.
#pragma pack(push, 1)
struct VCLDB_API FMTBcd {
  std::uint8_t iPrecision;
  std::uint8_t iSignSpecialPlaces;
  std::uint8_t iFraction[32];
};
#pragma pack(pop)
static_assert(sizeof(FMTBcd) == 34, "FMTBcd is 34 bytes");

constexpr int MaxFMTBcdDigits = 64;
constexpr int MaxFMTBcdPlaces = 63;
constexpr std::uint8_t FMTBcdNegative = 0x80;
constexpr std::uint8_t FMTBcdSpecial = 0x40;
constexpr std::uint8_t FMTBcdPlacesMask = 0x3F;
// Room FMTBCDToChars needs: sign, 64 digits, a leading "0.", a point.
constexpr std::size_t MaxFMTBcdTextLength = 68;

// True when the record is well formed: precision 1..64, places not above the precision, no
// special bit, every used nibble a decimal digit.
VCLDB_API bool IsValidFMTBcd(const FMTBcd& Bcd) noexcept;

// What FMTBCDToCurr does with the places it does not keep.
enum class TBcdPlaces : std::uint8_t {
  Round,  // half away from zero
  Cut,    // toward zero
};

// Into a Currency: exact for up to 4 places, rounded half away from zero beyond them. Returns
// false, leaving Curr untouched, when the value does not fit the Currency range or the record is
// not valid.
VCLDB_API bool FMTBCDToCurr(const FMTBcd& Bcd, Currency& Curr) noexcept;
// The same at Places places (0 to 4; false for more): the digits beyond them rounded half away
// from zero, or cut toward zero, as Beyond says. Rounding at fewer places here rounds once, from
// the record's own digits; a caller that rounds again later cuts here instead. RoundsAway, when
// given, is set on success to whether rounding gives one step of 10^-Places more in magnitude
// than cutting (the first dropped digit is 5 or more), so that one reading tells both values: a
// cut value at a limit of the range with RoundsAway set is one whose rounding does not fit.
//   1.234951, 4 places   Round 1.2350, Cut 1.2349, RoundsAway true
//   1.234951, 2 places   Round 1.23, Cut 1.23, RoundsAway false
//   -0.00004, 4 places   Round 0, Cut 0, RoundsAway false
VCLDB_API bool FMTBCDToCurr(const FMTBcd& Bcd, Currency& Curr, unsigned int Places,
                            TBcdPlaces Beyond, bool* RoundsAway = nullptr) noexcept;

// From a Currency, with exactly Precision digits of which Decimals are places (the framework's
// defaults: 32 and 4). Exact: returns false, leaving Bcd untouched, when Precision is not 1..64,
// Decimals not 0..4 or above Precision, or the value needs more integer digits than
// Precision - Decimals or more places than Decimals.
//   CurrToFMTBCD(1234.56, b, 10, 2)  ->  0A 02 | 00 00 12 34 56
//   CurrToFMTBCD(1.005, b, 10, 2)    ->  false
VCLDB_API bool CurrToFMTBCD(Currency Curr, FMTBcd& Bcd, int Precision = 32,
                            int Decimals = 4) noexcept;

// From an exact integer (precision: the digits it needs, no places).
VCLDB_API void Int64ToFMTBCD(std::int64_t Value, FMTBcd& Bcd) noexcept;

// From decimal text with '.' as the point: optional blanks, an optional sign, digits with at most
// one point (at least one digit), an optional exponent (e or E, optional sign, digits), optional
// blanks. The value is taken exactly: leading zeros are dropped, the places are those the text
// writes (trailing zeros kept unless more than 64 digits would be needed). Returns false, leaving
// Bcd untouched, for any other text or a value needing more than 64 digits or 63 places.
//   "-0012.340"            ->  -12.340 (precision 5, 3 places)
//   "1.23456789012346e+19" ->  12345678901234600000 (precision 20, 0 places)
//   "5e-3"                 ->  0.005 (precision 3, 3 places)
//   "1,5", "1e", ".", ""   ->  false
VCLDB_API bool TextToFMTBCD(std::string_view Text, FMTBcd& Bcd) noexcept;

// To plain decimal text with '.' as the point, every place written, no exponent, a '-' only for a
// non-zero negative value, at least one integer digit. Writes at most MaxFMTBcdTextLength chars
// into Out and returns how many; an invalid record writes nothing and returns 0.
VCLDB_API std::size_t FMTBCDToChars(const FMTBcd& Bcd, char* Out) noexcept;
// The same as an AnsiString; EConvertError for an invalid record.
VCLDB_API AnsiString FMTBCDToText(const FMTBcd& Bcd);

// Rounds Bcd to at most Places places (0..63), half away from zero; a value with fewer keeps
// them. Returns false, leaving Bcd untouched, for an invalid record or Places outside 0..63.
//   1.2345 to 2  ->  1.23      -0.005 to 2  ->  -0.01      9.995 to 2  ->  10.00
VCLDB_API bool RoundFMTBCD(FMTBcd& Bcd, int Places) noexcept;

// Significant digits of the value: its digits from the first non-zero one to the last non-zero
// one (0 for zero); 1200 and 0.0012 have 2. Engines that keep numbers as doubles use it to refuse
// values they would round.
VCLDB_API int FMTBCDSignificantDigits(const FMTBcd& Bcd) noexcept;
// True when the value has no non-zero digit after the point.
VCLDB_API bool FMTBCDIsIntegral(const FMTBcd& Bcd) noexcept;

}  // namespace Bde

#if !defined(VCL_NO_IMPLICIT_NAMESPACE_USE)
using namespace Bde;
#endif
