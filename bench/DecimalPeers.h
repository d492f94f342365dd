// The peers the Decimal benchmarks run beside, where the toolchain has them: Boost's
// cpp_dec_float (found by CMake) and GCC's decimal64.
#pragma once

#if defined(VOSKEL_HAVE_BOOST)
#include <boost/multiprecision/cpp_dec_float.hpp>
#endif
// GCC's decimal floating point is a GCC extension that clang does not compile.
#if !defined(__clang__) && __has_include(<decimal/decimal>)
#include <decimal/decimal>
#define VOSKEL_HAVE_DECIMAL64 1
#endif
