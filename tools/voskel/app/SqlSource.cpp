// Reading the SQL from the command line, a file or standard input.
#include "SqlSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "Console.h"
#include "Encoding.h"

namespace cli {

namespace {

constexpr std::size_t kChunk = 1 << 20;

// The whole of In, read in pieces and joined once, so that the text is held at most twice while
// it grows: Failure at the first NUL byte (which no engine reads as SQL), before reading on.
// Size, when known, lets the text be read into place.
std::string ReadStream(std::istream& In, const std::string& Name, std::uintmax_t Size) {
  std::vector<std::string> pieces;
  std::string text;
  if (Size > 0 && Size < std::string().max_size()) text.reserve(static_cast<std::size_t>(Size));
  std::size_t total = 0, lines = 0;
  std::string piece;
  for (;;) {
    piece.resize(kChunk);
    In.read(&piece[0], static_cast<std::streamsize>(piece.size()));
    piece.resize(static_cast<std::size_t>(In.gcount()));
    if (piece.empty()) break;
    const std::size_t nul = piece.find('\0');
    if (nul != std::string::npos)
      throw Failure(
          Name + " holds a NUL byte at offset " + std::to_string(total + nul) + " (line " +
          std::to_string(1 + lines +
                         std::count(piece.begin(), piece.begin() + static_cast<long>(nul), '\n')) +
          ")");
    lines += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
    total += piece.size();
    if (text.capacity() - text.size() >= piece.size())
      text += piece;
    else
      pieces.push_back(std::move(piece));
  }
  if (In.bad()) throw Failure("cannot read " + Name + ": " + std::strerror(errno));
  if (!pieces.empty()) {
    std::string joined;
    joined.reserve(total);
    joined += text;
    std::string().swap(text);
    for (std::string& p : pieces) {
      joined += p;
      std::string().swap(p);
    }
    return joined;
  }
  return text;
}

std::string ReadFile(const std::string& Path) {
  if (Path == "-") return ReadStream(std::cin, "standard input", 0);
  std::error_code ec;
  if (std::filesystem::is_directory(Path, ec))
    throw Failure("cannot read " + Path + ": it is a directory");
  std::ifstream in(Path, std::ios::binary);
  if (!in) throw Failure("cannot read " + Path + ": " + std::strerror(errno));
  const bool regular = std::filesystem::is_regular_file(Path, ec);
  return ReadStream(in, Path, regular ? std::filesystem::file_size(Path, ec) : 0);
}

}  // namespace

OptionDef SqlFileOption() {
  return {"file", OptionKind::Value, "FILE", "read the SQL from FILE (- for standard input)", 'f'};
}

AnsiString ReadSql(const ParsedArguments& Args, std::size_t Position) {
  std::string text;
  std::string what = "the SQL";
  if (const std::string* file = Args.Value("file")) {
    text = ReadFile(*file);
    what = *file == "-" ? "standard input" : *file;
  } else if (Args.Positional(Position) == "-") {
    text = ReadFile("-");
    what = "standard input";
  } else {
    text = Args.Positional(Position);
  }
  if (what != "the SQL") {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    text = FileTextToTerminal(std::move(text));
  }
  return FromTerminal(std::move(text), what);
}

}  // namespace cli
