// voskel verify DATABASE [TABLE...]
#pragma once

#include "Arguments.h"

namespace cli {

const CommandSyntax& VerifySyntax();
int RunVerify(const ParsedArguments& Args);

}  // namespace cli
