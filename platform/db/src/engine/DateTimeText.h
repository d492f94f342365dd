// ISO 8601 text of TDateTime values, as the date and time fields show them and the engines
// store them: "YYYY-MM-DD", "HH:MM:SS[.zzz]" and "YYYY-MM-DD HH:MM:SS[.zzz]", with six digits
// of the fraction (".zzzzzz") for a value with microseconds. A TDateTime holds the microsecond
// for the years 1720 to 2079; beyond them it is shown to the millisecond.
#pragma once

#include <string>
#include <string_view>

#include "vcl/Db.h"

namespace Db::Engine {

// Whether Value lies in the years 1..9999 that the text forms hold.
bool DateTimeInRange(TDateTime Value) noexcept;
// Kind ftDate writes the date, ftTime the time, anything else both. Values outside the years
// 1..9999 or not finite raise EConvertError.
std::string FormatDateTime(TDateTime Value, TFieldType Kind);
// Reads a date, a time, or a date and time separated by a blank or 'T' (seconds and fractions
// optional); false for anything else, including impossible dates.
bool ParseDateTime(std::string_view Text, TDateTime& Value) noexcept;

}  // namespace Db::Engine
