// The writer side of the durability test: posts rows through a TTable and reports each
// acknowledged id, in the forked child on POSIX systems and in the writer program on Windows.
#pragma once

#include <cstdint>
#include <string>

namespace voskel::test {

// 1.0101 per id: four places, exact in SQLite's 15 digits.
inline std::int64_t AmountRaw(std::int64_t Id) {
  return Id * 10101;
}

// Posts ids First, First + 1, ... into File's PAYMENTS table, writing each id to the descriptor
// Out (8 raw bytes) once its Post has returned; ends the process, never returns.
[[noreturn]] void PostRows(const std::string& File, std::int64_t First, int Out);

}  // namespace voskel::test
