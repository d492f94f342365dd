// The writer side of the durability test: stores rows through a TTable or a script and reports
// each acknowledged id, in the forked child on POSIX systems and in the writer program on Windows.
#pragma once

#include <cstdint>
#include <string>

namespace voskel::test {

// 1.0101 per id: four places, exact in SQLite's 15 digits.
inline std::int64_t AmountRaw(std::int64_t Id) {
  return Id * 10101;
}

// How the writer stores its rows: one TTable Post each, or scripts with their own transaction
// control (BEGIN, two INSERTs, COMMIT) run statement by statement through a TQuery on a
// TDatabase's connection, as voskel exec runs a script.
enum class WriteKind { Posts, Scripts };

// Stores ids First, First + 1, ... into File's PAYMENTS table, writing each id to the descriptor
// Out (8 raw bytes) once its Post, or its script's COMMIT, has returned; ends the process, never
// returns.
[[noreturn]] void PostRows(const std::string& File, std::int64_t First, int Out, WriteKind Kind);

}  // namespace voskel::test
