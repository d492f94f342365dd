// The two sets of blanks, kept apart: Trim's takes every control character, the C library's white
// space only the six it names.
#include "vcl/Blanks.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(Blanks, TheTwoSetsDifferOnControlCharactersAndAgreeOnTheSix) {
  for (int c = 0; c < 256; ++c) {
    const char C = static_cast<char>(c);
    const bool white = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    EXPECT_EQ(System::IsWhiteSpace(C), white) << c;
    EXPECT_EQ(System::IsBlank(C), c <= 32) << c;
  }
}

TEST(Blanks, TrimBlanksTakesTrimsSetFromBothEnds) {
  using namespace std::string_view_literals;
  EXPECT_EQ(System::TrimBlanks(" \t\x01 1.5 \0\x1f"sv), "1.5");
  EXPECT_EQ(System::TrimBlanks("a b"), "a b");
  EXPECT_EQ(System::TrimBlanks(" \x7f "), "\x7f");
  EXPECT_EQ(System::TrimBlanks("\r\n"), "");
  EXPECT_EQ(System::TrimBlanks(""), "");
}

}  // namespace
