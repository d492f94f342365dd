// Civil dates to and from day numbers (days since 1899-12-30) in integer arithmetic.
#include "DateTimeText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "vcl/SysUtils.h"

namespace Db::Engine {

namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) noexcept {
  // Years are taken to begin on 1 March, which puts the leap day last; January and February belong
  // to the year before.
  y -= m <= 2;
  // An era is 400 years, or 146097 days. Subtracting 399 makes the division round down for
  // negative years.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, era 4, yoe 369 and doy 306 give doe 135080, and 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, working in the same years that begin in March.
void CivilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) noexcept {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365: doe 135080 gives (135080 - 92 + 3 - 0) / 365 =
  // 369.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February move back into the next calendar year.
  y = yoe + era * 400 + (m <= 2);
}

constexpr std::int64_t kEpochShift = 25569;  // 1970-01-01 as a TDateTime day
constexpr std::int64_t kMsPerDay = 86400000;

// Reads exactly the given number of digits; on failure neither i nor out changes.
bool ReadNumber(std::string_view s, std::size_t& i, int digits, int& out) noexcept {
  if (i + static_cast<std::size_t>(digits) > s.size()) return false;
  int v = 0;
  for (int k = 0; k < digits; ++k) {
    const char c = s[i + static_cast<std::size_t>(k)];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  i += static_cast<std::size_t>(digits);
  out = v;
  return true;
}

// Takes HH:MM with optional seconds, and a fraction only after seconds. On failure ms is
// unchanged, but i may have moved.
bool ReadTime(std::string_view s, std::size_t& i, std::int64_t& ms) noexcept {
  int h = 0, mi = 0, sec = 0, frac = 0;
  if (!ReadNumber(s, i, 2, h) || i >= s.size() || s[i++] != ':' || !ReadNumber(s, i, 2, mi))
    return false;
  if (i < s.size() && s[i] == ':') {
    ++i;
    if (!ReadNumber(s, i, 2, sec)) return false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      int scale = 100, digits = 0;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // The scale runs 100, 10, 1, 0, so .5 gives 500 ms and digits after the third are read but
        // add nothing.
        frac += (s[i] - '0') * scale;
        scale /= 10;
        ++i;
        ++digits;
      }
      if (digits == 0) return false;
    }
  }
  if (h > 23 || mi > 59 || sec > 59) return false;
  ms = ((h * 60 + mi) * 60 + sec) * 1000LL + frac;
  return true;
}

// The month must be 1 to 12, as it indexes the array.
int DaysInMonth(std::int64_t y, int m) noexcept {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}

}  // namespace

std::string FormatDateTime(TDateTime Value, TFieldType Kind) {
  // Years 1..9999 span these day numbers.
  if (!std::isfinite(Value) || Value < -693593.0 || Value >= 2958466.0)
    throw Sysutils::EConvertError("Invalid date-time value");
  const double totalMs = std::round(Value * static_cast<double>(kMsPerDay));
  std::int64_t ms = static_cast<std::int64_t>(totalMs);
  // Rounds down to the earlier day so that msOfDay is not negative. For -1.25 this gives day -2
  // and 18:00, which the next branch turns into day -1 and 06:00.
  std::int64_t day = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
  std::int64_t msOfDay = ms - day * kMsPerDay;
  // The framework keeps times of days before 1899-12-30 as a positive fraction of a negative
  // day number; TDateTime -1.25 is 1899-12-29 06:00.
  if (Value < 0 && msOfDay != 0) {
    const std::int64_t whole = static_cast<std::int64_t>(std::trunc(Value));
    const double fracMs = std::round((whole - Value) * static_cast<double>(kMsPerDay));
    day = whole;
    msOfDay = static_cast<std::int64_t>(fracMs);
  }
  std::int64_t y;
  int m, d;
  CivilFromDays(day - kEpochShift, y, m, d);
  const int h = static_cast<int>(msOfDay / 3600000);
  const int mi = static_cast<int>(msOfDay / 60000 % 60);
  const int s = static_cast<int>(msOfDay / 1000 % 60);
  const int z = static_cast<int>(msOfDay % 1000);
  char buf[48];
  int n = 0;
  // ftTime leaves out the date and ftDate the time; other kinds get both. Milliseconds appear only
  // when they are not zero.
  if (Kind != ftTime)
    n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), "%04d-%02d-%02d",
                       static_cast<int>(y), m, d);
  if (Kind != ftDate) {
    if (n) buf[n++] = ' ';
    n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), "%02d:%02d:%02d", h, mi,
                       s);
    if (z) n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), ".%03d", z);
  }
  return std::string(buf, static_cast<std::size_t>(n));
}

// Value is written only on success. A hyphen at index 4 marks a date; other text is read as a time
// alone and falls on day 0.
bool ParseDateTime(std::string_view Text, TDateTime& Value) noexcept {
  std::size_t i = 0;
  std::int64_t days = 0, ms = 0;
  bool haveDate = false;
  if (Text.size() >= 10 && Text[4] == '-') {
    int y, m, d;
    if (!ReadNumber(Text, i, 4, y) || Text[i++] != '-' || !ReadNumber(Text, i, 2, m) ||
        i >= Text.size() || Text[i++] != '-' || !ReadNumber(Text, i, 2, d))
      return false;
    // The month is tested before DaysInMonth is called with it.
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
    days = DaysFromCivil(y, m, d) + kEpochShift;
    haveDate = true;
    if (i < Text.size()) {
      if (Text[i] != ' ' && Text[i] != 'T') return false;
      ++i;
      if (!ReadTime(Text, i, ms)) return false;
    }
  } else if (!ReadTime(Text, i, ms)) {
    return false;
  }
  // Anything left over after the date or time refuses the whole text.
  if (i != Text.size()) return false;
  const double frac = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  // Before 1899-12-30 the time is a positive fraction of a negative day number.
  Value =
      haveDate && days < 0 ? static_cast<double>(days) - frac : static_cast<double>(days) + frac;
  return true;
}

}  // namespace Db::Engine
