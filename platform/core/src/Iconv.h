// Conversion between character sets behind a handle that closes itself: whole texts converted
// strictly, or with a replacement for what the target cannot hold. iconv(3) does the work, or on
// Windows the system's code page conversions (IconvWindows.cpp). Shared by the units of this
// library only.
#pragma once

#if !defined(_WIN32)
#include <iconv.h>
#endif

#include <cstddef>
#include <string>
#include <string_view>

namespace Vclcore {

class TIconv {
 public:
#if defined(_WIN32)
  // Names as iconv knows them ("UTF-8", "CP1251", "UTF-16LE", ...; "//TRANSLIT" takes the
  // nearest character); unknown ones make an invalid handle.
  TIconv(const char* To, const char* From) noexcept;
  ~TIconv() = default;
  bool Valid() const noexcept {
    return FTo != 0 && FFrom != 0;
  }
#else
  TIconv(const char* To, const char* From) noexcept : FHandle(iconv_open(To, From)) {}
  ~TIconv();
  bool Valid() const noexcept {
    return FHandle != reinterpret_cast<iconv_t>(-1);
  }
#endif
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;

  // Out is the whole of Text converted; false when a character has no form in the target or
  // the text is malformed (Out is then unspecified).
  bool Convert(std::string_view Text, std::string& Out);
  // Each character the target cannot hold becomes Replacement. Unit is the source's code unit:
  // 1 for UTF-8 (a character is skipped with its continuation bytes), 2 for UTF-16.
  std::string ConvertLossy(std::string_view Text, char Replacement, std::size_t Unit);

 private:
#if defined(_WIN32)
  unsigned FTo = 0, FFrom = 0;  // code page numbers (1200 UTF-16LE, 12000 UTF-32LE)
  bool FNearest = false;
#else
  // Converts as far as it can; false on a character it cannot convert, Text then starting there.
  bool Run(std::string_view& Text, std::string& Out);

  iconv_t FHandle;
#endif
};

}  // namespace Vclcore
