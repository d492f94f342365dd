// The statement-end reader for PostgreSQL scripts.
#include "PgScript.h"

#include <string>

namespace Db::Engine {

namespace {

bool IsWordStart(unsigned char C) noexcept {
  // Bytes from 0x80 up count as letters, so a UTF-8 name is read as one word.
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_' || C >= 0x80;
}

bool IsWordPart(unsigned char C) noexcept {
  return IsWordStart(C) || (C >= '0' && C <= '9') || C == '$';
}

// Lower must be in lower case. Only A to Z are folded, whatever the locale, and both must end
// together, so a mere prefix does not match.
bool SameWord(std::string_view Word, const char* Lower) noexcept {
  std::size_t i = 0;
  for (; i < Word.size() && Lower[i]; ++i) {
    char c = Word[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != Lower[i]) return false;
  }
  return i == Word.size() && !Lower[i];
}

// Past the quote closing the text whose opening quote is at I; Backslash: E'' escapes.
std::size_t SkipQuoted(std::string_view S, std::size_t I, char Quote, bool Backslash) noexcept {
  for (++I; I < S.size(); ++I) {
    if (Backslash && S[I] == '\\') {
      // Steps over the escaped byte, so an escaped quote does not close the text.
      ++I;
    } else if (S[I] == Quote) {
      // A doubled quote stands for one quote inside the text, so 'it''s' is read as a single text.
      if (I + 1 < S.size() && S[I + 1] == Quote)
        ++I;
      else
        return I + 1;
    }
  }
  return S.size();
}

// Whether the statement so far starts CREATE [OR REPLACE] FUNCTION|PROCEDURE, from its first
// four words.
class TRoutineHeader {
 public:
  void Word(std::string_view W) noexcept {
    // Words after the fourth are not kept, so the answer cannot change later in the statement.
    if (FCount < 4) FWords[FCount] = Kind(W);
    ++FCount;
  }
  bool IsRoutine() const noexcept {
    // Accepts the codes c f and c o r f; CREATE TABLE gives c ? and is refused.
    if (FWords[0] != 'c') return false;
    if (FWords[1] == 'f') return true;
    return FWords[1] == 'o' && FWords[2] == 'r' && FWords[3] == 'f';
  }

 private:
  static char Kind(std::string_view W) noexcept {
    if (SameWord(W, "create")) return 'c';
    if (SameWord(W, "or")) return 'o';
    if (SameWord(W, "replace")) return 'r';
    if (SameWord(W, "function") || SameWord(W, "procedure")) return 'f';
    return '?';
  }
  char FWords[4] = {'?', '?', '?', '?'};
  int FCount = 0;
};

}  // namespace

// Returns the index just past the ending semicolon, or the text's length when there is none. From
// must lie outside quotes and comments, since the scan starts with no open state.
std::size_t PgStatementEnd(std::string_view S, std::size_t From) noexcept {
  const std::size_t n = S.size();
  int brackets = 0;
  int blocks = 0;  // BEGIN (and CASE inside one) waiting for END in a routine's SQL body
  TRoutineHeader header;
  std::size_t i = From;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(S[i]);
    const char next = i + 1 < n ? S[i + 1] : '\0';
    if (c == '-' && next == '-') {
      const std::size_t eol = S.find('\n', i);
      i = eol == std::string_view::npos ? n : eol + 1;
    } else if (c == '/' && next == '*') {
      // Comments nest, so the close of an inner one must not end the outer one.
      int depth = 1;
      for (i += 2; i < n && depth > 0;) {
        if (S[i] == '/' && i + 1 < n && S[i + 1] == '*') {
          ++depth;
          i += 2;
        } else if (S[i] == '*' && i + 1 < n && S[i + 1] == '/') {
          --depth;
          i += 2;
        } else {
          ++i;
        }
      }
    } else if (c == '\'' || c == '"') {
      i = SkipQuoted(S, i, static_cast<char>(c), false);
    } else if (c == '$') {
      // A tag is empty or a word between two dollar signs; $1 is not one, as a digit cannot start
      // it. The body runs to the identical tag, so $$ does not close $a$.
      std::size_t j = i + 1;
      if (j < n && IsWordStart(static_cast<unsigned char>(S[j])))
        while (j < n && IsWordPart(static_cast<unsigned char>(S[j])) && S[j] != '$') ++j;
      if (j < n && S[j] == '$') {
        const std::string_view tag = S.substr(i, j + 1 - i);
        const std::size_t close = S.find(tag, j + 1);
        i = close == std::string_view::npos ? n : close + tag.size();
      } else {
        // A parameter ($1) or a lone '$'.
        for (++i; i < n && S[i] >= '0' && S[i] <= '9';) ++i;
      }
    } else if (IsWordStart(c)) {
      std::size_t j = i + 1;
      while (j < n && IsWordPart(static_cast<unsigned char>(S[j]))) ++j;
      const std::string_view word = S.substr(i, j - i);
      // Only an E directly before the quote turns on backslash escapes.
      if (j < n && S[j] == '\'' && (word == "e" || word == "E")) {
        i = SkipQuoted(S, j, '\'', true);
        continue;
      }
      header.Word(word);
      // With BEGIN, CASE, END; END; the count goes 1, 2, 1, 0, so the first semicolon stays inside
      // the body and the second ends the statement.
      if (brackets == 0 && header.IsRoutine()) {
        if (SameWord(word, "begin"))
          ++blocks;
        else if (SameWord(word, "case") && blocks > 0)
          ++blocks;
        else if (SameWord(word, "end") && blocks > 0)
          --blocks;
      }
      i = j;
    } else if (c >= '0' && c <= '9') {
      // A number, with its exponent or a following word glued on; never a quote or a '$' tag.
      while (i < n && (IsWordPart(static_cast<unsigned char>(S[i])) || S[i] == '.') && S[i] != '$')
        ++i;
    } else {
      if (c == '(') ++brackets;
      // A stray closing bracket leaves the count at zero, so later semicolons still end
      // statements.
      if (c == ')' && brackets > 0) --brackets;
      ++i;
      if (c == ';' && brackets == 0 && blocks == 0) return i;
    }
  }
  return n;
}

}  // namespace Db::Engine
