// Variant: type codes and conversions that never invent a value.
#include <gtest/gtest.h>

#include "vcl/Variant.h"

namespace {

TEST(Variant, ConvertsBetweenTheKindsItHolds) {
  const Variant money = Currency::FromRaw(25000);  // 2.5
  EXPECT_EQ(money.VarType(), varCurrency);
  EXPECT_EQ(money.AsInteger(), 3);  // half away from zero, as Currency rounds
  EXPECT_EQ(Variant(Currency::FromRaw(-25000)).AsInteger(), -3);
  EXPECT_DOUBLE_EQ(money.AsDouble(), 2.5);
  // Currency counts ten-thousandths, so 7 is held as 7 * 10000.
  EXPECT_EQ(Variant(7).AsCurrency().Val, 70000);
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);  // a double rounds to even
  EXPECT_EQ(Variant(true).AsString(), "True");
  EXPECT_EQ(Variant("12").AsInteger(), 12);
  EXPECT_TRUE(Variant("False").AsBoolean() == false);
  EXPECT_EQ(Variant().AsInteger(), 0);  // Unassigned reads as zero
  EXPECT_EQ(Variant::Null().AsString(), "");
  // 2^40 is beyond 32 bits, so the value carries the 64-bit type code.
  EXPECT_EQ(Variant(std::int64_t{1} << 40).VarType(), varInt64);
}

TEST(Variant, RefusesConversionsThatWouldLoseTheValue) {
  // Null raises where Unassigned reads as 0, though as text Null still gives an empty string.
  EXPECT_THROW(Variant::Null().AsInteger(), EVariantError);
  EXPECT_THROW(Variant(std::int64_t{1} << 40).AsInteger(), EVariantError);
  EXPECT_THROW(Variant(1e300).AsCurrency(), EVariantError);
  EXPECT_THROW(Variant(1e300).AsInt64(), EVariantError);
  // 2^62 fits in 64 bits, but scaled by 10000 for Currency it no longer does.
  EXPECT_THROW(Variant(std::int64_t{1} << 62).AsCurrency(), EVariantError);
  // Text that is no number raises EConvertError, not EVariantError.
  EXPECT_THROW(Variant("abc").AsInteger(), EConvertError);
}

TEST(Variant, EqualityNeedsTheSameTypeAndValue) {
  EXPECT_EQ(Variant::Null(), Variant::Null());
  // The numbers are equal, but one is held as an integer and the other as a double.
  EXPECT_NE(Variant(1), Variant(1.0));
  EXPECT_EQ(Variant("a"), Variant(AnsiString("a")));
  EXPECT_NE(Variant(), Variant::Null());
}

}  // namespace
