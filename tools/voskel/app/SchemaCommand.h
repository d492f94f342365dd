// voskel schema DATABASE [TABLE...]
#pragma once

#include "Arguments.h"

namespace cli {

const CommandSyntax& SchemaSyntax();
int RunSchema(const ParsedArguments& Args);

}  // namespace cli
