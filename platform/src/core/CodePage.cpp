// The framework's 8-bit code page and UTF-8. iconv says once what each byte of the code page is;
// the texts themselves go through tables built from that, since the engines convert every
// character column of every row and a call into iconv per value costs more than the read.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Iconv.h"
#include "vcl/SysUtils.h"

namespace Sysutils {

namespace {

constexpr const char* kCodePage = "CP1251";

struct TCodePageTables {
  // The UTF-8 form of each byte from 0x80: up to three bytes, Length 0 for a byte the code
  // page leaves undefined.
  struct TUtf8Form {
    char Bytes[3];
    std::uint8_t Length;
  };
  std::array<TUtf8Form, 128> ToUtf8{};
  // Code points below 0x800 to their byte (0: none); the few above, sorted, for a search.
  std::array<std::uint8_t, 0x800> FromTwoByte{};
  std::vector<std::pair<std::uint32_t, std::uint8_t>> FromThreeByte;
  // Every two-byte UTF-8 character by its bytes (lead << 8 | second): its byte, or 0 for one the
  // code page lacks and for a pair that is no such character (both left to the general path).
  std::array<std::uint8_t, 0x10000> FromPair{};
  // The code page's punctuation, U+2000 to U+21FF (dashes, quotes, the ellipsis, the numero
  // sign, the euro): a table instead of the search.
  std::array<std::uint8_t, 0x200> FromPunctuation{};

  TCodePageTables() {
    Vclcore::TIconv toUtf32("UTF-32LE", kCodePage);
    for (int b = 0x80; b < 0x100; ++b) {
      const char byte = static_cast<char>(b);
      std::string wide;
      if (!toUtf32.Convert(std::string_view(&byte, 1), wide) || wide.size() != 4) continue;
      std::uint32_t cp = 0;
      for (int i = 3; i >= 0; --i) cp = cp << 8 | static_cast<unsigned char>(wide[i]);
      TUtf8Form& f = ToUtf8[static_cast<std::size_t>(b - 0x80)];
      const std::uint8_t u = static_cast<std::uint8_t>(b);
      if (cp < 0x80) {
        continue;  // no code page maps a high byte to ASCII; such a byte stays undefined
      } else if (cp < 0x800) {
        f.Bytes[0] = static_cast<char>(0xC0 | cp >> 6);
        f.Bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
        f.Length = 2;
        FromTwoByte[cp] = u;
      } else if (cp < 0x10000) {
        f.Bytes[0] = static_cast<char>(0xE0 | cp >> 12);
        f.Bytes[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        f.Bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
        f.Length = 3;
        FromThreeByte.emplace_back(cp, u);
        if (cp >= 0x2000 && cp < 0x2200) FromPunctuation[cp - 0x2000] = u;
      }
    }
    std::sort(FromThreeByte.begin(), FromThreeByte.end());
    for (unsigned lead = 0xC2; lead <= 0xDF; ++lead)
      for (unsigned second = 0x80; second <= 0xBF; ++second) {
        const std::uint8_t b = FromTwoByte[(lead & 0x1F) << 6 | (second & 0x3F)];
        FromPair[lead << 8 | second] = b;
      }
  }

  std::uint8_t FromCodePoint(std::uint32_t Cp) const noexcept {
    if (Cp < 0x800) return FromTwoByte[Cp];
    if (Cp >= 0x2000 && Cp < 0x2200) return FromPunctuation[Cp - 0x2000];
    const auto it = std::lower_bound(FromThreeByte.begin(), FromThreeByte.end(),
                                     std::make_pair(Cp, std::uint8_t{0}));
    return it != FromThreeByte.end() && it->first == Cp ? it->second : 0;
  }
};

const TCodePageTables& Tables() {
  static const TCodePageTables tables;
  return tables;
}

bool IsContinuation(unsigned char C) noexcept {
  return (C & 0xC0) == 0x80;
}

// Reads one character that does not start with an ASCII byte at P (before End): its code point,
// and the bytes it takes. A malformed sequence takes its longest start that could still have
// been part of a character (at least one byte) and answers false.
bool ReadSequence(const unsigned char* P, const unsigned char* End, std::uint32_t& Cp,
                  std::size_t& Taken) noexcept {
  const unsigned char lead = *P;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    Cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    Cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    Cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    Taken = 1;
    return false;
  }
  Taken = 1;
  for (std::size_t i = 1; i < length; ++i) {
    if (P + i >= End) return false;
    const unsigned char c = P[i];
    if (i == 1 ? (c < low || c > high) : !IsContinuation(c)) return false;
    Cp = Cp << 6 | (c & 0x3F);
    Taken = i + 1;
  }
  return true;
}

// The ASCII bytes from P (before End) copied to Out in words of eight while they last; returns
// how many (the callers' pointers stay local, not reloaded after each byte they store).
std::size_t CopyAscii(const unsigned char* P, const unsigned char* End, char* Out) noexcept {
  const unsigned char* const start = P;
  while (End - P >= 8) {
    std::uint64_t word;
    std::memcpy(&word, P, sizeof word);
    if (word & 0x8080808080808080ull) break;
    std::memcpy(Out, P, sizeof word);
    P += 8;
    Out += 8;
  }
  while (P < End && *P < 0x80) *Out++ = static_cast<char>(*P++);
  return static_cast<std::size_t>(P - start);
}

// One character that is neither ASCII nor in the two-byte table, the slow way: a malformed
// sequence, a character the code page lacks, one of three bytes or more. Returned by value, so
// the conversion loop keeps its pointers in registers.
struct TOther {
  char Byte;
  std::size_t Taken;
  TTextLoss Loss;
};

TOther Other(const unsigned char* P, const unsigned char* End, const TCodePageTables& T) noexcept {
  std::uint32_t cp = 0;
  std::size_t taken = 0;
  if (!ReadSequence(P, End, cp, taken)) return {'?', taken, tlNotUtf8};
  if (const std::uint8_t b = T.FromCodePoint(cp)) return {static_cast<char>(b), taken, tlNone};
  return {'?', taken, tlMissingCharacter};
}

}  // namespace

bool IsAsciiText(std::string_view Text) noexcept {
  const char* p = Text.data();
  std::size_t n = Text.size();
  std::uint64_t high = 0;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    high |= word;
  }
  for (; n > 0; ++p, --n) high |= static_cast<unsigned char>(*p);
  return (high & 0x8080808080808080ull) == 0;
}

TTextLoss Utf8ToAnsi(std::string_view Text, std::string& Out) {
  // The result is never longer than the text.
  Out.resize(Text.size());
  char* out = Out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(Text.data());
  const auto* end = p + Text.size();
  const std::size_t ascii = CopyAscii(p, end, out);
  p += ascii;
  out += ascii;
  if (p == end) return tlNone;
  const TCodePageTables& t = Tables();
  TTextLoss loss = tlNone;
  while (end - p >= 2) {
    const unsigned c = *p;
    if (c < 0x80) {  // the spaces and digits between words
      *out++ = static_cast<char>(c);
      ++p;
      continue;
    }
    // Two bytes: Cyrillic, the common case, straight from the table by the pair, without
    // branches on the letters, which come in no order a predictor could learn.
    if (const std::uint8_t b = t.FromPair[c << 8 | p[1]]) {
      *out++ = static_cast<char>(b);
      p += 2;
      continue;
    }
    const TOther o = Other(p, end, t);
    *out++ = o.Byte;
    p += o.Taken;
    loss = std::max(loss, o.Loss);  // a malformed sequence outweighs a missing character
  }
  if (p < end) {  // one byte left
    if (*p < 0x80) {
      *out++ = static_cast<char>(*p++);
    } else {
      const TOther o = Other(p, end, t);
      *out++ = o.Byte;
      loss = std::max(loss, o.Loss);  // a malformed sequence outweighs a missing character
    }
  }
  Out.resize(static_cast<std::size_t>(out - Out.data()));
  return loss;
}

bool TryUtf8ToAnsi(std::string_view Text, std::string& Out) {
  return Utf8ToAnsi(Text, Out) == tlNone;
}

std::string Utf8ToAnsi(std::string_view Text) {
  std::string out;
  Utf8ToAnsi(Text, out);
  return out;
}

bool TryAnsiToUtf8(std::string_view Text, std::string& Out) {
  Out.resize(Text.size() * 3);
  char* out = Out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(Text.data());
  const auto* end = p + Text.size();
  const TCodePageTables& t = Tables();
  bool whole = true;
  while (p < end) {
    const std::size_t ascii = CopyAscii(p, end, out);
    p += ascii;
    out += ascii;
    if (p == end) break;
    const TCodePageTables::TUtf8Form& f = t.ToUtf8[*p++ - 0x80u];
    if (f.Length == 0) {
      whole = false;
      *out++ = '?';
      continue;
    }
    std::memcpy(out, f.Bytes, f.Length);
    out += f.Length;
  }
  Out.resize(static_cast<std::size_t>(out - Out.data()));
  return whole;
}

std::string AnsiToUtf8(std::string_view Text) {
  std::string out;
  TryAnsiToUtf8(Text, out);
  return out;
}

}  // namespace Sysutils
