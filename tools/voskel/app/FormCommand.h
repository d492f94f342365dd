// voskel form FILE [--database DATABASE] [--dataset NAME] [--csv] [--edit] [--write]
#pragma once

#include "Arguments.h"

namespace cli {

const CommandSyntax& FormSyntax();
int RunForm(const ParsedArguments& Args);

}  // namespace cli
