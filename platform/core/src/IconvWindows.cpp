// Character set conversion on Windows: every text goes through UTF-16 with MultiByteToWideChar
// and WideCharToMultiByte; UTF-16LE and UTF-32LE, which those calls do not take, are read and
// written here.
#if defined(_WIN32)
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "Iconv.h"

namespace Vclcore {

namespace {

constexpr unsigned kUtf16 = 1200;
constexpr unsigned kUtf32 = 12000;

// Turns an iconv name into a code page number, ignoring case; 0 means unknown and makes the handle
// invalid. Nearest is written only when the name has a "//" suffix, so the caller must initialise
// it.
unsigned CodePageOf(const char* Name, bool& Nearest) {
  if (!Name) return 0;
  std::string n;
  for (const char* p = Name; *p; ++p)
    n += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  const std::size_t suffix = n.find("//");
  if (suffix != std::string::npos) {
    // Any other suffix is cut off too, but leaves the conversion exact.
    Nearest = n.compare(suffix, std::string::npos, "//TRANSLIT") == 0;
    n.erase(suffix);
  }
  if (n == "UTF-8" || n == "UTF8") return CP_UTF8;
  if (n == "UTF-16LE") return kUtf16;
  if (n == "UTF-32LE") return kUtf32;
  if (n == "ANSI_X3.4-1968" || n == "ASCII" || n == "US-ASCII") return 20127;
  if (n == "LATIN1") return 28591;
  // At most two digits can follow the nine-character prefix, so part cannot overflow. ISO-8859-5
  // gives 28595; ISO-8859-16 fails the range test, and so does the bare prefix, which leaves part
  // at 0.
  if (n.compare(0, 9, "ISO-8859-") == 0 && n.size() <= 11) {
    unsigned part = 0;
    for (std::size_t i = 9; i < n.size(); ++i) {
      if (n[i] < '0' || n[i] > '9') return 0;
      part = part * 10 + static_cast<unsigned>(n[i] - '0');
    }
    return part >= 1 && part <= 15 && IsValidCodePage(28590 + part) ? 28590 + part : 0;
  }
  if (n == "KOI8-R") return 20866;
  const char* digits = nullptr;
  if (n.compare(0, 2, "CP") == 0) digits = n.c_str() + 2;
  if (n.compare(0, 8, "WINDOWS-") == 0) digits = n.c_str() + 8;
  if (!digits || !*digits) return 0;
  unsigned value = 0;
  for (const char* p = digits; *p; ++p) {
    // Testing value before each multiplication keeps it from wrapping: it can reach 655359 at
    // most, which the next round or the final test rejects.
    if (*p < '0' || *p > '9' || value > 65535) return 0;
    value = value * 10 + static_cast<unsigned>(*p - '0');
  }
  return value <= 65535 && IsValidCodePage(value) ? value : 0;
}

// Windows code pages map the bytes they leave undefined (0x98 of 1251) to C1 controls, which no
// text of theirs holds otherwise.
bool LeavesC1Undefined(unsigned CodePage) {
  return CodePage == 874 || (CodePage >= 1250 && CodePage <= 1258);
}
bool HasC1(const std::wstring& Text) {
  for (const wchar_t c : Text)
    if (c >= 0x80 && c <= 0x9F) return true;
  return false;
}

bool IsHighSurrogate(wchar_t C) {
  return C >= 0xD800 && C <= 0xDBFF;
}
bool IsLowSurrogate(wchar_t C) {
  return C >= 0xDC00 && C <= 0xDFFF;
}

// Text in code page From as UTF-16; false when it is malformed.
bool ToWide(unsigned From, std::string_view Text, std::wstring& Out) {
  Out.clear();
  if (Text.empty()) return true;
  if (From == kUtf16) {
    if (Text.size() % 2) return false;
    for (std::size_t i = 0; i < Text.size(); i += 2)
      Out += static_cast<wchar_t>(static_cast<unsigned char>(Text[i]) |
                                  static_cast<unsigned char>(Text[i + 1]) << 8);
    // A high half must be followed by a low one, and the pair is stepped over together; a lone
    // half fails. FromWide relies on this when it writes UTF-16 without checking.
    for (std::size_t i = 0; i < Out.size(); ++i) {
      if (IsHighSurrogate(Out[i]) && i + 1 < Out.size() && IsLowSurrogate(Out[i + 1]))
        ++i;
      else if (IsHighSurrogate(Out[i]) || IsLowSurrogate(Out[i]))
        return false;
    }
    return true;
  }
  if (From == kUtf32) {
    if (Text.size() % 4) return false;
    for (std::size_t i = 0; i < Text.size(); i += 4) {
      std::uint32_t c = 0;
      // The source is little-endian, so the bytes are taken from the highest, at offset 3, down.
      for (int k = 3; k >= 0; --k) c = c << 8 | static_cast<unsigned char>(Text[i + k]);
      if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
      // Values past 0xFFFF need two units. For U+1F600 the rest is 0xF600: its upper bits, 0x3D,
      // give 0xD83D and its lower ten, 0x200, give 0xDE00.
      if (c >= 0x10000) {
        c -= 0x10000;
        Out += static_cast<wchar_t>(0xD800 + (c >> 10));
        Out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
      } else {
        Out += static_cast<wchar_t>(c);
      }
    }
    return true;
  }
  // The system call takes its length as an int.
  if (Text.size() > 0x7FFFFFFF) return false;
  const int length = static_cast<int>(Text.size());
  // This call only measures; the one below fills the buffer. The flag makes malformed bytes fail
  // the call instead of being silently replaced or dropped.
  const int n = MultiByteToWideChar(From, MB_ERR_INVALID_CHARS, Text.data(), length, nullptr, 0);
  if (n <= 0) return false;
  Out.resize(static_cast<std::size_t>(n));
  return MultiByteToWideChar(From, MB_ERR_INVALID_CHARS, Text.data(), length, &Out[0], n) == n &&
         !(LeavesC1Undefined(From) && HasC1(Out));
}

// UTF-16 text in code page To; false when a character has no form there (Nearest: Windows'
// closest character is taken where it has one).
bool FromWide(unsigned To, bool Nearest, const std::wstring& Text, std::string& Out) {
  Out.clear();
  if (Text.empty()) return true;
  if (To == kUtf16) {
    for (const wchar_t c : Text) {
      Out += static_cast<char>(c & 0xFF);
      Out += static_cast<char>(c >> 8 & 0xFF);
    }
    return true;
  }
  if (To == kUtf32) {
    for (std::size_t i = 0; i < Text.size(); ++i) {
      std::uint32_t c = static_cast<std::uint16_t>(Text[i]);
      // Undoes the split made in ToWide: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600. The ++i inside consumes the low half.
      if (IsHighSurrogate(Text[i]) && i + 1 < Text.size() && IsLowSurrogate(Text[i + 1]))
        c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint16_t>(Text[++i]) - 0xDC00);
      else if (IsHighSurrogate(Text[i]) || IsLowSurrogate(Text[i]))
        return false;
      for (int k = 0; k < 4; ++k) Out += static_cast<char>(c >> (8 * k) & 0xFF);
    }
    return true;
  }
  // The counterpart of the test in ToWide: for these pages a C1 control counts as having no form
  // in either direction.
  if (Text.size() > 0x7FFFFFFF || (LeavesC1Undefined(To) && HasC1(Text))) return false;
  const int length = static_cast<int>(Text.size());
  // UTF-8 knows no default character: a broken surrogate is the only failure.
  const bool utf8 = To == CP_UTF8;
  // Without best fit, a character lacking an exact counterpart becomes the default character and
  // sets usedDefault. With Nearest the system may put a similar character instead, and the flag
  // stays clear.
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : (Nearest ? 0 : WC_NO_BEST_FIT_CHARS);
  BOOL usedDefault = FALSE;
  // For CP_UTF8 the call fails if it is handed this pointer.
  BOOL* used = utf8 ? nullptr : &usedDefault;
  const int n = WideCharToMultiByte(To, flags, Text.data(), length, nullptr, 0, nullptr, used);
  if (n <= 0 || usedDefault) return false;
  Out.resize(static_cast<std::size_t>(n));
  return WideCharToMultiByte(To, flags, Text.data(), length, &Out[0], n, nullptr, used) == n &&
         !usedDefault;
}

// The length of the source's first character: one unit, with the continuation bytes of UTF-8
// and the second half of a UTF-16 surrogate pair.
std::size_t FirstCharacter(unsigned From, std::string_view Text, std::size_t Unit) {
  // Clamped so that an incomplete unit at the end is still consumed. With a nonzero Unit the
  // result is at least 1 for text that is not empty, which is what ends the loop in ConvertLossy.
  std::size_t n = Unit <= Text.size() ? Unit : Text.size();
  if (From == CP_UTF8)
    while (n < Text.size() && (static_cast<unsigned char>(Text[n]) & 0xC0) == 0x80) ++n;
  if (From == kUtf16 && n == 2 && Text.size() >= 4) {
    const auto unit = [&](std::size_t i) {
      return static_cast<wchar_t>(static_cast<unsigned char>(Text[i]) |
                                  static_cast<unsigned char>(Text[i + 1]) << 8);
    };
    if (IsHighSurrogate(unit(0)) && IsLowSurrogate(unit(2))) n = 4;
  }
  return n;
}

}  // namespace

TIconv::TIconv(const char* To, const char* From) noexcept {
  try {
    // Only the target's suffix matters; one on the source name is parsed and dropped.
    bool ignored = false;
    FTo = CodePageOf(To, FNearest);
    FFrom = CodePageOf(From, ignored);
  } catch (...) {
    FTo = FFrom = 0;  // out of memory: an invalid handle
  }
}

bool TIconv::Convert(std::string_view Text, std::string& Out) {
  Out.clear();
  if (!Valid()) return false;
  std::wstring wide;
  return ToWide(FFrom, Text, wide) && FromWide(FTo, FNearest, wide, Out);
}

// The whole text is tried first, so text that converts costs no walk. After a failure each
// character is converted on its own, and one that fails adds a single Replacement.
std::string TIconv::ConvertLossy(std::string_view Text, char Replacement, std::size_t Unit) {
  // Without a usable handle every whole unit counts as a character: 7 bytes with a Unit of 2 give
  // 3 replacements. Unit must not be 0.
  if (!Valid()) return std::string(Text.size() / Unit, Replacement);
  std::string out;
  if (Convert(Text, out)) return out;
  out.clear();
  std::string piece;
  while (!Text.empty()) {
    const std::size_t n = FirstCharacter(FFrom, Text, Unit);
    if (Convert(Text.substr(0, n), piece))
      out += piece;
    else
      out += Replacement;
    Text.remove_prefix(n);
  }
  return out;
}

}  // namespace Vclcore

#endif  // _WIN32
