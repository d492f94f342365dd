// voskel verify DATABASE [TABLE...]
#pragma once

#include <string>
#include <vector>

namespace cli {

int RunVerify(const std::vector<std::string>& Args);

}  // namespace cli
