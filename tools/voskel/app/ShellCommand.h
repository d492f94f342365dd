// voskel shell DATABASE [options]
#pragma once

#include <string>
#include <vector>

namespace cli {

int RunShell(const std::vector<std::string>& Args);

}  // namespace cli
