// voskel example --create DATABASE | --sql
#pragma once

#include <string>
#include <vector>

namespace cli {

int RunExample(const std::vector<std::string>& Args);

}  // namespace cli
