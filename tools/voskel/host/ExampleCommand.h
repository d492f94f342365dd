// voskel example --create DATABASE | --sql
#pragma once

#include "Arguments.h"

namespace cli {

const CommandSyntax& ExampleSyntax();
int RunExample(const ParsedArguments& Args);

}  // namespace cli
