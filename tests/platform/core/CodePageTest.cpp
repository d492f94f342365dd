// The framework's code page and UTF-8, and the exception's message in both.
#include <gtest/gtest.h>

#include <string>

#include "vcl/SysUtils.h"

namespace {

struct Utf8Case {
  const char* Name;
  std::string Utf8;
  std::string Ansi;
  TTextLoss Loss;
};

TEST(CodePage, Utf8ToAnsiReplacesWhatTheCodePageLacksAndWhatIsMalformed) {
  const Utf8Case cases[] = {
      {"ascii with a NUL", std::string("a\0b", 3), std::string("a\0b", 3), tlNone},
      {"Russian", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82", "\xcf\xf0\xe8\xe2\xe5\xf2",
       tlNone},
      {"yo, Ukrainian ghe", "\xd0\x81\xd1\x91\xd2\x90\xd2\x91", "\xa8\xb8\xa5\xb4", tlNone},
      {"euro, no-break space, numero, dash", "\xe2\x82\xac\xc2\xa0\xe2\x84\x96\xe2\x80\x94",
       "\x88\xa0\xb9\x97", tlNone},
      {"long ASCII runs around Cyrillic",
       "0123456789abcdef\xd0\xaf"
       "0123456789",
       "0123456789abcdef\xdf"
       "0123456789",
       tlNone},
      {"emoji", "a\xf0\x9f\x98\x80z", "a?z", tlMissingCharacter},
      {"Latin letter the code page lacks", "\xc3\xa9", "?", tlMissingCharacter},
      {"Windows-1251 bytes", "\xcf\xf0\xe8", "???", tlNotUtf8},
      {"cut off at the end", "ab\xe2\x82", "ab?", tlNotUtf8},
      {"cut off before ASCII", "\xe2\x82x", "?x", tlNotUtf8},
      {"stray continuation bytes", "\x80\x80", "??", tlNotUtf8},
      {"overlong slash", "\xc0\xaf", "??", tlNotUtf8},
      {"overlong three bytes", "\xe0\x80\xaf", "???", tlNotUtf8},
      {"surrogate", "\xed\xa0\x80", "???", tlNotUtf8},
      {"above U+10FFFF", "\xf4\x90\x80\x80", "????", tlNotUtf8},
      {"malformed and missing", "\xff\xf0\x9f\x98\x80", "??", tlNotUtf8},
  };
  for (const Utf8Case& c : cases) {
    std::string out = "left over";
    EXPECT_EQ(Utf8ToAnsi(c.Utf8, out), c.Loss) << c.Name;
    EXPECT_EQ(out, c.Ansi) << c.Name;
    EXPECT_EQ(TryUtf8ToAnsi(c.Utf8, out), c.Loss == tlNone) << c.Name;
  }
}

TEST(CodePage, EveryDefinedByteGoesToUtf8AndBack) {
  std::string all;
  for (int b = 1; b < 256; ++b)
    if (b != 0x98) all += static_cast<char>(b);  // the one byte Windows-1251 leaves undefined
  std::string utf8, back;
  ASSERT_TRUE(TryAnsiToUtf8(all, utf8));
  EXPECT_EQ(Utf8ToAnsi(utf8, back), tlNone);
  EXPECT_EQ(back, all);
  EXPECT_FALSE(TryAnsiToUtf8("a\x98z", utf8));
  EXPECT_EQ(utf8, "a?z");
}

TEST(CodePage, ExceptionGivesItsMessageInUtf8) {
  Exception e("\xcd\xe5\xef\xf0\xe0\xe2\xe8\xeb\xfc\xed\xe0\xff \x88");  // "Неправильная €"
  EXPECT_EQ(e.Message, "\xcd\xe5\xef\xf0\xe0\xe2\xe8\xeb\xfc\xed\xe0\xff \x88");
  EXPECT_STREQ(e.what(),
               "\xd0\x9d\xd0\xb5\xd0\xbf\xd1\x80\xd0\xb0\xd0\xb2\xd0\xb8\xd0\xbb\xd1\x8c\xd0\xbd"
               "\xd0\xb0\xd1\x8f \xe2\x82\xac");
  e.SetMessage("\xc4\xe0");
  EXPECT_STREQ(e.what(), "\xd0\x94\xd0\xb0");
  const Exception copy = e;
  EXPECT_STREQ(copy.what(), "\xd0\x94\xd0\xb0");
}

}  // namespace
