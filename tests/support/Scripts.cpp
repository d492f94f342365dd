// Scripts run by popen; the source tree's scripts folder is known when this library is built.
#include "support/Scripts.h"

#include <cstdio>
#include <stdexcept>

namespace voskel::test {

// Nothing can be escaped inside single quotes, so a quote closes the text, adds an escaped quote
// and opens it again: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& Text) {
  std::string out = "'";
  for (char c : Text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string RunScript(const std::string& Name, const std::vector<std::string>& Args,
                      const std::vector<std::pair<std::string, std::string>>& Environment) {
  std::string line;
  // Assignments before a command hold for that command alone. Keys are not quoted, so they must be
  // valid shell variable names.
  for (const auto& [key, value] : Environment) line += key + "=" + ShellQuoted(value) + " ";
  line += ShellQuoted(std::string(VOSKEL_SCRIPTS_DIR) + "/" + Name);
  for (const std::string& arg : Args) line += " " + ShellQuoted(arg);
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run scripts/" + Name);
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe)) out += buf;
  // Output is read to its end before this waits for the script. A nonzero status becomes an
  // exception that names only the first argument.
  if (pclose(pipe) != 0) {
    const std::string command = Args.empty() ? Name : Name + " " + Args.front();
    throw std::runtime_error("scripts/" + command + " failed: " + out);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace voskel::test
