// The Windows side of the terminal's size: the visible window of the console's screen buffer.
#if defined(_WIN32)
#include <windows.h>

#include "TerminalSize.h"

namespace cli {

TerminalSize SystemTerminalSize() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return {};
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (columns <= 0 || rows <= 0) return {};
  return {static_cast<std::size_t>(columns), static_cast<std::size_t>(rows)};
}

}  // namespace cli

#endif  // _WIN32
