// A row counter on stderr for long reads, shown only when stderr is a terminal and only once a
// read has taken a while, so short commands and redirected output stay quiet.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace cli {

class Progress {
 public:
  // What is being counted, e.g. "rows read". Allowed is false when the counter would get in the
  // way (results streaming to the same terminal).
  explicit Progress(std::string What, bool Allowed = true);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Call after each unit of work with the count so far; cheap when nothing is shown.
  void Update(std::size_t Count);
  // Removes the counter line.
  void Done();

 private:
  std::string FWhat;
  bool FEnabled;
  bool FShown = false;
  std::size_t FWidth = 0;  // the columns of the line shown
  std::chrono::milliseconds FDelay;
  std::chrono::steady_clock::time_point FStart;
  std::chrono::steady_clock::time_point FLast;
};

}  // namespace cli
