// The stderr row counter.
#include "Progress.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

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
  const int written = std::fprintf(stderr, "\rvoskel: %zu %s...", Count, FWhat.c_str());
  if (written > 0) FWidth = static_cast<std::size_t>(written);
  std::fflush(stderr);
}

void Progress::Done() {
  if (!FShown) return;
  FShown = false;
#if defined(_WIN32)
  // A Windows console takes no escape sequences unless the program asks for them: the line is
  // overwritten with blanks.
  std::fputs(("\r" + std::string(FWidth, ' ') + "\r").c_str(), stderr);
#else
  std::fputs("\r\033[K", stderr);
#endif
  std::fflush(stderr);
}

}  // namespace cli
