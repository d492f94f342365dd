// voskel import DATABASE TABLE FILE [--json | --jsonl] [--batch N]
#pragma once

#include "Arguments.h"

namespace cli {

const CommandSyntax& ImportSyntax();
int RunImport(const ParsedArguments& Args);

}  // namespace cli
