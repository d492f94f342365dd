// The project's own scripts (scripts/pg-server, pg-pooler, pg-cluster) run from a test or a
// benchmark through the shell.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace voskel::test {

// Text in single quotes for the shell.
std::string ShellQuoted(const std::string& Text);

// Runs scripts/<Name> with Args, and Environment set for it alone; returns what it printed
// without the trailing line ends. std::runtime_error, with the output, when it fails.
std::string RunScript(const std::string& Name, const std::vector<std::string>& Args,
                      const std::vector<std::pair<std::string, std::string>>& Environment = {});

}  // namespace voskel::test
