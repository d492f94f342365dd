// voskel form FILE [--database DATABASE] [--dataset NAME] [--csv] [--edit] [--write]
#pragma once

#include <string>
#include <vector>

namespace cli {

int RunForm(const std::vector<std::string>& Args);

}  // namespace cli
