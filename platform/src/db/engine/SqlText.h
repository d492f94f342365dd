// Reading SQL text the way both engines must agree on it: what lies between statements.
#pragma once

#include <string_view>

namespace Db::Engine {

// The first byte of P that is not white space (any byte up to 32), inside a "--" line comment or
// a "/* */" comment, or one of Also (";" between statements, "(" ahead of a bracketed query).
// P must end with a NUL, which is returned at the end of the text.
const char* SkipBlanksAndComments(const char* P, std::string_view Also) noexcept;

}  // namespace Db::Engine
