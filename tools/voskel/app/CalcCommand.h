// voskel calc EXPRESSION [--precision N]
#pragma once

#include <string>
#include <vector>

namespace cli {

int RunCalc(const std::vector<std::string>& Args);

}  // namespace cli
