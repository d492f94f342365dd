// setenv and unsetenv (PosixCompat.h has them for Windows).
#include "support/ScopedEnv.h"

#include <stdlib.h>

#include "PosixCompat.h"

namespace voskel::test {

ScopedEnv::ScopedEnv(const std::string& Name, const std::string& Value) : FName(Name) {
  if (const char* old = getenv(Name.c_str())) FOld = old;
  setenv(Name.c_str(), Value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (FOld)
    setenv(FName.c_str(), FOld->c_str(), 1);
  else
    unsetenv(FName.c_str());
}

}  // namespace voskel::test
