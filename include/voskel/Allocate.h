// Allocate and Split: an amount divided into parts by weights, exactly, so that no cent is lost or
// invented and each cent that cannot be divided goes to the part with the best claim to it.
//
// The rule (largest remainder)
//   The work is in steps of the amount's precision (0.01 at precision 2). Each part first gets
//   the whole steps of its exact share, Amount * w / W (W the sum of the weights), computed in
//   integers. The steps left over, fewer than the number of parts, go one each to the parts whose
//   exact shares had the most cut off (the largest remainders), ties to the earlier part. Every
//   part has the amount's precision.
//     Split(100.00, 3)                   -> 33.34, 33.33, 33.33
//     Allocate(987.65, {48, 41, 11})     -> 474.07, 404.94, 108.64  (the exact shares leave 0.2,
//                                           0.65 and 0.15 of a cent: the second part gets it)
//     Allocate(0.03, {75, 25})           -> 0.02, 0.01
//     Allocate(99.99, {75, 25})          -> 74.99, 25.00   (74.9925 and 24.9975)
//     Allocate(10.00, {0.75, 0.25})      -> 7.50, 2.50     (Decimal weights: their ratio counts)
//     Allocate(-100.00, {1, 1, 1})       -> -33.34, -33.33, -33.33
//     Allocate(5, {1, 0, 1})             -> 3, 0, 2        (precision 0: whole units)
//
// Guarantees
//   - The parts add up exactly to the amount, and there is one part per weight, in order.
//   - Each part lies within one step of its exact share: 33.33 <= 33.3333... < 33.34.
//   - A negative amount is allocated as its magnitude and every part is negated, so the parts
//     keep the amount's sign. A zero weight gets exactly 0.
//   - The weights are used exactly, whatever their size: a weight sum beyond 64 bits is handled,
//     not refused, and no floating point is involved anywhere.
//   - Nothing allocates except the result vector: a call that succeeds allocates once. The time
//     is linear in the number of parts.
//
// Errors raise Exception (vcl/SysUtils.h) with a message in Windows-1251 and return nothing: no
// weights, a negative weight (the message names the part, counting from 1), weights that are
// all zero, and Split into 0 parts. A result vector too large for memory raises std::bad_alloc.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "voskel/Decimal.h"
#include "voskel/Export.h"

namespace Voskel {

// One part per weight; integer weights are ratios: {3, 1} is 75/25.
VOSKEL_API std::vector<Decimal> Allocate(const Decimal& Amount,
                                         const std::vector<std::int64_t>& Weights);

// Decimal weights count by their exact values, whatever their precisions: {0.75, 0.25} and
// {3, 1} allocate alike.
VOSKEL_API std::vector<Decimal> Allocate(const Decimal& Amount,
                                         const std::vector<Decimal>& Weights);

// The same for weights written in place, Allocate(Amount, {3, 1}) or Allocate(Amount, {Rate,
// Rest}) with Decimals: a braced list would otherwise fit both vectors (a Decimal converts to int,
// and {5} could be a vector's size).
VOSKEL_API std::vector<Decimal> Allocate(const Decimal& Amount,
                                         std::initializer_list<std::int64_t> Weights);
VOSKEL_API std::vector<Decimal> Allocate(const Decimal& Amount,
                                         std::initializer_list<Decimal> Weights);

// Parts equal weights: the first Amount mod Parts parts get one step more than the rest.
VOSKEL_API std::vector<Decimal> Split(const Decimal& Amount, unsigned int Parts);

}  // namespace Voskel
