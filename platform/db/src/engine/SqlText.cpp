/*
 * Finds where the parts of an SQL text that hold no statement words end, and adds two helpers for
 * keywords and error messages. SkipBlanksAndComments runs over a NUL-terminated text until
 * something else begins. SkipQuotedOrComment judges a single position: the bytes there and up to
 * two before it tell what begins, and QuotedEnd finds the end of the quoted forms. No state is
 * kept between calls, so a caller moves its own position on.
 */
#include "SqlText.h"

#include "vcl/Blanks.h"

namespace Db::Engine {

const char* SkipBlanksAndComments(const char* P, std::string_view Also) noexcept {
  for (;;) {
    // The NUL is tested first because it would itself count as a blank, and P would run past the
    // end.
    if (*P && (System::IsBlank(*P) || Also.find(*P) != std::string_view::npos)) {
      ++P;
    } else if (P[0] == '-' && P[1] == '-') {
      while (*P && *P != '\n') ++P;
    } else if (P[0] == '/' && P[1] == '*') {
      P += 2;
      while (*P && !(P[0] == '*' && P[1] == '/')) ++P;
      // In a comment left open P already stands on the NUL and must not move on.
      if (*P) P += 2;
    } else {
      return P;
    }
  }
}

namespace {

// Bytes from 0x80 up count as part of a word, so a name in UTF-8 is not split.
bool IsWordByte(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The end of a quoted run opened at Sql[At] by Quote: a doubled quote stays inside, and with
// Escapes a backslash takes the byte after it.
std::size_t QuotedEnd(std::string_view Sql, std::size_t At, char Quote, bool Escapes,
                      bool& Closed) noexcept {
  const std::size_t n = Sql.size();
  for (std::size_t i = At + 1; i < n; ++i) {
    if (Escapes && Sql[i] == '\\') {
      ++i;
    } else if (Sql[i] == Quote) {
      // In 'it''s' the quote at 3 is followed by another, so both are passed and the end is 7,
      // after the quote at 6.
      if (i + 1 < n && Sql[i + 1] == Quote) {
        ++i;
      } else {
        return i + 1;
      }
    }
  }
  Closed = false;
  return n;
}

}  // namespace

std::size_t SkipQuotedOrComment(std::string_view Sql, std::size_t At,
                                bool NestedComments) noexcept {
  bool closed;
  return SkipQuotedOrComment(Sql, At, NestedComments, closed);
}

std::size_t SkipQuotedOrComment(std::string_view Sql, std::size_t At, bool NestedComments,
                                bool& Closed) noexcept {
  Closed = true;
  const std::size_t n = Sql.size();
  if (At >= n) return At;
  const char c = Sql[At];
  const bool wordBefore = At > 0 && IsWordByte(Sql[At - 1]);
  if (c == '\'') {
    // E'...' (the E not ending a longer word) reads backslash escapes.
    const bool escapes = At > 0 && (Sql[At - 1] == 'E' || Sql[At - 1] == 'e') &&
                         (At < 2 || !IsWordByte(Sql[At - 2]));
    return QuotedEnd(Sql, At, c, escapes, Closed);
  }
  if (c == '"' || c == '`') return QuotedEnd(Sql, At, c, false, Closed);
  if (c == '-' && At + 1 < n && Sql[At + 1] == '-') {
    const std::size_t end = Sql.find('\n', At);
    // The line break itself is left to the caller.
    return end == std::string_view::npos ? n : end;
  }
  if (c == '/' && At + 1 < n && Sql[At + 1] == '*') {
    int depth = 0;
    std::size_t i = At;
    while (i < n) {
      if (Sql[i] == '/' && i + 1 < n && Sql[i + 1] == '*' && (depth == 0 || NestedComments)) {
        ++depth;
        i += 2;
      } else if (Sql[i] == '*' && i + 1 < n && Sql[i + 1] == '/') {
        i += 2;
        if (--depth == 0) return i;
      } else {
        ++i;
      }
    }
    Closed = false;
    return n;
  }
  // In a$b$ the dollar belongs to a name and opens nothing.
  if (c == '$' && !wordBefore) {
    // A tag is empty or a name that does not start with a digit ($1 is a placeholder).
    std::size_t j = At + 1;
    if (j < n && !(Sql[j] >= '0' && Sql[j] <= '9'))
      while (j < n && IsWordByte(Sql[j]) && Sql[j] != '$') ++j;
    if (j < n && Sql[j] == '$') {
      // The tag is kept with both its dollars, so text opened by $fn$ runs past a $$ inside it.
      const std::string_view tag = Sql.substr(At, j - At + 1);
      const std::size_t end = Sql.find(tag, j + 1);
      Closed = end != std::string_view::npos;
      return end == std::string_view::npos ? n : end + tag.size();
    }
  }
  return At;
}

bool SameWordNoCase(std::string_view Word, const char* Lower) noexcept {
  std::size_t i = 0;
  for (; i < Word.size() && Lower[i]; ++i) {
    char c = Word[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != Lower[i]) return false;
  }
  // Both must end together, or a word would match a keyword it merely begins.
  return i == Word.size() && !Lower[i];
}

std::string ShortenQuotedText(std::string Message, std::size_t Limit) {
  const std::size_t open = Message.find('"');
  const std::size_t close = Message.rfind('"');
  if (open == std::string::npos || close - open - 1 <= Limit + 3) return Message;
  Message.replace(open + 1 + Limit, close - open - 1 - Limit, "...");
  return Message;
}

}  // namespace Db::Engine
