// Scratch folders by mkdtemp (PosixCompat.h has it for Windows).
#include "support/TempDir.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

#include "PosixCompat.h"

namespace voskel::test {

TempDir::TempDir(const std::string& Prefix) {
  // mkdtemp writes the chosen characters over the X's in place, so the string must be writable and
  // holds the real path afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / (Prefix + "XXXXXX")).string();
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("cannot make a temporary folder like " + pattern);
  FPath = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form reports failure without throwing, which a destructor must not do; a folder
  // that cannot be removed is left behind.
  std::filesystem::remove_all(FPath, ec);
}

std::string TempDir::operator/(const std::string& Name) const {
  return FPath.string() + "/" + Name;
}

}  // namespace voskel::test
