// voskel shell DATABASE [options]
#pragma once

#include "Arguments.h"

namespace cli {

const CommandSyntax& ShellSyntax();
int RunShell(const ParsedArguments& Args);

}  // namespace cli
