// The Windows side of the pager: there is none; the console scrolls.
#if defined(_WIN32)
#include "Pager.h"

namespace cli {

class Pager::Buffer {};

Pager::Pager(bool) {}

Pager::~Pager() = default;

void Pager::Finish() {}

bool Pager::Quit() const noexcept {
  return false;
}

}  // namespace cli

#endif  // _WIN32
