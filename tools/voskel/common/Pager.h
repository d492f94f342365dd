// Output longer than the terminal's screen goes through a pager (PAGER, else "less -FRX"), as
// it is written: what std::cout receives is held back until it fills the screen, then the pager
// is started and takes it; output that ends first is written as it is. Once the user leaves the
// pager, what follows is dropped and Quit tells the writer to stop. Windows has no pager.
#pragma once

#include <memory>

namespace cli {

class Pager {
 public:
  // Pages std::cout from here on when Enabled and standard output is a terminal.
  explicit Pager(bool Enabled);
  // Writes what is held back, or closes the pager's input and waits for it to end; Failure
  // when the pager could not be run (the shell could not find it), as the output never showed.
  void Finish();
  // Finish, for a writer that failed already: no word of the pager.
  ~Pager();
  Pager(const Pager&) = delete;
  Pager& operator=(const Pager&) = delete;

  // The pager ended before the output did: the rest is not wanted.
  bool Quit() const noexcept;

 private:
  class Buffer;
  std::unique_ptr<Buffer> FBuffer;
};

}  // namespace cli
