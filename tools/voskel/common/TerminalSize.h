// The size of the terminal standard output writes to, for fitting the grid to its width and
// paging output longer than its height.
#pragma once

#include <cstddef>

namespace cli {

struct TerminalSize {
  std::size_t Columns = 0;
  std::size_t Rows = 0;
};

// Zero columns and rows when standard output is no terminal. At a terminal COLUMNS and LINES,
// when set to a positive number, stand in for what the terminal reports.
TerminalSize OutputTerminalSize();

// The size the system reports for standard output's terminal (zero for none); each system
// has its own.
TerminalSize SystemTerminalSize();

}  // namespace cli
