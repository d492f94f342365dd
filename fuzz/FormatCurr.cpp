// Fuzzes the number formatting of SysUtils: a value and settings from the first bytes, a format
// string from the rest. Only Exceptions may escape the routines, and the texts they write for
// plain layouts must read back as the same Currency.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vcl/SysUtils.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t head[10] = {};
  const std::size_t headSize = size < sizeof head ? size : sizeof head;
  if (headSize) std::memcpy(head, data, headSize);
  std::int64_t raw;
  std::memcpy(&raw, head, sizeof raw);
  double real;
  std::memcpy(&real, head, sizeof real);
  const Currency value = Currency::FromRaw(raw);

  TFormatSettings s;
  static const char decimals[4] = {'.', ',', '\xa0', '\0'};
  static const char groups[4] = {',', '.', ' ', '\0'};
  static const char* const symbols[4] = {"$", "\xf0\xf3\xe1.", "", "EUR"};
  s.DecimalSeparator = decimals[head[8] & 3];
  s.ThousandSeparator = groups[(head[8] >> 2) & 3];
  s.CurrencyString = symbols[(head[8] >> 4) & 3];
  s.CurrencyFormat = static_cast<unsigned char>(head[9] & 7);  // 4..7 are out of range
  s.NegCurrFormat = static_cast<unsigned char>(head[9] >> 3);  // so are 16..31
  const int digits = static_cast<int>(head[8] >> 6) * 7 - 3;   // -3, 4, 11, 18

  // The format text is exactly the rest of the input, copied so nothing reads past it.
  const AnsiString format(
      std::string(reinterpret_cast<const char*>(data) + headSize, size - headSize));
  try {
    FormatCurr(format, value, s);
    FormatFloat(format, real, s);
    for (TFloatFormat f : {ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency}) {
      CurrToStrF(value, f, digits, s);
      FloatToStrF(real, f, digits, digits, s);
    }
    Currency parsed;
    TryStrToCurr(format, parsed, s);
    try {
      StrToFloat(format, s);
    } catch (const EConvertError&) {
    }

    // Round trips, where the decimal separator can be read back unambiguously.
    if (s.DecimalSeparator != '\0') {
      Check(StrToCurr(CurrToStr(value, s), s) == value);
      Check(StrToCurr(FormatCurr("0.0000", value, s), s) == value);
      Check(StrToCurr(CurrToStrF(value, ffFixed, 4, s), s) == value);
    }
  } catch (const Exception&) {
  }
  return 0;
}
