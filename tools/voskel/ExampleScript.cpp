// The SQL script splitter.
#include "ExampleScript.h"

namespace cli {

namespace {

// Cuts an SQL script into statements in one pass, gathering text in a buffer that each semicolon
// outside quotes and comments, and finally the end of the script, trims and hands over.
std::string Trimmed(const std::string& Text) {
  const std::size_t first = Text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return Text.substr(first, Text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::vector<std::string> SplitSqlScript(const std::string& Script) {
  std::vector<std::string> statements;
  std::string current;
  const std::size_t n = Script.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = Script[i];
    if (c == '\'' || c == '"') {
      // A doubled quote inside the text is part of it; the loop takes it as close-and-reopen.
      const std::size_t close = Script.find(c, i + 1);
      // An unclosed quote takes the rest of the script. The index stops on the closing quote, as
      // the loop's own increment steps past it.
      const std::size_t end = close == std::string::npos ? n : close + 1;
      current.append(Script, i, end - i);
      i = end - 1;
    } else if (c == '-' && i + 1 < n && Script[i + 1] == '-') {
      const std::size_t eol = Script.find('\n', i);
      i = eol == std::string::npos ? n : eol;
      current += '\n';
    } else if (c == '/' && i + 1 < n && Script[i + 1] == '*') {
      const std::size_t close = Script.find("*/", i + 2);
      i = close == std::string::npos ? n : close + 1;
      current += ' ';
    } else if (c == ';') {
      const std::string statement = Trimmed(current);
      if (!statement.empty()) statements.push_back(statement);
      current.clear();
    } else {
      current += c;
    }
  }
  // The last statement needs no semicolon.
  const std::string last = Trimmed(current);
  if (!last.empty()) statements.push_back(last);
  return statements;
}

}  // namespace cli
