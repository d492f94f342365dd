// Splitting an SQL script into its statements, for engines that run one statement at a time.
#pragma once

#include <string>
#include <vector>

namespace cli {

// The statements of Script, split at semicolons outside quoted texts ('...', "...") and
// comments (-- to the end of the line, /* ... */); comments and surrounding blanks are dropped
// and empty statements skipped.
std::vector<std::string> SplitSqlScript(const std::string& Script);

}  // namespace cli
