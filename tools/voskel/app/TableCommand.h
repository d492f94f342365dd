// voskel table DATABASE TABLE [options] [--append FIELD=VALUE...]
#pragma once

#include <string>
#include <vector>

namespace cli {

int RunTable(const std::vector<std::string>& Args);

}  // namespace cli
