// Splitting a script into statements where its engine ends them.
#include <algorithm>

#include "Engine.h"
#include "SqlText.h"
#include "vcl/Blanks.h"

namespace Db::Engine {

namespace {

int LinesIn(std::string_view Text) {
  int lines = 0;
  for (std::size_t at = Text.find('\n'); at != std::string_view::npos; at = Text.find('\n', at + 1))
    ++lines;
  return lines;
}

// Past the blanks, comments and empty statements from At on, comments read as the engine does.
// A "/*" comment left open is an error where comments nest (PostgreSQL refuses one), rather
// than the rest of the script read as a comment; SQLite reads it to the end as a comment.
std::size_t NextStatement(std::string_view Text, std::size_t At, bool NestedComments, int Line) {
  const std::size_t from = At;
  while (At < Text.size()) {
    const char c = Text[At];
    const char next = At + 1 < Text.size() ? Text[At + 1] : '\0';
    if (System::IsBlank(c) || c == ';') {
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

TScriptSplitter::TScriptSplitter(std::string_view DatabaseName, std::string_view Script)
    : FEngine(EngineFor(DatabaseName)), FText(Script) {
  const std::size_t nul = Script.find('\0');
  if (nul != std::string_view::npos)
    DatabaseError("The SQL script holds a NUL byte on line " +
                  AnsiString(std::to_string(LinesIn(Script.substr(0, nul)) + 1)));
}

bool TScriptSplitter::Next(TScriptStatement& Statement) {
  const std::string_view text = FText;
  const std::size_t begin = NextStatement(text, FAt, FEngine.NestedComments(), FLine);
  FLine += LinesIn(text.substr(FAt, begin - FAt));
  FAt = begin;
  if (begin >= text.size()) return false;
  const std::size_t end = std::max(begin + 1, FEngine.StatementEnd(text, begin));
  std::size_t last = end;
  while (last > begin && System::IsBlank(text[last - 1])) --last;
  Statement.Text.assign(text.substr(begin, last - begin));
  Statement.Line = FLine;
  FLine += LinesIn(text.substr(begin, end - begin));
  FAt = end;
  return true;
}

std::vector<TScriptStatement> SplitScript(std::string_view DatabaseName, std::string_view Script) {
  TScriptSplitter splitter(DatabaseName, Script);
  std::vector<TScriptStatement> statements;
  for (TScriptStatement s; splitter.Next(s);) statements.push_back(std::move(s));
  return statements;
}

}  // namespace Db::Engine
