// The number text of Decimal: plain decimal notation read and written with the separator as a
// parameter, so that the core routines depend on no global setting. Internal to the package.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Voskel {

enum class TextStatus { Ok, Malformed, OutOfRange };

struct TextReading {
  TextStatus Status;
  std::int64_t Raw;        // when Ok: the value in ten-thousandths, a multiple of the step
  std::size_t ErrorIndex;  // when Malformed: 0-based index of the first wrong character, or
                           // the index where something is missing
};

// Reads Length bytes at Precision (0 to 4). Characters 0 to 32 around the number are ignored.
// Lenient: an optional sign, the digits, and when Separator directly follows them the digits
// after it; the rest is ignored and no digits read as 0 (never Malformed). Strict: sign?
// digits (Separator digits)? and nothing else. Surplus fraction digits round half away from
// zero. Never allocates and never reads outside the range.
TextReading ReadDecimalText(const char* Text, std::size_t Length, unsigned int Precision,
                            char Separator, bool Strict) noexcept;

// The longest text: "-922337203685477.5808".
constexpr std::size_t MaxDecimalText = 21;

// Writes Raw as sign, whole digits and, when the fraction is not zero or Places is not 0,
// Separator and the fraction without trailing zeros but with at least Places (up to 4) digits.
// Out needs room for MaxDecimalText characters; returns the end.
char* WriteDecimalText(char* Out, std::int64_t Raw, char Separator,
                       unsigned int Places = 0) noexcept;

}  // namespace Voskel
