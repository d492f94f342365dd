// The portable 128-bit types against the compiler's own on random operands of every size and
// sign, and the products and shifts at the edges.
#include "vcl/Int128.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

using System::PortableInt128;
using System::PortableUInt128;

#if defined(__SIZEOF_INT128__)
// Works each operation twice, on the portable classes and on the compiler's own __int128, and
// compares the results. Operands are made as native values, FromNative carries them over as two
// 64-bit words, and ToNative brings the answers back as unsigned bit patterns. That half is built
// where the compiler has such a type; the edge cases at the end need none, as their expected
// values are worked out by hand.
__extension__ typedef __int128 Native;
__extension__ typedef unsigned __int128 UNative;

UNative ToNative(PortableUInt128 V) {
  return static_cast<UNative>(V.High()) << 64 | V.Low();
}
PortableUInt128 FromNative(UNative V) {
  return PortableUInt128::FromWords(static_cast<std::uint64_t>(V >> 64),
                                    static_cast<std::uint64_t>(V));
}
UNative ToNative(PortableInt128 V) {
  return ToNative(static_cast<PortableUInt128>(V));
}

// Values of every bit length, both signs, with runs of ones and zeros and the limits.
UNative RandomValue(std::mt19937_64& Rng) {
  // Bits runs from 0 to 128. Zero masks the value to 0, so a divisor can be zero, and 128 skips
  // the mask below, because a shift by the full width is undefined.
  const unsigned int Bits = Rng() % 129;
  UNative V = static_cast<UNative>(Rng()) << 64 | Rng();
  switch (Rng() % 4) {
    case 0:
      V = ~UNative{0};
      break;
    case 1:
      V = UNative{1} << (Bits % 128);
      break;
    default:
      break;
  }
  if (Bits < 128) V &= (UNative{1} << Bits) - 1;
  // Unsigned negation wraps: 5 becomes 2^128 - 5, which is the bit pattern of -5 for the signed
  // checks.
  if (Rng() % 2) V = -V;
  return V;
}

TEST(Int128, PortableMatchesBuiltIn) {
  std::mt19937_64 Rng(128);
  for (int I = 0; I < 1000000; ++I) {
    const UNative A = RandomValue(Rng), B = RandomValue(Rng);
    // Stays within 0 to 127, since the built-in shift is undefined from 128 on.
    const int Shift = static_cast<int>(Rng() % 128);
    const PortableUInt128 PA = FromNative(A), PB = FromNative(B);
    const PortableInt128 SA(PA), SB(PB);
    const Native NA = static_cast<Native>(A), NB = static_cast<Native>(B);
    // The hex flag stays set on the message, so the shift prints in hex as well: "shift 1f" is 31.
    SCOPED_TRACE(::testing::Message()
                 << std::hex << static_cast<std::uint64_t>(A >> 64) << ":"
                 << static_cast<std::uint64_t>(A) << " " << static_cast<std::uint64_t>(B >> 64)
                 << ":" << static_cast<std::uint64_t>(B) << " shift " << Shift);
    ASSERT_EQ(ToNative(PA + PB), A + B);
    ASSERT_EQ(ToNative(PA - PB), A - B);
    ASSERT_EQ(ToNative(PA * PB), A * B);
    ASSERT_EQ(ToNative(PA & PB), A & B);
    ASSERT_EQ(ToNative(PA | PB), A | B);
    ASSERT_EQ(ToNative(PA ^ PB), A ^ B);
    ASSERT_EQ(ToNative(~PA), ~A);
    ASSERT_EQ(ToNative(-PA), -A);
    ASSERT_EQ(ToNative(PA << Shift), A << Shift);
    ASSERT_EQ(ToNative(PA >> Shift), A >> Shift);
    ASSERT_EQ(ToNative(SA >> Shift), static_cast<UNative>(NA >> Shift));
    ASSERT_EQ(PA < PB, A < B);
    ASSERT_EQ(PA == PB, A == B);
    ASSERT_EQ(SA < SB, NA < NB);
    ASSERT_EQ(SA <= SB, NA <= NB);
    ASSERT_EQ(static_cast<std::int64_t>(SA), static_cast<std::int64_t>(NA));
    ASSERT_EQ(static_cast<std::uint32_t>(PA), static_cast<std::uint32_t>(A));
    if (B != 0) {
      ASSERT_EQ(ToNative(PA / PB), A / B);
      ASSERT_EQ(ToNative(PA % PB), A % B);
      // The most negative value over -1 overflows for the built-in type too.
      if (!(NB == -1 && A == UNative{1} << 127)) {
        ASSERT_EQ(ToNative(SA / SB), static_cast<UNative>(NA / NB));
        ASSERT_EQ(ToNative(SA % SB), static_cast<UNative>(NA % NB));
      }
    }
    const std::uint64_t X = static_cast<std::uint64_t>(A), Y = static_cast<std::uint64_t>(B);
    // One operand is widened before the multiplication, which keeps all 128 bits of the product
    // for the shift that follows.
    ASSERT_EQ(System::MulHigh64Portable(X, Y), static_cast<std::uint64_t>(UNative{X} * Y >> 64));
    const std::int64_t SX = static_cast<std::int64_t>(X), SY = static_cast<std::int64_t>(Y);
    ASSERT_EQ(System::MulHighSigned64Portable(SX, SY),
              static_cast<std::int64_t>(Native{SX} * SY >> 64));
  }
}
#endif

// Checked on every build, the portable type's own included.
TEST(Int128, EdgesOfProductsAndDivision) {
  constexpr std::int64_t Min = INT64_MIN, Max = INT64_MAX;
  const PortableInt128 Square = PortableInt128(Min) * Min;  // 2^126
  EXPECT_EQ(Square >> 126, 1);
  EXPECT_EQ(Square / Min, Min);
  EXPECT_EQ(PortableInt128(Max) * Max / Max, Max);
  // The product's low 64 bits are all zero, so a product cut to 64 bits would give 0 here.
  EXPECT_EQ(PortableInt128(Min) * 10000 / 10000, Min);
  EXPECT_EQ(PortableInt128(-7) / 2, -3);
  EXPECT_EQ(PortableInt128(-7) % 2, -1);
  EXPECT_EQ(PortableInt128(7) % -2, 1);
  EXPECT_EQ(PortableInt128(-1) >> 100, -1);
  EXPECT_TRUE(PortableInt128(-1) < 0);
  EXPECT_TRUE(PortableInt128(Min) - 1 < Min);
  EXPECT_EQ(static_cast<std::int64_t>(PortableInt128(Max) + 1), Min);
  // (2^64 - 1)^2 is (2^64 - 2) * 2^64 + 1, so the high word is 2^64 - 2.
  EXPECT_EQ(System::MulHigh64(~std::uint64_t{0}, ~std::uint64_t{0}), ~std::uint64_t{0} - 1);
  EXPECT_EQ(System::MulHighSigned64(Min, Min), std::int64_t{1} << 62);
  // The product is -2^126 + 2^63, and its high word is rounded down to -2^62; for the same reason
  // -1 times 1 gives -1 below, not 0.
  EXPECT_EQ(System::MulHighSigned64(Min, Max), -(std::int64_t{1} << 62));
  EXPECT_EQ(System::MulHighSigned64(-1, 1), -1);
  EXPECT_EQ((PortableUInt128(1) << 127 >> 127), 1u);
}

}  // namespace
