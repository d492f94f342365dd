// AnsiString, Currency and the root class.
#include "vcl/System.h"

#include <cmath>
#include <ostream>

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
  const double scaled = std::nearbyint(value * 10000.0);
  // 2^63 is exactly representable; every double below it in magnitude converts safely.
  if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
    throw Sysutils::EInvalidOp("Invalid floating point operation");
  Val = static_cast<std::int64_t>(scaled);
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
