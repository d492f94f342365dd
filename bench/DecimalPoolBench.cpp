// Decimal on operands that do not repeat: every operation streams a pool of 65,536 operands made
// before timing, too many for the branch predictor to learn, in three distributions (one
// precision with mixed signs, a random precision per operand, all positive); the two operands of
// a sum come from different pools, so that their precisions differ where the distribution's do.
// Beside it the int64 limit: unchecked int64_t code, branch-free, that rounds with the money
// kernel's signed rows (a product cut and rounded in one step), picking the row by the operand's
// precision as Decimal does; and, at one precision, the peers rounding to cents where Decimal does.
// The chain benchmarks measure latency instead of throughput: each step needs the previous
// balance. Every row reports a checksum of its results, so that two builds can be compared.
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "DecimalPeers.h"
#include "value/RoundRaw.h"
#include "vcl/Money.h"
#include "voskel/Decimal.h"

namespace {

// The length of every operand vector and of Out, and the operation count behind ns/op. The loops
// index all of them without a bounds check, so they must keep the same length.
constexpr int Pool = 65536;

// The enumerators index the three-element pool arrays below, so their order must match the order
// of the initialisers there.
enum class Dist { Fixed, Random, Positive };

// One operand: its raw value and the count of digits its precision drops (4 - precision).
struct Operands {
  std::vector<std::int64_t> Raw;
  std::vector<unsigned int> RoundDigits;
  std::vector<Decimal> Values;
};

// Goes up to 10^8 because PlainScale reads entry 4 + K with K at most 4.
constexpr std::int64_t Pow10[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Half away from zero at 10^K, unchecked, for a K known at compile time (the chain).
template <int K>
inline std::int64_t PlainRound(std::int64_t V) {
  constexpr std::int64_t Step = Pow10[K];
  return (V + (V < 0 ? -Step / 2 : Step / 2)) / Step * Step;
}
// Cut to ten-thousandths and round at 10^K in one constant division by 10^(4 + K).
template <int K>
inline std::int64_t PlainScale(std::int64_t P) {
  constexpr std::int64_t Divisor = Pow10[4 + K];
  if constexpr (K == 0) return P / Divisor;
  return (P + (P < 0 ? -Divisor / 2 : Divisor / 2)) / Divisor * Pow10[K];
}
// Half away from zero at 10^K for a K read per operand: the kernel's signed row, unchecked and
// branch-free (a switch of constant divisions mispredicts when K changes).
inline std::int64_t PlainRoundAt(unsigned int K, std::int64_t V) {
  const System::Money::detail::SignedScaling& S = System::Money::detail::SignedRoundScalings[K];
  const std::int64_t N = V >> 63;
  return System::Money::detail::CutBy(S, V + ((S.Half ^ N) - N), N);
}
inline std::int64_t PlainProduct(unsigned int K, std::int64_t A, std::int64_t B) {
  const System::Money::detail::SignedScaling& S = Voskel::detail::SignedProductScalings[K];
  const std::int64_t P = A * B, N = P >> 63;
  return System::Money::detail::CutBy(S, P + ((S.Half ^ N) - N), N);
}
inline std::int64_t PlainQuotient(unsigned int K, std::int64_t A, std::int64_t B) {
  return PlainRoundAt(K, A * 10000 / B);
}

// Magnitudes from Lo to Hi raw units at the distribution's precisions and signs; never zero when
// NonZero (the rounding to the precision keeps at least one step).
Operands Make(Dist D, std::uint64_t Seed, std::int64_t Lo, std::int64_t Hi, unsigned int Fixed,
              bool NonZero = false) {
  // A fixed seed gives the same operands in every run. Equal seeds do not give equal magnitudes
  // across distributions, though: Random draws an extra number for the precision, and Positive
  // draws none for the sign.
  std::mt19937_64 Rng(Seed);
  Operands O;
  for (int I = 0; I < Pool; ++I) {
    const unsigned int RoundDigits =
        D == Dist::Random ? static_cast<unsigned int>(Rng() % 5) : 4 - Fixed;
    const std::int64_t Step = Pow10[RoundDigits];
    std::int64_t Magnitude =
        Lo + static_cast<std::int64_t>(Rng() % static_cast<std::uint64_t>(Hi - Lo + 1));
    // The cut to a whole step leaves no digits beyond the operand's precision, but it can take a
    // value below Lo: at step 10000, 9999 becomes 0. NonZero then lifts it to one step, so that it
    // can serve as a divisor.
    Magnitude = Magnitude / Step * Step;
    if (NonZero && Magnitude == 0) Magnitude = Step;
    const bool Negative = D != Dist::Positive && Rng() % 2 == 0;
    const std::int64_t Raw = Negative ? -Magnitude : Magnitude;
    O.Raw.push_back(Raw);
    O.RoundDigits.push_back(RoundDigits);
    O.Values.emplace_back(Raw, 4 - RoundDigits);
  }
  return O;
}

// Amounts up to 10^7 units at precision 2; rates up to 20 at precision 4; divisors 1 to 100 at
// precision 2; int operands 1 to 1000; doubles with cents.
const Operands& Amounts(Dist D) {
  static const Operands Pools[3] = {Make(Dist::Fixed, 1, 0, 100000000000, 2),
                                    Make(Dist::Random, 1, 0, 100000000000, 2),
                                    Make(Dist::Positive, 1, 0, 100000000000, 2)};
  return Pools[static_cast<int>(D)];
}
// The right operands of sums: amounts like the left ones, drawn apart from them.
const Operands& Addends(Dist D) {
  static const Operands Pools[3] = {Make(Dist::Fixed, 6, 0, 100000000000, 2),
                                    Make(Dist::Random, 6, 0, 100000000000, 2),
                                    Make(Dist::Positive, 6, 0, 100000000000, 2)};
  return Pools[static_cast<int>(D)];
}
const Operands& Rates(Dist D) {
  static const Operands Pools[3] = {Make(Dist::Fixed, 2, 1, 200000, 4),
                                    Make(Dist::Random, 2, 1, 200000, 4),
                                    Make(Dist::Positive, 2, 1, 200000, 4)};
  return Pools[static_cast<int>(D)];
}
const Operands& Divisors(Dist D) {
  static const Operands Pools[3] = {Make(Dist::Fixed, 3, 10000, 1000000, 2, true),
                                    Make(Dist::Random, 3, 10000, 1000000, 2, true),
                                    Make(Dist::Positive, 3, 10000, 1000000, 2, true)};
  return Pools[static_cast<int>(D)];
}
const std::vector<int>& Ints() {
  static const std::vector<int> Pool_ = [] {
    std::mt19937_64 Rng(4);
    std::vector<int> V;
    for (int I = 0; I < Pool; ++I) V.push_back(1 + static_cast<int>(Rng() % 1000));
    return V;
  }();
  return Pool_;
}
const std::vector<double>& Doubles(Dist D) {
  static const std::array<std::vector<double>, 3> Pools = [] {
    std::array<std::vector<double>, 3> P;
    for (int K = 0; K < 3; ++K)
      for (const std::int64_t R : Amounts(static_cast<Dist>(K)).Raw)
        P[K].push_back(static_cast<double>(R / 100) / 100.0);
    return P;
  }();
  return Pools[static_cast<int>(D)];
}

void Finish(benchmark::State& State) {
  // The rate flag multiplies Pool by the iterations and divides by the time; kInvert turns that
  // into seconds per operation. A pass of 131.072 microseconds over 65,536 operands shows as 2 ns.
  State.counters["ns/op"] = benchmark::Counter(
      Pool, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A 32-bit FNV-1a hash of the results (a counter holds it exactly), to compare builds by.
void Checksum(benchmark::State& State, const std::vector<std::int64_t>& Out) {
  std::uint32_t Hash = 2166136261u;
  for (const std::int64_t V : Out)
    for (int Byte = 0; Byte < 8; ++Byte)
      Hash = (Hash ^ static_cast<std::uint8_t>(static_cast<std::uint64_t>(V) >> (8 * Byte))) *
             16777619u;
  State.counters["checksum"] = Hash;
}

template <typename F>
void Stream(benchmark::State& State, std::vector<std::int64_t>& Out, F Op) {
  std::int64_t* const Results = Out.data();
  for (auto _ : State) {
    for (int I = 0; I < Pool; ++I) Results[I] = Op(I);
    benchmark::DoNotOptimize(Out.data());
    benchmark::ClobberMemory();
  }
  Finish(State);
  Checksum(State, Out);
}

// Mul is a *= rate; Product is the binary a * b of an amount and a rate, whose precision is the
// finer of the two, and Cents the same with a divisor (precision 2 at one precision).
enum class Op { Add, Sub, Mul, Product, Cents, Div, Mod, Compare, Round, FromDouble };

const Operands& RightOf(Op K, Dist D) {
  switch (K) {
    case Op::Add:
    case Op::Sub:
      return Addends(D);
    case Op::Mul:
    case Op::Product:
      return Rates(D);
    case Op::Cents:
    case Op::Div:
      return Divisors(D);
    default:
      return Amounts(D);
  }
}

template <Op K, Dist D>
void BM_Decimal(benchmark::State& State) {
  const Operands& A = Amounts(D);
  const Operands& B = RightOf(K, D);
  const std::vector<int>& N = Ints();
  const std::vector<double>& X = Doubles(D);
  std::vector<std::int64_t> Out(Pool);
  // The operands by pointers held in the closure, which no call on a cold path can change, so
  // that they stay in registers as the int64 loop's do.
  const Decimal *AV = A.Values.data(), *BV = B.Values.data();
  const std::int64_t* AR = A.Raw.data();
  const unsigned int *AD = A.RoundDigits.data(), *BD = B.RoundDigits.data();
  const int* NI = N.data();
  const double* XD = X.data();
  Stream(State, Out, [=](int I) -> std::int64_t {
    Decimal V = AV[I];
    if constexpr (K == Op::Add) return (V += BV[I]).GetRaw();
    if constexpr (K == Op::Sub) return (V -= BV[I]).GetRaw();
    if constexpr (K == Op::Mul) return (V *= BV[I]).GetRaw();
    if constexpr (K == Op::Product || K == Op::Cents) return (V * BV[I]).GetRaw();
    if constexpr (K == Op::Div) return (V /= BV[I]).GetRaw();
    if constexpr (K == Op::Mod) return (V % NI[I]).GetRaw();
    if constexpr (K == Op::Compare) return V < BV[Pool - 1 - I];
    if constexpr (K == Op::Round) return RoundRaw(BD[Pool - 1 - I], AR[I]);
    if constexpr (K == Op::FromDouble) return Decimal(XD[I], 4 - AD[I]).GetRaw();
  });
}

template <Op K, Dist D>
void BM_Int64(benchmark::State& State) {
  const Operands& A = Amounts(D);
  const Operands& B = RightOf(K, D);
  const std::vector<int>& N = Ints();
  const std::vector<double>& X = Doubles(D);
  static constexpr double Scales[5] = {10000.0, 1000.0, 100.0, 10.0, 1.0};
  std::vector<std::int64_t> Out(Pool);
  Stream(State, Out, [&](int I) -> std::int64_t {
    const unsigned int RD = A.RoundDigits[I];
    const std::int64_t V = A.Raw[I];
    // A sum needs a rounding only when the right operand is finer: at one precision never, and
    // with precisions that differ the rounding is applied to every sum (it leaves one already on
    // the left operand's steps as it is) rather than behind a branch that would mispredict.
    if constexpr (K == Op::Add)
      return D == Dist::Random ? PlainRoundAt(RD, V + B.Raw[I]) : V + B.Raw[I];
    if constexpr (K == Op::Sub)
      return D == Dist::Random ? PlainRoundAt(RD, V - B.Raw[I]) : V - B.Raw[I];
    if constexpr (K == Op::Mul) return PlainProduct(RD, V, B.Raw[I]);
    if constexpr (K == Op::Product || K == Op::Cents) {
      const unsigned int Finer = RD < B.RoundDigits[I] ? RD : B.RoundDigits[I];
      return PlainProduct(Finer, V, B.Raw[I]);
    }
    if constexpr (K == Op::Div) return PlainQuotient(RD, V, B.Raw[I]);
    if constexpr (K == Op::Mod) {
      // Rounding at cents leaves a rest on steps of 0.01 or finer as it is.
      return PlainRound<2>(V % (std::int64_t{N[I]} * 10000));
    }
    if constexpr (K == Op::Compare) return V < B.Raw[Pool - 1 - I];
    if constexpr (K == Op::Round) return PlainRoundAt(B.RoundDigits[Pool - 1 - I], V);
    if constexpr (K == Op::FromDouble) return std::llrint(X[I] * Scales[RD]) * Pow10[RD];
  });
}

// Text: Decimal reads and writes "1234567.89" at the operand's precision; the peer reads and
// writes the digits of the raw integer, "123456789", with std::from_chars / std::to_chars.
template <Dist D>
void BM_DecimalRead(benchmark::State& State) {
  const Operands& A = Amounts(D);
  std::vector<AnsiString> Texts;
  // Each Decimal is converted to its text here, before timing, and read back below at the
  // precision it was written with.
  for (const Decimal& V : A.Values) Texts.push_back(V);
  std::vector<std::int64_t> Out(Pool);
  Stream(State, Out, [&](int I) { return Decimal(Texts[I], 4 - A.RoundDigits[I]).GetRaw(); });
}
template <Dist D>
void BM_FromChars(benchmark::State& State) {
  const Operands& A = Amounts(D);
  std::vector<std::string> Texts;
  for (int I = 0; I < Pool; ++I)
    Texts.push_back(std::to_string(A.Raw[I] / Pow10[A.RoundDigits[I]]));
  std::vector<std::int64_t> Out(Pool);
  Stream(State, Out, [&](int I) {
    std::int64_t V = 0;
    std::from_chars(Texts[I].data(), Texts[I].data() + Texts[I].size(), V);
    return V;
  });
}
template <Dist D>
void BM_DecimalWrite(benchmark::State& State) {
  const Operands& A = Amounts(D);
  std::vector<std::int64_t> Out(Pool);
  Stream(State, Out, [&](int I) {
    // Returning the length makes the result depend on the finished text while still fitting
    // Stream's integer output.
    return static_cast<std::int64_t>(static_cast<AnsiString>(A.Values[I]).str().size());
  });
}
template <Dist D>
void BM_ToChars(benchmark::State& State) {
  const Operands& A = Amounts(D);
  std::vector<std::int64_t> Out(Pool);
  Stream(State, Out, [&](int I) {
    // The longest int64_t takes 20 characters with its sign, so the buffer always suffices.
    // std::to_chars writes no terminator; the length comes from the returned end pointer.
    char Buffer[24];
    return static_cast<std::int64_t>(
        std::to_chars(Buffer, Buffer + 24, A.Raw[I] / Pow10[A.RoundDigits[I]]).ptr - Buffer);
  });
}

// Latency: balance *= f; balance /= f, each step waiting for the last.
void BM_DecimalChain(benchmark::State& State) {
  const Operands& F = Make(Dist::Positive, 5, 5000, 20000, 4);
  for (auto _ : State) {
    Decimal Balance(std::int64_t{10000000000}, 2);
    for (int I = 0; I < Pool; ++I) {
      Balance *= F.Values[I];
      Balance /= F.Values[I];
    }
    benchmark::DoNotOptimize(Balance.GetRaw());
  }
  State.counters["ns/op"] = benchmark::Counter(
      2 * Pool, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void BM_Int64Chain(benchmark::State& State) {
  const Operands& F = Make(Dist::Positive, 5, 5000, 20000, 4);
  for (auto _ : State) {
    std::int64_t Balance = 10000000000;
    for (int I = 0; I < Pool; ++I) {
      Balance = PlainScale<2>(Balance * F.Raw[I]);
      Balance = PlainRound<2>(Balance * 10000 / F.Raw[I]);
    }
    benchmark::DoNotOptimize(Balance);
  }
  State.counters["ns/op"] = benchmark::Counter(
      2 * Pool, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DecimalChain)->Name("chain/Decimal");
BENCHMARK(BM_Int64Chain)->Name("chain/int64");

// The peers at one precision, rounding products and quotients to cents as Decimal does.
#if defined(VOSKEL_HAVE_DECIMAL64)
using Dec64 = std::decimal::decimal64;
Dec64 Dec64Of(std::int64_t Raw) {
  return std::decimal::make_decimal64(static_cast<long long>(Raw), -4);
}
Dec64 Dec64Round2(Dec64 X) {
  const Dec64 Half = X < Dec64(0) ? Dec64(-0.5) : Dec64(0.5);
  return std::decimal::make_decimal64(std::decimal::decimal64_to_long_long(X * Dec64(100) + Half),
                                      -2);
}
template <Op K>
void BM_Decimal64(benchmark::State& State) {
  const Operands& A = Amounts(Dist::Fixed);
  const Operands& B = RightOf(K, Dist::Fixed);
  std::vector<Dec64> X, Y;
  for (int I = 0; I < Pool; ++I) {
    X.push_back(Dec64Of(A.Raw[I]));
    Y.push_back(Dec64Of(B.Raw[I]));
  }
  std::vector<std::int64_t> Out(Pool);
  Stream(State, Out, [&](int I) -> std::int64_t {
    const Dec64 R = K == Op::Mul ? Dec64Round2(X[I] * Y[I]) : Dec64Round2(X[I] / Y[I]);
    return std::decimal::decimal64_to_long_long(R * Dec64(10000));
  });
}
BENCHMARK_TEMPLATE(BM_Decimal64, Op::Mul)->Name("fixed/multiply/decimal64");
BENCHMARK_TEMPLATE(BM_Decimal64, Op::Div)->Name("fixed/divide/decimal64");
#endif
#if defined(VOSKEL_HAVE_BOOST)
using Float50 = boost::multiprecision::cpp_dec_float_50;
template <Op K>
void BM_Float50(benchmark::State& State) {
  const Operands& A = Amounts(Dist::Fixed);
  const Operands& B = RightOf(K, Dist::Fixed);
  std::vector<Float50> X, Y;
  for (int I = 0; I < Pool; ++I) {
    X.push_back(Float50(A.Raw[I]) / 10000);
    Y.push_back(Float50(B.Raw[I]) / 10000);
  }
  std::vector<std::int64_t> Out(Pool);
  Stream(State, Out, [&](int I) -> std::int64_t {
    const Float50 R = K == Op::Mul ? Float50(X[I] * Y[I]) : Float50(X[I] / Y[I]);
    return boost::multiprecision::round(R * 100).convert_to<std::int64_t>() * 100;
  });
}
BENCHMARK_TEMPLATE(BM_Float50, Op::Mul)->Name("fixed/multiply/cpp_dec_float_50")->Iterations(20);
BENCHMARK_TEMPLATE(BM_Float50, Op::Div)->Name("fixed/divide/cpp_dec_float_50")->Iterations(5);
#endif

#define VOSKEL_POOL_OP(Label, K, D, Prefix)                                \
  BENCHMARK_TEMPLATE(BM_Decimal, K, D)->Name(Prefix "/" Label "/Decimal"); \
  BENCHMARK_TEMPLATE(BM_Int64, K, D)->Name(Prefix "/" Label "/int64");
#define VOSKEL_POOL_DIST(D, Prefix)                                           \
  VOSKEL_POOL_OP("add", Op::Add, D, Prefix)                                   \
  VOSKEL_POOL_OP("subtract", Op::Sub, D, Prefix)                              \
  VOSKEL_POOL_OP("multiply", Op::Mul, D, Prefix)                              \
  VOSKEL_POOL_OP("product", Op::Product, D, Prefix)                           \
  VOSKEL_POOL_OP("product_cents", Op::Cents, D, Prefix)                       \
  VOSKEL_POOL_OP("divide", Op::Div, D, Prefix)                                \
  VOSKEL_POOL_OP("remainder", Op::Mod, D, Prefix)                             \
  VOSKEL_POOL_OP("compare", Op::Compare, D, Prefix)                           \
  VOSKEL_POOL_OP("round", Op::Round, D, Prefix)                               \
  VOSKEL_POOL_OP("from_double", Op::FromDouble, D, Prefix)                    \
  BENCHMARK_TEMPLATE(BM_DecimalRead, D)->Name(Prefix "/read_text/Decimal");   \
  BENCHMARK_TEMPLATE(BM_FromChars, D)->Name(Prefix "/read_text/from_chars");  \
  BENCHMARK_TEMPLATE(BM_DecimalWrite, D)->Name(Prefix "/write_text/Decimal"); \
  BENCHMARK_TEMPLATE(BM_ToChars, D)->Name(Prefix "/write_text/to_chars");
VOSKEL_POOL_DIST(Dist::Fixed, "fixed")
VOSKEL_POOL_DIST(Dist::Random, "random")
VOSKEL_POOL_DIST(Dist::Positive, "positive")

}  // namespace

BENCHMARK_MAIN();
