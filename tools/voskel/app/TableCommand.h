// voskel table DATABASE TABLE [options] [--append FIELD=VALUE...]
#pragma once

#include "Arguments.h"

namespace cli {

const CommandSyntax& TableSyntax();
int RunTable(const ParsedArguments& Args);

}  // namespace cli
