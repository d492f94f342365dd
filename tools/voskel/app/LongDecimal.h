// An exact decimal number of any size: what a column total needs, since a sum of stored values
// may leave the Currency range and the digits a record holds, or have more than four places.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

class LongDecimal {
 public:
  // Adds plain decimal text: an optional '-', digits, optionally '.' and digits (as FMTBCDToChars
  // and fixed to_chars write it). False, changing nothing, for any other text.
  bool Add(std::string_view Text);
  // The value rounded half away from zero to at most Places places (a value with fewer keeps
  // its places).
  LongDecimal Rounded(int Places) const;
  // The places the value is written with: the most any added text had.
  int Places() const noexcept { return FScale; }
  // Plain text: '-' for a value below zero, at least one integer digit, every place written.
  std::string Text() const;
  bool operator==(const LongDecimal& Other) const { return Compare(Other) == 0; }
  bool operator!=(const LongDecimal& Other) const { return Compare(Other) != 0; }

 private:
  using Limbs = std::vector<std::uint32_t>;  // base 10^9, lowest first
  static void AddTo(Limbs& Sum, const Limbs& Value);
  static void MultiplyBy(Limbs& Value, std::uint32_t Factor);
  static int CompareMagnitude(const Limbs& A, const Limbs& B);
  static std::string Digits(const Limbs& Value);  // at least one digit
  void Rescale(int Places);
  // The signed value as a sign and digits, the last FScale of them the places.
  bool Net(std::string& Digits) const;
  int Compare(const LongDecimal& Other) const;

  // Positive and negative values are summed apart, so an addition never borrows.
  Limbs FPositive, FNegative;
  int FScale = 0;
  Limbs FScratch;
};

}  // namespace cli
