// Decimal's two readings of number text, over the money kernel's reader: lenient for the text
// constructor, strict for StrToDecimal. Blanks (characters 0 to 32) around the number are
// ignored by both. Internal to the package.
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

// An optional sign, the digits, and when Separator directly follows them the digits after it;
// the rest is ignored and no digits read as 0 (never Malformed). Surplus fraction digits round
// half away from zero at Precision (0 to 4). Never allocates, never reads outside the range.
TextReading ReadLenientText(const char* Text, std::size_t Length, unsigned int Precision,
                            char Separator) noexcept;

// sign? digits (Separator digits)? and nothing else, read as the lenient form does.
TextReading ReadStrictText(const char* Text, std::size_t Length, unsigned int Precision,
                           char Separator) noexcept;

}  // namespace Voskel
