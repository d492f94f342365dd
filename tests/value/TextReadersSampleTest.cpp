// The text readers on a seeded sample of 10^5 texts: Decimal's lenient and strict readings at
// every precision and TryStrToCurr, pinned by the fingerprints of the results the former
// readers gave, block by block.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "TextSample.h"
#include "value/DecimalText.h"
#include "vcl/SysUtils.h"

namespace {

// Blocks of 1000 texts, taken once from the readers these replaced.
constexpr std::uint64_t Pinned[] = {
#include "TextSamplePinned.inc"
};

TEST(TextReadersSample, GiveTheResultsOfTheFormerReaders) {
  std::mt19937_64 R(20261225);
  Sysutils::TFormatSettings Settings = Sysutils::TFormatSettings::Current();
  const auto Currency = [&Settings](const std::string& Text, char Separator, std::int64_t& Raw) {
    Settings.DecimalSeparator = Separator;
    System::Currency Value;
    const bool Read = Sysutils::TryStrToCurr(Text, Value, Settings);
    Raw = Value.Val;
    return Read;
  };
  for (std::size_t Block = 0; Block < sizeof Pinned / sizeof *Pinned; ++Block)
    EXPECT_EQ(voskel_test::SampleFingerprint(R, 1000, Voskel::ReadLenientText,
                                             Voskel::ReadStrictText, Currency),
              Pinned[Block])
        << "texts " << Block * 1000 << " to " << Block * 1000 + 999;
}

}  // namespace
