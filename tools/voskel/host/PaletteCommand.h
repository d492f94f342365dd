// voskel palette [--package PATH] [--csv] [--export-icons DIR]
#pragma once

#include "Arguments.h"

namespace cli {

const CommandSyntax& PaletteSyntax();
int RunPalette(const ParsedArguments& Args);

}  // namespace cli
