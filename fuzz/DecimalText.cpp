// Fuzz target for reading Decimal text: the lenient text constructor and the strict reader. The
// first byte picks the precision (5 to 7 must fail with the precision error) and the separator;
// the rest is the text. Checks that only the documented Exceptions escape, that both readers
// agree where the strict one accepts, and that every value read comes back from its own text.
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "voskel/Decimal.h"

namespace {

void Require(bool Condition) {
  if (!Condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0 || Size > 4096) return 0;
  const unsigned int Precision = Data[0] % 8;
  DecimalSeparator = (Data[0] & 8) ? ',' : '.';
  const AnsiString Text(reinterpret_cast<const char*>(Data + 1), static_cast<int>(Size - 1));

  bool Read = false;
  bool OutOfRange = false;
  // Not assigned: assignment would keep the target's precision.
  std::optional<Decimal> Lenient;
  try {
    Lenient.emplace(Text, Precision);
    Read = true;
  } catch (const EConvertError&) {
    OutOfRange = true;
  } catch (const EIntError&) {
    std::abort();
  } catch (const EMathError&) {
    std::abort();
  } catch (const Exception&) {
    Require(Precision > 4);  // the precision error, before the text is read
    Decimal Strict;
    try {
      TryStrToDecimal(Text, Precision, Strict);
      std::abort();
    } catch (const EConvertError&) {
      std::abort();
    } catch (const Exception&) {
    }
    return 0;
  }
  Require(Precision <= 4 && Read != OutOfRange);

  Decimal Strict;
  const bool Accepted = TryStrToDecimal(Text, Precision, Strict);
  bool Raised = false;
  try {
    const Decimal Again = StrToDecimal(Text, Precision);
    Require(Accepted && Again.GetRaw() == Strict.GetRaw());
  } catch (const EConvertError&) {
    Raised = true;
  }
  Require(Accepted != Raised);
  if (Accepted) {
    // A complete number is read alike by both readers.
    Require(Read && Strict.GetRaw() == Lenient->GetRaw());
    Require(Strict.GetPrecision() == Precision);
  }

  if (Read) {
    Require(Lenient->GetPrecision() == Precision);
    const AnsiString Written = *Lenient;
    Require(Written.Length() >= 1 && Written.Length() <= 21);
    const Decimal Back(Written, Precision);
    Require(Back.GetRaw() == Lenient->GetRaw());
    Require(StrToDecimal(Written, Precision).GetRaw() == Lenient->GetRaw());
    Require(Decimal(Lenient->GetRaw(), Precision).GetRaw() == Lenient->GetRaw());  // on the step
  }
  return 0;
}
