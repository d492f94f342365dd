// The time a command took, as --timing reports it on stderr: "voskel: time: 12.345 ms".
#pragma once

#include <chrono>
#include <string>

namespace cli {

class Stopwatch {
 public:
  Stopwatch() : FStart(std::chrono::steady_clock::now()) {}
  // "12.345 ms": the milliseconds since the stopwatch was made, to the microsecond.
  std::string Text() const;
  // Writes the note when Wanted.
  void Report(bool Wanted) const;

 private:
  std::chrono::steady_clock::time_point FStart;
};

}  // namespace cli
