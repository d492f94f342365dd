// voskel import DATABASE TABLE FILE [--json | --jsonl] [--batch N]
#pragma once

#include <string>
#include <vector>

namespace cli {

int RunImport(const std::vector<std::string>& Args);

}  // namespace cli
