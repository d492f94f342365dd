// Where the SQL of query and exec comes from: the SQL argument, standard input when it is "-",
// or the file that --file (-f) names ("-" again for standard input).
#pragma once

#include "Arguments.h"
#include "vcl/System.h"

namespace cli {

// The option definition of --file, for a command's description.
OptionDef SqlFileOption();

// The SQL text in the framework's code page; a UTF-8 byte order mark at the start of a file is
// dropped. Failure for a file that cannot be read or a NUL byte in the text; UsageError for text
// that is not valid in the terminal's codeset or that Windows-1251 cannot hold.
AnsiString ReadSql(const ParsedArguments& Args, std::size_t Position);

}  // namespace cli
