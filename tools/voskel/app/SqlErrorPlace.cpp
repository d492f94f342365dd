// The error's line and caret.
#include "SqlErrorPlace.h"

#include <algorithm>

#include "Encoding.h"
#include "GridOutput.h"
#include "vcl/Db.h"

namespace cli {

namespace {

// Characters shown on either side of the error's in a line longer than twice this.
constexpr std::size_t kContext = 36;

}  // namespace

std::string ErrorPlaceLines(const AnsiString& Statement, int Position, int FirstLine) {
  if (Position <= 0) return std::string();
  const std::string& text = Statement.str();
  // The framework's text has one byte a character.
  const std::size_t at = std::min(static_cast<std::size_t>(Position - 1), text.size());
  const std::size_t lineStart = at == 0 ? 0 : text.rfind('\n', at - 1) + 1;
  std::size_t lineEnd = text.find('\n', at);
  if (lineEnd == std::string::npos) lineEnd = text.size();
  if (lineEnd > lineStart && text[lineEnd - 1] == '\r') --lineEnd;
  const long long line =
      static_cast<long long>(FirstLine) +
      std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(lineStart), '\n');
  std::size_t from = lineStart, to = lineEnd;
  const std::size_t column = std::min(at, lineEnd) - lineStart;
  if (lineEnd - lineStart > 2 * kContext) {
    from = lineStart + (column > kContext ? column - kContext : 0);
    to = std::min(lineEnd, from + 2 * kContext);
  }
  // A tab would move the caret by the terminal's own rule, a control character show as more.
  std::string shown = text.substr(from, to - from);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  const std::string before = ToTerminal(AnsiString(shown.substr(0, std::min(at, to) - from)));
  std::string head = "LINE " + std::to_string(line) + ": ";
  if (from > lineStart) head += "...";
  std::string out = head + ToTerminal(AnsiString(shown));
  if (to < lineEnd) out += "...";
  return out + "\n" + std::string(DisplayWidth(head) + DisplayWidth(before), ' ') + "^\n";
}

std::string ErrorPlaceLines(const Sysutils::Exception& Error, const AnsiString& Statement,
                            int FirstLine) {
  const auto* database = dynamic_cast<const Db::EDatabaseError*>(&Error);
  return database ? ErrorPlaceLines(Statement, database->ErrorPosition, FirstLine) : std::string();
}

}  // namespace cli
