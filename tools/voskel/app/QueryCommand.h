// voskel query DATABASE SQL [options]
#pragma once

#include "Arguments.h"

namespace cli {

const CommandSyntax& QuerySyntax();
int RunQuery(const ParsedArguments& Args);

}  // namespace cli
