// A seeded sample of number texts and the fingerprint of their readings, with which the text
// readers' results are pinned: short numbers of every shape, noise, and values at the limits.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace voskel_test {

struct SampleText {
  std::string Text;
  char Separator;
};

// The same sequence on every platform: only the engine's raw output and % are used.
inline SampleText NextSampleText(std::mt19937_64& R) {
  SampleText S;
  S.Separator = R() % 2 ? '.' : ',';
  const auto Digits = [&R](std::uint64_t MaxCount) {
    std::string D(R() % (MaxCount + 1), '0');
    const std::uint64_t Style = R() % 4;  // nines and fives reach the limits and the ties
    for (char& C : D) C = static_cast<char>('0' + (Style == 0 ? 9 : Style == 1 ? 5 : R() % 10));
    return D;
  };
  switch (R() % 4) {
    case 0:  // sign, up to 3 whole digits, the separator and up to 5 fraction digits
      // The operands of + are unsequenced: each draw is a statement of its own, so that every
      // compiler takes them in the same order.
      {
        std::string Whole = Digits(3);
        S.Text = std::string(R() % 3 == 0 ? "-" : "") + Whole;
      }
      if (R() % 4 != 0) S.Text += S.Separator + Digits(5);
      break;
    case 1: {  // the digits of the largest values, with more digits or noise after them
      static const char* const Limits[] = {"922337203685477", "-922337203685477",
                                           "0000922337203685477"};
      S.Text = Limits[R() % 3];
      S.Text += S.Separator;
      {
        std::string Fraction = Digits(3);
        S.Text += std::to_string(5800 + R() % 20) + Fraction;
      }
      break;
    }
    default: {  // anything from the characters that matter
      static const char Alphabet[] = "0123456789012345678901234567890123456789.,.,-+ \t\r\nx5e\0";
      for (std::uint64_t K = R() % 28; K > 0; --K) S.Text += Alphabet[R() % (sizeof Alphabet - 1)];
    }
  }
  if (R() % 8 == 0) S.Text = " " + S.Text + "\t";
  return S;
}

// FNV-1a over the bytes of an outcome.
inline void Fingerprint(std::uint64_t& Hash, std::int64_t Value) {
  for (int Byte = 0; Byte < 8; ++Byte) {
    Hash ^= static_cast<std::uint64_t>(Value) >> (8 * Byte) & 0xff;
    Hash *= 0x100000001b3u;
  }
}

// The fingerprint of the next Count sample texts read by Lenient and Strict (Text, Length,
// Precision, Separator -> a reading with Status, Raw, ErrorIndex) at every precision, and by
// Currency (Text, Separator, Raw&) -> whether it read.
template <class LenientReader, class StrictReader, class CurrencyReader>
std::uint64_t SampleFingerprint(std::mt19937_64& R, int Count, LenientReader Lenient,
                                StrictReader Strict, CurrencyReader Currency) {
  std::uint64_t Hash = 0xcbf29ce484222325u;
  for (int I = 0; I < Count; ++I) {
    const SampleText S = NextSampleText(R);
    for (unsigned int Precision = 0; Precision <= 4; ++Precision) {
      for (const auto& Reading : {Lenient(S.Text.data(), S.Text.size(), Precision, S.Separator),
                                  Strict(S.Text.data(), S.Text.size(), Precision, S.Separator)}) {
        Fingerprint(Hash, static_cast<std::int64_t>(Reading.Status));
        Fingerprint(Hash, Reading.Raw);
        Fingerprint(Hash, static_cast<std::int64_t>(Reading.ErrorIndex));
      }
    }
    std::int64_t Raw = 0;
    Fingerprint(Hash, Currency(S.Text, S.Separator, Raw));
    Fingerprint(Hash, Raw);
  }
  return Hash;
}

}  // namespace voskel_test
