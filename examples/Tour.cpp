// The README's short tour as a program: the tests run it and check that the README's lines are
// still these, so the snippet cannot drift from code that compiles and prints what it says.
#include <voskel/Decimal.h>

#include <voskel/Allocate.h>
#include <voskel/Rounding.h>

#include <iostream>
#include <vector>

int main() {
  // The lines as the README shows them.
  // clang-format off
  Decimal price(AnsiString("19.99"), 2);      // text in, exact
  Decimal rate(AnsiString("0.175"), 3);
  Decimal tax = price * rate;                 // 3.49825 -> 3.498 at precision 3
  tax.SetPrecision(2);                        // 3.50, half away from zero
  std::cout << price + tax << "\n";           // 23.49

  // Decimal(1999LL, 2) reads a 64-bit integer as raw ten-thousandths (0.20); counts by name:
  Decimal cents = Decimal::FromSteps(1999, 2);  // 19.99: 1999 steps of 0.01
  Decimal units = Decimal::FromUnits(5, 2);     // 5.00

  Decimal banker = Round(Decimal(AnsiString("2.345"), 3), 2, RoundingMode::HalfEven);  // 2.34
  Decimal cash = RoundToIncrement(cents, Decimal(AnsiString("0.05"), 2));            // 20.00
  // Invoice lines rounded so that they add up to the rounded total (0.015 -> 0.02):
  Decimal third(AnsiString("0.005"), 3);
  std::vector<Decimal> lines = RoundToTotal({third, third, third}, 2);  // 0.01 0.01 0.00

  // A bill of 100.00 among three payers: the parts add up to the amount, and the cent that does
  // not divide goes to the part whose share lost the most (ties to the earlier part).
  std::vector<Decimal> shares = Split(Decimal(AnsiString("100.00"), 2), 3);  // 33.34 33.33 33.33
  std::vector<Decimal> fees = Allocate(Decimal(AnsiString("99.99"), 2), {75, 25});  // 74.99 25.00
  // clang-format on

  for (const Decimal& value : {cents, units, banker, cash}) std::cout << value.ToString() << " ";
  std::cout << "\n";
  for (const Decimal& line : lines) std::cout << line.ToString() << " ";
  std::cout << "\n";
  for (const Decimal& share : shares) std::cout << share.ToString() << " ";
  std::cout << "\n";
  for (const Decimal& fee : fees) std::cout << fee.ToString() << " ";
  std::cout << "\n";
}
