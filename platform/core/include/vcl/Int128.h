// 128-bit integers for the exact paths of money arithmetic. Int128 and UInt128 are the compiler's
// own __int128 types where they exist (64-bit GCC and clang); elsewhere (32-bit targets, or a
// build with VCL_PORTABLE_INT128 defined) they are PortableInt128 and PortableUInt128, two words
// with the same results as the built-in types: arithmetic modulo 2^128, division truncating
// toward zero with the remainder taking the dividend's sign, arithmetic right shift of negative
// values, conversions to narrower integers keeping the low bits. Division by zero and shifts by
// 128 or more are left to the caller, as with the built-in types. Only <cstdint> is needed.
#pragma once

#include <cstdint>
#include <type_traits>

namespace System {

// The high 64 bits of the 128-bit product of A and B, from four 32-bit products.
constexpr std::uint64_t MulHigh64Portable(std::uint64_t A, std::uint64_t B) noexcept {
  // Each operand is split into 32-bit halves so that no partial product can exceed 64 bits: the
  // largest, (2^32 - 1)^2, still fits.
  const std::uint64_t ALo = A & 0xffffffffu, AHi = A >> 32;
  const std::uint64_t BLo = B & 0xffffffffu, BHi = B >> 32;
  const std::uint64_t LoLo = ALo * BLo, HiLo = AHi * BLo, LoHi = ALo * BHi, HiHi = AHi * BHi;
  // Sums what falls in bits 32 to 95. Only the low half of HiLo goes in, because (2^32 - 1)^2 plus
  // two values below 2^32 stays under 2^64, while adding the whole of HiLo could wrap and lose a
  // carry.
  const std::uint64_t Middle = (LoLo >> 32) + (HiLo & 0xffffffffu) + LoHi;
  return HiHi + (HiLo >> 32) + (Middle >> 32);
}
// The signed form: the unsigned product of the two's complement words, less B for a negative A
// and A for a negative B.
constexpr std::int64_t MulHighSigned64Portable(std::int64_t A, std::int64_t B) noexcept {
  // A negative A reads as A + 2^64 when unsigned, which makes the product too large by B * 2^64,
  // that is by B in the high word. For A = -1 and B = 1 the unsigned high word is 0, and taking
  // off B gives the right -1.
  const std::uint64_t UA = static_cast<std::uint64_t>(A), UB = static_cast<std::uint64_t>(B);
  return static_cast<std::int64_t>(MulHigh64Portable(UA, UB) - (A < 0 ? UB : 0) - (B < 0 ? UA : 0));
}

// The choice depends on the compiler alone, not on VCL_PORTABLE_INT128, so PortableUInt128
// multiplies through the built-in type wherever one exists. MulHigh64Portable has to be called by
// name to run there.
constexpr std::uint64_t MulHigh64(std::uint64_t A, std::uint64_t B) noexcept {
#if defined(__SIZEOF_INT128__)
  // The cast applies to A before the multiplication. Without it the product would be cut to 64
  // bits before the shift.
  return static_cast<std::uint64_t>(static_cast<unsigned __int128>(A) * B >> 64);
#else
  return MulHigh64Portable(A, B);
#endif
}
constexpr std::int64_t MulHighSigned64(std::int64_t A, std::int64_t B) noexcept {
#if defined(__SIZEOF_INT128__)
  return static_cast<std::int64_t>(static_cast<__int128>(A) * B >> 64);
#else
  return MulHighSigned64Portable(A, B);
#endif
}

// An unsigned value FHi * 2^64 + FLo. The binary operators are non-template friends taking values,
// so a plain integer on either side converts implicitly, as in 1 + X.
class PortableUInt128 {
 public:
  constexpr PortableUInt128() noexcept = default;
  // Signed values are sign-extended: -1 fills both words with ones and stands for 2^128 - 1, while
  // an unsigned 64-bit maximum leaves the high word 0.
  template <typename T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  constexpr PortableUInt128(T Value) noexcept  // NOLINT: converts implicitly, as integers do
      : FLo(static_cast<std::uint64_t>(Value)),
        FHi(IsNegative(Value) ? ~std::uint64_t{0} : 0) {}
  // The high word comes first here, the reverse of the order of the fields.
  static constexpr PortableUInt128 FromWords(std::uint64_t Hi, std::uint64_t Lo) noexcept {
    PortableUInt128 R;
    R.FHi = Hi;
    R.FLo = Lo;
    return R;
  }

  // Explicit, so that in X + 1 the integer widens to this class; an implicit conversion the other
  // way would compete with that and could drop the high word.
  template <typename T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  explicit constexpr operator T() const noexcept {
    return static_cast<T>(FLo);
  }
  // As a non-template it is preferred to the conversion above for bool, which looks at the low
  // word only and would call 2^64 false.
  explicit constexpr operator bool() const noexcept { return (FLo | FHi) != 0; }
  constexpr std::uint64_t Low() const noexcept { return FLo; }
  constexpr std::uint64_t High() const noexcept { return FHi; }

  friend constexpr PortableUInt128 operator+(PortableUInt128 A, PortableUInt128 B) noexcept {
    // An unsigned sum has wrapped exactly when it is smaller than an operand, and that comparison
    // is the carry: 2^64 - 1 plus 1 gives a low word of 0 and adds 1 to the high word.
    const std::uint64_t Lo = A.FLo + B.FLo;
    return FromWords(A.FHi + B.FHi + (Lo < A.FLo), Lo);
  }
  friend constexpr PortableUInt128 operator-(PortableUInt128 A, PortableUInt128 B) noexcept {
    // The comparison is the borrow. In 0 - 1 the low word wraps to all ones and the borrow does
    // the same to the high word.
    return FromWords(A.FHi - B.FHi - (A.FLo < B.FLo), A.FLo - B.FLo);
  }
  friend constexpr PortableUInt128 operator*(PortableUInt128 A, PortableUInt128 B) noexcept {
    // The cross products weigh 2^64, so their low halves go into the high word. Their upper halves
    // and FHi * FHi weigh 2^128 or more and vanish in the modulus.
    return FromWords(MulHigh64(A.FLo, B.FLo) + A.FLo * B.FHi + A.FHi * B.FLo, A.FLo * B.FLo);
  }
  friend constexpr PortableUInt128 operator/(PortableUInt128 A, PortableUInt128 B) noexcept {
    PortableUInt128 Q, R;
    DivMod(A, B, Q, R);
    return Q;
  }
  friend constexpr PortableUInt128 operator%(PortableUInt128 A, PortableUInt128 B) noexcept {
    PortableUInt128 Q, R;
    DivMod(A, B, Q, R);
    return R;
  }
  friend constexpr PortableUInt128 operator&(PortableUInt128 A, PortableUInt128 B) noexcept {
    return FromWords(A.FHi & B.FHi, A.FLo & B.FLo);
  }
  friend constexpr PortableUInt128 operator|(PortableUInt128 A, PortableUInt128 B) noexcept {
    return FromWords(A.FHi | B.FHi, A.FLo | B.FLo);
  }
  friend constexpr PortableUInt128 operator^(PortableUInt128 A, PortableUInt128 B) noexcept {
    return FromWords(A.FHi ^ B.FHi, A.FLo ^ B.FLo);
  }
  constexpr PortableUInt128 operator~() const noexcept { return FromWords(~FHi, ~FLo); }
  constexpr PortableUInt128 operator-() const noexcept { return PortableUInt128() - *this; }
  constexpr PortableUInt128 operator+() const noexcept { return *this; }
  friend constexpr PortableUInt128 operator<<(PortableUInt128 A, int N) noexcept {
    // Zero needs its own exit, since 64 - N would then shift a 64-bit word by 64, which is
    // undefined.
    if (N == 0) return A;
    // The low word's bits all land in the high word: 1 << 100 becomes a high word of 1 << 36.
    if (N >= 64) return FromWords(A.FLo << (N - 64), 0);
    return FromWords(A.FHi << N | A.FLo >> (64 - N), A.FLo << N);
  }
  friend constexpr PortableUInt128 operator>>(PortableUInt128 A, int N) noexcept {
    // As for the left shift, N = 0 must not reach the shift by 64 - N.
    if (N == 0) return A;
    if (N >= 64) return FromWords(0, A.FHi >> (N - 64));
    return FromWords(A.FHi >> N, A.FLo >> N | A.FHi << (64 - N));
  }

  friend constexpr bool operator==(PortableUInt128 A, PortableUInt128 B) noexcept {
    return A.FLo == B.FLo && A.FHi == B.FHi;
  }
  friend constexpr bool operator!=(PortableUInt128 A, PortableUInt128 B) noexcept {
    return !(A == B);
  }
  friend constexpr bool operator<(PortableUInt128 A, PortableUInt128 B) noexcept {
    return A.FHi < B.FHi || (A.FHi == B.FHi && A.FLo < B.FLo);
  }
  friend constexpr bool operator>(PortableUInt128 A, PortableUInt128 B) noexcept { return B < A; }
  friend constexpr bool operator<=(PortableUInt128 A, PortableUInt128 B) noexcept {
    return !(B < A);
  }
  friend constexpr bool operator>=(PortableUInt128 A, PortableUInt128 B) noexcept {
    return !(A < B);
  }

  constexpr PortableUInt128& operator+=(PortableUInt128 B) noexcept { return *this = *this + B; }
  constexpr PortableUInt128& operator-=(PortableUInt128 B) noexcept { return *this = *this - B; }
  constexpr PortableUInt128& operator*=(PortableUInt128 B) noexcept { return *this = *this * B; }
  constexpr PortableUInt128& operator/=(PortableUInt128 B) noexcept { return *this = *this / B; }
  constexpr PortableUInt128& operator%=(PortableUInt128 B) noexcept { return *this = *this % B; }
  constexpr PortableUInt128& operator&=(PortableUInt128 B) noexcept { return *this = *this & B; }
  constexpr PortableUInt128& operator|=(PortableUInt128 B) noexcept { return *this = *this | B; }
  constexpr PortableUInt128& operator<<=(int N) noexcept { return *this = *this << N; }
  constexpr PortableUInt128& operator>>=(int N) noexcept { return *this = *this >> N; }
  constexpr PortableUInt128& operator++() noexcept { return *this += 1; }
  constexpr PortableUInt128& operator--() noexcept { return *this -= 1; }

 private:
  // A bool or an unsigned value is never negative (and comparing a bool with 0 draws a warning).
  template <typename T>
  static constexpr bool IsNegative(T Value) noexcept {
    if constexpr (std::is_signed_v<T>)
      return Value < 0;
    else
      return false;
  }
  // Quotient and remainder, B nonzero. Within 64 bits the hardware divides; otherwise the
  // quotient is built a bit at a time from the highest bit the divisor allows.
  static constexpr void DivMod(PortableUInt128 A, PortableUInt128 B, PortableUInt128& Q,
                               PortableUInt128& R) noexcept {
    if (A.FHi == 0 && B.FHi == 0) {
      // Both assignments go through the converting constructor, which also clears the high words.
      Q = A.FLo / B.FLo;
      R = A.FLo % B.FLo;
      return;
    }
    Q = 0;
    R = A;
    // Past this point A >= B, so Shift cannot be negative.
    if (A < B) return;
    const int Shift = BitLength(A) - BitLength(B);
    // Aligns the divisor's top bit with that of A, so no set bit is shifted out. For A = 2^64 + 1
    // and B = 2^62 the lengths are 65 and 63, Shift is 2 and D starts at 2^64; the three steps
    // build Q = 1, 2, 4 and leave R = 1.
    PortableUInt128 D = B << Shift;
    // At the top of each step A equals Q * 2D + R and R is below 2D, so one subtraction at most is
    // needed per quotient bit. The step for I = 0 compares with B itself, which leaves R below B.
    for (int I = Shift; I >= 0; --I, D = D >> 1) {
      Q = Q << 1;
      if (R >= D) {
        R = R - D;
        Q.FLo |= 1;
      }
    }
  }
  // The position of the highest set bit counted from 1: 0 for zero, 65 for 2^64.
  static constexpr int BitLength(PortableUInt128 V) noexcept {
    int N = 0;
    std::uint64_t Word = V.FHi != 0 ? V.FHi : V.FLo;
    if (V.FHi != 0) N = 64;
    while (Word != 0) {
      ++N;
      Word >>= 1;
    }
    return N;
  }

  std::uint64_t FLo = 0;
  std::uint64_t FHi = 0;
};

// Two's complement over PortableUInt128.
class PortableInt128 {
 public:
  constexpr PortableInt128() noexcept = default;
  // The unsigned constructor sign-extends, so negative values keep their meaning and a large
  // uint64_t stays positive.
  template <typename T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  constexpr PortableInt128(T Value) noexcept : FBits(Value) {}  // NOLINT: as integers do
  // Takes the bits as they are: 2^127 and above become negative values.
  explicit constexpr PortableInt128(PortableUInt128 Bits) noexcept : FBits(Bits) {}

  template <typename T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  explicit constexpr operator T() const noexcept {
    return static_cast<T>(FBits);
  }
  explicit constexpr operator bool() const noexcept { return static_cast<bool>(FBits); }
  explicit constexpr operator PortableUInt128() const noexcept { return FBits; }

  friend constexpr PortableInt128 operator+(PortableInt128 A, PortableInt128 B) noexcept {
    // Sums, differences and products have the same bits signed or unsigned. Overflow therefore
    // wraps here, whereas it is undefined for the built-in signed type.
    return PortableInt128(A.FBits + B.FBits);
  }
  friend constexpr PortableInt128 operator-(PortableInt128 A, PortableInt128 B) noexcept {
    return PortableInt128(A.FBits - B.FBits);
  }
  friend constexpr PortableInt128 operator*(PortableInt128 A, PortableInt128 B) noexcept {
    return PortableInt128(A.FBits * B.FBits);
  }
  friend constexpr PortableInt128 operator/(PortableInt128 A, PortableInt128 B) noexcept {
    // Dividing magnitudes and then applying the sign truncates toward zero: -7 / 2 becomes 7 / 2 =
    // 3, then -3.
    const PortableUInt128 Q = A.Magnitude() / B.Magnitude();
    return PortableInt128(A.Negative() != B.Negative() ? -Q : Q);
  }
  friend constexpr PortableInt128 operator%(PortableInt128 A, PortableInt128 B) noexcept {
    const PortableUInt128 R = A.Magnitude() % B.Magnitude();
    // The divisor's sign plays no part: -7 % 2 is -1 and 7 % -2 is 1, so that Q * B + R gives A
    // again.
    return PortableInt128(A.Negative() ? -R : R);
  }
  friend constexpr PortableInt128 operator&(PortableInt128 A, PortableInt128 B) noexcept {
    return PortableInt128(A.FBits & B.FBits);
  }
  friend constexpr PortableInt128 operator|(PortableInt128 A, PortableInt128 B) noexcept {
    return PortableInt128(A.FBits | B.FBits);
  }
  friend constexpr PortableInt128 operator^(PortableInt128 A, PortableInt128 B) noexcept {
    return PortableInt128(A.FBits ^ B.FBits);
  }
  constexpr PortableInt128 operator~() const noexcept { return PortableInt128(~FBits); }
  constexpr PortableInt128 operator-() const noexcept { return PortableInt128(-FBits); }
  constexpr PortableInt128 operator+() const noexcept { return *this; }
  friend constexpr PortableInt128 operator<<(PortableInt128 A, int N) noexcept {
    return PortableInt128(A.FBits << N);
  }
  // Arithmetic: a negative value shifts in ones.
  friend constexpr PortableInt128 operator>>(PortableInt128 A, int N) noexcept {
    // The complement of a negative value has a clear top bit, so zeros shift in and the outer
    // complement turns them into ones. For -5 >> 1: ~-5 is 4, shifted 2, and ~2 is -3, rounding
    // down where division would give -2.
    return A.Negative() ? ~PortableInt128(~A.FBits >> N) : PortableInt128(A.FBits >> N);
  }

  friend constexpr bool operator==(PortableInt128 A, PortableInt128 B) noexcept {
    return A.FBits == B.FBits;
  }
  friend constexpr bool operator!=(PortableInt128 A, PortableInt128 B) noexcept {
    return A.FBits != B.FBits;
  }
  friend constexpr bool operator<(PortableInt128 A, PortableInt128 B) noexcept {
    // With equal signs the unsigned order of the bits is the signed order, as -2 lies just below
    // -1 in both. With different signs the negative operand is the smaller.
    return A.Negative() != B.Negative() ? A.Negative() : A.FBits < B.FBits;
  }
  friend constexpr bool operator>(PortableInt128 A, PortableInt128 B) noexcept { return B < A; }
  friend constexpr bool operator<=(PortableInt128 A, PortableInt128 B) noexcept { return !(B < A); }
  friend constexpr bool operator>=(PortableInt128 A, PortableInt128 B) noexcept { return !(A < B); }

  constexpr PortableInt128& operator+=(PortableInt128 B) noexcept { return *this = *this + B; }
  constexpr PortableInt128& operator-=(PortableInt128 B) noexcept { return *this = *this - B; }
  constexpr PortableInt128& operator*=(PortableInt128 B) noexcept { return *this = *this * B; }
  constexpr PortableInt128& operator/=(PortableInt128 B) noexcept { return *this = *this / B; }
  constexpr PortableInt128& operator%=(PortableInt128 B) noexcept { return *this = *this % B; }
  constexpr PortableInt128& operator<<=(int N) noexcept { return *this = *this << N; }
  constexpr PortableInt128& operator>>=(int N) noexcept { return *this = *this >> N; }
  constexpr PortableInt128& operator++() noexcept { return *this += 1; }
  constexpr PortableInt128& operator--() noexcept { return *this -= 1; }

 private:
  constexpr bool Negative() const noexcept { return (FBits.High() >> 63) != 0; }
  // The result is unsigned so that the minimum fits: -2^127 negates to the same bits, which read
  // here as 2^127.
  constexpr PortableUInt128 Magnitude() const noexcept { return Negative() ? -FBits : FBits; }

  PortableUInt128 FBits;
};

#if defined(__SIZEOF_INT128__) && !defined(VCL_PORTABLE_INT128)
// Pedantic builds warn on the extension; the type is what it is there.
__extension__ using Int128 = __int128;
// Int128 is a parameter type of the exported Money::TryRoundWide, so callers and the library must
// be built with the same choice or their signatures differ.
__extension__ using UInt128 = unsigned __int128;
#else
using Int128 = PortableInt128;
using UInt128 = PortableUInt128;
#endif

}  // namespace System
