// voskel palette [--package PATH] [--csv] [--export-icons DIR]
#pragma once

#include <string>
#include <vector>

namespace cli {

int RunPalette(const std::vector<std::string>& Args);

}  // namespace cli
