// FMTBcd conversions: nibble-packed decimal digits to and from Currency, integers and text, all
// in integer arithmetic.
#include "vcl/Bde.h"

#include <cstring>
#include <limits>

#include "vcl/Money.h"
#include "vcl/SysUtils.h"

namespace Bde {

namespace {

int Digit(const FMTBcd& b, int i) noexcept {
  const std::uint8_t byte = b.iFraction[i / 2];
  return (i % 2 == 0) ? (byte >> 4) : (byte & 0x0F);
}

void SetDigit(FMTBcd& b, int i, int d) noexcept {
  std::uint8_t& byte = b.iFraction[i / 2];
  if (i % 2 == 0)
    byte = static_cast<std::uint8_t>((byte & 0x0F) | (d << 4));
  else
    byte = static_cast<std::uint8_t>((byte & 0xF0) | d);
}

int Places(const FMTBcd& b) noexcept {
  return b.iSignSpecialPlaces & FMTBcdPlacesMask;
}

using System::Money::IsBlank;
using System::Money::IsDigit;

constexpr std::uint64_t kPow10[] = {1, 10, 100, 1000, 10000};

}  // namespace

bool IsValidFMTBcd(const FMTBcd& Bcd) noexcept {
  const int prec = Bcd.iPrecision;
  if (prec < 1 || prec > MaxFMTBcdDigits) return false;
  if (Bcd.iSignSpecialPlaces & FMTBcdSpecial) return false;
  if (Places(Bcd) > prec) return false;
  for (int i = 0; i < prec; ++i)
    if (Digit(Bcd, i) > 9) return false;
  return true;
}

namespace {

// The value 0..99 of a byte of two digits, or 0xFF when a nibble is not a digit.
struct TPairTable {
  std::uint8_t Value[256];
  constexpr TPairTable() : Value() {
    for (int b = 0; b < 256; ++b)
      Value[b] = ((b >> 4) > 9 || (b & 15) > 9)
                     ? 0xFF
                     : static_cast<std::uint8_t>((b >> 4) * 10 + (b & 15));
  }
};
constexpr TPairTable kPairs;

// Eight bytes as one word, the first byte lowest / highest, whatever the host's byte order.
std::uint64_t LoadLittle64(const void* p) noexcept {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

std::uint64_t LoadBig64(const void* p) noexcept {
  return __builtin_bswap64(LoadLittle64(p));
}

void StoreLittle32(void* p, std::uint32_t v) noexcept {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  std::memcpy(p, &v, sizeof v);
}

// The value of up to 16 packed decimal digits (each nibble 0..9), the last digit lowest: pairs,
// then groups of four and eight digits are combined in place, no lane ever overflowing.
[[gnu::always_inline]] inline std::uint64_t PackedDigitsValue(std::uint64_t x) noexcept {
  x = ((x >> 4) & 0x0F0F0F0F0F0F0F0Full) * 10 + (x & 0x0F0F0F0F0F0F0F0Full);
  x = ((x >> 8) & 0x00FF00FF00FF00FFull) * 100 + (x & 0x00FF00FF00FF00FFull);
  x = ((x >> 16) & 0x0000FFFF0000FFFFull) * 10000 + (x & 0x0000FFFF0000FFFFull);
  return (x >> 32) * 100000000 + (x & 0xFFFFFFFFull);
}

// Whether some nibble of x is above 9 (bit 3 set together with bit 2 or bit 1).
bool HasNonDigitNibble(std::uint64_t x) noexcept {
  return (x & ((x << 1) | (x << 2)) & 0x8888888888888888ull) != 0;
}

// The first used digits of Bcd as a number in raw (overflow set when it passes 2^64), the digit
// after them in roundDigit; false when some digit of the record is not 0..9. Records of more than
// 16 digits come here, out of line, so the common case stays lean.
[[gnu::noinline]] bool WideDigitsValue(const FMTBcd& Bcd, int used, std::uint64_t& raw,
                                       int& roundDigit, bool& overflow) noexcept {
  const int prec = Bcd.iPrecision;
  const std::uint8_t* bytes = Bcd.iFraction;
  // Two digits a byte: the used digits are accumulated, checked for overflow before each step.
  constexpr std::uint64_t kStepLimit = (UINT64_MAX - 99) / 100;
  int i = 0;
  for (; i + 1 < used; i += 2) {
    const unsigned v = kPairs.Value[bytes[i >> 1]];
    if (v == 0xFF) return false;
    overflow |= raw > kStepLimit;
    raw = raw * 100 + v;
  }
  if (i < used) {  // an odd count: the high nibble of the next byte is the last used digit
    const std::uint8_t byte = bytes[i >> 1];
    if (kPairs.Value[byte & 0xF0] == 0xFF || (i + 1 < prec && (byte & 0x0F) > 9)) return false;
    overflow |= raw > (UINT64_MAX - 9) / 10;
    raw = raw * 10 + (byte >> 4);
    roundDigit = byte & 0x0F;
    i += 2;
  } else if (i < prec) {
    const std::uint8_t byte = bytes[i >> 1];
    roundDigit = byte >> 4;
  }
  // The digits beyond those used must be digits too.
  for (int k = used; k < prec; ++k) {
    const std::uint8_t byte = bytes[k >> 1];
    if (((k & 1) ? (byte & 0x0Fu) : (byte >> 4u)) > 9) return false;
  }
  return true;
}

}  // namespace

namespace {

// The first used digits' value Raw (Kept places of them are fraction), scaled to ten-thousandths
// and signed. When the record has more places than Wanted, RoundDigit (the first one dropped)
// rounds it half away from zero if Round is set and is cut away otherwise. RoundsAway, when
// given, is told whether rounding puts the value one step further from zero than cutting does.
inline bool ScaledToCurr(std::uint64_t Raw, int RoundDigit, int Places, int Wanted, int Kept,
                         bool Negative, bool Round, Currency& Curr, bool* RoundsAway) noexcept {
  const bool away = Places > Wanted && RoundDigit >= 5;
  if (Round && away && __builtin_add_overflow(Raw, std::uint64_t{1}, &Raw)) return false;
  if (__builtin_mul_overflow(Raw, kPow10[4 - Kept], &Raw)) return false;
  // The magnitude may reach 2^63 for a negative value.
  const std::uint64_t limit =
      Negative ? std::uint64_t{1} << 63 : static_cast<std::uint64_t>(INT64_MAX);
  if (Raw > limit) return false;
  Curr.Val = Negative ? static_cast<std::int64_t>(0 - Raw) : static_cast<std::int64_t>(Raw);
  if (RoundsAway) *RoundsAway = away;
  return true;
}

[[gnu::noinline]] bool WideFMTBCDToCurr(const FMTBcd& Bcd, int Used, int Places, int Wanted,
                                        int Kept, bool Round, Currency& Curr,
                                        bool* RoundsAway) noexcept {
  std::uint64_t raw = 0;
  int roundDigit = 0;
  bool overflow = false;
  if (!WideDigitsValue(Bcd, Used, raw, roundDigit, overflow) || overflow) return false;
  return ScaledToCurr(raw, roundDigit, Places, Wanted, Kept,
                      (Bcd.iSignSpecialPlaces & FMTBcdNegative) != 0, Round, Curr, RoundsAway);
}

// The one conversion behind both forms of FMTBCDToCurr: the value at Wanted places (0 to 4).
[[gnu::always_inline]] inline bool ConvertToCurr(const FMTBcd& Bcd, int Wanted, bool Round,
                                                 Currency& Curr, bool* RoundsAway) noexcept {
  const int prec = Bcd.iPrecision;
  const int places = Places(Bcd);
  if (prec < 1 || prec > MaxFMTBcdDigits || places > prec ||
      (Bcd.iSignSpecialPlaces & FMTBcdSpecial))
    return false;
  const int kept = places < Wanted ? places : Wanted;
  const int used = prec - places + kept;  // the integer digits and the kept places, maybe none
  if (prec > 16) return WideFMTBCDToCurr(Bcd, used, places, Wanted, kept, Round, Curr, RoundsAway);
  // The common case, all digits in one word: checked and converted at once.
  const std::uint64_t digits = LoadBig64(Bcd.iFraction) & (~std::uint64_t{0} << (64 - 4 * prec));
  if (HasNonDigitNibble(digits)) return false;
  const std::uint64_t raw = used > 0 ? PackedDigitsValue(digits >> (64 - 4 * used)) : 0;
  const int roundDigit = used < prec ? static_cast<int>((digits >> (60 - 4 * used)) & 0x0F) : 0;
  return ScaledToCurr(raw, roundDigit, places, Wanted, kept,
                      (Bcd.iSignSpecialPlaces & FMTBcdNegative) != 0, Round, Curr, RoundsAway);
}

}  // namespace

bool FMTBCDToCurr(const FMTBcd& Bcd, Currency& Curr) noexcept {
  return ConvertToCurr(Bcd, 4, true, Curr, nullptr);
}

bool FMTBCDToCurr(const FMTBcd& Bcd, Currency& Curr, unsigned int Places, TBcdPlaces Beyond,
                  bool* RoundsAway) noexcept {
  if (Places > 4) return false;
  // Each way compiled on its own, the plain rounding (a field's read of its value) as lean as the
  // conversion above.
  const int wanted = static_cast<int>(Places);
  if (Beyond == TBcdPlaces::Cut) return ConvertToCurr(Bcd, wanted, false, Curr, RoundsAway);
  if (RoundsAway) return ConvertToCurr(Bcd, wanted, true, Curr, RoundsAway);
  return ConvertToCurr(Bcd, wanted, true, Curr, nullptr);
}

bool CurrToFMTBCD(Currency Curr, FMTBcd& Bcd, int Precision, int Decimals) noexcept {
  if (Precision < 1 || Precision > MaxFMTBcdDigits) return false;
  if (Decimals < 0 || Decimals > 4 || Decimals > Precision) return false;
  const bool negative = Curr.Val < 0;
  std::uint64_t mag =
      negative ? 0 - static_cast<std::uint64_t>(Curr.Val) : static_cast<std::uint64_t>(Curr.Val);
  const std::uint64_t drop = kPow10[4 - Decimals];
  if (mag % drop != 0) return false;
  mag /= drop;
  FMTBcd out;
  std::memset(&out, 0, sizeof out);
  out.iPrecision = static_cast<std::uint8_t>(Precision);
  out.iSignSpecialPlaces = static_cast<std::uint8_t>(Decimals | (negative ? FMTBcdNegative : 0));
  for (int i = Precision - 1; i >= 0 && mag != 0; --i) {
    SetDigit(out, i, static_cast<int>(mag % 10));
    mag /= 10;
  }
  if (mag != 0) return false;  // more integer digits than Precision - Decimals
  Bcd = out;
  return true;
}

void Int64ToFMTBCD(std::int64_t Value, FMTBcd& Bcd) noexcept {
  const bool negative = Value < 0;
  std::uint64_t mag =
      negative ? 0 - static_cast<std::uint64_t>(Value) : static_cast<std::uint64_t>(Value);
  int digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<int>(mag % 10);
    mag /= 10;
  } while (mag != 0);
  std::memset(&Bcd, 0, sizeof Bcd);
  Bcd.iPrecision = static_cast<std::uint8_t>(n);
  Bcd.iSignSpecialPlaces = negative ? FMTBcdNegative : 0;
  for (int i = 0; i < n; ++i) SetDigit(Bcd, i, digits[n - 1 - i]);
}

namespace {

// Whether eight characters are all decimal digits: each byte's high nibble is 3, and stays 3
// with 6 added (a carry out of a byte comes only from one that already fails).
bool EightDigits(std::uint64_t x) noexcept {
  return ((x & 0xF0F0F0F0F0F0F0F0ull) |
          (((x + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) == 0x3333333333333333ull;
}

// Eight digit characters (the first lowest) as four bytes of two digits, high nibble first.
std::uint32_t PackEightDigits(std::uint64_t x) noexcept {
  const std::uint64_t d = x - 0x3030303030303030ull;                // each byte 0..9
  std::uint64_t t = ((d << 4) | (d >> 8)) & 0x00FF00FF00FF00FFull;  // even bytes hold the pairs
  t = (t | (t >> 8)) & 0x0000FFFF0000FFFFull;
  return static_cast<std::uint32_t>(t | (t >> 16));
}

void StoreBig64(void* p, std::uint64_t v) noexcept {
#if __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  std::memcpy(p, &v, sizeof v);
}

constexpr std::uint64_t kEachByte = 0x0101010101010101ull;

// The high bit of each byte of x that is zero (exact: no carry crosses a byte).
std::uint64_t ZeroBytes(std::uint64_t x) noexcept {
  return ~(((x & 0x7F * kEachByte) + 0x7F * kEachByte) | x) & 0x80 * kEachByte;
}

// The N (1..16) characters at p as two words, the first character lowest, padded with '0';
// only [p, p + N) is read, with overlapping loads of the widest size that fits.
void LoadUpTo16(const char* p, std::size_t N, std::uint64_t& Low, std::uint64_t& High) noexcept {
  const auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
  const std::uint64_t pad = '0' * kEachByte;
  if (N >= 8) {
    Low = LoadLittle64(p);
    High = N == 16 ? LoadLittle64(p + 8)
           : N > 8 ? LoadLittle64(p + N - 8) >> (8 * (16 - N)) | pad << (8 * (N - 8))
                   : pad;
    return;
  }
  std::uint64_t v;
  if (N >= 4) {
    const auto load32 = [&byte](std::size_t i) {
      return byte(i) | byte(i + 1) << 8 | byte(i + 2) << 16 | byte(i + 3) << 24;
    };
    v = load32(0) | load32(N - 4) << (8 * (N - 4));
  } else {
    v = byte(0) | byte(N / 2) << (8 * (N / 2)) | byte(N - 1) << (8 * (N - 1));
  }
  Low = v | pad << (8 * N);
  High = pad;
}

// Plain text of at most 16 characters after the sign, the size of nearly every amount, read in
// two words: the point found and turned into a '0', the characters checked and packed sixteen at
// a time, the point's nibble then squeezed out; false (nothing written) for anything else.
bool ShortTextToFMTBCD(std::string_view Text, FMTBcd& Bcd) noexcept {
  const char* p = Text.data();
  std::size_t n = Text.size();
  if (n == 0) return false;
  // Signs are as likely as not, so they are stepped over without a branch.
  const bool negative = *p == '-';
  const std::size_t sign = negative || *p == '+';
  p += sign;
  n -= sign;
  if (n - 1 >= 16) return false;  // nothing after the sign, or too long
  std::uint64_t low, high;
  LoadUpTo16(p, n, low, high);
  const std::uint64_t pointLow = ZeroBytes(low ^ '.' * kEachByte);
  const std::uint64_t pointHigh = ZeroBytes(high ^ '.' * kEachByte);
  std::size_t intLen = n;
  if (pointLow | pointHigh) {
    // At most one point, and more than the point alone.
    if ((pointLow & (pointLow - 1)) | (pointHigh & (pointHigh - 1)) |
        static_cast<std::uint64_t>((pointLow != 0) & (pointHigh != 0)) | (n == 1))
      return false;
    // Which half holds the point depends on the amount: no branch either.
    const std::uint64_t inLow = pointLow != 0;
    intLen = static_cast<std::size_t>(__builtin_ctzll(pointLow | pointHigh) / 8 + 8 * (1 - inLow));
    low ^= (pointLow >> 7) * ('.' ^ '0');
    high ^= (pointHigh >> 7) * ('.' ^ '0');
  }
  if (!EightDigits(low) || !EightDigits(high)) return false;
  std::uint64_t digits = std::uint64_t{__builtin_bswap32(PackEightDigits(low))} << 32 |
                         __builtin_bswap32(PackEightDigits(high));
  std::size_t places = 0;
  if (intLen < n) {
    places = n - 1 - intLen;
    // The point's nibble is replaced by those after it.
    const std::uint64_t before = ~(~std::uint64_t{0} >> (4 * intLen));
    digits = (digits & before) | ((digits << 4) & ~before);
  }
  // Leading zeros of the integer part are not digits of the record.
  std::size_t zeros = digits ? static_cast<std::size_t>(__builtin_clzll(digits) / 4) : 16;
  if (zeros > intLen) zeros = intLen;
  digits = zeros < 16 ? digits << (4 * zeros) : 0;
  const std::size_t count = intLen + places - zeros;
  Bcd.iPrecision = static_cast<std::uint8_t>(count == 0 ? 1 : count);
  Bcd.iSignSpecialPlaces =
      static_cast<std::uint8_t>(places | (negative && digits != 0 ? FMTBcdNegative : 0u));
  StoreBig64(Bcd.iFraction, digits);
  std::memset(Bcd.iFraction + 8, 0, sizeof Bcd.iFraction - 8);
  return true;
}

// Plain "[-]digits[.digits]", the form engines hand out, read fast; false (nothing written) for
// anything else, which the general reader then handles. The digits are gathered without the
// point, padded with '0', and packed eight at a time.
[[gnu::noinline]] bool PlainTextToFMTBCD(std::string_view Text, FMTBcd& Bcd) noexcept {
  const char* p = Text.data();
  const char* const end = p + Text.size();
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  if (p == end) return false;
  const char* const first = p;
  while (p < end && *p == '0') ++p;  // leading zeros of the integer part
  const char* const point =
      static_cast<const char*>(std::memchr(p, '.', static_cast<std::size_t>(end - p)));
  const std::size_t intLen = static_cast<std::size_t>((point ? point : end) - p);
  const std::size_t places = point ? static_cast<std::size_t>(end - point - 1) : 0;
  if (point == first && places == 0) return false;  // "." alone
  const std::size_t n = intLen + places;
  if (n > static_cast<std::size_t>(MaxFMTBcdDigits) || places > MaxFMTBcdPlaces) return false;
  char digits[MaxFMTBcdDigits + 8];
  std::memcpy(digits, p, intLen);
  if (places > 0) std::memcpy(digits + intLen, point + 1, places);
  std::memcpy(digits + n, "00000000", 8);
  FMTBcd out;
  std::memset(&out, 0, sizeof out);
  std::uint32_t any = 0;
  for (std::size_t k = 0; k < n; k += 8) {
    const std::uint64_t chars = LoadLittle64(digits + k);
    if (!EightDigits(chars)) return false;
    const std::uint32_t packed = PackEightDigits(chars);
    any |= packed;
    StoreLittle32(out.iFraction + k / 2, packed);
  }
  out.iPrecision = static_cast<std::uint8_t>(n == 0 ? 1 : n);
  out.iSignSpecialPlaces =
      static_cast<std::uint8_t>(places | (negative && any ? FMTBcdNegative : 0u));
  Bcd = out;
  return true;
}

// Any other form: blanks around, an exponent, more digits than fit (trailing zeros of the
// fraction dropped). Kept out of line so the plain reader stays lean.
[[gnu::noinline]] bool AnyTextToFMTBCD(std::string_view Text, FMTBcd& Bcd) noexcept {
  std::size_t b = 0, e = Text.size();
  while (b < e && IsBlank(Text[b])) ++b;
  while (e > b && IsBlank(Text[e - 1])) --e;
  bool negative = false;
  if (b < e && (Text[b] == '+' || Text[b] == '-')) negative = Text[b++] == '-';

  // The mantissa: digits with at most one point.
  const std::size_t mstart = b;
  std::int64_t n = 0, intLen = -1;
  std::int64_t first = -1, last = -1;  // first and last non-zero digit
  for (; b < e; ++b) {
    const char c = Text[b];
    if (IsDigit(c)) {
      if (c != '0') {
        if (first < 0) first = n;
        last = n;
      }
      ++n;
    } else if (c == '.' && intLen < 0) {
      intLen = n;
    } else {
      break;
    }
  }
  if (n == 0) return false;
  const bool hasPoint = intLen >= 0;
  if (!hasPoint) intLen = n;

  std::int64_t exponent = 0;
  if (b < e && (Text[b] == 'e' || Text[b] == 'E')) {
    ++b;
    bool expNegative = false;
    if (b < e && (Text[b] == '+' || Text[b] == '-')) expNegative = Text[b++] == '-';
    if (b == e || !IsDigit(Text[b])) return false;
    for (; b < e && IsDigit(Text[b]); ++b)
      if (exponent < 1000000) exponent = exponent * 10 + (Text[b] - '0');
    if (expNegative) exponent = -exponent;
  }
  if (b != e) return false;

  // Digit q of the mantissa (0 outside it); the point sits after digit P - 1.
  auto digitAt = [&](std::int64_t q) -> int {
    if (q < 0 || q >= n) return 0;
    const std::size_t at =
        mstart + static_cast<std::size_t>(q) + ((hasPoint && q >= intLen) ? 1u : 0u);
    return Text[at] - '0';
  };
  const std::int64_t P = intLen + exponent;
  const std::int64_t textPlaces = n - P > 0 ? n - P : 0;

  std::int64_t start, places;
  if (first < 0) {  // zero
    start = P;
    places = textPlaces <= MaxFMTBcdPlaces && textPlaces <= MaxFMTBcdDigits ? textPlaces : 0;
    negative = false;
  } else {
    start = first < P ? first : P;
    const std::int64_t needed = last + 1 - P > 0 ? last + 1 - P : 0;
    places = textPlaces;
    if (places > MaxFMTBcdPlaces || (P + places) - start > MaxFMTBcdDigits) places = needed;
    if (places > MaxFMTBcdPlaces || (P + places) - start > MaxFMTBcdDigits) return false;
  }
  std::int64_t precision = (P + places) - start;
  FMTBcd out;
  std::memset(&out, 0, sizeof out);
  if (precision == 0) {
    precision = 1;  // a lone zero digit
  } else {
    for (std::int64_t i = 0; i < precision; ++i)
      SetDigit(out, static_cast<int>(i), digitAt(start + i));
  }
  out.iPrecision = static_cast<std::uint8_t>(precision);
  out.iSignSpecialPlaces =
      static_cast<std::uint8_t>(places | (negative ? FMTBcdNegative : std::uint8_t{0}));
  Bcd = out;
  return true;
}

}  // namespace

bool TextToFMTBCD(std::string_view Text, FMTBcd& Bcd) noexcept {
  return ShortTextToFMTBCD(Text, Bcd) || PlainTextToFMTBCD(Text, Bcd) || AnyTextToFMTBCD(Text, Bcd);
}

std::size_t FMTBCDToChars(const FMTBcd& Bcd, char* Out) noexcept {
  if (!IsValidFMTBcd(Bcd)) return 0;
  const int prec = Bcd.iPrecision;
  const int places = Places(Bcd);
  const int intDigits = prec - places;
  bool zero = true;
  for (int i = 0; i < prec && zero; ++i) zero = Digit(Bcd, i) == 0;
  std::size_t n = 0;
  if (!zero && (Bcd.iSignSpecialPlaces & FMTBcdNegative)) Out[n++] = '-';
  int i = 0;
  while (i < intDigits - 1 && Digit(Bcd, i) == 0) ++i;
  if (intDigits == 0) Out[n++] = '0';
  for (; i < intDigits; ++i) Out[n++] = static_cast<char>('0' + Digit(Bcd, i));
  if (places > 0) {
    Out[n++] = '.';
    for (i = intDigits; i < prec; ++i) Out[n++] = static_cast<char>('0' + Digit(Bcd, i));
  }
  return n;
}

AnsiString FMTBCDToText(const FMTBcd& Bcd) {
  char buf[MaxFMTBcdTextLength];
  const std::size_t n = FMTBCDToChars(Bcd, buf);
  if (n == 0) throw Sysutils::EConvertError("Invalid BCD value");
  return AnsiString(buf, static_cast<int>(n));
}

bool RoundFMTBCD(FMTBcd& Bcd, int Places) noexcept {
  if (!IsValidFMTBcd(Bcd) || Places < 0 || Places > MaxFMTBcdPlaces) return false;
  const int places = Bde::Places(Bcd);
  if (places <= Places) return true;
  const int prec = Bcd.iPrecision;
  int kept = prec - (places - Places);  // the integer digits and Places places
  int digits[MaxFMTBcdDigits + 1];
  digits[0] = 0;  // room for a carry out of the first digit
  for (int i = 0; i < kept; ++i) digits[i + 1] = Digit(Bcd, i);
  if (Digit(Bcd, kept) >= 5) {
    int i = kept;
    for (; i > 0 && digits[i] == 9; --i) digits[i] = 0;
    ++digits[i];
  }
  int first = digits[0] != 0 ? 0 : 1;
  ++kept;                            // counting digits[0]
  if (kept - first == 0) first = 0;  // no digit left (0.005 to 0 places): a lone zero
  if (kept - first > MaxFMTBcdDigits) return false;
  bool zero = true;
  FMTBcd out;
  std::memset(&out, 0, sizeof out);
  for (int i = first; i < kept; ++i) {
    SetDigit(out, i - first, digits[i]);
    zero = zero && digits[i] == 0;
  }
  out.iPrecision = static_cast<std::uint8_t>(kept - first);
  out.iSignSpecialPlaces = static_cast<std::uint8_t>(
      Places | (!zero && (Bcd.iSignSpecialPlaces & FMTBcdNegative) ? FMTBcdNegative : 0));
  Bcd = out;
  return true;
}

int FMTBCDSignificantDigits(const FMTBcd& Bcd) noexcept {
  const int prec = Bcd.iPrecision > MaxFMTBcdDigits ? MaxFMTBcdDigits : Bcd.iPrecision;
  int first = -1, last = -1;
  for (int i = 0; i < prec; ++i) {
    if (Digit(Bcd, i) != 0) {
      if (first < 0) first = i;
      last = i;
    }
  }
  return first < 0 ? 0 : last - first + 1;
}

bool FMTBCDIsIntegral(const FMTBcd& Bcd) noexcept {
  const int prec = Bcd.iPrecision > MaxFMTBcdDigits ? MaxFMTBcdDigits : Bcd.iPrecision;
  const int places = Places(Bcd) > prec ? prec : Places(Bcd);
  for (int i = prec - places; i < prec; ++i)
    if (Digit(Bcd, i) != 0) return false;
  return true;
}

}  // namespace Bde
