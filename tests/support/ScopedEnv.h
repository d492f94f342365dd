// An environment variable set for the life of the object, then restored (or removed again).
#pragma once

#include <optional>
#include <string>

namespace voskel::test {

class ScopedEnv {
 public:
  ScopedEnv(const std::string& Name, const std::string& Value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string FName;
  std::optional<std::string> FOld;
};

}  // namespace voskel::test
