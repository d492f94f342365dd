// The framework's two sets of blanks: Trim's (the space and the control characters below it) and
// the C library's white space (what strtol and libpq's connection strings skip). Kept apart: a
// name's reader that trimmed Trim's set would take a password's trailing control character away.
#pragma once

#include <string_view>

namespace System {

// Trim's blanks: the characters 0 to 32.
constexpr bool IsBlank(char C) noexcept {
  return static_cast<unsigned char>(C) <= 32;
}

// White space as the C library has it in any locale's ASCII range: space, \t, \n, \v, \f, \r.
constexpr bool IsWhiteSpace(char C) noexcept {
  return C == ' ' || (C >= '\t' && C <= '\r');
}

// Text without Trim's blanks at either end.
constexpr std::string_view TrimBlanks(std::string_view Text) noexcept {
  while (!Text.empty() && IsBlank(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && IsBlank(Text.back())) Text.remove_suffix(1);
  return Text;
}

}  // namespace System
