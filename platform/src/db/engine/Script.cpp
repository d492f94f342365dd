// Splitting a script into statements where its engine ends them.
#include <algorithm>

#include "Engine.h"
#include "SqlText.h"

namespace Db::Engine {

namespace {

int LinesIn(std::string_view Text) {
  return static_cast<int>(std::count(Text.begin(), Text.end(), '\n'));
}

}  // namespace

std::vector<TScriptStatement> SplitScript(std::string_view DatabaseName, std::string_view Script) {
  const std::size_t nul = Script.find('\0');
  if (nul != std::string_view::npos)
    DatabaseError("The SQL script holds a NUL byte on line " +
                  AnsiString(std::to_string(LinesIn(Script.substr(0, nul)) + 1)));
  const TEngine& engine = EngineFor(DatabaseName);
  // SkipBlanksAndComments reads up to a NUL.
  const std::string text(Script);
  std::vector<TScriptStatement> statements;
  int line = 1;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t begin =
        static_cast<std::size_t>(SkipBlanksAndComments(text.c_str() + at, ";") - text.c_str());
    line += LinesIn(std::string_view(text).substr(at, begin - at));
    if (begin >= text.size()) break;
    const std::size_t end = std::max(begin + 1, engine.StatementEnd(text, begin));
    std::size_t last = end;
    while (last > begin && static_cast<unsigned char>(text[last - 1]) <= 32) --last;
    statements.push_back({text.substr(begin, last - begin), line});
    line += LinesIn(std::string_view(text).substr(begin, end - begin));
    at = end;
  }
  return statements;
}

}  // namespace Db::Engine
