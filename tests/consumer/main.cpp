// Built against the installed package: money arithmetic with the public header alone.
#include <voskel/Decimal.h>

#include <iostream>

int main() {
  DecimalSeparator = '.';
  const Decimal price(AnsiString("19.99"), 2);
  const Decimal total = price * 3 + Decimal(AnsiString("0.035"), 2);
  std::cout << "3 x " << price << " + 0.04 = " << total << "\n";
  return AnsiString(total) == "60.01" ? 0 : 1;
}
