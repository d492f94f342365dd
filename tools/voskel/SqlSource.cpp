// Reading the SQL from the command line, a file or standard input.
#include "SqlSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "Console.h"
#include "Encoding.h"

namespace cli {

namespace {

// Empty input sets failbit on text, not on In, so it comes back as an empty string and not as a
// Failure.
std::string ReadStream(std::istream& In, const std::string& Name) {
  std::ostringstream text;
  text << In.rdbuf();
  if (In.bad()) throw Failure("cannot read " + Name + ": " + std::strerror(errno));
  return text.str();
}

std::string ReadFile(const std::string& Path) {
  if (Path == "-") return ReadStream(std::cin, "standard input");
  std::error_code ec;
  // On Linux a directory can be opened for reading and fails only at the first read, so it is
  // refused by name here. With ec the test does not throw: a missing path gives false, and the
  // open below reports the reason.
  if (std::filesystem::is_directory(Path, ec))
    throw Failure("cannot read " + Path + ": it is a directory");
  std::ifstream in(Path, std::ios::binary);
  if (!in) throw Failure("cannot read " + Path + ": " + std::strerror(errno));
  return ReadStream(in, Path);
}

}  // namespace

OptionDef SqlFileOption() {
  return {"file", OptionKind::Value, "FILE", "read the SQL from FILE (- for standard input)", 'f'};
}

AnsiString ReadSql(const ParsedArguments& Args, std::size_t Position) {
  std::string text;
  std::string what = "the SQL";
  // --file wins: when it is given, the positional argument is not looked at.
  if (const std::string* file = Args.Value("file")) {
    text = ReadFile(*file);
    what = *file == "-" ? "standard input" : *file;
  } else if (Args.Positional(Position) == "-") {
    text = ReadFile("-");
    what = "standard input";
  } else {
    text = Args.Positional(Position);
  }
  // compare stops at the end of a shorter text, so empty input passes through unharmed.
  if (what != "the SQL" && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos) {
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(nul), '\n');
    throw Failure(what + " holds a NUL byte on line " + std::to_string(line));
  }
  return FromTerminal(text, what);
}

}  // namespace cli
