// Reading SQL text the way both engines must agree on it: what lies between statements.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Db::Engine {

// The first byte of P that is not white space (any byte up to 32), inside a "--" line comment or
// a "/* */" comment, or one of Also (";" between statements, "(" ahead of a bracketed query).
// P must end with a NUL, which is returned at the end of the text.
const char* SkipBlanksAndComments(const char* P, std::string_view Also) noexcept;

// Where the quoted text, quoted identifier or comment that begins at Sql[At] ends (one past
// it); At itself when none begins there. Known: '...' with a doubled quote inside, E'...' also
// with backslash escapes, $$...$$ and $tag$...$tag$ (PostgreSQL's dollar quoting), "..." and
// `...`, "--" to the end of the line, and "/* */", nested when NestedComments (PostgreSQL)
// and not otherwise (SQLite). One left open runs to the end of the text.
std::size_t SkipQuotedOrComment(std::string_view Sql, std::size_t At, bool NestedComments) noexcept;
// The same, with Closed false when what begins there runs to the end of Sql unclosed.
std::size_t SkipQuotedOrComment(std::string_view Sql, std::size_t At, bool NestedComments,
                                bool& Closed) noexcept;

// A set of bytes looked up in a table, for the scanners that pass over runs of bytes none of
// which can begin what they look for.
struct TByteSet {
  bool Is[256] = {};
  constexpr explicit TByteSet(std::string_view Bytes) {
    for (const char c : Bytes) Is[static_cast<unsigned char>(c)] = true;
  }
  constexpr bool operator()(char C) const { return Is[static_cast<unsigned char>(C)]; }
};

// Whether Word is Lower (a keyword in small letters), ASCII letters compared without case.
bool SameWordNoCase(std::string_view Word, const char* Lower) noexcept;

// Message with the part between its first and last double quote cut to its first Limit bytes
// and "...": an engine quotes the text near an error, which after a quote left open is the rest
// of the script.
std::string ShortenQuotedText(std::string Message, std::size_t Limit = 80);

}  // namespace Db::Engine
