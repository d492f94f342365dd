// The framework's 8-bit code page and UTF-8, converted with iconv; one pair of handles per
// thread, since a handle keeps state while it converts.
#include <cstdint>
#include <cstring>

#include "Iconv.h"
#include "vcl/SysUtils.h"

namespace Sysutils {

namespace {

constexpr const char* kCodePage = "CP1251";

Vclcore::TIconv& ToUtf8() {
  thread_local Vclcore::TIconv handle("UTF-8", kCodePage);
  return handle;
}

Vclcore::TIconv& FromUtf8() {
  thread_local Vclcore::TIconv handle(kCodePage, "UTF-8");
  return handle;
}

}  // namespace

bool IsAsciiText(std::string_view Text) noexcept {
  const char* p = Text.data();
  std::size_t n = Text.size();
  std::uint64_t high = 0;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    high |= word;
  }
  for (; n > 0; ++p, --n) high |= static_cast<unsigned char>(*p);
  return (high & 0x8080808080808080ull) == 0;
}

bool TryAnsiToUtf8(std::string_view Text, std::string& Out) {
  if (IsAsciiText(Text)) {
    Out.assign(Text.data(), Text.size());
    return true;
  }
  return ToUtf8().Convert(Text, Out);
}

bool TryUtf8ToAnsi(std::string_view Text, std::string& Out) {
  if (IsAsciiText(Text)) {
    Out.assign(Text.data(), Text.size());
    return true;
  }
  return FromUtf8().Convert(Text, Out);
}

std::string Utf8ToAnsi(std::string_view Text) {
  if (IsAsciiText(Text)) return std::string(Text);
  return FromUtf8().ConvertLossy(Text, '?', 1);
}

}  // namespace Sysutils
