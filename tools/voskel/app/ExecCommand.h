// voskel exec DATABASE SQL [options]
#pragma once

#include <string>
#include <vector>

namespace cli {

int RunExec(const std::vector<std::string>& Args);

}  // namespace cli
