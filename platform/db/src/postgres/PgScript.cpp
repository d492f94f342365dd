// The statement-end reader for PostgreSQL scripts, over the scanner of quoted texts and
// comments the engines share.
#include "PgScript.h"

#include "../engine/SqlText.h"

namespace Db::Engine {

namespace {

bool IsWordStart(unsigned char C) noexcept {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_' || C >= 0x80;
}

bool IsWordPart(unsigned char C) noexcept {
  return IsWordStart(C) || (C >= '0' && C <= '9') || C == '$';
}

// Whether the statement so far starts CREATE [OR REPLACE] FUNCTION|PROCEDURE, from its first
// four words.
class TRoutineHeader {
 public:
  void Word(std::string_view W) noexcept {
    if (FCount < 4) FWords[FCount] = Kind(W);
    ++FCount;
  }
  bool IsRoutine() const noexcept {
    if (FWords[0] != 'c') return false;
    if (FWords[1] == 'f') return true;
    return FWords[1] == 'o' && FWords[2] == 'r' && FWords[3] == 'f';
  }

 private:
  static char Kind(std::string_view W) noexcept {
    if (SameWordNoCase(W, "create")) return 'c';
    if (SameWordNoCase(W, "or")) return 'o';
    if (SameWordNoCase(W, "replace")) return 'r';
    if (SameWordNoCase(W, "function") || SameWordNoCase(W, "procedure")) return 'f';
    return '?';
  }
  char FWords[4] = {'?', '?', '?', '?'};
  int FCount = 0;
};

}  // namespace

std::size_t PgStatementEnd(std::string_view S, std::size_t From) noexcept {
  const std::size_t n = S.size();
  int brackets = 0;
  int blocks = 0;  // BEGIN (and CASE inside one) waiting for END in a routine's SQL body
  TRoutineHeader header;
  std::size_t i = From;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(S[i]);
    if (const std::size_t skipped = SkipQuotedOrComment(S, i, true); skipped != i) {
      i = skipped;
    } else if (IsWordStart(c)) {
      std::size_t j = i + 1;
      while (j < n && IsWordPart(static_cast<unsigned char>(S[j]))) ++j;
      const std::string_view word = S.substr(i, j - i);
      header.Word(word);
      if (brackets == 0 && header.IsRoutine()) {
        if (SameWordNoCase(word, "begin"))
          ++blocks;
        else if (SameWordNoCase(word, "case") && blocks > 0)
          ++blocks;
        else if (SameWordNoCase(word, "end") && blocks > 0)
          --blocks;
      }
      i = j;
    } else if (c >= '0' && c <= '9') {
      // A number, with its exponent or a following word glued on; a '$' after it is no tag.
      while (i < n && (IsWordPart(static_cast<unsigned char>(S[i])) || S[i] == '.')) ++i;
    } else {
      if (c == '(') ++brackets;
      if (c == ')' && brackets > 0) --brackets;
      ++i;
      if (c == ';' && brackets == 0 && blocks == 0) return i;
    }
  }
  return n;
}

}  // namespace Db::Engine
