// voskel query DATABASE SQL [options]
#pragma once

#include <string>
#include <vector>

namespace cli {

int RunQuery(const std::vector<std::string>& Args);

}  // namespace cli
