// voskel calc EXPRESSION [--precision N]
#pragma once

#include "Arguments.h"

namespace cli {

const CommandSyntax& CalcSyntax();
int RunCalc(const ParsedArguments& Args);

}  // namespace cli
