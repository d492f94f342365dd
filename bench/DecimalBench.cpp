// Decimal beside its peers, in one run: plain int64_t doing the same arithmetic without checks
// (the physical limit), GCC's std::decimal::decimal64 (GCC builds only), Boost's
// cpp_dec_float_50, and for text std::from_chars / std::to_chars of an int64_t. Inputs are random
// and prepared before timing; every benchmark processes a batch of Batch operations per iteration
// and reports ns per operation in the ns/op counter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "DecimalPeers.h"
#include "value/RoundRaw.h"
#include "voskel/Decimal.h"

namespace {

// Length of every input column and result vector. The loops index up to Batch without bounds
// checks, and Finish divides by it, so a benchmark that handles a different number of elements
// would report a wrong time per operation.
constexpr int Batch = 4096;

#if defined(VOSKEL_HAVE_DECIMAL64)
using Dec64 = std::decimal::decimal64;
#endif

#if defined(VOSKEL_HAVE_BOOST)
using Float50 = boost::multiprecision::cpp_dec_float_50;
#endif

// Plain rounding half away from zero to cents, the unchecked form of the package's rule.
inline std::int64_t PlainRound2(std::int64_t V) {
  // Adds half a cent with the value's sign, then lets integer division cut towards zero, staying
  // in ten-thousandths: 12350 becomes 12400, 12349 becomes 12300 and -12350 becomes -12400.
  return (V + (V < 0 ? -50 : 50)) / 100 * 100;
}

// Money-like operands: amounts at precision 2 up to 10^7 units, rates at precision 4 up to 20,
// divisors at precision 2 from 1 to 100, small int operands, doubles with cents.
struct Inputs {
  // Raw values in ten-thousandths. The ranges keep the unchecked int64_t peer within bounds: the
  // largest amount is 10^11 and the largest rate 2 * 10^5, so a product reaches 2 * 10^16, far
  // below the limit of about 9.2 * 10^18. Divisors start at 10000, so none is zero.
  std::vector<std::int64_t> Amount, Rate, Divisor;
  std::vector<int> Small;
  std::vector<double> Double;
  std::vector<int> Duration;
  std::vector<bool> Distance;

  Inputs() {
    // The fixed seed repeats the same inputs on every run. The engine's output is laid down by the
    // standard and the modulo below adds nothing library-specific, whereas
    // std::uniform_int_distribution may give different values in different libraries.
    std::mt19937_64 Rng(42);
    const auto Uniform = [&](std::int64_t Lo, std::int64_t Hi) {
      // Both ends are included: Uniform(1, 3600) is 1 plus a remainder from 0 to 3599.
      return Lo + static_cast<std::int64_t>(Rng() % static_cast<std::uint64_t>(Hi - Lo + 1));
    };
    // All columns draw from one generator in turn, so adding or moving a draw changes the values
    // of the columns after it and makes results harder to compare with earlier runs.
    for (int I = 0; I < Batch; ++I) {
      Amount.push_back(Uniform(-1000000000, 1000000000) * 100);
      Rate.push_back(Uniform(1, 200000));
      Divisor.push_back(Uniform(100, 10000) * 100);
      Small.push_back(static_cast<int>(Uniform(1, 1000)));
      Double.push_back(static_cast<double>(Uniform(-1000000000, 1000000000)) / 100.0);
      Duration.push_back(static_cast<int>(Uniform(1, 3600)));
      Distance.push_back(Rng() % 2 == 0);
    }
  }
};

// Built on the first call and shared by the benchmarks, so the peers see the same numbers. Call it
// before the timed loop, or the first benchmark to run pays for the generation.
const Inputs& Data() {
  static const Inputs Instance;
  return Instance;
}

std::vector<Decimal> Decimals(const std::vector<std::int64_t>& Raw, unsigned int Precision) {
  std::vector<Decimal> Out;
  for (const std::int64_t R : Raw) Out.emplace_back(R, Precision);
  return Out;
}

#if defined(VOSKEL_HAVE_DECIMAL64)
// Exponent -4 matches the raw scale, so the integer is taken over without going through a double:
// 12345 becomes 1.2345.
std::vector<Dec64> Dec64s(const std::vector<std::int64_t>& Raw) {
  std::vector<Dec64> Out;
  for (const std::int64_t R : Raw)
    Out.push_back(std::decimal::make_decimal64(static_cast<long long>(R), -4));
  return Out;
}
#endif

#if defined(VOSKEL_HAVE_BOOST)
std::vector<Float50> Float50s(const std::vector<std::int64_t>& Raw) {
  std::vector<Float50> Out;
  for (const std::int64_t R : Raw) Out.push_back(Float50(R) / 10000);
  return Out;
}
#endif

// The counter is multiplied by the iterations, divided by the time and then inverted, which leaves
// time per operation: an iteration of 8.192 microseconds over 4096 operations gives 2 ns. Batch
// must therefore be the work of one iteration, not of the whole run.
void Finish(benchmark::State& State) {
  State.counters["ns/op"] = benchmark::Counter(
      Batch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One benchmark per operation and peer: Op(a, b) over the batch, results stored.
template <typename T, typename U, typename R, typename F>
void RunBinary(benchmark::State& State, const std::vector<T>& A, const std::vector<U>& B,
               std::vector<R>& Out, F Op) {
  // The caller sizes Out beforehand, so no allocation of the result vector is timed. Op is a
  // template parameter, which lets the compiler inline it into the loop.
  for (auto _ : State) {
    for (int I = 0; I < Batch; ++I) Out[I] = Op(A[I], B[I]);
    // Makes the result buffer visible to the outside, and the clobber after it forces the stores
    // to memory; without the pair the compiler could drop the loop or keep just its last pass.
    benchmark::DoNotOptimize(Out.data());
    benchmark::ClobberMemory();
  }
  Finish(State);
}

// Used as a template argument, so the choice of operation is made at compile time and no branch on
// it runs inside the timed loop.
enum class Arith { Add, Sub, Mul, Div };

template <Arith K>
void BM_Decimal(benchmark::State& State) {
  const auto A = Decimals(Data().Amount, 2);
  // Multiplication takes rates at precision 4, since precision 2 would lose their last two digits.
  // Add and subtract use the amounts again, so each amount is added to or taken from itself.
  const auto B = Decimals(K == Arith::Mul   ? Data().Rate
                          : K == Arith::Div ? Data().Divisor
                                            : Data().Amount,
                          K == Arith::Mul ? 4 : 2);
  std::vector<Decimal> Out(Batch);
  // Compound forms keep the amount's precision 2, as money code writes them.
  RunBinary(State, A, B, Out, [](Decimal X, const Decimal& Y) {
    // X is a copy, so the compound operators leave A unchanged for the next iteration.
    if constexpr (K == Arith::Add) return X += Y;
    if constexpr (K == Arith::Sub) return X -= Y;
    if constexpr (K == Arith::Mul) return X *= Y;
    if constexpr (K == Arith::Div) return X /= Y;
  });
}

template <Arith K>
void BM_Int64(benchmark::State& State) {
  const auto& A = Data().Amount;
  const auto& B = K == Arith::Mul ? Data().Rate : K == Arith::Div ? Data().Divisor : Data().Amount;
  std::vector<std::int64_t> Out(Batch);
  RunBinary(State, A, B, Out, [](std::int64_t X, std::int64_t Y) {
    if constexpr (K == Arith::Add) return X + Y;
    if constexpr (K == Arith::Sub) return X - Y;
    // The product of two raw values carries the scale twice, and dividing by 10000 takes one away:
    // 1.00 * 0.0150 is 10000 * 150 / 10000 = 150, which rounds to 200, or 0.02. The cut keeps four
    // places, enough to decide the rounding to cents.
    if constexpr (K == Arith::Mul) return PlainRound2(X * Y / 10000);
    // Scaling up before dividing keeps four places of the quotient: 10.00 / 3.00 is 100000 * 10000
    // / 30000 = 33333, which rounds to 33300, or 3.33.
    if constexpr (K == Arith::Div) return PlainRound2(X * 10000 / Y);
  });
}

#if defined(VOSKEL_HAVE_DECIMAL64)
template <Arith K>
void BM_Decimal64(benchmark::State& State) {
  const auto A = Dec64s(Data().Amount);
  const auto B = Dec64s(K == Arith::Mul   ? Data().Rate
                        : K == Arith::Div ? Data().Divisor
                                          : Data().Amount);
  std::vector<Dec64> Out(Batch);
  // Unlike the Decimal and int64 versions, these operators do not round to cents, so multiply and
  // divide here measure the bare operation.
  RunBinary(State, A, B, Out, [](Dec64 X, Dec64 Y) {
    if constexpr (K == Arith::Add) return X + Y;
    if constexpr (K == Arith::Sub) return X - Y;
    if constexpr (K == Arith::Mul) return X * Y;
    if constexpr (K == Arith::Div) return X / Y;
  });
}
#endif

#if defined(VOSKEL_HAVE_BOOST)
template <Arith K>
void BM_Float50(benchmark::State& State) {
  const auto A = Float50s(Data().Amount);
  const auto B = Float50s(K == Arith::Mul   ? Data().Rate
                          : K == Arith::Div ? Data().Divisor
                                            : Data().Amount);
  std::vector<Float50> Out(Batch);
  // The stated return type makes the result a finished number: Boost operators may yield an
  // expression object that refers to its operands and is not yet computed. As with decimal64,
  // nothing is rounded to cents.
  RunBinary(State, A, B, Out, [](const Float50& X, const Float50& Y) -> Float50 {
    if constexpr (K == Arith::Add) return X + Y;
    if constexpr (K == Arith::Sub) return X - Y;
    if constexpr (K == Arith::Mul) return X * Y;
    if constexpr (K == Arith::Div) return X / Y;
  });
}
#endif

// The same plain sum kept scalar, to show what the vectorizer contributes to int64/add.
#if defined(__clang__)
#define VOSKEL_SCALAR
#else
// GCC accepts the switch for a single function. Under Clang the macro is empty, so there the loop
// below may still be vectorized and the name int64_scalar/add says more than it measures.
#define VOSKEL_SCALAR __attribute__((optimize("no-tree-vectorize")))
#endif
VOSKEL_SCALAR void BM_Int64ScalarAdd(benchmark::State& State) {
  const auto& A = Data().Amount;
  std::vector<std::int64_t> Out(Batch);
  for (auto _ : State) {
    // The second operand is the same array read from its end: element 0 is added to element 4095.
    for (int I = 0; I < Batch; ++I) Out[I] = A[I] + A[Batch - 1 - I];
    benchmark::DoNotOptimize(Out.data());
    benchmark::ClobberMemory();
  }
  Finish(State);
}
BENCHMARK(BM_Int64ScalarAdd)->Name("int64_scalar/add");

#if defined(VOSKEL_HAVE_DECIMAL64)
// A macro body can't contain #if, so this wrapper decides whether a registration inside
// VOSKEL_ARITH survives. Without decimal64 it swallows its argument, and BM_Decimal64, which is
// then not declared, is never mentioned.
#define VOSKEL_DECIMAL64(Registration) Registration
#else
#define VOSKEL_DECIMAL64(Registration)
#endif
// Registers one operation for each peer in a row, so they stand together in the report. Op becomes
// text in the name and K picks the template: add gives Decimal/add, int64/add and, where
// available, decimal64/add.
#define VOSKEL_ARITH(Op, K)                                \
  BENCHMARK_TEMPLATE(BM_Decimal, K)->Name("Decimal/" #Op); \
  BENCHMARK_TEMPLATE(BM_Int64, K)->Name("int64/" #Op);     \
  VOSKEL_DECIMAL64(BENCHMARK_TEMPLATE(BM_Decimal64, K)->Name("decimal64/" #Op);)
VOSKEL_ARITH(add, Arith::Add)
VOSKEL_ARITH(subtract, Arith::Sub)
VOSKEL_ARITH(multiply, Arith::Mul)
VOSKEL_ARITH(divide, Arith::Div)
#if defined(VOSKEL_HAVE_BOOST)
BENCHMARK_TEMPLATE(BM_Float50, Arith::Add)->Name("cpp_dec_float_50/add");
BENCHMARK_TEMPLATE(BM_Float50, Arith::Sub)->Name("cpp_dec_float_50/subtract");
BENCHMARK_TEMPLATE(BM_Float50, Arith::Mul)->Name("cpp_dec_float_50/multiply");
BENCHMARK_TEMPLATE(BM_Float50, Arith::Div)->Name("cpp_dec_float_50/divide");
#endif

// Remainder by an int: Decimal's % gives precision 2; the peers take the same remainder.
void BM_DecimalRemainder(benchmark::State& State) {
  const auto A = Decimals(Data().Amount, 2);
  std::vector<Decimal> Out(Batch);
  RunBinary(State, A, Data().Small, Out, [](const Decimal& X, int N) { return X % N; });
}
void BM_Int64Remainder(benchmark::State& State) {
  const auto& A = Data().Amount;
  std::vector<std::int64_t> Out(Batch);
  // The divisor is scaled to ten-thousandths like the amount: 1234.56 % 100 is 12345600 % 1000000
  // = 345600, or 34.56. Both sides are whole cents, so PlainRound2 leaves the value as it is and
  // adds just its cost.
  RunBinary(State, A, Data().Small, Out,
            [](std::int64_t X, int N) { return PlainRound2(X % (std::int64_t{N} * 10000)); });
}
BENCHMARK(BM_DecimalRemainder)->Name("Decimal/remainder");
BENCHMARK(BM_Int64Remainder)->Name("int64/remainder");
#if defined(VOSKEL_HAVE_DECIMAL64)
void BM_Decimal64Remainder(benchmark::State& State) {
  // No fmod for decimal64 in libstdc++: the remainder through a truncated quotient.
  const auto A = Dec64s(Data().Amount);
  std::vector<Dec64> B;
  for (const int N : Data().Small) B.push_back(Dec64(N));
  std::vector<Dec64> Out(Batch);
  // Cutting the quotient towards zero gives the remainder the sign of the dividend, as % does for
  // integers: 1234.56 / 100 is cut to 12, leaving 34.56. Quotients stay within 10^7, well inside
  // long long.
  RunBinary(State, A, B, Out, [](Dec64 X, Dec64 M) {
    return X - M * Dec64(std::decimal::decimal64_to_long_long(X / M));
  });
}
BENCHMARK(BM_Decimal64Remainder)->Name("decimal64/remainder");
#endif

#if defined(VOSKEL_HAVE_BOOST)
void BM_Float50Remainder(benchmark::State& State) {
  const auto A = Float50s(Data().Amount);
  std::vector<Float50> B;
  for (const int N : Data().Small) B.push_back(Float50(N));
  std::vector<Float50> Out(Batch);
  RunBinary(State, A, B, Out, [](const Float50& X, const Float50& M) -> Float50 {
    return boost::multiprecision::fmod(X, M);
  });
}
BENCHMARK(BM_Float50Remainder)->Name("cpp_dec_float_50/remainder");
#endif

// Comparison: how many a < b in the batch.
template <typename T>
void RunCompare(benchmark::State& State, const std::vector<T>& A, const std::vector<T>& B) {
  // The count depends on every comparison, so handing it to DoNotOptimize is enough to keep the
  // loop; nothing is stored.
  for (auto _ : State) {
    int Less = 0;
    for (int I = 0; I < Batch; ++I) Less += A[I] < B[I];
    benchmark::DoNotOptimize(Less);
  }
  Finish(State);
}
// The same amounts in another order, so the outcome of a comparison follows no pattern. Each call
// starts again from the same seed, so all peers compare the same pairs within a run.
std::vector<std::int64_t> Shuffled() {
  auto B = Data().Amount;
  std::mt19937_64 Rng(7);
  std::shuffle(B.begin(), B.end(), Rng);
  return B;
}
void BM_DecimalCompare(benchmark::State& State) {
  // The two sides have different precisions, so this measures comparison across precisions.
  RunCompare(State, Decimals(Data().Amount, 2), Decimals(Shuffled(), 4));
}
void BM_Int64Compare(benchmark::State& State) {
  RunCompare(State, Data().Amount, Shuffled());
}
#if defined(VOSKEL_HAVE_DECIMAL64)
void BM_Decimal64Compare(benchmark::State& State) {
  RunCompare(State, Dec64s(Data().Amount), Dec64s(Shuffled()));
}
#endif

BENCHMARK(BM_DecimalCompare)->Name("Decimal/compare");
BENCHMARK(BM_Int64Compare)->Name("int64/compare");
#if defined(VOSKEL_HAVE_DECIMAL64)
BENCHMARK(BM_Decimal64Compare)->Name("decimal64/compare");
#endif

#if defined(VOSKEL_HAVE_BOOST)
void BM_Float50Compare(benchmark::State& State) {
  RunCompare(State, Float50s(Data().Amount), Float50s(Shuffled()));
}
BENCHMARK(BM_Float50Compare)->Name("cpp_dec_float_50/compare");
#endif

// Rounding ten-thousandths to cents, half away from zero.
void BM_RoundRaw(benchmark::State& State) {
  std::vector<std::int64_t> Out(Batch);
  // Rates are used because their third and fourth places vary; the amounts are whole cents, and
  // rounding them would change nothing. The array is passed twice to fit RunBinary, and the second
  // operand is ignored.
  const auto& A = Data().Rate;
  // The digit count is read at run time, as the decimal field reads its precision.
  volatile unsigned int Digits = 2;
  // Reads the volatile once, outside the loop: the compiler can't treat the digit count as a
  // constant, yet the loop doesn't load it again for each element.
  const unsigned int D = Digits;
  RunBinary(State, A, A, Out, [D](std::int64_t X, std::int64_t) { return RoundRaw(D, X); });
}
void BM_Int64Round(benchmark::State& State) {
  std::vector<std::int64_t> Out(Batch);
  const auto& A = Data().Rate;
  RunBinary(State, A, A, Out, [](std::int64_t X, std::int64_t) { return PlainRound2(X); });
}
#if defined(VOSKEL_HAVE_DECIMAL64)
void BM_Decimal64Round(benchmark::State& State) {
  // libstdc++'s decimal64 has no quantize: scale, add the signed half, truncate, scale back.
  const auto A = Dec64s(Data().Rate);
  std::vector<Dec64> Out(Batch);
  RunBinary(State, A, A, Out, [](Dec64 X, Dec64) {
    // The half takes the sign of X because the conversion to an integer cuts towards zero: 0.0150
    // becomes 1.5 + 0.5 = 2, and exponent -2 turns that into 0.02.
    const Dec64 Half = X < Dec64(0) ? Dec64(-0.5) : Dec64(0.5);
    return std::decimal::make_decimal64(std::decimal::decimal64_to_long_long(X * Dec64(100) + Half),
                                        -2);
  });
}
#endif

BENCHMARK(BM_RoundRaw)->Name("Decimal/round");
BENCHMARK(BM_Int64Round)->Name("int64/round");
#if defined(VOSKEL_HAVE_DECIMAL64)
BENCHMARK(BM_Decimal64Round)->Name("decimal64/round");
#endif

#if defined(VOSKEL_HAVE_BOOST)
void BM_Float50Round(benchmark::State& State) {
  const auto A = Float50s(Data().Rate);
  std::vector<Float50> Out(Batch);
  RunBinary(State, A, A, Out, [](const Float50& X, const Float50&) -> Float50 {
    return boost::multiprecision::round(X * 100) / 100;
  });
}
BENCHMARK(BM_Float50Round)->Name("cpp_dec_float_50/round");
#endif

// Construction from a double at precision 2 (ties to even on the exact value).
template <typename T, typename F>
void RunFromDouble(benchmark::State& State, F Make) {
  // T is named by the caller since it can't be deduced, and must match what Make returns. Decimal
  // and int64 both store raw integers, so their loops write the same amount of memory.
  const auto& X = Data().Double;
  std::vector<T> Out(Batch);
  for (auto _ : State) {
    for (int I = 0; I < Batch; ++I) Out[I] = Make(X[I]);
    benchmark::DoNotOptimize(Out.data());
    benchmark::ClobberMemory();
  }
  Finish(State);
}
void BM_DecimalFromDouble(benchmark::State& State) {
  RunFromDouble<std::int64_t>(State, [](double X) { return Decimal(X, 2).GetRaw(); });
}
void BM_Int64FromDouble(benchmark::State& State) {
  // llrint follows the current rounding mode, ties to even by default. It sees the product already
  // rounded to a double, not the exact value of X: 12.34 becomes 1234 and then 123400.
  RunFromDouble<std::int64_t>(State, [](double X) { return std::llrint(X * 100.0) * 100; });
}
#if defined(VOSKEL_HAVE_DECIMAL64)
void BM_Decimal64FromDouble(benchmark::State& State) {
  // Converts without rounding to cents, so it does less than the Decimal and int64 versions.
  RunFromDouble<Dec64>(State, [](double X) { return Dec64(X); });
}
#endif
BENCHMARK(BM_DecimalFromDouble)->Name("Decimal/from_double");
BENCHMARK(BM_Int64FromDouble)->Name("int64/from_double");
#if defined(VOSKEL_HAVE_DECIMAL64)
BENCHMARK(BM_Decimal64FromDouble)->Name("decimal64/from_double");
#endif

#if defined(VOSKEL_HAVE_BOOST)
void BM_Float50FromDouble(benchmark::State& State) {
  RunFromDouble<Float50>(State, [](double X) { return Float50(X); });
}
BENCHMARK(BM_Float50FromDouble)->Name("cpp_dec_float_50/from_double");
#endif

// Text: Decimal reads and writes "1234567.89"; the peer reads and writes the digits of the raw
// integer, "123456789", with std::from_chars / std::to_chars.
void BM_DecimalRead(benchmark::State& State) {
  std::vector<AnsiString> Texts;
  // The texts are written by Decimal's own conversion before timing, so the loop measures reading
  // alone.
  for (const Decimal& D : Decimals(Data().Amount, 2)) Texts.push_back(D);
  std::vector<std::int64_t> Out(Batch);
  for (auto _ : State) {
    for (int I = 0; I < Batch; ++I) Out[I] = Decimal(Texts[I], 2).GetRaw();
    benchmark::DoNotOptimize(Out.data());
    benchmark::ClobberMemory();
  }
  Finish(State);
}
void BM_DecimalStrictRead(benchmark::State& State) {
  std::vector<AnsiString> Texts;
  for (const Decimal& D : Decimals(Data().Amount, 2)) Texts.push_back(D);
  std::vector<std::int64_t> Out(Batch);
  for (auto _ : State) {
    Decimal D;
    // A text that is refused stores 0 and the loop goes on, so a failure would show neither as an
    // error nor in the counter.
    for (int I = 0; I < Batch; ++I) Out[I] = TryStrToDecimal(Texts[I], 2, D) ? D.GetRaw() : 0;
    benchmark::DoNotOptimize(Out.data());
    benchmark::ClobberMemory();
  }
  Finish(State);
}
void BM_FromChars(benchmark::State& State) {
  std::vector<std::string> Texts;
  // Amounts are multiples of 100, so the division is exact and leaves the same digits as Decimal's
  // text without the point.
  for (const std::int64_t R : Data().Amount) Texts.push_back(std::to_string(R / 100));
  std::vector<std::int64_t> Out(Batch);
  for (auto _ : State) {
    for (int I = 0; I < Batch; ++I)
      std::from_chars(Texts[I].data(), Texts[I].data() + Texts[I].size(), Out[I]);
    benchmark::DoNotOptimize(Out.data());
    benchmark::ClobberMemory();
  }
  Finish(State);
}
void BM_DecimalWrite(benchmark::State& State) {
  const auto A = Decimals(Data().Amount, 2);
  std::size_t Length = 0;
  for (auto _ : State) {
    // Each pass builds a new string, whose cost is part of the result; adding up the lengths keeps
    // the conversions from being removed.
    for (int I = 0; I < Batch; ++I) Length += static_cast<AnsiString>(A[I]).str().size();
    benchmark::DoNotOptimize(Length);
  }
  Finish(State);
}
void BM_ToChars(benchmark::State& State) {
  const auto& A = Data().Amount;
  // One stack buffer is reused for all numbers, so unlike the Decimal version this peer creates no
  // string.
  char Buffer[32];
  std::size_t Length = 0;
  for (auto _ : State) {
    for (int I = 0; I < Batch; ++I)
      Length += std::to_chars(Buffer, Buffer + 32, A[I] / 100).ptr - Buffer;
    benchmark::DoNotOptimize(Length);
  }
  Finish(State);
}
BENCHMARK(BM_DecimalRead)->Name("Decimal/read_text");
BENCHMARK(BM_DecimalStrictRead)->Name("Decimal/read_text_strict");
BENCHMARK(BM_FromChars)->Name("from_chars/read_text");
BENCHMARK(BM_DecimalWrite)->Name("Decimal/write_text");
BENCHMARK(BM_ToChars)->Name("to_chars/write_text");
#if defined(VOSKEL_HAVE_BOOST)
void BM_Float50Read(benchmark::State& State) {
  std::vector<std::string> Texts;
  for (const Decimal& D : Decimals(Data().Amount, 2))
    Texts.push_back(static_cast<AnsiString>(D).str());
  std::vector<Float50> Out(Batch);
  for (auto _ : State) {
    for (int I = 0; I < Batch; ++I) Out[I] = Float50(Texts[I]);
    benchmark::DoNotOptimize(Out.data());
    benchmark::ClobberMemory();
  }
  Finish(State);
}
void BM_Float50Write(benchmark::State& State) {
  const auto A = Float50s(Data().Amount);
  std::size_t Length = 0;
  for (auto _ : State) {
    // The fixed format rules out exponent notation, so the text has the plain form that Decimal
    // writes.
    for (int I = 0; I < Batch; ++I) Length += A[I].str(0, std::ios_base::fixed).size();
    benchmark::DoNotOptimize(Length);
  }
  Finish(State);
}
BENCHMARK(BM_Float50Read)->Name("cpp_dec_float_50/read_text");
BENCHMARK(BM_Float50Write)->Name("cpp_dec_float_50/write_text");
#endif

// The telco workload: price = duration x rate rounded to cents, a base tax on every call and a
// distance tax on some, each rounded to cents, and running totals.
void BM_DecimalTelco(benchmark::State& State) {
  const auto& Duration = Data().Duration;
  const auto& Distance = Data().Distance;
  // Raw ten-thousandths: rates of 0.0013 and 0.0894 per unit of duration, and below them taxes of
  // 6.75 % and 3.41 %. The peers repeat these constants, so change them together.
  const Decimal Local(std::int64_t{13}, 4), Far(std::int64_t{894}, 4);
  const Decimal BaseTax(std::int64_t{675}, 4), DistanceTax(std::int64_t{341}, 4);
  for (auto _ : State) {
    Decimal Prices, Taxes, Totals;
    for (int I = 0; I < Batch; ++I) {
      // Price is rounded before the taxes are taken from it, and each tax is rounded by itself;
      // rounding just the total would give other cents. A distance call of 100 costs 8.94, with
      // taxes of 0.60345 and 0.304854 rounded to 0.60 and 0.30, in total 9.84.
      const Decimal Price((Distance[I] ? Far : Local) * Duration[I], 2);
      Decimal Tax(Price * BaseTax, 2);
      if (Distance[I]) Tax += Decimal(Price * DistanceTax, 2);
      Prices += Price;
      Taxes += Tax;
      Totals += Price + Tax;
    }
    benchmark::DoNotOptimize(Prices.GetRaw() + Taxes.GetRaw() + Totals.GetRaw());
  }
  Finish(State);
}
void BM_Int64Telco(benchmark::State& State) {
  const auto& Duration = Data().Duration;
  const auto& Distance = Data().Distance;
  for (auto _ : State) {
    std::int64_t Prices = 0, Taxes = 0, Totals = 0;
    for (int I = 0; I < Batch; ++I) {
      const std::int64_t Price = PlainRound2((Distance[I] ? 894 : 13) * std::int64_t{Duration[I]});
      // The same steps on raw values: a price of 89400 gives 89400 * 675 / 10000 = 6034, rounded
      // to 6000, or 0.60.
      std::int64_t Tax = PlainRound2(Price * 675 / 10000);
      if (Distance[I]) Tax += PlainRound2(Price * 341 / 10000);
      Prices += Price;
      Taxes += Tax;
      Totals += Price + Tax;
    }
    benchmark::DoNotOptimize(Prices + Taxes + Totals);
  }
  Finish(State);
}
#if defined(VOSKEL_HAVE_DECIMAL64)
Dec64 Dec64Round2(Dec64 X) {
  const Dec64 Half = X < Dec64(0) ? Dec64(-0.5) : Dec64(0.5);
  return std::decimal::make_decimal64(std::decimal::decimal64_to_long_long(X * Dec64(100) + Half),
                                      -2);
}
void BM_Decimal64Telco(benchmark::State& State) {
  const auto& Duration = Data().Duration;
  const auto& Distance = Data().Distance;
  const Dec64 Local = std::decimal::make_decimal64(13LL, -4),
              Far = std::decimal::make_decimal64(894LL, -4);
  const Dec64 BaseTax = std::decimal::make_decimal64(675LL, -4);
  const Dec64 DistanceTax = std::decimal::make_decimal64(341LL, -4);
  for (auto _ : State) {
    // The totals start again in each iteration, so they don't grow with the number of iterations
    // the library chooses.
    Dec64 Prices(0), Taxes(0), Totals(0);
    for (int I = 0; I < Batch; ++I) {
      const Dec64 Price = Dec64Round2((Distance[I] ? Far : Local) * Dec64(Duration[I]));
      Dec64 Tax = Dec64Round2(Price * BaseTax);
      if (Distance[I]) Tax += Dec64Round2(Price * DistanceTax);
      Prices += Price;
      Taxes += Tax;
      Totals += Price + Tax;
    }
    // Adding the three totals makes each of them count as used; the fraction lost in the
    // conversion doesn't matter, as the value is not checked.
    benchmark::DoNotOptimize(std::decimal::decimal64_to_long_long(Prices + Taxes + Totals));
  }
  Finish(State);
}
#endif

BENCHMARK(BM_DecimalTelco)->Name("Decimal/telco");
BENCHMARK(BM_Int64Telco)->Name("int64/telco");
#if defined(VOSKEL_HAVE_DECIMAL64)
BENCHMARK(BM_Decimal64Telco)->Name("decimal64/telco");
#endif

#if defined(VOSKEL_HAVE_BOOST)
void BM_Float50Telco(benchmark::State& State) {
  const auto& Duration = Data().Duration;
  const auto& Distance = Data().Distance;
  // Built from text so that the constants are exact decimals; a double literal such as 0.0013
  // would bring its binary error along.
  const Float50 Local("0.0013"), Far("0.0894"), BaseTax("0.0675"), DistanceTax("0.0341");
  // Wrapping the result in Float50 computes it inside the lambda, so no unevaluated Boost
  // expression that refers to temporaries is returned.
  const auto Round2 = [](const Float50& X) {
    return Float50(boost::multiprecision::round(X * 100) / 100);
  };
  for (auto _ : State) {
    Float50 Prices = 0, Taxes = 0, Totals = 0;
    for (int I = 0; I < Batch; ++I) {
      const Float50 Price = Round2((Distance[I] ? Far : Local) * Duration[I]);
      Float50 Tax = Round2(Price * BaseTax);
      if (Distance[I]) Tax += Round2(Price * DistanceTax);
      Prices += Price;
      Taxes += Tax;
      Totals += Price + Tax;
    }
    benchmark::DoNotOptimize(Prices + Taxes + Totals);
  }
  Finish(State);
}
BENCHMARK(BM_Float50Telco)->Name("cpp_dec_float_50/telco");
#endif

}  // namespace

BENCHMARK_MAIN();
