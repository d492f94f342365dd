// The Windows line reader: lines read plainly from standard input, a console's own editing
// (its F7 list, arrows) the only one, and no history file.
#if defined(_WIN32)
#include <iostream>

#include "Interrupts.h"
#include "LineReader.h"

namespace cli {

struct LineReader::State {
  bool Edit = false;
};

LineReader::LineReader(bool Edit, std::string) : FState(new State) {
  FState->Edit = Edit;
}

LineReader::~LineReader() = default;

LineReader::Result LineReader::Read(const std::string& Prompt, std::string& Line) {
  if (FState->Edit) std::cout << Prompt << std::flush;
  if (std::getline(std::cin, Line)) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    return Result::Line;
  }
  if (InterruptSignal()) {
    std::cin.clear();
    return Result::Interrupted;
  }
  return Result::End;
}

void LineReader::Remember(const std::string&) {}

std::string LineReader::DefaultHistoryFile() {
  return std::string();
}

}  // namespace cli
#endif
