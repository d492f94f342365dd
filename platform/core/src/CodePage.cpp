// The framework's 8-bit code page and UTF-8. iconv says once what each byte of the code page is;
// the texts themselves go through tables built from that, since the engines convert every
// character column of every row and a call into iconv per value costs more than the read.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// On x86-64 the conversion from UTF-8 takes sixteen bytes at a time where the processor has
// SSSE3 (its byte shuffle packs the characters together) and POPCNT; elsewhere, and on one
// without them, the portable loop does the same work a character at a time.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VOSKEL_CODEPAGE_SSSE3 1
#include <tmmintrin.h>
#endif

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
  // Whether the sixteen-byte conversion may be used: the processor has SSSE3 and POPCNT,
  // VOSKEL_SIMD is not "none" (which keeps to the portable loop, for tests and diagnosis), and
  // the code page keeps the Cyrillic letters U+0410 to U+044F in order from 0xC0, as that
  // conversion computes them.
  bool Ssse3 = false;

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
    Ssse3 = CanUseSsse3() && LettersInOrder();
  }

  bool LettersInOrder() const noexcept {
    for (unsigned i = 0; i < 0x40; ++i)
      if (FromTwoByte[0x410 + i] != 0xC0 + i) return false;
    return true;
  }

  static bool CanUseSsse3() noexcept {
    const char* simd = std::getenv("VOSKEL_SIMD");
    if (simd && std::strcmp(simd, "none") == 0) return false;
#ifdef VOSKEL_CODEPAGE_SSSE3
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
#else
    return false;
#endif
  }

  std::uint8_t FromCodePoint(std::uint32_t Cp) const noexcept {
    if (Cp < 0x800) return FromTwoByte[Cp];
    if (Cp >= 0x2000 && Cp < 0x2200) return FromPunctuation[Cp - 0x2000];
    const auto it = std::lower_bound(FromThreeByte.begin(), FromThreeByte.end(),
                                     std::make_pair(Cp, std::uint8_t{0}));
    return it != FromThreeByte.end() && it->first == Cp ? it->second : 0;
  }
};

// Inline: the conversions of every column value ask for it.
inline const TCodePageTables& Tables() {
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

// How many ASCII bytes P (before End) starts with, counted in words of eight.
inline std::size_t StartsAscii(const unsigned char* P, const unsigned char* End) noexcept {
  const unsigned char* const start = P;
  for (; End - P >= 8; P += 8) {
    std::uint64_t word;
    std::memcpy(&word, P, sizeof word);
    if (word & 0x8080808080808080ull) break;
  }
  while (P < End && *P < 0x80) ++P;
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

// One character from P (before End) that is not ASCII: a Cyrillic letter or other two-byte
// character straight from the table by the pair, the code page's punctuation (three bytes from
// E2 80 to E2 87) from its table, anything else the slow way.
inline TOther NonAscii(const unsigned char* P, const unsigned char* End,
                       const TCodePageTables& T) noexcept {
  if (End - P >= 2) {
    if (const std::uint8_t b = T.FromPair[static_cast<unsigned>(*P) << 8 | P[1]])
      return {static_cast<char>(b), 2, tlNone};
    if (*P == 0xE2 && End - P >= 3 && P[1] <= 0x87 && IsContinuation(P[1]) &&
        IsContinuation(P[2])) {
      const std::uint8_t b = T.FromPunctuation[(P[1] & 0x3Fu) << 6 | (P[2] & 0x3Fu)];
      return {b ? static_cast<char>(b) : '?', 3, b ? tlNone : tlMissingCharacter};
    }
  }
  return Other(P, End, T);
}

// Where a conversion's output ends, and what it lost.
struct TConverted {
  char* End;
  TTextLoss Loss;
};

// A character at a time, for any processor.
TConverted ConvertPortable(const unsigned char* P, const unsigned char* End, char* Out,
                           const TCodePageTables& T) noexcept {
  const std::size_t ascii = CopyAscii(P, End, Out);
  P += ascii;
  Out += ascii;
  TTextLoss loss = tlNone;
  while (P < End) {
    if (*P < 0x80) {  // the spaces and digits between words
      *Out++ = static_cast<char>(*P++);
      continue;
    }
    const TOther o = NonAscii(P, End, T);
    *Out++ = o.Byte;
    P += o.Taken;
    loss = std::max(loss, o.Loss);  // a malformed sequence outweighs a missing character
  }
  return {Out, loss};
}

#ifdef VOSKEL_CODEPAGE_SSSE3

// For each choice of bytes among eight (a bit each), the shuffle that packs them to the front.
struct TPackTable {
  std::uint8_t Index[256][8];
  constexpr TPackTable() : Index{} {
    for (unsigned m = 0; m < 256; ++m) {
      unsigned n = 0;
      for (unsigned i = 0; i < 8; ++i)
        if (m >> i & 1) Index[m][n++] = static_cast<std::uint8_t>(i);
      for (; n < 8; ++n) Index[m][n] = 0x80;
    }
  }
};
constexpr TPackTable kPack{};

// Sixteen bytes from kTail + 16 - N move the last N bytes of a vector to its front (and clear the
// rest): the text's last bytes are read as the end of its last sixteen, never past it.
constexpr std::uint8_t kTail[32] = {
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

// Sixteen bytes at a time: a block of ASCII is copied; in a block of ASCII and two-byte
// characters the Cyrillic letters U+0410..U+044F are computed in the vector, the few other
// two-byte characters looked up afterwards, and the characters packed together with a shuffle;
// whatever else (three bytes or more, a malformed sequence) goes a character at a time. The
// blocks store sixteen bytes whatever they made; near OutEnd the last ones go through a spare.
__attribute__((target("ssse3,popcnt"))) TConverted ConvertSsse3(const unsigned char* const Begin,
                                                                const unsigned char* const End,
                                                                char* Out, char* const OutEnd,
                                                                const TCodePageTables& T) noexcept {
  using V = __m128i;
  const unsigned char* p = Begin;
  TTextLoss loss = tlNone;
  while (p < End) {
    const std::size_t left = static_cast<std::size_t>(End - p);
    V v;
    unsigned limit = 16;  // the bytes of v that are text
    char spare[16];
    char* to = Out;  // the output never gets ahead of the text, so a whole block has room
    if (left >= 16) {
      v = _mm_loadu_si128(reinterpret_cast<const V*>(p));
    } else {
      limit = static_cast<unsigned>(left);
      if (End - Begin >= 16) {
        v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const V*>(End - 16)),
                             _mm_loadu_si128(reinterpret_cast<const V*>(kTail + 16 - left)));
      } else {
        unsigned char buffer[16] = {};
        std::memcpy(buffer, p, left);
        v = _mm_loadu_si128(reinterpret_cast<const V*>(buffer));
      }
      if (OutEnd - Out < 16) to = spare;
    }
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (high == 0) {
      _mm_storeu_si128(reinterpret_cast<V*>(to), v);
      if (to == spare) std::memcpy(Out, spare, limit);
      p += limit;
      Out += limit;
      continue;
    }
    // Continuation bytes 80..BF and leads C2..DF of two-byte characters, compared as signed.
    const V lead =
        _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-63)), _mm_cmplt_epi8(v, _mm_set1_epi8(-32)));
    const unsigned c =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(-64))));
    const unsigned l = static_cast<unsigned>(_mm_movemask_epi8(lead));
    // The first byte that is neither ASCII nor part of a whole two-byte character (or the end of
    // the text); the block takes the characters before it.
    const unsigned problems = (high & ~(c | l)) | (c ^ l << 1) | 1u << limit;
    const unsigned k = static_cast<unsigned>(__builtin_ctz(problems));
    const unsigned n = k - ((l << 1) >> k & 1);
    if (n > 0) {
      // Under each lead D0 or D1 its code point less U+0400, from the lead's last bit and the
      // second byte's six; U+0410..U+044F are 0xC0..0xFF in order.
      const V next = _mm_srli_si128(v, 1);
      const V cyrillic = _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xFE))),
                                        _mm_set1_epi8(static_cast<char>(0xD0)));
      const V index = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(v, 6), _mm_set1_epi8(0x40)),
                                   _mm_and_si128(next, _mm_set1_epi8(0x3F)));
      const V fromA = _mm_sub_epi8(index, _mm_set1_epi8(0x10));
      const V letter =
          _mm_and_si128(cyrillic, _mm_cmpeq_epi8(_mm_min_epu8(fromA, _mm_set1_epi8(0x3F)), fromA));
      const V bytes = _mm_or_si128(
          _mm_and_si128(letter, _mm_add_epi8(fromA, _mm_set1_epi8(static_cast<char>(0xC0)))),
          _mm_andnot_si128(lead, v));
      const unsigned whole = (1u << n) - 1;
      const unsigned keep = ~c & whole;  // ASCII and the leads
      const unsigned lo = keep & 0xFF, hi = keep >> 8;
      _mm_storel_epi64(
          reinterpret_cast<V*>(to),
          _mm_shuffle_epi8(bytes, _mm_loadl_epi64(reinterpret_cast<const V*>(kPack.Index[lo]))));
      _mm_storel_epi64(
          reinterpret_cast<V*>(to + __builtin_popcount(lo)),
          _mm_shuffle_epi8(_mm_srli_si128(bytes, 8),
                           _mm_loadl_epi64(reinterpret_cast<const V*>(kPack.Index[hi]))));
      // The other two-byte characters (Ё and ё among them), and those the code page lacks.
      for (unsigned e = l & ~static_cast<unsigned>(_mm_movemask_epi8(letter)) & whole; e != 0;
           e &= e - 1) {
        const unsigned i = static_cast<unsigned>(__builtin_ctz(e));
        const std::uint8_t b = T.FromPair[static_cast<unsigned>(p[i]) << 8 | p[i + 1]];
        to[__builtin_popcount(keep & ((1u << i) - 1))] = b ? static_cast<char>(b) : '?';
        if (!b) loss = std::max(loss, tlMissingCharacter);
      }
      const int made = __builtin_popcount(keep);
      if (to == spare) std::memcpy(Out, spare, static_cast<std::size_t>(made));
      p += n;
      Out += made;
    }
    if (k < limit || n == 0) {  // a character the block cannot take starts at p
      const TOther o = NonAscii(p, End, T);
      *Out++ = o.Byte;
      p += o.Taken;
      loss = std::max(loss, o.Loss);  // a malformed sequence outweighs a missing character
    }
  }
  return {Out, loss};
}

#endif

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
  const auto* p = reinterpret_cast<const unsigned char*>(Text.data());
  const auto* end = p + Text.size();
  // The result is never longer than the text: it is made in place and cut to its length.
  Out.resize(Text.size());
  char* const out = Out.data();
  // Plain ASCII, the commonest text, is taken as it is.
  if (StartsAscii(p, end) == Text.size()) {
    if (!Text.empty()) std::memcpy(out, Text.data(), Text.size());
    return tlNone;
  }
  const TCodePageTables& t = Tables();
#ifdef VOSKEL_CODEPAGE_SSSE3
  const TConverted r =
      t.Ssse3 ? ConvertSsse3(p, end, out, out + Text.size(), t) : ConvertPortable(p, end, out, t);
#else
  const TConverted r = ConvertPortable(p, end, out, t);
#endif
  Out.resize(static_cast<std::size_t>(r.End - out));
  return r.Loss;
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
  // Made at the first byte beyond ASCII: a program whose texts are all ASCII never needs them.
  const TCodePageTables* t = nullptr;
  bool whole = true;
  while (p < end) {
    const std::size_t ascii = CopyAscii(p, end, out);
    p += ascii;
    out += ascii;
    if (p == end) break;
    if (!t) t = &Tables();
    const TCodePageTables::TUtf8Form& f = t->ToUtf8[*p++ - 0x80u];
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
