// voskel exec DATABASE SQL [options]
#pragma once

#include "Arguments.h"

namespace cli {

const CommandSyntax& ExecSyntax();
int RunExec(const ParsedArguments& Args);

}  // namespace cli
