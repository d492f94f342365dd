// Fuzz target for reading decimal text into an FMTBcd, the path every NUMERIC value of an engine
// takes. Checks that a refused text leaves the target untouched, that an accepted one gives a
// valid record which its own text reads back to the same bytes, that plain digits give exactly
// the record a digit-by-digit model builds, and that the Currency conversions (rounded or cut,
// at four places or fewer) agree with each other and with the money rounding.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "vcl/Bde.h"
#include "vcl/Money.h"

namespace {

void Require(bool Condition) {
  if (!Condition) std::abort();
}

FMTBcd Sentinel() {
  FMTBcd b;
  std::memset(&b, 0xA5, sizeof b);
  return b;
}

bool Same(const FMTBcd& A, const FMTBcd& B) {
  return std::memcmp(&A, &B, sizeof A) == 0;
}

// The record of "[+-]digits[.digits]" built digit by digit, or false for any other text or one
// with more digits than a record holds.
bool PlainModel(std::string_view Text, FMTBcd& Out) {
  bool negative = false;
  if (!Text.empty() && (Text[0] == '-' || Text[0] == '+')) {
    negative = Text[0] == '-';
    Text.remove_prefix(1);
  }
  const std::size_t point = Text.find('.');
  std::string_view intPart = Text.substr(0, point);
  std::string_view frac =
      point == std::string_view::npos ? std::string_view() : Text.substr(point + 1);
  if (intPart.empty() && frac.empty()) return false;
  for (std::string_view part : {intPart, frac})
    for (char c : part)
      if (c < '0' || c > '9') return false;
  while (!intPart.empty() && intPart[0] == '0') intPart.remove_prefix(1);
  const std::string all = std::string(intPart) + std::string(frac);
  if (all.size() > 64 || frac.size() > 63) return false;
  std::memset(&Out, 0, sizeof Out);
  Out.iPrecision = static_cast<std::uint8_t>(all.empty() ? 1 : all.size());
  const bool nonzero = all.find_first_not_of('0') != std::string::npos;
  Out.iSignSpecialPlaces =
      static_cast<std::uint8_t>(frac.size() | (negative && nonzero ? FMTBcdNegative : 0));
  for (std::size_t k = 0; k < all.size(); ++k)
    Out.iFraction[k / 2] |= static_cast<std::uint8_t>((all[k] - '0') << (k % 2 ? 0 : 4));
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 256) return 0;
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);
  FMTBcd b = Sentinel();
  const bool read = TextToFMTBCD(text, b);
  if (!read) {
    Require(Same(b, Sentinel()));
  } else {
    Require(IsValidFMTBcd(b));
    FMTBcd again = Sentinel();
    Require(TextToFMTBCD(FMTBCDToText(b).str(), again));
    Require(Same(again, b));
    Currency c;
    if (FMTBCDToCurr(b, c)) {
      FMTBcd back;
      Require(CurrToFMTBCD(c, back, 32, 4));
    }
    // Cut at four places, the rounded value is the cut one or one step from it; at fewer places
    // the rounding is the money rounding of the cut value.
    Currency cut;
    bool away = false;
    if (FMTBCDToCurr(b, cut, 4, TBcdPlaces::Cut, &away)) {
      Currency rounded;
      const bool fits = FMTBCDToCurr(b, rounded);
      const bool atLimit = cut.Val == (cut.Val < 0 ? INT64_MIN : INT64_MAX);
      Require(fits == !(away && atLimit));
      Require(!fits || rounded.Val ==
                           cut.Val + (away ? (b.iSignSpecialPlaces & FMTBcdNegative ? -1 : 1) : 0));
      for (unsigned int p = 0; p < 4; ++p) {
        Currency at;
        std::int64_t model;
        const bool modelFits = System::Money::TryRound(4 - p, cut.Val, model);
        Require(FMTBCDToCurr(b, at, p, TBcdPlaces::Round) == modelFits);
        Require(!modelFits || at.Val == model);
      }
    }
  }
  FMTBcd model;
  if (PlainModel(text, model)) {
    Require(read);
    Require(Same(b, model));
  }
  return 0;
}
