// Helpers shared by the Decimal tests: values from raw units, one entry point for every binary
// and compound operator, and a guard that restores DecimalSeparator.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <variant>

#include "voskel/Decimal.h"

namespace voskel_test {

// A Decimal from its raw value (ten-thousandths), rounded to Precision.
inline Decimal Raw(std::int64_t Value, unsigned int Precision) {
  return Decimal(Value, Precision);
}

enum class Op { Add, Sub, Mul, Div, Mod, AddAssign, SubAssign, MulAssign, DivAssign, ModAssign };

inline bool IsCompound(Op O) {
  return O >= Op::AddAssign;
}

using Operand = std::variant<Decimal, int, double>;

// Applies O to a copy of A and returns the result (for compound operators, the changed copy).
// Stored in Left as well, so that callers can see what a failed compound operator left behind.
inline Decimal Apply(Op O, Decimal& Left, const Operand& Right) {
  return std::visit(
      [&](const auto& R) -> Decimal {
        using T = std::decay_t<decltype(R)>;
        switch (O) {
          case Op::Add:
            return Left + R;
          case Op::Sub:
            return Left - R;
          case Op::Mul:
            return Left * R;
          case Op::Div:
            return Left / R;
          case Op::AddAssign:
            return Left += R;
          case Op::SubAssign:
            return Left -= R;
          case Op::MulAssign:
            return Left *= R;
          case Op::DivAssign:
            return Left /= R;
          case Op::Mod:
          case Op::ModAssign:
            if constexpr (std::is_same_v<T, int>) return O == Op::Mod ? Left % R : Left %= R;
            break;
        }
        throw std::logic_error("no such operator for this operand");
      },
      Right);
}

inline constexpr std::int64_t Max = INT64_MAX;
inline constexpr std::int64_t Min = INT64_MIN;

class SeparatorGuard {
 public:
  explicit SeparatorGuard(char Separator) : FSaved(DecimalSeparator) {
    DecimalSeparator = Separator;
  }
  SeparatorGuard(const SeparatorGuard&) = delete;
  SeparatorGuard& operator=(const SeparatorGuard&) = delete;
  ~SeparatorGuard() { DecimalSeparator = FSaved; }

 private:
  char FSaved;
};

// Tests that start from the separator '.', whatever the process locale gave, and restore it.
class DotSeparatorTest : public ::testing::Test {
 protected:
  SeparatorGuard FDot{'.'};
};

}  // namespace voskel_test
