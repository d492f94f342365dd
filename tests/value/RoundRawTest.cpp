// RoundRaw, the rounding shared with the decimal field: half away from zero, exact to the limits.
#include <gtest/gtest.h>

#include <limits>

#include "value/RoundRaw.h"
#include "voskel/Decimal.h"

namespace {

constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();

TEST(RoundRaw, RoundsHalfAwayFromZeroToTheStep) {
  struct Case {
    unsigned int Digits;
    std::int64_t Raw;
    std::int64_t Expected;
  };
  const Case Cases[] = {
      {2, 12350, 12400},
      {2, -12350, -12400},
      {2, 12349, 12300},
      {2, -12349, -12300},
      {4, 25000, 30000},
      {4, -25000, -30000},
      {4, 24999, 20000},
      {4, 4999, 0},
      {1, 5, 10},
      {1, -5, -10},
      {1, 4, 0},
      {3, 1500, 2000},
      {0, Max, Max},
      {0, Min, Min},
      {2, Max, Max - 7},
      {2, Min, Min + 8},
      {3, Max - 308, Max - 807},
      {4, Min + 809, Min + 5808},
      {1, Max - 3, Max - 7},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(Voskel::RoundRaw(C.Digits, C.Raw), C.Expected) << C.Digits << " " << C.Raw;
}

TEST(RoundRaw, ResultsBeyondTheRangeAndBadDigitsRaise) {
  // Max ends in ...5807 and Min in ...5808: both round outward at 1, 3 and 4 digits.
  for (const unsigned int Digits : {1u, 3u, 4u}) {
    EXPECT_THROW(Voskel::RoundRaw(Digits, Max), EIntOverflow) << Digits;
    EXPECT_THROW(Voskel::RoundRaw(Digits, Min), EIntOverflow) << Digits;
  }
  EXPECT_THROW(Voskel::RoundRaw(5, 1), Exception);
  EXPECT_THROW(Voskel::RoundRaw(~0u, 0), Exception);
}

}  // namespace
