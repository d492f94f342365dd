// Fuzzes the conversions between UTF-8 and the framework's code page against iconv itself: a
// text iconv converts whole must convert the same with nothing lost, and what is reported as a
// missing character or malformed UTF-8 must be so by iconv's reading; every result of the
// code page goes back to UTF-8 unchanged.
#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vcl/SysUtils.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Strict iconv of all of the UTF-8 Text, to the code page or (ToAnsi false) to UTF-32; false
// when any of it does not convert.
bool Iconv(bool ToAnsi, std::string_view Text, std::string& Out) {
  static iconv_t toAnsi = iconv_open("CP1251", "UTF-8");
  static iconv_t toUtf32 = iconv_open("UTF-32LE", "UTF-8");
  iconv_t cd = ToAnsi ? toAnsi : toUtf32;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  Out.assign(Text.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(Text.data());
  std::size_t inLeft = Text.size();
  char* out = Out.data();
  std::size_t outLeft = Out.size();
  if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) return false;
  if (iconv(cd, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) return false;
  Out.resize(Out.size() - outLeft);
  return inLeft == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string ansi, reference, utf8;
  const TTextLoss loss = Utf8ToAnsi(text, ansi);
  Check(ansi.size() <= text.size());
  const bool valid = Iconv(false, text, reference);
  const bool whole = Iconv(true, text, reference);
  Check((loss == tlNotUtf8) == !valid);
  Check((loss == tlNone) == whole);
  if (whole) Check(ansi == reference);
  // Each character or malformed sequence became one byte, so with nothing lost the text is back.
  const bool back = TryAnsiToUtf8(ansi, utf8);
  Check(back);
  if (loss == tlNone) Check(utf8 == text);
  return 0;
}
