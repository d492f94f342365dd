// AnsiString, Currency and the root class.
#include "vcl/System.h"

#include <cmath>
#include <cstdint>
#include <ostream>

#include "vcl/Int128.h"
#include "vcl/SysUtils.h"
#include "vcl/TypInfo.h"

namespace System {

AnsiString::AnsiString(const char* text, int length) {
  if (text && length > 0) FData.assign(text, static_cast<std::size_t>(length));
}

AnsiString AnsiString::StringOfChar(char ch, int count) {
  return AnsiString(std::string(count > 0 ? static_cast<std::size_t>(count) : 0u, ch));
}

void AnsiString::SetLength(int length) {
  FData.resize(length > 0 ? static_cast<std::size_t>(length) : 0u);
}

char AnsiString::operator[](int index) const {
  if (index < 1 || index > Length()) throw Sysutils::ERangeError("String index out of range");
  return FData[static_cast<std::size_t>(index - 1)];
}

char& AnsiString::operator[](int index) {
  if (index < 1 || index > Length()) throw Sysutils::ERangeError("String index out of range");
  return FData[static_cast<std::size_t>(index - 1)];
}

AnsiString AnsiString::SubString(int index, int count) const {
  // Positions before 1 still consume the count, as the framework's Copy does not; we follow the
  // framework's AnsiString::SubString, which clips the start to 1 and keeps the count.
  if (index < 1) index = 1;
  if (count <= 0 || index > Length()) return AnsiString();
  const std::size_t start = static_cast<std::size_t>(index - 1);
  return AnsiString(FData.substr(start, static_cast<std::size_t>(count)));
}

int AnsiString::Pos(const AnsiString& sub) const noexcept {
  if (sub.FData.empty()) return 0;
  const std::size_t at = FData.find(sub.FData);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

AnsiString AnsiString::UpperCase() const {
  return Sysutils::UpperCase(*this);
}
AnsiString AnsiString::LowerCase() const {
  return Sysutils::LowerCase(*this);
}
AnsiString AnsiString::Trim() const {
  return Sysutils::Trim(*this);
}
AnsiString AnsiString::TrimLeft() const {
  return Sysutils::TrimLeft(*this);
}
AnsiString AnsiString::TrimRight() const {
  return Sysutils::TrimRight(*this);
}
int AnsiString::ToInt() const {
  return Sysutils::StrToInt(*this);
}

int AnsiString::ToIntDef(int fallback) const noexcept {
  try {
    return Sysutils::StrToInt(*this);
  } catch (const Sysutils::Exception&) {
    return fallback;
  }
}

std::ostream& operator<<(std::ostream& os, const AnsiString& s) {
  return os << s.str();
}

Currency::Currency(double value) {
  // value is m * 2^e exactly (m below 2^53): m * 10000 is formed in integers and shifted with
  // one rounding, so the result is the nearest ten-thousandth of the double itself; rounding
  // the product value * 10000 first would round twice.
  if (!std::isfinite(value)) throw Sysutils::EInvalidOp("Invalid floating point operation");
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);  // in [0.5, 1), or 0
  const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  const int shift = 53 - exponent;
  // From 2^52 up (shift <= 0) every value is far beyond the range.
  if (shift <= 0) throw Sysutils::EInvalidOp("Invalid floating point operation");
  UInt128 raw = 0;
  if (shift < 68) {  // m * 10000 is below 2^67: a larger shift leaves less than a half
    const UInt128 n = static_cast<UInt128>(m) * 10000u;
    raw = n >> shift;
    const UInt128 rest = n & ((static_cast<UInt128>(1) << shift) - 1);
    const UInt128 half = static_cast<UInt128>(1) << (shift - 1);
    if (rest > half || (rest == half && (raw & 1) != 0)) ++raw;
  }
  const bool negative = value < 0;
  const UInt128 limit =
      negative ? static_cast<UInt128>(1) << 63 : (static_cast<UInt128>(1) << 63) - 1;
  if (raw > limit) throw Sysutils::EInvalidOp("Invalid floating point operation");
  const auto magnitude = static_cast<std::uint64_t>(raw);
  Val = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

TMetaClass* TObject::StaticClass() {
  static TMetaClass meta("TObject", nullptr, nullptr);
  return &meta;
}

AnsiString TObject::ClassName() const {
  return ClassType()->ClassName();
}

bool TObject::InheritsFrom(const TMetaClass* ancestor) const {
  return ClassType()->InheritsFrom(ancestor);
}

}  // namespace System
