// The System unit of the component framework: 8-bit text, the Currency type, the root of the
// class tree with its metaclass, and the unit start-up tables that packages hand to the loader.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>

#include "vcl/Export.h"

namespace Classes {
class TComponent;
}

namespace System {

// 8-bit text in the process's single-byte code page (Windows-1251 for the package's messages).
// Indexing is 1-based, as the framework's strings are; the bytes are held in a std::string.
class VCL_API AnsiString {
 public:
  AnsiString() = default;
  AnsiString(const char* text) : FData(text ? text : "") {}
  AnsiString(const char* text, int length);
  AnsiString(const std::string& text) : FData(text) {}
  AnsiString(std::string&& text) noexcept : FData(std::move(text)) {}

  static AnsiString StringOfChar(char ch, int count);

  // The text that write(char* out) puts at out, at most MaxLength characters, returning their
  // end; for number writers, inline and with one copy into the string's storage. Sizing the
  // string first and writing into it measured slower: std::string's sizing members are calls
  // into the C++ library that also fill, and the length must be known before the digits are.
  template <std::size_t MaxLength, typename Writer>
  static AnsiString Written(Writer&& write) {
    char buffer[MaxLength];
    const char* end = write(static_cast<char*>(buffer));
    return AnsiString(buffer, static_cast<std::size_t>(end - buffer), Exact{});
  }

  const char* c_str() const noexcept { return FData.c_str(); }
  const char* data() const noexcept { return FData.data(); }
  const std::string& str() const noexcept { return FData; }
  int Length() const noexcept { return static_cast<int>(FData.size()); }
  bool IsEmpty() const noexcept { return FData.empty(); }
  void SetLength(int length);

  // 1-based; an index outside 1..Length() raises ERangeError.
  char operator[](int index) const;
  char& operator[](int index);

  // Up to count characters from the 1-based index; out-of-range parts are clipped, as in the
  // framework ("abc".SubString(2, 10) is "bc", SubString(0, 2) is "a").
  AnsiString SubString(int index, int count) const;
  // 1-based position of the first occurrence of sub, 0 when absent (or when sub is empty).
  int Pos(const AnsiString& sub) const noexcept;
  AnsiString UpperCase() const;
  AnsiString LowerCase() const;
  AnsiString Trim() const;
  AnsiString TrimLeft() const;
  AnsiString TrimRight() const;
  // Strict decimal integer; EConvertError on anything else.
  int ToInt() const;
  int ToIntDef(int fallback) const noexcept;

  AnsiString& operator+=(const AnsiString& rhs) {
    FData += rhs.FData;
    return *this;
  }
  AnsiString& operator+=(char ch) {
    FData += ch;
    return *this;
  }

  friend AnsiString operator+(const AnsiString& a, const AnsiString& b) {
    return AnsiString(a.FData + b.FData);
  }
  friend bool operator==(const AnsiString& a, const AnsiString& b) noexcept {
    return a.FData == b.FData;
  }
  friend bool operator!=(const AnsiString& a, const AnsiString& b) noexcept {
    return a.FData != b.FData;
  }
  friend bool operator<(const AnsiString& a, const AnsiString& b) noexcept {
    return a.FData < b.FData;
  }
  friend bool operator>(const AnsiString& a, const AnsiString& b) noexcept {
    return a.FData > b.FData;
  }
  friend bool operator<=(const AnsiString& a, const AnsiString& b) noexcept {
    return a.FData <= b.FData;
  }
  friend bool operator>=(const AnsiString& a, const AnsiString& b) noexcept {
    return a.FData >= b.FData;
  }

 private:
  struct Exact {};
  AnsiString(const char* text, std::size_t length, Exact) : FData(text, length) {}

  std::string FData;
};

VCL_API std::ostream& operator<<(std::ostream& os, const AnsiString& s);

// The framework's fixed-point money type: a signed 64-bit count of ten-thousandths in Val.
// Construction from int is exact; from double it rounds to the nearest ten-thousandth (ties to
// even) and raises EInvalidOp for NaN, infinities and values outside the range.
struct VCL_API Currency {
  std::int64_t Val = 0;

  constexpr Currency() noexcept = default;
  constexpr Currency(int units) noexcept : Val(static_cast<std::int64_t>(units) * 10000) {}
  Currency(double value);
  static constexpr Currency FromRaw(std::int64_t raw) noexcept {
    Currency c;
    c.Val = raw;
    return c;
  }

  // Through long double, which holds Val exactly: one rounding where int-to-double and the
  // division would make two.
  explicit operator double() const noexcept {
    return static_cast<double>(static_cast<long double>(Val) / 10000.0L);
  }

  friend constexpr bool operator==(Currency a, Currency b) noexcept { return a.Val == b.Val; }
  friend constexpr bool operator!=(Currency a, Currency b) noexcept { return a.Val != b.Val; }
  friend constexpr bool operator<(Currency a, Currency b) noexcept { return a.Val < b.Val; }
  friend constexpr bool operator>(Currency a, Currency b) noexcept { return a.Val > b.Val; }
  friend constexpr bool operator<=(Currency a, Currency b) noexcept { return a.Val <= b.Val; }
  friend constexpr bool operator>=(Currency a, Currency b) noexcept { return a.Val >= b.Val; }
};

class TMetaClass;
typedef TMetaClass* TClass;

// Root of every framework class. Objects are not copyable; their class is known at run time
// through the metaclass, which also carries the published properties (see TypInfo.h).
class VCL_API TObject {
 public:
  TObject() noexcept = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  static TMetaClass* StaticClass();
  virtual TMetaClass* ClassType() const { return StaticClass(); }
  AnsiString ClassName() const;
  bool InheritsFrom(const TMetaClass* ancestor) const;
};

// The start-up table of a package: one entry per unit, initialization and finalization.
struct VCL_API PackageUnitEntry {
  void (*Init)();
  void (*FInit)();
};

struct VCL_API PackageInfoTable {
  int UnitCount;
  PackageUnitEntry* UnitInfo;
};
typedef PackageInfoTable* PackageInfo;

// Runs every unit's initialization once, in table order; when one raises, the units already
// started are finalized in reverse and the error propagates.
VCL_API void PackageLoad(const PackageInfo Table);
// Runs the finalization of every started unit once, in reverse order.
VCL_API void PackageUnload(const PackageInfo Table);

}  // namespace System

#if !defined(VCL_NO_IMPLICIT_NAMESPACE_USE)
using namespace System;
#endif
