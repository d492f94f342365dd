// The stderr row counter.
#include "Progress.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "GridOutput.h"

namespace cli {

namespace {

constexpr auto kInterval = std::chrono::milliseconds(200);

// Half a second, or VOSKEL_PROGRESS_DELAY_MS (the end-to-end tests set 0 to see the counter).
std::chrono::milliseconds Delay() {
  const char* text = std::getenv("VOSKEL_PROGRESS_DELAY_MS");
  if (!text || !*text) return std::chrono::milliseconds(500);
  char* end = nullptr;
  const long ms = std::strtol(text, &end, 10);
  return *end || ms < 0 || ms > 60000 ? std::chrono::milliseconds(500)
                                      : std::chrono::milliseconds(ms);
}

}  // namespace

Progress::Progress(std::string What, bool Allowed)
    : FWhat(std::move(What)),
      FEnabled(Allowed && isatty(STDERR_FILENO) != 0),
      FDelay(Delay()),
      FStart(std::chrono::steady_clock::now()),
      FLast(FStart) {}

Progress::~Progress() {
  Done();
}

void Progress::Update(std::size_t Count) {
  // Looking at the clock on every row would cost more than the rows; every 256th is enough.
  if (!FEnabled || (Count & 0xFF) != 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - FStart < FDelay || (FShown && now - FLast < kInterval)) return;
  FLast = now;
  FShown = true;
  // Through std::cerr, as the program's other text, which on a Windows console is Unicode.
  const std::string line = "voskel: " + std::to_string(Count) + " " + FWhat + "...";
  FWidth = DisplayWidth(line);
  std::cerr << '\r' << line << std::flush;
}

void Progress::Done() {
  if (!FShown) return;
  FShown = false;
#if defined(_WIN32)
  // A Windows console takes no escape sequences unless the program asks for them: the line is
  // overwritten with blanks.
  std::cerr << '\r' << std::string(FWidth, ' ') << '\r' << std::flush;
#else
  std::cerr << "\r\033[K" << std::flush;
#endif
}

}  // namespace cli
