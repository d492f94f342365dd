/*
 * Steps a pointer past blanks, comments and the caller's extra characters in one loop, so they may
 * be mixed in any order before the next token.
 */
#include "SqlText.h"

namespace Db::Engine {

const char* SkipBlanksAndComments(const char* P, std::string_view Also) noexcept {
  for (;;) {
    if (*P && (static_cast<unsigned char>(*P) <= 32 || Also.find(*P) != std::string_view::npos)) {
      ++P;
    } else if (P[0] == '-' && P[1] == '-') {
      while (*P && *P != '\n') ++P;
    } else if (P[0] == '/' && P[1] == '*') {
      P += 2;
      while (*P && !(P[0] == '*' && P[1] == '/')) ++P;
      if (*P) P += 2;
    } else {
      return P;
    }
  }
}

}  // namespace Db::Engine
