// Where in a statement the engine placed an error, shown as psql shows it: the statement's line
// (numbered as in its script) and a caret under the character.
#pragma once

#include <string>

#include "vcl/SysUtils.h"

namespace cli {

// "LINE 3: selec 1\n        ^\n" in the terminal's encoding, for the character at Position (1 for
// the first) of Statement, whose first line is line FirstLine of its script; empty when Position
// is 0. A long line is cut to the part around the character, with "..." where it is cut.
std::string ErrorPlaceLines(const AnsiString& Statement, int Position, int FirstLine);
// The same for Error when it is a database error the engine placed in Statement, else empty.
std::string ErrorPlaceLines(const Sysutils::Exception& Error, const AnsiString& Statement,
                            int FirstLine);

}  // namespace cli
