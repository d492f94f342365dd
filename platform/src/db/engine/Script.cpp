// Splitting a script into statements where its engine ends them.
#include <algorithm>

#include "Engine.h"
#include "SqlText.h"

namespace Db::Engine {

namespace {

int LinesIn(std::string_view Text) {
  return static_cast<int>(std::count(Text.begin(), Text.end(), '\n'));
}

// Past the blanks, comments and empty statements from At on, comments read as the engine does.
// A "/*" comment left open is an error where comments nest (PostgreSQL refuses one), rather
// than the rest of the script read as a comment; SQLite reads it to the end as a comment.
std::size_t NextStatement(std::string_view Text, std::size_t At, bool NestedComments, int Line) {
  const std::size_t from = At;
  while (At < Text.size()) {
    const char c = Text[At];
    const char next = At + 1 < Text.size() ? Text[At + 1] : '\0';
    if (static_cast<unsigned char>(c) <= 32 || c == ';') {
      ++At;
    } else if ((c == '-' && next == '-') || (c == '/' && next == '*')) {
      bool closed;
      const std::size_t end = SkipQuotedOrComment(Text, At, NestedComments, closed);
      if (!closed && c == '/' && NestedComments)
        DatabaseError("syntax error: the /* comment that begins on line " +
                      AnsiString(std::to_string(Line + LinesIn(Text.substr(from, At - from)))) +
                      " of the script is not closed (a /* inside a comment opens another)");
      At = end;
    } else {
      break;
    }
  }
  return At;
}

}  // namespace

std::vector<TScriptStatement> SplitScript(std::string_view DatabaseName, std::string_view Script) {
  const std::size_t nul = Script.find('\0');
  if (nul != std::string_view::npos)
    DatabaseError("The SQL script holds a NUL byte on line " +
                  AnsiString(std::to_string(LinesIn(Script.substr(0, nul)) + 1)));
  const TEngine& engine = EngineFor(DatabaseName);
  const std::string_view text = Script;
  std::vector<TScriptStatement> statements;
  int line = 1;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t begin = NextStatement(text, at, engine.NestedComments(), line);
    line += LinesIn(text.substr(at, begin - at));
    if (begin >= text.size()) break;
    const std::size_t end = std::max(begin + 1, engine.StatementEnd(text, begin));
    std::size_t last = end;
    while (last > begin && static_cast<unsigned char>(text[last - 1]) <= 32) --last;
    statements.push_back({std::string(text.substr(begin, last - begin)), line});
    line += LinesIn(text.substr(begin, end - begin));
    at = end;
  }
  return statements;
}

}  // namespace Db::Engine
