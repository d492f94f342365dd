// iconv(3) behind a handle that closes itself: whole texts converted strictly, or with a
// replacement for what the target cannot hold. Shared by the units of this library only.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace Vclcore {

class TIconv {
 public:
  TIconv(const char* To, const char* From) noexcept : FHandle(iconv_open(To, From)) {}
  ~TIconv();
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;
  bool Valid() const noexcept { return FHandle != reinterpret_cast<iconv_t>(-1); }

  // Out is the whole of Text converted; false when a character has no form in the target or
  // the text is malformed (Out is then unspecified).
  bool Convert(std::string_view Text, std::string& Out);
  // Each character the target cannot hold becomes Replacement. Unit is the source's code unit:
  // 1 for UTF-8 (a character is skipped with its continuation bytes), 2 for UTF-16.
  std::string ConvertLossy(std::string_view Text, char Replacement, std::size_t Unit);

 private:
  // Converts as far as it can; false on a character it cannot convert, Text then starting there.
  bool Run(std::string_view& Text, std::string& Out);

  iconv_t FHandle;
};

}  // namespace Vclcore
