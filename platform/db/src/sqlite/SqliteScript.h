// Where a statement of an SQLite script ends, read as sqlite3_complete reads it, in one pass.
#pragma once

#include <cstddef>
#include <string_view>

namespace Db::Engine {

// Just past the first ';' at which the text from From on is a complete statement for
// sqlite3_complete, or Script.size(): a ';' closes nothing inside '...', "...", `...`, [...],
// -- and /* */ comments, or a CREATE [TEMP] TRIGGER before its END. Each byte is read once, so
// a quote left open costs no more than the script's length.
std::size_t SqliteStatementEnd(std::string_view Script, std::size_t From) noexcept;

}  // namespace Db::Engine
