// The voskel commands: their names and one-line summaries, and which host runs each. The
// program itself plays the design environment (palette) and runs the example; the application
// commands run in the application module, which is linked with the package as an application
// built with run-time packages is.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct CommandInfo {
  const char* Name;
  const char* Summary;
  bool InApplication;  // runs in the application module
};

const std::vector<CommandInfo>& AllCommands();
// The entry of Name, or null.
const CommandInfo* FindCommand(const std::string& Name);
// The summary of a command that exists.
std::string CommandSummary(const std::string& Name);

}  // namespace cli
