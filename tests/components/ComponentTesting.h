// Shared pieces of the component tests: fixed locale settings (UsLocale), the precision message,
// and the exact value of a number as a database's own client renders it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/UsLocale.h"
#include "vcl/Bde.h"
#include "vcl/SysUtils.h"

namespace voskel::test {

// "Неправильная точность." in Windows-1251.
inline const char* const PrecisionMessage =
    "\xcd\xe5\xef\xf0\xe0\xe2\xe8\xeb\xfc\xed\xe0\xff \xf2\xee\xf7\xed\xee\xf1\xf2\xfc.";

// The value in ten-thousandths of a number as the engine's client wrote it ("1.24", "1.2400",
// "3", "1e+15"); nullopt for NULL. Fails the test for text that is not a number in the Currency
// range.
inline std::optional<std::int64_t> RawOf(const std::optional<std::string>& Text) {
  if (!Text) return std::nullopt;
  Bde::FMTBcd bcd;
  System::Currency value;
  if (!Bde::TextToFMTBCD(*Text, bcd) || !Bde::FMTBCDToCurr(bcd, value)) {
    ADD_FAILURE() << "not a Currency value: " << *Text;
    return std::nullopt;
  }
  return value.Val;
}

}  // namespace voskel::test
