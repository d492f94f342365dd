// RoundRaw is the rounding that Decimal's inline operators use, reached through friendship so that
// the rule exists once and stays out of the exported interface.
#include "value/RoundRaw.h"

#include "voskel/Decimal.h"

namespace Voskel {

std::int64_t RoundRaw(unsigned int Digits, std::int64_t Raw) {
  return Decimal::Round(Digits, Raw);
}

}  // namespace Voskel
