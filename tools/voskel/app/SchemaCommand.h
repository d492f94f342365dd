// voskel schema DATABASE [TABLE...]
#pragma once

#include <string>
#include <vector>

namespace cli {

int RunSchema(const std::vector<std::string>& Args);

}  // namespace cli
