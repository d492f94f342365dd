// Where a statement of a PostgreSQL script ends, read as the server's lexer reads it.
#pragma once

#include <cstddef>
#include <string_view>

namespace Db::Engine {

// Just past the ';' that ends the statement starting at From, or Script.size(). A ';' closes
// nothing inside '...' (quotes doubled), E'...' (backslash escapes too), "...", $tag$...$tag$,
// -- and (nested) /* */ comments, brackets, or the BEGIN ... END body of a
// CREATE [OR REPLACE] FUNCTION or PROCEDURE written in SQL.
std::size_t PgStatementEnd(std::string_view Script, std::size_t From) noexcept;

}  // namespace Db::Engine
