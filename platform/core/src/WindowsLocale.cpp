// The Windows user locale's number and currency settings, through GetLocaleInfoEx.
#if defined(_WIN32)
#include "WindowsLocale.h"

#include <windows.h>

#include <string>

namespace Vclcore {

namespace {

bool Wide(const char* Text, std::wstring& Out) {
  Out.clear();
  // Null or empty text succeeds with Out empty, which ReadWindowsLocale turns into the user's
  // default; false is left for malformed UTF-8.
  if (!Text || !*Text) return true;
  // The length -1 makes the count include the closing NUL: "de-DE" gives n = 6, and the last
  // resize trims Out to 5.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Text, -1, nullptr, 0);
  if (n <= 0) return false;
  Out.resize(static_cast<std::size_t>(n));
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Text, -1, &Out[0], n) != n) return false;
  Out.resize(static_cast<std::size_t>(n - 1));
  return true;
}

std::string Utf8(const wchar_t* Text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, Text, -1, nullptr, 0, nullptr, nullptr);
  // A count of 1 is the NUL alone and 0 a failure; both give an empty string.
  if (n <= 1) return std::string();
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, Text, -1, &out[0], n, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

std::string Text(const wchar_t* Locale, LCTYPE Item) {
  wchar_t buf[128];
  return GetLocaleInfoEx(Locale, Item, buf, 128) > 0 ? Utf8(buf) : std::string();
}

int Number(const wchar_t* Locale, LCTYPE Item) {
  DWORD value = 0;
  // With LOCALE_RETURN_NUMBER the call writes a DWORD, yet the size is still counted in wchar_t: 4
  // / 2 = 2. A failure or a value above 99 becomes -1.
  if (GetLocaleInfoEx(Locale, Item | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&value),
                      sizeof value / sizeof(wchar_t)) <= 0 ||
      value > 99)
    return -1;
  return static_cast<int>(value);
}

}  // namespace

bool ReadWindowsLocale(const char* Name, TWindowsLocale& Locale) {
  std::wstring name;
  if (!Wide(Name, name)) return false;
  const wchar_t* locale = name.empty() ? LOCALE_NAME_USER_DEFAULT : name.c_str();
  // Both refusals come before the first assignment, so false leaves Locale untouched.
  if (!name.empty() && !IsValidLocaleName(locale)) return false;
  // From here a failed item shows only as an empty text or -1; the result stays true.
  Locale.DecimalSeparator = Text(locale, LOCALE_SDECIMAL);
  Locale.ThousandSeparator = Text(locale, LOCALE_STHOUSAND);
  Locale.CurrencyString = Text(locale, LOCALE_SCURRENCY);
  Locale.IntlSymbol = Text(locale, LOCALE_SINTLSYMBOL);
  Locale.CurrencyFormat = Number(locale, LOCALE_ICURRENCY);
  Locale.NegCurrFormat = Number(locale, LOCALE_INEGCURR);
  Locale.CurrencyDigits = Number(locale, LOCALE_ICURRDIGITS);
  return true;
}

}  // namespace Vclcore

#endif  // _WIN32
