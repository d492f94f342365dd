// SysUtils: the exception's two forms of its message, text trimming, case, integer conversion.
#include "vcl/SysUtils.h"

#include <cctype>
#include <charconv>
#include <limits>

#include "vcl/Money.h"

namespace Sysutils {

Exception::Exception(const AnsiString& Msg) {
  SetMessage(Msg);
}

void Exception::SetMessage(const AnsiString& Msg) {
  std::string what = AnsiToUtf8(Msg.str());
  std::string source = Msg.str();
  Message = Msg;
  FWhat = std::move(what);
  FWhatSource = std::move(source);
}

const char* Exception::what() const noexcept {
  return Message.str() == FWhatSource ? FWhat.c_str() : Message.c_str();
}

namespace {

using System::Money::IsBlank;

char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

template <class Int>
bool ParseInteger(const AnsiString& S, Int& out) {
  const std::string& s = S.str();
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  if (b < e && s[b] == '+') {
    ++b;
    if (b < e && s[b] == '-') return false;  // from_chars would take "+-5"
  }
  if (b == e) return false;
  Int value{};
  const auto [ptr, ec] = std::from_chars(s.data() + b, s.data() + e, value);
  if (ec != std::errc() || ptr != s.data() + e) return false;
  out = value;
  return true;
}

}  // namespace

AnsiString Trim(const AnsiString& S) {
  return TrimRight(TrimLeft(S));
}

AnsiString TrimLeft(const AnsiString& S) {
  const std::string& s = S.str();
  std::size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return b == 0 ? S : AnsiString(s.substr(b));
}

AnsiString TrimRight(const AnsiString& S) {
  const std::string& s = S.str();
  std::size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return e == s.size() ? S : AnsiString(s.substr(0, e));
}

AnsiString UpperCase(const AnsiString& S) {
  std::string s = S.str();
  for (char& c : s) c = AsciiUpper(c);
  return AnsiString(std::move(s));
}

AnsiString LowerCase(const AnsiString& S) {
  std::string s = S.str();
  for (char& c : s) c = AsciiLower(c);
  return AnsiString(std::move(s));
}

int CompareText(const AnsiString& S1, const AnsiString& S2) {
  const std::string& a = S1.str();
  const std::string& b = S2.str();
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = static_cast<unsigned char>(AsciiUpper(a[i]));
    const int cb = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (ca != cb) return ca - cb;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(const AnsiString& S1, const AnsiString& S2) {
  return S1.Length() == S2.Length() && CompareText(S1, S2) == 0;
}

AnsiString IntToStr(int Value) {
  return IntToStr(static_cast<std::int64_t>(Value));
}

AnsiString IntToStr(std::int64_t Value) {
  char buf[24];
  const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, Value);
  (void)ec;
  return AnsiString(buf, static_cast<int>(ptr - buf));
}

int StrToInt(const AnsiString& S) {
  int v = 0;
  if (!ParseInteger(S, v)) throw EConvertError("'" + S + "' is not a valid integer value");
  return v;
}

std::int64_t StrToInt64(const AnsiString& S) {
  std::int64_t v = 0;
  if (!ParseInteger(S, v)) throw EConvertError("'" + S + "' is not a valid integer value");
  return v;
}

}  // namespace Sysutils
