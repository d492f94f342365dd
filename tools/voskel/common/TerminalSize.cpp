// The terminal's size: the system's answer, COLUMNS and LINES; the POSIX side (TIOCGWINSZ).
#include "TerminalSize.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#if !defined(_WIN32)
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace cli {

namespace {

// A positive whole number in the variable Name, else Fallback.
std::size_t FromEnvironment(const char* Name, std::size_t Fallback) {
  const char* text = std::getenv(Name);
  if (!text || !*text) return Fallback;
  std::size_t value = 0;
  const char* end = text + std::strlen(text);
  const auto [last, ec] = std::from_chars(text, end, value);
  return ec == std::errc() && last == end && value > 0 && value < 100000 ? value : Fallback;
}

}  // namespace

TerminalSize OutputTerminalSize() {
  TerminalSize size = SystemTerminalSize();
  if (size.Columns == 0) return {};
  size.Columns = FromEnvironment("COLUMNS", size.Columns);
  size.Rows = FromEnvironment("LINES", size.Rows);
  return size;
}

#if !defined(_WIN32)
TerminalSize SystemTerminalSize() {
  winsize window{};
  if (isatty(STDOUT_FILENO) != 1 || ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) != 0) return {};
  // A terminal that reports no size (a serial line) is taken as the usual 80 by 24.
  return {window.ws_col ? window.ws_col : 80u, window.ws_row ? window.ws_row : 24u};
}
#endif

}  // namespace cli
