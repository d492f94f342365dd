// What the Windows user locale says about numbers and money, read by WindowsLocale.cpp with
// GetLocaleInfoEx; the texts are UTF-8. Shared by the units of this library only.
#pragma once

#include <string>

namespace Vclcore {

struct TWindowsLocale {
  std::string DecimalSeparator, ThousandSeparator, CurrencyString, IntlSymbol;
  int CurrencyFormat = -1, NegCurrFormat = -1, CurrencyDigits = -1;  // -1: not given
};

// Name is a locale name such as "de-DE"; empty or null is the user's default. False when
// Windows knows no such locale.
bool ReadWindowsLocale(const char* Name, TWindowsLocale& Locale);

}  // namespace Vclcore
