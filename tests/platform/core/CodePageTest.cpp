// The framework's code page and UTF-8, and the exception's message in both.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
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

// The conversion character by character, as the well-formed sequences of UTF-8 define it: the
// yardstick for the fast paths, which take the text in blocks.
TTextLoss ReferenceUtf8ToAnsi(std::string_view Text, std::string& Out) {
  static const std::map<std::uint32_t, char> bytes = [] {
    std::map<std::uint32_t, char> m;
    for (int b = 0x80; b < 0x100; ++b) {
      std::string u;
      if (!TryAnsiToUtf8(std::string(1, static_cast<char>(b)), u)) continue;
      std::uint32_t cp = static_cast<unsigned char>(u[0]) & (u.size() == 2 ? 0x1F : 0x0F);
      for (std::size_t i = 1; i < u.size(); ++i) cp = cp << 6 | (u[i] & 0x3F);
      m[cp] = static_cast<char>(b);
    }
    return m;
  }();
  Out.clear();
  TTextLoss loss = tlNone;
  const auto note = [&](TTextLoss l) { loss = l > loss ? l : loss; };
  for (std::size_t i = 0; i < Text.size();) {
    const unsigned char lead = static_cast<unsigned char>(Text[i]);
    if (lead < 0x80) {
      Out += Text[i++];
      continue;
    }
    // The sequence's length and the range of its second byte; the rest are 80..BF.
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    std::size_t taken = 1;
    std::uint32_t cp = lead & (0x7F >> length);
    for (; length != 0 && taken < length && i + taken < Text.size(); ++taken) {
      const unsigned c = static_cast<unsigned char>(Text[i + taken]);
      if (taken == 1 ? c < low || c > high : (c & 0xC0) != 0x80) break;
      cp = cp << 6 | (c & 0x3F);
    }
    i += taken;
    if (taken != length) {
      Out += '?';
      note(tlNotUtf8);
    } else if (const auto found = bytes.find(cp); found != bytes.end()) {
      Out += found->second;
    } else {
      Out += '?';
      note(tlMissingCharacter);
    }
  }
  return loss;
}

// Appends one random piece of text: ASCII, Cyrillic, other characters of one to four bytes,
// surrogates, overlong forms, stray and cut-off bytes.
void AppendPiece(std::mt19937& Random, std::string& Text) {
  const auto pick = [&](unsigned Low, unsigned High) {
    return std::uniform_int_distribution<unsigned>(Low, High)(Random);
  };
  const auto put = [&](std::uint32_t Cp) {
    if (Cp < 0x800) {
      Text += static_cast<char>(0xC0 | Cp >> 6);
    } else if (Cp < 0x10000) {
      Text += static_cast<char>(0xE0 | Cp >> 12);
      Text += static_cast<char>(0x80 | (Cp >> 6 & 0x3F));
    } else {
      Text += static_cast<char>(0xF0 | Cp >> 18);
      Text += static_cast<char>(0x80 | (Cp >> 12 & 0x3F));
      Text += static_cast<char>(0x80 | (Cp >> 6 & 0x3F));
    }
    Text += static_cast<char>(0x80 | (Cp & 0x3F));
  };
  switch (pick(0, 11)) {
    case 0:
    case 1:
      for (unsigned n = pick(0, 20); n > 0; --n) Text += static_cast<char>(pick(0x20, 0x7E));
      break;
    case 2:
    case 3:
    case 4:  // a word of the Cyrillic block, with Ukrainian and Serbian letters among them
      for (unsigned n = pick(1, 9); n > 0; --n) put(pick(0x400, 0x45F));
      break;
    case 5:
      put(pick(0x80, 0x7FF));  // two bytes: Latin-1, Greek, the rest of Cyrillic, Hebrew...
      break;
    case 6:
      put(pick(0, 1) ? pick(0x2000, 0x21FF) : pick(0x800, 0xFFFF));  // punctuation, others
      break;
    case 7:
      put(pick(0x10000, 0x10FFFF));  // emoji and the rest above the first plane
      break;
    case 8:  // overlong forms and surrogates
      Text += pick(0, 1) ? std::string{'\xc0', static_cast<char>(pick(0x80, 0xBF))}
                         : std::string{'\xed', static_cast<char>(pick(0xA0, 0xBF)), '\x80'};
      break;
    case 9:  // a continuation byte or a lead alone
      Text += static_cast<char>(pick(0, 1) ? pick(0x80, 0xBF) : pick(0xC0, 0xF7));
      break;
    default:
      Text += static_cast<char>(pick(0, 255));
  }
}

TEST(CodePage, Utf8ToAnsiAgreesWithTheReferenceAtEveryLengthAndAlignment) {
  std::mt19937 random(20261225);
  std::string expected, actual;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    while (text.size() < 64) AppendPiece(random, text);
    for (std::size_t length = 0; length <= 64; ++length) {
      // An allocation of exactly the text, so that a read past it is caught under ASan.
      const std::size_t offset = random() % 16;
      const std::unique_ptr<char[]> copy(new char[offset + length]);
      std::memcpy(copy.get() + offset, text.data(), length);
      const std::string_view view(copy.get() + offset, length);
      const TTextLoss loss = Utf8ToAnsi(view, actual);
      ASSERT_EQ(loss, ReferenceUtf8ToAnsi(view, expected)) << testing::PrintToString(view);
      ASSERT_EQ(actual, expected) << testing::PrintToString(view);
    }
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
