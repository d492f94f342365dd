// Arithmetic, comparison and rounding never allocate: this test program's global operator new is
// replaced by a counting one, and every such operation, the 128-bit paths included, runs between
// two readings of the count.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "DecimalTesting.h"
#include "value/RoundRaw.h"
#include "voskel/Allocate.h"
#include "voskel/Rounding.h"

namespace {

std::atomic<long> Allocations{0};

void* Allocate(std::size_t Size) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* P = std::malloc(Size ? Size : 1)) return P;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t Size, std::align_val_t Alignment) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  const std::size_t A = static_cast<std::size_t>(Alignment);
#if defined(_WIN32)
  if (void* P = _aligned_malloc(Size ? Size : 1, A)) return P;
#else
  if (void* P = std::aligned_alloc(A, (Size + A - 1) / A * A)) return P;
#endif
  throw std::bad_alloc();
}

// Windows frees aligned blocks with a call of their own.
void FreeAligned(void* P) {
#if defined(_WIN32)
  _aligned_free(P);
#else
  std::free(P);
#endif
}

}  // namespace

void* operator new(std::size_t Size) {
  return Allocate(Size);
}
void* operator new[](std::size_t Size) {
  return Allocate(Size);
}
void* operator new(std::size_t Size, std::align_val_t A) {
  return AllocateAligned(Size, A);
}
void* operator new[](std::size_t Size, std::align_val_t A) {
  return AllocateAligned(Size, A);
}
void operator delete(void* P) noexcept {
  std::free(P);
}
void operator delete[](void* P) noexcept {
  std::free(P);
}
void operator delete(void* P, std::size_t) noexcept {
  std::free(P);
}
void operator delete[](void* P, std::size_t) noexcept {
  std::free(P);
}
void operator delete(void* P, std::align_val_t) noexcept {
  FreeAligned(P);
}
void operator delete[](void* P, std::align_val_t) noexcept {
  FreeAligned(P);
}
void operator delete(void* P, std::size_t, std::align_val_t) noexcept {
  FreeAligned(P);
}
void operator delete[](void* P, std::size_t, std::align_val_t) noexcept {
  FreeAligned(P);
}

namespace {

using voskel_test::Raw;

// An allocation made inside the platform's code is seen (on Windows this program is linked
// statically for that).
TEST(DecimalNoAlloc, TheCountingAllocatorSeesAllocations) {
  const long Before = Allocations.load();
  const AnsiString Long(std::string(100, 'x'));
  EXPECT_GT(Allocations.load(), Before);
}

TEST(DecimalNoAlloc, ArithmeticComparisonAndRoundingDoNotAllocate) {
  const Decimal Values[] = {Raw(12345, 4), Raw(-7500, 1), Raw(-30000, 0), Raw(1, 4)};
  std::int64_t Sink = 0;
  const long Before = Allocations.load();
  for (const Decimal& A : Values) {
    for (const Decimal& B : Values) {
      Decimal C = A;
      Sink += (A + B).GetRaw() + (A - B).GetRaw() + (A * B).GetRaw() + (A / B).GetRaw();
      Sink += (A + 3).GetRaw() + (A * -2).GetRaw() + (A / 7).GetRaw() + (A % 3).GetRaw();
      Sink += (A + 0.25).GetRaw() + (A * 1.5).GetRaw() + (A / 2.5).GetRaw();
      C += B;
      C -= B;
      C = B;
      C = 2.675;
      C = 5;
      C *= 1.5;
      C /= B;
      C %= 7;
      ++C;
      C--;
      C.SetPrecision(1);
      C.SetPrecision(4);
      Sink += C.GetRaw() + (-A).GetRaw() + (!A).GetRaw() + static_cast<int>(A / 1000000);
      Sink += (A == B) + (A < B) + (A >= 2) + (A != 1.25) + (A <= -0.5);
      Sink += static_cast<std::int64_t>(static_cast<double>(A));
      Sink += Voskel::RoundRaw(2, A.GetRaw()) + Decimal(A, 0).GetRaw() + Decimal(0.135, 2).GetRaw();
      Sink += Voskel::Round(A, 1, Voskel::RoundingMode::HalfEven).GetRaw() +
              Voskel::RoundToIncrement(A, Raw(500, 2), Voskel::RoundingMode::Floor).GetRaw() +
              Decimal::FromSteps(B.GetRaw(), 4).GetRaw() + Decimal::FromUnits(7, 1).GetRaw();
    }
  }
  // The 128-bit paths: 64-bit intermediates overflow, the results fit.
  Decimal Top = Raw(std::numeric_limits<std::int64_t>::max() - 7, 2);
  Top += Raw(8, 4);
  Sink += Top.GetRaw() / 4 + (Raw(1000000000000, 4) * Raw(50000000, 4)).GetRaw() / 4 +
          (Raw(1000000000000000, 4) / Raw(20000, 4)).GetRaw() / 4;
  const long After = Allocations.load();
  EXPECT_EQ(After, Before);
  EXPECT_NE(Sink, 0);
}

// Allocation allocates its result vector and nothing else, on every path: 64-bit and 128-bit
// shares, leftover steps for few and for many parts, and every entry point.
TEST(DecimalNoAlloc, AllocationAllocatesOnlyItsResult) {
  const std::int64_t Huge = std::numeric_limits<std::int64_t>::max();
  const std::vector<std::int64_t> Many(50, 7), HugeWeights = {Huge, Huge - 1, 3};
  const std::vector<Decimal> Rates = {Raw(7500, 4), Raw(2500, 2)};
  const std::vector<std::function<std::vector<Decimal>()>> Calls = {
      [&] {
        return Voskel::Allocate(Raw(9876500, 2), {48, 41, 11});
      },
      [&] { return Voskel::Allocate(Raw(-9999, 4), Many); },
      [&] { return Voskel::Allocate(Raw(Huge, 4), HugeWeights); },
      [&] { return Voskel::Allocate(Raw(999900, 2), Rates); },
      [&] {
        return Voskel::Allocate(Raw(300, 2), {Raw(1, 4), Raw(2, 4)});
      },
      [&] { return Voskel::Split(Raw(1000000, 2), 3); },
  };
  for (std::size_t I = 0; I < Calls.size(); ++I) {
    const long Before = Allocations.load();
    const std::vector<Decimal> Parts = Calls[I]();
    EXPECT_EQ(Allocations.load() - Before, 1) << "call " << I;
    EXPECT_FALSE(Parts.empty());
  }
}

}  // namespace
