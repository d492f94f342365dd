// The --timing note.
#include "Stopwatch.h"

#include <cstdint>

#include "Console.h"

namespace cli {

// Measures from construction and writes the result as milliseconds or as a note; reading does not
// stop it, so a later call gives a longer time.
std::string Stopwatch::Text() const {
  const auto elapsed = std::chrono::steady_clock::now() - FStart;
  const std::int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
  std::string fraction = std::to_string(us % 1000);
  // Pads to three digits: 12005 us gives "12.005 ms", not "12.5 ms".
  fraction.insert(0, 3 - fraction.size(), '0');
  return std::to_string(us / 1000) + "." + fraction + " ms";
}

void Stopwatch::Report(bool Wanted) const {
  if (Wanted) PrintNote("time: " + Text());
}

}  // namespace cli
